/*
 * Turns configuration text into a GameConfiguration, or into a list of problems with their JSON
 * paths. ParseGameConfiguration parses the text into a tree and hands the root to ReadRecord;
 * there a Fields chain names the members, ReadValue is chosen by each member's type, and nested
 * records and lists lead back into ReadRecord. One Reader travels through the walk with the
 * current path and the findings, while PathScope objects extend and restore that path. A bad value
 * is recorded and the walk goes on, so one run gathers many findings. OrderEnemiesForDisplay is a
 * separate step for a finished configuration.
 */
#include "config/config_reader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace tb {
namespace {

using Json = nlohmann::json;

// Collects problems and knows the JSON path of the value being read.
class Reader {
 public:
  // Stamps the path as it is at this moment, so a finding has to be added while the PathScope of
  // its value is still alive.
  void Error(std::string_view what) { errors.push_back(PathText() + ": " + std::string(what)); }
  void Warning(std::string_view what) { warnings.push_back(PathText() + ": " + std::string(what)); }
  std::string PathText() const { return path.empty() ? "(root)" : path; }

  std::string path;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Appends ".key" or "[i]" to the reader's path for the lifetime of the scope.
class PathScope {
 public:
  // Remembers the old length, and the destructor cuts back to it, so scopes have to end in reverse
  // order of creation. Inside Guns[2], 7 characters, the key Scale gives Guns[2].Scale, 13
  // characters, and leaving cuts it to 7 again. At the root no dot is added.
  PathScope(Reader& r, std::string_view key) : r_(r), len_(r.path.size()) {
    if (!r.path.empty()) r.path += '.';
    r.path += key;
  }
  PathScope(Reader& r, std::size_t index) : r_(r), len_(r.path.size()) { r.path += '[' + std::to_string(index) + ']'; }
  ~PathScope() { r_.path.resize(len_); }
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;

 private:
  Reader& r_;
  std::size_t len_;
};

// Wording for the "got ..." part of an error. Numbers and booleans show their value; strings,
// arrays and objects show just their kind, so a long value does not flood the message.
std::string Describe(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return j.get<bool>() ? "true" : "false";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return j.dump();
    default:
      return "an unreadable value";
  }
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// ---- scalars ----

void ReadValue(const Json& j, int& out, Reader& r) {
  // Takes whole numbers in any notation: 5 arrives unsigned, -5 signed and 5.0 as a float, and all
  // three are accepted. On failure out keeps the value it had.
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // is_number_integer is true for unsigned values as well, so they are excluded here; read as
  // signed 64-bit, a value above the signed maximum would wrap to a negative one.
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    const std::int64_t v = j.get<std::int64_t>();
    if (v >= kMin && v <= kMax) {
      out = static_cast<int>(v);
      return;
    }
  } else if (j.is_number_unsigned()) {
    const std::uint64_t v = j.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(kMax)) {
      out = static_cast<int>(v);
      return;
    }
  } else if (j.is_number_float()) {
    const double v = j.get<double>();
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined.
    if (std::isfinite(v) && std::floor(v) == v && v >= kMin && v <= kMax) {
      out = static_cast<int>(v);
      return;
    }
    // 5.5 is reported as not an integer; a whole 3e9 falls through to the range message at the
    // end.
    if (std::isfinite(v) && std::floor(v) != v) {
      r.Error("expected an integer, got " + Describe(j));
      return;
    }
  } else {
    r.Error("expected an integer, got " + Describe(j));
    return;
  }
  r.Error("expected an integer in 32-bit range, got " + Describe(j));
}

void ReadValue(const Json& j, float& out, Reader& r) {
  if (!j.is_number()) {
    r.Error("expected a number, got " + Describe(j));
    return;
  }
  const double v = j.get<double>();
  // Tested as a double, before narrowing: 1e39 is a valid double but beyond FLT_MAX, about 3.4e38,
  // and is refused here.
  if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) {
    r.Error("expected a number in single-precision range, got " + Describe(j));
    return;
  }
  out = static_cast<float>(v);
}

void ReadValue(const Json& j, bool& out, Reader& r) {
  if (!j.is_boolean()) {
    r.Error("expected true or false, got " + Describe(j));
    return;
  }
  out = j.get<bool>();
}

void ReadValue(const Json& j, std::string& out, Reader& r) {
  if (j.is_null()) return;  // a null string reads as absent
  if (!j.is_string()) {
    r.Error("expected a string, got " + Describe(j));
    return;
  }
  out = j.get<std::string>();
}

