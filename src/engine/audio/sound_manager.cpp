/*
 * Play calls check their switch, record the source in a group through Track, then set its loop
 * flag and volume before starting it. The volume setters and the pause, resume and stop calls
 * later walk those groups, so they reach tracked sources only. Entries can outlive their sources,
 * so these walks prune a group before dereferencing it.
 */
#include "engine/audio/sound_manager.h"

#include <algorithm>

#include "engine/core/reset.h"

namespace tb {

void SoundManager::UpdateSettingInfo(bool musicEnable, bool soundEnable, float musicVolume, float soundVolume) {
  s_musicOn = musicEnable;
  s_soundOn = soundEnable;
  s_musicVolume = musicVolume;
  s_soundVolume = soundVolume;
}

void SoundManager::Prune(std::vector<Entry>& group) {
  std::erase_if(group, [](const Entry& e) { return !e.source; });
}

// The pointers are a non-owning snapshot, valid only while their sources exist.
std::vector<AudioSource*> SoundManager::Live(std::vector<Entry>& group) {
  Prune(group);
  std::vector<AudioSource*> out;
  out.reserve(group.size());
  for (auto& e : group) out.push_back(e.source.get());
  return out;
}

void SoundManager::SetMusicVolume(float v) {
  // The comparison is with the stored value, whoever stored it: after UpdateSettingInfo stores
  // 0.5, a call with 0.5 rescales nothing.
  if (v == s_musicVolume) return;
  s_musicVolume = v;
  Prune(s_loopMusic);
  Prune(s_onceMusic);
  for (auto& e : s_loopMusic)
    if (e.source->isPlaying() || e.source->isPaused()) e.source->volume = e.baseVolume * v;
  // PlayMusicOnce tracks with base 1, so the volume applies unscaled.
  for (auto& e : s_onceMusic) e.source->volume = v;
}

void SoundManager::SetSoundVolume(float v) {
  if (v == s_soundVolume) return;
  s_soundVolume = v;
  Prune(s_loopSounds);
  for (auto& e : s_loopSounds) e.source->volume = e.baseVolume * v;
}

void SoundManager::PauseAllMusic() {
  Prune(s_loopMusic);
  Prune(s_onceMusic);
  for (auto& e : s_loopMusic) e.source->Pause();
  for (auto& e : s_onceMusic) e.source->Pause();
}

void SoundManager::ResumeAllMusic() {
  Prune(s_loopMusic);
  for (auto& e : s_loopMusic) e.source->UnPause();
}

void SoundManager::StopAllLoopingSoundOnly() {
  Prune(s_loopSounds);
  for (auto& e : s_loopSounds) e.source->Stop();
  // Once untracked, these sources are out of ResumeAll's reach until PlayLoopingSound adds them
  // again.
  s_loopSounds.clear();
}

void SoundManager::PauseAll() {
  Prune(s_loopSounds);
  Prune(s_loopMusic);
  for (auto& e : s_loopSounds) e.source->Pause();
  for (auto& e : s_loopMusic) e.source->Pause();
}

void SoundManager::ResumeAll() {
  Prune(s_loopSounds);
  Prune(s_loopMusic);
  for (auto& e : s_loopSounds) e.source->UnPause();
  for (auto& e : s_loopMusic) e.source->UnPause();
}

void SoundManager::PlaySoundOnce(AudioSource* source, const std::shared_ptr<AudioClip>& clip, float volumeFactor) {
  if (!s_soundOn || !clip) return;
  if (source) {
    // With sound volume 0.5 and factor 0.8 the clip plays at 0.4; nothing is tracked, so
    // SetSoundVolume does not rescale it later.
    source->PlayOneShot(clip, s_soundVolume * volumeFactor);
  } else {
    Audio::Device().PlayOneShot(*clip, s_soundVolume * volumeFactor);
  }
}

namespace {
// A template because Entry is private to SoundManager and cannot be named here. Keeps one entry
// per source: a repeat only updates its base.
template <class V>
void Track(V& group, AudioSource* s, float base) {
  for (auto& e : group)
    if (e.source.get() == s) {
      e.baseVolume = base;
      return;
    }
  group.push_back({Ref<AudioSource>(s), base});
}
}  // namespace

void SoundManager::PlayLoopingSound(AudioSource* source) {
  if (!s_soundOn || !source) return;
  float base = 1.f;
  for (auto& e : s_loopSounds)
    if (e.source.get() == source) base = e.baseVolume;
  Track(s_loopSounds, source, base);
  source->loop = true;
  source->volume = base * s_soundVolume;
  source->Play();
}

void SoundManager::PlayLoopingMusic(AudioSource* source) {
  if (!s_musicOn || !source) return;
  Prune(s_loopMusic);
  for (auto& e : s_loopMusic)
    if (e.source.get() != source) e.source->Stop();
  // Leaves at most this source's entry, so after Track the group holds exactly one.
  std::erase_if(s_loopMusic, [source](const Entry& e) { return e.source.get() != source; });
  Track(s_loopMusic, source, 1.f);
  source->loop = true;
  source->volume = s_musicVolume;
  if (!source->isPlaying()) source->Play();
}

void SoundManager::PlayMusicOnce(AudioSource* source) {
  if (!s_musicOn || !source) return;
  Track(s_onceMusic, source, 1.f);
  source->loop = false;
  source->volume = s_musicVolume;
  // Unlike looping music, this calls Play even if the source is already playing, and looping music
  // is not stopped.
  source->Play();
}

std::vector<AudioSource*> SoundManager::loopingSounds() { return Live(s_loopSounds); }
std::vector<AudioSource*> SoundManager::loopingMusic() { return Live(s_loopMusic); }
std::vector<AudioSource*> SoundManager::musicOnce() { return Live(s_onceMusic); }

// Forgets the tracked sources without stopping them.
void SoundManager::Reset() {
  s_soundOn = s_musicOn = true;
  s_soundVolume = s_musicVolume = 1.f;
  s_loopSounds.clear();
  s_loopMusic.clear();
  s_onceMusic.clear();
}

// The bool exists so that its initializer registers the reset during static initialization.
static const bool kSoundReset = RegisterOnce([] { SoundManager::Reset(); });

}  // namespace tb
