// Interoperability of the save file with the runtime's own BinaryFormatter (Mono): the reference tool in
// nrbf_ref/SaveRef.cs is compiled with mcs at test time. Our writer must produce its bytes exactly, our
// reader must load its files, and its reader must load ours with equal trees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>

#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/save_json.h"
#include "save_test_util.h"
#include "support/file_bytes.h"

namespace tb {
namespace {

namespace fs = std::filesystem;
using test::Json;
using test::ReadBytes;
using test::WriteBytes;

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `command`, returning its exit status and its stdout and stderr together.
int Shell(const std::string& command, std::string& output) {
  output.clear();
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The compiled reference tool, built once per version of its source and shared by parallel test runs.
struct ReferenceTool {
  fs::path exe;
  std::string problem;  // why it is unavailable

  static const ReferenceTool& Get() {
    static const ReferenceTool tool = Build();
    return tool;
  }

  static ReferenceTool Build() {
    ReferenceTool t;
    std::string out;
    if (Shell("command -v mcs && command -v mono", out) != 0) {
      t.problem = "mcs or mono is not installed (scripts/install-deps installs them)";
      return t;
    }
    const fs::path source = fs::path(TB_SOURCE_DIR) / "tests/persistence/nrbf_ref/SaveRef.cs";
    const std::string text = ReadText(source);
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>()(text));
    const fs::path dir = fs::path(TB_BINARY_DIR) / "nrbf_ref" / hash;
    // The assembly takes its name from the file: "SaveFixtures, Version=0.0.0.0".
    t.exe = dir / "SaveFixtures.exe";
    if (fs::exists(t.exe)) return t;
    const fs::path tmp = dir.string() + ".tmp" + std::to_string(::getpid());
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    if (Shell("mcs -nologo -out:" + Quote(tmp / "SaveFixtures.exe") + " " + Quote(source), out) != 0) {
      t.problem = "mcs failed: " + out;
      fs::remove_all(tmp);
      return t;
    }
    std::error_code ec;
    fs::rename(tmp, dir, ec);  // loses harmlessly to a parallel run that got there first
    fs::remove_all(tmp, ec);
    if (!fs::exists(t.exe)) t.problem = "compiled tool missing at " + t.exe.string();
    return t;
  }
};

class SaveInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ReferenceTool& tool = ReferenceTool::Get();
    if (!tool.problem.empty()) GTEST_SKIP() << tool.problem;
    m_exe = tool.exe;
    m_dir = fs::temp_directory_path() / ("tarrowby-interop-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    if (!m_dir.empty()) fs::remove_all(m_dir);
  }

  // Runs the reference tool; fails the test with its output when it fails.
  std::string Ref(const std::string& args) {
    std::string out;
    const int rc = Shell("mono " + Quote(m_exe) + " " + args, out);
    EXPECT_EQ(rc, 0) << "SaveFixtures.exe " << args << ":\n" << out;
    return out;
  }
  // Their writer: the tree given as JSON, every list filled with Add.
  std::vector<std::uint8_t> TheirBytes(const GameSave& tree) {
    std::ofstream(m_dir / "in.json", std::ios::binary) << SaveTreeToJson(tree);
    Ref("write-json " + Quote(m_dir / "in.json") + " " + Quote(m_dir / "theirs.save"));
    return ReadBytes(m_dir / "theirs.save");
  }
  // Their reader, with a binder for any library or (strict) with none; the tree as parsed JSON.
  nlohmann::json TheirReading(const std::vector<std::uint8_t>& bytes, bool strict) {
    WriteBytes(m_dir / "ours.save", bytes);
    Ref(std::string(strict ? "read-strict " : "read ") + Quote(m_dir / "ours.save") + " " + Quote(m_dir / "out.json"));
    return nlohmann::json::parse(ReadText(m_dir / "out.json"), nullptr, false);
  }

