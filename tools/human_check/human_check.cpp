// A human-paced player for checking `tarrowby simulate`'s player model against play that goes only
// through the screen: it looks at the scene (where the enemies are, how faint they are, where the
// aim line points) and acts only by touches in screen pixels fed to the input layer, as a finger
// would; the game's own touch handling grabs, drags and fires. It aims by eye: it watches the aim
// line during the drag and corrects the thumb until the line points at where it thinks the target
// will be, then lets go. Its pace and precision are three fixed profiles (weak, average, skilled)
// from measured ranges of people playing on phones, not the simulator's skill formula.
//
//   tarrowby_human_check --level SCENE:LEVEL --skill weak|average|skilled [--runs N] [--seed N]
//                        [--hands 1|2] [--assets DIR]
//
// Prints one line: runs, win %, three-star %, continue offers %, median score and its spread, shots
// per run.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "app/options.h"
#include "app/simulate.h"
#include "app/wiring.h"
#include "config/game_configurations.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reset.h"
#include "engine/core/time.h"
#include "engine/engine.h"
#include "engine/platform/ads.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "flow/game_loader.h"
#include "flow/game_state_manager.h"
#include "guns/drag.h"
#include "guns/gun_manager.h"
#include "guns/ibot.h"
#include "play/game_manager.h"
#include "scenes/play_scene.h"
#include "scoring/score_board.h"
#include "scoring/star_manager.h"
#include "screens/message_box.h"

namespace tb {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kSeenAlpha = 0.4f;  // fainter enemies are not noticed

struct Profile {
  double reaction;   // seconds from "the gun is lit again and something is there" to the touch
  double drag;       // seconds of a drag before the thumb lets go, if the aim looks right
  double aimError;   // degrees, how far off a person's sense of "pointing at it" is
  double lead;       // share of the target's travel aimed ahead
  double tolerance;  // degrees of aim line off the aim point that look good enough
};

Profile ProfileNamed(const std::string& name) {
  if (name == "weak") return {0.55, 0.70, 9.0, 0.3, 4.0};
  if (name == "skilled") return {0.28, 0.40, 2.5, 0.75, 1.5};
  return {0.415, 0.55, 5.75, 0.5, 2.75};
}

Vec2 Flat(Vec3 v) { return {v.x, v.y}; }
Vec2 ToScreen(Vec2 w) {
  const Vec3 s = Camera::WorldToScreenPoint({w.x, w.y, 0.f});
  return {s.x, s.y};
}

float Degrees(Vec2 d) { return math::SignedAngle({0.f, 1.f}, d); }

float Faintness(SceneObject* o) {
  const auto* r = o->GetComponent<SpriteRenderer>();
  if (!r) return 1.f;
  if (!r->enabled()) return 0.f;
  return r->color.a * (r->material ? r->material->color.a : 1.f);
}

bool Seen(SceneObject* o) {
  return !o->destroyed() && o->activeInHierarchy() && o->CompareTag(kEnemyObjectTag) && Faintness(o) >= kSeenAlpha;
}

// One thumb. Acts before each frame by feeding touches.
class Thumb {
 public:
  Thumb(std::vector<SceneObject*> guns, Profile p, double attention, int finger, std::mt19937_64& random)
      : guns_(std::move(guns)), p_(p), attention_(attention), finger_(finger), random_(random) {}

  int shots = 0;

