// SDL events to the engine's input: finger ids, positions in drawable pixels, the mouse as
// finger 0, keys, focus, quit.
#ifdef TARROWBY_HAS_SDL
#include "engine/backends/sdl/sdl_input.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/reset.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"

namespace tb {
namespace {

// The key is the pair of touch device and finger number, so 1000 on device 7 and on device 9 are
// two fingers. Ids start at 1 because 0 is the mouse's id and also the answer for a finger the map
// does not hold.
TEST(FingerIdMap, GivesTheSmallestFreeIdFromOneAndKeepsItWhileTheFingerIsDown) {
  FingerIdMap m;
  EXPECT_EQ(m.Acquire(7, 1000), 1);
  EXPECT_EQ(m.Acquire(7, 2000), 2);
  EXPECT_EQ(m.Acquire(9, 1000), 3);  // same finger number on another touch device
  EXPECT_EQ(m.Acquire(7, 2000), 2);  // a repeated down keeps its id
  EXPECT_EQ(m.Find(7, 1000), 1);
  EXPECT_EQ(m.Release(7, 1000), 1);
  EXPECT_EQ(m.Find(7, 1000), 0);
  EXPECT_EQ(m.Release(7, 1000), 0);  // unknown
  // Ids 2 and 3 are still held here, so a map that only counted upwards would answer 4.
  EXPECT_EQ(m.Acquire(7, 3000), 1);  // the freed id is reused first
}

TEST(FingerIdMap, IgnoresFingersBeyondTheTable) {
  FingerIdMap m;
  // Finger 99 below must be new to the map, so this loop has to stop short of it: kMaxFingers may
  // not exceed 99.
  for (int i = 0; i < FingerIdMap::kMaxFingers; ++i) EXPECT_EQ(m.Acquire(1, i), i + 1);
  EXPECT_EQ(m.Acquire(1, 99), 0);
  EXPECT_EQ(m.Find(1, 99), 0);
}

// x scales by the width and y is flipped: 0.25 * 200 = 50 and (1 - 0.25) * 100 = 75.
TEST(SdlCoordinates, MapToDrawablePixelsWithTheOriginBottomLeft) {
  // Finger positions are 0..1 of the window, y down.
  EXPECT_EQ(FingerToScreen(0.25f, 0.25f, 200, 100), Vec2(50, 75));
  EXPECT_EQ(FingerToScreen(0.f, 1.f, 200, 100), Vec2(0, 0));
  // A high-DPI window: 100x50 points, 200x100 pixels.
  EXPECT_EQ(MouseToScreen(25, 10, 100, 50, 200, 100), Vec2(50, 80));
  // With equal window and drawable sizes only the flip is left, 100 - 10 = 90. In the case above,
  // 25 points * 2 = 50 and 100 - 10 * 2 = 80.
  EXPECT_EQ(MouseToScreen(25, 10, 200, 100, 200, 100), Vec2(25, 90));
}

// Hand-made SDL events go straight to the feeder, without a window or an event loop. Touches and
// keys show up in Input only after Input::BeginFrame, while quit, focus and the feeder's own flags
// can be read at once.
class SdlEventFeederTest : public ::testing::Test {
 protected:
  // Input and Platform are reached through static calls, so they are reset on both sides of a
  // test: nothing leaks in from an earlier one or out to the next.
  void SetUp() override { ResetAllGlobalState(); }
  void TearDown() override { ResetAllGlobalState(); }

  void Feed(SDL_Event e) { feeder_.Handle(e, sizes_); }
  // SDL_Event is a union, so the coordinates must go into the member that matches the type. They
  // are window points, not pixels.
  void Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    Feed(e);
  }
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Feed(e);
  }
  void Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    Feed(e);
  }
  void KeyDown(SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    Feed(e);
  }
  // The focus change the next frame would dispatch, if any.
  std::optional<bool> TakeFocus() {
    // The value is an out parameter that counts only when the call returns true. Taking a change
    // uses it up.
    bool f = true;
    if (Platform::TakeFocusChange(f)) return f;
    return std::nullopt;
  }

  SdlEventFeeder feeder_;
  SdlEventFeeder::Sizes sizes_{100, 50, 200, 100};  // high-DPI: two pixels per point
};

