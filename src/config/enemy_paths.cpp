#include "config/enemy_paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "engine/platform/file_read.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

constexpr float kJourney = 5.f;              // world units of one "line" or "sin" journey, and the "zz" band
constexpr float kDesignWorldWidth = 17.78f;  // the divisor of the game's width conversion
constexpr float kPixelsPerUnit = 100.f;      // sprites are drawn at 100 pixels per world unit

struct Box {
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  std::string s = buf;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Width and height in pixels from a PNG's header; {0, 0} when the file is absent or not a PNG.
std::array<int, 2> PngSize(const fs::path& file) {
  std::string head, why;
  if (ReadFileStart(file, 24, head, why) != FileRead::kOk || head.size() < 24) return {0, 0};
  const auto* b = reinterpret_cast<const unsigned char*>(head.data());
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(kSignature, kSignature + 8, b) || !std::equal(b + 12, b + 16, "IHDR")) return {0, 0};
  auto be32 = [&](int at) {
    return static_cast<int>((static_cast<unsigned>(b[at]) << 24) | (static_cast<unsigned>(b[at + 1]) << 16) |
                            (static_cast<unsigned>(b[at + 2]) << 8) | b[at + 3]);
  };
  return {be32(16), be32(20)};
}

// The still sprite of an animation name: its last two characters (the frame suffix) dropped.
std::string StillName(const std::string& animation) {
  return animation.size() >= 2 ? animation.substr(0, animation.size() - 2) : std::string();
}

class PathChecker {
 public:
  PathChecker(const GameConfiguration& config, fs::path root, const Playfield& field, const TargetSize& size)
      : config_(config), root_(std::move(root)), field_(field), size_(size) {}

  std::vector<std::string> Run() {
    for (std::size_t s = 0; s < config_.Game_Scenes.size(); ++s) CheckScene(s);
    if (!root_.empty()) CheckGifts();
    return std::move(problems_);
  }

 private:
  float UnitsToPx() const { return size_.screenHeightPx / 10.f; }

  // Sprite size in world units at scale 1; zero without an asset root or file.
  std::array<float, 2> SpriteSize(const std::string& resourcePath) {
    if (root_.empty()) return {0, 0};
    auto [it, added] = sizes_.try_emplace(resourcePath);
    if (added) {
      const auto px = PngSize(root_ / (resourcePath + ".png"));
      it->second = {static_cast<float>(px[0]) / kPixelsPerUnit, static_cast<float>(px[1]) / kPixelsPerUnit};
    }
    return it->second;
  }

  const EnemyMoveType* MoveTypeOf(const Enemy& e) const {
    for (const EnemyMoveType& m : config_.EnemyMoveTypes)
      if (m.Id == e.MoveType) return &m;
    return nullptr;
  }

  void CheckScene(std::size_t s) {
    const GameScene& scene = config_.Game_Scenes[s];
    if (scene.GameLevels.empty()) return;
    // Paths only grow with speed, so the scene's fastest level decides.
    std::size_t fastest = 0;
    for (std::size_t l = 1; l < scene.GameLevels.size(); ++l)
      if (std::fabs(scene.GameLevels[l].Enemy_Speed_Rate) > std::fabs(scene.GameLevels[fastest].Enemy_Speed_Rate))
        fastest = l;
    const float rate = std::fabs(scene.GameLevels[fastest].Enemy_Speed_Rate);
    const std::string base = "Game_Scenes[" + std::to_string(s) + "]";
    const std::string atLevel =
        "in level " + std::to_string(scene.GameLevels[fastest].Id) + " (Enemy_Speed_Rate " + Num(rate) + ")";
    for (std::size_t i = 0; i < scene.Enemies.size(); ++i)
      CheckEnemy(scene, scene.Enemies[i], base + ".Enemies[" + std::to_string(i) + "]", rate, atLevel);
  }

