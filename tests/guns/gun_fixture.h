// Test fixture for the guns: builds one gun from the gun template with shipped sprites, drives
// touches through the engine's input feed (world points converted to screen pixels), and records
// the sounds played once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/platform/input.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "flow/game_state_manager.h"
#include "guns/drag.h"
#include "guns/gun_manager.h"
#include "play/game_manager.h"
#include "scenes/gun_template.h"
#include "support/audio_support.h"
#include "support/fresh_run.h"

namespace tb::test {

struct GunSpec {
  int type;
  const char* spritePath;
  const char* accessory;
  const char* bulletId;
  int controlType;
};

inline constexpr GunSpec kSling{1, "Sprites/Quillmark/Guns/Sling/", "sling,holder", "pebble_gold", 0};
inline constexpr GunSpec kBow{2, "Sprites/Quillmark/Guns/Bow/", "bow,holder", "arrow_gold", 0};
inline constexpr GunSpec kCannon{3, "Sprites/Quillmark/Guns/Cannon/",
                                 "cannon,joystick_base,joystick_knob,joystick_arrows", "cannonball_orange", 1};

class GunFixture : public FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    Audio::SetDevice(std::make_unique<RecordingAudio>(&sounds_));
    SetState(GAME_PLAY);
  }

  static void SetState(GAME_STATE s) { GameStateManager::Instance()->set_m_gameState(s); }

  // Clones the template, initialises it as the level controller does and runs the first frame,
  // in which the gun builds itself and its drag or bot component starts.
  GunManager* BuildGun(const GunSpec& spec, const std::string& tag = "Player_gun",
                       GunManager::GUN_ALIGN align = GunManager::CENTER, GameColor mix = {}) {
    GunManager* gm = CloneAndInit(spec, tag, align, mix);
    Step();
    return gm;
  }

  GunManager* CloneAndInit(const GunSpec& spec, const std::string& tag, GunManager::GUN_ALIGN align, GameColor mix = {},
                           float bulletSpeed = 3.f) {
    SceneObject* clone = MakeGunTemplate().Instantiate();
    EXPECT_NE(clone, nullptr);
    auto* gm = clone->GetComponent<GunManager>();
    gm->InitGun(spec.type, spec.spritePath, {1, 1, 1}, spec.accessory, spec.bulletId, bulletSpeed, spec.controlType,
                tag, align, mix);
    return gm;
  }

  static Vec2 ScreenOf(Vec3 world) {
    Vec3 s = Camera::WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  void Down(int finger, Vec3 world) {
    Input::FeedTouchDown(finger, ScreenOf(world));
    Step();
  }
  void Move(int finger, Vec3 world) {
    Input::FeedTouchMove(finger, ScreenOf(world));
    Step();
  }
  void Up(int finger) {
    Input::FeedTouchUp(finger);
    Step();
  }
  void Cancel(int finger) {
    Input::FeedTouchCancel(finger);
    Step();
  }
  // A whole grab: down on `from`, drag to `to`, release.
  void Pull(Vec3 from, Vec3 to, int finger = 0) {
    Down(finger, from);
    Move(finger, to);
    Up(finger);
  }
  // Waits until the gun may be grabbed again (0.5 s after a release, plus a frame).
  void WaitForReset() { Step(32); }

  static std::vector<SceneObject*> Bullets(const std::string& gunTag = "Player_gun") {
    std::vector<SceneObject*> out;
    for (SceneObject* o : World::FindObjectsWithTag(gunTag + "_bullet"))
      if (!o->destroyed()) out.push_back(o);
    return out;
  }
  int ShootSounds() const {
    int n = 0;
    for (const auto& s : sounds_) n += s == "AudioClips/Quillmark/Guns/gun_shoot";
    return n;
  }

  std::vector<std::string> sounds_;
};

}  // namespace tb::test
