/*
 * Plays parsed commands by feeding touches, keys, focus and network changes ahead of the engine
 * step. BeforeFrame runs commands in order through Execute until one returns false, meaning that
 * it either waits for a later frame or failed; error_ tells the two apart. Commands that span
 * frames share phase_ and the start fields, so only one is in progress at a time.
 */
#include "app/script.h"

#include <cmath>

#include "app/number_text.h"
#include "engine/core/text.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "flow/game_state.h"
#include "flow/game_state_manager.h"

namespace tb {
namespace {

constexpr int kTapFinger = 9;  // finger used by tap and tap-object, apart from scripted ids
}  // namespace

// The index counts active matches from 0 in the order of World::objects(), so index 2 passes over
// the first two. The result is a screen position, taken from the UI rectangle if the object has
// one and through the camera otherwise.
bool ScriptPlayer::FindObjectCenter(const std::string& name, long index, Vec2& out) {
  long seen = 0;
  for (SceneObject* o : World::objects()) {
    if (!o->activeInHierarchy() || (o->name() != name && o->tag() != name)) continue;
    if (seen++ != index) continue;
    if (o->GetComponent<UIRect>()) {
      out = Ui::RectOf(o).center();
    } else {
      Vec3 s = Camera::WorldToScreenPoint(o->position());
      out = {s.x, s.y};
    }
    return true;
  }
  return false;
}

bool ScriptPlayer::BeforeFrame() {
  // Run commands until one has to wait for a later frame.
  for (int guard = 0; guard < 10000 && pc_ < commands_.size(); ++guard) {
    const ScriptCommand& c = commands_[pc_];
    if (!error_.empty()) return false;
    // False without an error leaves pc_ in place, so the same command is entered again next frame
    // with its phase_ kept.
    if (!Execute(c)) return error_.empty();
    ++pc_;
    phase_ = 0;
  }
  return error_.empty();
}

bool ScriptPlayer::Execute(const ScriptCommand& c) {
  using Op = ScriptCommand::Op;
  switch (c.op) {
    case Op::Wait:
    case Op::WaitFrames:
    case Op::WaitState:
      return ExecuteWait(c);
    case Op::Down:
      Input::FeedTouchDown(c.finger, c.a);
      return true;
    case Op::Move:
      Input::FeedTouchMove(c.finger, c.a);
      return true;
    case Op::Up:
      Input::FeedTouchUp(c.finger);
      return true;
    case Op::Cancel:
      Input::FeedTouchCancel(c.finger);
      return true;
    case Op::TapObject:
    case Op::Tap:
      return ExecuteTap(c);
    case Op::DragObject:
    case Op::Drag:
      return ExecuteDrag(c);
    case Op::Key:
    case Op::Focus:
    case Op::Network:
    case Op::Quit:
      ExecuteEvent(c);
      return true;
  }
  return true;
}

void ScriptPlayer::LineError(const ScriptCommand& c, const std::string& message) {
  error_ = (source_.empty() ? "" : source_ + ": ") + "script line " + std::to_string(c.line) + ": " + message;
}

bool ScriptPlayer::ExecuteWait(const ScriptCommand& c) {
  using Op = ScriptCommand::Op;
  const double now = Time::timeAsDouble();
  const long frame = static_cast<long>(Time::frameCount());
  if (phase_ == 0) {
    if (c.op == Op::WaitFrames) {
      startFrame_ = frame;
    } else {
      startTime_ = now;
    }
    phase_ = 1;
  }
  // The small margin keeps floating-point rounding from costing an extra frame.
  if (c.op == Op::Wait) return now + 1e-9 >= startTime_ + c.seconds;
  // A wait of 2 frames entered at frame 10 completes at frame 12.
  if (c.op == Op::WaitFrames) return frame - startFrame_ >= c.count;
  // Tested before the timeout, so a state reached on the last frame still counts.
  if (GameStateManager::Instance()->m_gameState() == c.state) return true;
  if (now - startTime_ > c.seconds) {
    LineError(c, "timed out after " + SecondsText(c.seconds) + " s waiting for state " +
                     std::string(GameStateName(c.state)) + " (state is " +
                     std::string(GameStateName(GameStateManager::Instance()->m_gameState())) + ")");
  }
  return false;
}

bool ScriptPlayer::ExecuteTap(const ScriptCommand& c) {
  if (phase_ == 0) {
    Vec2 p = c.a;
    if (c.op == ScriptCommand::Op::TapObject && !FindObjectCenter(c.name, c.count, p)) {
      LineError(c, "no active object named or tagged '" + Printable(c.name) + "' at index " + std::to_string(c.count));
      return false;
    }
    from_ = p;
    Input::FeedTouchDown(kTapFinger, p);
    phase_ = 1;
    return false;  // lift on the next frame
  }
  // Lifts where the finger went down, even if the object has moved since.
  Input::FeedTouchUp(kTapFinger, from_);
  return true;
}

bool ScriptPlayer::ExecuteDrag(const ScriptCommand& c) {
  const double now = Time::timeAsDouble();
  const bool byPosition = c.op == ScriptCommand::Op::Drag;
  const int fingerId = byPosition ? c.finger : kTapFinger;
  if (phase_ == 0) {
    if (byPosition) {
      from_ = c.a;
      to_ = c.b;
    } else {
      if (!FindObjectCenter(c.name, c.count, from_)) {
        LineError(c,
                  "no active object named or tagged '" + Printable(c.name) + "' at index " + std::to_string(c.count));
        return false;
      }
      // Here b is an offset from the object's centre, whereas drag takes it as the end position.
      to_ = from_ + c.b;
    }
    startTime_ = now;
    Input::FeedTouchDown(fingerId, from_);
    phase_ = 1;
    return false;
  }
  // A drag from x 100 to 300 over 0.5 s has t 0.25 and x 150 after 0.125 s. A duration of 0 gives
  // t 1 without dividing.
  const double t = c.seconds > 0 ? std::min(1.0, (now - startTime_) / c.seconds) : 1.0;
  Vec2 p = from_ + (to_ - from_) * static_cast<float>(t);
  if (phase_ == 1) {
    Input::FeedTouchMove(fingerId, p);
    // The lift waits for the frame after the final move, so even a drag of 0 s takes three frames:
    // down, move, up.
    if (t >= 1.0) phase_ = 2;
    return false;
  }
  Input::FeedTouchUp(fingerId, to_);
  return true;
}

void ScriptPlayer::ExecuteEvent(const ScriptCommand& c) {
  using Op = ScriptCommand::Op;
  if (c.op == Op::Key) {
    // Any name other than back, E or A becomes S.
    Key k = c.name == "back" ? Key::Back : c.name == "E" ? Key::E : c.name == "A" ? Key::A : Key::S;
    Input::FeedKeyDown(k);
  } else if (c.op == Op::Focus) {
    Platform::FeedFocus(c.flag);
  } else if (c.op == Op::Network) {
    Network::SetOverride(c.flag);
  } else {
    quit_ = true;
    Platform::RequestQuit();
  }
}

}  // namespace tb
