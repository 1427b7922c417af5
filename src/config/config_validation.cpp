/*
 * Checks a parsed GameConfiguration for values the game could not use and returns one message per
 * problem, each led by the JSON path of the value. ValidateConfiguration builds a Validator for a
 * single run, which walks intro, guns, effects, movement types and scenes, and checking goes on
 * after a problem so the list is as complete as possible. Named resources go through one routine
 * that tests the path's form, then looks for the file below the asset root and, if asked, reads
 * sound files too. Scene checks also record which guns appear in two-gun levels, and the last step
 * needs that record, so it must run after them. File lookups and sound results are cached, because
 * many records may name the same resource.
 */
#include "config/config_validation.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

#include "engine/audio/score.h"
#include "engine/core/text.h"
#include "engine/platform/file_read.h"
#include "engine/resources/audio_header.h"
#include "engine/resources/resources.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// Folders below the asset root where the game looks for content named in the configuration.
constexpr std::string_view kIntroFolder = "Sprites/Quillmark/GameIntro/English/";

// An enemy's MoveType must be one of these and must also have an entry in EnemyMoveTypes;
// CheckEnemies tests the two conditions separately, so each gets its own message.
constexpr std::array<std::string_view, 5> kMoveShapes = {"line", "sin", "zz", "fade", "scale"};
constexpr std::array<std::string_view, 3> kGunTags = {"Player_gun", "Player2_gun", "Bot_gun"};

// A journey shorter than this (world units) is a shiver, not a movement; the message says 0.5.
constexpr float kShortestJourney = 0.5f;
// The longest hold after a rush: longer leaves the player waiting with nothing to shoot.
constexpr float kLongestLull = 10.f;

// The selection screen lays levels out in rows of three; rows past the fourth fall off the screen.
constexpr std::size_t kMaxLevelsOnSelectionScreen = 12;

// The kind decides which extensions are tried and how messages name the resource. Only Audio has
// its contents read as well.
enum class ResourceKind { Sprite, Animation, Audio, Video };

// A resource exists if at least one of the extensions gives a file. Their order here only sets the
// order in the "not found" message; the order in which sound files are preferred is kept in
// CheckAudio.
struct KindInfo {
  std::string_view name;
  std::vector<std::string_view> extensions;
};

// The records are function-local statics, built on first use, so the returned reference stays
// valid for the rest of the run and callers may hold on to it.
const KindInfo& Info(ResourceKind kind) {
  static const KindInfo sprite{"sprite", {".png"}};
  static const KindInfo animation{"animation", {".json"}};
  static const KindInfo audio{"audio clip", {".wav", ".ogg", ".score"}};
  static const KindInfo video{"video clip", {".json"}};  // names a folder of frame sprites
  switch (kind) {
    case ResourceKind::Sprite:
      return sprite;
    case ResourceKind::Animation:
      return animation;
    case ResourceKind::Audio:
      return audio;
    case ResourceKind::Video:
      return video;
  }
  // Reached only by a value outside the enumerators; the function returns a reference, so it has
  // to name some record here too.
  return sprite;
}

// N is deduced from the array, so lists of different lengths share this helper. The comparison is
// exact, including letter case.
template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view value) {
  return std::find(names.begin(), names.end(), value) != names.end();
}

std::string Quote(std::string_view text) { return "\"" + Printable(text, 200) + "\""; }

// Builds the path of a list element: base "Guns[0]", key "BulletIDs" and index 2 give
// "Guns[0].BulletIDs[2]". The dot is put in unconditionally, so base must not be empty.
std::string Idx(std::string_view base, std::string_view key, std::size_t i) {
  return std::string(base) + "." + std::string(key) + "[" + std::to_string(i) + "]";
}

// Joins a member name to its parent's path. An empty base gives the bare key, without a leading
// dot.
std::string Key(std::string_view base, std::string_view key) {
  return base.empty() ? std::string(key) : std::string(base) + "." + std::string(key);
}

// State of one validation run. It keeps a reference to the configuration and pointers to guns
// inside it, so the configuration must outlive the object and stay unchanged while Run is working.
class Validator {
 public:
  Validator(const GameConfiguration& config, fs::path assetRoot, FileCheck files)
      : config_(config), root_(std::move(assetRoot)), files_(files) {}

  // Call once per object: the list is moved out at the end, and the caches and gun records filled
  // on the way are never reset.
  std::vector<std::string> Run() {
    if (config_.GameId.empty()) Problem("GameId", "empty; progress is saved under this key");
    CheckIntro();
    CheckGuns();
    CheckEffects();
    CheckMoveTypes();
    CheckScenes();
    // Must follow CheckScenes, whose level checks fill twoGunUse_. Run earlier, it would find the
    // map empty and report nothing.
    CheckGunBullets();
    return std::move(problems_);
  }

 private:
  void Problem(std::string_view path, std::string_view what) {
    problems_.push_back(std::string(path) + ": " + std::string(what));
  }

