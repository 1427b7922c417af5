/*
 * Keeps each source's play state as flags and a position, and leaves the sound to the installed
 * device. Play, Pause and Stop only change fields, which a device reads in its Sync, while
 * one-shots go straight to the device. Until SetDevice is called, a silent device stands in.
 */
#include "engine/audio/audio_source.h"

#include "engine/core/reset.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"

namespace tb {

void AudioSource::Play() {
  // Without a clip the source counts as stopped, so isPlaying() is false right after Play.
  playing_ = clip != nullptr;
  paused_ = false;
  time_ = 0;
  ++playSerial;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (oneShot && !mute) Audio::Device().PlayOneShot(*oneShot, volume * volumeScale);
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
}

void AudioSource::OnDestroy() {
  Stop();
  Audio::Device().OnSourceDestroyed(*this);
}

void AudioSource::AdvanceSilently(float dt) {
  if (!isPlaying() || !clip) return;
  time_ += dt;
  // A clip without length would keep the wrapping loop below from ending.
  if (clip->length <= 0) return;
  if (time_ >= clip->length) {
    // One long frame can span several rounds: at 1.5 s of a 2 s clip, a dt of 5 gives 6.5, which
    // wraps to 0.5.
    if (loop) {
      while (time_ >= clip->length) time_ -= clip->length;
    } else {
      playing_ = false;
      time_ = 0;
    }
  }
}

namespace {
class NullDevice : public IAudioDevice {
 public:
  void Sync(float dt) override {
    // The live sources of active objects (as FindObjectsOfType finds them), without a search.
    for (auto* entry : AudioSource::Instances()) {
      AudioSource* s = entry->self();
      if (!s->destroyed() && s->object() && s->object()->activeInHierarchy()) s->AdvanceSilently(dt);
    }
  }
  void OnSourceDestroyed(AudioSource&) override {}
  void PlayOneShot(const AudioClip&, float) override {}
};
std::unique_ptr<IAudioDevice> g_device;
}  // namespace

IAudioDevice& Audio::Device() {
  if (!g_device) g_device = std::make_unique<NullDevice>();
  return *g_device;
}
// The hook looks the device up at each call, so it still works after Reset.
void Audio::SetDevice(std::unique_ptr<IAudioDevice> device) {
  g_device = std::move(device);
  // Sound files the game loads go to the device, which may decode them ahead of their first play.
  Resources::SetSoundLoadedHook([](const std::shared_ptr<AudioClip>& clip) { Audio::Device().Prepare(clip); });
}
void Audio::Reset() { g_device.reset(); }

}  // namespace tb
