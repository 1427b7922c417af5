/*
 * Rebuilds a progress tree as fresh records with unique ids and bounded stars, folds one such tree
 * into another, and measures a tree with shared records as if it were expanded. Joining works
 * alike for games, scenes and levels: a map from id to list index finds the record already there,
 * or a copy is appended. Tidying has to come before merging, because the join helpers follow scene
 * and level pointers without a null check and the star sums rely on unique ids. Repairs are
 * reported through SaveRepairNotes; merging reports nothing.
 */
#include "persistence/save_repair.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "persistence/nrbf_internal.h"

namespace tb {
namespace {

std::int64_t LevelCount(const SavedGame& game) {
  std::int64_t n = 0;
  for (const auto& s : game.savedScenes) n += static_cast<std::int64_t>(s->savedLevels.size());
  return n;
}

// Takes 64-bit input so that a sum of balances is bounded before it is narrowed. An upper bound
// below `lo` is raised to `lo`, since std::clamp is undefined for reversed bounds.
std::int32_t Clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return static_cast<std::int32_t>(std::clamp(v, lo, std::max(lo, hi)));
}

// The two bests are raised independently, so they may come from different records: 900 points with
// 1 star joined with 700 points and 3 stars gives 900 and 3.
void JoinLevel(SavedLevel& into, const SavedLevel& from) {
  into.highestScore = std::max(into.highestScore, from.highestScore);
  into.highestStartNumber = std::max(into.highestStartNumber, from.highestStartNumber);
}

// Joins the levels of `from` into `into` (both tidy or being made tidy), by level id.
void JoinLevels(SavedScene& into, const SavedScene& from) {
  std::unordered_map<std::int32_t, std::size_t> index;
  for (std::size_t i = 0; i < into.savedLevels.size(); ++i) index.emplace(into.savedLevels[i]->id, i);
  for (const auto& lv : from.savedLevels) {
    // The size offered here is the index push_back is about to fill. For a known id, emplace
    // changes nothing and `it` leads to the earlier record.
    const auto [it, fresh] = index.emplace(lv->id, into.savedLevels.size());
    if (fresh) {
      into.savedLevels.push_back(std::make_shared<SavedLevel>(*lv));
    } else {
      JoinLevel(*into.savedLevels[it->second], *lv);
    }
  }
}

// Joining into an empty scene makes new level records, so the copy shares none with its source.
std::shared_ptr<SavedScene> CopyScene(const SavedScene& s) {
  auto out = std::make_shared<SavedScene>();
  out->id = s.id;
  JoinLevels(*out, s);
  return out;
}

// Leaves starEarned alone; the caller has to settle the balance.
void JoinScenes(SavedGame& into, const SavedGame& from) {
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < into.savedScenes.size(); ++i) index.emplace(into.savedScenes[i]->id, i);
  for (const auto& s : from.savedScenes) {
    const auto [it, fresh] = index.emplace(s->id, into.savedScenes.size());
    if (fresh) {
      into.savedScenes.push_back(CopyScene(*s));
    } else {
      JoinLevels(*into.savedScenes[it->second], *s);
    }
  }
}

// "1 star", "4 stars".
std::string Counted(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Name(const std::string& id) {
  std::string quoted(1, '\'');
  quoted += nrbf::Printable(id);
  quoted += '\'';
  return quoted;
}

}  // namespace

void SaveRepairNotes::Add(std::string line) {
  ++count;
  // A repeated or surplus line still raises `count`. Six identical repairs therefore read "6
  // repairs: a; and 5 more".
  if (lines.size() < kKeptLines && std::find(lines.begin(), lines.end(), line) == lines.end())
    lines.push_back(std::move(line));
}

std::string SaveRepairNotes::Summary() const {
  if (count == 0) return {};
  std::string s = std::to_string(count) + (count == 1 ? " repair: " : " repairs: ");
  for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "; " : "") + lines[i];
  if (count > lines.size()) s += "; and " + std::to_string(count - lines.size()) + " more";
  return s;
}

