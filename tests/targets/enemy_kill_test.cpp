// Enemy hits and kills: credit by bullet tag, the coin to the killer's icon, the second object's
// draw, the killed list and slots, and kills outside GAME_PLAY.
#include <algorithm>
#include <fstream>
#include <set>

#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "targets_fixture.h"

namespace tb::test {
namespace {

using E = GameEnemy;

// Each kill test starts from a motionless enemy, then kills it either with a bullet, through the
// physics, or by calling DestroyEnemy directly when the exact moment or state matters.
class EnemyKillTest : public TargetsTest {
 protected:
  // An enemy standing at `at`, on slot `slot`, after its first frame.
  GameEnemy* StandingEnemy(Vec3 at, int slot = 1) {
    // Speed 0 keeps the enemy on `at`, so bullets placed there overlap it and the expected
    // positions are exact.
    GameEnemy* e = MakeEnemy("line", at, E::UP, 0.f);
    e->m_claimedSlot = slot;
    // The first frame also fits the collider to the creature's still, so contacts are tested at
    // the real size.
    Frames(1);
    return e;
  }
  // Steps until the physics has run at least once (its fixed step is longer than a frame).
  void UntilPhysicsStepped() { Frames(2); }
};

// One shooter: the tag on its bullet, the gun tag expected in the hit effect's name, and the side
// that gets the score and the coin.
struct CreditCase {
  const char* bulletTag;
  const char* gunTag;
  bool forPlayer;
};

class EnemyCreditTest : public EnemyKillTest, public ::testing::WithParamInterface<CreditCase> {};

TEST_P(EnemyCreditTest, BulletKillsAtOnceAndCreditsItsShooter) {
  const CreditCase c = GetParam();
  GameEnemy* e = StandingEnemy({2, 1, 0}, 3);
  // Taken before the kill: a Ref turns false once its object is gone, while `e` must not be used
  // after that.
  Ref<SceneObject> enemy = e->object();
  // The bullet is created on top of the enemy, so contact needs no flight and comes with the first
  // physics step.
  Ref<SceneObject> bullet = MakeBullet(c.bulletTag, {2, 1, 0});
  UntilPhysicsStepped();

  EXPECT_FALSE(enemy);
  EXPECT_FALSE(bullet) << "the bullet is used up";
  EXPECT_EQ(Kills(), std::vector<std::string>{"e1"});
  EXPECT_EQ(FreedSlots(), std::vector<int>{3});
  const auto effects = HitEffects();
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].first, std::string("hit by ") + c.gunTag);
  EXPECT_EQ(effects[0].second, Vec3(2, 1, 0));
  EXPECT_EQ(std::count(oneShots.begin(), oneShots.end(), "AudioClips/Quillmark/Guns/gun_hit"), 1);
  // The pair is player first, bot second. The score text below follows the player alone, so it
  // still reads "0" after a bot kill.
  EXPECT_EQ(Scores(), c.forPlayer ? std::make_pair(1, 0) : std::make_pair(0, 1));
  EXPECT_EQ(board->m_currentScoreText->text, c.forPlayer ? "1" : "0");

  auto coins = GifsOf(GIF_TYPE::COINS);
  ASSERT_EQ(coins.size(), 1u);
  EXPECT_EQ(coins[0]->mIsForPlayer, c.forPlayer);
  EXPECT_EQ(coins[0]->mTargetPos, WorldPoint(c.forPlayer ? playerIcon : botIcon));
  EXPECT_EQ(coins[0]->mStartPos, Vec3(2, 1, 0));
}

// Both player guns count for the player's side; the bot's bullet alone credits the other.
INSTANTIATE_TEST_SUITE_P(ByBulletTag, EnemyCreditTest,
                         ::testing::Values(CreditCase{"Player_gun_bullet", "Player_gun", true},
                                           CreditCase{"Player2_gun_bullet", "Player2_gun", true},
                                           CreditCase{"Bot_gun_bullet", "Bot_gun", false}));

