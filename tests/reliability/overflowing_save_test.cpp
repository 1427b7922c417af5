// A save file whose numbers sit at the ends of a 32-bit int, played on through the real end of a won
// level: the star balance plus the win, and the level's best stars against the new ones, must
// neither overflow nor go negative.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ads/ads_manager.h"
#include "engine/platform/ads.h"
#include "persistence/nrbf_writer.h"
#include "persistence/save_manager.h"
#include "play/play_fixture.h"
#include "support/case_name.h"
#include "support/file_bytes.h"

namespace tb::test {
namespace {

class OverflowingSaveTest : public PlayTest {};

struct OverflowCase {
  const char* name;
  std::int32_t balance, levelStars;
  std::int32_t balanceAfter;  // with 2 levels in the file, level 1 won with 3 stars
};

const OverflowCase kOverflowCases[] = {
    {"balance INT_MAX", INT_MAX, 0, 9},
    {"balance INT_MIN", INT_MIN, 0, 3},
    {"level stars INT_MIN", 2, INT_MIN, 5},
    {"level stars INT_MAX", 2, INT_MAX, 2},
};

class OverflowingSaveCaseTest : public OverflowingSaveTest, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(OverflowingSaveCaseTest, ExtremeValuesAreBroughtIntoRangeAndAWinAddsToThem) {
  const OverflowCase& c = GetParam();
  GameSave save;
  auto game = std::make_shared<SavedGame>();
  game->id = "tarrowby-test";
  game->starEarned = c.balance;
  auto scene = std::make_shared<SavedScene>();
  scene->id = "five";
  scene->savedLevels.push_back(std::make_shared<SavedLevel>(SavedLevel{1, 5, c.levelStars}));
  scene->savedLevels.push_back(std::make_shared<SavedLevel>(SavedLevel{2, 5, 3}));
  game->savedScenes.push_back(scene);
  save.savedGames.push_back(game);
  const auto bytes = WriteSaveStream(save);
  test::WriteBytes(dataDir() / "save_file.save", bytes);

  UseAds(LocalAdsMode::None);
  GameManager* gm = StartPlaying(kFive, 0);
  EndWith(gm, 18);  // 180 % of 10: three stars
  ASSERT_EQ(State(), LEVEL_FINISH);

  SaveManager::Instance().LoadFromFile();  // what the file holds now
  const auto saved = SaveManager::Instance().GetGame("tarrowby-test");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->starEarned, c.balanceAfter);
  EXPECT_EQ(SaveManager::Instance().GetLevel("tarrowby-test", "five", 1)->highestStartNumber, 3);
  EXPECT_EQ(gm->mGameStarAmount->text, std::to_string(c.balanceAfter));
}

INSTANTIATE_TEST_SUITE_P(OverflowingSave, OverflowingSaveCaseTest, ::testing::ValuesIn(kOverflowCases),
                         CaseName<OverflowCase>);

}  // namespace
}  // namespace tb::test
