/*
 * Runs the configuration check command in-process and compares its exit code and its two output
 * texts with the expected ones. Tests of the file's content start from kValidConfig, mostly change
 * one piece of it, write it into a temporary folder beside the assets it names, and look for the
 * resulting message. Exit code 0 goes with a summary on the output stream, 1 with problems or an
 * unreadable file on the error stream, and 2 with wrong arguments. SetUp writes only the assets,
 * so a test that needs the configuration file has to write it before calling CheckCommand.
 */
#include "config/check_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "config_fixture.h"
#include "engine/platform/file_read.h"

namespace tb {
namespace {

// The code starts at -1, which is none of the exit codes 0, 1 and 2 expected below.
struct CommandRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Each call gets its own streams, so a test can run the command several times and compare each
// text in full. The arguments hold only options and file names, with no program or command name in
// front.
CommandRun CheckCommand(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  CommandRun run;
  run.code = RunCheckConfigCommand(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

class CheckConfigTest : public ::testing::Test {
 protected:
  // The assets go next to the Json folder that ConfigFile points into, so the command can derive
  // the asset root from the file's path. UnreadableFileGivesOneLine depends on the configuration
  // itself not being written here.
  void SetUp() override { testing::WriteValidConfigAssets(folder, "assets/"); }
  // Only builds the path and creates nothing. The same string is passed to the command and
  // expected in its messages, so both must be spelled alike.
  std::string ConfigFile() const { return (folder.path() / "assets/Json/Game_configuration.json").string(); }

  testing::TempFolder folder;
};

TEST_F(CheckConfigTest, CleanFileGivesOneSummaryLine) {
  folder.Write("assets/Json/Game_configuration.json", testing::kValidConfig);
  const CommandRun run = CheckCommand({ConfigFile()});
  EXPECT_EQ(run.code, 0);
  // The guns counted are the 2 entries of the Guns list; the two levels together hold 3 gun
  // entries, with the sling used twice.
  EXPECT_EQ(run.out, "ok: 1 scene, 2 levels, 2 guns, 2 enemies\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CheckConfigTest, AssetRootComesFromTheFileLocationOrFromTheOption) {
  folder.Write("elsewhere/config.json", testing::kValidConfig);
  const std::string file = (folder.path() / "elsewhere/config.json").string();
  // Not below a Json folder: no asset root, so resource files are not checked.
  CommandRun run = CheckCommand({file});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "ok: 1 scene, 2 levels, 2 guns, 2 enemies (resource files not checked: no asset root)\n");
  // Here the option stands before the file and in the next run after it; both orders have to work.
  run = CheckCommand({"--assets", (folder.path() / "assets").string(), file});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "ok: 1 scene, 2 levels, 2 guns, 2 enemies\n");
  // A wrong root finds none of the files.
  run = CheckCommand({file, "--assets", folder.path().string()});
  // This root is one folder too high: the sprites lie below assets/, so a path starting with
  // Sprites/ leads nowhere from here.
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("Sprites/Quillmark/Background/forest.png below the asset root"), std::string::npos);
}

TEST_F(CheckConfigTest, ProblemsArePrintedWithFileAndPathThenCounted) {
  std::string text = testing::kValidConfig;
  // The length passed to replace has to match the searched text, here 23 characters. Only the
  // second level has a limit of 45, hence the index GameLevels[1] in the message.
  text.replace(text.find("\"LevelLimittedTime\": 45"), 23, "\"LevelLimittedTime\": \"45\"");
  text.replace(text.find("\"NumberEnemiesDisplay\": 2"), 25, "\"numberEnemiesDisplay\": 2");
  folder.Write("assets/Json/Game_configuration.json", text);
  const CommandRun run = CheckCommand({ConfigFile()});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  const std::string f = ConfigFile() + ": ";
  // The value of the wrong type is listed first although the misspelled key stands earlier in the
  // file. Both count as problems, even though the reader treats the key only as a warning.
  EXPECT_EQ(run.err, f + "Game_Scenes[0].GameLevels[1].LevelLimittedTime: expected an integer, got a string\n" + f +
                         "Game_Scenes[0].numberEnemiesDisplay: ignored: keys are case-sensitive (did you "
                         "mean NumberEnemiesDisplay?)\n" +
                         f + "2 problems\n");
}

TEST_F(CheckConfigTest, ContentProblemsAreListed) {
  std::string text = testing::kValidConfig;
  // The opening quote in the search text matters: without it the match would be the earlier
  // "CategoryId": 2 of an enemy. The result still parses, so the problem comes from the check of
  // the content.
  text.replace(text.find("\"Id\": 2,"), 8, "\"Id\": 5,");
  folder.Write("assets/Json/Game_configuration.json", text);
  const CommandRun run = CheckCommand({ConfigFile()});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, ConfigFile() +
                         ": Game_Scenes[0].GameLevels[1].Id: 5: must be 2, the level's "
                         "position in GameLevels plus 1\n" +
                         ConfigFile() + ": 1 problem\n");
}

TEST_F(CheckConfigTest, AMusicScoreTheGameWouldRefuseFailsTheCheck) {
  folder.Write("assets/Json/Game_configuration.json", testing::kValidConfig);
  // The configuration names the clip without an extension. With the .ogg gone, the score is what
  // is left under that name, and it carries a format but no version.
  std::filesystem::remove(folder.path() / "assets/AudioClips/Quillmark/BackgroundMusics/forest.ogg");
  folder.Write("assets/AudioClips/Quillmark/BackgroundMusics/forest.score", R"({"format":"tarrowby-score"})");
  const CommandRun run = CheckCommand({ConfigFile()});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("Game_Scenes[0].Background.MusicPath: audio clip "
                         "\"AudioClips/Quillmark/BackgroundMusics/forest\" is not a score the game can play: not a "
                         "version 1 score"),
            std::string::npos)
      << run.err;
}

