#include "guns/gun_manager.h"

#include <memory>
#include <stdexcept>

#include "engine/audio/audio_source.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/physics/physics.h"
#include "engine/platform/input.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "flow/scale_util.h"
#include "guns/drag.h"
#include "guns/gun_internal.h"
#include "guns/ibot.h"
#include "play/game_manager.h"

namespace tb {
namespace {

constexpr float kBulletMass = 0.3f;
constexpr float kBulletAngularDrag = 0.05f;
constexpr float kLineWidth = 0.1f;  // world units
constexpr const char* kMissSoundPath = "AudioClips/Quillmark/Enemies/Die/poof";

SceneObject* NewSpriteObject(const std::string& name, std::shared_ptr<Sprite> sprite, int order) {
  SceneObject* o = SceneObject::Create(name);
  auto* sr = o->AddComponent<SpriteRenderer>();
  sr->sprite = std::move(sprite);
  sr->sortingOrder = order;
  sr->material = std::make_shared<Material>();  // its own, so a tint or highlight stays on this object
  return o;
}

}  // namespace

namespace guns {

Rgba* MaterialColor(SceneObject* o) {
  if (!o) return nullptr;
  auto* sr = o->GetComponent<SpriteRenderer>();
  if (!sr) return nullptr;
  if (!sr->material) sr->material = std::make_shared<Material>();
  return &sr->material->color;
}

void SetSpriteShown(SceneObject* o, bool shown) {
  if (!o) return;
  if (auto* sr = o->GetComponent<SpriteRenderer>()) sr->set_enabled(shown);
}

GunManager* GunOf(const Ref<SceneObject>& gunBody) {
  SceneObject* g = gunBody.get();
  return g ? g->GetComponent<GunManager>() : nullptr;
}

}  // namespace guns

// ------------------------------------------------------------------ set-up

void GunManager::Awake() {
  // The template is never an active object, and every earlier gun has re-tagged its body in
  // InitGun, so the first active "Gun" is this clone. Fall back to our own object if there is none.
  SceneObject* body = World::FindWithTag(kGunTemplateTag);
  gun = body ? body : object();
  gunSound = GetComponent<AudioSource>();
}

void GunManager::InitGun(int type, const std::string& spritePath, Vec3 _scale, const std::string& accessory,
                         const std::string& _bulletID, float _bulletSpeed, int _controlType, const std::string& _gunTag,
                         GUN_ALIGN _gun_align, GameColor _mixColor) {
  SceneObject* body = gun.get();
  if (!body) throw std::runtime_error("InitGun: the gun body is gone");

  gunTag = _gunTag;
  isBot = _gunTag == kBotGunTag;
  body->set_tag(_gunTag);
  controlType = static_cast<CONTROL_TYPE>(_controlType);

  switch (_gun_align) {
    case RIGHT:
      gunOffset = ScaleUtil::ScaleOffsetWidth(_controlType == JOYSTICK ? 4.f : 6.f);
      break;
    case LEFT:
      gunOffset = ScaleUtil::ScaleOffsetWidth(_controlType == JOYSTICK ? -4.f : -6.f);
      break;
    default:
      gunOffset = 0.f;
      break;
  }

  const std::vector<std::string> parts = SplitAccessory(accessory);
  auto* sr = body->GetComponent<SpriteRenderer>();
  if (!sr) sr = body->AddComponent<SpriteRenderer>();
  sr->sprite = Resources::LoadSprite(spritePath + parts[0]);
  body->set_localScale(_scale);
  gunType = static_cast<GUN_TYPE>(type);

  gunAccPath.clear();
  for (std::size_t i = 1; i < parts.size(); ++i) gunAccPath.push_back(spritePath + parts[i]);

  if (gunType == BOW) {
    bulletScaleX = 0.15f;
    bulletScaleY = 0.25f;
  }

  body->set_position(body->position() + Vec3{gunOffset, 0, 0});

  bulletSpeed = _bulletSpeed;
  bulletPath = spritePath + "Bullet/" + _bulletID;

  if (isBot) {
    Rgba* c = guns::MaterialColor(body);
    // Added component by component and not clamped: a negative mix darkens a channel.
    c->r += _mixColor.R;
    c->g += _mixColor.G;
    c->b += _mixColor.B;
    c->a += _mixColor.A;
  }
}

void GunManager::Start() {
  CreateGunController();
  CreatePathPoints();
  if (gunType == SLING || gunType == BOW) {
    CreateAnchors();
    CreateLines();
  }
  SetPath(true);
  controllerTouchBound = TouchBoundOfController(0.2f, 0.3f);
  curTouchID = -1;
}

void GunManager::CreateGunController() {
  SceneObject* body = gun.get();
  if (!body) throw std::runtime_error("CreateGunController: the gun body is gone");

  SceneObject* ctrl = NewSpriteObject("Controller", nullptr, guns::kControllerOrder);
  ctrl->set_tag(gunTag + kControllerTagSuffix);
  Controller = ctrl;
  for (std::size_t k = 0; k < gunAccPath.size(); ++k) {
    std::shared_ptr<Sprite> sprite = Resources::LoadSprite(gunAccPath[k]);
    if (k == 0) {
      ctrl->GetComponent<SpriteRenderer>()->sprite = std::move(sprite);
    } else {
      // The controller is still at the origin with scale 1, so the part sits at its centre.
      SceneObject* part = NewSpriteObject(k == 1 ? "Knob" : "ControllerPart", std::move(sprite),
                                          guns::kControllerOrder + static_cast<int>(k));
      part->SetParent(ctrl);
    }
  }

  SceneObject* host = nullptr;  // carries the drag or bot component
  if (controlType == JOYSTICK) {
    const auto& sprite = ctrl->GetComponent<SpriteRenderer>()->sprite;
    const Vec2 e = sprite ? sprite->extents() : Vec2{};
    const bool right = gunOffset >= 0.f;
    const Vec3 corner = Camera::ScreenToWorldPoint({right ? static_cast<float>(Screen::width()) : 0.f, 0.f, 0.f});
    const float dx = e.x * 0.75f + 0.5f;
    const float dy = e.y * 0.75f + 0.5f;
    ctrl->set_position({right ? corner.x - dx : corner.x + dx, corner.y + dy, 0.f});
    ctrl->set_localScale({0.75f, 0.75f, 1.f});
    host = ctrl->GetChild(0);
    if (!host) throw std::runtime_error("joystick gun '" + gunTag + "' has no knob: its Accessory needs three parts");
  } else if (controlType == HOLDER) {
    float y = body->position().y;
    if (gunType == SLING) y += 0.6f;
    if (gunType == BOW) y -= 0.6f;
    // x is the offset itself: the template stands at x = 0.
    ctrl->set_position({gunOffset, y, -1.f});
    ctrl->set_localScale({0.2f, 0.2f, 1.f});
    host = ctrl;
  }

  // A bot's joystick is not drawn: the player cannot use it. The parts stay, since the bot moves
  // the knob as a player would.
  if (isBot && controlType == JOYSTICK) {
    if (auto* r = ctrl->GetComponent<SpriteRenderer>()) r->set_enabled(false);
    for (SceneObject* part : ctrl->children())
      if (auto* r = part->GetComponent<SpriteRenderer>()) r->set_enabled(false);
  }

  if (host) {
    if (isBot) {
      host->AddComponent<IBot>()->Init(gunType, controlType, gunTag);
    } else {
      auto* d = host->AddComponent<Drag>();
      d->Init(gunType, controlType, gunTag);
      d->turnRate = joystickTurnRate;
    }
  }

  SceneObject* aim = SceneObject::Create("Aimer");
  aim->set_tag(gunTag + kAimerTagSuffix);
  aimer = aim;
  if (controlType == JOYSTICK) {
    aim->SetParent(body);
    aim->set_localPosition({0.f, -0.03f, -3.f});
    aim->set_localScale({1.f, 1.f, 1.f});
  } else if (controlType == HOLDER) {
    aim->SetParent(ctrl);
    if (gunType == BOW) {
      // The nocked arrow, shown at bullet size.
      auto* sr = aim->AddComponent<SpriteRenderer>();
      sr->sprite = Resources::LoadSprite(bulletPath);
      sr->sortingOrder = guns::kAimerOrder;
      sr->material = std::make_shared<Material>();
      aim->set_localPosition({0.f, 2.f, -3.f});
      const Vec3 k = ctrl->localScale();
      aim->set_localScale({bulletScaleX / k.x, bulletScaleY / k.y, 1.f});
    } else {
      aim->set_localPosition({0.f, -0.03f, -3.f});
      aim->set_localScale({1.f, 1.f, 1.f});
    }
  }
}

void GunManager::CreatePathPoints() {
  std::string path = kPointFolder;
  switch (GameManager::curScene) {
    case 0:
      path += "white_point";
      pathBulletScale = 3.0f;
      break;
    case 1:
    case 2:
      path += "red_point";
      pathBulletScale = 1.2f;
      break;
    case 3:
      path += "blue_point";
      pathBulletScale = 1.2f;
      break;
    default:
      break;  // the folder itself names no sprite: the points show nothing
  }
  std::shared_ptr<Sprite> sprite = Resources::LoadSprite(path);
  // The bot's aim reads as the bot's, not as a second line of the player's: smaller, faint dots in
  // the silver of its coin.
  const float k = isBot ? kBotPathPointShare : 1.f;
  for (auto& slot : points) {
    SceneObject* p = NewSpriteObject("PathPoint", sprite, guns::kPathPointOrder);
    p->set_localScale({pathBulletScale * k, pathBulletScale * k, 1.f});
    if (isBot) p->GetComponent<SpriteRenderer>()->color = kBotPathPointColor;
    slot = p;
  }
}

void GunManager::SetPath(bool b) {
  SceneObject* aim = aimer.get();
  if (!aim || points.empty()) return;
  const float factor = controlType == JOYSTICK ? 10.f : 50.f;
  const float start = controlType == JOYSTICK ? 1.2f : 0.f;
  const float step = factor * aim->up().y / static_cast<float>(points.size());
  float y = start + step;
  for (auto& ref : points) {
    if (SceneObject* p = ref.get()) {
      p->SetActive(b);
      p->SetParent(aim);
      p->set_localPosition({0.f, y, 0.f});
    }
    y += step;
  }
}

void GunManager::CreateAnchors() {
  SceneObject* body = gun.get();
  if (!body) return;
  Vec2 d{};
  if (gunType == SLING) d = {0.8f, 0.8f};
  if (gunType == BOW) d = {1.8f, -0.3f};
  const Vec3 bp = body->position();
  auto make = [&](const char* name, float x) {
    SceneObject* a = SceneObject::Create(name);
    a->SetParent(body);
    a->set_position({x, bp.y + d.y, 0.f});
    a->set_localScale({anchorScale, anchorScale, 1.f});
    return a;
  };
  leftAnchor = make("LeftAnchor", bp.x - d.x);
  rightAnchor = make("RightAnchor", bp.x + d.x);
}

void GunManager::CreateLines() {
  const char* matPath = gunType == SLING ? "Material/LineMat" : "Material/LineMat2";
  std::shared_ptr<Material> mat = Resources::LoadMaterial(matPath);
  if (lines.size() < 2) lines.resize(2);  // the template gives two slots; never index past them
  for (int i = 0; i < 2; ++i) {
    SceneObject* o = SceneObject::Create(i == 0 ? "LeftLine" : "RightLine");
    auto* line = o->AddComponent<LineRenderer>();
    line->width = kLineWidth;
    line->material = mat;
    line->sortingOrder = guns::kLineOrder;
    SceneObject* anchor = (i == 0 ? leftAnchor : rightAnchor).get();
    if (anchor) line->SetPosition(0, anchor->position());
    lines[static_cast<std::size_t>(i)] = line;
  }
  Resources::Unload(matPath);  // the lines keep their reference
}

Vec4 GunManager::TouchBoundOfController(float offsetX, float offsetY) const {
  SceneObject* ctrl = Controller.get();
  if (!ctrl) return {};
  const SceneObject* target = nullptr;
  if (controlType == JOYSTICK)
    target = ctrl->GetChild(0);
  else if (controlType == HOLDER)
    target = ctrl;
  if (!target) return {};
  const Vec3 p = target->position();
  Vec2 s{};
  if (auto* sr = target->GetComponent<SpriteRenderer>(); sr && sr->sprite) s = sr->sprite->extents();
  const Vec3 k = ctrl->localScale();
  const float hx = s.x * k.x + offsetX;
  const float hy = s.y * k.y + offsetY;
  return {p.x - hx, p.x + hx, p.y - hy, p.y + hy};
}

Vec3 GunManager::GetWorldPosition(Vec3 screenPosition) const {
  return Camera::ScreenToWorldPoint({screenPosition.x, screenPosition.y, 0.f});
}

// ------------------------------------------------------------------ play

Drag* GunManager::drag() const {
  SceneObject* ctrl = Controller.get();
  if (!ctrl) return nullptr;
  if (controlType == JOYSTICK) {
    SceneObject* knob = ctrl->GetChild(0);
    return knob ? knob->GetComponent<Drag>() : nullptr;
  }
  if (controlType == HOLDER) return ctrl->GetComponent<Drag>();
  return nullptr;
}

void GunManager::Update() {
  // 1. Rubber lines follow the controller (and, for a turning bow, its anchors).
  if (gunType == BOW || gunType == SLING) {
    SceneObject* ctrl = Controller.get();
    const Vec3 cp = ctrl ? ctrl->position() : Vec3{};
    for (std::size_t i = 0; i < lines.size() && i < 2; ++i) {
      LineRenderer* line = lines[i].get();
      if (!line || !ctrl) continue;
      if (gunType == BOW) {
        if (SceneObject* a = (i == 0 ? leftAnchor : rightAnchor).get()) line->SetPosition(0, a->position());
      }
      line->SetPosition(1, cp);
    }
  }
  // 2. A bullet that left the screen is gone; exactly on the edge it stays.
  if (SceneObject* b = bullet.get()) {
    const Vec3 s = Camera::WorldToScreenPoint(b->position());
    if (s.x < 0.f || s.y < 0.f || s.x > static_cast<float>(Screen::width()) ||
        s.y > static_cast<float>(Screen::height())) {
      SceneObject::Destroy(b);
      // Left the screen without a hit: a soft puff, so a miss is heard as well as seen.
      SoundManager::PlaySoundOnce(nullptr, Resources::LoadAudioClip(kMissSoundPath), 0.35f);
      if (Trace::enabled()) Trace::Emit("miss", {{"gun", gunTag}});
    }
  }
  // 3. Touches.
  UpdateTouch();
}

void GunManager::UpdateTouch() {
  if (isBot) return;
  Drag* d = drag();
  const bool reset = d && (controlType == HOLDER || controlType == JOYSTICK) ? d->_isReset : false;
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    const Vec3 w = GetWorldPosition(Vec3{t.position.x, t.position.y, 0.f});
    switch (t.phase) {
      case TouchPhase::Began:
        if (!reset) {
          Log::Info("Waiting for reset the status of gun!");
          return;  // later touches of this frame are not looked at
        }
        if (curTouchID == -1 && w.x >= controllerTouchBound.x && w.x <= controllerTouchBound.y &&
            w.y >= controllerTouchBound.z && w.y <= controllerTouchBound.w) {
          if (d) d->MouseDownAction(w);
          curTouchID = t.fingerId;
        }
        break;
      case TouchPhase::Moved:
        if (t.fingerId == curTouchID) {
          if (d) d->MouseDragAction(w);
          lastTouchPos = w;
        }
        break;
      case TouchPhase::Ended:
        if (t.fingerId == curTouchID) {
          if (d) d->MouseUpAction();
          curTouchID = -1;
        }
        break;
      case TouchPhase::Stationary:
      case TouchPhase::Canceled:  // the finger keeps the gun until a touch with its id ends
        break;
    }
  }
}

