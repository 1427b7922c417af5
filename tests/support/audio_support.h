// Two playing sources for tests of pausing and resuming: a looping sound and the looping music.
#pragma once

#include <memory>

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

}  // namespace tb::test