TEST_F(CheckConfigTest, AnEnemyPathOutsideThePlayfieldFailsTheCheck) {
  std::string text = testing::kValidConfig;
  // Raises the second spawn slot from y 1 to y 3. Enemy e2 has category 2, which only this slot
  // admits, and the message gives the highest point its body reaches, y 4, rather than the slot's
  // own height.
  text.replace(text.find("\"X\": 3, \"Y\": 1,"), 16, "\"X\": 3, \"Y\": 3,");
  folder.Write("assets/Json/Game_configuration.json", text);
  const CommandRun run = CheckCommand({ConfigFile()});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("Game_Scenes[0].Enemies[1] (\"e2\", sin): in level 2 (Enemy_Speed_Rate 1.25), from slot "
                         "EnemySpawnPositions[1] (3, 3) its body can go up to y 4, behind the score board"),
            std::string::npos)
      << run.err;
}

TEST_F(CheckConfigTest, RepeatedAndUnknownKeysAndImplausibleNumbersAreListedWithTheRange) {
  // The text in from must occur in kValidConfig, and its first occurrence is the one replaced. The
  // problem text leaves out the file name in front and the line end, which the loop adds.
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    const char* problem;
  };
  // The numbers all fit their types, so the reader accepts them and only the range check can
  // object: 3e38 is still below the largest float, about 3.4e38, and 2147483647 is the largest
  // 32-bit integer.
  const Case cases[] = {
      {"a repeated key", "\"GameId\": \"tarrowby\",", "\"GameId\": \"old\", \"GameId\": \"tarrowby\",",
       "GameId: the key appears more than once in this object; only the last one is used"},
      {"an unknown key", "\"GameId\": \"tarrowby\",", "\"GameId\": \"tarrowby\", \"Gamename\": 1,",
       "Gamename: unknown key; the game ignores it"},
      {"an unknown key in a level", "\"Enemy_Speed_Rate\": 1 }",
       "\"Enemy_Speed_Rate\": 1, \"Bonus\": { \"x\": 1e30 } }",
       "Game_Scenes[0].GameLevels[0].Bonus: unknown key; the game ignores it"},
      {"Bullet_Speed 3e38", "\"Bullet_Speed\": 12,", "\"Bullet_Speed\": 3e38,",
       "Game_Scenes[0].GameLevels[0].GunInLevels[0].Bullet_Speed: 3e38 is outside the plausible range 0 to 1000"},
      {"Enemy_Speed_Rate 1e30", "\"Enemy_Speed_Rate\": 1 }", "\"Enemy_Speed_Rate\": 1e30 }",
       "Game_Scenes[0].GameLevels[0].Enemy_Speed_Rate: 1e30 is outside the plausible range 0 to 100"},
      {"Scale 1e30", "\"Scale\": { \"X\": 1, \"Y\": 1 }", "\"Scale\": { \"X\": 1e30, \"Y\": 1 }",
       "Guns[0].Scale.X: 1e30 is outside the plausible range -100 to 100"},
      {"Scale -1e30", "\"Scale\": { \"X\": 1, \"Y\": 1 }", "\"Scale\": { \"X\": 1, \"Y\": -1e30 }",
       "Guns[0].Scale.Y: -1e30 is outside the plausible range -100 to 100"},
      {"a category of 2^31-1", "\"EnemyCategoriesAvailable\": [ 1 ]", "\"EnemyCategoriesAvailable\": [ 2147483647 ]",
       "Game_Scenes[0].EnemySpawnPositions[0].EnemyCategoriesAvailable[0]: 2147483647 is outside the plausible range "
       "-1e+06 to 1e+06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = testing::kValidConfig;
    const std::size_t at = text.find(c.from);
    // Stops the test if the fixture no longer contains the searched text; replace would throw on
    // npos.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.from).size(), c.to);
    folder.Write("assets/Json/Game_configuration.json", text);
    const CommandRun run = CheckCommand({ConfigFile()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    // Searching with the file name in front and the line end behind means that extra words after
    // the expected problem make the match fail.
    EXPECT_NE(run.err.find(ConfigFile() + ": " + c.problem + "\n"), std::string::npos) << run.err;
  }
}

TEST_F(CheckConfigTest, AFileOfManyUnknownKeysIsNotOkAndListsAFewOfThem) {
  std::string text = testing::kValidConfig;
  std::string junk;
  for (int i = 0; i < 100000; ++i) junk += "\"junk" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  // Goes right behind the first brace, in front of "GameId". Each junk entry ends in a comma, so
  // the last one joins the original keys and the text stays valid JSON.
  text.insert(text.find('{') + 1, junk);
  folder.Write("assets/Json/Game_configuration.json", text);
  const CommandRun run = CheckCommand({ConfigFile()});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("junk0: unknown key"), std::string::npos);
  // Of 100000 problems 99950 are only counted, so 50 are listed.
  EXPECT_NE(run.err.find("and 99950 more problems"), std::string::npos) << run.err.substr(run.err.size() - 300);
  EXPECT_LT(run.err.size(), 20000u);
}

TEST_F(CheckConfigTest, UnreadableFileGivesOneLine) {
  // Nothing was written at this path, so the file is missing. That gives code 1 and not 2, because
  // the arguments themselves are in order.
  CommandRun run = CheckCommand({ConfigFile()});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "cannot read " + ConfigFile() + ": no such file\n");
  run = CheckCommand({folder.path().string()});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "cannot read " + folder.path().string() + ": is a folder\n");
}

