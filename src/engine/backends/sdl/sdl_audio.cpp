#include "engine/backends/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/resample.h"
#include "engine/backends/sdl/ogg_decoder.h"
#include "engine/core/log.h"
#include "engine/platform/file_read.h"
#include "engine/scene/world.h"

namespace tb {

struct SdlAudioDevice::ChunkHolder {
  Mix_Chunk* chunk = nullptr;  // null once the device that decoded it has closed
  std::vector<Uint8> samples;  // a rendered clip's samples in the mixer's format (the chunk points here)
  // While a rendered clip is being converted to the mixer's format, a slice per frame.
  std::shared_ptr<const std::vector<std::int16_t>> pcm;
  std::unique_ptr<MonoResampler> converting;
  std::size_t frameBytes = 0;  // of the mixer's format
  bool soundFile = false;      // a sound file's: a Play while it converts finishes it at once
};

namespace {
struct ChunkHolderDeleter {
  void operator()(SdlAudioDevice::ChunkHolder* h) const {
    if (h->chunk) Mix_FreeChunk(h->chunk);
    delete h;
  }
};

// A mono OGG or a mono 16-bit WAV (every sound the game ships) decoded to its samples, which are
// then converted to the mixer's format a slice per frame, as rendered music is: the mixer's own
// loader decodes and converts a clip in one go (40 ms of one frame for a three-second OGG on a
// phone four times slower than a desktop). False for anything else, which the mixer loads itself.
bool DecodeMono(const std::string& bytes, std::vector<std::int16_t>& out, int& rate) {
  if (bytes.size() < 4 || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  const int size = static_cast<int>(bytes.size());
  if (bytes.compare(0, 4, "OggS") == 0) {
    int channels = 0;
    short* samples = nullptr;
    const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()), size, &channels,
                                                &rate, &samples);
    const bool mono = frames > 0 && channels == 1 && rate > 0 && samples;
    if (mono) out.assign(samples, samples + frames);
    std::free(samples);
    return mono;
  }
  if (bytes.compare(0, 4, "RIFF") != 0) return false;
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), size);
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &samples, &length)) return false;
  const bool mono = spec.channels == 1 && spec.format == AUDIO_S16SYS && spec.freq > 0 && length >= 2;
  if (mono) {
    out.resize(length / 2);
    std::memcpy(out.data(), samples, out.size() * 2);
    rate = spec.freq;
  }
  SDL_FreeWAV(samples);
  return mono;
}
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
      h->converting.reset();  // a later device converts the clip again for its own format
      h->pcm.reset();
    }
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudioDevice::MixVolume(float volume, bool mute) {
  if (mute || !(volume > 0.f)) return 0;
  return static_cast<int>(std::lround(std::min(volume, 1.f) * MIX_MAX_VOLUME));
}

Mix_Chunk* SdlAudioDevice::Chunk(const AudioClip& clip, bool needNow) {
  if (clip.backendData) {
    if (std::get_deleter<ChunkHolderDeleter>(clip.backendData)) {
      auto* h = static_cast<ChunkHolder*>(clip.backendData.get());
      if (h->chunk) return h->chunk;
      if (h->converting) {
        if (!needNow || !h->soundFile) return nullptr;  // not ready yet
        FinishConverting(*h);
        return h->chunk;
      }
    }
  }
  if (failedClips_.count(clip.path)) return nullptr;
  std::shared_ptr<ChunkHolder> holder(new ChunkHolder{}, ChunkHolderDeleter{});
  Mix_Chunk* chunk = nullptr;
  int deviceRate = 0;
  Uint16 deviceFormat = 0;
  int deviceChannels = 0;
  const bool sliced = Mix_QuerySpec(&deviceRate, &deviceFormat, &deviceChannels) != 0 && deviceFormat == AUDIO_S16SYS &&
                      deviceChannels >= 1 && deviceChannels <= 8;
  // Read through the game's own reader (nothing at the path can make it wait).
  std::string bytes;
  bool read = false;
  std::shared_ptr<const std::vector<std::int16_t>> pcm = clip.pcm;
  int rate = clip.sampleRate;
  if (!clip.pcm) {
    constexpr std::size_t kMaxClipBytes = 256u << 20;
    std::string why;
    read = !clip.file.empty() && ReadWholeFile(clip.file, kMaxClipBytes, bytes, why) == FileRead::kOk;
    if (!read && !clip.file.empty()) SDL_SetError("%s", why.c_str());
    auto mono = std::make_shared<std::vector<std::int16_t>>();
    if (read && sliced && DecodeMono(bytes, *mono, rate)) {
      pcm = std::move(mono);
      holder->soundFile = true;
    }
  }
  if (sliced && pcm && !pcm->empty() && rate > 0) {
    // Converted over the next frames (ConvertSlices); music starts playing once it is ready.
    holder->pcm = pcm;
    holder->converting = std::make_unique<MonoResampler>(*pcm, rate, deviceRate, deviceChannels);
    // Room for the whole clip, filled a slice at a time: zeroing it all here cost as much as
    // converting a tenth of it, in the frame that asked.
    holder->frameBytes = static_cast<std::size_t>(deviceChannels) * 2;
    holder->samples.reserve(holder->converting->frames() * holder->frameBytes);
    chunks_.push_back(holder);
    converting_.push_back(holder);
    const_cast<AudioClip&>(clip).backendData = holder;
    ConvertSlices();  // a short clip is ready at once
    if (needNow && holder->soundFile && holder->converting) FinishConverting(*holder);
    return holder->chunk;
  }
  if (clip.pcm) {
    chunk = FromSamples(*clip.pcm, clip.sampleRate, holder->samples);
  } else {
    // Decoded from memory; we close the stream ourselves: SDL2_mixer 2.6 leaks it when the format
    // is not recognised.
    SDL_RWops* rw = read ? SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())) : nullptr;
    chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;  // decodes the whole clip
    if (rw) SDL_RWclose(rw);
  }
  if (!chunk) {
    failedClips_.insert(clip.path);
    Log::Warning("audio: clip '" + clip.path + "' cannot be decoded (" + Mix_GetError() + ")");
    return nullptr;
  }
  holder->chunk = chunk;
  chunks_.erase(std::remove_if(chunks_.begin(), chunks_.end(), [](const auto& w) { return w.expired(); }),
                chunks_.end());
  chunks_.push_back(holder);
  // The slot is the audio backend's by contract.
  const_cast<AudioClip&>(clip).backendData = holder;
  return chunk;
}

