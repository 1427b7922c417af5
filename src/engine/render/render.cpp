/*
 * Holds the screen size and the camera mapping, advances sprite animations and videos, and builds
 * the sorted list of what to draw. Animators and video players put their current frame into a
 * SpriteRenderer, and DrawList::Build later reads it from there, so updates must run before Build
 * to show in that frame. Build gathers sprites and lines, sorts them, then lets the UI append its
 * own items. Its buffers are shared by the whole file and reused without a lock, so the returned
 * list is good only until the next Build.
 */
#include "engine/render/render.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reset.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"

namespace tb {

// Sizes are kept at 1 or more because ScreenToWorldPoint divides by them.
void Screen::SetSize(int w, int h) {
  s_width = std::max(1, w);
  s_height = std::max(1, h);
}

// Measures the point as a fraction of the screen from its centre: on a 1920-wide screen, x = 1440
// is 0.75 - 0.5, a quarter of the visible width right of the camera. z passes through untouched.
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) {
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  return {s_pos.x + (screen.x / w - 0.5f) * visibleWidth(), s_pos.y + (screen.y / h - 0.5f) * visibleHeight(),
          screen.z};
}

// The inverse of ScreenToWorldPoint: a point at the camera's own x lands on half the screen width.
// Change both together.
Vec3 Camera::WorldToScreenPoint(Vec3 world) {
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  return {((world.x - s_pos.x) / visibleWidth() + 0.5f) * w, ((world.y - s_pos.y) / visibleHeight() + 0.5f) * h,
          world.z};
}

void Camera::Reset() {
  s_size = 5.f;
  s_pos = {0, 0, -10};
  s_bg = {0.1f, 0.12f, 0.2f, 1};
}

static const bool kCameraReset = RegisterOnce([] {
  Camera::Reset();
  Screen::SetSize(1920, 1080);
});

// A negative scale mirrors and does not shrink, hence the absolute values: a sprite 3 wide at
// scale -2 measures 6. Build turns the sign into flips.
Vec2 SpriteRenderer::WorldSize() const {
  if (!sprite) return {};
  Vec3 s = object()->lossyScale();
  Vec2 sz = sprite->size();
  return {sz.x * std::fabs(s.x), sz.y * std::fabs(s.y)};
}

// Restarts from time zero, even for the animation already playing, and shows the first frame at
// once so the old picture does not stay until the next Update. A null or empty animation leaves
// the sprite as it was.
void SpriteAnimator::Play(std::shared_ptr<SpriteAnimation> anim) {
  animation = std::move(anim);
  time_ = 0;
  if (auto* sr = GetComponent<SpriteRenderer>(); sr && animation && !animation->frames.empty())
    sr->sprite = animation->frames.front();
}

// Counts elapsed frames, so the last one gets its full duration: 8 frames at 4 per second finish
// at 2 seconds, not when the eighth appears.
bool SpriteAnimator::finished() const {
  return animation && !animation->loop && time_ * animation->fps >= static_cast<float>(animation->frames.size());
}

namespace {
// Shared by SpriteAnimator and VideoPlayer. While it is set neither adds to its time, so both
// resume where they stopped.
bool g_animationsHeld = false;
const bool kAnimationsHeldReset = RegisterOnce([] { g_animationsHeld = false; });
}  // namespace

void SetAnimationsHeld(bool held) { g_animationsHeld = held; }
bool animationsHeld() { return g_animationsHeld; }

void SpriteAnimator::Update() {
  if (!animation || animation->frames.empty() || g_animationsHeld) return;
  time_ += Time::deltaTime() * speed;
  auto n = static_cast<long>(animation->frames.size());
  long idx = static_cast<long>(time_ * animation->fps);
  // With 8 frames, a raw index of 13 wraps to 5 when looping and otherwise stays on 7, the last
  // frame.
  idx = animation->loop ? idx % n : std::min(idx, n - 1);
  if (auto* sr = GetComponent<SpriteRenderer>()) sr->sprite = animation->frames[static_cast<std::size_t>(idx)];
}

void VideoPlayer::Update() {
  if (!clip || clip->frames.empty()) return;
  // Stopping or holding skips only the advance; the current frame is still written to the sprite
  // below.
  if (playing_ && !g_animationsHeld) {
    time_ += Time::deltaTime();
    frame_ = static_cast<long>(time_ * clip->fps);
    auto n = static_cast<long>(clip->frames.size());
    if (frame_ >= n) {
      if (isLooping) {
        frame_ %= n;
      } else {
        frame_ = n - 1;
        playing_ = false;
      }
    }
  }
  // The clamp keeps the index valid when the clip has fewer frames than the one frame_ was
  // computed for.
  if (auto* sr = GetComponent<SpriteRenderer>())
    sr->sprite =
        clip->frames[static_cast<std::size_t>(std::clamp<long>(frame_, 0, static_cast<long>(clip->frames.size()) - 1))];
}

