// The tutorial slideshow of the "GameIntro" scene: shows the configured slides full screen one
// after another for their delays (whole seconds), loops the intro sound, offers a skip button, then
// records that the tutorial was seen and asks the flow for the selection screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/game_configuration.h"
#include "engine/audio/audio_source.h"
#include "engine/resources/resources.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"

namespace tb {

class GameIntro : public Component {
 public:
  static constexpr const char* kIntroSoundPath = "AudioClips/Quillmark/BackgroundMusics/daft_cat";
  // The share of a slide's width, around its middle, that holds its text: always on screen.
  static constexpr float kSlideSafeWidthShare = 0.75f;

  std::string basePath = "Sprites/Quillmark/GameIntro/";  // extended by "<language>/" at start
  std::string language;
  int currentStep = 0;
  int totalStep = 0;
  float durationTime = 0.f;       // seconds the current slide has been shown
  Ref<SceneObject> intro_object;  // set with the scene: shows the slide sprite
  Ref<SceneObject> hint_obj;      // set with the scene; not used by the slideshow
  Ref<Button> skipBtn;            // set with the scene
  GameIntroItem currentItem;
  Ref<AudioSource> intro_sound;

  void Start() override;
  void Update() override;
  void ForceFisnish();
  // Places the slide at the origin stretched over the whole visible world.
  void ScaleObject();

 private:
  void ShowSlide(const GameIntroItem& item);
  std::vector<std::shared_ptr<Resources::AsyncRequest>> warmUps_;  // held while the intro shows
  std::shared_ptr<Resources::AsyncRequest> scenePicture_;          // asked for once its scene is in
  bool warmedWhileArriving_ = false;  // warmUps_ were asked for while content still arrived
  bool soundArriving_ = false;        // the intro sound is still being downloaded (web): it starts once in
};

}  // namespace tb
