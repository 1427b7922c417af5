// Language tables: the text format, loading and falling back to English, placeholders, the shipped
// text resources, and the platform's language enumeration.
#include "persistence/locale_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <vector>

#include "engine/platform/prefs.h"
#include "persistence/locale_text.h"
#include "prefs_test_support.h"

namespace tb {
namespace {

// ---- text format ----

struct EntryCase {
  const char* name;
  const char* text;
  std::map<std::string, std::string> expected;
};

class LocaleTextTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(LocaleTextTest, ReadsTheTable) { EXPECT_EQ(ParseLocaleText(GetParam().text).strings, GetParam().expected); }

// The first tab or equals sign splits the line, and later ones belong to the value: a tab before
// x=y leaves x=y whole. A trailing \n escape followed by spaces still gives a line break, so
// trimming has to come before the escape is expanded. Some literals are split in two because a C++
// hex escape takes in as many hex digits as follow, and the A of the key would count as one.
INSTANTIATE_TEST_SUITE_P(
    LocaleFormat, LocaleTextTest,
    ::testing::Values(EntryCase{"Equals", "A=Hello", {{"A", "Hello"}}}, EntryCase{"Tab", "A\tHello", {{"A", "Hello"}}},
                      EntryCase{"FurtherEqualsStayInTheValue", "A=x=y", {{"A", "x=y"}}},
                      EntryCase{"TabFirstThenEqualsInTheValue", "A\tx=y", {{"A", "x=y"}}},
                      EntryCase{"EqualsFirstThenTabInTheValue", "A=x\ty", {{"A", "x\ty"}}},
                      EntryCase{"SpacesAroundDropInsideStay", "  A  =  Level  complete \t", {{"A", "Level  complete"}}},
                      EntryCase{"UnicodeSpacesAreTrimmed",
                                "\xC2\xA0"
                                "A=\xE3\x80\x80x\xC2\xA0",
                                {{"A", "x"}}},
                      EntryCase{"EscapedLineBreak", "A=one\\ntwo", {{"A", "one\r\ntwo"}}},
                      EntryCase{"EscapedLineBreakAtTheEndSurvivesTrimming", "A=one\\n  ", {{"A", "one\r\n"}}},
                      EntryCase{"EveryEscapedLineBreak", "A=\\n\\n", {{"A", "\r\n\r\n"}}},
                      EntryCase{"BackslashWithoutNStays", "A=C:\\tmp\\", {{"A", "C:\\tmp\\"}}},
                      EntryCase{"SeparatorAtTheStartGivesAnEmptyKey", "=x", {{"", "x"}}},
                      EntryCase{"NothingAfterTheSeparatorGivesAnEmptyValue", "A=", {{"A", ""}}},
                      EntryCase{"LineWithoutSeparatorAddsNothing", "just text\nA=1", {{"A", "1"}}},
                      EntryCase{"WhiteSpaceOnlyLineAddsNothing", "   \nA=1", {{"A", "1"}}},
                      EntryCase{"NoCommentSyntax", "# note=1\n// B=2", {{"# note", "1"}, {"// B", "2"}}},
                      EntryCase{"Empty", "", {}}, EntryCase{"CrLf", "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
                      EntryCase{"LfCr", "A=1\n\rB=2", {{"A", "1"}, {"B", "2"}}},
                      EntryCase{"Lf", "A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
                      EntryCase{"EmptyLinesDropped", "\n\n\r\nA=1\n\n\n\rB=2\n", {{"A", "1"}, {"B", "2"}}},
                      EntryCase{"LoneCarriageReturnIsNoBreak", "A=x\ry", {{"A", "x\ry"}}},
                      EntryCase{"ByteOrderMarkSkipped",
                                "\xEF\xBB\xBF"
                                "A=1",
                                {{"A", "1"}}},
                      EntryCase{"Utf8Text", "PLAYER_NAME=Bạn", {{"PLAYER_NAME", "Bạn"}}}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST(LocaleTextDuplicates, TheFirstDefinitionCountsAndTheKeyIsReported) {
  // The second definition of A is dropped, the value first stays, and the key goes into
  // duplicateKeys, so a caller can report it without reading the text again.
  const LocaleText text = ParseLocaleText("A=first\nB=b\nA=second");
  EXPECT_EQ(text.strings.at("A"), "first");
  EXPECT_EQ(text.duplicateKeys, std::vector<std::string>{"A"});
}

// ---- the manager ----

class LocaleManagerTest : public testing::TempDataFolderTest {
 protected:
  // Replaces file access by a map in memory. The lambda captures this, so TearDown has to
  // unregister it before the fixture is destroyed.
  void SetUp() override {
    TempDataFolderTest::SetUp();
    LocaleManager::SetTextLoader([this](const std::string& path) -> std::optional<std::string> {
      // Recorded before the lookup, so failed requests are listed as well; a test can thus tell an
      // answer from memory from a repeated load.
      m_requested.push_back(path);
      auto it = m_resources.find(path);
      if (it == m_resources.end()) return std::nullopt;
      return it->second;
    });
  }
  void TearDown() override {
    // Loader and asset root are static and outlive the test, so both go back to their defaults
    // here; the root matters for the test that points it into its temporary folder.
    LocaleManager::SetTextLoader(nullptr);
    LocaleManager::SetAssetRoot("assets");
    TempDataFolderTest::TearDown();
  }

  // Vietnamese has no BOT_NAME, which is what lets a test see whether switching languages replaces
  // the table or merges into it.
  std::map<std::string, std::string> m_resources = {
      {"localization/English", "TEXT_MENU_SETTING=Settings\nBOT_NAME=Bot"},
      {"localization/Vietnamese", "TEXT_MENU_SETTING=Cài đặt"},
  };
  std::vector<std::string> m_requested;
};

TEST_F(LocaleManagerTest, BeforeInitThereIsNoLanguageAndEveryKeyIsEmpty) {
  EXPECT_FALSE(LocaleManager::CurrentLanguage());
  EXPECT_FALSE(LocaleManager::IsInitialized());
  EXPECT_EQ(LocaleManager::GetLocalizedString("TEXT_MENU_SETTING"), "");
  EXPECT_TRUE(m_requested.empty());
}

TEST_F(LocaleManagerTest, InitLoadsEnglishOnceWhateverTheStoredLocale) {
  Prefs::SetInt(LocaleManager::STR_LOCALIZATION_KEY, static_cast<int>(SystemLanguage::Vietnamese));
  LocaleManager::Init();
  EXPECT_TRUE(LocaleManager::IsInitialized());
  EXPECT_EQ(LocaleManager::CurrentLanguage(), "English");
  EXPECT_EQ(LocaleManager::GetLocalizedString("TEXT_MENU_SETTING"), "Settings");
  EXPECT_EQ(LocaleManager::CurrentLocalizationText(), m_resources["localization/English"]);
  EXPECT_EQ(m_requested, std::vector<std::string>{"localization/English"});

  LocaleManager::Init();
  EXPECT_EQ(m_requested.size(), 1u);
}

TEST_F(LocaleManagerTest, AMissingKeyGivesTheEmptyString) {
  LocaleManager::Init();
  EXPECT_EQ(LocaleManager::GetLocalizedString("NO_SUCH_KEY"), "");
}

TEST_F(LocaleManagerTest, WritingALanguageReplacesTheWholeTable) {
  LocaleManager::Init();
  LocaleManager::CurrentLanguage("Vietnamese");
  EXPECT_EQ(LocaleManager::CurrentLanguage(), "Vietnamese");
  EXPECT_EQ(LocaleManager::GetLocalizedString("TEXT_MENU_SETTING"), "Cài đặt");
  EXPECT_EQ(LocaleManager::GetLocalizedString("BOT_NAME"), "") << "nothing of English is left";
}

TEST_F(LocaleManagerTest, AbsentEmptyOrBlankNamesChangeNothing) {
  LocaleManager::Init();
  LocaleManager::CurrentLanguage("Vietnamese");
  m_requested.clear();
  // No value, an empty name and one of only white space are the three forms treated as no request.
  // The current language is Vietnamese beforehand, so a silent fallback to English would be
  // noticed.
  for (const std::optional<std::string>& name :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("   \t")}) {
    LocaleManager::CurrentLanguage(name);
  }
  EXPECT_EQ(LocaleManager::CurrentLanguage(), "Vietnamese");
  EXPECT_EQ(LocaleManager::GetLocalizedString("TEXT_MENU_SETTING"), "Cài đặt");
  EXPECT_TRUE(m_requested.empty());
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0);
}

TEST_F(LocaleManagerTest, ALanguageWithoutResourceFallsBackToEnglishWithTheWarning) {
  LocaleManager::Init();
  LocaleManager::CurrentLanguage("Vietnamese");
  Log::ClearCaptured();
  LocaleManager::CurrentLanguage("Klingon");
  EXPECT_TRUE(Logged(LogLevel::Warning, "Missing locale 'Klingon', loading English."));
  ASSERT_EQ(Log::Captured().size(), 1u);
  EXPECT_EQ(Log::Captured()[0].text, "Missing locale 'Klingon', loading English.");
  EXPECT_EQ(LocaleManager::CurrentLanguage(), "English");
  EXPECT_EQ(LocaleManager::GetLocalizedString("TEXT_MENU_SETTING"), "Settings");
}

TEST_F(LocaleManagerTest, TheNameIsUsedUntrimmedForTheResource) {
  LocaleManager::Init();
  LocaleManager::CurrentLanguage(" Vietnamese ");
  // Index 0 is the English request of Init(). White space decides only whether a name counts as
  // blank; otherwise it stays part of the path, so the padded name misses the Vietnamese resource
  // and falls back.
  EXPECT_EQ(m_requested.at(1), "localization/ Vietnamese ");
  EXPECT_EQ(Log::Captured().at(0).text, "Missing locale ' Vietnamese ', loading English.");
}

TEST_F(LocaleManagerTest, WithoutEnglishTheErrorIsLoggedAndTheOldTableStays) {
  LocaleManager::Init();
  LocaleManager::CurrentLanguage("Vietnamese");
  // Removed only now, with Vietnamese loaded, so the table that survives the failed fallback can
  // be recognised by its text.
  m_resources.erase("localization/English");
  Log::ClearCaptured();

  LocaleManager::CurrentLanguage("Klingon");
  ASSERT_EQ(Log::Captured().size(), 2u);
  EXPECT_EQ(Log::Captured()[0].level, LogLevel::Warning);
  EXPECT_EQ(Log::Captured()[0].text, "Missing locale 'Klingon', loading English.");
  EXPECT_EQ(Log::Captured()[1].level, LogLevel::Error);
  EXPECT_EQ(Log::Captured()[1].text, "Locale Language 'English' not found!");
  // After the double failure the three parts of the state differ: the name is already English, the
  // raw text is absent and the strings are still the Vietnamese ones. The name alone therefore
  // does not tell which table is in use.
  EXPECT_EQ(LocaleManager::CurrentLanguage(), "English");
  EXPECT_FALSE(LocaleManager::CurrentLocalizationText());
  EXPECT_EQ(LocaleManager::GetLocalizedString("TEXT_MENU_SETTING"), "Cài đặt");
}

TEST_F(LocaleManagerTest, InitWithoutEnglishLeavesAnEmptyTable) {
  m_resources.clear();
  LocaleManager::Init();
  EXPECT_TRUE(Logged(LogLevel::Error, "Locale Language 'English' not found!"));
  EXPECT_TRUE(LocaleManager::Strings().empty());
  EXPECT_TRUE(LocaleManager::IsInitialized());
}

TEST_F(LocaleManagerTest, ADuplicateKeyIsReportedWithTheResource) {
  m_resources["localization/English"] = "A=1\nA=2";
  LocaleManager::Init();
  EXPECT_EQ(LocaleManager::GetLocalizedString("A"), "1");
  EXPECT_TRUE(Logged(LogLevel::Warning, "localization/English: key 'A'"));
}

TEST_F(LocaleManagerTest, AnOverlongTextIsCutAtACharacterWithAWarning) {
  // The text grows by 3 bytes a round until it reaches 340 * 1024 = 348160, which makes 116054
  // rounds and 348162 bytes. The test relies on kMaxLocaleTextBytes being smaller than that.
  std::string huge;
  while (huge.size() < 340 * 1024) huge += "x\xC3\xA9";  // "xé": a cut may fall inside the two-byte é
  m_resources["localization/English"] = "TEXT_MENU_GAME_READY=" + huge + "\nBOT_NAME=Bot";
  LocaleManager::Init();
  const std::string text = LocaleManager::GetLocalizedString("TEXT_MENU_GAME_READY");
  EXPECT_LE(text.size(), kMaxLocaleTextBytes);
  // The lower bound keeps the cut close to the limit: backing up to a character boundary may cost
  // a few bytes, not a larger piece of the text.
  EXPECT_GE(text.size(), kMaxLocaleTextBytes - 3);
  EXPECT_EQ(text, huge.substr(0, text.size()));
  // 0xC3 is the lead byte of é; a text ending with it would have lost the byte that completes the
  // character and no longer be valid UTF-8.
  EXPECT_NE(static_cast<unsigned char>(text.back()), 0xC3) << "cut inside a character";
  EXPECT_EQ(LocaleManager::GetLocalizedString("BOT_NAME"), "Bot");
  EXPECT_TRUE(Logged(LogLevel::Warning, "localization/English: the text of key 'TEXT_MENU_GAME_READY' is " +
                                            std::to_string(huge.size()) + " bytes; cut to"));
}

TEST_F(LocaleManagerTest, SettingAnyLanguageByNameLoadsEnglishAndStoresIt) {
  LocaleManager::Init();
  LocaleManager::CurrentLanguage("Vietnamese");
  // The lookup by name gives English even for Vietnamese. The manager is on Vietnamese beforehand,
  // which makes the change visible.
  LocaleManager::SetCurrentLanguage("Vietnamese");
  EXPECT_EQ(LocaleManager::CurrentLanguage(), "English");
  EXPECT_EQ(LocaleManager::GetLocalizedString("TEXT_MENU_SETTING"), "Settings");
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0) << "English is loaded directly, not as a fallback";

  Restart();  // the choice was flushed to the file
  EXPECT_EQ(Prefs::GetInt(LocaleManager::STR_LOCALIZATION_KEY, -1), 10);
}

TEST_F(LocaleManagerTest, SettingALanguageValueLoadsItsNamedResource) {
  // Unlike the overload taking a name, this one keeps the language it is given. It also works
  // without a preceding Init().
  LocaleManager::SetCurrentLanguage(SystemLanguage::Vietnamese);
  EXPECT_EQ(LocaleManager::CurrentLanguage(), "Vietnamese");
  EXPECT_EQ(LocaleManager::GetLocalizedString("TEXT_MENU_SETTING"), "Cài đặt");
  // The key is written out rather than taken from STR_LOCALIZATION_KEY, so a changed spelling,
  // which would orphan stored choices, fails here.
  EXPECT_EQ(Prefs::GetInt("locale", -1), static_cast<int>(SystemLanguage::Vietnamese));
  EXPECT_EQ(LocaleManager::PlayerLanguage(), SystemLanguage::English) << "the stored value is never read back";
}

TEST_F(LocaleManagerTest, OnlyEnglishIsKnownByName) {
  EXPECT_EQ(LocaleManager::GetSystemLanguageFromName("English"), SystemLanguage::English);
  LocaleManager::Init();
  for (const char* name : {"English", "Vietnamese", "english", ""}) {
    EXPECT_EQ(LocaleManager::GetSystemLanguageFromName(name), SystemLanguage::English) << name;
  }
}

TEST_F(LocaleManagerTest, AResetReturnsToTheStateBeforeInit) {
  LocaleManager::Init();
  Restart();
  EXPECT_FALSE(LocaleManager::IsInitialized());
  EXPECT_FALSE(LocaleManager::CurrentLanguage());
  EXPECT_TRUE(LocaleManager::Strings().empty());
  LocaleManager::Init();
  // The loader set by the fixture survives the restart while the language state is dropped, so the
  // second Init() finds the same resources.
  EXPECT_EQ(LocaleManager::GetLocalizedString("BOT_NAME"), "Bot");
}

// The default loader reads files below the asset root and nothing outside it.
TEST_F(LocaleManagerTest, TheDefaultLoaderStaysInsideTheAssetRoot) {
  // A null loader selects the built-in one, which appends .txt to the resource path and looks
  // below the asset root.
  LocaleManager::SetTextLoader(nullptr);
  const std::filesystem::path root = dataDir() / "assets";
  LocaleManager::SetAssetRoot(root);
  WriteText(root / "localization" / "English.txt", "A=inside");
  WriteText(dataDir() / "secret.txt", "A=outside");

  LocaleManager::Init();
  EXPECT_EQ(LocaleManager::GetLocalizedString("A"), "inside");
  // From assets/localization the two steps up end in the data folder, where secret.txt really
  // exists. A loader that followed the path would yield "outside", so the check can't pass just
  // because a file is absent.
  LocaleManager::CurrentLanguage("../../secret");
  EXPECT_TRUE(Logged(LogLevel::Error, "outside the asset root"));
  EXPECT_EQ(LocaleManager::GetLocalizedString("A"), "inside");
  LocaleManager::CurrentLanguage("/" + (dataDir() / "secret").string());
  EXPECT_EQ(LocaleManager::GetLocalizedString("A"), "inside");
}

// ---- placeholders ----

struct ReplaceCase {
  const char* name;
  const char* original;
  const char* symbol;
  const char* value;
  const char* expected;
};

class ReplaceSymbolTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceSymbolTest, Replaces) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(LocaleManager::ReplaceSymbolByValue(c.original, c.symbol, c.value), c.expected);
}

// Scanning goes on behind the inserted value. In aaa the pair at the start becomes b, the single a
// left over no longer matches aa, and the result is ba. For the same reason replacing %a by %a%a
// ends after one step instead of finding its own output forever. An empty symbol would match at
// every position, so it leaves the text as it is.
INSTANTIATE_TEST_SUITE_P(Locale, ReplaceSymbolTest,
                         ::testing::Values(ReplaceCase{"One", "Score: %my_score / %target_score", "%my_score", "12",
                                                       "Score: 12 / %target_score"},
                                           ReplaceCase{"Every", "%star and %star", "%star", "3", "3 and 3"},
                                           ReplaceCase{"CaseSensitive", "%Star", "%star", "3", "%Star"},
                                           ReplaceCase{"ValueIsNotSearchedAgain", "%a", "%a", "%a%a", "%a%a"},
                                           ReplaceCase{"LeftToRightWithoutOverlap", "aaa", "aa", "b", "ba"},
                                           ReplaceCase{"ByNothing", "x%timey", "%time", "", "xy"},
                                           ReplaceCase{"Absent", "no placeholder", "%time", "5", "no placeholder"},
                                           ReplaceCase{"EmptySymbolChangesNothing", "abc", "", "x", "abc"},
                                           ReplaceCase{"EmptyOriginal", "", "%score", "1", ""}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- the shipped resources ----

// Every key the game looks up, with the placeholders its callers fill.
const std::map<std::string, std::set<std::string>>& KeyTable() {
  // Built on first use and kept until the program ends, so callers may hold the reference while
  // they loop. A new key needs its entry here as well as in both language files, or
  // ShippedLanguageTest fails.
  static const std::map<std::string, std::set<std::string>> table = {
      {"TEXT_MENU_GAME_READY", {}},
      {"TEXT_EXCHANGE_STAR_TO_CONTINUE", {"%star", "%time"}},
      {"TEXT_MENU_USE_STAR", {"%star"}},
      {"TEXT_MENU_USE_ONE_STAR", {"%star"}},
      {"TEXT_VIEW_ADS_TO_REACH_STAR", {"%score", "%star", "%time"}},
      {"TEXT_VIEW_ADS_TO_CONTINUE", {"%score", "%time"}},
      {"TEXT_MENU_VIEW_ADS", {}},
      {"TEXT_MENU_GIVEUP", {}},
      {"TEXT_MENU_NO_THANKS", {}},
      {"BOT_NAME", {}},
      {"PLAYER_NAME", {}},
      {"TEXT_LEVEL_COMPLETED", {}},
      {"TEXT_LEVEL_FAILED", {}},
      {"TEXT_RESULT_SCORE", {"%my_score", "%target_score"}},
      {"TEXT_RESULT_CHICKEN_GUNNER", {}},
      {"TEXT_RESULT_BEGINER_GUNNER", {}},
      {"TEXT_RESULT_MEDIUM_GUNNER", {}},
      {"TEXT_RESULT_SUPER_GUNNER", {}},
      {"TEXT_MENU_REPLAY", {}},
      {"TEXT_MENU_NEXT_LEVEL", {}},
      {"TEXT_MENU_MAINMENU", {}},
      {"TEXT_MENU_CONTINUE", {}},
      {"TEXT_MENU_RESTART", {}},
      {"TEXT_MENU_BACK", {}},
      {"TEXT_MENU_SETTING", {}},
      {"TEXT_GAME_GO", {}},
      {"TEXT_LEVEL_SETUP_FAILED", {}},
      {"TEXT_TITLE_SETUP_FAILED", {}},
      {"TEXT_EXCHANGE_ONE_STAR_TO_CONTINUE", {"%star", "%time"}},
      {"TEXT_VIEW_ADS_TO_REACH_ONE_STAR", {"%score", "%star", "%time"}},
      {"TEXT_TITLE_STAR_OFFER", {}},
      {"TEXT_TITLE_ADS_OFFER", {}},
      {"TEXT_TITLE_PAUSE", {}},
      {"TEXT_TITLE_NO_INTERNET", {}},
      {"TEXT_NO_INTERNET", {}},
      {"TEXT_MENU_EXIT_GAME", {}},
      {"TEXT_MENU_RETRY", {}},
      {"TEXT_TITLE_EXIT", {}},
      {"TEXT_EXIT_QUESTION", {}},
      {"TEXT_MENU_YES", {}},
      {"TEXT_MENU_CANCEL", {}},
      {"TEXT_AD_TITLE", {}},
      {"TEXT_AD_MESSAGE", {}},
      {"TEXT_AD_MESSAGE_RESULT", {}},
      {"TEXT_AD_SKIP", {}},
      {"TEXT_MENU_EXPORT", {}},
      {"TEXT_MENU_IMPORT", {}},
      {"TEXT_MENU_OK", {}},
      {"TEXT_TITLE_PROGRESS", {}},
      {"TEXT_PROGRESS_EXPORTED", {"%file"}},
      {"TEXT_PROGRESS_EXPORT_FAILED", {}},
      {"TEXT_PROGRESS_NO_FILE", {"%file"}},
      {"TEXT_PROGRESS_READ_FAILED", {}},
      {"TEXT_PROGRESS_REFUSED_FOREIGN", {}},
      {"TEXT_PROGRESS_REFUSED_DAMAGED", {}},
      {"TEXT_PROGRESS_REFUSED_NEWER", {}},
      {"TEXT_PROGRESS_REFUSED_TOO_LARGE", {}},
      {"TEXT_PROGRESS_REFUSED_OTHER_GAME", {}},
      {"TEXT_PROGRESS_CONFIRM", {"%star"}},
      {"TEXT_PROGRESS_IMPORTED", {"%star"}},
      {"TEXT_PROGRESS_IMPORT_FAILED", {}},
  };
  return table;
}

class ShippedLanguageTest : public testing::TempDataFolderTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    TempDataFolderTest::SetUp();
    LocaleManager::SetTextLoader(nullptr);
    LocaleManager::SetAssetRoot(std::filesystem::path(TB_SOURCE_DIR) / "assets");
  }
  void TearDown() override {
    LocaleManager::SetAssetRoot("assets");
    TempDataFolderTest::TearDown();
  }
};

TEST_P(ShippedLanguageTest, DefinesEveryKeyWithExactlyItsPlaceholders) {
  LocaleManager::CurrentLanguage(GetParam());
  // A missing file falls back to English, and going on would then test the English text under
  // another name, so the test stops here. For English itself the failure shows in the log check
  // below.
  ASSERT_EQ(LocaleManager::CurrentLanguage(), GetParam());
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0) << "no fallback, no duplicate key";
  // The match is greedy: %my_score is taken whole, and a translation with letters stuck to the
  // placeholder, such as %timey, yields an unknown name and fails.
  const std::regex placeholder("%[a-z_]+");
  for (const auto& [key, expected] : KeyTable()) {
    const std::string text = LocaleManager::GetLocalizedString(key);
    EXPECT_FALSE(text.empty()) << key;
    std::set<std::string> found;
    // The iterator refers to text without copying it, so the string needs a name that outlives the
    // loop. The default-constructed end marks the end of the matches.
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) {
      // A set, so a placeholder used twice in a sentence counts once, and a translation is free to
      // change the order.
      found.insert(it->str());
    }
    EXPECT_EQ(found, expected) << key << " = " << text;
  }
  // The reverse direction: a key in the file that the table does not know fails, so leftovers of
  // removed texts are noticed.
  for (const auto& [key, text] : LocaleManager::Strings()) {
    EXPECT_TRUE(KeyTable().contains(key)) << "unused key " << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Locale, ShippedLanguageTest, ::testing::Values("English", "Vietnamese"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---- the platform's languages ----

TEST(SystemLanguageNames, EveryValueHasADistinctNameThatLeadsBack) {
  // This number is what the locale key in the store holds, so renumbering the enumeration would
  // change the meaning of files written earlier.
  EXPECT_EQ(static_cast<int>(SystemLanguage::English), 10);
  EXPECT_EQ(SystemLanguageName(SystemLanguage::English), "English");
  std::set<std::string> names;
  // Relies on the values running without gaps from 0 to Unknown, which is the last one visited and
  // is checked too.
  for (int v = 0; v <= static_cast<int>(SystemLanguage::Unknown); ++v) {
    const std::string name = SystemLanguageName(static_cast<SystemLanguage>(v));
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(SystemLanguageFromName(name), static_cast<SystemLanguage>(v)) << name;
  }
  EXPECT_FALSE(SystemLanguageFromName("english"));
}

struct LocaleCodeCase {
  const char* locale;
  SystemLanguage expected;
};

class SystemLanguageFromLocaleTest : public ::testing::TestWithParam<LocaleCodeCase> {};

TEST_P(SystemLanguageFromLocaleTest, ReadsTheLanguagePart) {
  EXPECT_EQ(SystemLanguageFromLocale(GetParam().locale), GetParam().expected) << GetParam().locale;
}

// The language part ends at an underscore or hyphen. For Chinese the part behind it counts as
// well: CN and Hans give the simplified form, TW and Hant the traditional one, and zh alone the
// general value. C and POSIX name no language and give Unknown.
INSTANTIATE_TEST_SUITE_P(
    Locale, SystemLanguageFromLocaleTest,
    ::testing::Values(
        LocaleCodeCase{"en_US.UTF-8", SystemLanguage::English}, LocaleCodeCase{"en", SystemLanguage::English},
        LocaleCodeCase{"vi_VN.UTF-8", SystemLanguage::Vietnamese}, LocaleCodeCase{"de_DE@euro", SystemLanguage::German},
        LocaleCodeCase{"pt-BR", SystemLanguage::Portuguese}, LocaleCodeCase{"nb_NO", SystemLanguage::Norwegian},
        LocaleCodeCase{"zh", SystemLanguage::Chinese}, LocaleCodeCase{"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        LocaleCodeCase{"zh-Hans", SystemLanguage::ChineseSimplified},
        LocaleCodeCase{"zh_TW", SystemLanguage::ChineseTraditional},
        LocaleCodeCase{"zh-Hant-HK", SystemLanguage::ChineseTraditional}, LocaleCodeCase{"C", SystemLanguage::Unknown},
        LocaleCodeCase{"POSIX", SystemLanguage::Unknown}, LocaleCodeCase{"", SystemLanguage::Unknown},
        LocaleCodeCase{"xx_YY", SystemLanguage::Unknown}));

// Sets the four locale variables for one test and puts the old values back.
class LocaleEnvironment {
 public:
  // A null argument unsets its variable, while an empty string sets it to empty; the two are
  // different inputs for the detection.
  LocaleEnvironment(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
    const char* values[] = {language, lcAll, lcMessages, lang};
    for (int i = 0; i < 4; ++i) {
      const char* old = std::getenv(kNames[i]);
      // Copied into a string at once, because the pointer from getenv may become invalid when the
      // variable is changed in the next step.
      m_saved[i] = old ? std::optional<std::string>(old) : std::nullopt;
      Set(kNames[i], values[i]);
    }
  }
  ~LocaleEnvironment() {
    for (int i = 0; i < 4; ++i) Set(kNames[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // The order has to match the constructor's parameters, since names, values and saved entries are
  // paired by index.
  static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> m_saved[4];
};

TEST(DetectSystemLanguage, TakesTheFirstSetVariableInOrder) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    SystemLanguage expected;
  };
  // An empty LANGUAGE is passed over like an unset one, so LC_ALL decides and gives German. With
  // :en the first list entry is empty; the whole variable is then skipped, en included, and LANG
  // gives Spanish. vi:en yields its first entry.
  const Case cases[] = {
      {"vi:en", "de_DE.UTF-8", "fr_FR", "es_ES", SystemLanguage::Vietnamese},
      {"", "de_DE.UTF-8", "fr_FR", "es_ES", SystemLanguage::German},
      {":en", nullptr, nullptr, "es_ES", SystemLanguage::Spanish},
      {nullptr, nullptr, "fr_FR", "es_ES", SystemLanguage::French},
      {nullptr, nullptr, nullptr, "en_GB.UTF-8", SystemLanguage::English},
      {nullptr, nullptr, nullptr, nullptr, SystemLanguage::Unknown},
  };
  for (const Case& c : cases) {
    // Destroyed at the end of the round, so the next case starts from the original environment and
    // not from the values of this one.
    LocaleEnvironment env(c.language, c.lcAll, c.lcMessages, c.lang);
    EXPECT_EQ(DetectSystemLanguage(), c.expected) << (c.language ? c.language : "(unset)");
  }
}

}  // namespace
}  // namespace tb