TEST_F(EnemyKillTest, EveryKillIsTracedWithItsKiller) {
  const std::string file = (dataDir() / "trace.jsonl").string();
  ASSERT_TRUE(Trace::Open(file));
  GameEnemy* a = StandingEnemy({0, 0, 0});
  a->enemyId = "owl";
  a->DestroyEnemy(true);
  GameEnemy* b = StandingEnemy({0, 0, 0});
  b->enemyId = "bee";
  // Set after b's first frame and just before its kill, because an enemy that runs a frame in
  // LEVEL_FINISH leaves without being killed.
  SetState(LEVEL_FINISH);
  b->DestroyEnemy(false);  // a kill all the same, though it scores nothing
  // Closed before reading, so both events are in the file.
  Trace::Close();
  std::ifstream in(file);
  std::vector<nlohmann::json> killEvents;
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line);
    if (j["ev"] == "kill") killEvents.push_back(j);
  }
  ASSERT_EQ(killEvents.size(), 2u);
  EXPECT_EQ(killEvents[0]["id"], "owl");
  EXPECT_EQ(killEvents[0]["by"], "player");
  EXPECT_EQ(killEvents[1]["id"], "bee");
  EXPECT_EQ(killEvents[1]["by"], "bot");
}

TEST_F(EnemyKillTest, TriggerBulletKillsToo) {
  Ref<SceneObject> enemy = StandingEnemy({0, 0, 0})->object();
  MakeBullet("Player_gun_bullet", {0, 0, 0}, /*trigger=*/true);
  UntilPhysicsStepped();
  EXPECT_FALSE(enemy);
  EXPECT_EQ(Scores(), std::make_pair(1, 0));
}

TEST_F(EnemyKillTest, OtherObjectsTouchingAnEnemyChangeNothing) {
  Ref<SceneObject> enemy = StandingEnemy({0, 0, 0})->object();
  // A gun's own tag differs from its bullet's only by the "_bullet" ending, so a loose match on
  // the tag would fail here.
  Ref<SceneObject> gun = MakeBullet("Player_gun", {0, 0, 0});
  Ref<SceneObject> stranger = MakeBullet("Untagged", {0, 0, 0});
  UntilPhysicsStepped();
  EXPECT_TRUE(enemy);
  EXPECT_TRUE(gun);
  EXPECT_TRUE(stranger);
  EXPECT_TRUE(Kills().empty());
  EXPECT_EQ(Scores(), std::make_pair(0, 0));
}

TEST_F(EnemyKillTest, OneBulletKillsOneOfTwoOverlappingEnemies) {
  Ref<SceneObject> a = StandingEnemy({0, 0, 0}, 0)->object();
  Ref<SceneObject> b = StandingEnemy({0.1f, 0, 0}, 1)->object();
  MakeBullet("Player_gun_bullet", {0.05f, 0, 0});
  UntilPhysicsStepped();
  // Each `!` gives 0 or 1, so the sum counts the enemies gone. Which of the two dies is left open.
  EXPECT_EQ(!a + !b, 1);
  EXPECT_EQ(Kills().size(), 1u);
  EXPECT_EQ(Scores(), std::make_pair(1, 0));
}

TEST_F(EnemyKillTest, TwoBulletsInOneStepScoreOneKill) {
  Ref<SceneObject> enemy = StandingEnemy({0, 0, 0})->object();
  MakeBullet("Player_gun_bullet", {0, 0, 0});
  MakeBullet("Bot_gun_bullet", {0, 0.1f, 0});
  UntilPhysicsStepped();
  EXPECT_FALSE(enemy);
  EXPECT_EQ(Kills().size(), 1u);
  // Either bullet may be handled first, so the credit can go to either side; only the total is
  // fixed, at (1, 0) or (0, 1).
  EXPECT_EQ(Scores().first + Scores().second, 1);
  EXPECT_EQ(FreedSlots(), std::vector<int>{1});
}

TEST_F(EnemyKillTest, KillOutsideGamePlayRemovesTheEnemyButScoresAndDropsNothing) {
  for (GAME_STATE s : {LEVEL_FINISH, GAME_PAUSED, READY_TO_PLAY}) {
    SCOPED_TRACE(GameStateName(s));
    // The kill list and slot array are static and outlast each pass, so both are reset: nobody
    // killed, every slot taken.
    GameManager::listOfEnemiesKilled.clear();
    GameManager::isPositionDisplayArr.assign(kSlots, true);
    GameEnemy* e = StandingEnemy({0, 0, 0}, 4);
    Ref<SceneObject> enemy = e->object();
    SetState(s);
    // Called directly, with no frame after the state change: in LEVEL_FINISH a frame would remove
    // the enemy first, with no kill listed and no slot freed.
    e->DestroyEnemy(true);
    Frames(1);
    EXPECT_FALSE(enemy);
    EXPECT_EQ(Kills(), std::vector<std::string>{"e1"});
    EXPECT_EQ(FreedSlots(), std::vector<int>{4});
    EXPECT_EQ(Scores(), std::make_pair(0, 0));
    EXPECT_TRUE(Gifs().empty());
    // Back to play before the next enemy is made, since its first frame under LEVEL_FINISH would
    // remove it.
    SetState(GAME_PLAY);
  }
}

