/*
 * Feeds JSON text to the configuration reader and compares the records it fills, or the exact
 * texts of its errors and warnings. A result with errors has no config, while warnings leave the
 * config usable, so tests assert r.config before they dereference it. Reading keeps the enemies in
 * file order; OrderEnemiesForDisplay is a second step that sorts them in place. One test reads the
 * full kValidConfig, the others mostly use small inline texts that isolate a single rule.
 */
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_fixture.h"

namespace tb {
namespace {

using Strings = std::vector<std::string>;

// Takes the JSON text itself and not a file name, so these tests touch no files.
ConfigLoadResult Parse(const std::string& text) { return ParseGameConfiguration(text); }

// Reduces a scene to its enemy ids in stored order, so that a whole ordering can be compared in
// one expectation.
std::vector<std::string> EnemyIds(const GameScene& scene) {
  std::vector<std::string> ids;
  for (const Enemy& e : scene.Enemies) ids.push_back(e.Id);
  return ids;
}

TEST(ConfigReader, ReadsEveryRecordOfTheFixture) {
  const ConfigLoadResult r = Parse(testing::kValidConfig);
  // Has to be an ASSERT, since the config is dereferenced below. The message picks the first error
  // only if there is one, because front() on an empty vector is undefined.
  ASSERT_TRUE(r.config) << (r.errors.empty() ? "" : r.errors.front());
  EXPECT_TRUE(r.warnings.empty());
  const GameConfiguration& c = *r.config;
  EXPECT_EQ(c.GameId, "tarrowby");
  // The size is asserted before the element is read; with a mere EXPECT a missing entry would be
  // followed by an access past the end.
  ASSERT_EQ(c.GameIntro.size(), 1u);
  EXPECT_EQ(c.GameIntro[0].delay, 2);
  ASSERT_EQ(c.Guns.size(), 2u);
  EXPECT_EQ(c.Guns[1].ControlType, 1);
  // 0.8 has no exact binary form, so the comparison allows a few units in the last place.
  EXPECT_FLOAT_EQ(c.Guns[1].Scale.X, 0.8f);
  EXPECT_FLOAT_EQ(c.Guns[0].MixColors[0].G, -0.5f);
  EXPECT_EQ(c.Guns[0].BulletIDs, (Strings{"stone", "pebble"}));
  EXPECT_EQ(c.Effects.CoinsEffects.size(), 4u);
  EXPECT_FLOAT_EQ(c.Effects.FunEffects[0].Scale, 1.5f);
  // at() throws if the list is empty, which fails this test without reading outside the vector.
  const GameScene& scene = c.Game_Scenes.at(0);
  EXPECT_EQ(scene.NumberEnemiesDisplay, 2);
  EXPECT_EQ(EnemyIds(scene), (Strings{"e1", "e2"}));  // file order; sorting is separate
  EXPECT_FLOAT_EQ(scene.Obstacles[0].Position.Y, -2.0f);
  EXPECT_EQ(scene.Background.MusicPath, "AudioClips/Quillmark/BackgroundMusics/forest");
  EXPECT_EQ(scene.EnemySpawnPositions[1].EnemyCategoriesAvailable, (std::vector<int>{1, 2}));
  ASSERT_EQ(scene.GameLevels.size(), 2u);
  EXPECT_TRUE(scene.GameLevels[1].IsLocked);
  EXPECT_FLOAT_EQ(scene.GameLevels[1].Enemy_Speed_Rate, 1.25f);
  EXPECT_EQ(scene.GameLevels[1].GunInLevels[1].Gun_Tag, "Bot_gun");
  EXPECT_FLOAT_EQ(c.EnemyMoveTypes[1].Magnitude, 0.5f);
}

TEST(ConfigReader, OrdersEnemiesByDisplayOrder) {
  // Each scene is sorted on its own. The second one holds both ends of the int range: a comparison
  // by subtraction would overflow there, as 2147483647 minus -2147483648 is 4294967295.
  ConfigLoadResult r = Parse(R"({"Game_Scenes": [
      {"Enemies": [{"Id": "c", "DisplayOrder": 3}, {"Id": "a", "DisplayOrder": 1},
                   {"Id": "b", "DisplayOrder": 2}]},
      {"Enemies": [{"Id": "max", "DisplayOrder": 2147483647},
                   {"Id": "min", "DisplayOrder": -2147483648}]}]})");
  ASSERT_TRUE(r.config);
  OrderEnemiesForDisplay(*r.config);
  EXPECT_EQ(EnemyIds(r.config->Game_Scenes[0]), (Strings{"a", "b", "c"}));
  EXPECT_EQ(EnemyIds(r.config->Game_Scenes[1]), (Strings{"min", "max"}));
}