TEST_F(SdlEventFeederTest, TheMouseIsFingerZeroAndMouseEventsMadeFromTouchesAreSkipped) {
  Mouse(SDL_MOUSEMOTION, 5, 5);  // no button held: not a touch
  // SDL also sends mouse events for touches, marked with this id. Taking them would count one
  // finger twice, once as itself and once as the mouse.
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID);
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);

  Mouse(SDL_MOUSEBUTTONDOWN, 25, 10);
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(50, 80));

  Mouse(SDL_MOUSEMOTION, 30, 10, SDL_TOUCH_MOUSEID);
  Mouse(SDL_MOUSEMOTION, 35, 10);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(70, 80));

  // The release brings its own position: y 20 becomes 100 - 20 * 2 = 60, not the 80 of the last
  // motion.
  Mouse(SDL_MOUSEBUTTONUP, 35, 20);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(70, 60));
}

TEST_F(SdlEventFeederTest, FingersGetSmallIdsAndDrawablePositions) {
  Finger(SDL_FINGERDOWN, 555, 0.25f, 0.25f);
  Finger(SDL_FINGERDOWN, 777, 0.5f, 0.5f);
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(50, 75));
  EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
  EXPECT_EQ(Input::GetTouch(1).position, Vec2(100, 50));

  // A lifted finger stays in the list for the frame that reports Ended, so the count is still 2
  // and 777 is still at index 1.
  Finger(SDL_FINGERUP, 555, 0.25f, 0.5f);
  Finger(SDL_FINGERMOTION, 777, 0.75f, 0.5f);
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(1).position, Vec2(150, 50));

  Finger(SDL_FINGERDOWN, 999, 0.1f, 0.1f);  // takes the freed id 1
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 2);
  // Touch 0 is the new finger although 777 came down earlier, so an index does not tell which
  // finger came first.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
}

TEST_F(SdlEventFeederTest, LosingFocusCancelsHeldTouchesAndIsReportedOnce) {
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
  Input::BeginFrame();
  Window(SDL_WINDOWEVENT_FOCUS_LOST);
  Window(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_TRUE(feeder_.minimised());
  EXPECT_EQ(TakeFocus(), std::optional<bool>(false));
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
  // The release after focus came back belongs to no touch.
  Mouse(SDL_MOUSEBUTTONUP, 10, 10);
  // Both touches already ended as Canceled, so these late releases must not bring them back for
  // another frame.
  Finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);

  // Restoring the window is enough to report focus, so the focus event after it changes nothing
  // and leaves nothing to take.
  Window(SDL_WINDOWEVENT_RESTORED);
  EXPECT_FALSE(feeder_.minimised());
  EXPECT_EQ(TakeFocus(), std::optional<bool>(true));
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(TakeFocus(), std::nullopt);
}

TEST_F(SdlEventFeederTest, HidingTheWindowCountsAsMinimised) {
  Window(SDL_WINDOWEVENT_HIDDEN);
  EXPECT_TRUE(feeder_.minimised());
  EXPECT_EQ(TakeFocus(), std::optional<bool>(false));
  Window(SDL_WINDOWEVENT_SHOWN);
  EXPECT_FALSE(feeder_.minimised());
  EXPECT_EQ(TakeFocus(), std::optional<bool>(true));
}

TEST_F(SdlEventFeederTest, KeysMapToTheBackKeyAndTheTestKeys) {
  struct Case {
    SDL_Keycode sym;
    Key key;
  };
  // Escape and the Android back button both arrive as Key::Back.
  for (Case c : {Case{SDLK_ESCAPE, Key::Back}, Case{SDLK_AC_BACK, Key::Back}, Case{SDLK_e, Key::E},
                 Case{SDLK_a, Key::A}, Case{SDLK_s, Key::S}}) {
    KeyDown(c.sym);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyDown(c.key)) << c.sym;
    // No key up was fed: a key press lasts one frame by itself.
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown(c.key)) << c.sym;
  }
  KeyDown(SDLK_ESCAPE, 1);  // auto-repeat of a held key
  KeyDown(SDLK_q);
  Input::BeginFrame();
  // Going through every key also catches an unmapped key that lands on a wrong one.
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) EXPECT_FALSE(Input::GetKeyDown(static_cast<Key>(k)));
}

TEST_F(SdlEventFeederTest, QuitRequestsQuitAndResizesAreReported) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  Feed(e);
  EXPECT_TRUE(Platform::quitRequested());
  // The flag starts out false and quitting leaves it so; only the size event below raises it.
  EXPECT_FALSE(feeder_.sizeChanged());
  Window(SDL_WINDOWEVENT_SIZE_CHANGED);
  EXPECT_TRUE(feeder_.sizeChanged());
}

}  // namespace
}  // namespace tb
#endif  // TARROWBY_HAS_SDL
