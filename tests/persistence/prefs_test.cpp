// The preference store: kinds, persistence across runs, corrupt files kept aside, atomic writes.
#include "engine/platform/prefs.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/platform/prefs_json.h"
#include "prefs_test_support.h"

namespace tb {
namespace {

using testing::TempDataFolderTest;

// Drives the static preference store against real files in a throw-away folder, and checks the
// JSON parser directly on plain text. The store reads its file on first use, so a test that needs
// a prepared file or another data folder sets that up before its first Prefs call. Values live in
// memory until Flush, and Restart drops that memory but keeps the folder, so what a test reads
// after Restart must have come from disk. The parameterized suites further down feed in texts that
// must be refused or accepted.
class PrefsTest : public TempDataFolderTest {};

// Compares representations rather than values: -0.0f == 0.0f is true, so an ordinary comparison
// would not notice a lost sign bit.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(PrefsTest, MissingFileGivesAnEmptyStoreAndFlushWithoutChangesWritesNothing) {
  EXPECT_FALSE(Prefs::HasKey("music_enable"));
  EXPECT_EQ(Prefs::GetInt("music_enable", 7), 7);
  EXPECT_EQ(Prefs::GetFloat("music_volumn", 0.5f), 0.5f);
  EXPECT_EQ(Prefs::GetString("name", "none"), "none");
  EXPECT_TRUE(Prefs::Flush());
  EXPECT_FALSE(std::filesystem::exists(PrefsFile()));
  // A missing file is the normal state of a first run, so it must not even log a warning.
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0);
}

TEST_F(PrefsTest, FlushedValuesComeBackInTheNextRunWithTheirKindsAndExactBits) {
  const float tenth = 0.1f;
  // The smallest positive float; a writer that printed too few digits or flushed tiny values to
  // zero would lose it.
  const float denormal = std::numeric_limits<float>::denorm_min();
  Prefs::SetInt("int_min", std::numeric_limits<int>::min());
  Prefs::SetInt("int_max", std::numeric_limits<int>::max());
  Prefs::SetFloat("tenth", tenth);
  Prefs::SetFloat("one", 1.0f);  // integral: must still come back as a float
  Prefs::SetFloat("minus_zero", -0.0f);
  Prefs::SetFloat("denormal", denormal);
  Prefs::SetFloat("max", FLT_MAX);
  Prefs::SetString("text", "Xạ thủ \"1\"\n\ttab\\");
  Prefs::SetString("", "empty key");
  ASSERT_TRUE(Prefs::Flush());

  Restart();
  EXPECT_EQ(Prefs::GetInt("int_min"), std::numeric_limits<int>::min());
  EXPECT_EQ(Prefs::GetInt("int_max"), std::numeric_limits<int>::max());
  EXPECT_TRUE(SameBits(Prefs::GetFloat("tenth"), tenth));
  // Reading as int returns the fallback -1 because the stored kind is still float. Had the file
  // held a bare 1, this would give 1 and the float read below would miss.
  EXPECT_EQ(Prefs::GetInt("one", -1), -1) << "1.0 was written so that it reads back as an int";
  EXPECT_EQ(Prefs::GetFloat("one"), 1.0f);
  // The fallback 5.0f differs from both zeros, so a lost key fails here as well as a lost sign.
  EXPECT_TRUE(SameBits(Prefs::GetFloat("minus_zero", 5.0f), -0.0f));
  EXPECT_TRUE(SameBits(Prefs::GetFloat("denormal"), denormal));
  EXPECT_EQ(Prefs::GetFloat("max"), FLT_MAX);
  EXPECT_EQ(Prefs::GetString("text"), "Xạ thủ \"1\"\n\ttab\\");
  EXPECT_EQ(Prefs::GetString(""), "empty key");
}