// Enough enemies that an unstable sort would reorder ties (small ranges are sorted stably anyway).
TEST(ConfigReader, EnemiesWithEqualDisplayOrderKeepTheirFileOrder) {
  // Built directly instead of parsed, since only the sorting matters here.
  GameConfiguration config;
  config.Game_Scenes.resize(1);
  Strings expectedOdd;
  Strings expectedEven;
  for (int i = 0; i < 64; ++i) {
    Enemy enemy;
    enemy.Id = "e" + std::to_string(i);
    enemy.DisplayOrder = (i * 7) % 2;  // alternating 0, 1
    (enemy.DisplayOrder == 0 ? expectedEven : expectedOdd).push_back(enemy.Id);
    config.Game_Scenes[0].Enemies.push_back(enemy);
  }
  OrderEnemiesForDisplay(config);
  // The expected result is the whole group with order 0 before the group with order 1, each in the
  // order of creation: e0, e2 up to e62, then e1, e3 up to e63.
  Strings expected = expectedEven;
  expected.insert(expected.end(), expectedOdd.begin(), expectedOdd.end());
  EXPECT_EQ(EnemyIds(config.Game_Scenes[0]), expected);
}

TEST(ConfigReader, MissingScenesOrEnemiesAreErrors) {
  struct Case {
    const char* json;
    std::vector<std::string> errors;
  };
  // A null list counts as missing, with the same message as an absent key. In the third case the
  // first scene is fine, so the index in the path must point to the second.
  const Case cases[] = {
      {R"({"GameId": "g"})", {"Game_Scenes: missing; the game needs its list of scenes"}},
      {R"({"Game_Scenes": null})", {"Game_Scenes: missing; the game needs its list of scenes"}},
      {R"({"Game_Scenes": [{"Enemies": []}, {"Name": "second"}]})",
       {"Game_Scenes[1].Enemies: missing; every scene needs its list of enemies"}},
      {R"({"Game_Scenes": [{"Enemies": null}]})",
       {"Game_Scenes[0].Enemies: missing; every scene needs its list of enemies"}},
  };
  for (const Case& c : cases) {
    const ConfigLoadResult r = Parse(c.json);
    EXPECT_FALSE(r.config) << c.json;
    // Compares the complete list, so a missing list may not cause further errors as well.
    EXPECT_EQ(r.errors, c.errors) << c.json;
  }
  // An empty list is present: the game starts (the content check reports it).
  EXPECT_TRUE(Parse(R"({"Game_Scenes": []})").config);
}

TEST(ConfigReader, AbsentAndNullKeysKeepDefaults) {
  // The nulls here stand for objects, lists and strings, which then keep their defaults. Null for
  // a number is an error instead, as WrongTypesNameTheirJsonPath shows for NumberEnemiesDisplay.
  const ConfigLoadResult r = Parse(R"({
    "Effects": null,
    "Game_Scenes": [{"Enemies": [{"Id": "e", "Scale": null, "DieSoundPath": null}],
                     "Background": null,
                     "GameLevels": [{"Id": 1, "GunInLevels": null}]}]})");
  ASSERT_TRUE(r.config) << (r.errors.empty() ? "" : r.errors.front());
  const GameConfiguration& c = *r.config;
  EXPECT_EQ(c.GameId, "");
  EXPECT_TRUE(c.Guns.empty());
  EXPECT_TRUE(c.Effects.CoinsEffects.empty());
  const GameScene& scene = c.Game_Scenes[0];
  EXPECT_EQ(scene.NumberEnemiesDisplay, 0);
  EXPECT_EQ(scene.Background.SpritePath, "");
  EXPECT_FALSE(scene.GameLevels[0].IsLocked);
  EXPECT_EQ(scene.GameLevels[0].LevelLimittedTime, 0);
  EXPECT_TRUE(scene.GameLevels[0].GunInLevels.empty());
  // A scale left out is 0 and not 1, so the reader does not supply a visible size.
  EXPECT_FLOAT_EQ(scene.Enemies[0].Scale.X, 0.0f);
  EXPECT_EQ(scene.Enemies[0].DieSoundPath, "");
}