// Null slots count as one entry each. Two slots holding the same game, with one scene of 4 levels,
// give 2 x (1 + 1 + 4) = 12.
std::uint64_t CountExpandedEntries(const GameSave& save, std::uint64_t cap) {
  // Below a record everything is the same wherever it is reached from, so each record is counted once
  // and its count added at every slot that reaches it.
  std::unordered_map<const void*, std::uint64_t> below;
  // Saturates at `cap`. Both operands are at most `cap` when summed, so the sum cannot wrap for a
  // cap up to half the 64-bit range.
  const auto add = [cap](std::uint64_t a, std::uint64_t b) { return std::min(cap, a + std::min(cap, b)); };
  const auto scene = [&](const SavedScene& s) -> std::uint64_t {
    const auto [it, fresh] = below.try_emplace(&s, 0);
    if (fresh) it->second = std::min<std::uint64_t>(cap, s.savedLevels.size());
    return it->second;
  };
  const auto game = [&](const SavedGame& g) -> std::uint64_t {
    // Looked up first and stored only at the end, because scene() inserts into the same map and a
    // rehash would invalidate an iterator held across it.
    const auto found = below.find(&g);
    if (found != below.end()) return found->second;
    std::uint64_t n = 0;
    for (const auto& s : g.savedScenes) {
      n = add(n, 1);
      if (s) n = add(n, scene(*s));
      if (n >= cap) break;
    }
    below.emplace(&g, n);
    return n;
  };
  std::uint64_t total = 0;
  for (const auto& g : save.savedGames) {
    total = add(total, 1);
    if (g) total = add(total, game(*g));
    if (total >= cap) break;
  }
  return total;
}

GameSave TidySaveTree(const GameSave& save, SaveRepairNotes& notes) {
  GameSave out;
  std::unordered_map<std::string, std::size_t> games;
  for (const auto& g : save.savedGames) {
    if (!g) continue;
    const auto [git, freshGame] = games.emplace(g->id, out.savedGames.size());
    if (freshGame) {
      auto copy = std::make_shared<SavedGame>();
      copy->id = g->id;
      copy->starEarned = g->starEarned;
      out.savedGames.push_back(copy);
    } else {
      notes.Add("game " + Name(g->id) + " is listed twice; the later entry is merged into the first");
    }
    SavedGame& into = *out.savedGames[git->second];
    // Scenes and levels of this entry, with duplicates within each of its own lists noted.
    std::unordered_map<std::string, std::size_t> scenes;
    // A repeated game entry finds scenes already in `into`, so they are indexed first. `seenHere`
    // starts empty for each entry: a scene found in both entries is joined without a note of its
    // own, as the game's note covers it.
    for (std::size_t i = 0; i < into.savedScenes.size(); ++i) scenes.emplace(into.savedScenes[i]->id, i);
    std::unordered_map<std::string, bool> seenHere;
    for (const auto& s : g->savedScenes) {
      if (!s) continue;
      if (!seenHere.emplace(s->id, true).second)
        notes.Add("scene " + Name(s->id) + " of game " + Name(g->id) +
                  " is listed twice; the later entry is merged into the first");
      const auto [sit, freshScene] = scenes.emplace(s->id, into.savedScenes.size());
      if (freshScene) {
        auto sc = std::make_shared<SavedScene>();
        sc->id = s->id;
        into.savedScenes.push_back(sc);
      }
      SavedScene& scene = *into.savedScenes[sit->second];
      std::unordered_map<std::int32_t, std::size_t> levels;
      for (std::size_t i = 0; i < scene.savedLevels.size(); ++i) levels.emplace(scene.savedLevels[i]->id, i);
      std::unordered_map<std::int32_t, bool> levelsHere;
      for (const auto& lv : s->savedLevels) {
        if (!lv) continue;
        if (!levelsHere.emplace(lv->id, true).second)
          notes.Add("level " + std::to_string(lv->id) + " of scene " + Name(s->id) +
                    " is listed twice; the later entry is merged into the first");
        // Repairs are made on a copy, so the source tree, whose records may be shared, stays as it
        // was.
        SavedLevel clean = *lv;
        if (clean.highestStartNumber < 0 || clean.highestStartNumber > kMaxStarsPerLevel) {
          const std::int32_t fixed = Clamp(clean.highestStartNumber, 0, kMaxStarsPerLevel);
          notes.Add("level " + std::to_string(lv->id) + " of scene " + Name(s->id) + " had " +
                    Counted(clean.highestStartNumber, "star", "stars") + ", now " + std::to_string(fixed));
          clean.highestStartNumber = fixed;
        }
        const auto [lit, freshLevel] = levels.emplace(clean.id, scene.savedLevels.size());
        if (freshLevel) {
          scene.savedLevels.push_back(std::make_shared<SavedLevel>(clean));
        } else {
          JoinLevel(*scene.savedLevels[lit->second], clean);
        }
      }
    }
  }
  // Balances wait until all entries are merged, since later entries can add levels and raise the
  // limit. With 2 levels the limit is 6, so a balance of 10 becomes 6; with no levels it becomes
  // 0.
  for (const auto& g : out.savedGames) {
    const std::int64_t most = kMaxStarsPerLevel * LevelCount(*g);
    if (g->starEarned < 0 || g->starEarned > most) {
      const std::int32_t fixed = Clamp(g->starEarned, 0, most);
      notes.Add("game " + Name(g->id) + " had a balance of " + Counted(g->starEarned, "star", "stars") + " for " +
                Counted(LevelCount(*g), "level", "levels") + ", now " + std::to_string(fixed));
      g->starEarned = fixed;
    }
  }
  return out;
}