  // Checks that `resourcePath` names a file of `kind` below the asset root.
  void Resource(std::string_view path, const std::string& resourcePath, ResourceKind kind) {
    // The checks go from cheap to costly and stop at the first failure, so one call adds at most
    // one problem. An empty path is always reported here; callers with an optional path must test
    // for empty first.
    const KindInfo& info = Info(kind);
    if (resourcePath.empty()) {
      // Picks the article by first letter: "an animation" and "an audio clip", but "a sprite" and
      // "a video clip".
      const char* article = info.name.front() == 'a' ? "an " : "a ";
      Problem(path, "empty; needs the resource path of " + std::string(article) + std::string(info.name));
      return;
    }
    // Comes before the path is joined to root_, since joining an absolute path would replace the
    // root and '..' could climb out of it. It also comes before the empty-root return, so
    // malformed paths are reported even when no files are looked up.
    if (!Resources::IsSafePath(resourcePath)) {
      Problem(path, Quote(resourcePath) + ": a resource path is relative to the asset root, with '/' and without '..'");
      return;
    }
    // Without an asset root there is nothing to search, so only the form of the path is checked
    // and missing files go unreported.
    if (root_.empty()) return;
    if (FindFile(resourcePath, info)) {
      // Contents are read only when the caller asked for it. The file is known to exist at this
      // point, which CheckAudio relies on: it has no message for a clip without a file.
      if (files_ == FileCheck::kExistAndRead && kind == ResourceKind::Audio) CheckAudio(path, resourcePath);
      return;
    }
    // Lists the file names that were tried. An audio clip "Sounds/pop" gives "Sounds/pop.wav or
    // Sounds/pop.ogg or Sounds/pop.score".
    std::string tried;
    for (std::string_view ext : info.extensions) {
      if (!tried.empty()) tried += " or ";
      tried += resourcePath + std::string(ext);
    }
    std::string what =
        std::string(info.name) + " " + Quote(resourcePath) + " not found (no " + tried + " below the asset root)";
    // Catches a path written with its extension. "Sounds/pop.wav" was looked up as
    // "Sounds/pop.wav.wav" and so on and not found, but the name as written is a file, so the
    // message adds the likely cause.
    if (IsFile(resourcePath)) what += "; resource paths are written without extension";
    Problem(path, what);
  }

  // The file the game would load for a clip (an OGG before a WAV before a score), read as the game
  // reads it: a damaged sound file or a score the game would refuse is named here with the reason.
  void CheckAudio(std::string_view path, const std::string& resourcePath) {
    // The entry is created empty, which means playable, and filled only if reading finds a fault.
    // A clip named in several places is therefore read once, while the stored reason is reported
    // again for each place that names it.
    auto [it, fresh] = audioErrors_.try_emplace(resourcePath);
    if (fresh) {
      for (const char* ext : {".ogg", ".wav", ".score"}) {
        // Takes the first format that exists and, through the break below, ignores the rest. With
        // both "pop.ogg" and "pop.wav" present, only the OGG is read, and a damaged WAV beside it
        // goes unnoticed because the game would not load it.
        if (!IsFile(resourcePath + ext)) continue;
        const bool score = std::string_view(ext) == ".score";
        std::string bytes, error;
        // Scores have their own size limit, separate from that of other resource files. Any result
        // other than kOk ends the check for this clip with the reader's own reason.
        if (ReadWholeFile(root_ / (resourcePath + ext), score ? kScoreMaxFileBytes : kMaxResourceFileBytes, bytes,
                          error) != FileRead::kOk) {
          it->second = "cannot be read (" + error + ")";
        } else if (score) {
          // The render work can be computed only from a parsed score, so the second condition
          // relies on the first having failed: there `parsed` holds a value and may be
          // dereferenced.
          if (const std::optional<Score> parsed = ParseScore(bytes, error); !parsed) {
            it->second = "is not a score the game can play: " + error;
          } else if (const std::int64_t work = ScoreRenderWork(*parsed); work > kScoreSaneWork) {
            // Work is divided by the work done per slice, so that the message can give both the
            // cost and the limit in frames.
            it->second = "takes " + std::to_string(work / kScoreSliceWork) + " frames to render, more than " +
                         std::to_string(kScoreSaneWork / kScoreSliceWork) +
                         ": the music would start many seconds late (a shorter loop, fewer or shorter notes)";
          }
        } else {
          AudioHeader header;
          error = ReadAudioHeader(bytes, header);
          // An empty string from ReadAudioHeader means the header was accepted. ext + 1 skips the
          // dot, so the message says "(ogg)" and not "(.ogg)".
          if (!error.empty()) it->second = std::string("is damaged (") + (ext + 1) + "): " + error;
        }
        break;
      }
    }
    if (!it->second.empty()) Problem(path, "audio clip " + Quote(resourcePath) + " " + it->second);
  }

