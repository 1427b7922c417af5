// The content-layout rules the game and the configuration check share: how a gun's Accessory
// splits, and where an enemy's or an effect's animation and still picture are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/game_configuration.h"

namespace tb {
namespace {

TEST(ContentPathsTest, AccessorySplitsAtEveryCommaKeepingEmptyParts) {
  struct Case {
    std::string accessory;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"", {""}},
      {"body", {"body"}},
      {"body,holder", {"body", "holder"}},
      {"body,base,knob", {"body", "base", "knob"}},
      {"a,,b", {"a", "", "b"}},
      {",", {"", ""}},
      {"body,holder,", {"body", "holder", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitAccessory(c.accessory), c.parts) << '"' << c.accessory << '"';
}

TEST(ContentPathsTest, AStillPictureDropsTheFrameSuffixAndMovesToTheSpriteFolder) {
  EXPECT_EQ(EnemyAnimationPath("bat_0"), "Animation/Quillmark/Enemies/bat_0");
  EXPECT_EQ(EffectAnimationPath("Gifs/gift_box_0"), "Animation/Quillmark/Effects/Gifs/gift_box_0");
  EXPECT_EQ(StillSpritePath(EnemyAnimationPath("bat_0"), kEnemyAnimationFolder, kEnemySpriteFolder),
            "Sprites/Quillmark/Enemies/bat");
  EXPECT_EQ(StillSpritePath(EffectAnimationPath("Gifs/gift_box_0"), kEffectAnimationFolder, kEffectSpriteFolder),
            "Sprites/Quillmark/Effects/Gifs/gift_box");
  // A path outside the animation folder keeps its whole name; a name too short leaves the folder.
  EXPECT_EQ(StillSpritePath("Other/owl_1", kEnemyAnimationFolder, kEnemySpriteFolder),
            "Sprites/Quillmark/Enemies/Other/owl");
  EXPECT_EQ(StillSpritePath(EnemyAnimationPath("b"), kEnemyAnimationFolder, kEnemySpriteFolder),
            "Sprites/Quillmark/Enemies/");
}

}  // namespace
}  // namespace tb
