// The settings panel's Export and Import: the progress and settings leave the game as one file, come
// back into an empty data folder, and a file that is not a sound copy of them changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "config/game_configurations.h"
#include "engine/platform/prefs.h"
#include "engine/platform/user_files.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_state_manager.h"
#include "persistence/game_setting.h"
#include "persistence/locale_manager.h"
#include "persistence/nrbf_writer.h"
#include "persistence/progress_file.h"
#include "persistence/save_json.h"
#include "persistence/save_manager.h"
#include "scenes/ui_kit.h"
#include "scenes/ui_panels.h"
#include "screens/game_setting_controller.h"
#include "screens/select_game_scene_and_level.h"
#include "support/case_name.h"
#include "support/config_support.h"
#include "support/file_bytes.h"
#include "support/fresh_run.h"
#include "support/shipped_game.h"
#include "support/ui_support.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// Where the desktop's "download folder" is for a test: beside the data folder, so wiping the data
// folder keeps it.
class ProgressFolder {
 public:
  // Starts from an empty folder even if an earlier run left files behind, then points UserFiles at
  // it. The name is the data folder's with .downloads appended, which makes it a sibling and not a
  // child.
  explicit ProgressFolder(const fs::path& dataDir) : path_(dataDir.string() + ".downloads") {
    fs::remove_all(path_);
    fs::create_directories(path_);
    UserFiles::SetFolder(path_);
  }
  ~ProgressFolder() {
    // The error_code form does not throw on a file system error, which matters in a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // The name a first export gets, and the file Import reads in these tests.
  fs::path file() const { return path_ / kProgressFileName; }

 private:
  fs::path path_;
};

std::string Text(const char* key) { return LocaleManager::GetLocalizedString(key); }

std::string ReadFileBytes(const fs::path& path) {
  const std::vector<std::uint8_t> b = test::ReadBytes(path);
  return {b.begin(), b.end()};
}

void WriteFileBytes(const fs::path& path, const std::string& text) {
  test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The save file's bytes of one game (`gameId`) with two levels of scene `sceneId` played and 5 stars.
std::string OtherGameSaveBytes(const std::string& gameId, const std::string& sceneId) {
  GameSave tree;
  auto game = std::make_shared<SavedGame>();
  game->id = gameId;
  // Equals the 3 and 2 stars of the two levels below, which keeps the balance within what the
  // levels can have given.
  game->starEarned = 5;
  auto scene = std::make_shared<SavedScene>();
  scene->id = sceneId;
  scene->savedLevels = {std::make_shared<SavedLevel>(SavedLevel{1, 20, 3}),
                        std::make_shared<SavedLevel>(SavedLevel{2, 11, 2})};
  game->savedScenes.push_back(scene);
  tree.savedGames.push_back(game);
  std::vector<std::uint8_t> bytes;
  std::string error;
  // EXPECT and not ASSERT, because gtest's ASSERT returns without a value and cannot be used in a
  // function that returns one. A caller that must not go on without the bytes checks HasFailure
  // itself.
  EXPECT_TRUE(WriteReadableSaveStream(tree, bytes, error)) << error;
  return {bytes.begin(), bytes.end()};
}

// The whole game, from the selection screen: Export, a new device (an empty data folder), Import.
class ProgressRoundTripTest : public test::FreshRun {
 protected:
  void Boot() {
    test::BootShippedGame(dataDir());
    // A fatal failure ends only the function it occurs in, so Boot stops here and each test asks
    // again after calling Boot.
    if (HasFatalFailure()) return;
    // Named again after every boot, so that the transfers use the test's folder whatever the boot
    // has set.
    UserFiles::SetFolder(folder_->path());
    ToSelection();
  }
  void ToSelection() {
    // Bounded, so a game that never gets there fails at the check below and does not hang the run.
    // While the intro is on, the skip button is tapped after each step that finds it visible.
    for (int i = 0; i < 1500 && GameStateManager::Instance()->m_gameState() != WAITNG_FOR_SELECTING_SCENE_AND_LEVEL;
         ++i) {
      Step();
      if (GameStateManager::Instance()->m_gameState() == WATING_FOR_GAME_INTRO)
        if (SceneObject* skip = World::Find("SkipButton"); skip && skip->activeInHierarchy())
          test::TapAt(Ui::RectOf(skip).center());
    }
    ASSERT_EQ(GameStateManager::Instance()->m_gameState(), WAITNG_FOR_SELECTING_SCENE_AND_LEVEL);
    Step(10);
  }
  // Taps the button found by its name, on the selection screen as well as in the pause menu.
  // Returns null when there is no button or no panel; the failure is already recorded then, but
  // the caller must still check before using the result.
  GameSettingController* OpenSettings() {
    SceneObject* button = World::Find("SettingButton");
    EXPECT_NE(button, nullptr);
    if (!button) return nullptr;
    test::TapAt(Ui::RectOf(button).center());
    auto* s = World::FindObjectOfType<GameSettingController>();
    EXPECT_TRUE(s && s->object()->activeInHierarchy());
    return s;
  }
  // This game's progress in its first scene, saved to the data folder: `levels` and `stars` to spend.
  static void SaveProgress(std::initializer_list<SavedLevel> levels, int stars) {
    const auto& cfg = GameConfigurations::Instance().game_config;
    SaveManager& save = SaveManager::Instance();
    // The levels come first: adding one creates the game's entry, and GetGame gives null for a
    // game that was never saved. On a fresh save the list must therefore not be empty.
    for (const SavedLevel& level : levels)
      save.AddLevel(cfg->GameId, cfg->Game_Scenes[0].Id, std::make_shared<SavedLevel>(level));
    save.GetGame(cfg->GameId)->starEarned = stars;
    ASSERT_TRUE(save.SaveToFile());
  }
  static std::string StarTotalShown() {
    auto* screen = World::FindObjectOfType<SelectGameSceneAndLevel>();
    // Gives an empty text when the screen or its label is missing, so the comparison fails without
    // a null access.
    return screen && screen->m_starTotal ? screen->m_starTotal->text : "";
  }
  // Created by each test before Boot, which uses it, and kept through Restart, so an exported file
  // is still there for the second device.
  std::unique_ptr<ProgressFolder> folder_;
};

TEST_F(ProgressRoundTripTest, ExportThenImportIntoAnEmptyDataFolderBringsTheProgressAndSettingsBack) {
  folder_ = std::make_unique<ProgressFolder>(dataDir());
  Boot();
  if (HasFatalFailure()) return;
  SaveProgress({{1, 9, 3}, {2, 4, 1}}, 4);
  if (HasFatalFailure()) return;
  // Taken before anything is exported. The imported tree and the one read back after a relaunch
  // are both compared with this text, levels included.
  const std::string tree = SaveTreeToJson(SaveManager::Instance().GetGameSave());

  GameSettingController* settings = OpenSettings();
  ASSERT_NE(settings, nullptr);
  // Volume and switch are moved away from their starting values, so the checks after the import
  // can tell carried settings from defaults.
  test::SlideTo(settings->m_musicSlider.get(), 0.2f);
  test::Tap(settings->m_btnMusic.get());  // music off
  // Read back and not assumed, because the slide lands only near 0.2.
  const float musicVolume = GameSetting::Instance().m_musicVolume;
  test::Tap(settings->m_btnExport.get());
  ASSERT_TRUE(settings->m_transferBox->isShown());
  EXPECT_NE(settings->m_transferBox->m_txtMessage->text.find(folder_->file().string()), std::string::npos)
      << "the message says where the file is: " << settings->m_transferBox->m_txtMessage->text;
  ASSERT_TRUE(fs::exists(folder_->file()));
  test::Tap(settings->m_transferBox->m_okOnlyButton.get());
  EXPECT_FALSE(settings->m_transferBox->isShown());

  // A second export never replaces the first.
  const std::string first = ReadFileBytes(folder_->file());
  test::Tap(settings->m_btnExport.get());
  EXPECT_TRUE(fs::exists(folder_->path() / "tarrowby-progress-2.json"));
  EXPECT_EQ(ReadFileBytes(folder_->file()), first);

  // Another device: nothing in its data folder.
  ResetAllGlobalState();
  // Memory was reset just before and the disk is wiped here; if either kept the old progress, the
  // import would prove nothing.
  fs::remove_all(dataDir());
  fs::create_directories(dataDir());
  Restart();
  Boot();
  if (HasFatalFailure()) return;
  // Shows that the new device really starts without stars and with music on, before the import
  // changes both.
  EXPECT_EQ(StarTotalShown(), "0");
  EXPECT_TRUE(GameSetting::Instance().m_isMusicEnable);

  // Looked up again, since the earlier pointer belongs to a panel of the run that has ended.
  settings = OpenSettings();
  ASSERT_NE(settings, nullptr);
  test::Tap(settings->m_btnImport.get());
  ASSERT_TRUE(settings->m_transferBox->isShown());
  // The 4 comes from the picked file, as this device has 0 stars of its own.
  EXPECT_EQ(settings->m_transferBox->m_txtMessage->text,
            LocaleManager::ReplaceSymbolByValue(Text("TEXT_PROGRESS_CONFIRM"), "%star", "4"));
  test::Tap(settings->m_transferBox->m_yesButton.get());
  Step();
  ASSERT_TRUE(settings->m_transferBox->isShown());
  EXPECT_EQ(settings->m_transferBox->m_txtMessage->text,
            LocaleManager::ReplaceSymbolByValue(Text("TEXT_PROGRESS_IMPORTED"), "%star", "4"));
  EXPECT_FALSE(GameSetting::Instance().m_isMusicEnable) << "the settings came along";
  EXPECT_FLOAT_EQ(GameSetting::Instance().m_musicVolume, musicVolume);
  test::Tap(settings->m_transferBox->m_okOnlyButton.get());
  ToSelection();
  EXPECT_EQ(StarTotalShown(), "4") << "the selection screen is built again from the imported progress";
  EXPECT_EQ(SaveTreeToJson(SaveManager::Instance().GetGameSave()), tree);

  // And the files hold it: a relaunch reads the same.
  Restart();
  // Loaded explicitly, so the tree compared next comes from the disk and not from the copy the
  // import left in memory.
  SaveManager::Instance().LoadFromFile();
  EXPECT_EQ(SaveTreeToJson(SaveManager::Instance().GetGameSave()), tree);
  EXPECT_EQ(Prefs::GetInt(GameSetting::KEY_MUSIC_ENABLE, -1), 0);
  EXPECT_FLOAT_EQ(Prefs::GetFloat(GameSetting::KEY_MUSIC_VOLUME, -1), musicVolume);
}

// From a level's pause menu: the import leaves the level for the selection screen, which shows the
// imported stars.
TEST_F(ProgressRoundTripTest, AnImportFromThePauseMenuLeavesTheLevelForTheSelectionScreen) {
  folder_ = std::make_unique<ProgressFolder>(dataDir());
  Boot();
  if (HasFatalFailure()) return;
  GameSave tree;
  auto game = std::make_shared<SavedGame>();
  game->id = GameConfigurations::Instance().game_config->GameId;
  game->starEarned = 2;
  auto scene = std::make_shared<SavedScene>();
  scene->id = GameConfigurations::Instance().game_config->Game_Scenes[0].Id;
  scene->savedLevels = {std::make_shared<SavedLevel>(SavedLevel{1, 15, 2})};
  game->savedScenes.push_back(scene);
  tree.savedGames.push_back(game);
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteReadableSaveStream(tree, bytes, error)) << error;
  // Built by hand with an empty settings table, so no export is needed and only progress is
  // brought in.
  WriteFileBytes(folder_->file(), WriteProgressFile(std::string(bytes.begin(), bytes.end()), {}));

  SceneObject* level = World::FindWithTag("LevelButton");
  ASSERT_NE(level, nullptr);
  test::TapAt(Ui::RectOf(level).center());
  // Allows up to 600 steps to get through what comes before play; the check after the loop fails
  // if that was not enough.
  for (int i = 0; i < 600 && GameStateManager::Instance()->m_gameState() != GAME_PLAY; ++i) Step();
  ASSERT_EQ(GameStateManager::Instance()->m_gameState(), GAME_PLAY);
  Step(5);
  test::TapAt(Ui::RectOf(World::Find("MenuButton")).center());
  Step(2);
  // The level's pause menu is open now, so this goes through the menu's way into the settings.
  GameSettingController* settings = OpenSettings();
  ASSERT_NE(settings, nullptr);
  test::Tap(settings->m_btnImport.get());
  test::Tap(settings->m_transferBox->m_yesButton.get());
  Step();
  ASSERT_TRUE(settings->m_transferBox->isShown());
  test::Tap(settings->m_transferBox->m_okOnlyButton.get());
  // If OK left the game in the level, the selection state would never come and ToSelection would
  // fail.
  ToSelection();
  EXPECT_EQ(StarTotalShown(), "2");
  EXPECT_EQ(SaveTreeToJson(SaveManager::Instance().GetGameSave()), SaveTreeToJson(tree));
}

// A progress file whose save holds only another game's progress (another GameId): taking it would
// give up this game's progress for none, so it is refused and nothing changes.
TEST_F(ProgressRoundTripTest, AFileHoldingOnlyAnotherGamesProgressIsRefused) {
  folder_ = std::make_unique<ProgressFolder>(dataDir());
  Boot();
  if (HasFatalFailure()) return;
  const std::string gameId = GameConfigurations::Instance().game_config->GameId;
  const std::string sceneId = GameConfigurations::Instance().game_config->Game_Scenes[0].Id;
  SaveProgress({{1, 9, 3}}, 3);
  if (HasFatalFailure()) return;
  // Raw bytes and not a parsed tree, so even a rewrite with the same content in another order
  // would show.
  const std::string saveBefore = ReadFileBytes(SaveManager::FilePath());

  // The suffix makes sure the id cannot match the real one, while the scene id is a real one: the
  // refusal must rest on the game id alone.
  WriteFileBytes(folder_->file(), WriteProgressFile(OtherGameSaveBytes(gameId + "-other", sceneId), {}));
  // HasFailure, since OtherGameSaveBytes reports with EXPECT, which HasFatalFailure does not
  // count.
  if (HasFailure()) return;

  GameSettingController* settings = OpenSettings();
  ASSERT_NE(settings, nullptr);
  test::Tap(settings->m_btnImport.get());
  ASSERT_TRUE(settings->m_transferBox->isShown());
  EXPECT_EQ(settings->m_transferBox->m_txtMessage->text, Text("TEXT_PROGRESS_REFUSED_OTHER_GAME"));
  EXPECT_TRUE(settings->m_transferBox->m_okOnlyButton->object()->activeInHierarchy()) << "no question: only OK";
  test::Tap(settings->m_transferBox->m_okOnlyButton.get());
  // Gives a late import the chance to show itself before the files are compared.
  Step(2);
  EXPECT_EQ(ReadFileBytes(SaveManager::FilePath()), saveBefore);
  EXPECT_EQ(SaveManager::Instance().GetGame(gameId)->starEarned, 3);
}

// The panel alone over a canvas, with progress and settings already saved.
class ProgressRefusalTest : public test::FreshRun {
 protected:
  // FreshRun goes first because the folder is named after its data folder. Progress and settings
  // are both written to disk, so the tests have two files to compare byte by byte, and the panel
  // is left open for the tap on Import.
  void SetUp() override {
    FreshRun::SetUp();
    folder_ = std::make_unique<ProgressFolder>(dataDir());
    WireServices(Options{});
    LocaleManager::Init();
    GameStateManager::Instance();
    SaveManager& save = SaveManager::Instance();
    save.AddLevel("g", "s", std::make_shared<SavedLevel>(SavedLevel{1, 7, 2}));
    save.GetGame("g")->starEarned = 2;
    ASSERT_TRUE(save.SaveToFile());
    GameSetting::Instance().m_soundVolume = 0.3f;
    GameSetting::Instance().SaveSetting();
    World::BeginDeferAwake();
    SceneObject* canvas = ui::Canvas("Canvas");
    settings = panels::BuildSettingsPanel(canvas);
    World::EndDeferAwake();
    settings->Show();
    Step();
  }
  std::unique_ptr<ProgressFolder> folder_;
  GameSettingController* settings = nullptr;
};

// A sound export of a game's progress and a few settings, for the cases to spoil.
std::string GoodFile() {
  // The game id and the music switch differ from what SetUp leaves behind, so either one taken by
  // mistake can be seen.
  return WriteProgressFile(OtherGameSaveBytes("other", "a"), {{"music_enable", 0}, {"music_volumn", 0.7f}});
}

// Changes the first match only. A text that is not found counts as a failure, for otherwise a
// change in the written format would leave the file good and the case would spoil nothing.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The save part of GoodFile with one byte of its stream changed (a length that runs past the end).
std::string WithDamagedSave() {
  const std::string good = GoodFile();
  ProgressContent c;
  ProgressReadError e;
  EXPECT_TRUE(ReadProgressFile(good, c, e)) << e.detail;
  std::string bytes = c.saveBytes;
  // Half of the stream is dropped and the rest wrapped into a well-formed file again. The JSON and
  // the base64 are then valid, and only reading the save itself can find the damage.
  bytes.resize(bytes.size() / 2);
  return WriteProgressFile(bytes, c.prefs);
}

struct RefusalCase {
  const char* name;
  // A function and not a string, so the file is built when the case runs and not during static
  // initialisation. Lambdas without captures convert to it.
  std::string (*file)();  // null: no file at all
  const char* messageKey;
};

// The picture states its length of 16 because its bytes contain zeros, at which a plain C string
// would end. The huge file stays valid JSON, as trailing spaces are allowed, so only its size can
// refuse it. Version 2 is reported as newer, while 0 counts as damage.
const RefusalCase kRefusals[] = {
    {"no file", nullptr, "TEXT_PROGRESS_NO_FILE"},
    {"cut short", [] { return GoodFile().substr(0, GoodFile().size() / 2); }, "TEXT_PROGRESS_REFUSED_DAMAGED"},
    {"foreign JSON", [] { return std::string(R"({"savedGames": []})"); }, "TEXT_PROGRESS_REFUSED_FOREIGN"},
    {"a picture", [] { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16); }, "TEXT_PROGRESS_REFUSED_FOREIGN"},
    {"save bytes damaged", WithDamagedSave, "TEXT_PROGRESS_REFUSED_DAMAGED"},
    {"save not base64", [] { return Replaced(GoodFile(), "\"save\": \"", "\"save\": \"*"); },
     "TEXT_PROGRESS_REFUSED_DAMAGED"},
    {"newer version", [] { return Replaced(GoodFile(), "\"version\": 1", "\"version\": 2"); },
     "TEXT_PROGRESS_REFUSED_NEWER"},
    {"version never written", [] { return Replaced(GoodFile(), "\"version\": 1", "\"version\": 0"); },
     "TEXT_PROGRESS_REFUSED_DAMAGED"},
    {"settings damaged", [] { return Replaced(GoodFile(), "\"music_enable\": 0", "\"music_enable\": [0]"); },
     "TEXT_PROGRESS_REFUSED_DAMAGED"},
    {"huge", [] { return GoodFile() + std::string(kMaxProgressFileBytes, ' '); }, "TEXT_PROGRESS_REFUSED_TOO_LARGE"},
};