  // Only says whether some file exists, not which; for audio, CheckAudio makes its own choice
  // among the formats.
  bool FindFile(const std::string& resourcePath, const KindInfo& info) {
    for (std::string_view ext : info.extensions) {
      if (IsFile(resourcePath + std::string(ext))) return true;
    }
    return false;
  }

  // Keys are paths relative to the root, extension included. Misses are cached as well as hits, so
  // a file created during the run after a first failed lookup still counts as missing.
  bool IsFile(const std::string& relative) {
    const auto cached = fileCache_.find(relative);
    if (cached != fileCache_.end()) return cached->second;
    std::error_code ec;
    // The overload taking an error code does not throw for file-system errors but returns false,
    // so a file that cannot be examined is treated as not found and the run continues.
    const bool exists = fs::is_regular_file(root_ / relative, ec);
    fileCache_.emplace(relative, exists);
    return exists;
  }

  // Reports each axis on its own, so a scale of 0 by 0 gives two problems. Only an exact zero
  // counts; negative values pass.
  void NonZeroScale(const std::string& path, const Scale& scale, std::string_view what) {
    if (scale.X == 0.0f) Problem(Key(path, "X"), "0 makes the " + std::string(what) + " invisible");
    if (scale.Y == 0.0f) Problem(Key(path, "Y"), "0 makes the " + std::string(what) + " invisible");
  }

  void CheckIntro() {
    for (std::size_t i = 0; i < config_.GameIntro.size(); ++i) {
      const GameIntroItem& item = config_.GameIntro[i];
      const std::string base = "GameIntro[" + std::to_string(i) + "]";
      if (item.image.empty()) {
        Problem(Key(base, "image"), "empty; needs the name of a slide sprite");
      } else {
        // The configuration holds just the slide's name; the folder is added here. The empty case
        // is handled before, since the folder alone would no longer look empty to Resource.
        Resource(Key(base, "image"), std::string(kIntroFolder) + item.image, ResourceKind::Sprite);
      }
      if (item.delay < 1) {
        Problem(Key(base, "delay"), std::to_string(item.delay) + ": a slide stays at least 1 second");
      }
    }
  }

  void CheckGuns() {
    // Remembers the index of the first gun with each Id. emplace leaves an existing entry alone,
    // so if guns 0, 2 and 5 share an Id, both 2 and 5 are reported as repeating Guns[0], the one
    // FindGun returns.
    std::map<std::string, std::size_t> firstById;
    for (std::size_t i = 0; i < config_.Guns.size(); ++i) {
      const Gun& gun = config_.Guns[i];
      const std::string base = "Guns[" + std::to_string(i) + "]";
      if (gun.Id.empty()) {
        Problem(Key(base, "Id"), "empty; levels refer to guns by Id");
      } else if (const auto [it, inserted] = firstById.emplace(gun.Id, i); !inserted) {
        Problem(Key(base, "Id"),
                Quote(gun.Id) + " repeats Guns[" + std::to_string(it->second) + "].Id; levels always get the first");
      }
      if (gun.Type < 1 || gun.Type > 5) {
        Problem(Key(base, "Type"),
                std::to_string(gun.Type) + " is not a gun type (1 SLING, 2 BOW, 3 CANNON, 4 ROCKET, 5 MISSILE)");
      }
      // Value 2 is a known control type, so it gets its own message that explains the effect and
      // names the usable values; other unknown numbers fall through to the general one.
      if (gun.ControlType == 2) {
        Problem(Key(base, "ControlType"),
                "2 (D_PAD) builds a gun that never reacts to touches; use 0 (HOLDER) or 1 (JOYSTICK)");
      } else if (gun.ControlType != 0 && gun.ControlType != 1) {
        Problem(Key(base, "ControlType"),
                std::to_string(gun.ControlType) + " is not a control type (0 HOLDER, 1 JOYSTICK)");
      }
      NonZeroScale(Key(base, "Scale"), gun.Scale, "gun");
      CheckAccessory(base, gun);
      // Element 0 is required of each gun, whether or not a level uses it. The need for a second
      // bullet depends on the levels and is checked later in CheckGunBullets.
      if (gun.MixColors.empty()) {
        Problem(Key(base, "MixColors"), "empty; a level with this gun needs element 0");
      }
      if (gun.BulletIDs.empty()) {
        Problem(Key(base, "BulletIDs"), "empty; a level with this gun needs element 0");
      }
      for (std::size_t k = 0; k < gun.BulletIDs.size(); ++k) {
        const std::string path = Idx(base, "BulletIDs", k);
        if (gun.BulletIDs[k].empty()) {
          Problem(path, "empty; needs the name of a bullet sprite");
        } else {
          // The parts are joined with no separator after SpritePath, so it has to end in '/'.
          // "Guns/Bow/" with bullet "arrow" gives "Guns/Bow/Bullet/arrow", while "Guns/Bow" would
          // give "Guns/BowBullet/arrow".
          Resource(path, gun.SpritePath + "Bullet/" + gun.BulletIDs[k], ResourceKind::Sprite);
        }
      }
      // Both sounds are optional. The test for empty is needed because Resource reports an empty
      // path as a problem.
      if (!gun.ShootSoundPath.empty()) Resource(Key(base, "ShootSoundPath"), gun.ShootSoundPath, ResourceKind::Audio);
      if (!gun.HitSoundPath.empty()) Resource(Key(base, "HitSoundPath"), gun.HitSoundPath, ResourceKind::Audio);
      if (gun.TurnRate < 0.f) Problem(Key(base, "TurnRate"), "below 0; the barrel would never turn");
    }
  }

