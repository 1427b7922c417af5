#include "scenes/gif_template.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "targets/gif_object.h"

namespace tb {

Template MakeGifTemplate() {
  return Template([](SceneObject* parent) {
    SceneObject* o = SceneObject::Create("GifObject", parent);
    o->AddComponent<SpriteRenderer>()->sortingOrder = 20;  // over the enemies it drops from
    o->AddComponent<SpriteAnimator>();
    auto* box = o->AddComponent<BoxCollider2D>();
    box->isTrigger = true;
    box->size = {1.f, 1.f};  // world units before scale; a lucky gift resizes it from its still
    auto* body = o->AddComponent<Rigidbody2D>();
    body->bodyType = BodyType::Kinematic;  // flown by the game
    body->gravityScale = 0.f;
    o->AddComponent<AudioSource>();
    o->AddComponent<GifObject>();
    return o;
  });
}

}  // namespace tb
