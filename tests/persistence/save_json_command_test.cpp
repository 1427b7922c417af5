// The save tree's JSON form and the `save dump` / `save write` support command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/progress_file.h"
#include "persistence/save_command.h"
#include "persistence/save_json.h"
#include "save_test_util.h"

namespace tb {
namespace {

namespace fs = std::filesystem;
using test::Json;

TEST(SaveJson, ConvertsBothWaysInTheSupportShape) {
  GameSave tree = test::OneGameTree();
  // The second game holds what a text form could mangle: a four-byte UTF-8 character, quotes and a
  // newline that need escaping, an empty scene id, a scene without levels, and both ends of the
  // 32-bit range.
  tree.savedGames.push_back(
      test::Game("\xF0\x9F\x8E\xAF \"q\"\n", INT32_MIN, {test::Scene(""), test::Scene("x", {{INT32_MAX, -1, 3}})}));
  const std::string json = SaveTreeToJson(tree);
  const auto parsed = nlohmann::json::parse(json);
  // Compared as parsed values, so key order and spacing do not matter here; the exact text is
  // pinned only for the empty tree below.
  EXPECT_EQ(parsed["savedGames"][0]["savedScenes"][0]["savedLevels"][0],
            nlohmann::json({{"id", 1}, {"highestScore", 12}, {"highestStartNumber", 2}}));
  EXPECT_EQ(parsed["savedGames"][1]["starEarned"], INT32_MIN);
  GameSave back;
  std::string error;
  ASSERT_TRUE(SaveTreeFromJson(json, back, error)) << error;
  // Rebuilding the text from the tree read back compares all the records at once: a field lost or
  // an order changed on the way in gives a different string.
  EXPECT_EQ(Json(back), json);
  EXPECT_EQ(SaveTreeToJson(GameSave{}), "{\n  \"savedGames\": []\n}");
}

TEST(SaveJson, RefusesAnythingButTheShapeNamingThePath) {
  // A complete, valid scene. Two copies of it in one game leave the repeated id as the only fault
  // of that case.
  const std::string scene = R"({"id":"S","savedLevels":[{"id":1,"highestScore":2,"highestStartNumber":3}]})";
  struct Case {
    std::string json;
    const char* expected;
  };
  // Each expected text is a fragment of the message that starts with the path to the fault,
  // counting array elements from 0. The two numbers that do not fit lie one step outside the
  // 32-bit range: 2147483648 is INT32_MAX + 1 and -2147483649 is INT32_MIN - 1.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[]", "(root): expected an object"},
      {"{}", "(root): missing key \"savedGames\""},
      {R"({"savedGames":{}})", "savedGames: expected an array"},
      {R"({"savedGames":[],"extra":1})", "(root): unknown key \"extra\""},
      {R"({"savedGames":[{"id":"G","starEarned":1}]})", "savedGames[0]: missing key \"savedScenes\""},
      {R"({"savedGames":[{"id":7,"starEarned":1,"savedScenes":[]}]})", "savedGames[0].id: expected a string"},
      {R"({"savedGames":[{"id":"G","starEarned":2147483648,"savedScenes":[]}]})",
       "savedGames[0].starEarned: does not fit"},
      {R"({"savedGames":[{"id":"G","starEarned":-2147483649,"savedScenes":[]}]})",
       "savedGames[0].starEarned: does not fit"},
      {R"({"savedGames":[{"id":"G","starEarned":1.5,"savedScenes":[]}]})",
       "savedGames[0].starEarned: expected an integer"},
      {R"({"savedGames":[{"id":"G","starEarned":1,"savedScenes":[)" + scene + "," + scene + "]}]}",
       "savedGames[0].savedScenes[1].id: the same id appears earlier"},
      {R"({"savedGames":[{"id":"G","starEarned":1,"savedScenes":[{"id":"S","savedLevels":[{"id":1,"highestScore":"2","highestStartNumber":3}]}]}]})",
       "savedGames[0].savedScenes[0].savedLevels[0].highestScore: expected an integer"},
      {R"({"savedGames":[{"id":"G","starEarned":1,"savedScenes":[{"id":"S","savedLevels":[{"id":1,"highestScore":2,"highestStartNumber":3},{"id":1,"highestScore":2,"highestStartNumber":3}]}]}]})",
       "savedGames[0].savedScenes[0].savedLevels[1].id: the same id appears earlier"},
      {R"({"savedGames":[{"id":"G","starEarned":1,"savedScenes":[]},{"id":"G","starEarned":1,"savedScenes":[]}]})",
       "savedGames[1].id: the same id"},
  };
  for (const auto& c : cases) {
    // The target starts filled rather than empty, so clearing it early or filling it halfway
    // before the refusal would both show in the last check.
    GameSave out = test::OneGameTree();
    std::string error;
    EXPECT_FALSE(SaveTreeFromJson(c.json, out, error)) << c.json;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << " gave: " << error;
    EXPECT_EQ(Json(out), Json(test::OneGameTree())) << "a refused JSON leaves the target alone";
  }
}

class SaveCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run at the same time in separate
    // processes out of each other's folders.
    m_dir = fs::temp_directory_path() / ("tarrowby-savecmd-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids get reused, so a folder left by a run that died before TearDown may still be
    // here.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Takes the arguments by value because argv needs writable characters; the pointers stay good as
  // `args` outlives the call. Unlike main's argv there is no null pointer at the end, so the count
  // alone marks it. args[0] is the word "save", not a program name. Both streams are emptied
  // first, so checks see the latest run only.
  int Run(std::vector<std::string> args) {
    m_out.str("");
    m_err.str("");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return RunSaveCommand(static_cast<int>(argv.size()), argv.data(), m_out, m_err);
  }
  std::string Path(const char* name) const { return (m_dir / name).string(); }
  void Put(const char* name, const std::string& bytes) const { std::ofstream(m_dir / name, std::ios::binary) << bytes; }
  // Counts newline characters, so a message without a closing newline counts as 0 lines and fails
  // the one-line checks.
  static int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

  fs::path m_dir;
  std::ostringstream m_out, m_err;
};

TEST_F(SaveCommandTest, DumpPrintsTheTreeAsJson) {
  const auto bytes = WriteSaveStream(test::OneGameTree());
  Put("save_file.save", std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(Run({"save", "dump", Path("save_file.save")}), 0) << m_err.str();
  EXPECT_EQ(nlohmann::json::parse(m_out.str()), nlohmann::json::parse(Json(test::OneGameTree())));
  EXPECT_TRUE(m_err.str().empty());
}

TEST_F(SaveCommandTest, WriteTakesInlineJsonOrAFileAndTheResultReadsBack) {
  const std::string json = Json(test::OneGameTree());
  Put("tree.json", json);
  for (const std::string& source : {json, Path("tree.json")}) {
    // Without this the second pass could read back the file the first pass wrote and pass even if
    // its own write did nothing.
    fs::remove(Path("out.save"));
    ASSERT_EQ(Run({"save", "write", source, Path("out.save")}), 0) << m_err.str();
    ASSERT_EQ(Run({"save", "dump", Path("out.save")}), 0) << m_err.str();
    EXPECT_EQ(nlohmann::json::parse(m_out.str()), nlohmann::json::parse(json));
  }
}

TEST_F(SaveCommandTest, BadFilesGiveOneLineAndExitCode1) {
  auto bytes = WriteSaveStream(test::OneGameTree());
  // Half a stream begins properly and then breaks off, so reading fails partway through.
  bytes.resize(bytes.size() / 2);
  Put("cut.save", std::string(bytes.begin(), bytes.end()));
  // Valid JSON of the wrong shape, as opposed to the inline "{not json" below, which fails in the
  // parser.
  Put("bad.json", R"({"savedGames":[{"id":1}]})");
  const std::vector<std::vector<std::string>> runs = {
      {"save", "dump", Path("cut.save")},
      {"save", "dump", Path("missing.save")},
      {"save", "dump", m_dir.string()},
      {"save", "write", Path("bad.json"), Path("out.save")},
      {"save", "write", "{not json", Path("out.save")},
      {"save", "write", Path("missing.json"), Path("out.save")},
      {"save", "write", R"({"savedGames":[]})", Path("no/such/folder/out.save")},
  };
  for (const auto& args : runs) {
    EXPECT_EQ(Run(args), 1) << args[1] << " " << args[2];
    EXPECT_EQ(Lines(m_err.str()), 1) << m_err.str();
    EXPECT_TRUE(m_out.str().empty());
  }
  // Run again because the later runs of the loop have replaced the error text of this one.
  Run({"save", "dump", Path("cut.save")});
  EXPECT_NE(m_err.str().find("offset "), std::string::npos) << m_err.str();
  // Holds for all the failed writes above: none may leave a file at its target.
  EXPECT_FALSE(fs::exists(Path("out.save")));
}

// A progress file exported from the settings panel: the save tree as for a save file, then the
// settings it carries; a damaged one is refused with the save file's own error.
TEST_F(SaveCommandTest, DumpReadsAnExportedProgressFile) {
  const auto bytes = WriteSaveStream(test::OneGameTree());
  const std::string save(bytes.begin(), bytes.end());
  // 0.25 is exact in binary, so the float equals the double 0.25 it is compared with below; a
  // value such as 0.1f would not equal 0.1.
  Put("tarrowby-progress.json", WriteProgressFile(save, {{"music_enable", 0}, {"sound_volumn", 0.25f}}));
  ASSERT_EQ(Run({"save", "dump", Path("tarrowby-progress.json")}), 0) << m_err.str();
  const std::string tree = Json(test::OneGameTree()) + "\n";
  // Has to be an ASSERT: substr throws if the output is shorter than tree.size(). The output is
  // two JSON documents in a row, which one parse call would reject, so it is split at the known
  // length of the first.
  ASSERT_EQ(m_out.str().substr(0, tree.size()), tree);
  EXPECT_EQ(nlohmann::json::parse(m_out.str().substr(tree.size())),
            nlohmann::json({{"music_enable", 0}, {"sound_volumn", 0.25}}));
  EXPECT_TRUE(m_err.str().empty());

  // Only the save inside is cut; the JSON around it is whole, so the error has to come from
  // reading the save.
  Put("cut.json", WriteProgressFile(save.substr(0, save.size() / 2), {}));
  Put("newer.json", R"({"format": "tarrowby-progress", "version": 9, "save": "", "prefs": {}})");
  for (const char* name : {"cut.json", "newer.json"}) {
    EXPECT_EQ(Run({"save", "dump", Path(name)}), 1) << name;
    EXPECT_EQ(Lines(m_err.str()), 1) << m_err.str();
    EXPECT_TRUE(m_out.str().empty());
  }
  Run({"save", "dump", Path("cut.json")});
  // The "save: " in front places the damage in the embedded save, and the offset counts within
  // that, not within the JSON file.
  EXPECT_NE(m_err.str().find("save: offset "), std::string::npos) << m_err.str();
}

TEST_F(SaveCommandTest, BadUsageGivesExitCode2) {
  // Wrong argument counts in both directions, plus an unknown word with a plausible count. Exit
  // code 2 sets these apart from code 1, which means the command was understood but the file or
  // JSON failed.
  const std::vector<std::vector<std::string>> runs = {
      {"save"}, {"save", "dump"}, {"save", "dump", "a", "b"}, {"save", "write", "{}"}, {"save", "load", "x"}};
  for (const auto& args : runs) {
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(m_err.str().find("usage: save dump FILE"), std::string::npos);
  }
}

}  // namespace
}  // namespace tb