Mix_Chunk* SdlAudioDevice::FromSamples(const std::vector<std::int16_t>& pcm, int rate, std::vector<Uint8>& out) {
  int deviceRate = 0;
  Uint16 deviceFormat = 0;
  int deviceChannels = 0;
  if (pcm.empty() || rate <= 0 || Mix_QuerySpec(&deviceRate, &deviceFormat, &deviceChannels) == 0) return nullptr;
  SDL_AudioCVT cvt;
  const int built =
      SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, rate, deviceFormat, static_cast<Uint8>(deviceChannels), deviceRate);
  if (built < 0) return nullptr;
  const std::size_t bytes = pcm.size() * sizeof(std::int16_t);
  if (bytes > static_cast<std::size_t>(INT32_MAX / std::max(1, cvt.len_mult))) return nullptr;
  out.assign(bytes * static_cast<std::size_t>(std::max(1, cvt.len_mult)), 0);
  std::memcpy(out.data(), pcm.data(), bytes);
  cvt.len = static_cast<int>(bytes);
  cvt.buf = out.data();
  if (built > 0 && SDL_ConvertAudio(&cvt) != 0) return nullptr;
  out.resize(static_cast<std::size_t>(built > 0 ? cvt.len_cvt : cvt.len));
  // The chunk does not own `out` (QuickLoad): the holder frees it after the chunk.
  return Mix_QuickLoad_RAW(out.data(), static_cast<Uint32>(out.size()));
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

bool SdlAudioDevice::Converting(const AudioClip& clip) {
  if (!clip.backendData || !std::get_deleter<ChunkHolderDeleter>(clip.backendData)) return false;
  return static_cast<ChunkHolder*>(clip.backendData.get())->converting != nullptr;
}

void SdlAudioDevice::ConvertSlices() {
  std::size_t& budget = convertBudget_;
  while (budget > 0 && !converting_.empty()) {
    std::shared_ptr<ChunkHolder> h = converting_.front().lock();
    if (!h || !h->converting) {
      converting_.erase(converting_.begin());
      continue;
    }
    const std::size_t done = ConvertSome(*h, budget);
    budget -= std::min(budget, done);
    if (h->converting) break;
    converting_.erase(converting_.begin());
  }
}

std::size_t SdlAudioDevice::ConvertSome(ChunkHolder& h, std::size_t maxFrames) {
  MonoResampler& r = *h.converting;
  const std::size_t before = r.done();
  h.samples.resize(std::min(r.frames(), before + maxFrames) * h.frameBytes);
  r.Convert(maxFrames, reinterpret_cast<std::int16_t*>(h.samples.data()));
  const std::size_t done = r.done() - before;
  if (r.finished()) {
    h.converting.reset();
    h.pcm.reset();
    // The chunk does not own the samples (QuickLoad): the holder frees them after the chunk.
    h.chunk = Mix_QuickLoad_RAW(h.samples.data(), static_cast<Uint32>(h.samples.size()));
  }
  return done;
}

void SdlAudioDevice::FinishConverting(ChunkHolder& h) {
  // Left in the queue, which drops it once it finds it finished.
  if (h.converting) ConvertSome(h, h.converting->frames());
}

std::size_t SdlAudioDevice::ConvertFramesFor(float dt) {
  const double share = std::clamp(static_cast<double>(dt) * 60.0, 0.25, 2.0);
  return static_cast<std::size_t>(std::lround(share * static_cast<double>(kConvertFramesPerSync)));
}

void SdlAudioDevice::Sync(float dt) {
  convertBudget_ = ConvertFramesFor(dt);
  ConvertSlices();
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
      if (s->channel >= 0) Release(s->channel);
      s->channel = -1;
      Mix_Chunk* chunk = s->clip ? Chunk(*s->clip) : nullptr;
      if (!chunk && s->clip && Converting(*s->clip)) continue;  // starts on a later frame, once converted
      it->second = s->playSerial;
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

void SdlAudioDevice::Prepare(const std::shared_ptr<AudioClip>& clip) {
  if (!clip || clip->pcm || clip->backendData) return;
  // A very short sound (a button's click) costs little to make ready, so it is made ready now:
  // the press that first plays it then does nothing else for it.
  if (clip->length > 0.f && clip->length <= kReadyAtOnceSeconds) {
    Chunk(*clip, true);
    return;
  }
  prepared_.push_back(clip);
}

void SdlAudioDevice::DecodeAhead() {
  while (!prepared_.empty()) {
    const std::shared_ptr<AudioClip> clip = prepared_.front().lock();
    prepared_.erase(prepared_.begin());
    // Gone (nothing holds it any more), or decoded already by playing it.
    if (!clip || clip->backendData || failedClips_.count(clip->path)) continue;
    Chunk(*clip, false);
    return;
  }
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
