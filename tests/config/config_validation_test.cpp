/*
 * Checks the configuration validator by comparing its whole list of problem texts with the exact
 * list expected, so wording, path, order and count all matter. A good configuration is parsed from
 * a fixed text, and a matching set of asset files is written to a temporary folder. The tests then
 * spoil the configuration or the files and call ValidateConfiguration with that folder, or with an
 * empty path to leave files out. Two tests run through tables of small changes; their rows start
 * again from the good state, so they do not depend on each other or on their order.
 */
#include "config/config_validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "config_fixture.h"

namespace tb {
namespace {

using Strings = std::vector<std::string>;

// Parses the text anew on each call, so a caller may change the result freely. If parsing fails,
// the expectation records the failure and a default configuration is returned, because
// dereferencing the empty optional would be undefined. ASSERT_TRUE cannot be used here, since it
// needs a function that returns void.
GameConfiguration ValidConfig() {
  ConfigLoadResult r = ParseGameConfiguration(testing::kValidConfig);
  EXPECT_TRUE(r.config);
  return r.config ? *r.config : GameConfiguration{};
}

// The members are public because the case lambdas reach them through a ConfigValidationTest
// reference; protected access from the derived test class would not allow that.
class ConfigValidationTest : public ::testing::Test {
 public:
  // GoogleTest builds a new fixture object for each test, so a file removed in one test is back in
  // the next.
  void SetUp() override { testing::WriteValidConfigAssets(assets); }
  // Takes a path below the asset root, with its extension. Removing a file that does not exist is
  // no error for std::filesystem::remove, so a misspelt name leaves the assets whole and shows up
  // as an expected problem that never comes.
  void Remove(const std::string& file) { std::filesystem::remove(assets.path() / file); }