TEST(ConfigReader, UnknownKeysAreIgnoredAtEveryLevel) {
  // Puts unknown keys into the root, a scene, an enemy, a level, a gun entry and the background,
  // with values of several types, one of them nested.
  const ConfigLoadResult r = Parse(R"({
    "Version": 7, "Comment": {"nested": [1, 2, {"deep": null}]},
    "Game_Scenes": [{"Enemies": [{"Id": "e", "Colour": "red"}], "Music": true,
                     "GameLevels": [{"Id": 1, "Bonus": [], "GunInLevels": [{"GunId": "g", "x": 1}]}],
                     "Background": {"SpritePath": "bg", "Tint": {"R": 1}}}]})");
  ASSERT_TRUE(r.config);
  EXPECT_TRUE(r.errors.empty());
  // The reader stays silent about unknown keys; the check command is what lists them as problems.
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(r.config->Game_Scenes[0].Enemies[0].Id, "e");
  EXPECT_EQ(r.config->Game_Scenes[0].GameLevels[0].GunInLevels[0].GunId, "g");
  EXPECT_EQ(r.config->Game_Scenes[0].Background.SpritePath, "bg");
}

TEST(ConfigReader, KeyInWrongCaseIsIgnoredWithAWarning) {
  const ConfigLoadResult r = Parse(R"({"gameId": "g", "Game_Scenes": [{"Enemies": [], "numberEnemiesDisplay": 4}]})");
  ASSERT_TRUE(r.config);
  EXPECT_EQ(r.config->GameId, "");
  // The 4 under the misspelled key is not used, so the field stays at its default of 0.
  EXPECT_EQ(r.config->Game_Scenes[0].NumberEnemiesDisplay, 0);
  // The scene's warning comes before the root's, although gameId stands first in the text. The
  // comparison fixes this order.
  EXPECT_EQ(r.warnings, (Strings{"Game_Scenes[0].numberEnemiesDisplay: ignored: keys are case-sensitive "
                                 "(did you mean NumberEnemiesDisplay?)",
                                 "gameId: ignored: keys are case-sensitive (did you mean GameId?)"}));
}

TEST(ConfigReader, ByteOrderMarkIsSkipped) {
  const std::string body = R"({"GameId": "g", "Game_Scenes": [{"Enemies": []}]})";
  // EF BB BF is the UTF-8 byte order mark that some editors put in front of a text; it is not part
  // of the JSON.
  const ConfigLoadResult r = Parse("\xEF\xBB\xBF" + body);
  ASSERT_TRUE(r.config) << (r.errors.empty() ? "" : r.errors.front());
  EXPECT_EQ(r.config->GameId, "g");
}

TEST(ConfigReader, TextThatIsNotUtf8JsonIsAnError) {
  struct Case {
    std::string text;
    // Only the beginning is compared, because some messages continue with wording from the JSON
    // parser.
    std::string errorStart;
  };
  // The first text is recognised by its leading bytes FF FE. In the third, the stray brace is
  // character 18, right after the opening bracket at 17. In the fourth, C3 starts a two-byte UTF-8
  // character, but a quote follows where its second byte belongs.
  const Case cases[] = {
      {"\xFF\xFE{\0\"\0", "(root): the text is UTF-16 or UTF-32; save it as UTF-8"},
      {"", "(root): not valid JSON: parse error at line 1, column 1"},
      {R"({"Game_Scenes": [}")", "(root): not valid JSON: parse error at line 1, column 18"},
      {"{\"GameId\": \"caf\xC3\", \"Game_Scenes\": []}", "(root): not valid JSON: parse error"},
      {R"([{"Game_Scenes": []}])", "(root): expected an object, got an array"},
      {"null", "(root): expected an object, got null"},
  };
  for (const Case& c : cases) {
    const ConfigLoadResult r = Parse(c.text);
    EXPECT_FALSE(r.config);
    // Asserted because errors[0] is read next. Text that cannot be read as an object gives a
    // single error, with (root) as its path.
    ASSERT_EQ(r.errors.size(), 1u) << c.text;
    EXPECT_EQ(r.errors[0].substr(0, c.errorStart.size()), c.errorStart) << r.errors[0];
  }
}