void GunManager::Shoot() {
  SceneObject* aim = aimer.get();
  if (controlType == HOLDER && gunType == BOW) guns::SetSpriteShown(aim, false);  // the arrow leaves the bow
  const bool push = static_cast<bool>(bullet);
  if (!push) {
    CreateBullet();
    PlayShootSound();
  }
  SceneObject* b = bullet.get();
  if (!b) return;
  if (push) {
    // A second shot while the bullet flies pushes that bullet on: a softer shot and a flash on it.
    SoundManager::PlaySoundOnce(nullptr, Resources::LoadAudioClip(shootSoundPath), 0.5f);
    StartRoutine(FlashBullet(bullet));
    if (Trace::enabled()) Trace::Emit("push", {{"gun", gunTag}});
  }
  const Vec2 up = aim ? aim->up() : Vec2{0.f, 1.f};
  if (gunType != BOW) b->Rotate(math::SignedAngle({0.f, 1.f}, up));
  if (auto* rb = b->GetComponent<Rigidbody2D>()) rb->AddForce(up * bulletSpeed, ForceMode::Impulse);
  if (Trace::enabled()) Trace::Emit("shot", {{"gun", gunTag}});
}

void GunManager::CreateBullet() {
  SceneObject* body = gun.get();
  SceneObject* ctrl = Controller.get();
  SceneObject* b = NewSpriteObject("Bullet", Resources::LoadSprite(bulletPath), guns::kBulletOrder);
  if (controlType == HOLDER && ctrl) {
    if (gunType == BOW) {
      b->set_position(ctrl->position());
      b->set_localRotation(ctrl->localRotation());  // the arrow keeps the bow's turn
    } else {
      // A sling, and any other holder gun: from the holder, in the bullets' plane.
      b->set_position({ctrl->position().x, ctrl->position().y, 0.f});
    }
  } else if (body) {
    // A joystick gun, and a D_PAD gun: from the gun body.
    b->set_position({body->position().x, body->position().y, 0.f});
  }
  b->set_localScale({bulletScaleX, bulletScaleY, 1.f});

  auto* rb = b->AddComponent<Rigidbody2D>();
  rb->gravityScale = 0.f;
  rb->mass = kBulletMass;
  rb->angularDrag = kBulletAngularDrag;
  rb->sweepTriggers = true;  // fast bullets must not pass an enemy between two physics steps
  auto* box = b->AddComponent<BoxCollider2D>();
  // Sized to the sprite, as a box collider added to a sprite object is.
  if (auto& s = b->GetComponent<SpriteRenderer>()->sprite) box->size = s->size();
  b->set_tag(gunTag + kBulletTagSuffix);
  bullet = b;
}

Routine GunManager::FlashBullet(Ref<SceneObject> pushed) {
  constexpr float kFlashSeconds = 0.15f;
  constexpr float kFlashScale = 1.5f;
  if (SceneObject* o = pushed.get()) o->set_localScale(o->localScale() * kFlashScale);
  if (Rgba* c = guns::MaterialColor(pushed.get())) *c = Rgba{1.f, 1.f, 0.6f, 1.f};
  co_await Wait(kFlashSeconds);
  if (SceneObject* o = pushed.get()) o->set_localScale(o->localScale() * (1.f / kFlashScale));
  if (Rgba* c = guns::MaterialColor(pushed.get())) *c = Rgba{1.f, 1.f, 1.f, 1.f};
}

void GunManager::PlayShootSound() {
  AudioSource* src = gunSound.get();
  auto clip = Resources::LoadAudioClip(shootSoundPath);
  if (src) src->clip = clip;
  SoundManager::PlaySoundOnce(src, clip);
}

void GunManager::PlayHittingSound() {
  AudioSource* src = gunSound.get();
  auto clip = Resources::LoadAudioClip(hitSoundPath);
  if (src) src->clip = clip;
  SoundManager::PlaySoundOnce(src, clip);
}

}  // namespace tb