  testing::TempFolder assets;
};

// The baseline for the other tests: if the good state had a problem of its own, each list expected
// below would be one entry short.
TEST_F(ConfigValidationTest, FixtureWithItsAssetsHasNoProblems) {
  EXPECT_EQ(ValidateConfiguration(ValidConfig(), assets.path()), Strings{});
}

// The three problems come back in the validator's order, not in the order they are planted: the
// enemy first, then the background, then the level. Comparing vectors is sensitive to that order,
// so moving a check inside the validator can fail this test.
TEST_F(ConfigValidationTest, ListsEveryPlantedProblemWithItsPath) {
  GameConfiguration config = ValidConfig();
  // The level at index 1 must have Id 2, its index plus 1, so 3 breaks the rule although no other
  // level needs to share it.
  config.Game_Scenes[0].GameLevels[1].Id = 3;
  config.Game_Scenes[0].Enemies[1].MoveType = "zigzag";
  Remove("Sprites/Quillmark/Background/forest.png");
  EXPECT_EQ(ValidateConfiguration(config, assets.path()),
            (Strings{"Game_Scenes[0].Enemies[1].MoveType: \"zigzag\" is not a movement shape (line, "
                     "sin, zz, fade, scale)",
                     "Game_Scenes[0].Background.SpritePath: sprite "
                     "\"Sprites/Quillmark/Background/forest\" not found (no "
                     "Sprites/Quillmark/Background/forest.png below the asset root)",
                     "Game_Scenes[0].GameLevels[1].Id: 3: must be 2, the level's position in "
                     "GameLevels plus 1"}));
}

// An empty path as the asset root turns the file checks off. The sprite named here would otherwise
// be reported as not found, so an empty list proves that no lookup took place.
TEST_F(ConfigValidationTest, WithoutAssetRootFilesAreNotChecked) {
  GameConfiguration config = ValidConfig();
  config.Game_Scenes[0].Background.SpritePath = "Sprites/none";
  EXPECT_EQ(ValidateConfiguration(config, {}), Strings{});
}

// One change to the clean fixture (or its asset folder) and the one problem it must cause.
TEST_F(ConfigValidationTest, EachBrokenRuleIsReportedAtItsPath) {
  using Mutation = std::function<void(GameConfiguration&, ConfigValidationTest&)>;
  // A change receives the fixture as well as the configuration, because some rules are broken by
  // removing or overwriting a file. The problem is the complete text, not a fragment to search
  // for.
  struct Case {
    const char* name;
    Mutation mutate;
    std::string problem;
  };
  // The explicit reference return type matters: with a deduced type the lambda would return a copy
  // of the scene, and the changes made through it would be lost.
  auto scene = [](GameConfiguration& c) -> GameScene& { return c.Game_Scenes[0]; };
  // Each row must break one rule only, since a knock-on problem would make the list longer than
  // expected. Indexes in the paths count from 0, while level Ids and accessory parts count from 1:
  // in "body,,knob" the empty piece is part 2.
  const Case cases[] = {
      {"three coin effects", [](auto& c, auto&) { c.Effects.CoinsEffects.pop_back(); },
       "Effects.CoinsEffects: needs four entries (PLAYER_BONUS, BOT_BONUS, PLAYER_REDUCE, "
       "BOT_REDUCE), got 3"},
      {"no gift effects", [](auto& c, auto&) { c.Effects.GifEffects.clear(); },
       "Effects.GifEffects: empty; a kill may drop a lucky gift"},
      {"no fun effects", [](auto& c, auto&) { c.Effects.FunEffects.clear(); },
       "Effects.FunEffects: empty; a kill may show a fun effect"},
      {"effect scale 0", [](auto& c, auto&) { c.Effects.FunEffects[0].Scale = 0; },
       "Effects.FunEffects[0].Scale: must be above 0"},
      {"effect animation missing",
       [](auto&, auto& t) { t.Remove("Animation/Quillmark/Effects/Coins/bot_reduce.json"); },
       "Effects.CoinsEffects[3].EffectName: animation \"Animation/Quillmark/Effects/Coins/bot_reduce\" "
       "not found (no Animation/Quillmark/Effects/Coins/bot_reduce.json below the asset root)"},
      {"level id off", [&](auto& c, auto&) { scene(c).GameLevels[0].Id = 0; },
       "Game_Scenes[0].GameLevels[0].Id: 0: must be 1, the level's position in GameLevels plus 1"},
      {"gun without mix colour", [](auto& c, auto&) { c.Guns[1].MixColors.clear(); },
       "Guns[1].MixColors: empty; a level with this gun needs element 0"},
      {"one bullet for a two-gun level", [](auto& c, auto&) { c.Guns[0].BulletIDs.resize(1); },
       "Guns[0].BulletIDs: needs two entries, since the two-gun level Game_Scenes[0].GameLevels[1] "
       "uses its second"},
      {"unknown gun", [&](auto& c, auto&) { scene(c).GameLevels[0].GunInLevels[0].GunId = "cannon"; },
       "Game_Scenes[0].GameLevels[0].GunInLevels[0].GunId: no gun with Id \"cannon\"; the level cannot be "
       "set up"},
      {"joystick without knob", [](auto& c, auto&) { c.Guns[1].Accessory = "body,base"; },
       "Guns[1].Accessory: a JOYSTICK gun needs three comma-separated parts (body, joystick base, "
       "knob), got 2"},
      {"holder without holder", [](auto& c, auto&) { c.Guns[0].Accessory = "body"; },
       "Guns[0].Accessory: a HOLDER gun needs two comma-separated parts (body, holder), got 1"},
      {"empty accessory part", [](auto& c, auto&) { c.Guns[1].Accessory = "body,,knob"; },
       "Guns[1].Accessory: part 2 is empty"},
      {"accessory sprite missing", [](auto&, auto& t) { t.Remove("Sprites/Quillmark/Gun/Rocket/knob.png"); },
       "Guns[1].Accessory: sprite \"Sprites/Quillmark/Gun/Rocket/knob\" not found (no "
       "Sprites/Quillmark/Gun/Rocket/knob.png below the asset root)"},
      {"bullet sprite missing", [](auto&, auto& t) { t.Remove("Sprites/Quillmark/Gun/Sling/Bullet/pebble.png"); },
       "Guns[0].BulletIDs[1]: sprite \"Sprites/Quillmark/Gun/Sling/Bullet/pebble\" not found (no "
       "Sprites/Quillmark/Gun/Sling/Bullet/pebble.png below the asset root)"},
      {"gun's own shot missing",
       [](auto& c, auto&) { c.Guns[1].ShootSoundPath = "AudioClips/Quillmark/Guns/rocket_shoot"; },
       "Guns[1].ShootSoundPath: audio clip \"AudioClips/Quillmark/Guns/rocket_shoot\" not found (no "
       "AudioClips/Quillmark/Guns/rocket_shoot.wav or AudioClips/Quillmark/Guns/rocket_shoot.ogg or "
       "AudioClips/Quillmark/Guns/rocket_shoot.score below the asset root)"},
      {"gun's own hit missing", [](auto& c, auto&) { c.Guns[0].HitSoundPath = "AudioClips/Quillmark/Guns/thud"; },
       "Guns[0].HitSoundPath: audio clip \"AudioClips/Quillmark/Guns/thud\" not found (no "
       "AudioClips/Quillmark/Guns/thud.wav or AudioClips/Quillmark/Guns/thud.ogg or "
       "AudioClips/Quillmark/Guns/thud.score below the asset root)"},
      {"d-pad gun", [](auto& c, auto&) { c.Guns[0].ControlType = 2; },
       "Guns[0].ControlType: 2 (D_PAD) builds a gun that never reacts to touches; use 0 (HOLDER) or 1 "
       "(JOYSTICK)"},
      {"gun type 0", [](auto& c, auto&) { c.Guns[1].Type = 0; },
       "Guns[1].Type: 0 is not a gun type (1 SLING, 2 BOW, 3 CANNON, 4 ROCKET, 5 MISSILE)"},
      {"repeated gun id", [](auto& c, auto&) { c.Guns.push_back(c.Guns[0]); },
       "Guns[2].Id: \"sling\" repeats Guns[0].Id; levels always get the first"},
      {"repeated enemy id", [&](auto& c, auto&) { scene(c).Enemies[1].Id = "e1"; },
       "Game_Scenes[0].Enemies[1].Id: \"e1\" repeats Enemies[0].Id; enemy Ids must be distinct "
       "within a scene"},
      {"move type without speeds", [](auto& c, auto&) { c.EnemyMoveTypes.pop_back(); },
       "Game_Scenes[0].Enemies[1].MoveType: no EnemyMoveTypes entry with Id \"sin\"; the enemy would "
       "stand still"},
      {"line speed 0", [](auto& c, auto&) { c.EnemyMoveTypes[0].Speed = 0; },
       "EnemyMoveTypes[0].Speed: must be above 0, or \"line\" enemies stand still"},
      {"category without slot", [&](auto& c, auto&) { scene(c).Enemies[0].CategoryId = 7; },
       "Game_Scenes[0].Enemies[0].CategoryId: no entry of EnemySpawnPositions allows category 7; the "
       "enemy would appear at (0, 0, 0)"},
      {"enemy still sprite missing", [](auto&, auto& t) { t.Remove("Sprites/Quillmark/Enemies/bird.png"); },
       "Game_Scenes[0].Enemies[0].EnemyName: sprite \"Sprites/Quillmark/Enemies/bird\" not found (no "
       "Sprites/Quillmark/Enemies/bird.png below the asset root)"},
      {"enemy sound missing", [](auto&, auto& t) { t.Remove("AudioClips/Quillmark/Enemies/pop.ogg"); },
       "Game_Scenes[0].Enemies[1].DieSoundPath: audio clip \"AudioClips/Quillmark/Enemies/pop\" not "
       "found (no AudioClips/Quillmark/Enemies/pop.wav or AudioClips/Quillmark/Enemies/pop.ogg or "
       "AudioClips/Quillmark/Enemies/pop.score below the asset root)"},
      {"enemy scale 0", [&](auto& c, auto&) { scene(c).Enemies[0].Scale.X = 0; },
       "Game_Scenes[0].Enemies[0].Scale.X: 0 makes the enemy invisible"},
      {"display time 0", [&](auto& c, auto&) { scene(c).Enemies[1].DisplayTime = 0; },
       "Game_Scenes[0].Enemies[1].DisplayTime: 0: an enemy stays at least 1 second"},
      {"level time 0", [&](auto& c, auto&) { scene(c).GameLevels[1].LevelLimittedTime = 0; },
       "Game_Scenes[0].GameLevels[1].LevelLimittedTime: 0: a level lasts at least 1 second"},
      {"target -1", [&](auto& c, auto&) { scene(c).GameLevels[0].LeveTargetScore = -1; },
       "Game_Scenes[0].GameLevels[0].LeveTargetScore: -1: the target must be at least 1"},
      {"speed rate 0", [&](auto& c, auto&) { scene(c).GameLevels[0].Enemy_Speed_Rate = 0; },
       "Game_Scenes[0].GameLevels[0].Enemy_Speed_Rate: must be above 0, or no enemy moves"},
      {"bullet speed 0", [&](auto& c, auto&) { scene(c).GameLevels[1].GunInLevels[1].Bullet_Speed = 0; },
       "Game_Scenes[0].GameLevels[1].GunInLevels[1].Bullet_Speed: must be above 0, or the bullet "
       "never leaves the gun"},
      {"unknown gun tag", [&](auto& c, auto&) { scene(c).GameLevels[1].GunInLevels[1].Gun_Tag = "Bot"; },
       "Game_Scenes[0].GameLevels[1].GunInLevels[1].Gun_Tag: \"Bot\" is not a gun tag (Player_gun, "
       "Player2_gun, Bot_gun)"},
      {"repeated gun tag", [&](auto& c, auto&) { scene(c).GameLevels[1].GunInLevels[1].Gun_Tag = "Player_gun"; },
       "Game_Scenes[0].GameLevels[1].GunInLevels[1].Gun_Tag: \"Player_gun\" repeats "
       "GunInLevels[0].Gun_Tag; the guns of a level find their parts by tag"},
      {"bot alone", [&](auto& c, auto&) { scene(c).GameLevels[0].GunInLevels[0].Gun_Tag = "Bot_gun"; },
       "Game_Scenes[0].GameLevels[0].GunInLevels: no gun for the player (Gun_Tag \"Player_gun\" or "
       "\"Player2_gun\")"},
      {"no scenes", [](auto& c, auto&) { c.Game_Scenes.clear(); },
       "Game_Scenes: empty; the selection screen needs at least one scene"},
      {"thirteen levels",
       [&](auto& c, auto&) {
         // A reference, so that the levels are added to the configuration under test and not to a
         // copy.
         auto& levels = scene(c).GameLevels;
         while (levels.size() < 13) {
           // Passing an element of the same vector to push_back is allowed by the standard, even
           // when the vector has to grow.
           levels.push_back(levels[0]);
           // The size is read after the push, so the new level's Id equals its index plus 1: the
           // third level gets 3 and the last gets 13. Without this, each copy would keep the first
           // level's Id and add a problem of its own.
           levels.back().Id = static_cast<int>(levels.size());
         }
       },
       "Game_Scenes[0].GameLevels: 13 levels; the selection screen shows at most 12 (later rows fall "
       "off the screen)"},
      {"more enemies than slots", [&](auto& c, auto&) { scene(c).NumberEnemiesDisplay = 3; },
       "Game_Scenes[0].NumberEnemiesDisplay: 3 enemies at once but only 2 EnemySpawnPositions; the "
       "extra ones appear at (0, 0, 0)"},
      {"no enemies at once", [&](auto& c, auto&) { scene(c).NumberEnemiesDisplay = 0; },
       "Game_Scenes[0].NumberEnemiesDisplay: 0: at least 1 enemy must show at once"},
      {"same slot twice",
       [&](auto& c, auto&) { scene(c).EnemySpawnPositions[1].Position = scene(c).EnemySpawnPositions[0].Position; },
       "Game_Scenes[0].EnemySpawnPositions[1].Position: same as EnemySpawnPositions[0]; the slots "
       "behave as one and this one is never used"},
      {"slide delay 0", [](auto& c, auto&) { c.GameIntro[0].delay = 0; },
       "GameIntro[0].delay: 0: a slide stays at least 1 second"},
      {"slide sprite missing", [](auto&, auto& t) { t.Remove("Sprites/Quillmark/GameIntro/English/slide_1.png"); },
       "GameIntro[0].image: sprite \"Sprites/Quillmark/GameIntro/English/slide_1\" not found (no "
       "Sprites/Quillmark/GameIntro/English/slide_1.png below the asset root)"},
      {"path with extension",
       [&](auto& c, auto&) { scene(c).Obstacles[0].SpritePath = "Sprites/Quillmark/Obstacles/rock.png"; },
       "Game_Scenes[0].Obstacles[0].SpritePath: sprite \"Sprites/Quillmark/Obstacles/rock.png\" not "
       "found (no Sprites/Quillmark/Obstacles/rock.png.png below the asset root); resource paths are "
       "written without extension"},
      {"path leaving the asset root",
       [&](auto& c, auto&) { scene(c).Background.MusicPath = "AudioClips/../../music/forest"; },
       "Game_Scenes[0].Background.MusicPath: \"AudioClips/../../music/forest\": a resource path is relative to the "
       "asset root, with '/' and without '..'"},
      {"music missing", [&](auto& c, auto&) { scene(c).Background.MusicPath = ""; },
       "Game_Scenes[0].Background.MusicPath: empty; needs the resource path of an audio clip"},
      {"music score the game cannot play",
       [](auto&, auto& t) {
         // With the .ogg gone, the score written next is what the validator finds under this clip
         // name.
         t.Remove("AudioClips/Quillmark/BackgroundMusics/forest.ogg");
         // The score is well-formed JSON and only its sample count is out of range: 0 lies below
         // the minimum of 1.
         t.assets.Write("AudioClips/Quillmark/BackgroundMusics/forest.score",
                        R"({"format":"tarrowby-score","version":1,"rate":22050,"samples":0})");
       },
       "Game_Scenes[0].Background.MusicPath: audio clip \"AudioClips/Quillmark/BackgroundMusics/forest\" is not a "
       "score the game can play: 'samples' must be a whole number from 1 to 10 minutes of samples"},
      {"music score that takes too long to render",
       [](auto&, auto& t) {
         std::string events;
         // Produces [0,0,1],[1000,0,1] and so on up to [99000,0,1]. The comma is left out before
         // the first entry, since JSON does not allow a leading one.
         for (int i = 0; i < 100; ++i) events += std::string(i ? "," : "") + "[" + std::to_string(i * 1000) + ",0,1]";
         t.Remove("AudioClips/Quillmark/BackgroundMusics/forest.ogg");
         // At a rate of 48000, 28800000 samples are exactly 10 minutes, the longest length
         // accepted. The score therefore passes the check on its length, and the render time is
         // what gets reported. The 2505 frames in the message come from the validator's own
         // estimate, so a change to that estimate changes this text too.
         t.assets.Write("AudioClips/Quillmark/BackgroundMusics/forest.score",
                        R"({"format":"tarrowby-score","version":1,"rate":48000,"samples":28800000,)"
                        R"("patches":[{"type":"noise","dur":30,"vol":0.01,"decay":1,"lowpass":1}],"events":[)" +
                            events + R"(],"post":[["limit",0.9],["limit",0.9]]})");
       },
       "Game_Scenes[0].Background.MusicPath: audio clip \"AudioClips/Quillmark/BackgroundMusics/forest\" takes 2505 "
       "frames to render, more than 600: the music would start many seconds late (a shorter loop, fewer or shorter "
       "notes)"},
      {"damaged sound: a chunk length that would wrap the walk",
       [](auto&, auto& t) {
         // Byte 36 is where the chunk after a plain 16-byte format chunk begins: 12 bytes of RIFF
         // header plus 8 + 16 for the format. The insert needs a sound of at least 36 bytes, or
         // std::string throws.
         std::string wav = testing::StandInSound("x.wav");
         // The length field is little-endian, so it reads 0xFFFFFFF7, or 4294967287. In 32-bit
         // arithmetic the next chunk would start at 36 + 8 + 4294967287, which wraps to 35, and
         // the padding byte after an odd length makes that 36 again: a walk without a range check
         // would stay on this chunk for ever.
         wav.insert(36, std::string("junk\xF7\xFF\xFF\xFF", 8));
         // Overwrites the good sound under the same name, so the file is still found and only
         // reading it reveals the damage.
         t.assets.Write("AudioClips/Quillmark/Enemies/chirp.wav", wav);
       },
       "Game_Scenes[0].Enemies[0].DisplaySoundPath: audio clip \"AudioClips/Quillmark/Enemies/chirp\" is damaged "
       "(wav): a chunk at byte 36 runs past the end of the file"},
      {"damaged sound: not an OGG",
       [](auto&, auto& t) { t.assets.Write("AudioClips/Quillmark/Enemies/pop.ogg", "OggS but no more"); },
       "Game_Scenes[0].Enemies[1].DieSoundPath: audio clip \"AudioClips/Quillmark/Enemies/pop\" is damaged (ogg): "
       "cut short in its first page"},
      {"video missing", [&](auto& c, auto&) { scene(c).Background.VideoPath = "Video/forest"; },
       "Game_Scenes[0].Background.VideoPath: video clip \"Video/forest\" not found (no "
       "Video/forest.json below the asset root)"},
      {"no game id", [](auto& c, auto&) { c.GameId = ""; }, "GameId: empty; progress is saved under this key"},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure message. The expectation below does not stop the loop, so
    // one run can report several failing rows.
    SCOPED_TRACE(c.name);
    // Empties the folder but keeps the folder itself. Writing the assets again would restore
    // removed and overwritten files, yet it would not take away extra ones, such as the
    // forest.score that two rows add.
    for (const auto& entry : std::filesystem::directory_iterator(assets.path())) std::filesystem::remove_all(entry);
    testing::WriteValidConfigAssets(assets);
    // Parsed again for each row, because the previous change was made in place.
    GameConfiguration config = ValidConfig();
    c.mutate(config, *this);
    // Reading must be asked for here: the rows with damaged sounds and unplayable scores leave a
    // file in place, so a check for existence alone would report nothing. The one-element list
    // also fails the row if a second problem appears.
    EXPECT_EQ(ValidateConfiguration(config, assets.path(), FileCheck::kExistAndRead), Strings{c.problem});
  }
  // At the game's start-up files are only looked for: a broken score is not read there.
  for (const auto& entry : std::filesystem::directory_iterator(assets.path())) std::filesystem::remove_all(entry);
  // The last row's state is still in the folder, so the good assets are written once more before
  // this separate check.
  testing::WriteValidConfigAssets(assets);
  Remove("AudioClips/Quillmark/BackgroundMusics/forest.ogg");
  // An empty JSON object has none of a score's fields, so it would not do as a score if it were
  // read.
  assets.Write("AudioClips/Quillmark/BackgroundMusics/forest.score", "{}");
  // The call leaves out the third argument and so uses the default check, for which it is enough
  // that the file exists.
  EXPECT_EQ(ValidateConfiguration(ValidConfig(), assets.path()), Strings{});
}

// The optional pacing of a level and travel of a mover: each bad value, one at a time, and the one
// problem it must cause; set as meant, they pass.
TEST_F(ConfigValidationTest, BadPacingAndTravelValuesAreRefusedWithWhatToDo) {
  using Mutation = std::function<void(GameConfiguration&)>;
  // Changes here receive only the configuration. The asset folder stays as SetUp wrote it, which
  // is why this test's loop does not rebuild it.
  struct Case {
    const char* name;
    Mutation mutate;
    std::string problem;  // empty: no problem
  };
  // Picks the level at index 1, whose time limit of 45 s and scene limit of 2 enemies at once are
  // the bounds the rows below work against.
  auto pacing = [](GameConfiguration& c) -> LevelPacing& { return c.Game_Scenes[0].GameLevels[1].Pacing; };
  auto enemy = [](GameConfiguration& c) -> Enemy& { return c.Game_Scenes[0].Enemies[0]; };
  // A std::string, because the rows join it to literals with +, which two plain literals do not
  // support.
  const std::string level = "Game_Scenes[0].GameLevels[1].Pacing.";
  const std::string mover = "Game_Scenes[0].Enemies[0].";
  const Case cases[] = {
      {"a ramp and a lull as meant",
       [&](auto& c) {
         // The values are, in order, StartEnemies, RampTime, RushKills, RushTime and LullTime.
         // They pass because 1 is not above the scene's 2 enemies, 20 s is shorter than the 45 s
         // level, a rush has at least 2 kills, both times are above 0 and the lull is not over 10
         // s.
         pacing(c) = LevelPacing{1, 20.f, 3, 4.f, 2.f};
       },
       ""},
      {"a level calmer than its scene throughout", [&](auto& c) { pacing(c).StartEnemies = 1; }, ""},
      {"a crossing mover as meant",
       [&](auto& c) {
         // A speed above 0 set on the enemy replaces the one from its EnemyMoveTypes entry; left
         // out, the entry's speed applies.
         enemy(c).Speed = 1.2f;
         enemy(c).Distance = 9.f;
         enemy(c).Axis = "x";
       },
       ""},
      {"start below 0", [&](auto& c) { pacing(c).StartEnemies = -1; },
       level + "StartEnemies: -1: below 0; leave it out for a full playfield"},
      {"start above the scene's count",
       [&](auto& c) {
         // The ramp of 10 s is valid, so the start of 3 against a limit of 2 is the only problem.
         // The fields not listed keep their defaults.
         pacing(c) = LevelPacing{3, 10.f};
       },
       level + "StartEnemies: 3 is more than the scene's NumberEnemiesDisplay 2; the playfield never holds more"},
      {"ramp below 0",
       [&](auto& c) {
         // A start is given as well, or the ramp could also be refused for having nothing to grow
         // from.
         pacing(c) = LevelPacing{1, -2.f};
       },
       level + "RampTime: below 0; the allowance grows over that many seconds of play"},
      {"ramp without a start", [&](auto& c) { pacing(c).RampTime = 10.f; },
       level + "RampTime: set without StartEnemies; there is nothing to grow from (set StartEnemies)"},
      {"ramp as long as the level",
       [&](auto& c) {
         // Tests the boundary itself: a ramp equal to the level's 45 s is already too long.
         pacing(c) = LevelPacing{1, 45.f};
       },
       level + "RampTime: not shorter than the level's LevelLimittedTime 45 s; the playfield would never be full"},
      {"rush of one kill",
       [&](auto& c) {
         // Start and ramp are 0, which means not set. Both times are valid, leaving the single
         // kill as the only fault.
         pacing(c) = LevelPacing{0, 0.f, 1, 3.f, 2.f};
       },
       level + "RushKills: 1: one kill is no rush, every kill would hold the enemies back; at least 2"},
      {"rush kills below 0", [&](auto& c) { pacing(c).RushKills = -3; },
       level + "RushKills: -3: below 0; leave it out for no lulls"},
      {"rush without a time",
       [&](auto& c) {
         pacing(c) = LevelPacing{0, 0.f, 3, 0.f, 2.f};
       },
       level + "RushTime: must be above 0 with RushKills: the seconds the kills of a rush fall within"},
      {"rush without a lull",
       [&](auto& c) {
         pacing(c) = LevelPacing{0, 0.f, 3, 4.f, 0.f};
       },
       level + "LullTime: must be above 0 with RushKills: the seconds no enemy comes after a rush"},
      {"lull too long",
       [&](auto& c) {
         // The longest lull accepted is 10 s, so 12 is refused although the rest of the rush is
         // complete.
         pacing(c) = LevelPacing{0, 0.f, 3, 4.f, 12.f};
       },
       level + "LullTime: more than 10 s; a lull that long leaves the player waiting with nothing to shoot"},
      {"lull without a rush", [&](auto& c) { pacing(c).LullTime = 2.f; },
       level + "LullTime: set without RushKills; no lull comes (set RushKills)"},
      {"rush time without rush kills", [&](auto& c) { pacing(c).RushTime = 4.f; },
       level + "RushTime: set without RushKills; no rush is counted (set RushKills)"},
      {"mover speed below 0", [&](auto& c) { enemy(c).Speed = -1.f; },
       mover + "Speed: below 0; leave it out to take the EnemyMoveTypes entry's speed"},
      {"distance below 0", [&](auto& c) { enemy(c).Distance = -4.f; },
       mover + "Distance: below 0; leave it out for a journey of 5 units"},
      {"distance of a shiver", [&](auto& c) { enemy(c).Distance = 0.2f; },
       mover + "Distance: below 0.5 world units: the mover would only shiver; leave it out for 5 units"},
      {"unknown axis", [&](auto& c) { enemy(c).Axis = "X"; },
       mover + "Axis: \"X\" is not an axis (\"x\" sideways, \"y\" up and down, or leave it out)"},
      {"travel keys on a fading enemy",
       [&](auto& c) {
         // Gives "fade" an entry of its own, so that no report of a missing entry, like the one
         // for "sin" in the table above, can join the expected problem.
         c.EnemyMoveTypes.push_back(EnemyMoveType{"fade", 1.f, 0.f, 0.05f});
         enemy(c).MoveType = "fade";
         enemy(c).Distance = 8.f;
       },
       mover + "Distance: only \"line\" and \"sin\" enemies travel a journey; this one is \"fade\" (remove the key)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameConfiguration config = ValidConfig();
    c.mutate(config);
    // A row without a problem needs a truly empty list: Strings{c.problem} would hold one empty
    // string and never match it.
    EXPECT_EQ(ValidateConfiguration(config, assets.path()), c.problem.empty() ? Strings{} : Strings{c.problem});
  }
}

}  // namespace
}  // namespace tb
