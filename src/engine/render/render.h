// What the game draws: the orthographic main camera and screen conversions, sprite displays,
// sprite animators, two-point lines, and video players. Backends turn the frame's DrawList into
// pixels; headless builds the same list, so tests see what would be drawn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/resources/resources.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/registered.h"

namespace tb {

// The screen in pixels; the backend sets it from the window (headless: --window or 1920x1080).
class Screen {
 public:
  static int width() { return s_width; }
  static int height() { return s_height; }
  static void SetSize(int w, int h);

 private:
  static inline int s_width = 1920;
  static inline int s_height = 1080;
};

class Camera {
 public:
  static float orthographicSize() { return s_size; }  // half the visible world height, world units
  static void set_orthographicSize(float s) { s_size = s; }
  static Vec3 position() { return s_pos; }
  static void set_position(Vec3 p) { s_pos = p; }
  static Rgba backgroundColor() { return s_bg; }
  static void set_backgroundColor(Rgba c) { s_bg = c; }
  // Screen pixels (origin bottom left, y up) to world units and back; z passes through.
  static Vec3 ScreenToWorldPoint(Vec3 screen);
  static Vec3 WorldToScreenPoint(Vec3 world);
  static float visibleHeight() { return 2.f * s_size; }
  static float visibleWidth() {
    return 2.f * s_size * static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
  }
  static void Reset();

 private:
  static inline float s_size = 5.f;
  static inline Vec3 s_pos{0, 0, -10};
  static inline Rgba s_bg{0.1f, 0.12f, 0.2f, 1};
};

class SpriteRenderer : public Component, public Registered<SpriteRenderer> {
 public:
  std::shared_ptr<Sprite> sprite;  // absent draws nothing
  Rgba color{1, 1, 1, 1};
  std::shared_ptr<Material> material;  // its colour multiplies `color` when set
  int sortingOrder = 0;                // higher draws later (on top); ties by z then creation
  bool flipX = false, flipY = false;
  // Size of the sprite in world units including the object's scale.
  Vec2 WorldSize() const;
};

// While held, frame animations and videos keep the frame they show (the game holds them while it is
// paused, so the picture behind a pause menu stands still and costs no drawing). Off after a reset.
void SetAnimationsHeld(bool held);
bool animationsHeld();

// Plays a frame animation on the SpriteRenderer of the same object.
class SpriteAnimator : public Component {
 public:
  std::shared_ptr<SpriteAnimation> animation;
  float speed = 1.f;
  void Play(std::shared_ptr<SpriteAnimation> anim);
  void Update() override;
  bool finished() const;
  float time() const { return time_; }

 private:
  float time_ = 0.f;
};

// A two-point line between world positions. A point may follow an object instead (`follows`): it is
// then drawn where that object is drawn, so a line tied to a moving body moves with it.
class LineRenderer : public Component, public Registered<LineRenderer> {
 public:
  Vec3 points[2]{};
  Ref<SceneObject> follows[2];  // absent: the point stays at points[i]
  float width = 0.05f;          // world units
  Rgba color{1, 1, 1, 1};
  std::shared_ptr<Material> material;
  int sortingOrder = 0;
  void SetPosition(int index, Vec3 p) {
    if (index >= 0 && index < 2) points[index] = p;
  }
};

// Plays a video clip as frames on the SpriteRenderer of the same object.
class VideoPlayer : public Component {
 public:
  std::shared_ptr<VideoClip> clip;
  bool isLooping = true;
  void SetClip(std::shared_ptr<VideoClip> c) {
    clip = std::move(c);
    frame_ = 0;
    time_ = 0;
  }
  void SetFrame(long frame) {
    frame_ = frame;
    time_ = clip && clip->fps > 0 ? static_cast<float>(frame) / clip->fps : 0;
  }
  void Play() { playing_ = true; }
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  long frame() const { return frame_; }
  void Update() override;

 private:
  bool playing_ = false;
  long frame_ = 0;
  float time_ = 0;
};

struct DrawItem {
  enum class Kind { Sprite, Line, UiImage, UiText } kind = Kind::Sprite;
  const Sprite* sprite = nullptr;
  Vec3 position{};     // world units (sprite, line start) or screen pixels (UI: rectangle centre)
  Vec3 end{};          // line end
  Vec2 size{};         // world units (sprite, after scale) or pixels (UI)
  float rotation = 0;  // degrees
  bool flipX = false, flipY = false;
  Rgba color{};
  float width = 0;      // line width, world units
  float fill = 1.f;     // UI image fill amount 0..1 (horizontal, from the left)
  std::string text;     // UI text
  int fontSize = 0;     // pixels
  int align = 0;        // -1 left, 0 centre, 1 right
  bool bold = false;    // UI text
  int outline = 0;      // UI text rim, pixels; 0 = none
  Rgba outlineColor{};  // UI text rim colour
  int order = 0;
  float z = 0;
  std::uint64_t serial = 0;
};

class DrawList {
 public:
  // Collects what the active scene shows this frame: world items sorted by order, z and creation,
  // then UI items in hierarchy order (later on top). Bodies physics moves, and what they carry, are
  // placed at their drawn pose (Physics::DrawnPoseOf).
  static const std::vector<DrawItem>& Build();
  static const std::vector<DrawItem>& items();
  // Engine (UI): sets the item's text, reusing the storage of last frame's texts, so building a
  // frame of unchanged labels allocates nothing.
  static void SetText(DrawItem& item, const std::string& text);
};

}  // namespace tb
