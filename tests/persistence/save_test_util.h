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

// Offset of the first occurrence of `pattern` at or after `from`, or npos.
inline std::size_t Find(const std::vector<std::uint8_t>& bytes, std::string_view pattern, std::size_t from = 0) {
  const std::string_view hay(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return hay.find(pattern, from);
}

}  // namespace tb::test