class ProgressRefusalCaseTest : public ProgressRefusalTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ProgressRefusalCaseTest, IsRefusedWithItsMessageAndNothingChanges) {
  const RefusalCase& c = GetParam();
  if (c.file) WriteFileBytes(folder_->file(), c.file());
  const std::string saveBefore = ReadFileBytes(SaveManager::FilePath());
  const std::string prefsBefore = ReadFileBytes(dataDir() / Prefs::kFileName);
  // The tree in memory is kept beside the two files, since a refused import could change it
  // without writing anything.
  const std::string treeBefore = SaveTreeToJson(SaveManager::Instance().GetGameSave());

  test::Tap(settings->m_btnImport.get());
  ASSERT_TRUE(settings->m_transferBox->isShown());
  std::string expected = Text(c.messageKey);
  // A message that names the file holds %file, which stands for the full path.
  expected = LocaleManager::ReplaceSymbolByValue(expected, "%file", folder_->file().string());
  EXPECT_EQ(settings->m_transferBox->m_txtMessage->text, expected);
  EXPECT_TRUE(settings->m_transferBox->m_okOnlyButton->object()->activeInHierarchy()) << "no question: only OK";
  test::Tap(settings->m_transferBox->m_okOnlyButton.get());
  Step(2);

  EXPECT_EQ(ReadFileBytes(SaveManager::FilePath()), saveBefore);
  EXPECT_EQ(ReadFileBytes(dataDir() / Prefs::kFileName), prefsBefore);
  EXPECT_EQ(SaveTreeToJson(SaveManager::Instance().GetGameSave()), treeBefore);
  EXPECT_FLOAT_EQ(GameSetting::Instance().m_soundVolume, 0.3f);
  EXPECT_TRUE(settings->object()->activeInHierarchy()) << "the panel stays open";
}