TEST_F(PrefsTest, AReadOfAnotherKindGivesTheDefaultAndKeepsTheStoredValue) {
  Prefs::SetInt("i", 3);
  Prefs::SetFloat("f", 2.5f);
  Prefs::SetString("s", "7");

  // No conversion happens between kinds, even where one looks harmless: 3 is not widened to 3.0f,
  // 2.5f is not cut to 2, and the string "7" is not parsed as a number.
  EXPECT_EQ(Prefs::GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(Prefs::GetString("i", "d"), "d");
  EXPECT_EQ(Prefs::GetInt("f", -1), -1);
  EXPECT_EQ(Prefs::GetInt("s", -1), -1);
  EXPECT_EQ(Prefs::GetFloat("s", -1.0f), -1.0f);
  for (const char* key : {"i", "f", "s"}) EXPECT_TRUE(Prefs::HasKey(key)) << key;
  EXPECT_EQ(Prefs::GetInt("i"), 3);

  Prefs::SetFloat("i", 4.0f);  // a set of another kind replaces value and kind
  EXPECT_EQ(Prefs::GetInt("i", -1), -1);
  EXPECT_EQ(Prefs::GetFloat("i"), 4.0f);
}

TEST_F(PrefsTest, DeleteKeyRemovesTheKeyFromTheFileOnFlush) {
  Prefs::SetInt("a", 1);
  Prefs::SetInt("b", 2);
  ASSERT_TRUE(Prefs::Flush());
  Prefs::DeleteKey("a");
  // Deleting an absent key is accepted and must not make the following Flush fail.
  Prefs::DeleteKey("never_there");
  // The first flush already put "a" on disk, so this one has to write a file without it; removing
  // the key from memory alone would let it return after Restart.
  ASSERT_TRUE(Prefs::Flush());

  Restart();
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_EQ(Prefs::GetInt("b"), 2);
}

TEST_F(PrefsTest, UnflushedChangesAreLostOnLoadAndInAFreshRun) {
  Prefs::SetInt("kept", 1);
  ASSERT_TRUE(Prefs::Flush());
  Prefs::SetInt("kept", 2);
  Prefs::SetInt("lost", 3);
  // Load discards the pending state and rereads the file: "kept" goes back from 2 to the flushed
  // 1, and "lost", which never reached the disk, disappears.
  Prefs::Load();
  EXPECT_EQ(Prefs::GetInt("kept"), 1);
  EXPECT_FALSE(Prefs::HasKey("lost"));

  // Set again because Load has just dropped it; this time the restart has to lose it.
  Prefs::SetInt("lost", 3);
  Restart();
  EXPECT_FALSE(Prefs::HasKey("lost"));
}

TEST_F(PrefsTest, AFloatThatIsNotFiniteIsRefusedSoTheFileStaysReadable) {
  Prefs::SetFloat("v", 0.25f);
  // JSON has no spelling for NaN or infinity. The refused set leaves the earlier 0.25 in place,
  // while "w", which had no earlier value, stays absent.
  Prefs::SetFloat("v", std::numeric_limits<float>::quiet_NaN());
  Prefs::SetFloat("w", std::numeric_limits<float>::infinity());
  EXPECT_TRUE(Logged(LogLevel::Error, "\"v\""));
  EXPECT_EQ(Prefs::GetFloat("v"), 0.25f);
  EXPECT_FALSE(Prefs::HasKey("w"));
  ASSERT_TRUE(Prefs::Flush());

  Restart();
  EXPECT_EQ(Prefs::GetFloat("v"), 0.25f);
}

TEST_F(PrefsTest, AStringThatIsNotUtf8IsWrittenReplacedAndDoesNotSpoilTheFile) {
  // The byte 0xFF cannot occur in UTF-8. The literal is split because a hex escape takes in every
  // hex digit that follows, so "\xFFb" would be read as one oversized escape.
  Prefs::SetString("bad", std::string("a\xFF") + "b");
  Prefs::SetInt("other", 5);
  ASSERT_TRUE(Prefs::Flush());

  Restart();
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character: one bad byte becomes three,
  // and its neighbours survive.
  EXPECT_EQ(Prefs::GetString("bad"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Prefs::GetInt("other"), 5);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 0);
}

TEST_F(PrefsTest, FlushReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  Prefs::SetInt("a", 1);
  ASSERT_TRUE(Prefs::Flush());
  Prefs::SetInt("a", 2);
  ASSERT_TRUE(Prefs::Flush());

  EXPECT_FALSE(std::filesystem::exists(PrefsFile().string() + ".tmp"));
  std::string error;
  auto table = ParsePrefsJson(ReadText(PrefsFile()), &error);
  ASSERT_TRUE(table) << error;
  // Comparing the whole table, not just "a", also shows that nothing else was left in the file.
  EXPECT_EQ(*table, (PrefsTable{{"a", 2}}));
}

TEST_F(PrefsTest, AFailedWriteKeepsTheOldFileAndTheChangesForTheNextFlush) {
  Prefs::SetInt("a", 1);
  ASSERT_TRUE(Prefs::Flush());
  const std::string before = ReadText(PrefsFile());
  // A folder where the temporary file must go makes the write fail before the target is touched.
  const std::filesystem::path blocker = PrefsFile().string() + ".tmp";
  std::filesystem::create_directory(blocker);

  Prefs::SetInt("a", 2);
  EXPECT_FALSE(Prefs::Flush());
  EXPECT_TRUE(Logged(LogLevel::Error, blocker.string()));
  EXPECT_EQ(ReadText(PrefsFile()), before);
  // The failed flush must not roll memory back: the game goes on with 2 while the disk still holds
  // 1.
  EXPECT_EQ(Prefs::GetInt("a"), 2);

  std::filesystem::remove(blocker);
  // Nothing is set between the two flushes, so this one writes only if the failed attempt left the
  // change marked as pending. If it counted as done, Restart would bring back 1.
  EXPECT_TRUE(Prefs::Flush());
  Restart();
  EXPECT_EQ(Prefs::GetInt("a"), 2);
}

TEST_F(PrefsTest, FlushWritesToTheFolderTheStoreWasLoadedFrom) {
  // This set comes before the folder changes, so the store is already tied to the first folder.
  // Flushing elsewhere would mix the preferences of one folder into another.
  Prefs::SetInt("a", 1);
  const std::filesystem::path other = dataDir() / "other";
  std::filesystem::create_directories(other);
  DataFolder::SetPath(other);
  ASSERT_TRUE(Prefs::Flush());
  EXPECT_TRUE(std::filesystem::exists(PrefsFile()));
  EXPECT_FALSE(std::filesystem::exists(other / Prefs::kFileName));
}

TEST_F(PrefsTest, AFreshRunReadsTheCurrentDataFolder) {
  Prefs::SetInt("a", 1);
  ASSERT_TRUE(Prefs::Flush());
  const std::filesystem::path other = dataDir() / "other";
  std::filesystem::create_directories(other);
  // The reset forgets the loaded store, and the new folder is set before the next Prefs call,
  // because that call decides which file is read.
  ResetAllGlobalState();
  DataFolder::SetPath(other);
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_EQ(Prefs::FilePath(), other / Prefs::kFileName);
}

// One damaged text and the error it must cause. The name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct BadFileCase {
  const char* name;
  const char* text;
  const char* reason;  // part of the logged error
};