// Checked before parsing: a file far beyond any configuration costs nothing but its refusal.
TEST_F(CheckConfigTest, AFileLargerThanTheLimitIsRefusedWithTheLimit) {
  std::string text = testing::kValidConfig;
  // Padding with spaces keeps the JSON valid, so the size alone, one byte above the limit, can be
  // the reason for the refusal.
  text.resize(kMaxContentFileBytes + 1, ' ');
  folder.Write("assets/Json/Game_configuration.json", text);
  const CommandRun run = CheckCommand({ConfigFile()});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "cannot read " + ConfigFile() + ": larger than " + std::to_string(kMaxContentFileBytes) + " bytes\n");
}

TEST_F(CheckConfigTest, UsageErrors) {
  // Covers no file, an option without its value, and a second file. ConfigFile() does not exist in
  // this test, yet the code is 2 and not the 1 of an unreadable file, so wrong arguments take
  // precedence.
  EXPECT_EQ(CheckCommand({}).code, 2);
  EXPECT_EQ(CheckCommand({ConfigFile(), "--assets"}).code, 2);
  EXPECT_EQ(CheckCommand({ConfigFile(), "extra"}).code, 2);
}

// Works on the path text alone, so these folders need not exist. A file that is not directly
// inside a folder named Json yields an empty root, which the command reports as resource files not
// checked.
TEST(DefaultAssetRoot, IsTheFolderAboveJson) {
  EXPECT_EQ(DefaultAssetRoot("/game/assets/Json/Game_configuration.json"), "/game/assets");
  EXPECT_EQ(DefaultAssetRoot("/game/assets/Game_configuration.json"), "");
}

}  // namespace
}  // namespace tb
