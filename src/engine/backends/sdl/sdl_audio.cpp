#include "engine/backends/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace tb {

struct SdlAudioDevice::ChunkHolder {
  Mix_Chunk* chunk = nullptr;  // null once the device that decoded it has closed
};

namespace {
struct ChunkHolderDeleter {
  void operator()(SdlAudioDevice::ChunkHolder* h) const {
    if (h->chunk) Mix_FreeChunk(h->chunk);
    delete h;
  }
};
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("audio: no sound device (") + SDL_GetError() + "); the game runs silent");
    return nullptr;
  }
  // 44.1 kHz stereo; 1024 frames (23 ms) is short enough for shots and safe on slow machines.
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Warning(std::string("audio: no sound device (") + Mix_GetError() + "); the game runs silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kSourceChannels + kOneShotChannels);
  Mix_ReserveChannels(kSourceChannels);  // Mix_PlayChannel(-1) only picks one-shot channels
  const char* driver = SDL_GetCurrentAudioDriver();
  Log::Info(std::string("audio: SDL2_mixer on '") + (driver ? driver : "?") + "'");
  return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice());
}

SdlAudioDevice::~SdlAudioDevice() {
  Mix_HaltChannel(-1);
  for (auto& w : chunks_) {
    if (auto h = w.lock()) {
      Mix_FreeChunk(h->chunk);
      h->chunk = nullptr;
    }
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudioDevice::MixVolume(float volume, bool mute) {
  if (mute || !(volume > 0.f)) return 0;
  return static_cast<int>(std::lround(std::min(volume, 1.f) * MIX_MAX_VOLUME));
}

Mix_Chunk* SdlAudioDevice::Chunk(const AudioClip& clip) {
  if (clip.backendData) {
    if (std::get_deleter<ChunkHolderDeleter>(clip.backendData)) {
      auto* h = static_cast<ChunkHolder*>(clip.backendData.get());
      if (h->chunk) return h->chunk;
    }
  }
  if (failedClips_.count(clip.path)) return nullptr;
  // We close the file ourselves: SDL2_mixer 2.6 leaks it when the format is not recognised.
  SDL_RWops* rw = clip.file.empty() ? nullptr : SDL_RWFromFile(clip.file.string().c_str(), "rb");
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;  // decodes the whole clip
  if (rw) SDL_RWclose(rw);
  if (!chunk) {
    failedClips_.insert(clip.path);
    Log::Warning("audio: clip '" + clip.path + "' cannot be decoded (" + Mix_GetError() + ")");
    return nullptr;
  }
  std::shared_ptr<ChunkHolder> holder(new ChunkHolder{chunk}, ChunkHolderDeleter{});
  chunks_.erase(std::remove_if(chunks_.begin(), chunks_.end(), [](const auto& w) { return w.expired(); }),
                chunks_.end());
  chunks_.push_back(holder);
  // The slot is the audio backend's by contract.
  const_cast<AudioClip&>(clip).backendData = holder;
  return chunk;
}

int SdlAudioDevice::FreeSourceChannel() const {
  for (int ch = 0; ch < kSourceChannels; ++ch)
    if (!owner_[ch]) return ch;
  return -1;
}

void SdlAudioDevice::Release(int channel) {
  if (channel < 0 || channel >= kSourceChannels) return;
  Mix_HaltChannel(channel);
  owner_[channel] = nullptr;
}

void SdlAudioDevice::Sync(float dt) {
  const std::vector<AudioSource*> live = World::FindObjectsOfType<AudioSource>();
  bool seen[kSourceChannels]{};
  for (AudioSource* s : live) {
    // Play position and the end of a non-looping clip by its length, as without a device.
    s->AdvanceSilently(dt);
    const bool owns = s->channel >= 0 && s->channel < kSourceChannels && owner_[s->channel] == s;
    if (!owns) s->channel = -1;
    if (!s->isPlaying() && !s->isPaused()) {
      if (owns) Release(s->channel);
      s->channel = -1;
      continue;
    }
    auto it = started_.try_emplace(s, s->playSerial - 1).first;  // unseen: differs from the serial
    if (it->second != s->playSerial) {
      // A new Play: restart the voice from the beginning.
      it->second = s->playSerial;
      if (s->channel >= 0) Release(s->channel);
      s->channel = -1;
      Mix_Chunk* chunk = s->clip ? Chunk(*s->clip) : nullptr;
      const int ch = chunk ? FreeSourceChannel() : -1;
      if (chunk && ch < 0 && !warnedNoChannel_) {
        warnedNoChannel_ = true;
        Log::Warning("audio: more than " + std::to_string(kSourceChannels) +
                     " sources play at once; the rest are silent");
      }
      if (ch >= 0) {
        Mix_Volume(ch, MixVolume(s->volume, s->mute));
        if (Mix_PlayChannel(ch, chunk, s->loop ? -1 : 0) == ch) {
          owner_[ch] = s;
          s->channel = ch;
        }
      }
    }
    const int ch = s->channel;
    if (ch < 0) continue;  // plays silently: no clip data or no channel
    seen[ch] = true;
    if (s->isPaused()) {
      if (!Mix_Paused(ch)) Mix_Pause(ch);
      continue;
    }
    if (Mix_Paused(ch)) Mix_Resume(ch);
    if (!Mix_Playing(ch)) {
      // The mixer reached the end of a non-looping clip first.
      Release(ch);
      s->channel = -1;
      s->Stop();
      continue;
    }
    Mix_Volume(ch, MixVolume(s->volume, s->mute));
  }
  // Channels whose source is no longer live (its object was deactivated) wait paused.
  for (int ch = 0; ch < kSourceChannels; ++ch)
    if (owner_[ch] && !seen[ch] && !Mix_Paused(ch)) Mix_Pause(ch);
}

void SdlAudioDevice::OnSourceDestroyed(AudioSource& s) {
  for (int ch = 0; ch < kSourceChannels; ++ch)
    if (owner_[ch] == &s) Release(ch);
  s.channel = -1;
  started_.erase(&s);
}

void SdlAudioDevice::PlayOneShot(const AudioClip& clip, float volume) {
  const int v = MixVolume(volume, false);
  if (v == 0) return;
  Mix_Chunk* chunk = Chunk(clip);
  if (!chunk) return;
  const int ch = Mix_PlayChannel(-1, chunk, 0);
  if (ch >= 0) Mix_Volume(ch, v);  // all one-shot channels busy: this one is dropped
}

}  // namespace tb
