// The game's content from "Json/Game_configuration": plain records named by their JSON keys letter
// for letter, built once at start-up and read-only after. An absent key leaves the default below;
// the reader guarantees that Game_Scenes and every scene's Enemies were present.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tb {

// Folders below the asset root where the game finds what the configuration names. The enemies'
// and the effects' animations and the still pictures that size their hit boxes are looked up here
// by the game and checked here by the configuration check, so both read these.
inline constexpr std::string_view kEnemyAnimationFolder = "Animation/Quillmark/Enemies/";  // + Enemy.EnemyName
inline constexpr std::string_view kEnemySpriteFolder = "Sprites/Quillmark/Enemies/";
inline constexpr std::string_view kEffectAnimationFolder = "Animation/Quillmark/Effects/";  // + EffectName
inline constexpr std::string_view kEffectSpriteFolder = "Sprites/Quillmark/Effects/";

// Resource path of an enemy animation (Enemy.EnemyName) or an effect animation (EffectName).
std::string EnemyAnimationPath(std::string_view enemyName);
std::string EffectAnimationPath(std::string_view effectName);

// The still picture of an animation: the path loses `animFolder` in front and the two-character
// frame suffix at the end, and goes below `spriteFolder`
// ("Animation/Quillmark/Enemies/bat_0" -> "Sprites/Quillmark/Enemies/bat"). A name shorter than
// two characters leaves just the folder.
std::string StillSpritePath(std::string_view animPath, std::string_view animFolder, std::string_view spriteFolder);

// A gun's Accessory split at its commas, empty parts kept ("a,,b" is three parts, "" one empty
// part): [0] the gun body, [1] the controller (a HOLDER's holder, a JOYSTICK's base), [2] a
// JOYSTICK's knob, further parts more controller sprites. The gun builder and the configuration
// check both split with this, so what the check passes is what the game builds.
std::vector<std::string> SplitAccessory(std::string_view accessory);

// One tutorial slide.
struct GameIntroItem {
  std::string image;  // sprite name below "Sprites/Quillmark/GameIntro/<language>/"
  int delay = 0;      // whole seconds the slide stays
  std::string hint_image;
  std::string hint_text;
  float hint_pos_x = 0.0f;
  float hint_pos_y = 0.0f;
};

// A scale factor per axis; used as (X, Y, 1).
struct Scale {
  float X = 0.0f;
  float Y = 0.0f;
};

// A position in design world units (a world of 17.78 by 10 at 1920 by 1080).
struct Position {
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
};

// Added component-wise to a colour, without clamping; components may be negative.
struct GameColor {
  float R = 0.0f;
  float G = 0.0f;
  float B = 0.0f;
  float A = 0.0f;
};

// One gun type; levels refer to it by Id.
struct Gun {
  std::string Id;
  int Type = 0;            // GUN_TYPE: 1 SLING, 2 BOW, 3 CANNON, 4 ROCKET, 5 MISSILE
  std::string SpritePath;  // folder prefix of the gun's sprites, e.g. "Sprites/Quillmark/Gun/Sling/"
  tb::Scale Scale;
  std::string Accessory;               // "body,controller[,knob,...]": sprite names below SpritePath
  int ControlType = 0;                 // CONTROL_TYPE: 0 HOLDER, 1 JOYSTICK, 2 D_PAD
  std::vector<GameColor> MixColors;    // element 0 tints a bot's gun
  std::vector<std::string> BulletIDs;  // [0] in one-gun levels, [1] in two-gun levels
  // Optional (absent or empty: the shot and the hit every gun shares): the gun's own clips.
  std::string ShootSoundPath;  // resource path of the clip played on firing
  std::string HitSoundPath;    // resource path of the clip played when its bullet kills
  // Optional, JOYSTICK only (absent or 0: 5): how quickly the barrel follows the knob, as the
  // share of the remaining angle turned per second; lower feels heavier.
  float TurnRate = 0.0f;
};

// The three effect records share one shape. EffectName names an animation below
// "Animation/Quillmark/Effects/"; Scale is uniform.
struct CoinEffect {
  std::string EffectName;
  float Scale = 0.0f;
};

struct FunEffect {
  std::string EffectName;
  float Scale = 0.0f;
};

struct GifEffect {
  std::string EffectName;
  float Scale = 0.0f;
};