INSTANTIATE_TEST_SUITE_P(Import, ProgressRefusalCaseTest, ::testing::ValuesIn(kRefusals), test::CaseName<RefusalCase>);

TEST_F(ProgressRefusalTest, CancellingTheQuestionChangesNothing) {
  // The file holds only the game called other, while g is the one saved. In this fixture, where
  // the shipped game is not booted, it still gets as far as the question.
  WriteFileBytes(folder_->file(), GoodFile());
  const std::string saveBefore = ReadFileBytes(SaveManager::FilePath());
  test::Tap(settings->m_btnImport.get());
  ASSERT_TRUE(settings->m_transferBox->m_noButton->object()->activeInHierarchy());
  test::Tap(settings->m_transferBox->m_noButton.get());
  Step(2);
  EXPECT_FALSE(settings->m_transferBox->isShown());
  EXPECT_EQ(ReadFileBytes(SaveManager::FilePath()), saveBefore);
  // An index of -1 means the game is not in the tree, so nothing was merged in memory either.
  EXPECT_EQ(SaveManager::Instance().FindGame("other"), -1);
}

// An accepted file whose save cannot be written (something stands where the new save file is
// written first): the settings already written are put back, the panel says so, nothing changes.
TEST_F(ProgressRefusalTest, AnImportThatCannotBeWrittenPutsTheSettingsBackAndSaysSo) {
  WriteFileBytes(folder_->file(), GoodFile());
  const std::string saveBefore = ReadFileBytes(SaveManager::FilePath());
  const std::string prefsBefore = ReadFileBytes(dataDir() / Prefs::kFileName);
  // A directory of this name cannot be opened as a file for writing, so the save fails while the
  // preferences can still be written.
  fs::create_directories(dataDir() / "save_file.save.tmp");
  test::Tap(settings->m_btnImport.get());
  test::Tap(settings->m_transferBox->m_yesButton.get());
  Step();
  ASSERT_TRUE(settings->m_transferBox->isShown());
  EXPECT_EQ(settings->m_transferBox->m_txtMessage->text, Text("TEXT_PROGRESS_IMPORT_FAILED"));
  EXPECT_EQ(ReadFileBytes(SaveManager::FilePath()), saveBefore);
  EXPECT_EQ(ReadFileBytes(dataDir() / Prefs::kFileName), prefsBefore);
  EXPECT_EQ(SaveManager::Instance().FindGame("other"), -1);
  EXPECT_FLOAT_EQ(GameSetting::Instance().m_soundVolume, 0.3f);
  EXPECT_TRUE(GameSetting::Instance().m_isMusicEnable) << "the file's music_enable 0 was not taken";
}