// ---- records ----

void ReadRecord(const Json& j, GameIntroItem& out, Reader& r);
void ReadRecord(const Json& j, Scale& out, Reader& r);
void ReadRecord(const Json& j, Position& out, Reader& r);
void ReadRecord(const Json& j, GameColor& out, Reader& r);
void ReadRecord(const Json& j, Gun& out, Reader& r);
void ReadRecord(const Json& j, CoinEffect& out, Reader& r);
void ReadRecord(const Json& j, FunEffect& out, Reader& r);
void ReadRecord(const Json& j, GifEffect& out, Reader& r);
void ReadRecord(const Json& j, Effects& out, Reader& r);
void ReadRecord(const Json& j, GunInLevel& out, Reader& r);
void ReadRecord(const Json& j, LevelPacing& out, Reader& r);
void ReadRecord(const Json& j, GameLevel& out, Reader& r);
void ReadRecord(const Json& j, Obstacle& out, Reader& r);
void ReadRecord(const Json& j, Background& out, Reader& r);
void ReadRecord(const Json& j, Enemy& out, Reader& r);
void ReadRecord(const Json& j, EnemySpawnPosition& out, Reader& r);
void ReadRecord(const Json& j, GameScene& out, Reader& r);
void ReadRecord(const Json& j, EnemyMoveType& out, Reader& r);
void ReadRecord(const Json& j, GameConfiguration& out, Reader& r);

// True for a type that has a ReadRecord overload taking it by reference. ReadValue uses this to
// treat it as an object, and the list reader to refuse null entries, so a new record type needs
// its declaration above this point.
template <class T>
concept Record = requires(const Json& j, T& out, Reader& r) {
  ReadRecord(j, out, r);
};

// A nested record: null or absent keeps the defaults.
template <Record T>
void ReadValue(const Json& j, T& out, Reader& r) {
  if (j.is_null()) return;
  if (!j.is_object()) {
    r.Error("expected an object, got " + Describe(j));
    return;
  }
  ReadRecord(j, out, r);
}

template <class T>
void ReadValue(const Json& j, std::vector<T>& out, Reader& r) {
  if (j.is_null()) return;  // a null list reads as absent
  if (!j.is_array()) {
    r.Error("expected an array, got " + Describe(j));
    return;
  }
  // Starts from fresh elements, so members missing in the file have their defaults rather than
  // anything out held before.
  out.clear();
  out.resize(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    PathScope scope(r, i);
    if constexpr (Record<T>) {
      // A list element cannot be absent: a null entry would be a hole in the list.
      if (!j[i].is_object()) {
        // The slot stays with default values and the loop goes on, so later elements keep their
        // index and are still checked.
        r.Error("expected an object, got " + Describe(j[i]));
        continue;
      }
      ReadRecord(j[i], out[i], r);
    } else {
      ReadValue(j[i], out[i], r);
    }
  }
}

// Reads the members of one JSON object by key; Finish(), the end of every chain, reports ignored
// keys that differ from a known key only in letter case.
class Fields {
 public:
  Fields(const Json& obj, Reader& r) : obj_(obj), r_(r) {}
  Fields(const Fields&) = delete;
  Fields& operator=(const Fields&) = delete;

  // [[nodiscard]]: a chain that does not end in Finish() would skip the letter-case check.
  template <class T>
  [[nodiscard]] Fields& operator()(std::string_view key, T& member) {
    // Noted even when the object lacks the key, since Finish compares miscased keys with this
    // list. The views point at the caller's characters, which here are string literals and outlive
    // the chain.
    known_.push_back(key);
    const auto it = obj_.find(std::string(key));
    if (it != obj_.end()) {
      PathScope scope(r_, key);
      ReadValue(*it, member, r_);
    }
    return *this;
  }

  // Like operator(), but absence (or null) is an error: the game cannot start without it.
  template <class T>
  [[nodiscard]] Fields& Required(std::string_view key, T& member, std::string_view why) {
    (void)(*this)(key, member);
    // ReadValue passes over a null list silently, so absence and null are caught here. A wrong
    // type was already reported by the call above, and an empty list passes.
    const auto it = obj_.find(std::string(key));
    if (it == obj_.end() || it->is_null()) {
      PathScope scope(r_, key);
      r_.Error("missing; " + std::string(why));
    }
    return *this;
  }

