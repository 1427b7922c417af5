// A scripted player for headless balance runs and soak runs: a component on a player gun that aims
// and fires like a player who aims by eye. When the gun is free (no bullet of its own in flight)
// and the last shot is at least `interval` seconds ago, it picks the enemy nearest to the gun,
// leads it by the speed it was seen moving, and fires; with probability 1 - accuracy the aim is off
// by 10 to 35 degrees to one side. It turns the gun as the bot does and fires through the gun's own
// Shoot, so bullets, hits, kills and scores are the game's. Only acts in GAME_PLAY.
#pragma once

#include <random>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/handle.h"
#include "guns/ibot.h"

namespace tb {

class GunManager;

class SimulatedPlayer : public IBot {
 public:
  double accuracy = 0.5;              // share of shots aimed to hit, 0..1
  double interval = 1.2;              // seconds, at least, from one shot to the next
  std::mt19937_64* random = nullptr;  // the run's draws; must outlive the component
  int shots = 0;                      // shots fired so far

  // Adds a player to each player gun of the level ("Player_gun", "Player2_gun") that has none yet.
  // Returns the players added.
  static std::vector<SimulatedPlayer*> AttachToPlayerGuns(double accuracy, double interval, std::mt19937_64& random);

  void Update() override;

 private:
  GunManager* GunOnBody() const;

  double sinceShot_ = 1e9;    // seconds since the last shot
  Ref<SceneObject> tracked_;  // the enemy being followed, absent before the first
  Vec3 last_{};               // its position in the last frame
};

}  // namespace tb
