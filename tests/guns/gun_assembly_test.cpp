// Building a gun: InitGun on a template clone, then the build at first activation.
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "flow/scale_util.h"
#include "guns/drag.h"
#include "guns/gun_fixture.h"
#include "guns/ibot.h"

namespace tb {
namespace {

using test::kBow;
using test::kCannon;
using test::kSling;
using GunAssembly = test::GunFixture;

// Checks a gun in its two stages: what InitGun has settled on a template clone before any frame
// runs (body, offset, accessory paths), and what the first Step then builds around it (holder or
// joystick, aimer, anchors, lines, path points, touch bound). Tests that need only the first stage
// use CloneAndInit and read the result at once; the others go through BuildGun, which adds the
// Step. Expected offsets come from this helper and not from literals, because the camera is
// 17.7778 units wide against a design width of 17.78: 6 design units give about 5.99925, which a
// 1e-5 tolerance tells apart from 6.
float ExpectedOffset(float designUnits) {
  // Horizontal design units on a 1920x1080 screen with a 10-unit-high camera.
  return designUnits * (10.f * 1920.f / 1080.f) / 17.78f;
}

// Guns of a level as the level controller places them: alignment and BulletIDs element by the
// number of guns. Each clone must take its own body, so the guns end up side by side.
struct LevelGuns {
  // Becomes the suffix of the generated test name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<std::pair<const char*, GunManager::GUN_ALIGN>> guns;  // tag, alignment
  // Index into the two-element bulletIds array of the test, so only 0 (pebble_gold) and 1
  // (pebble_pink) are valid.
  std::size_t bulletIndex;
};

class GunsOfALevel : public test::GunFixture, public ::testing::WithParamInterface<LevelGuns> {};

TEST_P(GunsOfALevel, EachCloneTakesItsOwnBodyAlignmentAndBullet) {
  const LevelGuns& level = GetParam();
  const char* bulletIds[] = {"pebble_gold", "pebble_pink"};
  std::vector<GunManager*> built;
  // All clones are made before the single Step, so several initialised but unbuilt guns exist
  // together. That is the situation in which a lookup by tag could hand a clone the body of an
  // earlier gun.
  for (const auto& [tag, align] : level.guns) {
    test::GunSpec spec = kSling;
    spec.bulletId = bulletIds[level.bulletIndex];
    built.push_back(CloneAndInit(spec, tag, align));
  }
  // The holder and the aimer exist only after this frame, so the checks on them must stay below
  // it.
  Step();
  ASSERT_EQ(built.size(), level.guns.size());
  for (std::size_t i = 0; i < built.size(); ++i) {
    GunManager* gm = built[i];
    const auto [tag, align] = level.guns[i];
    SCOPED_TRACE(tag);
    ASSERT_TRUE(gm->gun);
    EXPECT_EQ(gm->gun.get(), gm->object()) << "a clone must not take an earlier gun as its body";
    EXPECT_EQ(gm->gun->tag(), tag);
    const float offset = align == GunManager::RIGHT  ? ExpectedOffset(6)
                         : align == GunManager::LEFT ? ExpectedOffset(-6)
                                                     : 0.f;
    EXPECT_NEAR(gm->gunOffset, offset, 1e-5f);
    EXPECT_NEAR(gm->gun->position().x, offset, 1e-5f);
    EXPECT_NEAR(gm->Controller->position().x, offset, 1e-5f) << "the holder stands at the offset itself";
    EXPECT_EQ(gm->bulletPath, std::string("Sprites/Quillmark/Guns/Sling/Bullet/") + bulletIds[level.bulletIndex]);
    EXPECT_EQ(World::FindWithTag(std::string(tag) + "_controller"), gm->Controller.get());
    EXPECT_EQ(World::FindWithTag(std::string(tag) + "_aimer"), gm->aimer.get());
  }
  EXPECT_EQ(World::FindWithTag("Gun"), nullptr) << "every body is re-tagged";
}

INSTANTIATE_TEST_SUITE_P(
    ByGunCount, GunsOfALevel,
    ::testing::Values(LevelGuns{"One", {{"Player_gun", GunManager::CENTER}}, 0},
                      LevelGuns{"PlayerAndBot", {{"Player_gun", GunManager::RIGHT}, {"Bot_gun", GunManager::LEFT}}, 1},
                      LevelGuns{"Three",
                                {{"Player_gun", GunManager::CENTER},
                                 {"Player2_gun", GunManager::CENTER},
                                 {"Bot_gun", GunManager::CENTER}},
                                0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GunAssembly, OffsetsByAlignmentAndControl) {
  struct Case {
    GunManager::GUN_ALIGN align;
    test::GunSpec spec;
    float designUnits;
  } cases[] = {
      {GunManager::LEFT, kSling, -6},  {GunManager::RIGHT, kSling, 6},  {GunManager::CENTER, kSling, 0},
      {GunManager::LEFT, kCannon, -4}, {GunManager::RIGHT, kCannon, 4}, {GunManager::CENTER, kCannon, 0},
  };
  // Offset and body position are read before any Step, so InitGun alone must have set them. The
  // control type picks the distance: 6 design units for the sling, 4 for the joystick cannon.
  for (const Case& c : cases) {
    GunManager* gm = CloneAndInit(c.spec, "Player_gun", c.align);
    EXPECT_NEAR(gm->gunOffset, ExpectedOffset(c.designUnits), 1e-5f);
    EXPECT_NEAR(gm->gun->position().x, ExpectedOffset(c.designUnits), 1e-5f);
    // Each case reuses the tag Player_gun, so the old clone is destroyed and a frame run before
    // the next one is made.
    SceneObject::Destroy(gm->object());
    Step();
  }
}

// The accessory string is split at commas: the first part names the body sprite, and the remaining
// parts, each prefixed with the gun's sprite path, fill gunAccPath. "sling,holder" thus leaves one
// path, and "sling" alone leaves none.
TEST_F(GunAssembly, AccessoryPartsNameTheBodyAndControllerSprites) {
  GunManager* two = CloneAndInit(kSling, "Player_gun", GunManager::CENTER);
  EXPECT_EQ(two->gun->GetComponent<SpriteRenderer>()->sprite->path, "Sprites/Quillmark/Guns/Sling/sling");
  EXPECT_EQ(two->gunAccPath, (std::vector<std::string>{"Sprites/Quillmark/Guns/Sling/holder"}));

  test::GunSpec single = kSling;
  single.accessory = "sling";
  GunManager* one = CloneAndInit(single, "Player2_gun", GunManager::CENTER);
  EXPECT_TRUE(one->gunAccPath.empty());
  Step();
  ASSERT_TRUE(one->Controller);
  EXPECT_EQ(one->Controller->GetComponent<SpriteRenderer>()->sprite, nullptr) << "a controller without sprite";

  test::GunSpec empties = kCannon;
  empties.accessory = "cannon,,joystick_knob";  // empty parts are kept
  GunManager* three = CloneAndInit(empties, "Bot_gun", GunManager::CENTER);
  // "cannon,,joystick_knob" splits into three parts; the empty middle one becomes the bare folder
  // path. Keeping it preserves the position of the parts after it. No Step follows, so the test
  // does not go on to build this gun.
  EXPECT_EQ(three->gunAccPath, (std::vector<std::string>{"Sprites/Quillmark/Guns/Cannon/",
                                                         "Sprites/Quillmark/Guns/Cannon/joystick_knob"}));
}

TEST_F(GunAssembly, ABotGunIsTintedAndGetsTheBotInsteadOfTheDrag) {
  GunManager* bot = BuildGun(kSling, "Bot_gun", GunManager::CENTER, GameColor{0, -0.5f, -0.5f, 0});
  const Rgba c = bot->gun->GetComponent<SpriteRenderer>()->material->color;
  // The expected colour is white plus the mix, channel by channel: 1+0, 1-0.5, 1-0.5, 1+0.
  EXPECT_EQ(c, (Rgba{1, 0.5f, 0.5f, 1}));
  EXPECT_TRUE(bot->isBot);
  EXPECT_NE(bot->Controller->GetComponent<IBot>(), nullptr);
  EXPECT_EQ(bot->Controller->GetComponent<Drag>(), nullptr);

  // Same spec and same mix as the bot, so the tag is the only difference that can decide between
  // bot and player. The tinted bot gun is still alive here, which would expose a material shared
  // between the two.
  GunManager* player = BuildGun(kSling, "Player_gun", GunManager::CENTER, GameColor{0, -0.5f, -0.5f, 0});
  EXPECT_EQ(player->gun->GetComponent<SpriteRenderer>()->material->color, (Rgba{1, 1, 1, 1}))
      << "only a bot is tinted, and the tint stays on its own gun";
  EXPECT_NE(player->Controller->GetComponent<Drag>(), nullptr);
}

TEST_F(GunAssembly, HolderAndJoystickPlacement) {
  GunManager* sling = BuildGun(kSling, "Player_gun");
  const Vec3 body = sling->gun->position();
  EXPECT_EQ(sling->Controller->position(), (Vec3{0, body.y + 0.6f, -1}));
  EXPECT_EQ(sling->Controller->localScale(), (Vec3{0.2f, 0.2f, 1}));
  EXPECT_EQ(sling->aimer->parent(), sling->Controller.get());
  EXPECT_EQ(sling->leftAnchor->position(), (Vec3{body.x - 0.8f, body.y + 0.8f, 0}));
  EXPECT_EQ(sling->rightAnchor->position(), (Vec3{body.x + 0.8f, body.y + 0.8f, 0}));
  ASSERT_EQ(sling->lines.size(), 2u);
  ASSERT_TRUE(sling->lines[0]);
  EXPECT_EQ(sling->lines[0]->points[0], sling->leftAnchor->position());
  EXPECT_EQ(sling->lines[1]->points[1], sling->Controller->position()) << "point 1 follows the holder";
  EXPECT_FLOAT_EQ(sling->lines[0]->width, 0.1f);
  ASSERT_TRUE(sling->lines[0]->material);
  EXPECT_EQ(sling->lines[0]->material->path, "Material/LineMat");

  // One centred joystick gun: bottom-right corner of the screen.
  GunManager* cannon = BuildGun(kCannon, "Player2_gun");
  const Vec3 corner = Camera::ScreenToWorldPoint({1920, 0, 0});
  const Vec2 e = Resources::LoadSprite("Sprites/Quillmark/Guns/Cannon/joystick_base")->extents();
  // Half the base sprite at scale 0.75 plus a margin of 0.5, measured inwards from the corner:
  // subtracted from the right edge, added to the bottom one. The left-aligned gun below adds it to
  // the left edge instead.
  EXPECT_NEAR(cannon->Controller->position().x, corner.x - (e.x * 0.75f + 0.5f), 1e-5f);
  EXPECT_NEAR(cannon->Controller->position().y, corner.y + (e.y * 0.75f + 0.5f), 1e-5f);
  EXPECT_EQ(cannon->aimer->parent(), cannon->gun.get());
  SceneObject* knob = cannon->Controller->GetChild(0);
  ASSERT_NE(knob, nullptr);
  EXPECT_NE(knob->GetComponent<Drag>(), nullptr) << "the drag sits on the knob";
  EXPECT_FALSE(cannon->leftAnchor) << "only slings and bows have anchors";

  // A left-aligned joystick gun: bottom-left corner.
  GunManager* left = BuildGun(kCannon, "Bot_gun", GunManager::LEFT);
  EXPECT_NEAR(left->Controller->position().x, Camera::ScreenToWorldPoint({0, 0, 0}).x + (e.x * 0.75f + 0.5f), 1e-5f);
}

TEST_F(GunAssembly, TheNockedArrowShowsAtBulletSize) {
  GunManager* bow = BuildGun(kBow);
  EXPECT_FLOAT_EQ(bow->bulletScaleX, 0.15f);
  EXPECT_FLOAT_EQ(bow->bulletScaleY, 0.25f);
  auto* arrow = bow->aimer->GetComponent<SpriteRenderer>();
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->sprite->path, "Sprites/Quillmark/Guns/Bow/Bullet/arrow_gold");
  // lossyScale is the world scale, with the scales of all parents multiplied in. The arrow has to
  // match the bullet on screen, so its local scale must make up for whatever its parents
  // contribute.
  EXPECT_NEAR(bow->aimer->lossyScale().x, 0.15f, 1e-6f);
  EXPECT_NEAR(bow->aimer->lossyScale().y, 0.25f, 1e-6f);
  // The bow's holder hangs 0.6 below the body, whereas the sling's stands 0.6 above it.
  EXPECT_EQ(bow->Controller->position().y, bow->gun->position().y - 0.6f);
  EXPECT_EQ(bow->lines[0]->material->path, "Material/LineMat2");
}

TEST_F(GunAssembly, PathPointsAlongTheAimer) {
  struct Case {
    int scene;
    test::GunSpec spec;
    const char* sprite;  // null: no sprite
    float scale;
    // In the aimer's local space: point i lies at firstY + stepY * i, so the third point (i = 2)
    // is at 15 for a sling and at 4.2 for the cannon.
    float firstY, stepY;
  } cases[] = {
      {0, kSling, "Sprites/Quillmark/Gun/white_point", 3.0f, 5.f, 5.f},
      {1, kCannon, "Sprites/Quillmark/Gun/red_point", 1.2f, 2.2f, 1.f},
      {3, kSling, "Sprites/Quillmark/Gun/blue_point", 1.2f, 5.f, 5.f},
      {4, kSling, nullptr, 1.0f, 5.f, 5.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // Must be set before BuildGun, since the scene number decides the sprite and scale the points
    // get during the build.
    GameManager::curScene = c.scene;
    GunManager* gm = BuildGun(c.spec);
    ASSERT_EQ(gm->points.size(), static_cast<std::size_t>(kGunPathPointCount));
    for (int i = 0; i < kGunPathPointCount; ++i) {
      SceneObject* p = gm->points[static_cast<std::size_t>(i)].get();
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->parent(), gm->aimer.get());
      EXPECT_NEAR(p->localPosition().y, c.firstY + c.stepY * static_cast<float>(i), 1e-4f);
      EXPECT_TRUE(p->activeSelf()) << "visible from the start";
      EXPECT_NEAR(p->lossyScale().x, c.scale, 1e-5f) << "the world scale survives the reparenting";
      const auto& sprite = p->GetComponent<SpriteRenderer>()->sprite;
      if (c.sprite) {
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->path, c.sprite);
      } else {
        EXPECT_FALSE(sprite);
      }
    }
    SceneObject::Destroy(gm->object());
    // The controller is a separate object and needs its own Destroy. It is reached through gm
    // after gm's own object was destroyed, so both calls must come before the Step.
    SceneObject::Destroy(gm->Controller.get());
    Step();
  }
}

TEST_F(GunAssembly, TouchBoundAroundHolderAndKnob) {
  GunManager* sling = BuildGun(kSling);
  const Vec2 s = Resources::LoadSprite("Sprites/Quillmark/Guns/Sling/holder")->extents();
  const Vec3 p = sling->Controller->position();
  const float hx = s.x * 0.2f + 0.2f, hy = s.y * 0.2f + 0.3f;
  // The bound is ordered min x, max x, min y, max y. Each half size is the sprite's extent times
  // its scale, padded by 0.2 across and 0.3 up and down; an extent of 1 at scale 0.2 would give
  // 0.4 and 0.5.
  EXPECT_EQ(sling->controllerTouchBound, (Vec4{p.x - hx, p.x + hx, p.y - hy, p.y + hy}));
  // -1 means no finger holds the gun; 0 would not do, as it is a valid finger id.
  EXPECT_EQ(sling->curTouchID, -1);

  GunManager* cannon = BuildGun(kCannon, "Player2_gun");
  const Vec2 k = Resources::LoadSprite("Sprites/Quillmark/Guns/Cannon/joystick_knob")->extents();
  // The joystick's bound is centred on the knob, child 0 of the controller, because the knob
  // carries the drag.
  const Vec3 q = cannon->Controller->GetChild(0)->position();
  const float kx = k.x * 0.75f + 0.2f, ky = k.y * 0.75f + 0.3f;
  EXPECT_EQ(cannon->controllerTouchBound, (Vec4{q.x - kx, q.x + kx, q.y - ky, q.y + ky}));
}

TEST_F(GunAssembly, AJoystickGunWithoutKnobStopsItsBuildWithoutCrashing) {
  test::GunSpec broken = kCannon;
  // Leaves out the knob, and with it the object the drag would sit on, so drag() has to return
  // null after the build.
  broken.accessory = "cannon,joystick_base";
  GunManager* gm = BuildGun(broken);
  EXPECT_GE(Log::CountAtLeast(LogLevel::Error), 1);
  EXPECT_EQ(gm->drag(), nullptr);
  // Controller is dereferenced unchecked, so the build must have created it before stopping at the
  // lacking knob.
  Down(0, gm->Controller->position());  // touches find no drag and do nothing
  Up(0);
  EXPECT_TRUE(Bullets().empty());
}

}  // namespace
}  // namespace tb