// Each case puts one wrongly typed value into an otherwise readable file.
TEST(ConfigReader, WrongTypesNameTheirJsonPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Strings, arrays and objects are reported by their type, while numbers and booleans are quoted
  // by value. The limits are exact for -2147483649, one below the smallest 32-bit integer;
  // 3000000000 exceeds the largest, 2147483647, and 1e300 the largest float. There is no
  // conversion between types: 1 is not true, and "60" is not 60.
  const Case cases[] = {
      {R"({"Game_Scenes": [{"Enemies": []}, {"Enemies": [],
          "GameLevels": [{}, {}, {}, {"LevelLimittedTime": "60"}]}]})",
       "Game_Scenes[1].GameLevels[3].LevelLimittedTime: expected an integer, got a string"},
      {R"({"Game_Scenes": [{"Enemies": [], "GameLevels": [{"LevelLimittedTime": 2.5}]}]})",
       "Game_Scenes[0].GameLevels[0].LevelLimittedTime: expected an integer, got 2.5"},
      {R"({"Game_Scenes": [{"Enemies": [], "GameLevels": [{"LeveTargetScore": 3000000000}]}]})",
       "Game_Scenes[0].GameLevels[0].LeveTargetScore: expected an integer in 32-bit range, got "
       "3000000000"},
      {R"({"Game_Scenes": [{"Enemies": [], "GameLevels": [{"Id": -2147483649}]}]})",
       "Game_Scenes[0].GameLevels[0].Id: expected an integer in 32-bit range, got -2147483649"},
      {R"({"Game_Scenes": [{"Enemies": [], "GameLevels": [{"IsLocked": 1}]}]})",
       "Game_Scenes[0].GameLevels[0].IsLocked: expected true or false, got 1"},
      {R"({"Game_Scenes": [{"Enemies": [], "GameLevels": [{"IsLocked": "false"}]}]})",
       "Game_Scenes[0].GameLevels[0].IsLocked: expected true or false, got a string"},
      {R"({"Game_Scenes": [{"Enemies": [], "NumberEnemiesDisplay": null}]})",
       "Game_Scenes[0].NumberEnemiesDisplay: expected an integer, got null"},
      {R"({"Game_Scenes": [{"Enemies": [], "GameLevels": [{"Enemy_Speed_Rate": "fast"}]}]})",
       "Game_Scenes[0].GameLevels[0].Enemy_Speed_Rate: expected a number, got a string"},
      {R"({"Game_Scenes": [{"Enemies": [], "GameLevels": [{"Enemy_Speed_Rate": 1e300}]}]})",
       "Game_Scenes[0].GameLevels[0].Enemy_Speed_Rate: expected a number in single-precision "
       "range, got 1e+300"},
      {R"({"GameId": 5, "Game_Scenes": []})", "GameId: expected a string, got 5"},
      {R"({"Guns": {}, "Game_Scenes": []})", "Guns: expected an array, got an object"},
      {R"({"Guns": [null], "Game_Scenes": []})", "Guns[0]: expected an object, got null"},
      {R"({"Guns": [{"BulletIDs": ["a", 1]}], "Game_Scenes": []})", "Guns[0].BulletIDs[1]: expected a string, got 1"},
      {R"({"Guns": [{"MixColors": [{"R": true}]}], "Game_Scenes": []})",
       "Guns[0].MixColors[0].R: expected a number, got true"},
      {R"({"Effects": [], "Game_Scenes": []})", "Effects: expected an object, got an array"},
      {R"({"Effects": {"GifEffects": [{"Scale": "2"}]}, "Game_Scenes": []})",
       "Effects.GifEffects[0].Scale: expected a number, got a string"},
      {R"({"Game_Scenes": [{"Enemies": [{"Scale": "big"}]}]})",
       "Game_Scenes[0].Enemies[0].Scale: expected an object, got a string"},
      {R"({"Game_Scenes": [{"Enemies": [],
          "EnemySpawnPositions": [{"EnemyCategoriesAvailable": [1, "2"]}]}]})",
       "Game_Scenes[0].EnemySpawnPositions[0].EnemyCategoriesAvailable[1]: expected an integer, got "
       "a string"},
      {R"({"Game_Scenes": [{"Enemies": [], "Background": {"VideoPath": []}}]})",
       "Game_Scenes[0].Background.VideoPath: expected a string, got an array"},
      {R"({"GameIntro": [{"delay": "3"}], "Game_Scenes": []})",
       "GameIntro[0].delay: expected an integer, got a string"},
      {R"({"Game_Scenes": "forest"})", "Game_Scenes: expected an array, got a string"},
  };
  for (const Case& c : cases) {
    const ConfigLoadResult r = Parse(c.json);
    EXPECT_FALSE(r.config) << c.json;
    // The list must hold this one error and nothing else, so a wrong value may not set off
    // messages about its neighbours.
    EXPECT_EQ(r.errors, (Strings{c.error})) << c.json;
  }
}

