#include "flow/game_intro.h"

#include <algorithm>

#include "config/game_configurations.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/time.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "flow/game_state_manager.h"
#include "flow/scale_util.h"
#include "persistence/game_setting.h"
#include "persistence/locale_manager.h"
#include "screens/select_game_scene_and_level.h"

namespace tb {
namespace {
const std::vector<GameIntroItem>& Slides() {
  static const std::vector<GameIntroItem> none;
  const auto& cfg = GameConfigurations::Instance().game_config;
  return cfg ? cfg->GameIntro : none;
}
}  // namespace

void GameIntro::Start() {
  language = LocaleManager::CurrentLanguage().value_or("English");
  basePath += language + "/";
  totalStep = static_cast<int>(Slides().size());
  if (totalStep > 0) ShowSlide(Slides()[static_cast<std::size_t>(currentStep)]);
  // While the slides show, what the selection shows first is decoded a few a frame, so a tap on
  // Skip does not wait for it. (The later slides are not: four full-screen pictures held at once
  // would raise the heap's high-water mark by 25 MB for good.)
  scenePicture_ = SelectGameSceneAndLevel::WarmUpScenePicture();
  warmUps_ = SelectGameSceneAndLevel::WarmUpPictures();
  warmedWhileArriving_ = !Resources::AllContentIn();
  if (skipBtn) skipBtn->AddListener([this] { ForceFisnish(); });
  intro_sound = GetComponent<AudioSource>();
  if (!intro_sound) intro_sound = object()->AddComponent<AudioSource>();
  intro_sound->clip = Resources::LoadAudioClip(kIntroSoundPath);
  soundArriving_ = !intro_sound->clip && Resources::IsArriving(kIntroSoundPath);
  SoundManager::PlayLoopingSound(intro_sound.get());
}

void GameIntro::ShowSlide(const GameIntroItem& item) {
  if (!intro_object) return;
  auto* sr = intro_object->GetComponent<SpriteRenderer>();
  if (!sr) sr = intro_object->AddComponent<SpriteRenderer>();
  sr->sprite = Resources::LoadSprite(basePath + item.image);
  ScaleObject();
}

void GameIntro::ScaleObject() {
  if (!intro_object) return;
  auto* sr = intro_object->GetComponent<SpriteRenderer>();
  if (!sr || !sr->sprite) return;
  const Vec2 size = sr->sprite->size();
  intro_object->set_position({0, 0, 0});
  // Covering, not stretched: the slides keep their text inside the middle three quarters of their
  // width, which every landscape screen down to 4:3 shows. A narrower window (a portrait one)
  // fits that middle part to its width instead, with the camera's background above and below.
  const Vec3 cover = ScaleUtil::GetCoverSpriteScale(size.x, size.y);
  const float visibleWidth = 2.f * Camera::orthographicSize() * static_cast<float>(Screen::width()) /
                             static_cast<float>(std::max(1, Screen::height()));
  const float fit = visibleWidth / (size.x * kSlideSafeWidthShare);
  const float k = std::min(cover.x, fit);
  intro_object->set_localScale({k, k, 1.f});
}

void GameIntro::Update() {
  if (!scenePicture_) scenePicture_ = SelectGameSceneAndLevel::WarmUpScenePicture();
  if (warmedWhileArriving_ && Resources::AllContentIn()) {
    // Asked for again once everything is in: the pictures that came later are warmed up too, and
    // the folders' listings are kept, so the selection does not list them again as it is built.
    warmedWhileArriving_ = false;
    warmUps_ = SelectGameSceneAndLevel::WarmUpPictures();
  }
  if (soundArriving_ && intro_sound && !Resources::IsArriving(kIntroSoundPath)) {
    soundArriving_ = false;
    intro_sound->clip = Resources::LoadAudioClip(kIntroSoundPath);
    SoundManager::PlayLoopingSound(intro_sound.get());
  }
  if (currentStep >= totalStep) {
    GameSetting::Instance().m_isSkipTutorial = true;
    GameSetting::Instance().SaveSetting();
    GameStateManager::Instance()->set_m_gameState(SELECT_GAME_SCENE_AND_LEVEL);
    return;
  }
  currentItem = Slides()[static_cast<std::size_t>(currentStep)];
  durationTime += Time::deltaTime();
  if (currentItem.delay <= static_cast<int>(durationTime)) {
    durationTime = 0;
    currentStep += 1;
  }
  if (currentStep < totalStep) ShowSlide(currentItem);
}

void GameIntro::ForceFisnish() {
  currentStep = totalStep;
  GameSetting::Instance().m_isSkipTutorial = true;
  GameSetting::Instance().SaveSetting();
}

}  // namespace tb
