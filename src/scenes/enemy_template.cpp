#include "scenes/enemy_template.h"

#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "flow/names.h"
#include "targets/game_enemy.h"

namespace tb {

Template MakeEnemyTemplate(Template gifTemplate) {
  return Template([gif = std::move(gifTemplate)](SceneObject* parent) {
    SceneObject* o = SceneObject::Create("Enemy", parent);
    o->set_tag(kEnemyObjectTag);
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sortingOrder = 10;                        // above background and obstacles, below bonus objects and guns
    sr->material = std::make_shared<Material>();  // its own: fading writes the colour
    o->AddComponent<SpriteAnimator>();
    auto* box = o->AddComponent<BoxCollider2D>();
    box->isTrigger = true;  // resized from the creature's still at first activation
    auto* body = o->AddComponent<Rigidbody2D>();
    body->bodyType = BodyType::Kinematic;  // moved by the game, never by forces
    body->gravityScale = 0.f;
    auto* sound = o->AddComponent<AudioSource>();
    sound->loop = true;
    auto* enemy = o->AddComponent<GameEnemy>();
    enemy->mGifObj = gif;
    return o;
  });
}

}  // namespace tb
