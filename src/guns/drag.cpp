#include "guns/drag.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/scene/world.h"
#include "flow/game_state_manager.h"
#include "guns/gun_internal.h"
#include "play/game_manager.h"

namespace tb {
namespace {

// Grabbing lights the controller up: red + 1 while held.
void ShiftRed(const Ref<SceneObject>& o, float by) {
  if (Rgba* c = guns::MaterialColor(o.get())) c->r += by;
}

}  // namespace

void Drag::Init(GunManager::GUN_TYPE gType, GunManager::CONTROL_TYPE ctrlType, std::string tag) {
  gunType = gType;
  controllType = ctrlType;
  gunTag = std::move(tag);
}

void Drag::Start() {
  trans = object();
  scanPos = object()->position();
  gun = World::FindWithTag(gunTag);
  controller = World::FindWithTag(gunTag + kControllerTagSuffix);
  aimer = World::FindWithTag(gunTag + kAimerTagSuffix);
  if (controllType == GunManager::HOLDER) {
    _sensitivity = 45.f;
    _rotation = {};
  }
}

void Drag::Update() { SetDirection(); }

void Drag::MouseDownAction(Vec3 curTouchPos) {
  _isRotating = true;
  startPosition = {curTouchPos.x, curTouchPos.y, scanPos.z};
  if (controllType == GunManager::JOYSTICK) {
    if (trans) trans->set_position(startPosition);  // the knob jumps under the finger
  } else if (controllType == GunManager::HOLDER) {
    if (trans) _mouseReference = trans->position();
    offset = scanPos - startPosition;
  }
  ShiftRed(controller, 1.f);
  if (aimer) aimer->set_rotation(0.f);
  if (GunManager* g = guns::GunOf(gun)) g->SetPath(true);
}

void Drag::MouseDragAction(Vec3 curTouchPos) {
  const Vec3 p{curTouchPos.x, curTouchPos.y, scanPos.z};
  if (controllType == GunManager::JOYSTICK) {
    endPosition = p;  // the knob follows in the next aiming step
  } else if (controllType == GunManager::HOLDER) {
    if (!trans) return;
    const Vec3 q = p + offset;
    trans->set_position(q);
    // A bow's holder moves from 0.3 below to 0.65 above its rest height; others 2 units each way.
    const float h = gunType == GunManager::BOW ? 0.3f : 2.f;
    const float e = gunType == GunManager::BOW ? 0.35f : 0.f;
    const float x = std::clamp(q.x, scanPos.x - 2.f, scanPos.x + 2.f);
    const float y = std::clamp(q.y, scanPos.y - h, scanPos.y + h + e);
    trans->set_position({x, y, q.z});
  }
}

void Drag::SetDirection() {
  if (!_isRotating) return;
  if (controllType == GunManager::JOYSTICK) {
    offset = endPosition - startPosition;
    Vec2 c{offset.x, offset.y};
    if (c.Length() > kKnobMaxDistance) c = c.Normalized() * kKnobMaxDistance;
    if (trans) trans->set_position({startPosition.x + c.x, startPosition.y + c.y, startPosition.z});
    const float angle = math::SignedAngle({0.f, 1.f}, {offset.x, offset.y});
    // The share of the remaining angle turned in one 60 Hz frame, compounded over this frame's length
    // (in double, so a 60 Hz frame turns by exactly that share).
    const double perFrame = std::min(static_cast<float>(1.0 / Time::kReferenceFrameRate) * turnRate, 1.f);
    const auto t = static_cast<float>(1.0 - std::pow(1.0 - perFrame, static_cast<double>(Time::frameScale())));
    if (gun) gun->set_rotation(math::SlerpRotation(gun->rotation(), angle, t));
  } else if (controllType == GunManager::HOLDER) {
    if (!trans) return;
    _mouseOffset = trans->position() - _mouseReference;
    _rotation = {0.f, 0.f, _sensitivity * _mouseOffset.x};
    _mouseReference = trans->position();
    if (gunType == GunManager::BOW) {
      if (gun) gun->Rotate(_rotation.z);
      if (controller) controller->Rotate(_rotation.z);
    } else if (aimer) {
      aimer->Rotate(_rotation.z);
    }
  }
}

void Drag::MouseUpAction() {
  _isReset = false;
  // "Go!" on screen already means go: a release then is not dropped.
  GameManager* level = World::FindObjectOfType<GameManager>();
  if (GameStateManager::Instance()->m_gameState() == GAME_PLAY || (level && level->IsGoShown())) {
    // The bullet starts where the holder or the gun is at this moment, before it springs back.
    if (GunManager* g = guns::GunOf(gun)) g->Shoot();
  }
  _isRotating = false;
  if (trans) trans->set_position(scanPos);
  // Faded until it can be grabbed again, so a quick second grab is not refused without a sign.
  if (Rgba* c = guns::MaterialColor(controller.get()); c && m_alphaBeforeReset < 0.f) {
    m_alphaBeforeReset = c->a;
    c->a *= kResettingAlpha;
  }
  Invoke([this] { ResetDirection(); }, kResetDelay);
}

void Drag::ResetDirection() {
  if (controllType == GunManager::JOYSTICK) {
    if (gun) gun->set_rotation(0.f);
  } else if (controllType == GunManager::HOLDER) {
    if (gunType == GunManager::BOW) {
      if (gun) gun->set_rotation(0.f);
      if (controller) controller->set_rotation(0.f);
      guns::SetSpriteShown(aimer.get(), true);  // the next arrow is nocked
    } else if (aimer) {
      aimer->set_rotation(0.f);
    }
  }
  ShiftRed(controller, -1.f);
  if (Rgba* c = guns::MaterialColor(controller.get()); c && m_alphaBeforeReset >= 0.f) c->a = m_alphaBeforeReset;
  m_alphaBeforeReset = -1.f;
  if (GunManager* g = guns::GunOf(gun)) g->SetPath(false);
  _isReset = true;
}

}  // namespace tb