  void BeforeFrame(double now) {
    if (GameStateManager::Instance()->m_gameState() != GAME_PLAY) return;
    if (holding_) {
      Hold(now);
      return;
    }
    if (now < settling_) return;  // the release reaches the gun in the next frames
    // Which gun: the lit one; with one thumb on two guns, the other one than last time if both are.
    int pick = -1;
    for (int i = 0; i < static_cast<int>(guns_.size()); ++i) {
      const Drag* d = Manager(i)->drag();
      if (!d || !d->_isReset) continue;
      if (pick < 0 || i != last_) pick = i;
    }
    SceneObject* target = pick >= 0 ? Choose(pick) : nullptr;
    if (!target) {
      waitFrom_ = now;
      reaction_ = -1;
      return;
    }
    if (reaction_ < 0) {
      reaction_ = p_.reaction * attention_ * std::exp(0.25 * Gauss() - 0.03);
      if (guns_.size() > 1 && pick != last_ && last_ >= 0) reaction_ += 0.2;  // the thumb travels
    }
    if (now - waitFrom_ < reaction_) return;
    // Touch down on the holder or the knob, somewhere on it.
    gun_ = pick;
    GunManager* g = Manager(gun_);
    SceneObject* grip = g->controlType == GunManager::JOYSTICK ? g->Controller->GetChild(0) : g->Controller.get();
    const Vec2 at = Flat(grip->position());
    finger_at_ = {at.x + static_cast<float>(0.06 * Gauss()), at.y + static_cast<float>(0.06 * Gauss())};
    touch_ = finger_at_;
    Input::FeedTouchDown(finger_, ToScreen(finger_at_));
    holding_ = true;
    since_ = now;
    dragFor_ = p_.drag * std::exp(0.2 * Gauss() - 0.02);
    sense_ = p_.aimError * Gauss();
    target_ = target;
    history_.clear();
  }

 private:
  GunManager* Manager(int i) const { return guns_[static_cast<std::size_t>(i)]->GetComponent<GunManager>(); }

  double Gauss() { return normal_(random_); }

  // The easiest-looking target: little turn, not far.
  SceneObject* Choose(int gun) {
    const Vec2 from = Flat(guns_[static_cast<std::size_t>(gun)]->position());
    SceneObject* best = nullptr;
    double bestCost = 0;
    for (SceneObject* o : World::objects()) {
      if (!Seen(o)) continue;
      const Vec2 d{o->position().x - from.x, o->position().y - from.y};
      const double cost = std::abs(Degrees(d)) / 30.0 + std::hypot(d.x, d.y) / 4.0;
      if (!best || cost < bestCost) best = o, bestCost = cost;
    }
    return best;
  }

  // Where the bullet would start now and where the aim line points.
  Vec2 Muzzle(GunManager* g) const {
    if (g->controlType == GunManager::JOYSTICK) return Flat(guns_[static_cast<std::size_t>(gun_)]->position());
    return Flat(g->Controller->position());
  }

  void Hold(double now) {
    GunManager* g = Manager(gun_);
    SceneObject* t = target_.get();
    if (!t || !Seen(t)) {
      t = Choose(gun_);
      if (!t) return;  // nothing in sight: the thumb waits where it is
      target_ = t;
      history_.clear();
      dragFor_ += 0.3;  // finding another one
    }
    const Vec2 p = Flat(t->position());
    history_.push_back({now, p});
    while (history_.size() > 1 && now - history_.front().first > 0.2) history_.pop_front();
    Vec2 v{};
    if (now - history_.front().first > 0.08) {
      const double span = now - history_.front().first;
      v = {static_cast<float>((p.x - history_.front().second.x) / span),
           static_cast<float>((p.y - history_.front().second.y) / span)};
    }
    const Vec2 from = Muzzle(g);
    const float speed = std::max(1.f, g->bulletSpeed / 0.3f);
    const float flight = std::hypot(p.x - from.x, p.y - from.y) / speed;
    const Vec2 aimPoint{p.x + v.x * flight * static_cast<float>(p_.lead),
                        p.y + v.y * flight * static_cast<float>(p_.lead)};
    const float want = Degrees({aimPoint.x - from.x, aimPoint.y - from.y}) + static_cast<float>(sense_);
    SceneObject* aimer = g->aimer.get();
    const float line = aimer ? Degrees(aimer->up()) : want;
    float gap = want - line;
    while (gap > 180.f) gap -= 360.f;
    while (gap < -180.f) gap += 360.f;
    const double held = now - since_;
    if (g->controlType == GunManager::JOYSTICK) {
      // Push the knob towards the aim and watch the barrel come round.
      const float push = static_cast<float>(std::min(1.0, held / 0.12)) * 0.9f;
      const float rad = want * 3.14159265f / 180.f;
      finger_at_ = {touch_.x - std::sin(rad) * push, touch_.y + std::cos(rad) * push};
      Input::FeedTouchMove(finger_, ToScreen(finger_at_));
      if ((held > 0.25 && std::abs(gap) <= p_.tolerance) || held > 2.0) LetGo(now);
      return;
    }
    // Holder: pull back and across; the aim line turns with the holder; correct by what it shows.
    const float pull = g->gunType == GunManager::BOW ? 0.3f : 1.0f;
    const double share = std::min(1.0, held / (0.6 * dragFor_));
    const float pulled = static_cast<float>(share) * pull;
    finger_at_.y = touch_.y - pulled;
    const float step = std::clamp(gap / 45.f, -0.12f, 0.12f) * 0.35f;  // a per-frame correction
    finger_at_.x = std::clamp(finger_at_.x + step, touch_.x - 2.2f, touch_.x + 2.2f);
    Input::FeedTouchMove(finger_, ToScreen(finger_at_));
    if ((held >= dragFor_ && std::abs(gap) <= p_.tolerance) || held > 1.8 * dragFor_) LetGo(now);
  }