// The parameter interface is added separately because the folder fixture is already a gtest
// fixture; TestWithParam would bring in a second Test base.
class PrefsBadFileTest : public TempDataFolderTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(PrefsBadFileTest, ResetsToDefaultsLogsTheFileAndKeepsItAside) {
  const BadFileCase& c = GetParam();
  WriteText(PrefsFile(), c.text);

  // This first call triggers the load. Several cases hold a well-formed "a": 1 ahead of the fault,
  // so its absence shows that a bad file is dropped whole rather than kept up to the error.
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_EQ(Prefs::GetInt("a", 9), 9);
  EXPECT_TRUE(Logged(LogLevel::Error, PrefsFile().string())) << "the error names the file";
  EXPECT_TRUE(Logged(LogLevel::Error, c.reason)) << (Log::Captured().empty() ? "" : Log::Captured().back().text);
  EXPECT_FALSE(std::filesystem::exists(PrefsFile()));
  EXPECT_EQ(ReadText(PrefsFile().string() + ".bad"), c.text) << "the bad file is kept byte for byte";

  // The store works on: the next flush writes a good file, and the next run reads it quietly.
  Prefs::SetInt("a", 1);
  ASSERT_TRUE(Prefs::Flush());
  Restart();
  // Clears the error logged for the bad file, so the count below covers just the load that the
  // next read triggers.
  Log::ClearCaptured();
  EXPECT_EQ(Prefs::GetInt("a"), 1);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 0);
}

