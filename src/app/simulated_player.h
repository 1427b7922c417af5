// A scripted player for headless balance runs and soak runs, paced like a person with a thumb on
// the screen. It plays through the gun's own drag component (grab, drag, release), so the holder's
// limits, the joystick barrel's ease-in, the half-second reset and the bullet's start point are
// the game's. One SimulatedPlayer is one hand: when a gun is free (its reset over) and
// an enemy is in sight, it reacts, picks the visible enemy nearest to the gun, drags towards a
// partly led aim with an aim error, and releases. Enemies faded below kVisibleAlpha are not seen.
// A two-gun level is played with two hands (one player per gun, each a little slower for sharing
// the attention) or with one hand that moves between the guns. Only acts in GAME_PLAY.
#pragma once

#include <random>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace tb {

class GunManager;
class SceneObject;

// A player's pace and precision. ForAccuracy maps a skill onto measured human ranges, from a weak
// player at 0.3 (reaction 0.55 s, drag 0.7 s, aim error 9 degrees) to a skilled one at 0.8 (0.28 s,
// 0.4 s, 2.5 degrees).
struct PlayerSkill {
  double reaction = 0.4;  // mean seconds from a free gun and a target in sight to the touch
  double drag = 0.55;     // mean seconds from the touch to the aim
  double aimError = 6;    // degrees, standard deviation of where an aim ends up
  double lead = 0.5;      // share of the target's travel during the bullet's flight that is aimed ahead
  double settle = 3.5;    // joystick: degrees from the aim at which the barrel is close enough to let go
  static PlayerSkill ForAccuracy(double accuracy);
};

class SimulatedPlayer : public Component {
 public:
  static constexpr float kVisibleAlpha = 0.35f;    // enemies fainter than this are not seen
  static constexpr double kHandMove = 0.25;        // seconds to move one thumb from one gun to the other
  static constexpr double kTwoHandSlowdown = 1.3;  // reactions with a thumb on each of two guns
  static constexpr double kMaxHold = 1.5;          // joystick: seconds of waiting for the barrel at most

  PlayerSkill skill;
  double interval = 0;                // seconds, at least, from one release to the next touch
  std::mt19937_64* random = nullptr;  // the run's draws; must outlive the component
  int shots = 0;                      // shots fired so far

  // Adds players to the level's player guns ("Player_gun", "Player2_gun") that have none yet: one
  // per gun, or with `hands` 1 a single one for both. Returns the players added.
  static std::vector<SimulatedPlayer*> AttachToPlayerGuns(double accuracy, double interval, std::mt19937_64& random,
                                                          int hands = 2);

  void Update() override;

 private:
  enum class Phase { Waiting, Dragging };

  double Unit();                          // uniform in [0, 1)
  double Normal();                        // standard normal
  double Spread(double mean, double cv);  // mean times a log-normal factor of about cv
  GunManager* Gun(std::size_t i) const;
  bool Ready(std::size_t i) const;  // the gun may be grabbed (its reset is over)
  // The thumb lands on the gun's holder or knob. It landed at `landed` (seconds of play, within
  // half a frame of now), between frames; the game hears it this frame.
  void Grab(std::size_t gun, SceneObject* target, double landed);
  void Follow();                // one frame of a drag: track the target, move the thumb, let go when aimed
  void Release(double lifted);  // the thumb came up at `lifted` (near now); the game hears it now
  // Where the bullet starts if the aim is `degrees`, for the gun being dragged.
  Vec2 Origin(float degrees) const;
  // The aim, in degrees counter-clockwise from up, at the target's led position.
  float AimAt(Vec2 target, Vec2 velocity) const;

  std::vector<Ref<SceneObject>> guns_;         // the gun bodies this hand plays
  mutable std::vector<GunManager*> managers_;  // their GunManagers, looked up once
  bool sharing_ = false;                       // two hands on two guns
  Phase phase_ = Phase::Waiting;
  double now_ = 0;          // seconds of play seen by this player
  double waitStart_ = 0;    // since when there has been something to shoot
  double reaction_ = -1;    // the current reaction time; drawn when the wait starts
  double nextTouch_ = 0;    // not before (the interval)
  std::size_t active_ = 0;  // gun being dragged
  std::size_t lastGun_ = 0;
  double dragStart_ = 0, dragTime_ = 0;
  double error_ = 0, lead_ = 0;
  Vec2 touch_{};             // where the finger went down (world)
  Vec2 rest_{};              // the controller's rest position
  Ref<SceneObject> target_;  // the enemy being aimed at
  Vec2 seen_{};              // its position in the last frame
  Vec2 velocity_{};          // its velocity as the eye follows it
  double tracked_ = 0;       // seconds the target has been followed
  float lastGap_ = 0;        // joystick: degrees from the barrel to the aim in the last frame (NaN: none yet)
};

}  // namespace tb