  void LetGo(double now) {
    Input::FeedTouchUp(finger_);
    holding_ = false;
    settling_ = now + 0.1;
    waitFrom_ = now;
    last_ = gun_;
    ++shots;
    reaction_ = -1;
  }

  std::vector<SceneObject*> guns_;
  Profile p_;
  double attention_;
  int finger_;
  std::mt19937_64& random_;
  std::normal_distribution<double> normal_{0.0, 1.0};
  bool holding_ = false;
  int gun_ = 0, last_ = -1;
  double waitFrom_ = 0, settling_ = 0, reaction_ = -1, since_ = 0, dragFor_ = 0, sense_ = 0;
  Vec2 touch_{}, finger_at_{};
  Ref<SceneObject> target_;
  std::deque<std::pair<double, Vec2>> history_;
};

struct Outcome {
  int score = 0, shots = 0;
  bool won = false, threeStars = false, offer = false;
};

// A fresh start of the game's services, as a new process would have them.
void Boot(const std::string& assets, const std::filesystem::path& data, unsigned long long seed) {
  StartHeadlessRun(assets, data, seed);
  GameConfigurations::Instance().Init("Json/Game_configuration");
}

bool PlayOnce(const std::string& assets, const std::filesystem::path& data, int scene, int level,
              const Profile& profile, int hands, unsigned long long seed, Outcome& out) {
  Boot(assets, data, seed);
  if (!GameConfigurations::Instance().game_config) return false;
  GameLoader::Instance()->m_selectedSceneIdx = scene;
  GameLoader::Instance()->m_selectedLevel = level;
  GameStateManager::Instance()->set_m_gameState(WAITING_FOR_LOAD_GAME);
  World::RegisterScene("Check", BuildPlayScene);
  World::LoadSceneAsync("Check");
  Engine::Step(kFrame);
  Engine::Step(kFrame);

  std::mt19937_64 random(seed * 1000003ULL + 11);
  std::vector<SceneObject*> guns;
  for (const char* tag : {kPlayerGunTag, kPlayer2GunTag})
    if (SceneObject* g = World::FindWithTag(tag)) guns.push_back(g);
  if (guns.empty()) return false;
  std::vector<std::unique_ptr<Thumb>> thumbs;
  if (hands == 1 || guns.size() == 1) {
    thumbs.push_back(std::make_unique<Thumb>(guns, profile, 1.0, 1, random));
  } else {
    for (std::size_t i = 0; i < guns.size(); ++i)
      thumbs.push_back(
          std::make_unique<Thumb>(std::vector<SceneObject*>{guns[i]}, profile, 1.25, static_cast<int>(i) + 1, random));
  }
  double now = 0;
  for (int frame = 0; frame < 60 * 200; ++frame) {
    for (auto& t : thumbs) t->BeforeFrame(now);
    Engine::Step(kFrame);
    if (GameStateManager::Instance()->m_gameState() == GAME_PLAY) now += kFrame;
    if (GameStateManager::Instance()->m_gameState() == LEVEL_FINISH) {
      const MessageBox* box = GameManager::Instance()->m_messageBox.get();
      out.offer = box && box->isShown();
      break;
    }
  }
  const ScoreBoard* board = World::FindObjectOfType<ScoreBoard>();
  if (!board) return false;
  out.score = board->GetPlayerScore();
  out.won = GameManager::Instance()->m_isLevelCompleted;
  out.threeStars = StarManager::Instance().GetStarInfo().starEarned >= 3.f;
  for (auto& t : thumbs) out.shots += t->shots;
  return true;
}

}  // namespace
}  // namespace tb

