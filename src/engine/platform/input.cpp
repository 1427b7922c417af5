/*
 * Queues raw touch and key events and turns them into one consistent picture per frame. The Feed
 * functions append to a queue per finger or mark a key as pending; BeginFrame takes at most one
 * reportable event from each queue and publishes the keys. The getters read just what BeginFrame
 * last built, so events fed during a frame become visible in a later one. All of it lives in the
 * single State behind S().
 */
#include "engine/platform/input.h"

#include <algorithm>
#include <map>

#include "engine/core/reset.h"

namespace tb {
namespace {

struct Event {
  TouchPhase phase;
  Vec2 position;
};

// `down` and `position` describe the finger as last reported to the game; `queue` holds what has
// happened since.
struct Finger {
  bool down = false;
  Vec2 position{};
  std::deque<Event> queue;
};

struct State {
  std::map<int, Finger> fingers;
  std::vector<Touch> touches;
  bool keysPending[static_cast<int>(Key::Count)] = {};
  bool keysDown[static_cast<int>(Key::Count)] = {};
};
State& S() {
  static State s;
  return s;
}

void Push(int id, TouchPhase phase, Vec2 p) {
  auto& q = S().fingers[id].queue;
  // Consecutive moves collapse to the last position.
  if (phase == TouchPhase::Moved && !q.empty() && q.back().phase == TouchPhase::Moved) {
    // Moves to 5, 9 and 12 leave a single event at 12. A move after a queued down or up is kept
    // apart, so the order of phases survives.
    q.back().position = p;
    return;
  }
  q.push_back({phase, p});
}

}  // namespace

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

Touch Input::GetTouch(int index) {
  auto& t = S().touches;
  // A bad index gives a default Touch whose phase is Began, so callers must stay below touchCount.
  return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(index)] : Touch{};
}

bool Input::GetKeyDown(Key key) { return S().keysDown[static_cast<int>(key)]; }

void Input::FeedTouchDown(int fingerId, Vec2 position) { Push(fingerId, TouchPhase::Began, position); }
void Input::FeedTouchMove(int fingerId, Vec2 position) { Push(fingerId, TouchPhase::Moved, position); }
void Input::FeedTouchUp(int fingerId, Vec2 position) { Push(fingerId, TouchPhase::Ended, position); }
void Input::FeedTouchUp(int fingerId) {
  auto& f = S().fingers[fingerId];
  // The newest position may still be in the queue, since `position` is updated by BeginFrame
  // alone.
  Push(fingerId, TouchPhase::Ended, f.queue.empty() ? f.position : f.queue.back().position);
}
void Input::FeedTouchCancel(int fingerId) {
  auto& f = S().fingers[fingerId];
  Push(fingerId, TouchPhase::Canceled, f.queue.empty() ? f.position : f.queue.back().position);
}
void Input::FeedKeyDown(Key key) { S().keysPending[static_cast<int>(key)] = true; }

// Must run once per frame, before the getters are used. A queue of down, move, up takes three
// calls to drain: Began, Moved, Ended.
void Input::BeginFrame() {
  State& s = S();
  s.touches.clear();
  for (auto it = s.fingers.begin(); it != s.fingers.end();) {
    Finger& f = it->second;
    Touch t;
    t.fingerId = it->first;
    bool emit = false;
    while (!f.queue.empty()) {
      Event e = f.queue.front();
      f.queue.pop_front();
      if (e.phase == TouchPhase::Began) {
        // Skipping goes straight on to the next queued event, so an ignored one does not use up
        // the finger's turn in this frame.
        if (f.down) continue;  // a second down without an up: ignore
        f.down = true;
        t.phase = TouchPhase::Began;
        t.position = e.position;
        f.position = e.position;
        emit = true;
        break;
      }
      if (!f.down) continue;  // moves or ups of a finger that is not down
      t.phase = e.phase;
      // Measured from the last reported position, so it must be computed before f.position is
      // overwritten.
      t.deltaPosition = e.position - f.position;
      t.position = e.position;
      f.position = e.position;
      if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) f.down = false;
      emit = true;
      break;
    }
    if (!emit && f.down) {
      t.phase = TouchPhase::Stationary;
      t.position = f.position;
      emit = true;
    }
    if (emit) s.touches.push_back(t);
    // A lifted finger is forgotten once its queue is empty; if a new down already waits there, the
    // entry stays for the next frame.
    if (!f.down && f.queue.empty())
      it = s.fingers.erase(it);
    else
      ++it;
  }
  // A press is visible for exactly one frame, and several presses of a key between two frames
  // count as one.
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
    s.keysDown[k] = s.keysPending[k];
    s.keysPending[k] = false;
  }
}

void Input::Reset() { S() = State{}; }

static const bool kInputReset = RegisterOnce([] { Input::Reset(); });

}  // namespace tb