TEST_F(ProgressRefusalTest, TheBackKeyAnswersThePanelsMessageBeforeClosingThePanel) {
  test::Tap(settings->m_btnImport.get());  // no file: a message
  ASSERT_TRUE(settings->m_transferBox->isShown());
  // The first press answers the open message; the second finds none and closes the panel.
  settings->HandleBackKey();
  EXPECT_FALSE(settings->m_transferBox->isShown());
  EXPECT_TRUE(settings->object()->activeInHierarchy());
  settings->HandleBackKey();
  EXPECT_FALSE(settings->object()->activeInHierarchy());
}

// The web page's picker answers when the player has picked, which may be after the panel was
// closed: the answer is dropped, not kept in the closed panel to pop up at its next opening.
TEST_F(ProgressRefusalTest, AFilePickedAfterThePanelClosedIsNotAskedAboutLater) {
  // Plays a picker that answers late: the backend only stores the callback, and the test calls it
  // when it wants. The lambda holds this, so the destructor takes the backend out again before the
  // object goes.
  struct PickLater {
    UserFiles::Done pending;
    PickLater() {
      UserFiles::SetBackend({nullptr, [this](std::size_t, UserFiles::Done done) { pending = std::move(done); }});
    }
    ~PickLater() { UserFiles::SetBackend({}); }
  } picker;
  const std::string saveBefore = ReadFileBytes(SaveManager::FilePath());
  test::Tap(settings->m_btnImport.get());
  // Makes sure the tap reached the backend; calling an empty callback below would throw.
  ASSERT_TRUE(picker.pending);
  test::Tap(settings->m_btnClose.get());
  ASSERT_FALSE(settings->object()->activeInHierarchy());
  // A successful pick with a good file, so the closed panel is the only reason to drop it.
  UserFileOutcome picked;
  picked.kind = UserFileOutcome::kDone;
  picked.where = kProgressFileName;
  picked.bytes = GoodFile();
  picker.pending(picked);
  Step(2);
  // Reopening is the moment at which a kept answer would show its question.
  settings->Show();
  Step(2);
  EXPECT_FALSE(settings->m_transferBox->isShown()) << "no question the player did not just ask for";
  EXPECT_EQ(ReadFileBytes(SaveManager::FilePath()), saveBefore);
}

