// The user's settings (music and sound switches and volumes, tutorial seen), kept in the preference
// store and pushed into the sound layer. One instance for the run, made by Instance(); main thread only.
// Fields are public and may be written directly; only SaveSetting makes a change persistent.
#pragma once

#include <memory>

namespace tb {

// What the settings need of the sound layer: the one push of the four audio values. (The settings
// panel drives the sound layer's other operations directly.)
class ISoundSettingsSink {
 public:
  virtual ~ISoundSettingsSink() = default;
  // Stores both switches and both volumes (factors 0..1) for the play requests that follow; nothing
  // already playing is paused, resumed, stopped or re-scaled.
  virtual void UpdateSettingInfo(bool musicEnable, bool soundEnable, float musicVolume, float soundVolume) = 0;
};

class GameSetting {
 public:
  // Preference-store keys (the spellings are what existing stores hold).
  static constexpr const char* KEY_MUSIC_ENABLE = "music_enable";
  static constexpr const char* KEY_SOUND_ENABLE = "sound_enable";
  static constexpr const char* KEY_MUSIC_VOLUME = "music_volumn";
  static constexpr const char* KEY_SOUND_VOLUME = "sound_volumn";
  static constexpr const char* KEY_SKIP_TUTORIAL = "skip_tutorial";

  // On first use builds the instance with the defaults below, reads the stored settings into it
  // (LoadSetting, which also pushes them to the sound layer) and keeps it; later uses return it.
  static GameSetting& Instance();

  // Where the audio values are pushed; null (the start value) drops them. Not owned; must outlive
  // its use. Connect it before the first Instance(): values pushed earlier are not replayed.
  // Wiring, not run state: ResetAllGlobalState keeps it.
  static void SetSoundSink(ISoundSettingsSink* sink);
  static ISoundSettingsSink* SoundSink();

  // For each key present in the store, in the order music, sound, music volume, sound volume,
  // tutorial: a switch is true only when the stored int is exactly 1 (0, 2 or -1 read as off); a
  // volume is taken as stored, without range checks. Absent keys, and keys stored as another kind
  // (a float where an int belongs or the reverse), leave their fields as they are. Then pushes the
  // audio values with UpdateSettingInfo.
  void LoadSetting();
  // Writes all five keys (switches as 1 or 0, volumes as floats), flushes the store, then pushes
  // the audio values exactly as LoadSetting does.
  void SaveSetting();
  // Every field back to its start value, then LoadSetting: what the store holds now, and nothing
  // of what was in memory before (after the store was replaced).
  void ReloadSetting();
  // Sets the four audio fields in memory only: nothing is stored or pushed.
  void SetValue(bool musicEnable, bool soundEnable, float musicVolumn, float soundVolumn);
  // Sets m_isSkipTutorial, then SaveSetting.
  void SkipTutorial(bool skip);
  bool IsSkipTutorial() const { return m_isSkipTutorial; }

  bool m_isSoundEnable = true;
  bool m_isMusicEnable = true;
  float m_soundVolume = 0.5f;     // factor from 0 (silent) to 1 (full)
  float m_musicVolume = 0.5f;     // same scale
  bool m_isSkipTutorial = false;  // true once the intro has been shown or skipped

 private:
  GameSetting() = default;
  void PushToSoundLayer() const;

  static std::unique_ptr<GameSetting> _instance;
};

}  // namespace tb
