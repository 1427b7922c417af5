// Bonus objects: coin and star flights, lucky gifts (shot once, credit to the shooter on arrival in
// GAME_PLAY only), fun effects, the effect picks and the sounds.
#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "flow/scale_util.h"
#include "targets_fixture.h"

namespace tb::test {
namespace {

// Drives a GifObject one 1/64 s frame at a time and checks its public fields, its scene object,
// the recorded sounds and the score board. A typical gift test goes WaitingGift, Shoot,
// FramesUntilGone, then Scores. The helpers reseed the shared random generator, so a seed must be
// set right before the draw it is meant to control. Keep a Ref to the scene object when a test
// outlives it, because the raw GifObject pointer is no use after removal.
class GifObjectTest : public TargetsTest {
 protected:
  // Matches the exact clip path anywhere in the record, which grows through the whole test. Clear
  // oneShots first when only later sounds should count.
  bool Played(const std::string& path) const {
    return std::find(oneShots.begin(), oneShots.end(), path) != oneShots.end();
  }
  // Frames until `obj` is gone, at most `limit`; the number of frames it took.
  int FramesUntilGone(const Ref<SceneObject>& obj, int limit = 400) {
    // The check comes after the step, so an object that is already gone still gives 1. The default
    // limit of 400 frames is 6.25 s, longer than a gift's 5 s wait. Callers test for a result
    // above 0 because a timeout gives -1.
    for (int k = 1; k <= limit; ++k) {
      Frames(1);
      if (!obj) return k;
    }
    return -1;
  }
  // A seed whose first draw from 1..5 is a bonus (1..3) or a reduction (4..5).
  static std::uint64_t SeedFor(bool bonus) {
    // Tries seeds upwards until one fits. The search itself uses up the draw, so the caller has to
    // seed again with the result to get that same draw.
    for (std::uint64_t s = 1;; ++s) {
      Random::Seed(s);
      if ((Random::Range(1, 6) <= 3) == bonus) return s;
    }
  }
  // A lucky gift dropped by the bot's kill at `at`, after its first frame.
  GifObject* WaitingGift(Vec3 at = {0, 0, 0}) {
    // A fixed seed makes the effect pick the same in each test that uses this helper.
    Random::Seed(3);
    GifObject* g = MakeGif(false, GIF_TYPE::LUCKY_GIF, at, WorldPoint(botIcon));
    Frames(1);
    return g;
  }
  void Shoot(GifObject* g, const std::string& bulletTag, bool bonus) {
    // The outcome is drawn when the bullet hits, so this seed must be the last one set before the
    // frames run. The bullet is created right on the gift so that the two overlap without any
    // flight.
    Random::Seed(SeedFor(bonus));
    MakeBullet(bulletTag, g->object()->position());
    Frames(2);  // at least one physics step
  }
};

// ------------------------------------------------------------------ coins and stars

TEST_F(GifObjectTest, CoinFliesStraightToItsTargetAtEightUnitsPerSecondAndEndsOnArrival) {
  // The path is a 3-4-5 triangle, so the journey is 5 units long. After 20 frames the coin has
  // covered 2.5 units, exactly half, which puts it at (2, 1.5). After 39 frames it has covered
  // 4.875 and must still exist.
  GifObject* coin = MakeGif(true, GIF_TYPE::COINS, {0, 0, 0}, {4, 3, 0});
  Ref<SceneObject> obj = coin->object();
  Frames(20);  // 20 x 0.125 units
  EXPECT_NEAR(obj->position().x, 2.0f, 1e-4);
  EXPECT_NEAR(obj->position().y, 1.5f, 1e-4);
  EXPECT_FLOAT_EQ(coin->mJourneyLength, 5.f);
  Frames(19);
  ASSERT_TRUE(obj);
  const int more = FramesUntilGone(obj);
  EXPECT_GE(more, 2);  // lands in frame 40 (or 41 by rounding), removed in the frame after
  EXPECT_LE(more, 3);
}

// The scales come from the configured coin effects (0.5 for gold, 0.6 for silver), not from the
// {1, 1, 1} passed in.
TEST_F(GifObjectTest, CoinLooksAndSoundsByWhoseItIs) {
  GifObject* mine = MakeGif(true, GIF_TYPE::COINS, {0, 0, 0}, {4, 3, 0});
  EXPECT_EQ(mine->mSpritePath, "Animation/Quillmark/Effects/Coins/coin_gold_0");
  EXPECT_EQ(mine->mScale, Vec3(0.5f, 0.5f, 0.5f));
  EXPECT_TRUE(Played("AudioClips/Quillmark/Gifs/gif-fun"));
  // Drops the player's coin sound, so that an empty record proves the bot's coin made none.
  oneShots.clear();
  GifObject* bots = MakeGif(false, GIF_TYPE::COINS, {0, 0, 0}, {4, 3, 0});
  EXPECT_EQ(bots->mSpritePath, "Animation/Quillmark/Effects/Coins/coin_silver_0");
  EXPECT_EQ(bots->mScale, Vec3(0.6f, 0.6f, 0.6f));
  EXPECT_TRUE(oneShots.empty()) << "a bot's coin is silent";
  // The fields are set at once by the init call, while the animator and the object's scale are
  // checked after a first frame.
  Frames(1);
  auto* anim = mine->object()->GetComponent<SpriteAnimator>();
  ASSERT_TRUE(anim->animation);
  EXPECT_EQ(anim->animation->path, mine->mSpritePath);
  EXPECT_EQ(mine->object()->localScale(), Vec3(0.5f, 0.5f, 0.5f));
}

TEST_F(GifObjectTest, BonusObjectsKeepFlyingAndAgeingInEveryFlowState) {
  SetState(LEVEL_FINISH);
  Ref<SceneObject> coin = MakeGif(true, GIF_TYPE::COINS, {0, 0, 0}, {1, 0, 0})->object();
  // This is the object that lives on into GAME_PAUSED: a fun effect lasts about 128 frames, while
  // a coin 1 unit away needs only 8 frames at 0.125 units each.
  Ref<SceneObject> fun = MakeGif(true, GIF_TYPE::FUN_EFFECT, {0, 0, 0}, {})->object();
  Frames(10);
  SetState(GAME_PAUSED);
  EXPECT_GT(FramesUntilGone(coin), 0);
  EXPECT_GT(FramesUntilGone(fun), 0);
}

TEST_F(GifObjectTest, StarShowsItsSpriteAndFliesAtFiveUnitsPerSecond) {
  GifObject* star = MakeGif(true, GIF_TYPE::STAR, {0, 0, 0}, {5, 0, 0}, {1, 1, 1});
  EXPECT_FLOAT_EQ(star->mSpeed, 5.f);
  // Unlike a coin, a star takes the scale passed in, put through ScaleUtil, and it shows a still
  // sprite instead of an animation.
  EXPECT_EQ(star->mScale, ScaleUtil::GetNewScale({1, 1, 1}));
  EXPECT_TRUE(Played("AudioClips/Quillmark/Gifs/gif-fun"));
  Frames(32);  // 0.5 s
  EXPECT_NEAR(star->object()->position().x, 2.5f, 1e-4);
  auto* sr = star->object()->GetComponent<SpriteRenderer>();
  ASSERT_TRUE(sr->sprite);
  EXPECT_EQ(sr->sprite->path, "Sprites/Quillmark/UI/starEarned");
  EXPECT_GT(FramesUntilGone(star->object()), 0);
}

// ------------------------------------------------------------------ lucky gifts

TEST_F(GifObjectTest, GiftNotShotWithinFiveSecondsVanishesWithoutScore) {
  Ref<SceneObject> gift = MakeGif(true, GIF_TYPE::LUCKY_GIF, {1, 1, 0}, WorldPoint(playerIcon))->object();
  Frames(320);  // exactly 5 s of age
  ASSERT_TRUE(gift);
  EXPECT_EQ(gift->position(), Vec3(1, 1, 0)) << "a waiting gift stays put";
  // At an age of exactly 5 s the gift is still there, so it goes only once its age exceeds the
  // limit, in frame 321. A frame of 1/64 s adds up without rounding, which lets the test name the
  // exact frame.
  Frames(1);
  EXPECT_FALSE(gift);
  EXPECT_EQ(Scores(), std::make_pair(0, 0));
}

// The pulse changes only the object's localScale; mScale keeps the base size. With a base of 1 the
// size swings between 0.88 and 1.12. The tolerance of 1 % of the base allows for frames that fall
// just beside a peak.
TEST_F(GifObjectTest, AWaitingGiftPulsesAroundItsSizeAndStopsWhenShot) {
  GifObject* g = WaitingGift();
  const float base = g->mScale.x;
  float smallest = 1e9f, largest = 0.f;
  for (int f = 0; f < 64; ++f) {  // one second: more than a whole pulse
    Frames(1);
    smallest = std::min(smallest, g->object()->localScale().x);
    largest = std::max(largest, g->object()->localScale().x);
  }
  EXPECT_NEAR(largest, base * 1.12f, base * 0.01f);
  EXPECT_NEAR(smallest, base * 0.88f, base * 0.01f);
  Shoot(g, "Player_gun_bullet", true);
  EXPECT_EQ(g->object()->localScale(), g->mScale);
  Frames(5);
  EXPECT_EQ(g->object()->localScale(), g->mScale) << "it flies at its own size";
}

// One shot and its expected result. coinEffect is relative to the Effects animation folder, and
// shooterIsPlayer is true for both player guns.
struct ShotCase {
  const char* bulletTag;
  bool shooterIsPlayer;
  bool bonus;
  const char* coinEffect;
};

class GiftShotTest : public GifObjectTest, public ::testing::WithParamInterface<ShotCase> {};

// The gift starts out as the bot's, heading for the bot's icon, so the player cases prove that the
// shooter, not the killer, decides owner, target and score.
TEST_P(GiftShotTest, ShotGiftFliesToTheShootersIconAndScoresForThemOnArrival) {
  const ShotCase c = GetParam();
  GifObject* g = WaitingGift({-1, 0, 0});  // dropped by a bot kill
  Ref<SceneObject> gift = g->object();
  const Vec3 shownAt = g->mScale;  // its size without the waiting pulse
  // A gift may already have played its birthday song on appearing, which would break the exact
  // comparison of sounds below.
  oneShots.clear();
  Shoot(g, c.bulletTag, c.bonus);

  EXPECT_FALSE(g->mAllowCollider);
  EXPECT_EQ(g->mIsForPlayer, c.shooterIsPlayer);
  EXPECT_EQ(g->mLuckyGif, c.bonus ? LUCKY_GIF::BONUS_SCORE : LUCKY_GIF::REDUCE_SCORE);
  EXPECT_EQ(g->mSpritePath, std::string("Animation/Quillmark/Effects/") + c.coinEffect);
  EXPECT_EQ(g->object()->GetComponent<SpriteAnimator>()->animation->path, g->mSpritePath);
  EXPECT_EQ(g->mTargetPos, WorldPoint(c.shooterIsPlayer ? playerIcon : botIcon));
  EXPECT_EQ(g->object()->localScale(), shownAt) << "keeps the scale it is shown at";
  EXPECT_TRUE(World::FindObjectsWithTag(c.bulletTag).empty()) << "the bullet is used up";
  if (c.shooterIsPlayer) {
    EXPECT_EQ(oneShots, std::vector<std::string>{c.bonus ? "AudioClips/Quillmark/Gifs/gif-fun"
                                                         : "AudioClips/Quillmark/Gifs/gif-sad"});
  } else {
    EXPECT_TRUE(oneShots.empty()) << "the bot's hits are silent";
  }
  EXPECT_EQ(Scores(), std::make_pair(0, 0)) << "nothing until it arrives";

  ASSERT_GT(FramesUntilGone(gift), 0);
  const int d = c.bonus ? GifObject::kLuckyBonusPoints : -1;
  // Pins the value of the constant. Three draws in five give 2 and two give -1, so the mean is (3
  // x 2 - 2 x 1) / 5 = 0.8.
  EXPECT_EQ(d, c.bonus ? 2 : -1) << "three bonuses in five make a shot worth 0.8 points";
  EXPECT_EQ(Scores(), c.shooterIsPlayer ? std::make_pair(d, 0) : std::make_pair(0, d));
}

INSTANTIATE_TEST_SUITE_P(ByShooterAndOutcome, GiftShotTest,
                         ::testing::Values(ShotCase{"Player_gun_bullet", true, true, "Coins/coin_gold_0"},
                                           ShotCase{"Player_gun_bullet", true, false, "Coins/coin_minus_0"},
                                           ShotCase{"Player2_gun_bullet", true, true, "Coins/coin_gold_0"},
                                           ShotCase{"Bot_gun_bullet", false, true, "Coins/coin_silver_0"},
                                           ShotCase{"Bot_gun_bullet", false, false, "Coins/coin_minus_silver_0"}));

TEST_F(GifObjectTest, SecondBulletPassesThroughAGiftAlreadyShot) {
  GifObject* g = WaitingGift();
  Shoot(g, "Player_gun_bullet", true);
  const Vec3 target = g->mTargetPos;
  // The bot's bullet differs from the first in both shooter and outcome, so a second hit would
  // show up in the owner, the target or the lucky type.
  Random::Seed(SeedFor(false));  // a second hit would turn the outcome into a reduction
  Ref<SceneObject> second = MakeBullet("Bot_gun_bullet", g->object()->position());
  Frames(2);
  EXPECT_TRUE(second) << "the bullet flies on";
  EXPECT_EQ(g->mLuckyGif, LUCKY_GIF::BONUS_SCORE);
  EXPECT_TRUE(g->mIsForPlayer);
  EXPECT_EQ(g->mTargetPos, target);
  ASSERT_GT(FramesUntilGone(g->object()), 0);
  EXPECT_EQ(Scores(), std::make_pair(2, 0));
}

TEST_F(GifObjectTest, GiftArrivingAfterTheLevelFinishedChangesNoScore) {
  GifObject* g = WaitingGift();
  Shoot(g, "Player_gun_bullet", true);
  // The state changes after the hit but before arrival. The gift still completes its flight, and
  // only the credit at the end is withheld.
  SetState(LEVEL_FINISH);
  ASSERT_GT(FramesUntilGone(g->object()), 0);
  EXPECT_EQ(Scores(), std::make_pair(0, 0));
}

TEST_F(GifObjectTest, OnlyBulletsShootAGiftAndCoinsIgnoreBullets) {
  GifObject* g = WaitingGift();
  Ref<SceneObject> other = MakeBullet("EnemyObject", g->object()->position());
  // The coin has 4 units to go, 32 frames, so it is still in flight when the bullet is placed on
  // it.
  GifObject* coin = MakeGif(true, GIF_TYPE::COINS, {3, 0, 0}, {3, 4, 0});
  Frames(1);
  Ref<SceneObject> bullet = MakeBullet("Player_gun_bullet", coin->object()->position());
  Frames(2);
  EXPECT_TRUE(g->mAllowCollider);
  EXPECT_TRUE(other);
  EXPECT_TRUE(bullet);
  EXPECT_EQ(coin->mLuckyGif, LUCKY_GIF::NONE);
}

// ------------------------------------------------------------------ effect picks

TEST_F(GifObjectTest, PicksNeverTheLastEffectOfTheList) {
  std::set<std::string> gifts, funs;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    Random::Seed(seed);
    gifts.insert(MakeGif(true, GIF_TYPE::LUCKY_GIF, {}, {})->mSpritePath);
    funs.insert(MakeGif(true, GIF_TYPE::FUN_EFFECT, {}, {})->mSpritePath);
  }
  EXPECT_EQ(gifts, (std::set<std::string>{"Animation/Quillmark/Effects/Gifs/gift_box_0",
                                          "Animation/Quillmark/Effects/Gifs/happy_bd_cake_0"}));
  EXPECT_EQ(funs, std::set<std::string>{"Animation/Quillmark/Effects/Funs/confetti_0"});
}

TEST_F(GifObjectTest, BirthdayGiftSingsWhenItAppears) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    // Without this, one cake would make the song count as played for later seeds. The comparison
    // works both ways: a cake must sing and a gift box must not.
    oneShots.clear();
    Random::Seed(seed);
    GifObject* g = MakeGif(false, GIF_TYPE::LUCKY_GIF, {}, {});
    EXPECT_EQ(Played("AudioClips/Quillmark/Gifs/happy-birthday"), g->mSpritePath.find("happy_bd") != std::string::npos);
  }
}

