// The same shipped level played at 30, 60, 90 and 120 frames a second: the enemies move, shrink, roll
// and fade alike at the same play times, whatever the display rate of the phone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/wiring.h"
#include "config/game_configurations.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/reset.h"
#include "engine/engine.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "play/game_manager.h"
#include "scenes/play_scene.h"
#include "support/fresh_run.h"
#include "targets/game_enemy.h"

namespace tb::test {
namespace {

constexpr int kSampleRate = 30;  // samples a second: every frame at 30 Hz, every 4th at 120 Hz

struct Pose {
  Vec3 position;
  float scale = 0;     // x scale, unsigned (a mirrored enemy flips the sign)
  float rotation = 0;  // degrees
  float alpha = 1;     // of the enemy's own material
};

// One enemy's life, sampled kSampleRate times a second from the frame it appeared in, in the order
// the enemies appeared.
struct Track {
  std::string id;
  long spawnFrame = 0;        // frames from the start of play
  std::vector<Pose> samples;  // by age: sample k is k/kSampleRate s after the spawn
  bool rolled = false;
};

class FrameRateTest : public FreshRun {
 protected:
  // Plays meadow level 1 from the countdown for `playSeconds` with frames of 1/`rate` s and no
  // shots.
  std::vector<Track> Play(int rate, double playSeconds) {
    ResetAllGlobalState();
    DataFolder::SetPath(dataDir());
    Resources::SetRoot(SourceDir() / "assets");
    Resources::SetDecodePixels(false);  // sizes are enough: nothing is drawn
    Network::SetOverride(true);
    Random::Seed(5);
    WireServices(Options{});
    GameConfigurations::Instance().Init("Json/Game_configuration");
    GameLoader::Instance()->m_selectedSceneIdx = 0;
    GameLoader::Instance()->m_selectedLevel = 0;
    GameStateManager::Instance()->set_m_gameState(WAITING_FOR_LOAD_GAME);
    World::RegisterScene("Experiment", BuildPlayScene);
    World::LoadSceneAsync("Experiment");

    const double dt = 1.0 / rate;
    const long framesPerSample = rate / kSampleRate;
    std::vector<Track> tracks;
    std::map<std::uint64_t, std::size_t> bySerial;
    long playFrames = -1;  // frames since play began
    const auto lastFrame = static_cast<long>(playSeconds * rate);
    for (long f = 0; f < static_cast<long>((10.0 + playSeconds) * rate) && playFrames < lastFrame; ++f) {
      Engine::Step(dt);
      if (playFrames < 0 && GameStateManager::Instance()->m_gameState() != GAME_PLAY) continue;
      ++playFrames;
      for (GameEnemy* e : World::FindObjectsOfType<GameEnemy>()) {
        SceneObject* o = e->object();
        if (o->destroyed()) continue;
        auto [it, fresh] = bySerial.try_emplace(o->creationSerial(), tracks.size());
        if (fresh) tracks.push_back({e->enemyId, playFrames, {}, false});
        Track& t = tracks[it->second];
        const long age = playFrames - t.spawnFrame;
        if (age % framesPerSample == 0) {
          const auto* r = o->GetComponent<SpriteRenderer>();
          const float alpha = r && r->material ? r->material->color.a : 1.f;
          t.samples.push_back({o->position(), std::fabs(o->localScale().x), o->rotation(), alpha});
        }
        t.rolled = t.rolled || o->rotation() != 0.f;
      }
    }
    EXPECT_EQ(playFrames, lastFrame) << "play did not go on for " << playSeconds << " s at " << rate << " Hz";
    return tracks;
  }
};

TEST_F(FrameRateTest, EnemiesMoveShrinkRollAndFadeAlikeAt30_60_90And120FramesASecond) {
  constexpr double kPlaySeconds = 24;  // long enough for the level's calm start to fill up
  constexpr float kPositionTolerance =
      0.02f;  // world units: a wave's phase is on the clock, which starts a frame apart
  constexpr float kScaleTolerance = 0.002f;
  constexpr float kRotationTolerance = 0.5f;  // degrees
  constexpr float kAlphaTolerance = 0.051f;   // a fade step (0.05) may fall a frame apart
  const std::vector<Track> reference = Play(60, kPlaySeconds);
  ASSERT_GE(reference.size(), 8u);
  bool sawScale = false, sawRoll = false, sawFade = false;
  for (const Track& t : reference) {
    sawScale = sawScale || t.id == "m_02_balloon_red";
    sawFade = sawFade || t.id == "m_04_cloud_puff";
    sawRoll = sawRoll || t.rolled;
  }
  ASSERT_TRUE(sawScale && sawRoll && sawFade) << "the seed must bring a scale enemy, a fading one and a rolling one";

  for (int rate : {30, 90, 120}) {
    SCOPED_TRACE(std::to_string(rate) + " Hz against 60 Hz");
    const std::vector<Track> tracks = Play(rate, kPlaySeconds);
    // Each enemy against the same one at 60 Hz, at the same age. The first wave appears as play
    // begins, so its ages are play times; later waves follow the ends of earlier lives, which fall on
    // frame boundaries, and their positions are not compared since their paths' phase is on the clock.
    ASSERT_GE(tracks.size(), reference.size() - 1);
    for (std::size_t i = 0; i < reference.size() && i < tracks.size(); ++i) {
      const Track& want = reference[i];
      const Track& got = tracks[i];
      ASSERT_EQ(got.id, want.id) << "enemy " << i << " in the order they appeared";
      const bool firstWave = want.spawnFrame == 0;
      if (firstWave) {
        ASSERT_EQ(got.spawnFrame, 0) << want.id;
      }
      // A life that ended inside the window lasted as long (to a sample or two).
      const bool ended = got.spawnFrame + static_cast<long>(got.samples.size()) * rate / kSampleRate <
                         static_cast<long>(kPlaySeconds - 1) * rate;
      if (ended) {
        EXPECT_NEAR(static_cast<double>(got.samples.size()), static_cast<double>(want.samples.size()), 2) << want.id;
      }
      const std::size_t n = std::min(want.samples.size(), got.samples.size());
      for (std::size_t k = 0; k < n; ++k) {
        const Pose& w = want.samples[k];
        const Pose& g = got.samples[k];
        const std::string where = want.id + " (enemy " + std::to_string(i) + ") at age " + std::to_string(k) + "/" +
                                  std::to_string(kSampleRate) + " s";
        ASSERT_NEAR(g.scale, w.scale, kScaleTolerance) << where;
        ASSERT_NEAR(math::WrapAngle(g.rotation - w.rotation), 0.f, kRotationTolerance) << where;
        ASSERT_NEAR(g.alpha, w.alpha, kAlphaTolerance) << where;
        if (firstWave) {
          ASSERT_LT(Vec3::Distance(g.position, w.position), kPositionTolerance) << where;
        }
      }
      if (firstWave && want.id == "m_02_balloon_red" && !got.samples.empty()) {
        std::printf("frame rate: %s ends its life at scale %.3f at %d Hz, %.3f at 60 Hz\n", want.id.c_str(),
                    got.samples.back().scale, rate, want.samples.back().scale);
      }
    }
  }
}

}  // namespace
}  // namespace tb::test
