/*
 * Converts a GameSave tree to JSON text and back. Writing walks games, scenes and levels and moves
 * each finished list into its parent. Reading first parses the text into a Json value, then Parse
 * walks that value, checking an object's keys before it fetches their values. A failed check
 * throws JsonFailure, which SaveTreeFromJson turns into its error text, so the caller's tree is
 * assigned only once everything has passed.
 */
#include "persistence/save_json.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <set>

namespace tb {
namespace {

using Json = nlohmann::ordered_json;

// Not derived from std::exception, so a handler for that type does not catch it; SaveTreeFromJson
// catches it by name.
struct JsonFailure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& path, const std::string& what) { throw JsonFailure{path + ": " + what}; }

// Has to run before Int32, Text or Array on the same object: their obj.at(key) throws the
// library's own exception for an absent key, which the handler around Parse does not catch.
void OnlyKeys(const Json& obj, const std::string& path, std::initializer_list<const char*> keys) {
  if (!obj.is_object()) Fail(path, "expected an object");
  for (const auto& [key, value] : obj.items()) {
    bool known = false;
    for (const char* k : keys) known = known || key == k;
    if (!known) Fail(path, "unknown key \"" + key + "\"");
  }
  for (const char* k : keys)
    if (!obj.contains(k)) Fail(path, std::string("missing key \"") + k + "\"");
}

std::int32_t Int32(const Json& obj, const std::string& path, const char* key) {
  const Json& v = obj.at(key);
  const std::string where = path + "." + key;
  // Tested first because is_number_integer is true for unsigned values as well. Read as a signed
  // 64-bit number, 18446744073709551615 would turn into -1 and pass the range check below.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      Fail(where, "does not fit a 32-bit int");
    return static_cast<std::int32_t>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
      Fail(where, "does not fit a 32-bit int");
    return static_cast<std::int32_t>(n);
  }
  // 3.0 ends here as well, since the parser stores it as floating point even though its value is
  // whole.
  Fail(where, "expected an integer");
}

std::string Text(const Json& obj, const std::string& path, const char* key) {
  const Json& v = obj.at(key);
  if (!v.is_string()) Fail(path + "." + key, "expected a string");
  return v.get<std::string>();
}

const Json& Array(const Json& obj, const std::string& path, const char* key) {
  const Json& v = obj.at(key);
  if (!v.is_array()) Fail(path + "." + key, "expected an array");
  return v;
}

// Item("savedGames[0]", "savedScenes", 2) gives "savedGames[0].savedScenes[2]"; an empty path
// leaves out the dot.
std::string Item(const std::string& path, const char* key, std::size_t i) {
  return (path.empty() ? std::string() : path + ".") + key + "[" + std::to_string(i) + "]";
}

// `seen` belongs to one list, so two games may each hold a scene with the same id. Within a list a
// repeat is refused because SaveManager's lookups stop at the first match and would not reach the
// second entry.
template <typename Id>
void Unique(std::set<Id>& seen, const Id& id, const std::string& path) {
  if (!seen.insert(id).second) Fail(path + ".id", "the same id appears earlier in this list");
}

GameSave Parse(const Json& root) {
  GameSave save;
  OnlyKeys(root, "(root)", {"savedGames"});
  const Json& games = root.at("savedGames");
  // Checked here and not through Array, so the message names "savedGames" without "(root)." before
  // it.
  if (!games.is_array()) Fail("savedGames", "expected an array");
  std::set<std::string> gameIds;
  for (std::size_t gi = 0; gi < games.size(); ++gi) {
    const std::string gp = Item("", "savedGames", gi);
    const Json& g = games[gi];
    OnlyKeys(g, gp, {"id", "starEarned", "savedScenes"});
    auto game = std::make_shared<SavedGame>();
    game->id = Text(g, gp, "id");
    Unique(gameIds, game->id, gp);
    game->starEarned = Int32(g, gp, "starEarned");
    const Json& scenes = Array(g, gp, "savedScenes");
    std::set<std::string> sceneIds;
    for (std::size_t si = 0; si < scenes.size(); ++si) {
      const std::string sp = Item(gp, "savedScenes", si);
      const Json& s = scenes[si];
      OnlyKeys(s, sp, {"id", "savedLevels"});
      auto scene = std::make_shared<SavedScene>();
      scene->id = Text(s, sp, "id");
      Unique(sceneIds, scene->id, sp);
      const Json& levels = Array(s, sp, "savedLevels");
      std::set<std::int32_t> levelIds;
      for (std::size_t li = 0; li < levels.size(); ++li) {
        const std::string lp = Item(sp, "savedLevels", li);
        const Json& l = levels[li];
        OnlyKeys(l, lp, {"id", "highestScore", "highestStartNumber"});
        auto level = std::make_shared<SavedLevel>();
        level->id = Int32(l, lp, "id");
        Unique(levelIds, level->id, lp);
        level->highestScore = Int32(l, lp, "highestScore");
        level->highestStartNumber = Int32(l, lp, "highestStartNumber");
        scene->savedLevels.push_back(std::move(level));
      }
      game->savedScenes.push_back(std::move(scene));
    }
    save.savedGames.push_back(std::move(game));
  }
  return save;
}

}  // namespace

std::string SaveTreeToJson(const GameSave& save) {
  Json games = Json::array();
  for (const auto& g : save.savedGames) {
    if (!g) continue;
    Json scenes = Json::array();
    for (const auto& s : g->savedScenes) {
      if (!s) continue;
      Json levels = Json::array();
      for (const auto& l : s->savedLevels) {
        if (!l) continue;
        // Each inner pair starts with a string, which makes the library build an object from the
        // braces and not an array.
        levels.push_back(
            {{"id", l->id}, {"highestScore", l->highestScore}, {"highestStartNumber", l->highestStartNumber}});
      }
      scenes.push_back({{"id", s->id}, {"savedLevels", std::move(levels)}});
    }
    games.push_back({{"id", g->id}, {"starEarned", g->starEarned}, {"savedScenes", std::move(scenes)}});
  }
  Json root = Json::object();
  root["savedGames"] = std::move(games);
  // With the default handler, dump would throw on an id that is not valid UTF-8. The replacement
  // loses the original bytes: ids "\xff" and "\xfe" come out alike, and in one list
  // SaveTreeFromJson would then refuse them as duplicates.
  return root.dump(2, ' ', false, Json::error_handler_t::replace);
}

bool SaveTreeFromJson(const std::string& json, GameSave& out, std::string& error) {
  Json root;
  try {
    root = Json::parse(json);
  } catch (const Json::parse_error& e) {
    error = std::string("not valid JSON: ") + e.what();
    return false;
  }
  try {
    out = Parse(root);
    return true;
  } catch (const JsonFailure& f) {
    error = f.message;
    return false;
  }
}

}  // namespace tb
