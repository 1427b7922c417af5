#include "targets/game_enemy.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "config/game_configuration.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "flow/game_state_manager.h"
#include "flow/names.h"
#include "targets/gif_object.h"
#include "targets/target_links.h"
#include "targets/target_sprite.h"

namespace tb {
namespace {

constexpr std::size_t kBulletSuffixLength = 7;  // "_bullet"

bool InSet(int v, int a, int b, int c, int d) { return v == a || v == b || v == c || v == d; }

GAME_STATE CurrentState() { return GameStateManager::Instance()->m_gameState(); }

}  // namespace

// ------------------------------------------------------------------ set-up

void GameEnemy::InitEnemy(std::string _id, Vec3 _start, Vec3 _scale, int _time, const std::string& _enemyName,
                          std::string _moveShapeType, std::string _displaySoundPath, std::string _dieSoundPath,
                          int _categoryId) {
  enemyId = std::move(_id);
  startPosition = _start;
  scale = _scale;
  displayTime = _time;
  moveShapeType = std::move(_moveShapeType);
  dispaySoundPath = std::move(_displaySoundPath);
  dieSoundPath = std::move(_dieSoundPath);
  categoryId = _categoryId;
  animPath = EnemyAnimationPath(_enemyName);

  if (moveShapeType == "fade") {
    moveType = FADE;
  } else if (moveShapeType == "scale") {
    moveType = SCALE;
  } else if (moveShapeType == "line") {
    moveType = static_cast<ENEMY_MOVE_TYPE>(Random::Range(UP, ROLL_RIGHT));  // ROLL_RIGHT only by reversal
  } else if (moveShapeType == "sin") {
    moveType = static_cast<ENEMY_MOVE_TYPE>(Random::Range(SIN_UP, SIN_RIGHT));  // SIN_RIGHT only by reversal
  } else if (moveShapeType == "zz") {
    moveType = static_cast<ENEMY_MOVE_TYPE>(Random::Range(ZIG_ZAG_UP, ZIG_ZAG_RIGHT));  // never ZIG_ZAG_RIGHT
  } else {
    // The draw still happens for an unknown shape, so the random sequence does not depend on it.
    (void)Random::Range(0, 1);
    moveType = IDLE;
  }

  // Place the object now, so its body never appears at the template's origin for a step.
  if (SceneObject* o = object()) {
    o->set_position(startPosition);
    o->set_localScale(scale);
  }
}

void GameEnemy::ConfigMoveType(float _rate, float _speed, float _frequency, float _magnitude) {
  speed = _rate * _speed;
  frequency = _frequency;
  magnitude = _magnitude;
}

void GameEnemy::ConfigJourney(float _distance, std::string_view _axis) {
  const bool line = moveShapeType == "line";
  if (!line && moveShapeType != "sin") return;
  if (_distance > 0) journeyDistance = _distance;
  if (_axis != "x" && _axis != "y") return;
  const bool sideways = _axis == "x";
  // Towards the middle: from the right half leftwards, from the lower half upwards. On the middle
  // line itself the draw InitEnemy made picks the side (odd values are up or left).
  const float at = sideways ? startPosition.x : startPosition.y;
  const bool upOrLeft = (sideways ? at > 0 : at < 0) || (at == 0 && (moveType % 2) != 0);
  int first = 0;  // the up or left member of the pair
  if (line) {
    const bool rolls = moveType >= ROLL_UP && moveType <= ROLL_RIGHT;  // the draw keeps its roll
    first = (rolls ? ROLL_UP : UP) + (sideways ? 2 : 0);
  } else {
    first = sideways ? SIN_LEFT : SIN_UP;
  }
  moveType = static_cast<ENEMY_MOVE_TYPE>(upOrLeft ? first : first + 1);
  if (sideways) {
    FaceTheWayItGoes();
    if (SceneObject* o = object()) o->set_localScale(scale);
  }
}

void GameEnemy::FaceTheWayItGoes() {
  // The creatures are drawn facing left; each end of a sideways journey mirrors them from here on.
  const bool sidewaysLine = IsMoveStraightInAxisX();
  const bool sidewaysWave = moveType == SIN_LEFT || moveType == SIN_RIGHT;
  if (!sidewaysLine && !sidewaysWave) return;
  scale.x = IsMoveRight() ? -std::fabs(scale.x) : std::fabs(scale.x);
}

void GameEnemy::SetupJourney() {
  start = object()->position();
  target = start;
  if (IsMoveUp()) {
    target.y += journeyDistance;
  } else if (IsMoveDown()) {
    target.y -= journeyDistance;
  } else if (IsMoveLeft()) {
    target.x -= journeyDistance;
  } else if (IsMoveRight()) {
    target.x += journeyDistance;
  }
  timeStartJour = Time::time();
  journeyLength = Vec3::Distance(start, target);

  if (moveShapeType == "zz") {
    lastPingPongX = 0;
    lastPingPongY = 0;
    isTurning = false;
  } else if (moveShapeType == "fade") {
    startColor = MaterialColor();
    fadeClock = 0;
    isTurning = false;
  } else if (moveShapeType == "scale") {
    startScaleX = scale.x;
    isTurning = false;
  }
}

void GameEnemy::Start() {
  lifeTime = 0;
  if (auto* animator = GetComponent<SpriteAnimator>()) animator->Play(Resources::LoadAnimation(animPath));
  // Fading writes the material colour: give this enemy a material of its own.
  if (SpriteRenderer* r = Renderer()) {
    r->material = r->material ? std::make_shared<Material>(*r->material) : std::make_shared<Material>();
  }
  object()->set_position(startPosition);
  FaceTheWayItGoes();
  object()->set_localScale(scale);
  SetupJourney();
  SetColliderSizeBySpriteRect();

  EnemySound = GetComponent<AudioSource>();
  if (AudioSource* s = EnemySound.get(); s && !dispaySoundPath.empty()) {  // empty: a silent enemy
    s->clip = Resources::LoadAudioClip(dispaySoundPath);
    // A few looping voices at once are lively; more are noise. The others stay silent.
    if (s->clip && LoopingVoices() < kMaxLoopingVoices) SoundManager::PlayLoopingSound(s);
  }
}

int GameEnemy::LoopingVoices() {
  int n = 0;
  for (AudioSource* s : SoundManager::loopingSounds())
    if (s->isPlaying() && s->object() && !s->object()->destroyed() && s->object()->GetComponent<GameEnemy>()) ++n;
  return n;
}

// ------------------------------------------------------------------ per frame

void GameEnemy::Update() {
  const GAME_STATE state = CurrentState();
  if (state == LEVEL_FINISH) {
    UnloadEnemy();  // the next level set-up renews the slot flags
    return;
  }
  if (state != GAME_PLAY) return;

  SpriteRenderer* r = Renderer();
  if (r && r->enabled()) {
    if (moveShapeType == "line") {
      const float duration = speed > 0 ? journeyLength / speed : std::numeric_limits<float>::infinity();
      MoveEnemyInStraightLine(duration);
    } else if (moveShapeType == "sin") {
      MoveEnemyInSinWave(frequency, magnitude);
    } else if (moveShapeType == "zz") {
      MoveEnemyZigZag();
    } else if (moveShapeType == "fade") {
      MoveEnmyFadeInOut();
    } else if (moveShapeType == "scale") {
      MoveEnemyByScale();
    }
  }

  lifeTime += Time::deltaTime();
  if (lifeTime > static_cast<float>(displayTime)) {
    ReleaseSlot();
    UnloadEnemy();
  }
}

void GameEnemy::MoveEnemyInStraightLine(float _timeFrame) {
  float roll = 0;
  switch (moveType) {
    case ROLL_UP:
    case ROLL_RIGHT:
      roll = -5;
      break;
    case ROLL_DOWN:
    case ROLL_LEFT:
      roll = 5;
      break;
    default:
      break;
  }
  // Degrees per 60 Hz frame: 300 a second at any display rate.
  if (roll != 0) object()->Rotate(roll * Time::frameScale());

  const float elapsed = Time::time() - timeStartJour;
  const float f = journeyLength > 0 ? elapsed * speed / journeyLength : 0.f;
  object()->set_position(Vec3::Lerp(start, target, f));  // Lerp clamps f to 0..1

  if (elapsed > _timeFrame) {
    // Sideways movers turn to face the way back; vertical ones stay upright.
    if (IsMoveStraightInAxisX()) scale.x = -scale.x;
    object()->set_localScale(scale);
    moveType = static_cast<ENEMY_MOVE_TYPE>(OppositeMoveType(moveType));
    SetupJourney();
  }
}

void GameEnemy::MoveEnemyInSinWave(float _frequency, float _magnitude) {
  const Vec3 u = object()->up();
  const Vec3 r = object()->right();
  const float step = Time::deltaTime() * speed;
  Vec3 side;
  switch (moveType) {
    case SIN_UP:
      start += u * step;
      side = r;
      break;
    case SIN_DOWN:
      start -= u * step;
      side = r;
      break;
    case SIN_LEFT:
      start -= r * step;
      side = u;
      break;
    case SIN_RIGHT:
      start += r * step;
      side = u;
      break;
    default:
      return;
  }
  object()->set_position(start + side * (std::sin(Time::time() * _frequency) * _magnitude));

  ENEMY_MOVE_TYPE next = moveType;
  if (moveType == SIN_UP && start.y >= target.y) {
    next = SIN_DOWN;
  } else if (moveType == SIN_DOWN && start.y <= target.y) {
    next = SIN_UP;
  } else if (moveType == SIN_LEFT && start.x <= target.x) {
    next = SIN_RIGHT;
  } else if (moveType == SIN_RIGHT && start.x >= target.x) {
    next = SIN_LEFT;
  }
  if (next == moveType) return;
  if (moveType == SIN_LEFT || moveType == SIN_RIGHT) scale.x = -scale.x;  // upright when vertical
  moveType = next;
  SetupJourney();  // the new centre line starts at the current, offset position
  object()->set_localScale(scale);
}

void GameEnemy::MoveEnemyZigZag() {
  // The path's clock starts with the journey, so the first moving frame is still on the slot.
  const float s = (Time::time() - timeStartJour) * speed;
  const float len = journeyLength;
  float x = 0, y = 0;
  switch (moveType) {
    case ZIG_ZAG_UP:
      x = math::PingPong(s, 1);
      y = math::PingPong(s, len);
      break;
    case ZIG_ZAG_DOWN:
      x = math::PingPong(s, 1);
      y = -math::PingPong(s, len);
      break;
    case ZIG_ZAG_LEFT:
      x = math::PingPong(s, len);
      y = math::PingPong(s, 1);
      break;
    case ZIG_ZAG_RIGHT:
      x = -math::PingPong(s, len);
      y = math::PingPong(s, 1);
      break;
    default:
      break;
  }
  // The creatures are drawn facing left: each faces the way it is going sideways, and stays upright.
  if (x != lastPingPongX) {
    const float facing = x > lastPingPongX ? -1.f : 1.f;
    if (scale.x * facing < 0) {
      scale.x = -scale.x;
      object()->set_localScale(scale);
    }
  }
  lastPingPongX = x;
  lastPingPongY = y;
  // Offsets from the journey's start (the slot the enemy spawned on), so the zig-zag band lies
  // beside the slot instead of next to the world origin.
  object()->set_position({start.x + x, start.y + y, object()->position().z});
}

void GameEnemy::MoveEnmyFadeInOut() {
  // Alpha steps by `magnitude` every `magnitude` seconds of play (one alpha a second), down to
  // the fade floor (never invisible) and back up to the start alpha; counted in play time, so every display rate fades
  // alike.
  if (magnitude <= 0) return;
  fadeClock += Time::deltaTime();
  Rgba c = MaterialColor();
  bool stepped = false;
  while (fadeClock >= magnitude) {
    fadeClock -= magnitude;
    c.a += isTurning ? magnitude : -magnitude;
    if (!isTurning) c.a = std::max(c.a, std::min(kFadeFloor, startColor.a));
    if ((isTurning && c.a >= startColor.a) || (!isTurning && c.a <= kFadeFloor)) isTurning = !isTurning;
    stepped = true;
  }
  if (stepped) SetMaterialColor(c);
}

void GameEnemy::MoveEnemyByScale() {
  const float step = magnitude * Time::frameScale();  // the content's step is per 60 Hz frame
  if (isTurning) {
    scale.x += step;
    scale.y += step;
  } else {
    scale.x -= step;
    scale.y -= step;
  }
  object()->set_localScale(scale);
  if ((isTurning && scale.x >= startScaleX) || (!isTurning && scale.x <= 0)) isTurning = !isTurning;
}

// ------------------------------------------------------------------ sprite, collider, removal

std::string GameEnemy::GetSpritePath(const std::string& _animPath) const {
  return StillSpritePath(_animPath, kEnemyAnimationFolder, kEnemySpriteFolder);
}

void GameEnemy::SetColliderSizeBySpriteRect() { SizeBoxToSprite(*this, GetSpritePath(animPath)); }

void GameEnemy::UnloadEnemy() {
  if (SceneObject* o = object()) SceneObject::Destroy(o);
}

void GameEnemy::ReleaseSlot() {
  if (m_claimedSlot < 0) return;
  const int slot = m_claimedSlot;
  m_claimedSlot = -1;
  links::ReleasePositionSlot(slot);
}

// ------------------------------------------------------------------ hits and kills

void GameEnemy::OnTriggerEnter2D(Collider2D* other) {
  SceneObject* bullet = other ? other->object() : nullptr;
  Log::Info("GameEnemy " + enemyId + " touched by " + (bullet ? bullet->tag() : std::string("nothing")));
  if (!bullet) return;
  const std::string& tag = bullet->tag();
  if (tag != kPlayerBulletTag && tag != kPlayer2BulletTag && tag != kBotBulletTag) return;

  const std::string gunTag = tag.substr(0, tag.size() - kBulletSuffixLength);
  links::PlayHitEffect(gunTag, object()->position());
  DestroyEnemy(tag != kBotBulletTag);
  if (!bullet->destroyed()) SceneObject::Destroy(bullet);
}

void GameEnemy::DestroyEnemy(bool KillByPlayer) {
  SpriteRenderer* r = Renderer();
  if (!r || !r->enabled()) return;
  if (object()->destroyed()) return;  // already gone this frame: one kill per enemy

  links::RecordKill(enemyId);
  ReleaseSlot();
  UnloadEnemy();
  if (Trace::enabled()) Trace::Emit("kill", {{"id", enemyId}, {"by", KillByPlayer ? "player" : "bot"}});
  if (!dieSoundPath.empty()) {
    // Fire-and-forget: the enemy's own source goes with its object at the end of this frame.
    SoundManager::PlaySoundOnce(nullptr, Resources::LoadAudioClip(dieSoundPath));
    if (Trace::enabled()) Trace::Emit("enemy_die_sound", {{"id", enemyId}, {"clip", dieSoundPath}});
  }

  if (CurrentState() != GAME_PLAY) return;

  links::IncreaseScore(KillByPlayer, 1);
  const Vec3 coinTarget = CoinIconWorldPoint(KillByPlayer);
  const Vec3 here = object()->position();
  if (!mGifObj) {
    Log::Error("GameEnemy " + enemyId + ": no bonus-object template, no coin dropped");
    return;
  }
  auto drop = [&](GIF_TYPE type) {
    SceneObject* o = mGifObj.Instantiate(here, 0.f);
    if (auto* gif = o ? o->GetComponent<GifObject>() : nullptr) {
      gif->InitGifObject(KillByPlayer, type, here, coinTarget, {1, 1, 1});
    } else {
      Log::Error("GameEnemy " + enemyId + ": bonus-object template has no GifObject");
      if (o) SceneObject::Destroy(o);
    }
  };
  drop(GIF_TYPE::COINS);

  const int r9 = Random::Range(1, 10);  // 1..9
  if (r9 % 4 == 0) {
    drop(GIF_TYPE::FUN_EFFECT);
  } else if (r9 % 3 == 0) {
    drop(GIF_TYPE::LUCKY_GIF);
  }
}

// ------------------------------------------------------------------ predicates

bool GameEnemy::IsMoveUp() const { return InSet(moveType, UP, ROLL_UP, SIN_UP, ZIG_ZAG_UP); }
bool GameEnemy::IsMoveDown() const { return InSet(moveType, DOWN, ROLL_DOWN, SIN_DOWN, ZIG_ZAG_DOWN); }
bool GameEnemy::IsMoveLeft() const { return InSet(moveType, LEFT, ROLL_LEFT, SIN_LEFT, ZIG_ZAG_LEFT); }
bool GameEnemy::IsMoveRight() const { return InSet(moveType, RIGHT, ROLL_RIGHT, SIN_RIGHT, ZIG_ZAG_RIGHT); }
bool GameEnemy::IsMoveStraightInAxisX() const { return InSet(moveType, LEFT, RIGHT, ROLL_LEFT, ROLL_RIGHT); }
bool GameEnemy::IsMoveStraightInAxisY() const { return InSet(moveType, UP, DOWN, ROLL_UP, ROLL_DOWN); }

int GameEnemy::OppositeMoveType(int move_type) { return move_type % 2 != 0 ? move_type + 1 : move_type - 1; }

// ------------------------------------------------------------------ private

SpriteRenderer* GameEnemy::Renderer() const { return GetComponent<SpriteRenderer>(); }

Rgba GameEnemy::MaterialColor() const {
  SpriteRenderer* r = Renderer();
  return r && r->material ? r->material->color : Rgba{};
}

void GameEnemy::SetMaterialColor(Rgba c) {
  SpriteRenderer* r = Renderer();
  if (!r) return;
  if (!r->material) r->material = std::make_shared<Material>();
  r->material->color = c;
}

}  // namespace tb
