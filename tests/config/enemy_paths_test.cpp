// Where enemies can go and how big targets look: the shipped content keeps every enemy inside the
// playfield that shots reach, and a small scene shows each way an enemy or gift can break the rule.
#include "config/enemy_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "config_fixture.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

using Strings = std::vector<std::string>;

// A PNG of `w` by `h` pixels as far as its header goes (the check reads no further).
std::string PngHeader(int w, int h) {
  // The lengths are passed explicitly because the second literal begins with zero bytes, at which
  // a std::string built from a plain literal would end. The first piece is the PNG signature, the
  // second the header chunk's length of 13 and its name.
  std::string b = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8);
  // PNG stores width and then height as 32-bit numbers with the highest byte first, so 100 becomes
  // 0, 0, 0, 0x64.
  for (int v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xff);
  return b;
}

// Runs on the real content, so an edit to the shipped configuration or its sprites can fail this
// test without any code change. The assertion stops it before an empty optional is dereferenced.
TEST(EnemyPaths, ShippedContentKeepsEveryEnemyInsideThePlayfieldAndEveryTargetBigEnough) {
  std::ifstream in(test::SourceDir() / "assets" / "Json" / "Game_configuration.json");
  std::stringstream text;
  text << in.rdbuf();
  ConfigLoadResult r = ParseGameConfiguration(text.str());
  ASSERT_TRUE(r.config);
  EXPECT_EQ(CheckEnemyPaths(*r.config, test::SourceDir() / "assets"), Strings{});
}

// One scene with one enemy of a 100 x 100 pixel sprite (1 x 1 world units), one slot and two levels
// (the faster one decides), and one gift; each case changes it and names the problem it must cause.
class EnemyPathsTest : public ::testing::Test {
 public:
  void SetUp() override {
    assets.Write("Sprites/Quillmark/Enemies/bird.png", PngHeader(100, 100));
    assets.Write("Sprites/Quillmark/Effects/Gifs/gift.png", PngHeader(100, 100));
    Enemy e;
    e.Id = "e1";
    // The frame suffix is dropped to find the still picture, so "bird_0" leads to the bird.png
    // written above, and "Gifs/gift_0" to gift.png.
    e.EnemyName = "bird_0";
    e.Scale = {1, 1};
    e.MoveType = "fade";
    e.CategoryId = 1;
    e.DisplayTime = 5;
    GameScene scene;
    scene.Id = "s";
    scene.Enemies = {e};
    // The slot allows category 1, the enemy's own. At y 0.6 a body 1 unit high spans 0.1 to 1.1,
    // well inside the limits of -2.1 and 3.4.
    scene.EnemySpawnPositions = {{{0, 0.6f, 0}, {1}}};
    GameLevel slow, fast;
    slow.Id = 1;
    slow.Enemy_Speed_Rate = 0.5f;
    fast.Id = 2;
    fast.Enemy_Speed_Rate = 1.f;
    scene.GameLevels = {slow, fast};
    config.Game_Scenes = {scene};
    // The rows change entries by index, [1] for "sin" and [3] for "scale", so this order must be
    // kept.
    config.EnemyMoveTypes = {{"line", 0.3f, 0, 0}, {"sin", 0.2f, 2.5f, 0.3f}, {"zz", 1, 0, 0}, {"scale", 1, 0, 0.001f}};
    config.Effects.GifEffects = {{"Gifs/gift_0", 0.75f}};
  }
  // Static and given the configuration, because the rows change a copy and not the fixture's own
  // member.
  static Enemy& enemy(GameConfiguration& c) { return c.Game_Scenes[0].Enemies[0]; }
  static Position& slot(GameConfiguration& c) { return c.Game_Scenes[0].EnemySpawnPositions[0].Position; }
  // A fast "line" mover on a slot near the left edge, living long enough to go its whole way.
  static void CrossFromTheLeft(GameConfiguration& c, float distance, const char* axis) {
    enemy(c).MoveType = "line";
    // At 2 units a second for 10 seconds the mover could cover 20 units, more than the distances
    // of 8 and 13 used below, so the distance is what ends the journey.
    enemy(c).Speed = 2.f;
    enemy(c).Distance = distance;
    enemy(c).Axis = axis;
    enemy(c).DisplayTime = 10;
    // The expected x values fit a slot x scaled by about 0.75 for a 4:3 screen: -7 becomes -5.25,
    // and 13 units of travel plus half a body give 8.25. With 8 units the body reaches only 3.25.
    slot(c).X = -7.f;
  }

  testing::TempFolder assets;
  GameConfiguration config;
};

