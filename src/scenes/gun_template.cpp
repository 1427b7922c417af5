#include "scenes/gun_template.h"

#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/render/render.h"
#include "guns/button_pressed.h"
#include "guns/gun_hit_effect.h"
#include "guns/gun_manager.h"
#include "scenes/ui_kit.h"

namespace tb {
namespace {

// The gun stands at the bottom centre; GunManager moves it sideways by its alignment offset and
// expects x = 0 here.
constexpr Vec3 kGunPosition{0.f, -3.7f, 0.f};
constexpr int kGunBodyOrder = 26;  // over enemies (10) and bonus objects (20)
constexpr int kEffectOrder = 30;
constexpr const char* kHitAnimation = "Animation/Quillmark/Effects/Hit/hit_spark_0";

}  // namespace

Template MakeHitEffectTemplate() {
  return Template([](SceneObject* parent) {
    SceneObject* o = SceneObject::Create("HitEffect", parent);
    o->AddComponent<SpriteRenderer>()->sortingOrder = kEffectOrder;
    o->AddComponent<SpriteAnimator>();
    o->AddComponent<GunHitEffect>()->animationPath = kHitAnimation;
    return o;
  });
}

Template MakeGunTemplate() {
  return Template([effect = MakeHitEffectTemplate()](SceneObject* parent) {
    SceneObject* o = SceneObject::Create("Gun", parent);
    o->set_tag(kGunTemplateTag);
    o->set_position(kGunPosition);
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sortingOrder = kGunBodyOrder;
    sr->material = std::make_shared<Material>();  // its own: a bot's tint must not reach other guns
    o->AddComponent<AudioSource>();
    auto* gm = o->AddComponent<GunManager>();
    gm->lines.resize(2);
    gm->points.resize(kGunPathPointCount);
    gm->effect = effect;
    return o;
  });
}

SceneObject* MakeAttackButton(SceneObject* canvasParent) {
  Button* b = ui::MakeButton(canvasParent, "AttackButton", "", {-420.f, 160.f}, {200.f, 200.f});
  SceneObject* o = b->object();
  if (auto* r = o->GetComponent<UIRect>()) {
    r->anchor = {1.f, 0.f};  // bottom right, left of the joystick
  }
  o->set_tag(kAttackControlTag);
  o->AddComponent<ButtonPressed>();
  return o;
}

}  // namespace tb
