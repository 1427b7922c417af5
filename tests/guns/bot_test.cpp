// The bot gunner: its shooting pace from the time left and the points needed, and its aim.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/render.h"
#include "guns/gun_fixture.h"
#include "guns/ibot.h"
#include "play/game_manager.h"
#include "scoring/score_board.h"

namespace tb {
namespace {

using test::kBow;
using test::kCannon;
using test::kSling;

// Runs the bot against a level of 60 s and 20 points with nothing played or scored, so its pace
// starts at 60 / 20 = 3 s a shot. The tests then change the playing time, the score or the enemies
// by hand.
class BotGunner : public test::GunFixture {
 protected:
  void SetUp() override {
    GunFixture::SetUp();
    level_.LeveTargetScore = 20;
    // A level controller the bot paces itself by; disabled, so it never builds a level of its own.
    GameManager* gm = SceneObject::Create("Level")->AddComponent<GameManager>();
    gm->set_enabled(false);
    gm->m_levelLimitTime = 60;
    gm->m_playingTime = 0.f;
    gm->m_currentLevel = &level_;
    board_ = SceneObject::Create("ScoreBoard")->AddComponent<ScoreBoard>();
    gm->m_scorePanel = board_;
  }

  // The IBot sits on the knob, the controller's first child, when controlType is 1, and on the
  // controller itself otherwise. gun_ moves on to the newest gun; an earlier one stays in the
  // scene until a test destroys it.
  IBot* BuildBot(const test::GunSpec& spec) {
    GunManager* gm = BuildGun(spec, "Bot_gun");
    gun_ = gm;
    SceneObject* host = spec.controlType == 1 ? gm->Controller->GetChild(0) : gm->Controller.get();
    return host->GetComponent<IBot>();
  }

  // A bare object with a tag and a position but no collider, so a shot flies past and the same
  // enemy can be aimed at again.
  static SceneObject* EnemyAt(Vec3 p) {
    SceneObject* e = SceneObject::Create("Enemy");
    e->set_tag("EnemyObject");
    e->set_position(p);
    return e;
  }