  // The first part is the gun body; the rest are controller sprites: a HOLDER shows the second
  // as its holder, a JOYSTICK the second as its base and the third as its knob.
  void CheckAccessory(const std::string& base, const Gun& gun) {
    const std::string path = Key(base, "Accessory");
    const std::vector<std::string> parts = SplitAccessory(gun.Accessory);
    // The number of parts is checked only for control types 0 and 1; other values have already
    // been reported by CheckGuns. More parts than needed are accepted here.
    if (gun.ControlType == 1 && parts.size() < 3) {
      Problem(path, "a JOYSTICK gun needs three comma-separated parts (body, joystick base, knob), got " +
                        std::to_string(parts.size()));
    } else if (gun.ControlType == 0 && parts.size() < 2) {
      Problem(path, "a HOLDER gun needs two comma-separated parts (body, holder), got " + std::to_string(parts.size()));
    }
    // Goes through all parts, extra ones included, so each must name an existing sprite. Messages
    // count from 1: for "body,,knob" the problem is "part 2 is empty".
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (parts[k].empty()) {
        Problem(path, "part " + std::to_string(k + 1) + " is empty");
      } else {
        Resource(path, gun.SpritePath + parts[k], ResourceKind::Sprite);
      }
    }
  }

  // A template because it needs nothing of the record type but EffectName and Scale; the three
  // effect lists can then share it whatever their element types.
  template <class E>
  void CheckEffectList(const std::string& path, const std::vector<E>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string base = path + "[" + std::to_string(i) + "]";
      if (list[i].EffectName.empty()) {
        Problem(Key(base, "EffectName"), "empty; the effect would be invisible");
      } else {
        Resource(Key(base, "EffectName"), EffectAnimationPath(list[i].EffectName), ResourceKind::Animation);
      }
      // Written as a negated comparison so that NaN is reported too; `Scale <= 0` would be false
      // for NaN and let it pass. The same form is used for other values that must be above 0.
      if (!(list[i].Scale > 0.0f)) {
        Problem(Key(base, "Scale"), "must be above 0");
      }
    }
  }

  void CheckEffects() {
    const Effects& fx = config_.Effects;
    // The four coin effects are told apart by position, so a shorter list lacks particular ones.
    // Entries beyond the fourth are allowed and still checked below.
    if (fx.CoinsEffects.size() < 4) {
      Problem("Effects.CoinsEffects", "needs four entries (PLAYER_BONUS, BOT_BONUS, PLAYER_REDUCE, BOT_REDUCE), got " +
                                          std::to_string(fx.CoinsEffects.size()));
    }
    if (fx.FunEffects.empty()) Problem("Effects.FunEffects", "empty; a kill may show a fun effect");
    if (fx.GifEffects.empty()) Problem("Effects.GifEffects", "empty; a kill may drop a lucky gift");
    CheckEffectList("Effects.CoinsEffects", fx.CoinsEffects);
    CheckEffectList("Effects.FunEffects", fx.FunEffects);
    CheckEffectList("Effects.GifEffects", fx.GifEffects);
  }

  void CheckMoveTypes() {
    std::map<std::string, std::size_t> firstById;
    for (std::size_t i = 0; i < config_.EnemyMoveTypes.size(); ++i) {
      const EnemyMoveType& move = config_.EnemyMoveTypes[i];
      const std::string base = "EnemyMoveTypes[" + std::to_string(i) + "]";
      if (const auto [it, inserted] = firstById.emplace(move.Id, i); !inserted) {
        Problem(Key(base, "Id"), Quote(move.Id) + " repeats EnemyMoveTypes[" + std::to_string(it->second) +
                                     "].Id; enemies always get the first");
        // A repeated entry is never picked by an enemy, so its Speed and Magnitude do not matter
        // and further messages about them would only distract.
        continue;
      }
      // Each shape is held only to the value that drives it: Speed for the three that travel,
      // Magnitude for the two that change in place. A "fade" entry with Speed 0 is fine.
      const bool moves = move.Id == "line" || move.Id == "sin" || move.Id == "zz";
      if (moves && !(move.Speed > 0.0f)) {
        Problem(Key(base, "Speed"), "must be above 0, or " + Quote(move.Id) + " enemies stand still");
      }
      if ((move.Id == "fade" || move.Id == "scale") && !(move.Magnitude > 0.0f)) {
        Problem(Key(base, "Magnitude"), "must be above 0, or " + Quote(move.Id) + " enemies do not change");
      }
    }
  }

  void CheckScenes() {
    if (config_.Game_Scenes.empty()) {
      Problem("Game_Scenes", "empty; the selection screen needs at least one scene");
    }
    // Same first-index scheme as for the guns: each repeat points to the earliest scene with that
    // Id.
    std::map<std::string, std::size_t> firstById;
    for (std::size_t s = 0; s < config_.Game_Scenes.size(); ++s) {
      const GameScene& scene = config_.Game_Scenes[s];
      const std::string base = "Game_Scenes[" + std::to_string(s) + "]";
      if (scene.Id.empty()) {
        Problem(Key(base, "Id"), "empty; progress is saved under the scene's Id");
      } else if (const auto [it, inserted] = firstById.emplace(scene.Id, s); !inserted) {
        Problem(Key(base, "Id"), Quote(scene.Id) + " repeats Game_Scenes[" + std::to_string(it->second) +
                                     "].Id; their progress would mix");
      }
      if (scene.Name.empty()) Problem(Key(base, "Name"), "empty; the selection screen shows it");
      if (scene.NumberEnemiesDisplay < 1) {
        Problem(Key(base, "NumberEnemiesDisplay"),
                std::to_string(scene.NumberEnemiesDisplay) + ": at least 1 enemy must show at once");
      } else if (static_cast<std::size_t>(scene.NumberEnemiesDisplay) > scene.EnemySpawnPositions.size()) {
        Problem(Key(base, "NumberEnemiesDisplay"), std::to_string(scene.NumberEnemiesDisplay) +
                                                       " enemies at once but only " +
                                                       std::to_string(scene.EnemySpawnPositions.size()) +
                                                       " EnemySpawnPositions; the extra ones appear at (0, 0, 0)");
      }
      CheckSpawnPositions(base, scene);
      CheckEnemies(base, scene);
      CheckObstacles(base, scene);
      CheckBackground(base, scene.Background);
      CheckLevels(base, scene);
    }
  }

  void CheckSpawnPositions(const std::string& base, const GameScene& scene) {
    if (scene.EnemySpawnPositions.empty()) {
      Problem(Key(base, "EnemySpawnPositions"), "empty; every enemy would appear at (0, 0, 0)");
    }
    for (std::size_t i = 0; i < scene.EnemySpawnPositions.size(); ++i) {
      const Position& p = scene.EnemySpawnPositions[i].Position;
      // Compares each slot with the earlier ones only and stops at the first match, so a slot gets
      // at most one message of this sort. If slots 0, 1 and 2 coincide, 1 and 2 both name slot 0.
      // Coordinates must be exactly equal to count as the same.
      for (std::size_t j = 0; j < i; ++j) {
        const Position& q = scene.EnemySpawnPositions[j].Position;
        if (p.X == q.X && p.Y == q.Y && p.Z == q.Z) {
          Problem(Key(Idx(base, "EnemySpawnPositions", i), "Position"),
                  "same as EnemySpawnPositions[" + std::to_string(j) +
                      "]; the slots behave as one and this one is never used");
          break;
        }
      }
      if (scene.EnemySpawnPositions[i].EnemyCategoriesAvailable.empty()) {
        Problem(Key(Idx(base, "EnemySpawnPositions", i), "EnemyCategoriesAvailable"),
                "empty; no enemy can use this slot");
      }
    }
  }

  void CheckEnemies(const std::string& base, const GameScene& scene) {
    if (scene.Enemies.empty()) {
      Problem(Key(base, "Enemies"), "empty; the scene's levels would have no targets");
    }
    // Created anew for each scene, so the same enemy Id may appear in different scenes without a
    // problem.
    std::map<std::string, std::size_t> firstById;
    for (std::size_t i = 0; i < scene.Enemies.size(); ++i) {
      const Enemy& enemy = scene.Enemies[i];
      const std::string path = Idx(base, "Enemies", i);
      if (enemy.Id.empty()) {
        Problem(Key(path, "Id"), "empty; killed enemies are remembered by Id");
      } else if (const auto [it, inserted] = firstById.emplace(enemy.Id, i); !inserted) {
        Problem(Key(path, "Id"), Quote(enemy.Id) + " repeats Enemies[" + std::to_string(it->second) +
                                     "].Id; enemy Ids must be distinct within a scene");
      }
      if (enemy.EnemyName.size() < 3) {
        // The still sprite that sizes the hit box drops the last two characters of the name.
        Problem(Key(path, "EnemyName"), Quote(enemy.EnemyName) +
                                            ": needs at least 3 characters (e.g. \"bird_1\" for the "
                                            "animation and \"bird\" for its still sprite)");
      } else {
        // One name leads to two files, the animation and the still sprite derived from its path.
        // Both are reported under EnemyName, since that is the value to correct.
        const std::string animation = EnemyAnimationPath(enemy.EnemyName);
        Resource(Key(path, "EnemyName"), animation, ResourceKind::Animation);
        Resource(Key(path, "EnemyName"), StillSpritePath(animation, kEnemyAnimationFolder, kEnemySpriteFolder),
                 ResourceKind::Sprite);
      }
      NonZeroScale(Key(path, "Scale"), enemy.Scale, "enemy");
      // An unknown shape is reported by itself. Only a known shape goes on to the search for its
      // EnemyMoveTypes entry, so a misspelt MoveType does not give two messages.
      if (!OneOf(kMoveShapes, enemy.MoveType)) {
        Problem(Key(path, "MoveType"), Quote(enemy.MoveType) + " is not a movement shape (line, sin, zz, fade, scale)");
      } else if (std::none_of(config_.EnemyMoveTypes.begin(), config_.EnemyMoveTypes.end(),
                              [&](const EnemyMoveType& m) { return m.Id == enemy.MoveType; })) {
        Problem(Key(path, "MoveType"),
                "no EnemyMoveTypes entry with Id " + Quote(enemy.MoveType) + "; the enemy would stand still");
      }
      // One slot that lists the enemy's category is enough. With no slots at all any_of is false,
      // so every enemy of the scene is reported in addition to the empty list itself.
      const bool hasSlot = std::any_of(
          scene.EnemySpawnPositions.begin(), scene.EnemySpawnPositions.end(), [&](const EnemySpawnPosition& p) {
            return std::find(p.EnemyCategoriesAvailable.begin(), p.EnemyCategoriesAvailable.end(), enemy.CategoryId) !=
                   p.EnemyCategoriesAvailable.end();
          });
      if (!hasSlot) {
        Problem(Key(path, "CategoryId"), "no entry of EnemySpawnPositions allows category " +
                                             std::to_string(enemy.CategoryId) +
                                             "; the enemy would appear at (0, 0, 0)");
      }
      if (enemy.DisplayTime < 1) {
        Problem(Key(path, "DisplayTime"), std::to_string(enemy.DisplayTime) + ": an enemy stays at least 1 second");
      }
      if (!enemy.DisplaySoundPath.empty()) {
        Resource(Key(path, "DisplaySoundPath"), enemy.DisplaySoundPath, ResourceKind::Audio);
      }
      if (!enemy.DieSoundPath.empty()) {
        Resource(Key(path, "DieSoundPath"), enemy.DieSoundPath, ResourceKind::Audio);
      }
      CheckJourney(path, enemy);
    }
  }

  // The optional travel keys of a "line" or "sin" mover.
  void CheckJourney(const std::string& path, const Enemy& enemy) {
    const bool journeys = enemy.MoveType == "line" || enemy.MoveType == "sin";
    // Shared message for a travel key set on an enemy whose shape makes no journey. It takes only
    // the key's name, as the enemy's own MoveType completes the text.
    const auto onlyMovers = [&](std::string_view key) {
      Problem(Key(path, key), "only \"line\" and \"sin\" enemies travel a journey; this one is " +
                                  Quote(enemy.MoveType) + " (remove the key)");
    };
    // 0 stands for a key left out and passes for every shape; only a positive value counts as set
    // and is held against the movement shape.
    if (enemy.Speed < 0.f) {
      Problem(Key(path, "Speed"), "below 0; leave it out to take the EnemyMoveTypes entry's speed");
    } else if (enemy.Speed > 0.f && !journeys) {
      onlyMovers("Speed");
    }
    // The branches exclude each other, so Distance gives at most one message. A "zz" enemy with
    // 0.3 is told that the distance is too short; with 2 it is told that the key does not apply.
    if (enemy.Distance < 0.f) {
      Problem(Key(path, "Distance"), "below 0; leave it out for a journey of 5 units");
    } else if (enemy.Distance > 0.f && enemy.Distance < kShortestJourney) {
      Problem(Key(path, "Distance"), "below 0.5 world units: the mover would only shiver; leave it out for 5 units");
    } else if (enemy.Distance > 0.f && !journeys) {
      onlyMovers("Distance");
    }
    if (enemy.Axis != "" && enemy.Axis != "x" && enemy.Axis != "y") {
      Problem(Key(path, "Axis"),
              Quote(enemy.Axis) + " is not an axis (\"x\" sideways, \"y\" up and down, or leave it out)");
    } else if (!enemy.Axis.empty() && !journeys) {
      onlyMovers("Axis");
    }
  }

  void CheckObstacles(const std::string& base, const GameScene& scene) {
    for (std::size_t i = 0; i < scene.Obstacles.size(); ++i) {
      const Obstacle& obstacle = scene.Obstacles[i];
      const std::string path = Idx(base, "Obstacles", i);
      Resource(Key(path, "SpritePath"), obstacle.SpritePath, ResourceKind::Sprite);
      NonZeroScale(Key(path, "Scale"), obstacle.Scale, "obstacle");
    }
  }

  void CheckBackground(const std::string& base, const Background& background) {
    const std::string path = Key(base, "Background");
    // The sprite and the music are required, so they go straight to Resource and an empty path is
    // reported. Only the video may be left out.
    Resource(Key(path, "SpritePath"), background.SpritePath, ResourceKind::Sprite);
    if (!background.VideoPath.empty()) {
      Resource(Key(path, "VideoPath"), background.VideoPath, ResourceKind::Video);
    }
    Resource(Key(path, "MusicPath"), background.MusicPath, ResourceKind::Audio);
  }

  // Returns the first gun with the Id, or null if there is none. The pointer leads into
  // config_.Guns, so its address can serve as a key in twoGunUse_.
  const Gun* FindGun(const std::string& id) const {
    for (const Gun& gun : config_.Guns) {
      if (gun.Id == id) return &gun;
    }
    return nullptr;
  }

  void CheckLevels(const std::string& base, const GameScene& scene) {
    if (scene.GameLevels.empty()) Problem(Key(base, "GameLevels"), "empty; the scene has no levels");
    if (scene.GameLevels.size() > kMaxLevelsOnSelectionScreen) {
      Problem(Key(base, "GameLevels"),
              std::to_string(scene.GameLevels.size()) +
                  " levels; the selection screen shows at most 12 (later rows fall off the screen)");
    }
    for (std::size_t l = 0; l < scene.GameLevels.size(); ++l) {
      const GameLevel& level = scene.GameLevels[l];
      const std::string path = Idx(base, "GameLevels", l);
      // Ids must count up from 1 in list order: the level at index 2 needs Id 3. This also rules
      // out gaps and duplicates, so no separate check for repeats is needed.
      if (level.Id != static_cast<int>(l) + 1) {
        Problem(Key(path, "Id"), std::to_string(level.Id) + ": must be " + std::to_string(l + 1) +
                                     ", the level's position in GameLevels plus 1");
      }
      if (level.LevelLimittedTime < 1) {
        Problem(Key(path, "LevelLimittedTime"),
                std::to_string(level.LevelLimittedTime) + ": a level lasts at least 1 second");
      }
      if (level.LeveTargetScore < 1) {
        Problem(Key(path, "LeveTargetScore"),
                std::to_string(level.LeveTargetScore) + ": the target must be at least 1");
      }
      if (!(level.Enemy_Speed_Rate > 0.0f)) {
        Problem(Key(path, "Enemy_Speed_Rate"), "must be above 0, or no enemy moves");
      }
      CheckLevelGuns(path, level);
      CheckPacing(Key(path, "Pacing"), level, scene);
    }
  }

  void CheckPacing(const std::string& path, const GameLevel& level, const GameScene& scene) {
    const LevelPacing& p = level.Pacing;
    // Converted to float so that RampTime, which may have a fraction, can be compared with the
    // whole seconds of the level.
    const float seconds = static_cast<float>(level.LevelLimittedTime);
    // 0 means the playfield starts full and passes both tests. A value equal to
    // NumberEnemiesDisplay is also accepted.
    if (p.StartEnemies < 0) {
      Problem(Key(path, "StartEnemies"),
              std::to_string(p.StartEnemies) + ": below 0; leave it out for a full playfield");
    } else if (p.StartEnemies > scene.NumberEnemiesDisplay) {
      Problem(Key(path, "StartEnemies"),
              std::to_string(p.StartEnemies) + " is more than the scene's NumberEnemiesDisplay " +
                  std::to_string(scene.NumberEnemiesDisplay) + "; the playfield never holds more");
    }
    if (p.RampTime < 0.f) {
      Problem(Key(path, "RampTime"), "below 0; the allowance grows over that many seconds of play");
    } else if (p.RampTime > 0.f && p.StartEnemies == 0) {
      Problem(Key(path, "RampTime"), "set without StartEnemies; there is nothing to grow from (set StartEnemies)");
    } else if (p.RampTime > 0.f && p.RampTime >= seconds) {
      Problem(Key(path, "RampTime"), "not shorter than the level's LevelLimittedTime " +
                                         std::to_string(level.LevelLimittedTime) +
                                         " s; the playfield would never be full");
    }
    if (p.RushKills < 0) {
      Problem(Key(path, "RushKills"), std::to_string(p.RushKills) + ": below 0; leave it out for no lulls");
    } else if (p.RushKills == 1) {
      Problem(Key(path, "RushKills"), "1: one kill is no rush, every kill would hold the enemies back; at least 2");
    }
    // From two kills up the rush rule is in force, and both of its times become required.
    // RushKills 3 with RushTime 2 and LullTime 4 passes; LullTime 12 exceeds the limit of 10,
    // while exactly 10 is still allowed.
    if (p.RushKills > 1) {
      if (!(p.RushTime > 0.f)) {
        Problem(Key(path, "RushTime"), "must be above 0 with RushKills: the seconds the kills of a rush fall within");
      }
      if (!(p.LullTime > 0.f)) {
        Problem(Key(path, "LullTime"), "must be above 0 with RushKills: the seconds no enemy comes after a rush");
      } else if (p.LullTime > kLongestLull) {
        Problem(Key(path, "LullTime"), "more than " + std::to_string(static_cast<int>(kLongestLull)) +
                                           " s; a lull that long leaves the player waiting with nothing to shoot");
      }
    } else if (p.RushKills == 0) {
      if (p.RushTime != 0.f)
        Problem(Key(path, "RushTime"), "set without RushKills; no rush is counted (set RushKills)");
      if (p.LullTime != 0.f) Problem(Key(path, "LullTime"), "set without RushKills; no lull comes (set RushKills)");
    }
  }

  void CheckLevelGuns(const std::string& levelPath, const GameLevel& level) {
    if (level.GunInLevels.empty()) {
      Problem(Key(levelPath, "GunInLevels"), "empty; the level would have no gun");
      // Stops here because the check for a player gun below would report the same empty list a
      // second time.
      return;
    }
    bool playerGun = false;
    std::map<std::string, std::size_t> firstByTag;
    for (std::size_t g = 0; g < level.GunInLevels.size(); ++g) {
      const GunInLevel& entry = level.GunInLevels[g];
      const std::string path = Idx(levelPath, "GunInLevels", g);
      const Gun* gun = FindGun(entry.GunId);
      if (gun == nullptr) {
        Problem(Key(path, "GunId"), "no gun with Id " + Quote(entry.GunId) + "; the level cannot be set up");
      } else if (level.GunInLevels.size() == 2) {
        twoGunUse_.emplace(gun, levelPath);  // emplace keeps the first such level
      }
      if (!(entry.Bullet_Speed > 0.0f)) {
        Problem(Key(path, "Bullet_Speed"), "must be above 0, or the bullet never leaves the gun");
      }
      if (!OneOf(kGunTags, entry.Gun_Tag)) {
        // Only valid tags are entered in the map, so a bad tag used twice gives two "not a gun
        // tag" messages but none about repetition.
        Problem(Key(path, "Gun_Tag"), Quote(entry.Gun_Tag) + " is not a gun tag (Player_gun, Player2_gun, Bot_gun)");
      } else if (const auto [it, inserted] = firstByTag.emplace(entry.Gun_Tag, g); !inserted) {
        Problem(Key(path, "Gun_Tag"), Quote(entry.Gun_Tag) + " repeats GunInLevels[" + std::to_string(it->second) +
                                          "].Gun_Tag; the guns of a level find their parts by tag");
      }
      // Either player tag will do. A level with nothing but a "Bot_gun" entry is reported after
      // the loop.
      if (entry.Gun_Tag == "Player_gun" || entry.Gun_Tag == "Player2_gun") playerGun = true;
    }
    if (!playerGun) {
      Problem(Key(levelPath, "GunInLevels"), "no gun for the player (Gun_Tag \"Player_gun\" or \"Player2_gun\")");
    }
  }

  // A two-gun level fires element 1 of each gun's BulletIDs.
  void CheckGunBullets() {
    // Walks the guns rather than the map, whose order follows memory addresses, so messages come
    // in file order. Problems are added per gun, not per level, and name the first two-gun level
    // as the reason.
    for (std::size_t i = 0; i < config_.Guns.size(); ++i) {
      const Gun& gun = config_.Guns[i];
      // The lookup works by address, so it must use the element of config_.Guns itself and not a
      // copy. A gun that repeats an earlier Id is never found here, because FindGun hands out the
      // first one.
      const auto use = twoGunUse_.find(&gun);
      if (use == twoGunUse_.end() || gun.BulletIDs.size() >= 2) continue;
      Problem("Guns[" + std::to_string(i) + "].BulletIDs",
              "needs two entries, since the two-gun level " + use->second + " uses its second");
    }
  }

  const GameConfiguration& config_;
  fs::path root_;
  // Decides whether existing sound files are also opened and read; it has no effect on the other
  // kinds or when root_ is empty.
  FileCheck files_;
  std::vector<std::string> problems_;
  // Relative path with extension -> whether it is a regular file below root_.
  std::map<std::string, bool> fileCache_;
  std::map<std::string, std::string> audioErrors_;  // by resource path; empty: playable
  std::map<const Gun*, std::string> twoGunUse_;     // gun -> path of the first two-gun level using it
};

}  // namespace

// Returns an empty list when no problem was found. Each call uses a new Validator, so nothing
// cached carries over and files changed between two calls are looked at afresh.
std::vector<std::string> ValidateConfiguration(const GameConfiguration& config, const std::filesystem::path& assetRoot,
                                               FileCheck files) {
  return Validator(config, assetRoot, files).Run();
}

}  // namespace tb