int main(int argc, char** argv) {
  std::string levelText, skill = "average", assets = "assets";
  int runs = 100, hands = 2;
  unsigned long long seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--level")
      levelText = v;
    else if (a == "--skill")
      skill = v;
    else if (a == "--runs")
      runs = std::max(1, std::stoi(v));
    else if (a == "--seed")
      seed = std::stoull(v);
    else if (a == "--hands")
      hands = std::stoi(v);
    else if (a == "--assets")
      assets = v;
  }
  const std::size_t colon = levelText.rfind(':');
  if (colon == std::string::npos || (skill != "weak" && skill != "average" && skill != "skilled")) {
    std::cerr << "usage: tarrowby_human_check --level SCENE:LEVEL --skill weak|average|skilled [--runs N]\n"
                 "                            [--seed N] [--hands 1|2] [--assets DIR]\n";
    return 2;
  }
  const auto data = std::filesystem::temp_directory_path() / ("tarrowby-human-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  // Find the level by its scene Id and level Id.
  tb::Boot(assets, data, seed);
  const auto* cfg = tb::GameConfigurations::Instance().game_config.get();
  int scene = -1, level = -1;
  for (std::size_t s = 0; cfg && s < cfg->Game_Scenes.size(); ++s)
    if (cfg->Game_Scenes[s].Id == levelText.substr(0, colon))
      for (std::size_t l = 0; l < cfg->Game_Scenes[s].GameLevels.size(); ++l)
        if (std::to_string(cfg->Game_Scenes[s].GameLevels[l].Id) == levelText.substr(colon + 1))
          scene = static_cast<int>(s), level = static_cast<int>(l);
  if (scene < 0) {
    std::cerr << "no level " << levelText << " in " << assets << "\n";
    return 2;
  }
  const tb::Profile profile = tb::ProfileNamed(skill);
  std::vector<int> scores;
  int wins = 0, three = 0, offers = 0, shots = 0;
  for (int r = 0; r < runs; ++r) {
    tb::Outcome o;
    if (!tb::PlayOnce(assets, data, scene, level, profile, hands, seed + static_cast<unsigned long long>(r), o)) {
      std::cerr << "run " << r << " failed\n";
      return 1;
    }
    scores.push_back(o.score);

    wins += o.won;
    three += o.threeStars;
    offers += o.offer;
    shots += o.shots;
  }
  tb::Resources::SetKeepAcrossResets(false);
  tb::ResetAllGlobalState();
  std::filesystem::remove_all(data);
  std::sort(scores.begin(), scores.end());
  std::cout << levelText << " " << skill << " hands " << hands << ": runs " << runs << ", win " << 100.0 * wins / runs
            << " %, three stars " << 100.0 * three / runs << " %, offers " << 100.0 * offers / runs
            << " %, median score " << scores[scores.size() / 2] << " (10 % below " << scores[scores.size() / 10]
            << ", 10 % above " << scores[scores.size() - 1 - scores.size() / 10] << "), shots per run "
            << static_cast<double>(shots) / runs << "\n";
  return 0;
}