  GameLevel level_;
  ScoreBoard* board_ = nullptr;
  GunManager* gun_ = nullptr;
};

// The interval is the time left over the points still needed, but not under 1 s: 10 s for 20
// points gives 0.5, raised to 1. With the target reached it is the time left plus 1 s, which lies
// past the end: 20 s played gives 40 + 1 = 41.
TEST_F(BotGunner, IntervalFromTimeLeftAndPointsNeeded) {
  struct Case {
    const char* name;
    float played;
    int botScore;
    float interval;
  } cases[] = {
      {"60 s for 20 points", 0.f, 0, 3.f},
      {"30 s left for 10 points", 30.f, 10, 3.f},
      {"10 s left for 20 points: the minimum", 50.f, 0, 1.f},
      {"time over, points still needed", 60.f, 0, 1.f},
      {"past the limit", 75.f, 5, 1.f},
      {"target reached: no shot before the time is up", 20.f, 20, 41.f},
      {"beyond the target", 59.5f, 23, 1.5f},
      {"target reached with the time over", 60.f, 20, 1.f},
  };
  IBot* bot = BuildBot(kSling);
  ASSERT_NE(bot, nullptr);
  EXPECT_FLOAT_EQ(bot->shootTime, 3.f) << "the first interval comes with the build";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameManager::Instance()->m_playingTime = c.played;
    board_->m_currentBotScore = c.botScore;
    bot->UpdateShootTime();
    EXPECT_FLOAT_EQ(bot->shootTime, c.interval);
  }
}

// Steps are sixtieths of a second. The 300 in the countdown last 5 s, so a timer running there
// would have fired. In play 170 steps make 2.83 s, 190 make 3.17 s and 370 make 6.17 s, around the
// shots due at 3 s and 6 s.
TEST_F(BotGunner, FiresEveryIntervalOfPlayOnly) {
  EnemyAt({-6, 4, 0});
  SetState(READY_TO_PLAY);
  IBot* bot = BuildBot(kSling);
  Step(300);
  EXPECT_EQ(ShootSounds(), 0) << "no shot during the countdown";
  EXPECT_EQ(bot->timer, 0.f) << "the timer stands still outside play";
  EXPECT_NEAR(gun_->aimer->rotation(), 0.f, 1e-6f) << "nor does it turn";
  SetState(GAME_PLAY);
  Step(170);
  EXPECT_EQ(ShootSounds(), 0);
  Step(20);  // 3 s of play have passed
  EXPECT_EQ(ShootSounds(), 1);
  Step(180);  // the bullet has left the screen; the next interval is 3 s again
  EXPECT_EQ(ShootSounds(), 2);
  EXPECT_EQ(gun_->curTouchID, -1);
}

TEST_F(BotGunner, WithoutEnemiesTheTimerRunsAndTheFirstEnemyIsShotAtOnce) {
  IBot* bot = BuildBot(kSling);
  Step(240);  // 4 s, longer than the 3 s interval
  EXPECT_EQ(ShootSounds(), 0);
  EXPECT_GT(bot->timer, 3.f);
  EXPECT_NEAR(gun_->aimer->rotation(), 0.f, 1e-6f);
  // The timer is already past the interval, so one step is enough to fire, and the shot puts the
  // timer back to zero.
  EnemyAt(gun_->gun->position() + Vec3{-1, 1, 0});
  Step();
  EXPECT_EQ(ShootSounds(), 1);
  EXPECT_LT(bot->timer, 1e-6f);
  ASSERT_EQ(Bullets("Bot_gun").size(), 1u);
  EXPECT_EQ(Bullets("Bot_gun")[0]->tag(), "Bot_gun_bullet");
}

TEST_F(BotGunner, AimsStraightAtTheFirstEnemy) {
  struct Case {
    test::GunSpec spec;
    Vec3 relative;  // target relative to the gun body
    float degree;
  } cases[] = {
      {kSling, {-1, 1, 0}, 45.f},  {kSling, {1, 1, 0}, -45.f}, {kSling, {0, 3, 0}, 0.f}, {kCannon, {-1, 1, 0}, 45.f},
      {kCannon, {1, 1, 0}, -45.f}, {kBow, {-1, 1, 0}, 45.f},   {kBow, {1, 1, 0}, -45.f},
  };
  // One step is far below the 3 s interval, so the aim is read before a shot. The second enemy
  // lies in another direction: for {-1, 1} it is at {1, -3}, and aiming there would give about
  // -162 degrees instead of 45.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.spec.type) + " at " + std::to_string(c.relative.x));
    BuildBot(c.spec);
    const Vec3 body = gun_->gun->position();
    SceneObject* first = EnemyAt(body + c.relative);
    SceneObject* second = EnemyAt(body + Vec3{-c.relative.x, -c.relative.y - 2, 0});
    Step();
    EXPECT_NEAR(gun_->aimer->rotation(), c.degree, 1e-3f) << "at the first enemy, at once";
    if (c.spec.controlType == 1) {
      EXPECT_NEAR(gun_->gun->rotation(), c.degree, 1e-3f);
    }
    if (c.spec.type == 2) {
      EXPECT_NEAR(gun_->gun->rotation(), c.degree, 1e-3f) << "a bow turns its body";
      EXPECT_NEAR(gun_->Controller->rotation(), c.degree, 1e-3f) << "and its holder";
    }
    // The enemies must go too, or the next case could aim at this case's first enemy instead of
    // its own.
    for (SceneObject* o : {first, second, gun_->object(), gun_->Controller.get()}) SceneObject::Destroy(o);
    Step();
  }
}

