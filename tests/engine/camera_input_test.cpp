/*
 * Checks the camera's conversion between screen and world, the phases a touch goes through, and
 * how taps reach buttons and sliders. Fed touches and keys wait until a frame begins, through
 * Input::BeginFrame alone or through Step, which also runs component updates and the UI. The UI
 * tests feed a press and its release in separate frames and then compare what the listeners
 * recorded. Camera, Screen, Input and Log are used through static calls, so their state is not
 * tied to an object a test owns.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/input.h"
#include "engine/render/render.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

using CameraInputTest = test::FreshRun;

TEST_F(CameraInputTest, ScreenAndWorldPointsConvertBothWays) {
  struct Case {
    int w, h;
    Vec3 screen, world;
  };
  // The view is 10 world units high at every size, centred on the origin, and its width follows
  // the aspect ratio. At 2560x1080 the right edge is 5 * 2560 / 1080, about 11.85.
  const float wide = 5.f * 2560 / 1080;
  const Case cases[] = {
      {1920, 1080, {960, 540, 0}, {0, 0, 0}},
      {1920, 1080, {0, 0, 0}, {-5.f * 1920 / 1080, -5, 0}},
      {1920, 1080, {1920, 1080, 0}, {5.f * 1920 / 1080, 5, 0}},
      {2560, 1080, {2560, 540, 0}, {wide, 0, 0}},
      {1280, 720, {640, 720, 0}, {0, 5, 0}},
  };
  for (const Case& c : cases) {
    Screen::SetSize(c.w, c.h);
    Vec3 w = Camera::ScreenToWorldPoint(c.screen);
    EXPECT_NEAR(w.x, c.world.x, 1e-4) << c.w << "x" << c.h;
    EXPECT_NEAR(w.y, c.world.y, 1e-4);
    Vec3 s = Camera::WorldToScreenPoint(c.world);
    // At a height of 1080 one world unit is 108 pixels, so 1e-2 of a pixel is about as strict as
    // the 1e-4 of a unit above.
    EXPECT_NEAR(s.x, c.screen.x, 1e-2);
    EXPECT_NEAR(s.y, c.screen.y, 1e-2);
  }
}

TEST_F(CameraInputTest, OnePhasePerFingerPerFrame) {
  // Down and up between two frames: Began in one, Ended in the next.
  Input::FeedTouchDown(0, {10, 10});
  // Moves waiting for the same frame merge into the last one, so 20 is never seen. The down keeps
  // its own 10, and the up without a position ends at 30.
  Input::FeedTouchMove(0, {20, 10});
  Input::FeedTouchMove(0, {30, 10});
  Input::FeedTouchUp(0);
  std::vector<std::pair<TouchPhase, float>> seen;
  // The fourth frame is there to show that nothing follows Ended: it must add no entry.
  for (int f = 0; f < 4; ++f) {
    Input::BeginFrame();
    for (int i = 0; i < Input::touchCount(); ++i)
      seen.push_back({Input::GetTouch(i).phase, Input::GetTouch(i).position.x});
  }
  using P = TouchPhase;
  EXPECT_EQ(seen, (std::vector<std::pair<P, float>>{{P::Began, 10}, {P::Moved, 30}, {P::Ended, 30}}));

  Input::FeedTouchDown(3, {5, 5});
  Input::BeginFrame();
  // The first frame reports Began; this one has no new event for the finger, which makes it
  // Stationary.
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::FeedTouchCancel(3);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  Input::FeedKeyDown(Key::Back);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(Key::Back));
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown(Key::Back));
}

TEST_F(CameraInputTest, ATapOnAButtonClicksItAndIsStillVisibleToTheGame) {
  SceneObject* canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  SceneObject* bo = SceneObject::Create("Play", canvas);
  auto* rect = bo->AddComponent<UIRect>();
  rect->size = {200, 100};
  bo->AddComponent<Image>();
  auto* button = bo->AddComponent<Button>();
  std::vector<int> order;
  button->AddListener([&] { order.push_back(1); });
  button->AddListener([&] { order.push_back(2); });
  int touchesSeen = 0;
  struct Watcher : Component {
    int* seen;
    explicit Watcher(int* s) : seen(s) {}
    // Adds up the touches of each frame: one when the finger goes down and one when it lifts make
    // 2, so the click does not take the touch from the game.
    void Update() override { *seen += Input::touchCount(); }
  };
  SceneObject::Create("watcher")->AddComponent<Watcher>(&touchesSeen);

  Input::FeedTouchDown(1, {960, 540});
  Step();
  Input::FeedTouchUp(1);
  Step();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(touchesSeen, 2);

  // A tap that ends outside does not click; a disabled button ignores taps.
  Input::FeedTouchDown(1, {960, 540});
  Step();
  Input::FeedTouchUp(1, {10, 10});
  Step();
  button->interactable = false;
  Input::FeedTouchDown(1, {960, 540});
  Step();
  Input::FeedTouchUp(1);
  Step();
  EXPECT_EQ(order.size(), 2u);

  // Fill amounts stay within 0..1.
  auto* img = bo->GetComponent<Image>();
  img->set_fillAmount(1.5f);
  EXPECT_EQ(img->fillAmount(), 1.f);
  img->set_fillAmount(-1.f);
  EXPECT_EQ(img->fillAmount(), 0.f);
}

// A callback that throws is logged as a hook that throws, and ends only itself: the frame, the
// callbacks after it and the game's own touch reading go on.
TEST_F(CameraInputTest, AThrowingButtonOrSliderCallbackEndsOnlyItselfAndIsLogged) {
  SceneObject* canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  SceneObject* bo = SceneObject::Create("Play", canvas);
  auto* rect = bo->AddComponent<UIRect>();
  rect->size = {200, 100};
  // Keeps the button clear of the slider: it spans -500 to -300 across, the slider -200 to 200, so
  // each finger presses one control.
  rect->anchoredPosition = {-400, 0};
  bo->AddComponent<Image>();
  auto* button = bo->AddComponent<Button>();
  SceneObject* so = SceneObject::Create("Volume", canvas);
  so->AddComponent<UIRect>()->size = {400, 60};
  auto* slider = so->AddComponent<Slider>();
  std::vector<std::string> ran;
  button->AddPointerDownListener([] { throw std::runtime_error("down broke"); });
  button->AddPointerUpListener([] { throw std::runtime_error("up broke"); });
  button->AddListener([] { throw std::runtime_error("click broke"); });
  button->AddListener([&] { ran.push_back("second click"); });
  slider->AddListener([](float) { throw std::runtime_error("slide broke"); });
  slider->AddListener([&](float) { ran.push_back("second slide"); });
  int framesRun = 0;
  struct Counter : Component {
    int* frames;
    explicit Counter(int* f) : frames(f) {}
    void Update() override { ++*frames; }
  };
  SceneObject::Create("counter")->AddComponent<Counter>(&framesRun);

  const Vec2 onButton = Ui::RectOf(bo).center();
  Input::FeedTouchDown(1, onButton);
  Input::FeedTouchDown(2, Ui::RectOf(so).center());
  ASSERT_NO_THROW(Step());
  Input::FeedTouchUp(1, onButton);
  Input::FeedTouchUp(2);
  ASSERT_NO_THROW(Step());
  // The slider reports its new value on the press, in the first step, while a click needs the
  // release in the second, so the slide comes first. Releasing at the same spot does not report a
  // value again.
  EXPECT_EQ(ran, (std::vector<std::string>{"second slide", "second click"}));
  EXPECT_EQ(framesRun, 2);
  const auto logged = [](const std::string& line) {
    int n = 0;
    // Compares the whole line, not a part of it, so the wording of the message is pinned too.
    for (const auto& l : Log::Captured()) n += l.level == LogLevel::Error && l.text == line ? 1 : 0;
    return n;
  };
  // Taking the name from the component keeps the expected text right however TypeName spells it.
  const std::string buttonType = button->TypeName();
  EXPECT_EQ(logged("onPointerDown of " + buttonType + " failed: down broke"), 1);
  EXPECT_EQ(logged("onPointerUp of " + buttonType + " failed: up broke"), 1);
  EXPECT_EQ(logged("onClick of " + buttonType + " failed: click broke"), 1);
  EXPECT_EQ(logged("onValueChanged of " + slider->TypeName() + " failed: slide broke"), 1);
}

}  // namespace
}  // namespace tb