TEST(ConfigReader, EveryWrongValueIsReportedNotOnlyTheFirst) {
  // Mixes wrong types with a missing list, spread over two scenes. Reading has to go on after each
  // error, so that one run shows everything there is to correct.
  const ConfigLoadResult r = Parse(R"({"GameId": 1, "Game_Scenes": [
      {"Enemies": [{"DisplayTime": "5"}, {"CategoryId": 1.5}]}, {}]})");
  EXPECT_FALSE(r.config);
  EXPECT_EQ(r.errors, (Strings{"GameId: expected a string, got 1",
                               "Game_Scenes[0].Enemies[0].DisplayTime: expected an integer, got a string",
                               "Game_Scenes[0].Enemies[1].CategoryId: expected an integer, got 1.5",
                               "Game_Scenes[1].Enemies: missing; every scene needs its list of enemies"}));
}

TEST(ConfigReader, NumberCompatibility) {
  // Integers are judged by value and not by notation: 3.0 and 1E1 are stored as 3 and 10, whereas
  // 2.5 is refused in WrongTypesNameTheirJsonPath. Both ends of the 32-bit range are still
  // accepted.
  const ConfigLoadResult r = Parse(R"({"Game_Scenes": [{"Enemies": [],
      "NumberEnemiesDisplay": 3.0,
      "GameLevels": [{"Id": -2147483648, "LevelLimittedTime": 2147483647, "Enemy_Speed_Rate": 2,
                      "LeveTargetScore": 1E1}]}]})");
  ASSERT_TRUE(r.config) << (r.errors.empty() ? "" : r.errors.front());
  const GameScene& scene = r.config->Game_Scenes[0];
  EXPECT_EQ(scene.NumberEnemiesDisplay, 3);  // an integral float is accepted for an int
  // 2147483648 does not fit an int, so the literal has a wider type and the field is widened for
  // the comparison; nothing is cut off.
  EXPECT_EQ(scene.GameLevels[0].Id, -2147483648);
  EXPECT_EQ(scene.GameLevels[0].LevelLimittedTime, 2147483647);
  EXPECT_EQ(scene.GameLevels[0].LeveTargetScore, 10);
  EXPECT_FLOAT_EQ(scene.GameLevels[0].Enemy_Speed_Rate, 2.0f);  // an integer is a fine float
}

TEST(ConfigReader, DuplicateKeyTakesTheLastValue) {
  // The reader lets the later value win and still returns a config; the check command reports the
  // repeated key as a problem.
  const ConfigLoadResult r = Parse(R"({"GameId": "a", "GameId": "b", "Game_Scenes": []})");
  ASSERT_TRUE(r.config);
  EXPECT_EQ(r.config->GameId, "b");
}

TEST(ConfigReader, DeeplyNestedUnknownValueDoesNotExhaustTheStack) {
  const int depth = 100000;
  // As many closing as opening brackets keep the text valid JSON, so it has to be accepted. Code
  // that used one call per level would need 100000 nested calls to pass over this value, although
  // its key is unknown and its content is dropped.
  const std::string text = R"({"Game_Scenes": [], "Junk": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
  const ConfigLoadResult r = Parse(text);
  EXPECT_TRUE(r.config);
}

}  // namespace
}  // namespace tb
