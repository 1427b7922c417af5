/*
 * Runs the settings panel: music and sound switches, volume sliders, language, and export and
 * import of the progress file. Awake wires the controls, and Start brings the sliders to the saved
 * volumes and sets the captions. Handlers change the shared GameSetting and pass the value on to
 * SoundManager; Hide saves the settings. Export and import get their answers through callbacks
 * that may come late, so these hold a Ref to the panel and test it before use. An import passes
 * several checks and a confirmation before ApplyProgress changes anything.
 */
#include "screens/game_setting_controller.h"

#include "config/game_configurations.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "flow/game_state_manager.h"
#include "persistence/game_setting.h"
#include "persistence/locale_manager.h"
#include "persistence/progress_file.h"
#include "play/game_manager.h"
#include "screens/settings_hooks.h"

namespace tb {

void GameSettingController::SetIcon(const Ref<Button>& button, const char* name) {
  if (!button) return;
  if (auto* img = button->GetComponent<Image>()) img->sprite = Resources::LoadSprite(std::string(m_iconPath) + name);
}

void GameSettingController::SetCaption() {
  if (!m_gameSetting) return;
  if (auto* t = m_gameSetting->object()->GetComponentInChildren<Text>())
    t->text = LocaleManager::GetLocalizedString("TEXT_MENU_SETTING");
}

void GameSettingController::SetTransferCaptions() {
  auto caption = [](const Ref<Button>& b, const char* key) {
    if (!b) return;
    if (auto* t = b->object()->GetComponentInChildren<Text>()) t->text = LocaleManager::GetLocalizedString(key);
  };
  caption(m_btnExport, "TEXT_MENU_EXPORT");
  caption(m_btnImport, "TEXT_MENU_IMPORT");
}

void GameSettingController::Awake() {
  if (m_btnMusic) m_btnMusic->AddListener([this] { OnMusicIconClicked(); });
  UpdateMusicStatus();
  if (m_btnSound) m_btnSound->AddListener([this] { OnSoundIconClicked(); });
  UpdateSoundStatus();
  if (m_musicSlider) {
    // The silent setter, with the listener added only afterwards, keeps this provisional 50 from
    // reaching OnMusicVolumeChanged, which would overwrite the volume held in GameSetting before
    // Start reads it. The sound slider follows the same order.
    m_musicSlider->SetValueWithoutNotify(50);
    m_musicSlider->AddListener([this](float v) { OnMusicVolumeChanged(v); });
  }
  if (m_soundSlider) {
    m_soundSlider->SetValueWithoutNotify(50);
    m_soundSlider->AddListener([this](float v) { OnSoundVolumeChange(v); });
  }
  if (m_btnClose) m_btnClose->AddListener([this] { Hide(); });
  if (m_btnExport) m_btnExport->AddListener([this] { OnExportClicked(); });
  if (m_btnImport) m_btnImport->AddListener([this] { OnImportClicked(); });
}

void GameSettingController::Start() {
  UpdateSoundStatus();
  GameSetting& s = GameSetting::Instance();
  if (m_musicSlider) m_musicSlider->set_value(s.m_musicVolume);
  if (m_soundSlider) m_soundSlider->set_value(s.m_soundVolume);
  SetCaption();
  SetTransferCaptions();
  LoadLanguageSprites();
}

void GameSettingController::Show() { object()->SetActive(true); }

// The slider handlers and OnSoundIconClicked do not call SaveSetting themselves, so this is where
// their changes are saved. Play is resumed only when m_closeReturnsToPlay is set.
void GameSettingController::Hide() {
  object()->SetActive(false);
  GameSetting::Instance().SaveSetting();
  if (m_closeReturnsToPlay) GameStateManager::Instance()->ResumeToPlay();
}

// Brings the icon and the playing music in line with the setting without changing the setting, so
// it can be called at any time; Awake, the switch and a finished import all use it.
void GameSettingController::UpdateMusicStatus() {
  if (GameSetting::Instance().m_isMusicEnable) {
    SetIcon(m_btnMusic, "music_on");
    SoundManager::ResumeAllMusic();
  } else {
    SetIcon(m_btnMusic, "music_off");
    SoundManager::PauseAllMusic();
  }
}

// Turning sound off stops the looping sounds here. Turning it on starts nothing in this method;
// OnSoundIconClicked sees to the level music.
void GameSettingController::UpdateSoundStatus() {
  if (GameSetting::Instance().m_isSoundEnable) {
    SetIcon(m_btnSound, "sound_on");
  } else {
    SetIcon(m_btnSound, "sound_off");
    SoundManager::StopAllLoopingSoundOnly();
  }
}

void GameSettingController::OnMusicIconClicked() {
  GameSetting& s = GameSetting::Instance();
  // The setting is flipped first, because UpdateMusicStatus reads it to choose the icon and
  // whether to resume or pause.
  s.m_isMusicEnable = !s.m_isMusicEnable;
  UpdateMusicStatus();
  SoundManager::SetMusicEnable(s.m_isMusicEnable);
  s.SaveSetting();
}

void GameSettingController::OnSoundIconClicked() {
  GameSetting& s = GameSetting::Instance();
  s.m_isSoundEnable = !s.m_isSoundEnable;
  UpdateSoundStatus();
  SoundManager::SetSoundEnable(s.m_isSoundEnable);
  // Only turning the sound on gets here, and only when a GameManager with a background source is
  // found; elsewhere there is no level music to bring back.
  if (s.m_isSoundEnable)
    if (auto* gm = World::FindObjectOfType<GameManager>(); gm && gm->backgroundAudioSource) {
      AudioSource* music = gm->backgroundAudioSource.get();
      // Paused level music goes on where it stopped (if its own switch allows); only music that is
      // not running at all is started.
      if (music->isPaused()) {
        if (s.m_isMusicEnable) music->UnPause();
      } else {
        SoundManager::PlayLoopingMusic(music);
      }
    }
}

void GameSettingController::OnMusicVolumeChanged(float value) {
  SoundManager::SetMusicVolume(value);
  GameSetting::Instance().m_musicVolume = value;
}

void GameSettingController::OnSoundVolumeChange(float value) {
  SoundManager::SetSoundVolume(value);
  GameSetting::Instance().m_soundVolume = value;
}

// Only the first sprite is used, under the name English. If none is found, m_flags gains no entry
// and GetLanguagebyIndex falls back to the same name.
void GameSettingController::LoadLanguageSprites() {
  auto sprites = Resources::LoadAllSprites(flag_sprite_path);
  if (!sprites.empty()) m_flags["English"] = sprites.front();
}

void GameSettingController::SetLanguageSprite(const std::string&) {}

// Counts through m_flags in its iteration order, as FindIndexOfLang does, so an index holds only
// as long as the entries stay the same. An index that is negative or past the end gives English.
std::string GameSettingController::GetLanguagebyIndex(int index) const {
  int i = 0;
  for (const auto& [name, sprite] : m_flags)
    if (i++ == index) return name;
  return "English";
}

// The result 0 can mean the first entry or an unknown language; the caller cannot tell them apart.
int GameSettingController::FindIndexOfLang(const std::string& language) const {
  int i = 0;
  for (const auto& [name, sprite] : m_flags) {
    if (name == language) return i;
    ++i;
  }
  return 0;
}

void GameSettingController::SwitchLanguage() {
  if (m_supportedLangs.size() < 2) return;
  // Wraps round at the end: with two languages the index goes 0, 1, 0. With fewer than two the
  // method has already returned.
  m_langIdx = m_langIdx + 1 >= static_cast<int>(m_supportedLangs.size()) ? 0 : m_langIdx + 1;
  LocaleManager::SetCurrentLanguage(GetLanguagebyIndex(m_langIdx));
  // The captions were written as plain text in the old language, so they are looked up again once
  // the new language is set. The hook then lets other listeners do the same.
  SetCaption();
  SetTransferCaptions();
  SettingsHooks::LanguageChanged();
}

// An open question or message takes the key first, so one press does not close the whole panel
// beneath it.
void GameSettingController::HandleBackKey() {
  if (m_transferBox && m_transferBox->isShown()) {
    m_transferBox->HandleBackKey();
    return;
  }
  Hide();
}

// Shows a message with a single OK button and runs `then` as its press handler. Without a box the
// message is dropped and `then` does not run, so nothing essential may depend on it alone.
void GameSettingController::ShowTransferMessage(const std::string& message, std::function<void()> then) {
  if (!m_transferBox) return;
  m_transferBox->Init(message, std::move(then), LocaleManager::GetLocalizedString("TEXT_MENU_OK"));
  m_transferBox->SetTitle(LocaleManager::GetLocalizedString("TEXT_TITLE_PROGRESS"));
  m_transferBox->Show();
}

namespace {

std::string WithFile(const char* key, const std::string& file) {
  return LocaleManager::ReplaceSymbolByValue(LocaleManager::GetLocalizedString(key), "%file", Printable(file, 200));
}

std::string WithStars(const char* key, int stars) {
  return LocaleManager::ReplaceSymbolByValue(LocaleManager::GetLocalizedString(key), "%star", std::to_string(stars));
}

// Damaged shares the final return with any value outside the listed ones, so there is always a
// text to show. With no default case, a compiler can warn when a new fault is added to the enum
// and not handled here.
const char* RefusalKey(ProgressFault fault) {
  switch (fault) {
    case ProgressFault::kForeign:
      return "TEXT_PROGRESS_REFUSED_FOREIGN";
    case ProgressFault::kNewer:
      return "TEXT_PROGRESS_REFUSED_NEWER";
    case ProgressFault::kTooLarge:
      return "TEXT_PROGRESS_REFUSED_TOO_LARGE";
    case ProgressFault::kDamaged:
      break;
  }
  return "TEXT_PROGRESS_REFUSED_DAMAGED";
}

}  // namespace

void GameSettingController::OnExportClicked() {
  std::string text, error;
  if (!CurrentProgressFile(text, error)) {
    Log::Error("progress not exported: " + error);
    ShowTransferMessage(LocaleManager::GetLocalizedString("TEXT_PROGRESS_EXPORT_FAILED"));
    return;
  }
  // The answer may come after the panel (or its scene) is gone.
  Ref<GameSettingController> self(this);
  UserFiles::Offer(kProgressFileName, text, [self](const UserFileOutcome& out) {
    if (!self) return;
    self->ShowTransferMessage(out.kind == UserFileOutcome::kDone
                                  ? WithFile("TEXT_PROGRESS_EXPORTED", out.where)
                                  : LocaleManager::GetLocalizedString("TEXT_PROGRESS_EXPORT_FAILED"));
  });
}

void GameSettingController::OnImportClicked() {
  Ref<GameSettingController> self(this);
  // The size limit goes along with the request, so an oversized file comes back as kTooLarge and
  // its bytes never reach ReadProgressFile.
  UserFiles::Pick(kProgressFileName, kMaxProgressFileBytes, [self](const UserFileOutcome& out) {
    if (self) self->OnImportRead(out);
  });
}

// Takes the picked file through its checks in order: panel still open, file read, content valid,
// content of this game. Each failure returns with the present progress untouched. Only the confirm
// handler at the end calls ApplyProgress.
void GameSettingController::OnImportRead(const UserFileOutcome& picked) {
  // The picker may answer after the panel was closed: a question kept in the closed panel would
  // pop up, unasked for, the next time it opens.
  if (!object()->activeInHierarchy()) {
    Log::Info("progress file " + Printable(picked.where, 200) + " dropped: the settings panel was closed");
    return;
  }
  // A cancelled pick ends silently, since the player chose it; the other failures show a message.
  // Only kDone goes on to the parsing below.
  switch (picked.kind) {
    case UserFileOutcome::kCancelled:
      return;
    case UserFileOutcome::kMissing:
      ShowTransferMessage(WithFile("TEXT_PROGRESS_NO_FILE", picked.where));
      return;
    case UserFileOutcome::kTooLarge:
      Log::Warning("progress file " + Printable(picked.where, 200) + " refused: " + picked.error);
      ShowTransferMessage(LocaleManager::GetLocalizedString("TEXT_PROGRESS_REFUSED_TOO_LARGE"));
      return;
    case UserFileOutcome::kFailed:
      ShowTransferMessage(LocaleManager::GetLocalizedString("TEXT_PROGRESS_READ_FAILED"));
      return;
    case UserFileOutcome::kDone:
      break;
  }
  // Shared, because the confirm handler needs the parsed content long after this method has
  // returned, and a std::function must be copyable.
  auto content = std::make_shared<ProgressContent>();
  ProgressReadError error;
  // The two parts of the error go separate ways: `detail` is only logged, while `fault` picks the
  // text the player sees.
  if (!ReadProgressFile(picked.bytes, *content, error)) {
    Log::Warning("progress file " + Printable(picked.where, 200) + " refused: " + error.detail);
    ShowTransferMessage(LocaleManager::GetLocalizedString(RefusalKey(error.fault)));
    return;
  }
  // A copy of another game's progress holds nothing this game can show; taking it would only give
  // up what is here.
  const auto& config = GameConfigurations::Instance().game_config;
  // Without a loaded config the id stays empty. The check for other games is then skipped, and the
  // question below shows the stars of all games in the file instead of those of this one.
  const std::string gameId = config ? config->GameId : "";
  if (!gameId.empty() && content->HoldsOnlyOtherGames(gameId)) {
    Log::Warning("progress file " + Printable(picked.where, 200) + " refused: it holds no progress of game " +
                 Printable(gameId, 80));
    ShowTransferMessage(LocaleManager::GetLocalizedString("TEXT_PROGRESS_REFUSED_OTHER_GAME"));
    return;
  }
  // Without a box the question cannot be asked, so nothing is imported.
  if (!m_transferBox) return;
  // Importing gives up what is here: the player says so first.
  const int stars = gameId.empty() ? content->TotalStars() : content->StarsOf(gameId);
  Ref<GameSettingController> self(this);
  m_transferBox->Init(
      WithStars("TEXT_PROGRESS_CONFIRM", stars),
      [self, content, stars] {
        if (!self) return;
        std::string why;
        const bool imported = ApplyProgress(*content, why);
        if (imported) {
          // The import may bring other settings with it, so the icons, the music and the sliders
          // are set again from GameSetting. Otherwise the open panel would go on showing the old
          // values.
          self->UpdateMusicStatus();
          self->UpdateSoundStatus();
          if (self->m_musicSlider) self->m_musicSlider->set_value(GameSetting::Instance().m_musicVolume);
          if (self->m_soundSlider) self->m_soundSlider->set_value(GameSetting::Instance().m_soundVolume);
        } else {
          Log::Error("progress not imported: " + why);
        }
        // Said once the question has gone (the box hides after this press). After an import its OK
        // builds the selection screen again from the new progress.
        self->Invoke(
            [self, imported, stars] {
              // Tested a second time, because this runs later than the press and the panel may be
              // gone by then.
              if (!self) return;
              if (!imported) {
                self->ShowTransferMessage(LocaleManager::GetLocalizedString("TEXT_PROGRESS_IMPORT_FAILED"));
                return;
              }
              // The change of state hangs on the OK of this message, so the player can read the
              // result before the selection screen replaces it. A failed import returned above and
              // leaves the state alone.
              self->ShowTransferMessage(WithStars("TEXT_PROGRESS_IMPORTED", stars), [] {
                GameStateManager::Instance()->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
              });
            },
            0.f);
      },
      nullptr, LocaleManager::GetLocalizedString("TEXT_MENU_IMPORT"),
      LocaleManager::GetLocalizedString("TEXT_MENU_CANCEL"));
  m_transferBox->SetTitle(LocaleManager::GetLocalizedString("TEXT_TITLE_PROGRESS"));
  m_transferBox->SetYesIsDestructive(true);  // the progress here is given up
  m_transferBox->Show();
}

}  // namespace tb