TEST_F(EnemyPathsTest, EachWayOutOfThePlayfieldOrTooSmallATargetIsReported) {
  // Left open after the comma, since each row adds the movement type it sets.
  const std::string who = "Game_Scenes[0].Enemies[0] (\"e1\", ";
  const std::string from = ": in level 2 (Enemy_Speed_Rate 1), from slot EnemySpawnPositions[0] ";
  const std::string keep =
      "; keep it inside y -2.1 to 3.4 (shorter DisplayTime, lower Speed, shorter Distance, or a slot further in)";
  struct Case {
    const char* name;
    std::function<void(GameConfiguration&)> change;
    std::string problem;  // empty: none
  };
  const std::vector<Case> cases = {
      {"a slow line mover near the middle stays inside", [](GameConfiguration& c) { enemy(c).MoveType = "line"; }, ""},
      {"a line mover that lives long travels 5 units down",
       [](GameConfiguration& c) {
         enemy(c).MoveType = "line";
         // 0.3 units a second for 30 seconds would make 9 units, but a journey without its own
         // distance ends at 5: 0.6 - 5 - 0.5 gives -4.9. With the usual 5 seconds the enemy sinks
         // only 1.5 units and stays inside.
         enemy(c).DisplayTime = 30;
       },
       who + "line)" + from + "(0, 0.6) its body can go down to y -4.9, below the launchers" + keep},
      {"a floater high up hides behind the score board", [](GameConfiguration& c) { slot(c).Y = 3.2f; },
       who + "fade)" + from + "(0, 3.2) its body can go up to y 3.7, behind the score board" + keep},
      {"a slot far out leaves a 4:3 screen", [](GameConfiguration& c) { slot(c).X = 8.5f; },
       who + "fade)" + from + "(8.5, 0.6) its body can go to x 6.87, off the side of a 4:3 screen" + keep},
      {"a zig-zag that lives long runs its whole band down from its slot",
       [](GameConfiguration& c) { enemy(c).MoveType = "zz"; },
       who + "zz)" + from + "(0, 0.6) its body can go down to y -4.9, below the launchers" + keep},
      {"a short-lived zig-zag stays beside its slot",
       [](GameConfiguration& c) {
         enemy(c).MoveType = "zz";
         // One second at speed 1 is one unit, so the body gets no lower than 0.6 - 1 - 0.5 = -0.9.
         enemy(c).DisplayTime = 1;
       },
       ""},
      {"a zig-zag that runs sideways leaves a 4:3 screen",
       [](GameConfiguration& c) {
         enemy(c).MoveType = "zz";
         enemy(c).DisplayTime = 1;
         slot(c).X = 7.5f;
       },
       who + "zz)" + from + "(7.5, 0.6) its body can go to x 7.12, off the side of a 4:3 screen" + keep},
      {"a wide sine wave goes down as far as it swings",
       [](GameConfiguration& c) {
         enemy(c).MoveType = "sin";
         // The swing of 3 below the slot and half a body give 0.6 - 3 - 0.5 = -2.9.
         c.EnemyMoveTypes[1].Magnitude = 3;
       },
       who + "sin)" + from + "(0, 0.6) its body can go down to y -2.9, below the launchers" + keep},
      {"a shrinking enemy that shrinks to nothing is too small a target",
       [](GameConfiguration& c) {
         enemy(c).MoveType = "scale";
         c.EnemyMoveTypes[3].Magnitude = 0.01f;
       },
       who + "scale): at its smallest a side is 0 world units, 0 CSS px on an 844 x 390 phone; a target needs 24 "
             "px (0.62 world units): raise Scale (or, for \"scale\", lower its Magnitude or DisplayTime)"},
      {"a mover kept sideways crosses from the left edge towards the middle and stays inside",
       [](GameConfiguration& c) { CrossFromTheLeft(c, 8.f, "x"); }, ""},
      {"the same mover free to go any way can go far down", [](GameConfiguration& c) { CrossFromTheLeft(c, 8.f, ""); },
       who + "line)" + from + "(-7, 0.6) its body can go down to y -7.9, below the launchers" + keep},
      {"a sideways mover that goes too far leaves a 4:3 screen on the other side",
       [](GameConfiguration& c) { CrossFromTheLeft(c, 13.f, "x"); },
       who + "line)" + from + "(-7, 0.6) its body can go to x 8.25, off the side of a 4:3 screen" + keep},
      {"a small gift is too small a target", [](GameConfiguration& c) { c.Effects.GifEffects[0].Scale = 0.3f; },
       "Effects.GifEffects[0] (\"Gifs/gift_0\"): at its smallest a side is 0.3 world units, 11.7 CSS px on an "
       "844 x 390 phone; a target needs 24 px (0.62 world units): raise Scale (or, for \"scale\", lower its "
       "Magnitude or DisplayTime)"},
  };
  // Without this check, a problem in the starting scene would look like a fault in every row.
  EXPECT_EQ(CheckEnemyPaths(config, assets.path()), Strings{}) << "the unchanged scene";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied for each row, so changes do not pile up; the sprites are shared and stay as written.
    GameConfiguration changed = config;
    c.change(changed);
    EXPECT_EQ(CheckEnemyPaths(changed, assets.path()), c.problem.empty() ? Strings{} : Strings{c.problem});
  }
}

TEST_F(EnemyPathsTest, WithoutAssetRootPathsAreCheckedWithoutBodiesAndSizesAreNot) {
  enemy(config).MoveType = "scale";
  config.EnemyMoveTypes[3].Magnitude = 0.01f;
  // Without sprites the body's size is unknown and only its centre is checked: 3.3 is below the
  // limit of 3.4, although a body 1 unit high would reach 3.8. The enemy that shrinks to nothing
  // also goes unreported.
  slot(config).Y = 3.3f;
  EXPECT_EQ(CheckEnemyPaths(config, {}), Strings{});
  // Now the centre itself is above 3.4, which gives exactly one problem.
  slot(config).Y = 3.5f;
  EXPECT_EQ(CheckEnemyPaths(config, {}).size(), 1u);
}

}  // namespace
}  // namespace tb