// The number cases sit just past the limits: 2147483648 is one above the largest int and
// -2147483649 one below the smallest. The twenty-digit number does not fit 64 bits either, yet
// must give the same range error instead of turning into a float. 1e39 exceeds the largest float,
// about 3.4e38.
INSTANTIATE_TEST_SUITE_P(Prefs, PrefsBadFileTest,
                         ::testing::Values(BadFileCase{"Empty", "", "not valid JSON"},
                                           BadFileCase{"Garbage", "music_enable=1", "not valid JSON"},
                                           BadFileCase{"Truncated", "{\"a\": 1, \"b\": 2", "not valid JSON"},
                                           BadFileCase{"TrailingText", "{\"a\": 1} x", "not valid JSON"},
                                           BadFileCase{"Comment", "{\"a\": 1 /* one */}", "not valid JSON"},
                                           BadFileCase{"Array", "[1, 2]", "top level"},
                                           BadFileCase{"Number", "5", "top level"},
                                           BadFileCase{"Boolean", "{\"a\": 1, \"b\": true}", "member \"b\""},
                                           BadFileCase{"Null", "{\"b\": null}", "member \"b\""},
                                           BadFileCase{"NestedArray", "{\"b\": [1]}", "member \"b\""},
                                           BadFileCase{"NestedObject", "{\"b\": {\"c\": 1}}", "member \"b\""},
                                           BadFileCase{"IntTooBig", "{\"b\": 2147483648}", "32-bit"},
                                           BadFileCase{"IntTooSmall", "{\"b\": -2147483649}", "32-bit"},
                                           BadFileCase{"IntBeyond64Bits", "{\"b\": 99999999999999999999}", "32-bit"},
                                           BadFileCase{"FloatTooBig", "{\"b\": 1e39}", "32-bit"}),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PrefsTest, AFileFarLargerThanAnySetOfPreferencesIsKeptAsideUnread) {
  // The text is valid JSON with a key "a", so size alone can be the ground for refusal: 7 bytes
  // before the padding and 2 after it make the file kMaxFileBytes + 9 long.
  std::string big = "{\"a\": \"";
  big.append(Prefs::kMaxFileBytes, 'x');
  big += "\"}";
  WriteText(PrefsFile(), big);
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_TRUE(Logged(LogLevel::Error, PrefsFile().string()));
  EXPECT_TRUE(Logged(LogLevel::Error, "larger than " + std::to_string(Prefs::kMaxFileBytes) + " bytes"));
  EXPECT_EQ(std::filesystem::file_size(PrefsFile().string() + ".bad"), big.size());
  Prefs::SetInt("a", 1);
  // Moving the oversized file aside frees its path, so the store can write again at once.
  ASSERT_TRUE(Prefs::Flush());
}

TEST_F(PrefsTest, AnOlderBadFileIsReplacedByTheNewerOne) {
  WriteText(PrefsFile().string() + ".bad", "old");
  // The text "new" is not JSON, so loading sets it aside over the earlier copy; one .bad file is
  // kept, holding the latest damage.
  WriteText(PrefsFile(), "new");
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_EQ(ReadText(PrefsFile().string() + ".bad"), "new");
}

TEST_F(PrefsTest, AStoreThatIsNoFileIsLeftInPlace) {
  // A folder at the store's path cannot be read as a file. It is reported but not renamed, unlike
  // a damaged file.
  std::filesystem::create_directory(PrefsFile());
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_TRUE(Logged(LogLevel::Error, PrefsFile().string()));
  EXPECT_TRUE(std::filesystem::is_directory(PrefsFile()));
  EXPECT_FALSE(std::filesystem::exists(PrefsFile().string() + ".bad"));
}

struct GoodTextCase {
  const char* name;
  const char* text;
  PrefsTable expected;
};

// Needs no data folder, since ParsePrefsJson works on text alone.
class PrefsJsonReadTest : public ::testing::TestWithParam<GoodTextCase> {};

TEST_P(PrefsJsonReadTest, ReadsEveryKindByHowTheNumberIsWritten) {
  std::string error;
  auto table = ParsePrefsJson(GetParam().text, &error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(*table, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsJsonReadTest,
    ::testing::Values(GoodTextCase{"EmptyObject", " {\n} \n", {}},
                      GoodTextCase{"IntLimits",
                                   R"({"a": -2147483648, "b": 2147483647})",
                                   {{"a", std::numeric_limits<int>::min()}, {"b", std::numeric_limits<int>::max()}}},
                      GoodTextCase{"FractionAndExponentAreFloats",
                                   R"({"a": 1.0, "b": 1e3, "c": -2E-1})",
                                   {{"a", 1.0f}, {"b", 1000.0f}, {"c", -0.2f}}},
                      GoodTextCase{"Strings", R"({"s": "a\u00e9\n", "t": ""})", {{"s", "a\xC3\xA9\n"}, {"t", ""}}},
                      GoodTextCase{"RepeatedMemberLastWins", R"({"a": 1, "a": "two"})", {{"a", "two"}}},
                      GoodTextCase{"ByteOrderMark", "\xEF\xBB\xBF{\"a\": 1}", {{"a", 1}}}),
    [](const ::testing::TestParamInfo<GoodTextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tb
