// The sound layer every sound and piece of music goes through. Two switches decide whether play
// requests are honoured at all (a refused request is not remembered); two volumes scale what plays.
// It tracks three groups of playing sources: looping sounds, looping music, music played once.
// Sounds played once are fire-and-forget.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/scene/handle.h"

namespace tb {

class SoundManager {
 public:
  // Stores the switches and volumes for the play requests that follow; nothing playing changes.
  static void UpdateSettingInfo(bool musicEnable, bool soundEnable, float musicVolume, float soundVolume);
  static bool SoundEnable() { return s_soundOn; }
  static void SetSoundEnable(bool on) {
    if (on != s_soundOn) s_soundOn = on;
  }
  static bool MusicEnable() { return s_musicOn; }
  static void SetMusicEnable(bool on) {
    if (on != s_musicOn) s_musicOn = on;
  }
  static float soundVolume() { return s_soundVolume; }
  static float musicVolume() { return s_musicVolume; }
  // Re-scale what plays at once, when the value differs from the stored one.
  static void SetMusicVolume(float v);
  static void SetSoundVolume(float v);

  static void PauseAllMusic();   // looping music, then music played once
  static void ResumeAllMusic();  // paused looping music only
  static void StopAllLoopingSoundOnly();
  static void PauseAll();   // every looping sound and looping music source
  static void ResumeAll();  // every paused looping sound and looping music source

  // Plays `clip` once on `source` (or fire-and-forget when source is null), scaled by the sound
  // volume and `volumeFactor`; nothing while the sound switch is off.
  static void PlaySoundOnce(AudioSource* source, const std::shared_ptr<AudioClip>& clip, float volumeFactor = 1.f);
  // Starts the source's clip looping in the looping-sound group; nothing while sound is off.
  static void PlayLoopingSound(AudioSource* source);
  // Starts the source's clip looping as the one music (others stop); nothing while music is off.
  // A source already playing keeps playing.
  static void PlayLoopingMusic(AudioSource* source);
  // Plays the source's clip once as music; nothing while music is off.
  static void PlayMusicOnce(AudioSource* source);

  // For tests: the tracked groups (dead sources dropped).
  static std::vector<AudioSource*> loopingSounds();
  static std::vector<AudioSource*> loopingMusic();
  static std::vector<AudioSource*> musicOnce();
  static void Reset();

 private:
  struct Entry {
    Ref<AudioSource> source;
    float baseVolume = 1.f;
  };
  static void Prune(std::vector<Entry>& group);
  static std::vector<AudioSource*> Live(std::vector<Entry>& group);
  static inline bool s_soundOn = true;
  static inline bool s_musicOn = true;
  static inline float s_soundVolume = 1.f;
  static inline float s_musicVolume = 1.f;
  static inline std::vector<Entry> s_loopSounds, s_loopMusic, s_onceMusic;
};

}  // namespace tb