  void CheckEnemy(const GameScene& scene, const Enemy& e, const std::string& path, float rate,
                  const std::string& atLevel) {
    const EnemyMoveType* move = MoveTypeOf(e);
    const float base = e.Speed > 0.f ? e.Speed : (move ? std::fabs(move->Speed) : 0.f);
    const float speed = base * rate;  // world units per second
    const float magnitude = move ? std::fabs(move->Magnitude) : 0.f;
    const float seconds = static_cast<float>(std::max(0, e.DisplayTime));
    const auto sprite = SpriteSize("Sprites/Quillmark/Enemies/" + StillName(e.EnemyName));
    float halfW = sprite[0] * std::fabs(e.Scale.X) / 2.f;
    float halfH = sprite[1] * std::fabs(e.Scale.Y) / 2.f;
    const std::string who = path + " (\"" + e.Id + "\", " + e.MoveType + ")";
    const bool journeys = e.MoveType == "line" || e.MoveType == "sin";
    const float journey = journeys && e.Distance > 0.f ? e.Distance : kJourney;
    const bool keepsAxis = journeys && (e.Axis == "x" || e.Axis == "y");

    // Where the body's centre can go, relative to its slot.
    Box reach;
    const float travel = std::min(journey, speed * seconds);
    float along = 0.f, across = 0.f;  // a mover kept to one axis: along it, and the wave beside it
    if (e.MoveType == "line") {
      // Out a journey up, down, left or right and back; a rolling body turns, so it reaches its
      // larger half-size on every side.
      reach = {-travel, travel, -travel, travel};
      along = travel;
      halfW = halfH = std::max(halfW, halfH);
    } else if (e.MoveType == "sin") {
      // The centre line travels like "line" (a frame past its end) while the body waves across it;
      // each turn starts the new centre line where the wave was, up to one magnitude aside.
      const float main = std::min(speed * seconds, journey + speed / size_.framesPerSecond);
      const float turns = speed > 0 ? std::floor(speed * seconds / journey) : 0.f;
      const float side = magnitude * (turns + 1.f);
      const float far = std::max(main, side);
      reach = {-far, side, -far, far};
      along = main;
      across = side;
    } else if (e.MoveType == "zz") {
      // From its slot along a band 5 units long: up or down with a zig of 1 unit to the right, or
      // to the right with a zig of 1 unit up; its clock starts with it, so it covers what its
      // speed takes it in its display time.
      const float side = std::min(1.f, speed * seconds);
      const float far = std::max(side, travel);
      reach = {0.f, far, -travel, far};
    }
    // The slots the enemy may take; without any it appears at the world origin.
    std::vector<std::pair<std::size_t, Position>> slots;
    for (std::size_t k = 0; k < scene.EnemySpawnPositions.size(); ++k) {
      const auto& cats = scene.EnemySpawnPositions[k].EnemyCategoriesAvailable;
      if (std::find(cats.begin(), cats.end(), e.CategoryId) != cats.end())
        slots.emplace_back(k, scene.EnemySpawnPositions[k].Position);
    }
    if (slots.empty()) slots.emplace_back(scene.EnemySpawnPositions.size(), Position{});

    const float aspect = field_.narrowestAspect;
    const float widthFactor = 10.f * aspect / kDesignWorldWidth;  // slot x on the narrowest screen
    const float halfScreen = 5.f * aspect - field_.sideMargin;
    for (const auto& [index, p] : slots) {
      const float cx = p.X * widthFactor;
      const float cy = p.Y;
      if (keepsAxis) reach = AxisReach(e.Axis == "x", e.Axis == "x" ? cx : cy, along, across);
      const Box body{cx + reach.x0 - halfW, cx + reach.x1 + halfW, cy + reach.y0 - halfH, cy + reach.y1 + halfH};
      std::string where;
      if (body.y0 < field_.bottom)
        where = "down to y " + Num(body.y0) + ", below the launchers";
      else if (body.y1 > field_.top)
        where = "up to y " + Num(body.y1) + ", behind the score board";
      else if (body.x0 < -halfScreen || body.x1 > halfScreen)
        where = "to x " + Num(body.x0 < -halfScreen ? body.x0 : body.x1) + ", off the side of a 4:3 screen";
      if (where.empty()) continue;
      const std::string slot =
          index < scene.EnemySpawnPositions.size()
              ? "from slot EnemySpawnPositions[" + std::to_string(index) + "] (" + Num(p.X) + ", " + Num(p.Y) + ")"
              : "from the world origin (no slot of its category)";
      std::string problem = who;
      problem.append(": ").append(atLevel).append(", ").append(slot).append(" its body can go ").append(where);
      problem.append("; keep it inside y ").append(Num(field_.bottom)).append(" to ").append(Num(field_.top));
      problem.append(" (shorter DisplayTime, lower Speed, shorter Distance, or a slot further in)");
      problems_.push_back(std::move(problem));
      break;  // one slot is enough to name the fault
    }

    if (root_.empty() || sprite[0] <= 0 || sprite[1] <= 0) return;
    // The smallest the body gets: "scale" shrinks by Magnitude every frame of its display time.
    float shrink = 0.f;
    if (e.MoveType == "scale") shrink = magnitude * size_.framesPerSecond * seconds;
    const float w = sprite[0] * std::max(0.f, std::fabs(e.Scale.X) - shrink);
    const float h = sprite[1] * std::max(0.f, std::fabs(e.Scale.Y) - shrink);
    ReportSize(who, std::min(w, h));
  }

  // A mover kept to one axis heads first towards the middle (x 0 or y 0) and comes back over the
  // same way; from the middle line itself it may go either way. `along`: how far it gets along the
  // axis, `across`: its wave beside it.
  static Box AxisReach(bool sideways, float at, float along, float across) {
    const float lo = at > 0 ? -along : (at < 0 ? 0.f : -along);
    const float hi = at < 0 ? along : (at > 0 ? 0.f : along);
    return sideways ? Box{lo, hi, -across, across} : Box{-across, across, lo, hi};
  }

  void ReportSize(const std::string& who, float smallestSide) {
    const float px = smallestSide * UnitsToPx();
    if (px + 1e-3f >= size_.minimumPx) return;
    problems_.push_back(who + ": at its smallest a side is " + Num(smallestSide) + " world units, " + Num(px) +
                        " CSS px on an 844 x 390 phone; a target needs " + Num(size_.minimumPx) + " px (" +
                        Num(size_.minimumPx / UnitsToPx()) + " world units): raise Scale" +
                        " (or, for \"scale\", lower its Magnitude or DisplayTime)");
  }

  void CheckGifts() {
    const auto& gifts = config_.Effects.GifEffects;
    for (std::size_t i = 0; i < gifts.size(); ++i) {
      const auto sprite = SpriteSize("Sprites/Quillmark/Effects/" + StillName(gifts[i].EffectName));
      if (sprite[0] <= 0 || sprite[1] <= 0) continue;
      ReportSize("Effects.GifEffects[" + std::to_string(i) + "] (\"" + gifts[i].EffectName + "\")",
                 std::min(sprite[0], sprite[1]) * std::fabs(gifts[i].Scale));
    }
  }

  const GameConfiguration& config_;
  fs::path root_;
  Playfield field_;
  TargetSize size_;
  std::vector<std::string> problems_;
  std::map<std::string, std::array<float, 2>> sizes_;
};

}  // namespace

std::vector<std::string> CheckEnemyPaths(const GameConfiguration& config, const std::filesystem::path& assetRoot,
                                         const Playfield& field, const TargetSize& size) {
  return PathChecker(config, assetRoot, field, size).Run();
}

}  // namespace tb
