// Keeping the playfield stocked: the round-robin walk over the scene's enemies, the killed list
// and its passes, and the position slots enemies claim and give back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/game_configurations.h"
#include "flow/scale_util.h"
#include "play/play_fixture.h"
#include "screens/message_box.h"

namespace tb::test {
namespace {

using SpawningTest = PlayTest;
using Ids = std::vector<std::string>;

Position SlotPosition(int scene, int slot) {
  const Position& p = GameConfigurations::Instance().game_config->Game_Scenes[scene].EnemySpawnPositions[slot].Position;
  const Vec3 v = ScaleUtil::GetNewPosition({p.X, p.Y, p.Z});
  return {v.x, v.y, v.z};
}

TEST_F(SpawningTest, FirstPlayFrameFillsThePlayfieldInListOrder) {
  GameManager* gm = StartLevel(kFive, 0);
  Frames(kCountdownFrames - 2);
  EXPECT_TRUE(Enemies().empty()) << "nothing spawns during the countdown";
  Frames(1);
  EXPECT_EQ(EnemyIds(), (Ids{"e0", "e1", "e2"}));
  EXPECT_EQ(gm->LastEnemySpawnIndex, 2);
  Frames(20);
  EXPECT_EQ(EnemyIds(), (Ids{"e0", "e1", "e2"})) << "a full playfield takes no more";
}

TEST_F(SpawningTest, EachEnemyClaimsAFreeSlotOfItsCategoryAndStandsOnIt) {
  StartPlaying(kFive, 0);
  std::set<int> slots;
  for (GameEnemy* e : Enemies()) {
    ASSERT_GE(e->m_claimedSlot, 0);
    slots.insert(e->m_claimedSlot);
    const Position p = SlotPosition(kFive, e->m_claimedSlot);
    EXPECT_EQ(e->startPosition, Vec3(p.X, p.Y, p.Z));
    EXPECT_TRUE(GameManager::isPositionDisplayArr[e->m_claimedSlot]);
  }
  EXPECT_EQ(slots.size(), 3u);
  EXPECT_EQ(Occupied(), 3);
}

TEST_F(SpawningTest, AnEnemyThatLeftIsReplacedByTheNextInTheList) {
  GameManager* gm = StartPlaying(kFive, 0);
  const int freed = EnemyWithId("e1")->m_claimedSlot;
  Leave(EnemyWithId("e1"));
  Frames(1);  // destroyed at the end of that frame
  EXPECT_FALSE(GameManager::isPositionDisplayArr[freed]) << "until the refill claims it again";
  Frames(1);
  EXPECT_EQ(EnemyIds(), (Ids{"e0", "e2", "e3"}));
  EXPECT_EQ(gm->LastEnemySpawnIndex, 3);
  EXPECT_EQ(Occupied(), 3);
}

TEST_F(SpawningTest, AnEnemyStillOnScreenIsNotSpawnedAgainWhenTheWalkWrapsRound) {
  GameManager* gm = StartPlaying(kThree, 0);
  ASSERT_EQ(EnemyIds(), (Ids{"t0", "t1", "t2"}));
  Leave(EnemyWithId("t2"));
  Frames(2);
  // t0 and t1 are still up: the walk passes over them to the one that left.
  EXPECT_EQ(EnemyIds(), (Ids{"t0", "t1", "t2"}));
  EXPECT_EQ(gm->LastEnemySpawnIndex, 2);
  EXPECT_EQ(Occupied(), 3);
}

// Kills (often two in one frame) and departures through the enemy's own code, in a seeded random
// order: the playfield always comes back, and no Id is ever on screen twice.
TEST_F(SpawningTest, PairedKillsNeverLeaveThePlayfieldEmptyNorPutAnIdOnScreenTwice) {
  struct Case {
    FixtureScene scene;
    int level;  // a 60 s level
  };
  for (const Case c : {Case{kThree, 0}, Case{kFive, 4}, Case{kRoomy, 0}}) {
    SCOPED_TRACE(c.scene);
    StartPlaying(c.scene, c.level);
    int emptyFor = 0;
    int longestEmpty = 0;   // frames in a row with no enemy up
    int firstDouble = -1;   // first frame with one Id up twice
    std::mt19937 pick(11);  // which enemies die or leave, the same in every build
    for (int frame = 0; frame < 640; ++frame) {
      std::vector<GameEnemy*> up = Enemies();
      const unsigned roll = pick() % 8;
      if (roll == 0 && !up.empty()) {
        up[pick() % up.size()]->lifeTime = 1e6f;  // its display time is over: it leaves in its own step
      } else if (roll == 1 && up.size() >= 2) {   // two hits in one frame
        const std::size_t first = pick() % up.size();
        const std::size_t second = (first + 1 + pick() % (up.size() - 1)) % up.size();
        up[first]->DestroyEnemy(true);
        up[second]->DestroyEnemy(false);
      } else if (roll == 2 && !up.empty()) {
        up[pick() % up.size()]->DestroyEnemy(true);
      }
      Frames(1);
      ASSERT_EQ(State(), GAME_PLAY);
      const Ids ids = EnemyIds();
      if (firstDouble < 0 && std::set<std::string>(ids.begin(), ids.end()).size() != ids.size()) firstDouble = frame;
      emptyFor = ids.empty() ? emptyFor + 1 : 0;
      longestEmpty = std::max(longestEmpty, emptyFor);
    }
    EXPECT_EQ(firstDouble, -1) << "an Id on screen twice";
    EXPECT_LE(longestEmpty, 2) << "the playfield stayed empty";
  }
}

// A killed list longer than the enemy list (as two kills of one Id in a frame used to leave it)
// still ends the pass.
TEST_F(SpawningTest, AKilledListThatPassedTheEnemyCountStartsANewPass) {
  GameManager* gm = StartPlaying(kThree, 0);
  for (GameEnemy* e : Enemies()) e->DestroyEnemy(true);
  GameManager::listOfEnemiesKilled = {"t1", "t2", "t0", "t0"};
  Frames(2);
  EXPECT_EQ(EnemyIds(), (Ids{"t0", "t1", "t2"}));
  EXPECT_TRUE(GameManager::listOfEnemiesKilled.empty());
  EXPECT_EQ(gm->LastEnemySpawnIndex, 2);
}

TEST_F(SpawningTest, KillingEveryIdStartsANewPassAtTheFirstEnemy) {
  GameManager* gm = StartPlaying(kFive, 0);
  for (const char* id : {"e0", "e1", "e2"}) Kill(EnemyWithId(id));
  Frames(2);
  // Two enemies are left unkilled in this pass: only they come.
  EXPECT_EQ(EnemyIds(), (Ids{"e3", "e4"}));
  EXPECT_EQ(GameManager::listOfEnemiesKilled, (Ids{"e0", "e1", "e2"}));
  for (const char* id : {"e3", "e4"}) Kill(EnemyWithId(id));
  Frames(2);
  EXPECT_TRUE(GameManager::listOfEnemiesKilled.empty());
  EXPECT_EQ(EnemyIds(), (Ids{"e0", "e1", "e2"}));
  EXPECT_EQ(gm->LastEnemySpawnIndex, 2);
  EXPECT_EQ(Occupied(), 3);
}

TEST_F(SpawningTest, NothingSpawnsWhenEveryEnemyIsPresentOrKilledEvenWithRoomLeft) {
  StartPlaying(kRoomy, 0);  // 3 enemies, room for 5
  EXPECT_EQ(EnemyIds(), (Ids{"r0", "r1", "r2"}));
  Kill(EnemyWithId("r1"));
  Frames(10);
  EXPECT_EQ(EnemyIds(), (Ids{"r0", "r2"}));
  EXPECT_EQ(Occupied(), 2);
}

TEST_F(SpawningTest, AnEnemyWithoutASlotOfItsCategoryStandsAtTheOriginAndFreesNothing) {
  StartPlaying(kOrigin, 0);
  GameEnemy* onSlot = EnemyWithId("cat1");
  GameEnemy* stray = EnemyWithId("cat2");
  ASSERT_NE(onSlot, nullptr);
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(onSlot->m_claimedSlot, 0);
  EXPECT_EQ(onSlot->startPosition, Vec3(0, 0, 0));  // slot 0 is the origin itself
  EXPECT_EQ(stray->m_claimedSlot, -1);
  EXPECT_EQ(stray->startPosition, Vec3(0, 0, 0));
  ASSERT_TRUE(GameManager::isPositionDisplayArr[0]);

  // The stray one leaves: slot 0 stays taken by the enemy that claimed it (a flip by position
  // would have freed it under the enemy still standing there).
  Leave(stray);
  Frames(2);
  EXPECT_TRUE(GameManager::isPositionDisplayArr[0]);
}

TEST_F(SpawningTest, AFullCategoryPlacesTheEnemyAtTheOriginUnclaimed) {
  GameManager* gm = StartPlaying(kFive, 0);
  for (std::size_t i = 0; i < GameManager::isPositionDisplayArr.size(); ++i)
    GameManager::isPositionDisplayArr[i] = true;
  const Enemy& e4 = GameConfigurations::Instance().game_config->Game_Scenes[kFive].Enemies[4];
  const Position p = gm->CalculateEnemyPosition(e4);
  EXPECT_EQ(p.X, 0.f);
  EXPECT_EQ(p.Y, 0.f);
  EXPECT_EQ(p.Z, 0.f);
  EXPECT_EQ(gm->lastClaimedSlot(), -1);
}

TEST_F(SpawningTest, IsPositionValidClaimsOnlyAFreeExistingSlot) {
  GameManager* gm = StartLevel(kOrigin, 0);
  EXPECT_FALSE(gm->IsPositionValid(Position{9.f, 9.f, 0.f}));
  EXPECT_EQ(Occupied(), 0);
  const Position slot1 = SlotPosition(kOrigin, 1);
  EXPECT_TRUE(gm->IsPositionValid(slot1));
  EXPECT_TRUE(GameManager::isPositionDisplayArr[1]);
  EXPECT_FALSE(gm->IsPositionValid(slot1));
  // Slot 2 has the same position: the lookup always finds slot 1, so slot 2 is never claimed.
  EXPECT_EQ(GameManager::GetIndexFromPostion(SlotPosition(kOrigin, 2)), 1);
  EXPECT_FALSE(gm->IsPositionValid(SlotPosition(kOrigin, 2)));
  EXPECT_FALSE(GameManager::isPositionDisplayArr[2]);
}

TEST_F(SpawningTest, UpdatePositionStatusInvertsTheSlotAtAPosition) {
  StartLevel(kOrigin, 0);
  const Position slot1 = SlotPosition(kOrigin, 1);
  GameManager::UpdatePositionStatus({slot1.X, slot1.Y, slot1.Z});
  EXPECT_TRUE(GameManager::isPositionDisplayArr[1]);
  GameManager::UpdatePositionStatus({slot1.X, slot1.Y, slot1.Z});
  EXPECT_FALSE(GameManager::isPositionDisplayArr[1]);
  GameManager::UpdatePositionStatus({7.f, 7.f, 0.f});  // no slot there
  EXPECT_EQ(Occupied(), 0);
  GameManager::ReleasePositionSlot(-1);
  GameManager::ReleasePositionSlot(99);
  EXPECT_EQ(Occupied(), 0);
}

TEST_F(SpawningTest, RepeatedIdsEndTheWalkAfterOnePassAndEndThePassOnceEachIdIsKilled) {
  GameManager* gm = StartLevel(kRepeats, 0);
  // "a" killed: both "a" entries are out of this pass, and the walk for three ends with "b".
  GameManager::listOfEnemiesKilled = {"a"};
  gm->SpawnEnemies(kRepeats);
  EXPECT_EQ(EnemyIds(), (Ids{"b"}));
  EXPECT_EQ(GameManager::listOfEnemiesKilled, (Ids{"a"}));
  // Every Id killed, though the list is shorter than the enemy list: a new pass, with one "a".
  Kill(EnemyWithId("b"));
  Frames(1);
  gm->SpawnEnemies(kRepeats);
  EXPECT_TRUE(GameManager::listOfEnemiesKilled.empty());
  EXPECT_EQ(EnemyIds(), (Ids{"a", "b"}));
}

TEST_F(SpawningTest, EnemiesGetTheLevelSpeedRateAndStandStillWithoutAMoveTypeRecord) {
  GameManager* gm = StartPlaying(kFive, 0);  // speed rate 1.5
  for (GameEnemy* e : Enemies()) {
    EXPECT_EQ(e->speed, 0.f);  // "still" has no EnemyMoveTypes entry
    EXPECT_EQ(e->frequency, 0.f);
    EXPECT_EQ(e->magnitude, 0.f);
    EXPECT_EQ(e->displayTime, 1000);
    EXPECT_EQ(e->categoryId, 1);
  }
  Enemy moving = GameConfigurations::Instance().game_config->Game_Scenes[kFive].Enemies[3];
  moving.MoveType = "line";  // speed 2 in the fixture
  gm->SpawnEnemy(moving);
  GameEnemy* e = EnemyWithId("e3");
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->speed, 3.f);
  EXPECT_EQ(e->moveShapeType, "line");
}

TEST_F(SpawningTest, SpawnsAreTheSameForTheSameSeed) {
  auto run = [this] {
    Random::Seed(99);
    StartPlaying(kFive, 0);
    std::vector<int> slots;
    for (GameEnemy* e : Enemies()) slots.push_back(e->m_claimedSlot);
    return slots;
  };
  const auto first = run();
  Relaunch();
  EXPECT_EQ(run(), first);
}

// ------------------------------------------------------------------ pacing and crossing movers

// The fixture configuration with a level's pacing or an enemy's travel set, played at 30 or 60
// frames a second: what these give must not depend on the display rate.
class PacedPlayTest : public PlayTest, public ::testing::WithParamInterface<int> {
 protected:
  using Json = nlohmann::json;