  void Finish() {
    for (auto it = obj_.begin(); it != obj_.end(); ++it) {
      const std::string& key = it.key();
      // Exact matches are out first; what is left is either miscased, which gives a warning, or
      // unknown, which passes without a word here.
      if (std::find(known_.begin(), known_.end(), key) != known_.end()) continue;
      for (std::string_view k : known_) {
        if (EqualIgnoringCase(k, key)) {
          PathScope scope(r_, key);
          r_.Warning("ignored: keys are case-sensitive (did you mean " + std::string(k) + "?)");
          break;
        }
      }
    }
  }

 private:
  const Json& obj_;
  Reader& r_;
  std::vector<std::string_view> known_;
};

void ReadRecord(const Json& j, GameIntroItem& out, Reader& r) {
  // The strings are the file's keys, matched exactly. A member added to a chain also needs an
  // entry in the table in config_lint.cpp, or the lint reports the key as unknown and ignored.
  Fields(j, r)("image", out.image)("delay", out.delay)("hint_image", out.hint_image)("hint_text", out.hint_text)(
      "hint_pos_x", out.hint_pos_x)("hint_pos_y", out.hint_pos_y)
      .Finish();
}

void ReadRecord(const Json& j, Scale& out, Reader& r) { Fields(j, r)("X", out.X)("Y", out.Y).Finish(); }

void ReadRecord(const Json& j, Position& out, Reader& r) { Fields(j, r)("X", out.X)("Y", out.Y)("Z", out.Z).Finish(); }

void ReadRecord(const Json& j, GameColor& out, Reader& r) {
  Fields(j, r)("R", out.R)("G", out.G)("B", out.B)("A", out.A).Finish();
}

void ReadRecord(const Json& j, Gun& out, Reader& r) {
  Fields(j, r)("Id", out.Id)("Type", out.Type)("SpritePath", out.SpritePath)("Scale", out.Scale)(
      "Accessory", out.Accessory)("ControlType", out.ControlType)("MixColors", out.MixColors)(
      "BulletIDs", out.BulletIDs)("ShootSoundPath", out.ShootSoundPath)("HitSoundPath", out.HitSoundPath)("TurnRate",
                                                                                                          out.TurnRate)
      .Finish();
}

void ReadRecord(const Json& j, CoinEffect& out, Reader& r) {
  Fields(j, r)("EffectName", out.EffectName)("Scale", out.Scale).Finish();
}

void ReadRecord(const Json& j, FunEffect& out, Reader& r) {
  Fields(j, r)("EffectName", out.EffectName)("Scale", out.Scale).Finish();
}

void ReadRecord(const Json& j, GifEffect& out, Reader& r) {
  Fields(j, r)("EffectName", out.EffectName)("Scale", out.Scale).Finish();
}

void ReadRecord(const Json& j, Effects& out, Reader& r) {
  Fields(j, r)("CoinsEffects", out.CoinsEffects)("FunEffects", out.FunEffects)("GifEffects", out.GifEffects).Finish();
}

void ReadRecord(const Json& j, GunInLevel& out, Reader& r) {
  Fields(j, r)("GunId", out.GunId)("BulletId", out.BulletId)("Bullet_Speed", out.Bullet_Speed)("Gun_Tag", out.Gun_Tag)
      .Finish();
}

void ReadRecord(const Json& j, LevelPacing& out, Reader& r) {
  Fields(j, r)("StartEnemies", out.StartEnemies)("RampTime", out.RampTime)("RushKills", out.RushKills)(
      "RushTime", out.RushTime)("LullTime", out.LullTime)
      .Finish();
}

void ReadRecord(const Json& j, GameLevel& out, Reader& r) {
  // LevelLimittedTime and LeveTargetScore have to stay spelled exactly so, here and in the lint
  // table, or the values under those keys would no longer be read.
  Fields(j, r)("Id", out.Id)("IsLocked", out.IsLocked)("LevelLimittedTime", out.LevelLimittedTime)(
      "LeveTargetScore", out.LeveTargetScore)("GunInLevels", out.GunInLevels)("Enemy_Speed_Rate", out.Enemy_Speed_Rate)(
      "Pacing", out.Pacing)
      .Finish();
}

void ReadRecord(const Json& j, Obstacle& out, Reader& r) {
  Fields(j, r)("Id", out.Id)("SpritePath", out.SpritePath)("Position", out.Position)("Scale", out.Scale).Finish();
}

