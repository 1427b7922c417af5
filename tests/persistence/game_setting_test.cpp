// User settings: read rules of the stored switches, what reaches the store and the sound layer, when.
#include "persistence/game_setting.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/prefs_json.h"
#include "prefs_test_support.h"

namespace tb {
namespace {

// One call to the sink, kept as a value, so a test can compare a whole vector and check the
// number, order and contents of the pushes at once.
struct Pushed {
  bool musicEnable;
  bool soundEnable;
  float musicVolume;
  float soundVolume;
  bool operator==(const Pushed&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of Pushed; without it a failed comparison would print raw bytes. Switches show as 1 or 0.
std::ostream& operator<<(std::ostream& out, const Pushed& p) {
  return out << "(music " << p.musicEnable << ", sound " << p.soundEnable << ", music volume " << p.musicVolume
             << ", sound volume " << p.soundVolume << ")";
}

// Records what the settings push.
class RecordingSink : public ISoundSettingsSink {
 public:
  void UpdateSettingInfo(bool musicEnable, bool soundEnable, float musicVolume, float soundVolume) override {
    pushes.push_back({musicEnable, soundEnable, musicVolume, soundVolume});
  }

  std::vector<Pushed> pushes;
};

// Puts a recording sink behind the GameSetting singleton for the length of a test. Tests that need
// stored values write the store file first and call Instance() afterwards, since the first
// Instance() is what loads the store and pushes.
class GameSettingTest : public testing::TempDataFolderTest {
 protected:
  void SetUp() override {
    TempDataFolderTest::SetUp();
    // Registered before a test's first Instance(), because that call already pushes; a later
    // registration would miss it.
    GameSetting::SetSoundSink(&m_sink);
  }
  void TearDown() override {
    // The sink is a member of this fixture and dies with it, while the registered pointer is held
    // outside and would dangle.
    GameSetting::SetSoundSink(nullptr);
    TempDataFolderTest::TearDown();
  }

  // Writes a store file as an earlier run would have left it.
  void StoreFile(const PrefsTable& table) { WriteText(PrefsFile(), SerializePrefs(table)); }

  // ASSERT_ macros need a void function, so a parse error is only recorded here and the caller
  // goes on with an empty table; a following at() then throws, which GoogleTest also counts as a
  // failure.
  PrefsTable StoredFile() const {
    std::string error;
    auto table = ParsePrefsJson(ReadText(PrefsFile()), &error);
    EXPECT_TRUE(table) << error;
    return table.value_or(PrefsTable{});
  }

  // Stays registered across Restart(), so pushes of the simulated next run land in the same vector
  // as those of the first.
  RecordingSink m_sink;
};

TEST_F(GameSettingTest, AnEmptyStoreGivesTheDefaultsAndPushesThemOnce) {
  GameSetting& setting = GameSetting::Instance();
  EXPECT_TRUE(setting.m_isMusicEnable);
  EXPECT_TRUE(setting.m_isSoundEnable);
  EXPECT_EQ(setting.m_musicVolume, 0.5f);
  EXPECT_EQ(setting.m_soundVolume, 0.5f);
  EXPECT_FALSE(setting.IsSkipTutorial());
  EXPECT_EQ(m_sink.pushes, (std::vector<Pushed>{{true, true, 0.5f, 0.5f}}));

  EXPECT_EQ(&GameSetting::Instance(), &setting);
  EXPECT_EQ(m_sink.pushes.size(), 1u) << "a later Instance() neither reloads nor pushes";
  EXPECT_FALSE(std::filesystem::exists(PrefsFile())) << "reading writes nothing";
}

struct SwitchCase {
  const char* key;
  int stored;
  bool expected;
};

class GameSettingSwitchTest : public GameSettingTest, public ::testing::WithParamInterface<SwitchCase> {};

// Maps a key to its field. A key other than the music and sound ones falls through to the tutorial
// switch, so a fourth switch in the case list needs its own branch here.
bool SwitchField(const GameSetting& s, const std::string& key) {
  if (key == GameSetting::KEY_MUSIC_ENABLE) return s.m_isMusicEnable;
  if (key == GameSetting::KEY_SOUND_ENABLE) return s.m_isSoundEnable;
  return s.m_isSkipTutorial;
}

// For the music and sound switches, whose default is on, a stored 2 or -1 giving false shows that
// the value was read and refused, not skipped. The tutorial switch is off by default, so there the
// stored 1 is the telling case.
TEST_P(GameSettingSwitchTest, OnlyAStoredOneReadsAsOn) {
  const SwitchCase& c = GetParam();
  StoreFile({{c.key, c.stored}});
  EXPECT_EQ(SwitchField(GameSetting::Instance(), c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(GameSetting, GameSettingSwitchTest,
                         ::testing::Values(SwitchCase{"music_enable", 1, true}, SwitchCase{"music_enable", 0, false},
                                           SwitchCase{"music_enable", 2, false}, SwitchCase{"music_enable", -1, false},
                                           SwitchCase{"sound_enable", 1, true}, SwitchCase{"sound_enable", 0, false},
                                           SwitchCase{"sound_enable", 2, false}, SwitchCase{"sound_enable", -1, false},
                                           SwitchCase{"skip_tutorial", 1, true}, SwitchCase{"skip_tutorial", 0, false},
                                           SwitchCase{"skip_tutorial", 2, false},
                                           SwitchCase{"skip_tutorial", -1, false}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the minus sign is spelt out: music_enable with -1 becomes
                           // music_enable_minus1.
                           return std::string(info.param.key) + "_" + (info.param.stored < 0 ? "minus" : "") +
                                  std::to_string(info.param.stored < 0 ? -info.param.stored : info.param.stored);
                         });

TEST_F(GameSettingTest, AStoredTwoIsWrittenBackAsZero) {
  StoreFile({{"music_enable", 2}});
  GameSetting::Instance().SaveSetting();
  EXPECT_EQ(StoredFile().at("music_enable"), PrefValue(0));
}

struct VolumeCase {
  const char* name;
  float music, sound;  // stored
  float musicRead, soundRead;
  int warnings;
};

class GameSettingVolumeTest : public GameSettingTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(GameSettingVolumeTest, StoredValuesArePushedAsReadWithVolumesKeptWithinZeroToOne) {
  const VolumeCase& c = GetParam();
  StoreFile({{"music_enable", 0}, {"sound_enable", 1}, {"music_volumn", c.music}, {"sound_volumn", c.sound}});
  Log::ClearCaptured();
  const GameSetting& setting = GameSetting::Instance();
  EXPECT_EQ(setting.m_musicVolume, c.musicRead);
  EXPECT_EQ(setting.m_soundVolume, c.soundRead);
  EXPECT_EQ(m_sink.pushes, (std::vector<Pushed>{{false, true, c.musicRead, c.soundRead}}));
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), c.warnings);
}

// Music 7.5 becomes 1 and sound -1 becomes 0, with two warnings. The float nearest to 1.0000001 is
// about 1.00000012, the next one above 1, so even the smallest excess is cut to 1 and warned
// about, while the limits 0 and 1 themselves pass silently.
INSTANTIATE_TEST_SUITE_P(GameSetting, GameSettingVolumeTest,
                         ::testing::Values(VolumeCase{"WithinRange", 0.25f, 1.0f, 0.25f, 1.0f, 0},
                                           VolumeCase{"OneAboveOneBelow", 7.5f, -1.0f, 1.0f, 0.0f, 2},
                                           VolumeCase{"FarOutside", -1e30f, 3.4e38f, 0.0f, 1.0f, 2},
                                           VolumeCase{"JustAboveOne", 0.0f, 1.0000001f, 0.0f, 1.0f, 1}),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

TEST_F(GameSettingTest, AKeyStoredAsTheOtherNumberKindLeavesItsField) {
  // Hand-edited files may hold 1 where a float belongs; the field keeps its value instead of 0.
  StoreFile({{"music_volumn", 1}, {"music_enable", 1.0f}});
  const GameSetting& setting = GameSetting::Instance();
  EXPECT_EQ(setting.m_musicVolume, 0.5f);
  EXPECT_TRUE(setting.m_isMusicEnable);
}

TEST_F(GameSettingTest, SetValueChangesMemoryOnly) {
  GameSetting& setting = GameSetting::Instance();
  m_sink.pushes.clear();
  setting.SetValue(false, false, 0.25f, 0.75f);
  EXPECT_FALSE(setting.m_isMusicEnable);
  EXPECT_FALSE(setting.m_isSoundEnable);
  EXPECT_EQ(setting.m_musicVolume, 0.25f);
  EXPECT_EQ(setting.m_soundVolume, 0.75f);
  EXPECT_TRUE(m_sink.pushes.empty());
  EXPECT_FALSE(Prefs::HasKey("music_enable"));
  EXPECT_FALSE(std::filesystem::exists(PrefsFile()));
}

// Two of the keys are stored. After SetValue(false, false, 0.1, 0.2) the reload restores music on
// and 0.9 from the store, while sound keeps false and 0.2; the single push then carries this
// mixture.
TEST_F(GameSettingTest, LoadSettingDiscardsSetValueForEveryStoredKeyOnly) {
  StoreFile({{"music_enable", 1}, {"music_volumn", 0.9f}});
  GameSetting& setting = GameSetting::Instance();
  setting.SetValue(false, false, 0.1f, 0.2f);
  m_sink.pushes.clear();

  setting.LoadSetting();
  EXPECT_TRUE(setting.m_isMusicEnable);
  EXPECT_EQ(setting.m_musicVolume, 0.9f);
  EXPECT_FALSE(setting.m_isSoundEnable) << "no stored key: the value from SetValue stays";
  EXPECT_EQ(setting.m_soundVolume, 0.2f);
  EXPECT_EQ(m_sink.pushes, (std::vector<Pushed>{{true, false, 0.9f, 0.2f}}));
}

TEST_F(GameSettingTest, SavedSettingsAreReadInTheNextRun) {
  GameSetting& setting = GameSetting::Instance();
  setting.SetValue(false, true, 0.3f, 0.8f);
  setting.m_isSkipTutorial = true;
  setting.SaveSetting();
  EXPECT_EQ(m_sink.pushes.back(), (Pushed{false, true, 0.3f, 0.8f})) << "saving pushes too";
  // Changed in memory only: the next run must read the saved values, not find this instance again.
  setting.SetValue(true, false, 0.9f, 0.1f);

  Restart();
  m_sink.pushes.clear();
  const GameSetting& next = GameSetting::Instance();
  EXPECT_FALSE(next.m_isMusicEnable);
  EXPECT_TRUE(next.m_isSoundEnable);
  EXPECT_EQ(next.m_musicVolume, 0.3f);
  EXPECT_EQ(next.m_soundVolume, 0.8f);
  EXPECT_TRUE(next.IsSkipTutorial());
  EXPECT_EQ(m_sink.pushes, (std::vector<Pushed>{{false, true, 0.3f, 0.8f}}));
}

TEST_F(GameSettingTest, SetValueWithoutSaveIsLostInTheNextRun) {
  GameSetting::Instance().SetValue(false, false, 0.1f, 0.1f);
  Restart();
  const GameSetting& next = GameSetting::Instance();
  EXPECT_TRUE(next.m_isMusicEnable);
  EXPECT_EQ(next.m_musicVolume, 0.5f);
}

TEST_F(GameSettingTest, SaveSettingWritesSwitchesAsIntsAndVolumesAsFloats) {
  GameSetting& setting = GameSetting::Instance();
  setting.SetValue(true, false, 1.0f, 0.0f);
  setting.SaveSetting();
  // Comparing the whole table also rules out extra keys. The number kind matters: a volume saved
  // as the integer 1 would be ignored by the next load, as
  // AKeyStoredAsTheOtherNumberKindLeavesItsField shows.
  EXPECT_EQ(StoredFile(), (PrefsTable{{"music_enable", 1},
                                      {"sound_enable", 0},
                                      {"skip_tutorial", 0},
                                      {"music_volumn", 1.0f},
                                      {"sound_volumn", 0.0f}}));
}

TEST_F(GameSettingTest, SaveSettingKeepsKeysItDoesNotOwn) {
  // LocaleManager keeps its choice under this key in the same store, so a save that rewrote the
  // file with just its own keys would lose the language.
  StoreFile({{"locale", 10}});
  GameSetting::Instance().SaveSetting();
  EXPECT_EQ(StoredFile().at("locale"), PrefValue(10));
}

TEST_F(GameSettingTest, SkipTutorialSavesAtOnce) {
  GameSetting::Instance().SkipTutorial(true);
  EXPECT_EQ(StoredFile().at("skip_tutorial"), PrefValue(1));
  // One push comes from the load in Instance() and one from the save that SkipTutorial performs.
  EXPECT_EQ(m_sink.pushes.size(), 2u);
}

TEST_F(GameSettingTest, WithoutASinkNothingIsPushedAndNothingBreaks) {
  GameSetting::SetSoundSink(nullptr);
  GameSetting::Instance().SaveSetting();
  EXPECT_TRUE(m_sink.pushes.empty());
  EXPECT_TRUE(std::filesystem::exists(PrefsFile()));
}

}  // namespace
}  // namespace tb