  fs::path m_exe, m_dir;
};

std::vector<uint8_t> FixtureBytes(const GameSave& save) {
  NrbfWriteOptions options;
  options.libraryName = test::kFixtureLibrary;
  return WriteSaveStream(save, options);
}

struct NamedTree {
  const char* name;
  std::function<GameSave()> make;
};

std::vector<NamedTree> Trees() {
  using test::Game;
  using test::NumberedScene;
  using test::Scene;
  return {
      {"empty", [] { return GameSave{}; }},
      {"one game", [] { return test::OneGameTree(); }},
      {"lists past their capacity steps",
       [] {
         GameSave s;
         std::vector<std::shared_ptr<SavedScene>> steps;
         for (int n : {0, 1, 4, 5, 8, 9, 16, 17}) steps.push_back(NumberedScene("n" + std::to_string(n), n));
         s.savedGames.push_back(Game("Steps", 3, steps));
         for (int g = 1; g < 9; ++g) {
           std::vector<std::shared_ptr<SavedScene>> scenes;
           for (int k = 0; k < g % 6; ++k) scenes.push_back(NumberedScene("s" + std::to_string(k), k % 3));
           s.savedGames.push_back(Game("G" + std::to_string(g), g, scenes));
         }
         return s;
       }},
      {"null runs of 255 and of 511",
       [] {
         GameSave s;
         s.savedGames.push_back(
             Game("Long", 0, {NumberedScene("a", 257), NumberedScene("b", 513), NumberedScene("c", 256)}));
         return s;
       }},
      {"non-ASCII and odd ids",
       [] {
         GameSave s;
         s.savedGames.push_back(
             Game("\xC4\x90\xE1\xBA\xA3o-\xE2\x9C\x93", 1,
                  {Scene("\xF0\x9F\x8E\xAF", {{1, 1, 1}}), Scene("\xE6\xA3\xAE\xE3\x81\xAE\xE9\x81\x93"),
                   Scene(std::string(130, 'x')), Scene("quote \" backslash \\ tab \t"), Scene("")}));
         s.savedGames.push_back(Game("", 2, {Scene(""), Scene(std::string(70, 'y') + "\xC3\xA9")}));
         return s;
       }},
      {"negative and extreme ints",
       [] {
         GameSave s;
         s.savedGames.push_back(
             Game("min", INT32_MIN, {Scene("S", {{INT32_MIN, INT32_MIN, INT32_MIN}, {-1, -1, -1}, {0, 0, 0}})}));
         s.savedGames.push_back(
             Game("max", INT32_MAX, {Scene("S", {{INT32_MAX, INT32_MAX, INT32_MAX}, {-7, 128, 65536}})}));
         return s;
       }},
  };
}

TEST_F(SaveInteropTest, OurWriterProducesTheirBytesExactly) {
  for (const auto& t : Trees()) {
    const GameSave tree = t.make();
    const auto theirs = TheirBytes(tree);
    const auto ours = FixtureBytes(tree);
    ASSERT_EQ(ours.size(), theirs.size()) << t.name;
    const auto diff = std::mismatch(ours.begin(), ours.end(), theirs.begin());
    EXPECT_EQ(diff.first, ours.end()) << t.name << ": first difference at offset " << (diff.first - ours.begin());
  }
}

TEST_F(SaveInteropTest, OurReaderLoadsTheirFiles) {
  for (const auto& t : Trees()) {
    const GameSave tree = t.make();
    GameSave read;
    NrbfReadError error;
    ASSERT_TRUE(ReadSaveStream(TheirBytes(tree), read, error)) << t.name << ": " << error.ToString();
    EXPECT_EQ(Json(read), Json(tree)) << t.name;
  }
}

TEST_F(SaveInteropTest, TheirReaderLoadsOurFiles) {
  for (const auto& t : Trees()) {
    const GameSave tree = t.make();
    const auto expected = nlohmann::json::parse(Json(tree));
    // The game's own library name needs their binder; the fixture library loads with no binder at all.
    EXPECT_EQ(TheirReading(WriteSaveStream(tree), false), expected) << t.name;
    EXPECT_EQ(TheirReading(FixtureBytes(tree), true), expected) << t.name;
  }
}

TEST_F(SaveInteropTest, SharedObjectsStayShared) {
  Ref("write-case shared-level " + Quote(m_dir / "shared.save"));
  const auto theirs = ReadBytes(m_dir / "shared.save");
  GameSave read;
  NrbfReadError error;
  ASSERT_TRUE(ReadSaveStream(theirs, read, error)) << error.ToString();
  const auto& scenes = read.savedGames.at(0)->savedScenes;
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0]->savedLevels.at(1).get(), scenes[1]->savedLevels.at(0).get());
  // Written back, the one level is one record again: the same bytes, and one object for their reader.
  EXPECT_EQ(FixtureBytes(read), theirs);
  WriteBytes(m_dir / "ours.save", WriteSaveStream(read));
  std::string shared = Ref("shared " + Quote(m_dir / "ours.save"));
  EXPECT_EQ(shared, "1\n");
}

TEST_F(SaveInteropTest, OurReaderLoadsTheirOtherShapes) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      // One string object as a game id and two scene ids: written once, then referred back to.
      {"dup-string",
       R"({"savedGames":[{"id":"DUP","starEarned":1,"savedScenes":[{"id":"DUP","savedLevels":[{"id":1,"highestScore":5,"highestStartNumber":1}]},{"id":"DUP","savedLevels":[]}]}]})"},
      // Lists made with capacities 1, 16 and 300.
      {"capacity",
       R"({"savedGames":[{"id":"C","starEarned":0,"savedScenes":[{"id":"S","savedLevels":[{"id":1,"highestScore":1,"highestStartNumber":1},{"id":2,"highestScore":2,"highestStartNumber":2}]}]}]})"},
      // A null id and a null level list read as empty ones.
      {"null-members", R"({"savedGames":[{"id":"","starEarned":4,"savedScenes":[{"id":"N","savedLevels":[]}]}]})"},
  };
  for (const auto& c : cases) {
    Ref(std::string("write-case ") + c.name + " " + Quote(m_dir / "case.save"));
    GameSave read;
    NrbfReadError error;
    ASSERT_TRUE(ReadSaveStream(ReadBytes(m_dir / "case.save"), read, error)) << c.name << ": " << error.ToString();
    EXPECT_EQ(nlohmann::json::parse(Json(read)), nlohmann::json::parse(c.expected)) << c.name;
    EXPECT_EQ(TheirReading(WriteSaveStream(read), false), nlohmann::json::parse(c.expected)) << c.name;
  }
}

}  // namespace
}  // namespace tb
