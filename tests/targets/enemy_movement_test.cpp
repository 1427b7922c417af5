// Enemy movement: each shape's path and reversal, mirroring, rolling, the starting move types,
// display time, the level's end, and freezing outside GAME_PLAY.
#include <cmath>
#include <set>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/resources/resources.h"
#include "targets_fixture.h"

namespace tb::test {
namespace {

using E = GameEnemy;

class EnemyMovementTest : public TargetsTest {};

// ------------------------------------------------------------------ "line"

struct LineCase {
  E::ENEMY_MOVE_TYPE type;
  E::ENEMY_MOVE_TYPE opposite;
  Vec3 dir;       // unit direction of the first journey
  bool mirrorsY;  // which scale component flips at each end
  Vec3 facing;    // the scale of the first journey: drawn facing left, mirrored to go right
};

TEST_F(EnemyMovementTest, LineGoesFiveUnitsStopsAtTheEndMirrorsAndComesBack) {
  const LineCase cases[] = {
      {E::UP, E::DOWN, {0, 1, 0}, true, {1, 1, 1}},
      {E::DOWN, E::UP, {0, -1, 0}, true, {1, 1, 1}},
      {E::LEFT, E::RIGHT, {-1, 0, 0}, false, {1, 1, 1}},
      {E::RIGHT, E::LEFT, {1, 0, 0}, false, {-1, 1, 1}},
  };
  std::vector<GameEnemy*> enemies;
  std::vector<Vec3> starts;
  for (int i = 0; i < 4; ++i) {
    starts.push_back({-6.f + 4.f * i, 1.f, 0.f});
    enemies.push_back(MakeEnemy("line", starts.back(), cases[i].type, 8.f));
  }
  // speed 8: 5 units take 40 frames of 1/64 s. Frame 1 starts the journey.
  Frames(1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(enemies[i]->object()->position(), starts[i]);
  Frames(20);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(enemies[i]->object()->position(), starts[i] + cases[i].dir * 2.5f) << i;
  Frames(20);  // exactly at the end point, not yet reversed
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(enemies[i]->object()->position(), starts[i] + cases[i].dir * 5.f) << i;
    EXPECT_EQ(enemies[i]->moveType, cases[i].type) << i;
    EXPECT_EQ(enemies[i]->object()->localScale(), cases[i].facing) << i;
  }
  Frames(1);  // the fraction is clamped: it stays on the end point and turns round
  for (int i = 0; i < 4; ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(enemies[i]->object()->position(), starts[i] + c.dir * 5.f) << i;
    EXPECT_EQ(enemies[i]->moveType, c.opposite) << i;
    // Sideways movers turn to face the way back; vertical ones stay upright.
    EXPECT_EQ(enemies[i]->object()->localScale(), c.mirrorsY ? c.facing : Vec3(-c.facing.x, 1, 1)) << i;
    EXPECT_EQ(enemies[i]->start, starts[i] + c.dir * 5.f) << i;
    EXPECT_EQ(enemies[i]->target, starts[i]) << i;
  }
  Frames(40);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(enemies[i]->object()->position(), starts[i]) << i;
  Frames(1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(enemies[i]->moveType, cases[i].type) << i;
    EXPECT_EQ(enemies[i]->object()->localScale(), cases[i].facing) << i;
  }
}

TEST_F(EnemyMovementTest, RollingTurnsThreeHundredDegreesASecondAndReversesTheTurnAtEachEnd) {
  // 5 degrees per 60 Hz frame: 4.6875 in each frame of 1/64 s.
  constexpr float kPerFrame = 5.f * 60.f / 64.f;
  struct RollCase {
    E::ENEMY_MOVE_TYPE type;
    float perFrame;
  } const cases[] = {{E::ROLL_UP, -kPerFrame},
                     {E::ROLL_DOWN, kPerFrame},
                     {E::ROLL_LEFT, kPerFrame},
                     {E::ROLL_RIGHT, -kPerFrame},
                     {E::UP, 0}};
  std::vector<GameEnemy*> enemies;
  for (int i = 0; i < 5; ++i) enemies.push_back(MakeEnemy("line", {-6.f + 3.f * i, 0, 0}, cases[i].type));
  Frames(10);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(enemies[i]->object()->localRotation(), 10 * cases[i].perFrame) << i;

  // ROLL_LEFT reverses in frame 42 (after turning in it), then turns the other way as ROLL_RIGHT.
  GameEnemy* left = enemies[2];
  Frames(32);
  EXPECT_EQ(left->moveType, E::ROLL_RIGHT);
  EXPECT_FLOAT_EQ(left->object()->localRotation(), 42 * kPerFrame);
  EXPECT_EQ(left->object()->localScale(), Vec3(-1, 1, 1));
  Frames(10);
  EXPECT_FLOAT_EQ(left->object()->localRotation(), 42 * kPerFrame - 10 * kPerFrame);
  // The path stays on world axes whatever the rotation.
  EXPECT_FLOAT_EQ(left->object()->position().y, 0.f);
}

TEST_F(EnemyMovementTest, LineWithoutSpeedStaysAtItsStart) {
  GameEnemy* e = MakeEnemy("line", {2, 2, 0}, E::UP, 0.f);
  Frames(200);
  EXPECT_EQ(e->object()->position(), Vec3(2, 2, 0));
  EXPECT_EQ(e->moveType, E::UP);
}

// ------------------------------------------------------------------ "sin"

TEST_F(EnemyMovementTest, SinUpClimbsOnAWaveAndTurnsOnceItsCentreLineHasRisenFiveUnits) {
  const float freq = 2.f, mag = 0.5f;
  GameEnemy* e = MakeEnemy("sin", {1, -1, 0}, E::SIN_UP, 8.f, freq, mag);
  // The centre rises 8/64 = 0.125 per frame: 40 frames to 5 units.
  for (int k = 1; k <= 39; ++k) {
    Frames(1);
    const Vec3 p = e->object()->position();
    EXPECT_FLOAT_EQ(p.y, -1.f + 0.125f * k) << k;
    EXPECT_NEAR(p.x, 1.f + std::sin(Time::time() * freq) * mag, 1e-5) << k;  // phase from the clock
  }
  EXPECT_EQ(e->moveType, E::SIN_UP);
  Frames(1);
  EXPECT_EQ(e->moveType, E::SIN_DOWN);
  EXPECT_EQ(e->object()->localScale(), Vec3(1, 1, 1)) << "upright on the way down";
  // The new centre line starts at the current position, side offset included.
  const Vec3 here = e->object()->position();
  EXPECT_EQ(e->start, here);
  EXPECT_EQ(e->target, here - Vec3(0, 5, 0));
  EXPECT_NE(here.x, 1.f);
  Frames(1);
  EXPECT_FLOAT_EQ(e->object()->position().y, here.y - 0.125f);
}

TEST_F(EnemyMovementTest, SinLeftTurnsRightAndMirrorsHorizontally) {
  GameEnemy* e = MakeEnemy("sin", {3, 0, 0}, E::SIN_LEFT, 8.f, 1.f, 0.25f);
  Frames(39);
  EXPECT_EQ(e->moveType, E::SIN_LEFT);
  EXPECT_FLOAT_EQ(e->start.x, 3.f - 39 * 0.125f);
  EXPECT_NEAR(e->object()->position().y, std::sin(Time::time()) * 0.25f, 1e-5);
  Frames(1);
  EXPECT_EQ(e->moveType, E::SIN_RIGHT);
  EXPECT_EQ(e->object()->localScale(), Vec3(-1, 1, 1));
  Frames(40);
  EXPECT_EQ(e->moveType, E::SIN_LEFT);
  EXPECT_EQ(e->object()->localScale(), Vec3(1, 1, 1));
}

// ------------------------------------------------------------------ "zz"

struct ZigZagCase {
  E::ENEMY_MOVE_TYPE type;
  Vec2 min, max;  // band beside the slot, as offsets from it
  bool vertical;  // main axis
};

class ZigZagTest : public TargetsTest, public ::testing::WithParamInterface<ZigZagCase> {};

// The path keeps its shape but starts on the slot: no jump to the world origin on the first frame.
// The creature (drawn facing left) faces the way it goes sideways and is never upside down.
TEST_P(ZigZagTest, MovesInItsBandBesideTheSlotFacingItsSidewaysTravelAndUpright) {
  const ZigZagCase c = GetParam();
  const Vec3 slot{-4, 3, 0.5f};
  GameEnemy* e = MakeEnemy("zz", slot, c.type, 2.f);
  Frames(1);
  Vec3 prev = e->object()->position();
  EXPECT_LT(Vec3::Distance(prev, slot), 0.1f);  // still on its slot
  int turns = 0;
  float lastSign = 1;
  for (int k = 0; k < 700; ++k) {
    Frames(1);
    const Vec3 p = e->object()->position();
    const Vec3 d = p - slot;
    ASSERT_LT(Vec3::Distance(p, prev), 0.2f) << k;  // moves smoothly, never jumps
    ASSERT_GE(d.x, c.min.x - 1e-4f);
    ASSERT_LE(d.x, c.max.x + 1e-4f);
    ASSERT_GE(d.y, c.min.y - 1e-4f);
    ASSERT_LE(d.y, c.max.y + 1e-4f);
    ASSERT_EQ(p.z, 0.5f);
    const Vec3 s = e->object()->localScale();
    ASSERT_EQ(s.y, 1.f) << k << ": upside down";
    if (p.x > prev.x) {
      ASSERT_EQ(s.x, -1.f) << k;  // going right: mirrored to face right
    }
    if (p.x < prev.x) {
      ASSERT_EQ(s.x, 1.f) << k;  // going left: as drawn
    }
    if (s.x != lastSign) ++turns;
    lastSign = s.x;
    prev = p;
  }
  // 700 frames = 10.9 s at rate 2: sideways the vertical band turns every unit (0.5 s), the
  // horizontal one every 5 units (2.5 s).
  if (c.vertical) {
    EXPECT_GE(turns, 20);
  } else {
    EXPECT_EQ(turns, 5);
  }
}

INSTANTIATE_TEST_SUITE_P(UpDownLeft, ZigZagTest,
                         ::testing::Values(ZigZagCase{E::ZIG_ZAG_UP, {0, 0}, {1, 5}, true},
                                           ZigZagCase{E::ZIG_ZAG_DOWN, {0, -5}, {1, 0}, true},
                                           ZigZagCase{E::ZIG_ZAG_LEFT, {0, 0}, {5, 1}, false}));

// ------------------------------------------------------------------ "fade" and "scale"

Rgba ColourOf(GameEnemy* e) { return e->object()->GetComponent<SpriteRenderer>()->material->color; }

TEST_F(EnemyMovementTest, FadeStepsAlphaDownToItsFloorAndBackToTheStartAlphaOnItsOwnMaterial) {
  GameEnemy* fading = MakeEnemy("fade", {0, 0, 0}, {}, 0.f, 0.f, 0.25f);
  GameEnemy* other = MakeEnemy("line", {3, 0, 0}, E::UP, 0.f);
  EXPECT_EQ(fading->moveType, E::FADE);
  float lo = 1, hi = 0;
  int firstZero = -1, backToFull = -1;
  for (int k = 1; k <= 400; ++k) {
    Frames(1);
    const float a = ColourOf(fading).a;
    lo = std::min(lo, a);
    hi = std::max(hi, a);
    if (firstZero < 0 && a <= GameEnemy::kFadeFloor) firstZero = k;
    if (firstZero > 0 && backToFull < 0 && a >= 1) backToFull = k;
    ASSERT_EQ(ColourOf(other).a, 1.f) << "the enemies share a material";
  }
  // Steps of 0.25 every 0.25 s (16 frames): down to the floor (faint, never invisible), then up.
  EXPECT_FLOAT_EQ(lo, GameEnemy::kFadeFloor);
  EXPECT_LE(hi, 1.25f);
  ASSERT_GT(firstZero, 0);
  EXPECT_NEAR(firstZero, 64, 17);
  ASSERT_GT(backToFull, 0);
  EXPECT_NEAR(backToFull - firstZero, 64, 17);
  EXPECT_EQ(fading->startColor.a, 1.f);
}

TEST_F(EnemyMovementTest, ScaleShrinksToNothingInAThirdOfASecondThenGrowsBackToItsStartWidth) {
  // A step of 0.05 per 60 Hz frame: 0.046875 in each frame of 1/64 s, 1/3 s from full to nothing.
  GameEnemy* e = MakeEnemy("scale", {0, 0, 0}, {}, 0.f, 0.f, 0.05f);
  EXPECT_EQ(e->moveType, E::SCALE);
  int shrunkAt = -1, grownAt = -1;
  for (int k = 1; k <= 80 && grownAt < 0; ++k) {
    const bool turning = e->isTurning;
    Frames(1);
    const Vec3 s = e->object()->localScale();
    ASSERT_EQ(s.x, s.y);
    if (!turning && e->isTurning) {
      shrunkAt = k;
      EXPECT_LE(s.x, 1e-5f);
      EXPECT_GT(s.x, -0.05f - 1e-5f);  // at most one step below nothing
    }
    if (turning && !e->isTurning) {
      grownAt = k;
      EXPECT_GE(s.x, 1.f);
      EXPECT_LT(s.x, 1.05f);
    }
  }
  EXPECT_NEAR(shrunkAt, 64 / 3, 1);
  EXPECT_NEAR(grownAt - shrunkAt, 64 / 3, 1);
}

// ------------------------------------------------------------------ starting move types

TEST_F(EnemyMovementTest, StartingMoveTypesNeverIncludeTheReversalOnlyOnes) {
  Random::Seed(11);
  struct ShapeCase {
    const char* shape;
    std::set<int> allowed;
  } const cases[] = {{"line", {1, 2, 3, 4, 5, 6, 7}},
                     {"sin", {9, 10, 11}},
                     {"zz", {13, 14, 15}},
                     {"fade", {17}},
                     {"scale", {18}},
                     {"Line", {0}},
                     {"", {0}}};
  SceneObject* o = MakeEnemyTemplate(MakeGifTemplate()).Instantiate();
  auto* e = o->GetComponent<GameEnemy>();
  for (const auto& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
      e->InitEnemy("x", {}, {1, 1, 1}, 3, "bat_0", c.shape, "", "", 1);
      seen.insert(e->moveType);
    }
    EXPECT_EQ(seen, c.allowed) << c.shape;
  }
}

TEST_F(EnemyMovementTest, InitEnemyStoresTheRecordAndDerivesTheAnimationPath) {
  SceneObject* o = MakeEnemyTemplate(MakeGifTemplate()).Instantiate();
  auto* e = o->GetComponent<GameEnemy>();
  e->InitEnemy("owl-1", {1, 2, 3}, {0.5f, 0.75f, 1}, 7, "owl_0", "fade", "disp", "die", 4);
  EXPECT_EQ(e->enemyId, "owl-1");
  EXPECT_EQ(e->startPosition, Vec3(1, 2, 3));
  EXPECT_EQ(e->scale, Vec3(0.5f, 0.75f, 1));
  EXPECT_EQ(e->displayTime, 7);
  EXPECT_EQ(e->animPath, "Animation/Quillmark/Enemies/owl_0");
  EXPECT_EQ(e->dispaySoundPath, "disp");
  EXPECT_EQ(e->dieSoundPath, "die");
  EXPECT_EQ(e->categoryId, 4);
  EXPECT_EQ(o->tag(), "EnemyObject");
  // Already placed, so its body never shows up at the origin.
  EXPECT_EQ(o->position(), Vec3(1, 2, 3));
  e->ConfigMoveType(1.5f, 4.f, 2.f, 0.3f);
  EXPECT_FLOAT_EQ(e->speed, 6.f);
  EXPECT_FLOAT_EQ(e->frequency, 2.f);
  EXPECT_FLOAT_EQ(e->magnitude, 0.3f);
}

TEST_F(EnemyMovementTest, OppositeMoveTypePairsNeighbours) {
  for (int v = 1; v <= 16; v += 2) {
    EXPECT_EQ(E::OppositeMoveType(v), v + 1);
    EXPECT_EQ(E::OppositeMoveType(v + 1), v);
  }
}

// ------------------------------------------------------------------ sprite and collider

TEST_F(EnemyMovementTest, ColliderTakesTheSizeOfTheCreaturesStill) {
  EXPECT_EQ(MakeEnemy("line", {})->GetSpritePath("Animation/Quillmark/Enemies/bat_0"), "Sprites/Quillmark/Enemies/bat");
  GameEnemy* e = MakeEnemy("line", {0, 0, 0}, E::UP, 0.f);
  e->scale = {2, 2, 1};
  Frames(1);
  auto sprite = Resources::LoadSprite("Sprites/Quillmark/Enemies/bat");
  ASSERT_TRUE(sprite);
  const Vec2 size = e->object()->GetComponent<BoxCollider2D>()->size;
  EXPECT_FLOAT_EQ(size.x, sprite->size().x);  // local units: the object's scale applies on top
  EXPECT_FLOAT_EQ(size.y, sprite->size().y);
  EXPECT_EQ(e->object()->localScale(), Vec3(2, 2, 1));
}

TEST_F(EnemyMovementTest, EnemyWithoutItsStillKeepsTheTemplateCollider) {
  GameEnemy* e = MakeEnemy("line", {0, 0, 0}, E::UP, 0.f, 0.f, 0.f, 100, "no_such_creature_0");
  const Vec2 before = e->object()->GetComponent<BoxCollider2D>()->size;
  Frames(2);
  EXPECT_EQ(e->object()->GetComponent<BoxCollider2D>()->size, before);
}

// ------------------------------------------------------------------ leaving

TEST_F(EnemyMovementTest, LeavesOnTheFirstFrameAfterItsDisplayTimeCountingOnlyPlayTime) {
  GameEnemy* e = MakeEnemy("line", {0, 0, 0}, E::UP, 8.f, 0.f, 0.f, 3);
  e->m_claimedSlot = 2;
  Ref<SceneObject> obj = e->object();
  Frames(100);
  SetState(GAME_PAUSED);
  Frames(50);
  SetState(GAME_PLAY);
  Frames(92);  // 192 play frames = exactly 3 s: not more than the display time yet
  ASSERT_TRUE(obj);
  EXPECT_FLOAT_EQ(e->lifeTime, 3.f);
  EXPECT_TRUE(FreedSlots().empty());
  Frames(1);
  EXPECT_FALSE(obj);
  EXPECT_EQ(FreedSlots(), std::vector<int>{2});
  EXPECT_TRUE(Kills().empty());
}

TEST_F(EnemyMovementTest, EnemyPlacedWithoutASlotGivesNoSlotBackWhenItLeaves) {
  GameEnemy* e = MakeEnemy("line", {0, 0, 0}, E::UP, 8.f, 0.f, 0.f, 1);
  ASSERT_EQ(e->m_claimedSlot, -1);  // what the spawner leaves when no slot was free
  Ref<SceneObject> obj = e->object();
  Frames(70);
  EXPECT_FALSE(obj);
  EXPECT_TRUE(FreedSlots().empty()) << "an enemy at the origin without a slot must not free slot 0";
}

TEST_F(EnemyMovementTest, LevelFinishRemovesEveryEnemyOnItsNextFrameWithoutFreeingSlots) {
  std::vector<Ref<SceneObject>> objs;
  for (const char* shape : {"line", "sin", "zz", "fade", "scale", "other"}) {
    GameEnemy* e = MakeEnemy(shape, {1, 1, 0});
    e->m_claimedSlot = 0;
    objs.emplace_back(e->object());
  }
  Frames(5);
  SetState(LEVEL_FINISH);
  Frames(1);
  for (auto& o : objs) EXPECT_FALSE(o);
  EXPECT_TRUE(FreedSlots().empty());
}

TEST_F(EnemyMovementTest, NothingMovesOrAgesOutsideGamePlay) {
  SetState(READY_TO_PLAY);
  std::vector<GameEnemy*> es;
  for (const char* shape : {"line", "sin", "zz", "fade", "scale"})
    es.push_back(MakeEnemy(shape, {2, -1, 0}, {}, 8.f, 1.f, 0.1f));
  Frames(60);
  for (GameEnemy* e : es) {
    SCOPED_TRACE(e->moveShapeType);
    EXPECT_EQ(e->object()->position(), Vec3(2, -1, 0));
    const Vec3 s = e->object()->localScale();  // a sideways mover may face right from the start
    EXPECT_EQ(Vec3(std::fabs(s.x), s.y, s.z), Vec3(1, 1, 1));
    EXPECT_EQ(e->object()->localRotation(), 0.f);
    EXPECT_EQ(ColourOf(e).a, 1.f);
    EXPECT_EQ(e->lifeTime, 0.f);
  }
}

TEST_F(EnemyMovementTest, UnknownShapeStandsStillAndStillLeaves) {
  GameEnemy* e = MakeEnemy("spiral", {1, 1, 0}, {}, 8.f, 1.f, 1.f, 1);
  EXPECT_EQ(e->moveType, E::IDLE);
  Ref<SceneObject> obj = e->object();
  Frames(64);
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->position(), Vec3(1, 1, 0));
  Frames(1);
  EXPECT_FALSE(obj);
}

}  // namespace
}  // namespace tb::test