namespace {
// The frame's list, and what building it reuses from frame to frame so it allocates nothing:
// the sort keys, the list in its previous order, and the storage of last frame's texts.
std::vector<DrawItem> g_items;
std::vector<DrawItem> g_unsorted;
// Sorting these small keys avoids moving whole DrawItems, with their strings, on every swap; index
// leads back to the item.
struct SortKey {
  int order;
  float z;
  std::uint64_t serial;
  std::uint64_t attach;  // the display's construction order: its place among the object's components
  std::uint32_t index;   // where the item is in g_items
};
// Runs parallel to g_items: each item Build collects needs one push here too, or the keys below
// read the wrong entry.
std::vector<std::uint64_t> g_attach;  // per item of g_items while building: the display's construction order
std::vector<SortKey> g_keys;
std::vector<std::string> g_spareTexts;
}  // namespace

const std::vector<DrawItem>& DrawList::items() { return g_items; }

void DrawList::SetText(DrawItem& item, const std::string& text) {
  // The first spare that is big enough; a longer text than any spare allocates once.
  for (std::size_t i = g_spareTexts.size(); i-- > 0;) {
    if (g_spareTexts[i].capacity() < text.size()) continue;
    item.text = std::move(g_spareTexts[i]);
    // Fills the gap with the last spare and pops it, so no other spares have to shift.
    g_spareTexts[i] = std::move(g_spareTexts.back());
    g_spareTexts.pop_back();
    break;
  }
  item.text.assign(text);
}

const std::vector<DrawItem>& DrawList::Build() {
  // Rescues last frame's text buffers before the clear destroys them. A capacity no larger than an
  // empty string's means there is no heap storage worth keeping.
  for (DrawItem& d : g_items)
    if (d.text.capacity() > std::string().capacity()) g_spareTexts.push_back(std::move(d.text));
  g_items.clear();
  Physics::PrepareDrawnPoses();
  // The displays of active objects; collected per kind, put in object and attach order by the sort.
  auto shown = [](Component* c) { return c->enabled() && c->object() && c->object()->activeInHierarchy(); };
  for (auto* entry : SpriteRenderer::Instances()) {
    SpriteRenderer* sr = entry->self();
    if (!sr->sprite || !shown(sr)) continue;
    SceneObject* o = sr->object();
    DrawItem d;
    d.kind = DrawItem::Kind::Sprite;
    // The item only borrows the sprite, which the renderer must keep alive while the list is in
    // use.
    d.sprite = sr->sprite.get();
    const DrawnPose pose = Physics::DrawnPoseOf(*o);
    d.position = pose.position;
    Vec3 s = o->lossyScale();
    d.size = {sr->sprite->size().x * std::fabs(s.x), sr->sprite->size().y * std::fabs(s.y)};
    // A flip flag and a negative scale cancel out: both together draw the sprite unmirrored.
    d.flipX = sr->flipX != (s.x < 0);
    d.flipY = sr->flipY != (s.y < 0);
    d.rotation = pose.rotation;
    Rgba col = sr->color;
    if (sr->material)
      col = {col.r * sr->material->color.r, col.g * sr->material->color.g, col.b * sr->material->color.b,
             col.a * sr->material->color.a};
    d.color = col;
    d.order = sr->sortingOrder;
    d.z = d.position.z;
    d.serial = o->creationSerial();
    g_items.push_back(d);
    g_attach.push_back(sr->constructionSerial());
  }
  for (auto* entry : LineRenderer::Instances()) {
    LineRenderer* lr = entry->self();
    if (!shown(lr)) continue;
    DrawItem d;
    d.kind = DrawItem::Kind::Line;
    const SceneObject* from = lr->follows[0].get();
    const SceneObject* to = lr->follows[1].get();
    // Each end follows its object if it has one, else its fixed point. The start alone gives the
    // line's sorting depth.
    d.position = from ? Physics::DrawnPoseOf(*from).position : lr->points[0];
    d.end = to ? Physics::DrawnPoseOf(*to).position : lr->points[1];
    d.width = lr->width;
    // A material replaces the line's colour, whereas for sprites the two are multiplied.
    d.color = lr->material ? lr->material->color : lr->color;
    d.order = lr->sortingOrder;
    d.z = d.position.z;
    d.serial = lr->object()->creationSerial();
    g_items.push_back(d);
    g_attach.push_back(lr->constructionSerial());
  }
  g_keys.clear();
  for (std::size_t i = 0; i < g_items.size(); ++i) {
    const DrawItem& d = g_items[i];
    // NaN compares false with everything and would break the consistent ordering std::sort
    // requires, so it sorts as 0.
    g_keys.push_back({d.order, std::isnan(d.z) ? 0.f : d.z, d.serial, g_attach[i], static_cast<std::uint32_t>(i)});
  }
  std::sort(g_keys.begin(), g_keys.end(), [](const SortKey& a, const SortKey& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.z != b.z) return a.z > b.z;  // farther (larger z) first
    if (a.serial != b.serial) return a.serial < b.serial;
    return a.attach < b.attach;
  });
  // The swap lets items move back in sorted order while both vectors keep their storage for the
  // next frame.
  g_unsorted.swap(g_items);
  g_items.clear();
  for (const SortKey& k : g_keys) g_items.push_back(std::move(g_unsorted[k.index]));
  g_unsorted.clear();
  g_attach.clear();
  // Called after the sort, so the keys above do not order what the UI adds.
  Ui::AppendDrawItems(g_items);
  return g_items;
}

}  // namespace tb