// Changes the records of `base` in place, while what it takes from `made` is copied.
void MergeProgressMadeWithoutFile(GameSave& base, const GameSave& made) {
  std::unordered_map<std::string, std::size_t> games;
  for (std::size_t i = 0; i < base.savedGames.size(); ++i) games.emplace(base.savedGames[i]->id, i);
  for (const auto& g : made.savedGames) {
    if (!g) continue;
    const auto found = games.find(g->id);
    if (found == games.end()) {
      auto copy = std::make_shared<SavedGame>();
      copy->id = g->id;
      // The balance is taken over whole: `base` has no levels of this game that could have been
      // credited twice.
      copy->starEarned = g->starEarned;
      JoinScenes(*copy, *g);
      games.emplace(g->id, base.savedGames.size());
      base.savedGames.push_back(copy);
      continue;
    }
    SavedGame& into = *base.savedGames[found->second];
    // Stars `made` credited for levels the file had already rated.
    std::int64_t twice = 0;
    for (const auto& s : g->savedScenes) {
      for (const auto& bs : into.savedScenes) {
        if (bs->id != s->id) continue;
        std::unordered_map<std::int32_t, std::int32_t> stars;
        for (const auto& lv : bs->savedLevels) stars.emplace(lv->id, lv->highestStartNumber);
        for (const auto& lv : s->savedLevels) {
          const auto it = stars.find(lv->id);
          // A level with 2 stars in `base` and 3 in `made` adds 2 here; only the third star is
          // new.
          if (it != stars.end()) twice += std::max(0, std::min(it->second, lv->highestStartNumber));
        }
        break;
      }
    }
    // If those stars are all unspent, this is 2 + 3 - 2 = 3. It can fall below zero when stars
    // were spent: 0 + 0 - 2 = -2, which the clamp turns into 0.
    const std::int64_t balance = static_cast<std::int64_t>(into.starEarned) + g->starEarned - twice;
    // Must follow the count of `twice`: joined levels already hold the better star count, so 3
    // instead of 2 would be subtracted. It must also precede the clamp, whose limit includes the
    // levels added here.
    JoinScenes(into, *g);
    into.starEarned = Clamp(balance, 0, kMaxStarsPerLevel * LevelCount(into));
  }
}

}  // namespace tb