TEST_F(EnemyKillTest, BulletDuringAPauseKillsWithoutScore) {
  Ref<SceneObject> enemy = StandingEnemy({0, 0, 0})->object();
  // The enemy had its first frame in play; the bullet arrives during the pause, where contacts
  // still kill.
  SetState(GAME_PAUSED);
  MakeBullet("Player_gun_bullet", {0, 0, 0});
  UntilPhysicsStepped();
  EXPECT_FALSE(enemy);
  EXPECT_EQ(Kills().size(), 1u);
  EXPECT_EQ(Scores(), std::make_pair(0, 0));
  EXPECT_TRUE(Gifs().empty());
}

TEST_F(EnemyKillTest, HiddenEnemyCannotBeKilled) {
  GameEnemy* e = StandingEnemy({0, 0, 0});
  // A disabled sprite makes DestroyEnemy do nothing: no removal, no kill listed, no slot freed.
  e->object()->GetComponent<SpriteRenderer>()->set_enabled(false);
  e->DestroyEnemy(true);
  Frames(1);
  EXPECT_TRUE(Ref<SceneObject>(e->object()));
  EXPECT_TRUE(Kills().empty());
  EXPECT_TRUE(FreedSlots().empty());
}

TEST_F(EnemyKillTest, KillOfAnEnemyWithoutASlotFreesNoSlot) {
  StandingEnemy({0, 0, 0}, -1);
  MakeBullet("Player_gun_bullet", {0, 0, 0});
  UntilPhysicsStepped();
  EXPECT_EQ(Kills().size(), 1u);
  EXPECT_TRUE(FreedSlots().empty()) << "an enemy at the origin without a slot must not free slot 0";
}

TEST_F(EnemyKillTest, EveryKillAddsTheIdOnceMore) {
  // The second kill goes to the bot and the others to the player; the list takes the id whoever
  // the killer is, and keeps duplicates.
  for (int i = 0; i < 3; ++i) StandingEnemy({0, 0, 0})->DestroyEnemy(i != 1);
  EXPECT_EQ(Kills(), (std::vector<std::string>{"e1", "e1", "e1"}));
}

// The extra object follows the draw r in 1..9: r = 4, 8 a fun effect; r = 3, 6, 9 a lucky gift;
// otherwise nothing. The coin is made first and draws nothing, so r is the kill's first draw.
TEST_F(EnemyKillTest, SecondObjectFollowsTheOneToNineDraw) {
  std::set<int> seen;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    GameEnemy* e = StandingEnemy({1, 2, 0});
    // Seeded after the enemy has been set up, so draws made while placing it cannot shift the
    // sequence.
    Random::Seed(seed);
    // The upper bound is exclusive, giving 1 to 9. Seeding again below makes the kill draw this
    // same number.
    const int r = Random::Range(1, 10);
    seen.insert(r);
    Random::Seed(seed);
    e->DestroyEnemy(false);

    const auto coins = GifsOf(GIF_TYPE::COINS);
    const auto funs = GifsOf(GIF_TYPE::FUN_EFFECT);
    const auto gifts = GifsOf(GIF_TYPE::LUCKY_GIF);
    ASSERT_EQ(coins.size(), 1u) << r;
    ASSERT_EQ(funs.size(), r % 4 == 0 ? 1u : 0u) << r;
    // For r = 8 this expects one fun effect and no gift, for r = 6 a gift alone, for r = 5
    // neither. No number up to 9 divides by both 3 and 4, so the two never compete.
    ASSERT_EQ(gifts.size(), r % 4 != 0 && r % 3 == 0 ? 1u : 0u) << r;
    for (auto* g : Gifs()) {
      EXPECT_EQ(g->mStartPos, Vec3(1, 2, 0));
      EXPECT_EQ(g->mTargetPos, WorldPoint(botIcon));
      EXPECT_FALSE(g->mIsForPlayer);
      // Cleared for the next seed, whose counts would otherwise include these; the frame after the
      // loop completes the removal.
      SceneObject::Destroy(g->object());
    }
    Frames(1);
  }
  // Proves the 60 seeds reached all nine draws, so no branch went untested.
  EXPECT_EQ(seen.size(), 9u);
}

}  // namespace
}  // namespace tb::test