struct Effects {
  // Addressed by position: PLAYER_BONUS, BOT_BONUS, PLAYER_REDUCE, BOT_REDUCE.
  std::vector<CoinEffect> CoinsEffects;
  std::vector<FunEffect> FunEffects;
  std::vector<GifEffect> GifEffects;
};

// One gun entry of a level.
struct GunInLevel {
  std::string GunId;
  std::string BulletId;  // carried only; the bullet comes from the gun's BulletIDs
  float Bullet_Speed = 0.0f;
  std::string Gun_Tag;  // "Player_gun", "Player2_gun" or "Bot_gun"
};

// Optional pacing inside a level (absent: the playfield is kept full from the first second to the
// last). Times are seconds of play, continues included; the ready countdown and pauses do not count.
struct LevelPacing {
  // Enemies allowed out at once when play starts; 0: the scene's NumberEnemiesDisplay throughout.
  int StartEnemies = 0;
  // Seconds over which the allowance grows evenly from StartEnemies to NumberEnemiesDisplay; 0
  // keeps StartEnemies for the whole level (a level calmer than its scene).
  float RampTime = 0.0f;
  // A rush: RushKills kills within RushTime seconds; after it no enemy comes for LullTime seconds.
  // RushKills 0: no lulls.
  int RushKills = 0;
  float RushTime = 0.0f;
  float LullTime = 0.0f;
};

struct GameLevel {
  int Id = 0;  // 1-based; equals the level's index in GameLevels plus 1
  bool IsLocked = false;
  int LevelLimittedTime = 0;  // seconds of play
  int LeveTargetScore = 0;
  std::vector<GunInLevel> GunInLevels;
  float Enemy_Speed_Rate = 0.0f;  // multiplies every enemy speed of the level
  LevelPacing Pacing;             // optional
};

struct Obstacle {
  std::string Id;
  std::string SpritePath;  // resource path of the sprite
  tb::Position Position;
  tb::Scale Scale;
};

struct Background {
  std::string Id;
  std::string SpritePath;  // resource path; also the scene's picture on the selection screen
  std::string VideoPath;   // resource path; empty for no video
  tb::Scale Scale;
  std::string MusicPath;  // resource path of the looping level music
};

struct Enemy {
  std::string Id;         // distinct within the scene's Enemies
  std::string EnemyName;  // animation name below "Animation/Quillmark/Enemies/"
  tb::Scale Scale;
  std::string MoveType;  // "line", "sin", "zz", "fade" or "scale"; also an EnemyMoveType Id
  int CategoryId = 0;
  int DisplayOrder = 0;  // sort key of the scene's enemy list, ascending
  int DisplayTime = 0;   // seconds of play before the enemy leaves by itself
  std::string DisplaySoundPath;
  std::string DieSoundPath;
  // Optional, "line" and "sin" only: how this mover travels. Absent keys keep the shape's own way.
  // Speed: its base speed instead of its EnemyMoveTypes entry's (still times Enemy_Speed_Rate);
  // 0: that entry's.
  float Speed = 0.0f;
  float Distance = 0.0f;  // world units of one journey before it turns back; 0: 5
  // "x": only sideways, "y": only up or down, each time heading first towards the middle of the
  // screen (x 0, y 0), so a mover set near an edge crosses the field; "": any direction at random.
  std::string Axis;
};

// One position slot where enemies of the listed categories may appear.
struct EnemySpawnPosition {
  tb::Position Position;
  std::vector<int> EnemyCategoriesAvailable;
};

struct GameScene {
  std::string Id;                // key of the scene in the save file
  std::string Name;              // title on the selection screen
  int NumberEnemiesDisplay = 0;  // most enemies present at once
  std::vector<Enemy> Enemies;    // ordered by DisplayOrder once loaded
  std::vector<Obstacle> Obstacles;
  tb::Background Background;
  std::vector<EnemySpawnPosition> EnemySpawnPositions;
  std::vector<GameLevel> GameLevels;  // in playing order
};

// Speed parameters of one movement shape.
struct EnemyMoveType {
  std::string Id;  // matched with Enemy::MoveType
  float Speed = 0.0f;
  float Frequency = 0.0f;
  float Magnitude = 0.0f;
};

// The root of the configuration file.
struct GameConfiguration {
  std::string GameId;  // key of this game in the save file
  std::vector<GameIntroItem> GameIntro;
  std::vector<Gun> Guns;
  tb::Effects Effects;
  std::vector<GameScene> Game_Scenes;  // in selection order
  std::vector<EnemyMoveType> EnemyMoveTypes;
};

}  // namespace tb