// Degrees from straight up to the first point as seen from the second, positive counter-clockwise.
// Straight down comes out as +180, not -180.
TEST_F(BotGunner, AngleBetweenVectors) {
  IBot* bot = BuildBot(kSling);
  EXPECT_NEAR(bot->AngleBetweenVector2({-1, 1}, {0, 0}), 45.f, 1e-4f);
  EXPECT_NEAR(bot->AngleBetweenVector2({1, 1}, {0, 0}), -45.f, 1e-4f);
  EXPECT_NEAR(bot->AngleBetweenVector2({0, 2}, {0, 0}), 0.f, 1e-4f);
  EXPECT_NEAR(bot->AngleBetweenVector2({0, -2}, {0, 0}), 180.f, 1e-4f);
}

// With no enemy in the scene the bot has nothing to fire at, so a bullet here would come from the
// touch.
TEST_F(BotGunner, TheBotIgnoresTouches) {
  BuildBot(kSling);
  EXPECT_EQ(gun_->drag(), nullptr);
  Down(0, gun_->Controller->position());
  Move(0, gun_->Controller->position() + Vec3{1, 0, 0});
  Up(0);
  EXPECT_EQ(gun_->curTouchID, -1);
  EXPECT_TRUE(Bullets("Bot_gun").empty());
}

// The player cannot use a bot's joystick, so it is not drawn; a player's joystick is, and a bot's
// holder gun keeps its holder (the sling's pouch is part of the gun).
TEST_F(BotGunner, ABotsJoystickIsNotDrawn) {
  // Counts enabled renderers on the control and its direct children. Hiding works on the renderers
  // because the knob object carries the IBot and must live on.
  auto drawn = [](SceneObject* ctrl) {
    int shown = 0;
    if (auto* r = ctrl->GetComponent<SpriteRenderer>(); r && r->enabled()) ++shown;
    for (SceneObject* part : ctrl->children())
      if (auto* r = part->GetComponent<SpriteRenderer>(); r && r->enabled()) ++shown;
    return shown;
  };
  BuildBot(kCannon);
  EXPECT_EQ(drawn(gun_->Controller.get()), 0);
  EXPECT_NE(gun_->Controller->GetChild(0)->GetComponent<IBot>(), nullptr) << "the bot still moves the knob";
  GunManager* player = BuildGun(kCannon, "Player_gun");
  EXPECT_GT(drawn(player->Controller.get()), 0);
  BuildBot(kSling);
  EXPECT_GT(drawn(gun_->Controller.get()), 0);
}

// Two aim lines on screen must not read as two of the player's: the bot's dots are drawn smaller
// and faint in the bot's tint.
TEST_F(BotGunner, TheBotsAimDotsAreDrawnUnlikeThePlayers) {
  GunManager* player = BuildGun(kCannon, "Player_gun", GunManager::LEFT);
  GunManager* bot = BuildGun(kCannon, "Bot_gun", GunManager::RIGHT);
  Step();
  // Picks a gun's dots out of the whole draw list by sprite and position together, since two guns
  // of one spec may share a sprite.
  auto drawnPoints = [](GunManager* g) {
    std::vector<DrawItem> out;
    for (const DrawItem& d : DrawList::Build())
      for (const auto& p : g->points)
        if (p && d.kind == DrawItem::Kind::Sprite && d.sprite &&
            d.sprite == p->GetComponent<SpriteRenderer>()->sprite.get() &&
            std::fabs(d.position.x - p->position().x) < 1e-4f && std::fabs(d.position.y - p->position().y) < 1e-4f)
          out.push_back(d);
    return out;
  };
  const auto mine = drawnPoints(player), bots = drawnPoints(bot);
  // Both lists must hold something: front() of an empty vector is undefined, and with no bot dots
  // the loop would pass unchecked.
  ASSERT_FALSE(mine.empty());
  ASSERT_FALSE(bots.empty());
  for (const DrawItem& b : bots) {
    EXPECT_LE(b.size.x, mine.front().size.x * 0.7f) << "smaller";
    EXPECT_LE(b.color.a, mine.front().color.a * 0.7f) << "fainter";
  }
}

}  // namespace
}  // namespace tb
