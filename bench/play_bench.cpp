// One frame of play: the level controller's step (timer, score board, spawning), every enemy's
// movement, the guns, physics with trigger dispatch, kills with their coins, and refills, then the
// draw list the backend draws. The level has N enemies on N slots, all present at once, and B
// bullets kept in flight (args N/B).
// Reported per frame: time, and heap allocations (counted by this binary's allocator).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "app/options.h"
#include "app/wiring.h"
#include "config/game_configurations.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reset.h"
#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "play/game_manager.h"
#include "scenes/play_scene.h"

namespace {

using namespace tb;

constexpr double kFrame = 1.0 / 60.0;

std::string Named(const char* prefix, int i) {
  std::string s = prefix;
  s.append(std::to_string(i));
  return s;
}

// One scene with `enemies` enemies of five movement shapes, as many slots, all shown at once.
std::string BenchConfig(int enemies) {
  using nlohmann::json;
  const char* shapes[] = {"line", "sin", "zz", "fade", "scale"};
  const char* names[] = {"bat_0", "bee_0", "balloon_red_0", "balloon_blue_0"};
  json scene = {{"Id", "bench"}, {"Name", "Bench"}, {"NumberEnemiesDisplay", enemies}, {"Obstacles", json::array()}};
  scene["Background"] = {{"Id", "bg"},
                         {"SpritePath", "Sprites/Quillmark/Background/background_level_01"},
                         {"VideoPath", ""},
                         {"Scale", {{"X", 1}, {"Y", 1}}},
                         {"MusicPath", ""}};
  const int columns = 40;
  for (int i = 0; i < enemies; ++i) {
    scene["Enemies"].push_back({{"Id", Named("e", i)},
                                {"EnemyName", names[i % 4]},
                                {"Scale", {{"X", 0.5}, {"Y", 0.5}}},
                                {"MoveType", shapes[i % 5]},
                                {"CategoryId", 1},
                                {"DisplayOrder", i},
                                {"DisplayTime", 1000000},
                                {"DisplaySoundPath", ""},
                                {"DieSoundPath", ""}});
    const double x = -8.0 + 16.0 * (i % columns) / (columns - 1);
    const double y = -1.0 + 0.2 * (i / columns % 25);
    scene["EnemySpawnPositions"].push_back(
        {{"Position", {{"X", x}, {"Y", y}, {"Z", 0}}}, {"EnemyCategoriesAvailable", {1}}});
  }
  scene["GameLevels"].push_back(
      {{"Id", 1},
       {"IsLocked", false},
       {"LevelLimittedTime", 1000000},
       {"LeveTargetScore", 1000},
       {"Enemy_Speed_Rate", 1},
       {"GunInLevels", {{{"GunId", "sling"}, {"BulletId", ""}, {"Bullet_Speed", 10}, {"Gun_Tag", "Player_gun"}}}}});
  json root = {{"GameId", "bench"}, {"GameIntro", json::array()}};
  root["Guns"].push_back({{"Id", "sling"},
                          {"Type", 1},
                          {"SpritePath", "Sprites/Quillmark/Guns/Sling/"},
                          {"Scale", {{"X", 1}, {"Y", 1}}},
                          {"Accessory", "sling,holder"},
                          {"ControlType", 0},
                          {"MixColors", json::array({{{"R", 0}, {"G", 0}, {"B", 0}, {"A", 0}}})},
                          {"BulletIDs", {"pebble_gold", "pebble_pink"}}});
  root["Effects"] = {{"CoinsEffects",
                      {{{"EffectName", "Coins/coin_gold_0"}, {"Scale", 0.5}},
                       {{"EffectName", "Coins/coin_silver_0"}, {"Scale", 0.5}},
                       {{"EffectName", "Coins/coin_minus_0"}, {"Scale", 0.5}},
                       {{"EffectName", "Coins/coin_minus_silver_0"}, {"Scale", 0.5}}}},
                     {"FunEffects", {{{"EffectName", "Funs/confetti_0"}, {"Scale", 1.5}}}},
                     {"GifEffects", {{{"EffectName", "Gifs/gift_box_0"}, {"Scale", 1.0}}}}};
  root["Game_Scenes"].push_back(scene);
  root["EnemyMoveTypes"] = {{{"Id", "line"}, {"Speed", 2}, {"Frequency", 0}, {"Magnitude", 0}},
                            {{"Id", "sin"}, {"Speed", 1}, {"Frequency", 3}, {"Magnitude", 0.5}},
                            {{"Id", "zz"}, {"Speed", 1}, {"Frequency", 0}, {"Magnitude", 0}},
                            {{"Id", "fade"}, {"Speed", 0}, {"Frequency", 0}, {"Magnitude", 0.05}},
                            {{"Id", "scale"}, {"Speed", 0}, {"Frequency", 0}, {"Magnitude", 0.02}}};
  return root.dump();
}

// A bullet as a gun fires it: a dynamic body without gravity, tagged for the player.
SceneObject* MakeBullet() {
  SceneObject* b = SceneObject::Create("Bullet");
  b->AddComponent<SpriteRenderer>()->sprite = Resources::LoadSprite("Sprites/Quillmark/Guns/Sling/Bullet/pebble_gold");
  b->set_localScale({0.5f, 0.5f, 1.f});
  auto* rb = b->AddComponent<Rigidbody2D>();
  rb->gravityScale = 0.f;
  rb->mass = 0.3f;
  auto* box = b->AddComponent<BoxCollider2D>();
  box->size = {0.3f, 0.3f};
  b->set_tag("Player_gun_bullet");
  return b;
}

struct Bullets {
  std::vector<Ref<SceneObject>> objects;
  // Keeps the bullets flying right along five lanes below the slots, spread evenly over their
  // width so that, like shots in play, they do not touch one another: enemies whose journey leads
  // down through the lanes are hit, the rest of the field stays stocked. A bullet that left the
  // field (or was removed) starts again at the left edge of its lane.
  static constexpr int kLanes = 5;
  static float LaneY(int i) { return -4.4f + 0.6f * static_cast<float>(i % kLanes); }
  void Keep() {
    const auto count = static_cast<int>(objects.size());
    const int perLane = (count + kLanes - 1) / kLanes;
    for (int i = 0; i < count; ++i) {
      SceneObject* b = objects[static_cast<std::size_t>(i)].get();
      const bool fresh = !b;
      if (fresh) {
        b = MakeBullet();
        objects[static_cast<std::size_t>(i)] = b;
        const float x = -8.5f + 17.f * static_cast<float>(i / kLanes) / static_cast<float>(perLane);
        b->set_position({x, LaneY(i), 0.f});
      }
      if (fresh || b->position().x > 8.5f) {
        if (!fresh) b->set_position({-8.5f, LaneY(i), 0.f});
        b->GetComponent<Rigidbody2D>()->set_velocity({12.f, 0.f});
      }
    }
  }
};

int PresentEnemies() {
  int n = 0;
  for (SceneObject* o : World::objects())
    if (!o->destroyed() && o->CompareTag("EnemyObject")) ++n;
  return n;
}

bool StartBenchLevel(int enemies) {
  ResetAllGlobalState();
  Log::SetStderrLevel(LogLevel::Error);
  const auto root = std::filesystem::path(__FILE__).parent_path().parent_path();
  Resources::SetRoot(root / "assets");
  const auto data = std::filesystem::temp_directory_path() / "tarrowby-bench-play";
  std::filesystem::create_directories(data);
  DataFolder::SetPath(data);
  Network::SetOverride(true);
  Random::Seed(1);
  WireServices(Options{});  // resources, language tables and sound layer as the game connects them
  const std::string json = BenchConfig(enemies);
  GameConfigurations::SetHooks(
      [json](const std::string& path) -> std::optional<std::string> {
        if (path == "Json/Game_configuration") return json;
        return Resources::LoadText(path);
      },
      [](int state) { GameStateManager::Instance()->set_m_gameState(static_cast<GAME_STATE>(state)); });
  GameConfigurations::Instance().Init("Json/Game_configuration");
  if (!GameConfigurations::Instance().game_config) return false;
  GameLoader::Instance()->m_selectedSceneIdx = 0;
  GameLoader::Instance()->m_selectedLevel = 0;
  GameStateManager::Instance()->set_m_gameState(WAITING_FOR_LOAD_GAME);
  World::RegisterScene("Experiment", BuildPlayScene);
  World::LoadSceneAsync("Experiment");
  for (int i = 0; i < 400 && GameStateManager::Instance()->m_gameState() != GAME_PLAY; ++i) Engine::Step(kFrame);
  return GameStateManager::Instance()->m_gameState() == GAME_PLAY;
}

void BM_PlayFrame(benchmark::State& state) {
  const int enemies = static_cast<int>(state.range(0));
  if (!StartBenchLevel(enemies)) {
    state.SkipWithError("the bench level did not reach GAME_PLAY");
    return;
  }
  Bullets bullets;
  bullets.objects.resize(static_cast<std::size_t>(state.range(1)));
  // Settle: first spawns, warm-up loads, bodies created, caches filled.
  for (int i = 0; i < 120; ++i) {
    bullets.Keep();
    Engine::Step(kFrame);
    DrawList::Build();
  }
  long long frames = 0, presentSum = 0, samples = 0;
  const long long allocationsBefore = bench::Allocations();
  for (auto _ : state) {
    bullets.Keep();
    Engine::Step(kFrame);
    benchmark::DoNotOptimize(DrawList::Build().data());
    if ((++frames & 63) == 0) {
      state.PauseTiming();
      presentSum += PresentEnemies();
      ++samples;
      state.ResumeTiming();
    }
  }
  bench::ReportAllocations(state, allocationsBefore);
  state.counters["enemies"] =
      samples ? static_cast<double>(presentSum) / static_cast<double>(samples) : PresentEnemies();
  if (GameStateManager::Instance()->m_gameState() != GAME_PLAY) state.SkipWithError("the level left GAME_PLAY");
  ResetAllGlobalState();
}

BENCHMARK(BM_PlayFrame)
    ->ArgNames({"enemies", "bullets"})
    ->ArgsProduct({{10, 100, 1000}, {1, 10, 50}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
