#include "persistence/game_setting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/prefs.h"

namespace tb {
namespace {

ISoundSettingsSink* g_soundSink = nullptr;

// A switch is stored as an int; only exactly 1 means on. A key of another kind keeps `current`.
bool ReadSwitch(const char* key, bool current) { return Prefs::GetInt(key, current ? 1 : 0) == 1; }

// A volume is a factor from 0 to 1; a stored value outside that (an edited or damaged file) is
// brought to the nearest end, with a warning, so the sound layer never gets it.
float ReadVolume(const char* key, float current) {
  const float stored = Prefs::GetFloat(key, current);
  const float kept = std::isnan(stored) ? current : std::clamp(stored, 0.0f, 1.0f);
  if (!(kept == stored)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "preference \"%s\": volume %g is outside 0..1; using %g", key,
                  static_cast<double>(stored), static_cast<double>(kept));
    Log::Warning(buf);
  }
  return kept;
}

}  // namespace

std::unique_ptr<GameSetting> GameSetting::_instance;

GameSetting& GameSetting::Instance() {
  static const bool registered = RegisterOnce([] { _instance.reset(); });
  (void)registered;
  if (!_instance) {
    // Stored only once it holds the stored settings, as every reader expects.
    std::unique_ptr<GameSetting> setting(new GameSetting());
    setting->LoadSetting();
    _instance = std::move(setting);
  }
  return *_instance;
}

void GameSetting::SetSoundSink(ISoundSettingsSink* sink) { g_soundSink = sink; }
ISoundSettingsSink* GameSetting::SoundSink() { return g_soundSink; }

void GameSetting::ReloadSetting() {
  *this = GameSetting();
  LoadSetting();
}

void GameSetting::LoadSetting() {
  if (Prefs::HasKey(KEY_MUSIC_ENABLE)) m_isMusicEnable = ReadSwitch(KEY_MUSIC_ENABLE, m_isMusicEnable);
  if (Prefs::HasKey(KEY_SOUND_ENABLE)) m_isSoundEnable = ReadSwitch(KEY_SOUND_ENABLE, m_isSoundEnable);
  if (Prefs::HasKey(KEY_MUSIC_VOLUME)) m_musicVolume = ReadVolume(KEY_MUSIC_VOLUME, m_musicVolume);
  if (Prefs::HasKey(KEY_SOUND_VOLUME)) m_soundVolume = ReadVolume(KEY_SOUND_VOLUME, m_soundVolume);
  if (Prefs::HasKey(KEY_SKIP_TUTORIAL)) m_isSkipTutorial = ReadSwitch(KEY_SKIP_TUTORIAL, m_isSkipTutorial);
  PushToSoundLayer();
}

void GameSetting::SaveSetting() {
  Prefs::SetInt(KEY_MUSIC_ENABLE, m_isMusicEnable ? 1 : 0);
  Prefs::SetInt(KEY_SOUND_ENABLE, m_isSoundEnable ? 1 : 0);
  Prefs::SetInt(KEY_SKIP_TUTORIAL, m_isSkipTutorial ? 1 : 0);
  Prefs::SetFloat(KEY_MUSIC_VOLUME, m_musicVolume);
  Prefs::SetFloat(KEY_SOUND_VOLUME, m_soundVolume);
  Prefs::Flush();  // a failed write is logged by the store and retried on the next flush
  PushToSoundLayer();
}

void GameSetting::SetValue(bool musicEnable, bool soundEnable, float musicVolumn, float soundVolumn) {
  m_isMusicEnable = musicEnable;
  m_isSoundEnable = soundEnable;
  m_musicVolume = musicVolumn;
  m_soundVolume = soundVolumn;
}

void GameSetting::SkipTutorial(bool skip) {
  m_isSkipTutorial = skip;
  SaveSetting();
}

void GameSetting::PushToSoundLayer() const {
  if (g_soundSink) g_soundSink->UpdateSettingInfo(m_isMusicEnable, m_isSoundEnable, m_musicVolume, m_soundVolume);
}

}  // namespace tb
