// Helpers for the save-file tests: sample trees, a byte builder for hand-made streams, byte search.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "persistence/save_json.h"
#include "persistence/save_records.h"

namespace tb::test {

inline constexpr const char* kFixtureLibrary = "SaveFixtures, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

using LevelSpec = std::tuple<std::int32_t, std::int32_t, std::int32_t>;  // id, highestScore, highestStartNumber

inline std::shared_ptr<SavedLevel> Level(std::int32_t id, std::int32_t score, std::int32_t stars) {
  auto l = std::make_shared<SavedLevel>();
  l->id = id;
  l->highestScore = score;
  l->highestStartNumber = stars;
  return l;
}

inline std::shared_ptr<SavedScene> Scene(std::string id, std::initializer_list<LevelSpec> levels = {}) {
  auto s = std::make_shared<SavedScene>();
  s->id = std::move(id);
  for (const auto& [i, score, stars] : levels) s->savedLevels.push_back(Level(i, score, stars));
  return s;
}

inline std::shared_ptr<SavedGame> Game(std::string id, std::int32_t stars,
                                       std::vector<std::shared_ptr<SavedScene>> scenes = {}) {
  auto g = std::make_shared<SavedGame>();
  g->id = std::move(id);
  g->starEarned = stars;
  g->savedScenes = std::move(scenes);
  return g;
}

// One game "G1" with 5 stars, scene "S1" with levels (1, 12, 2) and (2, 0, 0).
inline GameSave OneGameTree() {
  GameSave save;
  save.savedGames.push_back(Game("G1", 5, {Scene("S1", {{1, 12, 2}, {2, 0, 0}})}));
  return save;
}

// A scene whose levels are 1..count, with scores and stars derived from the number.
inline std::shared_ptr<SavedScene> NumberedScene(std::string id, int count) {
  auto s = std::make_shared<SavedScene>();
  s->id = std::move(id);
  for (int i = 1; i <= count; ++i) s->savedLevels.push_back(Level(i, i * 7, i % 4));
  return s;
}

// Two trees are equal when their JSON forms are.
inline std::string Json(const GameSave& save) { return SaveTreeToJson(save); }

// Appends stream records byte by byte, for streams our writer would never produce.
class StreamBuilder {
 public:
  StreamBuilder& Byte(std::uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  StreamBuilder& Bytes(std::initializer_list<std::uint8_t> bs) {
    bytes.insert(bytes.end(), bs);
    return *this;
  }
  StreamBuilder& Int(std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  StreamBuilder& Str(std::string_view s) {
    auto len = static_cast<std::uint32_t>(s.size());
    do {
      std::uint8_t b = len & 0x7F;
      len >>= 7;
      if (len) b |= 0x80;
      bytes.push_back(b);
    } while (len);
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  StreamBuilder& Header(std::int32_t root = 1, std::int32_t headerId = -1) {
    return Byte(0).Int(root).Int(headerId).Int(1).Int(0);
  }
  StreamBuilder& Library(std::int32_t id, std::string_view name = kFixtureLibrary) {
    return Byte(0x0C).Int(id).Str(name);
  }
  StreamBuilder& Ref(std::int32_t id) { return Byte(0x09).Int(id); }
  StreamBuilder& Null() { return Byte(0x0A); }
  StreamBuilder& String(std::int32_t id, std::string_view text) { return Byte(0x06).Int(id).Str(text); }
  StreamBuilder& ClassWithId(std::int32_t id, std::int32_t metadataId) { return Byte(0x01).Int(id).Int(metadataId); }
  StreamBuilder& End() { return Byte(0x0B); }

  std::vector<std::uint8_t> bytes;
};

inline std::string ListName(std::string_view element, std::string_view library = kFixtureLibrary) {
  return "System.Collections.Generic.List`1[[" + std::string(element) + ", " + std::string(library) + "]]";
}

// A stream in which one record fills every slot of its list: one game in all `games` slots of the
// game list, one scene in all `scenes` slots of that game's scene list, one level in all `levels`
// slots of the scene's level list. A few bytes per slot, a tree of games x scenes x levels entries
// when walked. `gameId`, `starEarned` and the level's values are as given.
struct SharedRecordSpec {
  std::int32_t games = 1, scenes = 1, levels = 1;
  std::string gameId = "G";
  std::int32_t starEarned = 0;
  std::int32_t levelId = 1, highestScore = 0, highestStartNumber = 0;
};
inline std::vector<std::uint8_t> SharedRecordStream(const SharedRecordSpec& spec) {
  StreamBuilder b;
  b.Header().Library(2);
  const auto list = [&](std::int32_t id, const char* element, std::int32_t itemsId, std::int32_t size) {
    b.Byte(0x04).Int(id).Str(ListName(element)).Int(3).Str("_items").Str("_size").Str("_version");
    b.Bytes({0x04, 0x00, 0x00}).Str(std::string(element) + "[]").Int(2).Bytes({0x08, 0x08});
    b.Ref(itemsId).Int(size).Int(size);
  };
  const auto array = [&](std::int32_t id, const char* element, std::int32_t length, std::int32_t slotRef) {
    b.Byte(0x07).Int(id).Byte(0).Int(1).Int(length).Byte(0x04).Str(element).Int(2);
    for (std::int32_t i = 0; i < length; ++i) b.Ref(slotRef);
  };
  b.Byte(0x05).Int(1).Str("GameSave").Int(1).Str("savedGames").Byte(0x03).Str(ListName("SavedGame")).Int(2).Ref(3);
  list(3, "SavedGame", 4, spec.games);
  array(4, "SavedGame", spec.games, 5);
  b.Byte(0x05).Int(5).Str("SavedGame").Int(3).Str("id").Str("starEarned").Str("savedScenes");
  b.Bytes({0x01, 0x00, 0x03, 0x08}).Str(ListName("SavedScene")).Int(2);
  b.String(6, spec.gameId).Int(spec.starEarned).Ref(7);
  list(7, "SavedScene", 8, spec.scenes);
  array(8, "SavedScene", spec.scenes, 9);
  b.Byte(0x05).Int(9).Str("SavedScene").Int(2).Str("id").Str("savedLevels");
  b.Bytes({0x01, 0x03}).Str(ListName("SavedLevel")).Int(2);
  b.String(10, "S").Ref(11);
  list(11, "SavedLevel", 12, spec.levels);
  array(12, "SavedLevel", spec.levels, 13);
  b.Byte(0x05).Int(13).Str("SavedLevel").Int(3).Str("id").Str("highestScore").Str("highestStartNumber");
  b.Bytes({0x00, 0x00, 0x00, 0x08, 0x08, 0x08}).Int(2);
  b.Int(spec.levelId).Int(spec.highestScore).Int(spec.highestStartNumber);
  b.End();
  return b.bytes;
}

// Offset of the first occurrence of `pattern` at or after `from`, or npos.
inline std::size_t Find(const std::vector<std::uint8_t>& bytes, std::string_view pattern, std::size_t from = 0) {
  const std::string_view hay(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return hay.find(pattern, from);
}

}  // namespace tb::test