  void InstallEdited(const std::function<void(Json&)>& edit) {
    Json cfg = Json::parse(PlayConfig());
    edit(cfg);
    GameConfigurations::Instance().game_config.reset();
    InstallConfig(cfg.dump());
  }
  // Level 5 of the five-slot scene with a rush of 2 kills in 1 s holding spawning for `lull`
  // seconds, and enough enemies that the pass never runs dry.
  void InstallRushLevel(int lull) {
    InstallEdited([lull](Json& c) {
      Json& scene = c["Game_Scenes"][kFive];
      scene["GameLevels"][4]["Pacing"] = {{"RushKills", 2}, {"RushTime", 1}, {"LullTime", lull}};
      for (int i = 5; i < 10; ++i) {
        Json more = scene["Enemies"][0];
        more["Id"] = "e" + std::to_string(i);
        more["DisplayOrder"] = i + 1;
        scene["Enemies"].push_back(more);
      }
    });
  }
  void Play(int frames) { Step(frames, 1.0 / GetParam()); }
  // Builds the level and runs its countdown out at this rate: the next frame is a play frame.
  GameManager* StartPaced(int scene, int level) {
    GameManager* gm = StartLevel(scene, level);
    while (State() == READY_TO_PLAY) Play(1);
    return gm;
  }
  void PlayUntil(const GameManager* gm, float seconds) {
    while (gm->m_pacedTime < seconds) Play(1);
  }
  // Ends the level one star short of the next and takes the offered time (the ad, then the
  // countdown): the next frame is a play frame of the continue.
  void ContinueWithAnAd(GameManager* gm) {
    EndWith(gm, 14);  // a star earned and the next within reach: an offer of more time
    ASSERT_EQ(State(), LEVEL_FINISH);
    ASSERT_TRUE(Shown(gm->m_messageBox.get()));
    Tap(gm->m_messageBox->m_yesButton->object());
    for (int i = 0; i < 20 * GetParam() && State() != GAME_PLAY; ++i) Play(1);
    ASSERT_EQ(State(), GAME_PLAY);
  }
  static int Out() { return static_cast<int>(Enemies().size()); }
  // A kill through the enemy's own code, as a bullet makes it.
  static void Shoot(GameEnemy* e) {
    ASSERT_NE(e, nullptr);
    e->DestroyEnemy(true);
  }
};

TEST_P(PacedPlayTest, ARampedLevelLetsOneMoreEnemyOutWithEachEvenShareOfTheRamp) {
  InstallEdited([](Json& c) {
    c["Game_Scenes"][kFive]["GameLevels"][4]["Pacing"] = {{"StartEnemies", 1}, {"RampTime", 10}};
  });
  GameManager* gm = StartPaced(kFive, 4);  // 3 at once when full
  struct Sample {
    float at;  // seconds of play
    int out;
  } const samples[] = {{0.1f, 1}, {4.8f, 1}, {5.2f, 2}, {9.8f, 2}, {10.2f, 3}, {30.f, 3}};
  for (const Sample& s : samples) {
    PlayUntil(gm, s.at);
    EXPECT_EQ(Out(), s.out) << "at " << s.at << " s";
    if (s.at == 4.8f) {  // a kill early on is replaced, but only up to what the ramp allows now
      Shoot(Enemies().front());
      Play(2);
      EXPECT_EQ(Out(), 1) << "after a kill at " << s.at << " s";
    }
  }
}

TEST_P(PacedPlayTest, ARushOfKillsHoldsSpawningForTheLullAndOnlyKillsAfterItCountTowardsTheNext) {
  InstallRushLevel(2);
  GameManager* gm = StartPaced(kFive, 4);
  PlayUntil(gm, 1.f);
  ASSERT_EQ(Out(), 3) << "no ramp: full from the start";
  Shoot(Enemies().front());
  Play(2);
  EXPECT_EQ(Out(), 3) << "one kill is no rush";
  PlayUntil(gm, 1.5f);
  Shoot(Enemies().front());  // the second within a second: a rush
  Play(2);
  EXPECT_EQ(Out(), 2);
  EXPECT_TRUE(gm->InLull());
  PlayUntil(gm, 2.5f);
  Shoot(Enemies().front());  // during the lull: not counted
  Play(1);
  EXPECT_EQ(Out(), 1);
  PlayUntil(gm, 3.4f);
  EXPECT_EQ(Out(), 1) << "still the lull";
  PlayUntil(gm, 3.6f);
  EXPECT_EQ(Out(), 3) << "the lull is over";
  Shoot(Enemies().front());  // with the kill made in the lull this would be a rush
  Play(2);
  EXPECT_EQ(Out(), 3);
  PlayUntil(gm, 6.f);
  Shoot(Enemies().front());
  PlayUntil(gm, 7.2f);
  Shoot(Enemies().front());  // 1.2 s after the last: no rush
  Play(2);
  EXPECT_EQ(Out(), 3);
  EXPECT_FALSE(gm->InLull());
}

// The ramp runs on the level's own play clock: an accepted continue goes on where the level ended,
// it does not start calm again.
TEST_P(PacedPlayTest, AContinueGoesOnWithTheRampWhereTheLevelLeftIt) {
  InstallEdited([](Json& c) {
    c["Game_Scenes"][kFive]["GameLevels"][4]["Pacing"] = {{"StartEnemies", 1}, {"RampTime", 30}};
  });
  UseAds(LocalAdsMode::Finish);
  GameManager* gm = StartPaced(kFive, 4);
  PlayUntil(gm, 25.f);
  ASSERT_EQ(Out(), 2);  // 1 + 2 x 25/30 enemies, whole
  ContinueWithAnAd(gm);
  if (HasFatalFailure()) return;
  EXPECT_GE(gm->m_pacedTime, 25.f);
  Shoot(Enemies().front());
  Play(2);
  EXPECT_EQ(Out(), 2) << "refilled as far as the ramp had got, not from its start";
}

// A lull that a rush started just before the time ran out does not outlast the continue's
// countdown: after "Go!" of a bought continue the field fills again at once, the countdown having
// been the breather, and the kills before it do not start the next rush.
TEST_P(PacedPlayTest, AContinueEndsALullTheLevelEndedIn) {
  InstallRushLevel(10);
  UseAds(LocalAdsMode::Finish);
  GameManager* gm = StartPaced(kFive, 4);
  PlayUntil(gm, 20.f);
  ASSERT_EQ(Out(), 3);
  Shoot(Enemies().front());
  Play(2);
  Shoot(Enemies().front());  // a rush: ten seconds of lull from here
  Play(2);
  ASSERT_TRUE(gm->InLull());
  ContinueWithAnAd(gm);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(gm->InLull());
  Play(2);
  EXPECT_EQ(Out(), 3) << "the continue's play starts with a full field";
  Shoot(Enemies().front());  // one kill after the continue: with the two before it no rush
  Play(2);
  EXPECT_FALSE(gm->InLull());
}

// Movers kept to one axis head first towards the middle, over their own distance at their own
// speed, and come back the same way; sideways ones face where they go.
TEST_P(PacedPlayTest, AMoverKeptToOneAxisCrossesTowardsTheMiddleOverItsDistanceAndComesBack) {
  InstallEdited([](Json& c) {
    c["EnemyMoveTypes"].push_back({{"Id", "sin"}, {"Speed", 2}, {"Frequency", 3}, {"Magnitude", 0.2}});
    Json& scene = c["Game_Scenes"][kThree];
    const struct {
      const char* shape;
      const char* axis;
      double x, y;
    } movers[] = {{"line", "x", -6, 1}, {"line", "x", 6, 1.5}, {"sin", "y", 2, -1}};
    scene["EnemySpawnPositions"] = Json::array();
    for (int i = 0; i < 3; ++i) {
      Json& e = scene["Enemies"][i];
      e["MoveType"] = movers[i].shape;
      e["Axis"] = movers[i].axis;
      e["Distance"] = 6;
      e["Speed"] = 3;  // not the shape's 2
      e["CategoryId"] = 5 + i;
      scene["EnemySpawnPositions"].push_back(
          {{"Position", {{"X", movers[i].x}, {"Y", movers[i].y}, {"Z", 0}}}, {"EnemyCategoriesAvailable", {5 + i}}});
    }
  });
  GameManager* gm = StartPaced(kThree, 0);  // speed rate 1: 3 units a second, 2 s a journey
  Play(1);
  const std::vector<GameEnemy*> up = Enemies();
  ASSERT_EQ(up.size(), 3u);
  const float slack = 3.f * 2.f / static_cast<float>(GetParam());  // two frames' travel
  struct Track {
    Vec3 from;
    float dir;               // +1 right or up, -1 left or down
    float farthest = 0.f;    // along the axis, towards dir
    float reachedAt = -1.f;  // seconds of play when the far end was reached
    bool offAxis = false, wrongFacing = false;
  };
  std::vector<Track> tracks;
  for (GameEnemy* e : up) {
    const bool sideways = e->moveShapeType == "line";
    const float at = sideways ? e->startPosition.x : e->startPosition.y;
    tracks.push_back({e->startPosition, at < 0 ? 1.f : -1.f});
  }
  while (gm->m_pacedTime < 3.5f) {
    Play(1);
    for (std::size_t i = 0; i < up.size(); ++i) {
      GameEnemy* e = up[i];
      Track& t = tracks[i];
      const Vec3 p = e->object()->position();
      const bool sideways = e->moveShapeType == "line";
      const float along = (sideways ? p.x - t.from.x : e->start.y - t.from.y) * t.dir;
      const float across = sideways ? p.y - t.from.y : p.x - t.from.x;
      // Until its first turn a wave stays within its magnitude of the axis; a line never leaves it.
      const float beside = sideways ? 0.f : (t.reachedAt < 0 ? 0.2f + 1e-4f : 0.4f + 1e-4f);
      if (!t.offAxis && (along < -1e-4f || std::fabs(across) > beside)) {
        ADD_FAILURE() << e->enemyId << " at " << gm->m_pacedTime << " s: " << along << " along its way, " << across
                      << " beside it";
        t.offAxis = true;
      }
      if (along > t.farthest) t.farthest = along;
      if (t.reachedAt < 0 && along >= 6.f - 1e-3f) t.reachedAt = gm->m_pacedTime;
      // Drawn facing left: on the way out a rightward mover is mirrored, a leftward one is not.
      if (sideways && t.reachedAt < 0 && (e->object()->localScale().x < 0) != (t.dir > 0)) t.wrongFacing = true;
    }
  }
  for (std::size_t i = 0; i < up.size(); ++i) {
    SCOPED_TRACE(up[i]->enemyId);
    const Track& t = tracks[i];
    EXPECT_FALSE(t.offAxis) << "left its axis or went away from the middle";
    EXPECT_FALSE(t.wrongFacing);
    EXPECT_NEAR(t.farthest, 6.f, slack) << "its own distance, not the usual 5";
    EXPECT_NEAR(t.reachedAt, 2.f, 2.f / static_cast<float>(GetParam()) + 0.05f) << "at its own speed";
  }
  // On the way back: the line movers are back near their slots after two journeys.
  PlayUntil(gm, 4.05f);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(up[i]->object()->position().x, tracks[i].from.x, slack);
}

INSTANTIATE_TEST_SUITE_P(Rates, PacedPlayTest, ::testing::Values(30, 60),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Hz"; });

}  // namespace
}  // namespace tb::test