void ReadRecord(const Json& j, Background& out, Reader& r) {
  Fields(j, r)("Id", out.Id)("SpritePath", out.SpritePath)("VideoPath", out.VideoPath)("Scale", out.Scale)(
      "MusicPath", out.MusicPath)
      .Finish();
}

void ReadRecord(const Json& j, Enemy& out, Reader& r) {
  Fields(j, r)("Id", out.Id)("EnemyName", out.EnemyName)("Scale", out.Scale)("MoveType", out.MoveType)(
      "CategoryId", out.CategoryId)("DisplayOrder", out.DisplayOrder)("DisplayTime", out.DisplayTime)(
      "DisplaySoundPath", out.DisplaySoundPath)("DieSoundPath", out.DieSoundPath)("Speed", out.Speed)(
      "Distance", out.Distance)("Axis", out.Axis)
      .Finish();
}

void ReadRecord(const Json& j, EnemySpawnPosition& out, Reader& r) {
  Fields(j, r)("Position", out.Position)("EnemyCategoriesAvailable", out.EnemyCategoriesAvailable).Finish();
}

void ReadRecord(const Json& j, GameScene& out, Reader& r) {
  // Enemies is the one required member here; a scene without GameLevels or Background reads
  // without an error and keeps the defaults for them.
  Fields(j, r)("Id", out.Id)("Name", out.Name)("NumberEnemiesDisplay", out.NumberEnemiesDisplay)
      .Required("Enemies", out.Enemies, "every scene needs its list of enemies")("Obstacles", out.Obstacles)(
          "Background", out.Background)("EnemySpawnPositions", out.EnemySpawnPositions)("GameLevels", out.GameLevels)
      .Finish();
}

void ReadRecord(const Json& j, EnemyMoveType& out, Reader& r) {
  Fields(j, r)("Id", out.Id)("Speed", out.Speed)("Frequency", out.Frequency)("Magnitude", out.Magnitude).Finish();
}

void ReadRecord(const Json& j, GameConfiguration& out, Reader& r) {
  Fields(j, r)("GameId", out.GameId)("GameIntro", out.GameIntro)("Guns", out.Guns)("Effects", out.Effects)
      .Required("Game_Scenes", out.Game_Scenes, "the game needs its list of scenes")("EnemyMoveTypes",
                                                                                     out.EnemyMoveTypes)
      .Finish();
}

// "[json.exception.parse_error.101] parse error at ..." -> "parse error at ...".
std::string WithoutExceptionPrefix(const char* what) {
  std::string text = what;
  if (!text.empty() && text.front() == '[') {
    const auto end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

ConfigLoadResult ParseGameConfiguration(std::string_view text) {
  ConfigLoadResult result;
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  } else if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE")) {
    // FF FE also opens little-endian UTF-32, which is why the message names both. Parsed as UTF-8,
    // such text would end in a syntax error that hides the cause.
    result.errors.push_back("(root): the text is UTF-16 or UTF-32; save it as UTF-8");
    return result;
  }

  Json root;
  try {
    // parse keeps the last value of a repeated key without a word, which is why the lint looks for
    // repeats separately. Syntax errors arrive as exceptions and become a single error at the
    // root.
    root = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    result.errors.push_back("(root): not valid JSON: " + WithoutExceptionPrefix(e.what()));
    return result;
  }

  Reader reader;
  auto config = std::make_unique<GameConfiguration>();
  // The path is still empty, so a file holding [] gives "(root): expected an object, got an
  // array".
  if (!root.is_object()) {
    reader.Error("expected an object, got " + Describe(root));
  } else {
    ReadRecord(root, *config, reader);
  }
  result.errors = std::move(reader.errors);
  result.warnings = std::move(reader.warnings);
  // Warnings do not hold the configuration back; a single error does, so a caller never receives a
  // partly read one.
  if (result.errors.empty()) result.config = std::move(config);
  return result;
}

void OrderEnemiesForDisplay(GameConfiguration& config) {
  for (GameScene& scene : config.Game_Scenes) {
    // Stable, so enemies with equal DisplayOrder keep their file order: orders 2, 1, 1 become the
    // two 1s as written, then the 2. Afterwards an index no longer has to match the Enemies[i] of
    // a reported path.
    std::stable_sort(scene.Enemies.begin(), scene.Enemies.end(),
                     [](const Enemy& a, const Enemy& b) { return a.DisplayOrder < b.DisplayOrder; });
  }
}

}  // namespace tb
