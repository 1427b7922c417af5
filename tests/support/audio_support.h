// Audio helpers for tests: two playing sources for tests of pausing and resuming (a looping sound and
// the looping music), and a device that records the sounds played once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/sound_manager.h"
#include "engine/scene/scene_object.h"

namespace tb::test {

struct PlayingAudio {
  AudioSource* sound = nullptr;
  AudioSource* music = nullptr;
};

inline PlayingAudio StartLoopingAudio() {
  auto clip = std::make_shared<AudioClip>();
  clip->length = 100;  // seconds: longer than any test runs
  SceneObject* o = SceneObject::Create("audio");
  PlayingAudio a;
  a.sound = o->AddComponent<AudioSource>();
  a.sound->clip = clip;
  a.music = o->AddComponent<AudioSource>();
  a.music->clip = clip;
  SoundManager::PlayLoopingSound(a.sound);
  SoundManager::PlayLoopingMusic(a.music);
  return a;
}

// Records the clip path of every sound played once, into a list the test owns.
class RecordingAudio : public IAudioDevice {
 public:
  explicit RecordingAudio(std::vector<std::string>* played) : played_(played) {}
  void Sync(float) override {}
  void OnSourceDestroyed(AudioSource&) override {}
  void PlayOneShot(const AudioClip& clip, float) override { played_->push_back(clip.path); }

 private:
  std::vector<std::string>* played_;
};

}  // namespace tb::test