TEST_F(GifObjectTest, ResultScreenFlowersShowForTwoSecondsAtThePickedEffectsScale) {
  GifObject* g = MakeGif(false, GIF_TYPE::FUN_EFFECT, {0, 0, 0}, {0, 0, 0}, {2.5f, 2.5f, 2});
  // Replaces only the path, before the first frame. The scale stays at the 1.5 of the confetti
  // picked at init, and the 2.5 passed in has no effect.
  g->SetSpritePath("Animation/Quillmark/Effects/Funs/flower_falling_0");
  Ref<SceneObject> obj = g->object();
  Frames(1);
  EXPECT_EQ(obj->GetComponent<SpriteAnimator>()->animation->path, "Animation/Quillmark/Effects/Funs/flower_falling_0");
  EXPECT_EQ(obj->localScale(), Vec3(1.5f, 1.5f, 1.5f));
  Frames(127);  // 128 frames: 2 s of age
  EXPECT_TRUE(obj);
  Frames(1);
  EXPECT_FALSE(obj);
}

TEST_F(GifObjectTest, GiftTriggerTakesTheSizeOfItsStill) {
  Random::Seed(1);
  GifObject* g = MakeGif(true, GIF_TYPE::LUCKY_GIF, {}, {});
  // The still's path swaps the Animation root for Sprites and drops the _0 ending.
  EXPECT_EQ(g->GetSpritePath("Animation/Quillmark/Effects/Gifs/gift_box_0"), "Sprites/Quillmark/Effects/Gifs/gift_box");
  Frames(1);
  auto still = Resources::LoadSprite(g->GetSpritePath(g->mSpritePath));
  ASSERT_TRUE(still);
  EXPECT_EQ(g->object()->GetComponent<BoxCollider2D>()->size, still->size());
}

TEST_F(GifObjectTest, EffectsListsTooShortDropTheObjectWithAnError) {
  Effects thin;
  // A player's coin uses entry 0, which exists. A bot's coin needs entry 1 and a gift needs a gift
  // list, so these two are dropped with one error each.
  thin.CoinsEffects = {{"Coins/coin_gold_0", 1.f}};
  GifObject::mEffects = &thin;
  Log::ClearCaptured();
  Ref<SceneObject> botCoin = MakeGif(false, GIF_TYPE::COINS, {}, {1, 0, 0})->object();
  Ref<SceneObject> gift = MakeGif(true, GIF_TYPE::LUCKY_GIF, {}, {})->object();
  Ref<SceneObject> playerCoin = MakeGif(true, GIF_TYPE::COINS, {}, {1, 0, 0})->object();
  Frames(1);
  EXPECT_FALSE(botCoin);
  EXPECT_FALSE(gift);
  EXPECT_TRUE(playerCoin);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 2);
  // mEffects is static and points at a local variable, so it must be cleared before thin goes out
  // of scope.
  GifObject::mEffects = nullptr;
}

}  // namespace
}  // namespace tb::test
