// One gun of a level, on a clone of the gun template: InitGun configures the body, the first
// activation builds controller, aimer, path points, anchors and rubber lines; each frame it keeps
// the lines on the controller, drops an off-screen bullet and turns touches into grab/drag/release.
// Callers: clone the template, then call InitGun on the clone before cloning the next gun.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/game_configuration.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"

namespace tb {

class AudioSource;
class Drag;
class LineRenderer;

// Tags of the guns the rest of the game knows; a gun's objects derive theirs from the gun tag.
inline constexpr const char* kGunTemplateTag = "Gun";
inline constexpr const char* kPlayerGunTag = "Player_gun";
inline constexpr const char* kPlayer2GunTag = "Player2_gun";
inline constexpr const char* kBotGunTag = "Bot_gun";
inline constexpr const char* kControllerTagSuffix = "_controller";
inline constexpr const char* kAimerTagSuffix = "_aimer";
inline constexpr const char* kBulletTagSuffix = "_bullet";  // 7 characters, cut to find the gun again

class GunManager : public Component {
 public:
  // The aim's path points of every scene (one picture each).
  static constexpr const char* kPointFolder = "Sprites/Quillmark/Gun/";
  // Configuration integers are cast to these without range checks.
  enum GUN_TYPE : std::int32_t { SLING = 1, BOW = 2, CANNON = 3, ROCKET = 4, MISSILE = 5 };
  enum CONTROL_TYPE : std::int32_t { HOLDER = 0, JOYSTICK = 1, D_PAD = 2 };
  enum GUN_ALIGN : std::int32_t { LEFT = 0, RIGHT = 1, CENTER = 2 };

  GUN_TYPE gunType = SLING;
  Ref<SceneObject> gun;                 // the gun body: the active object tagged "Gun" when this was created
  std::vector<std::string> gunAccPath;  // controller sprites: [0] controller, [1] joystick knob, ...
  float bulletSpeed = 0.f;              // impulse on firing; the bullet's mass is 0.3
  std::string bulletPath;               // resource path of the bullet sprite
  CONTROL_TYPE controlType = HOLDER;
  Ref<SceneObject> bullet;  // the bullet in flight, absent when none
  float pathBulletScale = 1.0f;
  float anchorScale = 0.8f;
  float bulletScaleX = 0.5f;             // 0.15 for a bow
  float bulletScaleY = 0.5f;             // 0.25 for a bow
  Ref<SceneObject> leftAnchor;           // SLING and BOW only
  Ref<SceneObject> rightAnchor;          // SLING and BOW only
  Ref<SceneObject> Controller;           // holder, or joystick base (its first child is the knob)
  Ref<SceneObject> aimer;                // its up vector is the firing direction
  std::vector<Ref<LineRenderer>> lines;  // two slots, set with the template; filled for SLING and BOW
  std::vector<Ref<SceneObject>> points;  // sized with the template: the number of path points
  Ref<AudioSource> gunSound;             // the audio source of this object
  std::string shootSoundPath = "AudioClips/Quillmark/Guns/gun_shoot";
  std::string hitSoundPath = "AudioClips/Quillmark/Guns/gun_hit";
  // JOYSTICK: how quickly the barrel follows the knob (the share of the remaining angle per second),
  // handed to the drag component when it is built.
  static constexpr float kDefaultJoystickTurnRate = 5.f;
  float joystickTurnRate = kDefaultJoystickTurnRate;
  Template effect;  // hit effect, cloned where this gun's bullet kills
  bool isBot = false;
  // The bot's aim dots: this share of the player's size, in this tint (faint silver).
  static constexpr float kBotPathPointShare = 0.6f;
  static constexpr Rgba kBotPathPointColor{0.8f, 0.8f, 0.95f, 0.55f};
  std::string gunTag;
  float gunOffset = 0.f;        // world units, horizontal, from the template position
  Vec4 controllerTouchBound{};  // x min x, y max x, z min y, w max y (world units)
  int curTouchID = -1;          // finger holding the controller, -1 for none
  Vec3 lastTouchPos{};          // world position of the last drag of the holding finger

  void InitGun(int type, const std::string& spritePath, Vec3 _scale, const std::string& accessory,
               const std::string& _bulletID, float _bulletSpeed, int _controlType, const std::string& _gunTag,
               GUN_ALIGN _gun_align, GameColor _mixColor);

  // Screen pixels to world units with the main camera; the z of the argument is ignored.
  Vec3 GetWorldPosition(Vec3 screenPosition) const;
  // (min x, max x, min y, max y) around the holder or the knob; zeros for other control types.
  Vec4 TouchBoundOfController(float offsetX, float offsetY) const;
  // Shows or hides the path points and lays them out along the aimer's up axis.
  void SetPath(bool b);

  void CreateGunController();
  void CreatePathPoints();
  void CreateAnchors();
  void CreateLines();

  // Fires along the aimer: makes a bullet when none is in flight, else pushes the flying one again.
  void Shoot();
  void CreateBullet();
  void PlayShootSound();
  // The cue of a pushed bullet: briefly bigger and brighter. The bullet may be gone meanwhile.
  Routine FlashBullet(Ref<SceneObject> pushed);
  void PlayHittingSound();
  void UpdateTouch();

  // The drag component of a player gun (on the knob or the holder); null for bots and D_PAD.
  Drag* drag() const;

  void Awake() override;
  void Start() override;
  void Update() override;
};

}  // namespace tb