// The format itself: what is written is read back as it was, the settings' kinds and float bits too,
// for save streams of every length modulo three (each way base64 ends).
TEST(ProgressFileTest, AWrittenFileReadsBackTheSameSaveBytesAndSettings) {
  // One entry for each kind that could change on its way through text: 0.1f must keep its exact
  // bits, 1.0f must not come back as the integer 1, and the string holds letters outside ASCII.
  const PrefsTable prefs{{"i", -5}, {"f", 0.1f}, {"whole", 1.0f}, {"s", std::string("d\xc3\xa9j\xc3\xa0")}};
  // Each id is one byte longer than the one before, which shifts the length of the stream. Base64
  // ends with no, one or two padding characters, depending on the remainder modulo three.
  for (const char* id : {"o", "ot", "oth"}) {
    GameSave tree;
    auto game = std::make_shared<SavedGame>();
    game->id = id;
    tree.savedGames.push_back(game);
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteReadableSaveStream(tree, bytes, error)) << error;
    const std::string save(bytes.begin(), bytes.end());
    const std::string file = WriteProgressFile(save, prefs);
    // Parsed by the JSON library and not by ReadProgressFile, so a mistake shared by writer and
    // reader would still show in these two fields.
    const nlohmann::json j = nlohmann::json::parse(file);
    EXPECT_EQ(j["format"], "tarrowby-progress");
    EXPECT_EQ(j["version"], 1);
    ProgressContent c;
    ProgressReadError e;
    ASSERT_TRUE(ReadProgressFile(file, c, e)) << e.detail;
    EXPECT_EQ(c.saveBytes, save);
    EXPECT_EQ(c.prefs, prefs);
    // Writing what was read gives the same text again, so nothing is lost or reordered on the way.
    EXPECT_EQ(WriteProgressFile(c.saveBytes, c.prefs), file);
  }
  ProgressContent c;
  ProgressReadError e;
  ASSERT_TRUE(ReadProgressFile(GoodFile(), c, e)) << e.detail;
  // This is 3 + 2 from the two levels OtherGameSaveBytes adds, the same as its starEarned.
  EXPECT_EQ(c.TotalStars(), 5);
}

}  // namespace
}  // namespace tb
