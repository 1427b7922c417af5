#include "app/script.h"

#include <cmath>
#include <sstream>

#include "app/number_text.h"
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
constexpr double kDefaultStateTimeout = 60.0;

bool Num(const std::string& s, double& out) { return ParseFiniteDouble(s, out); }

bool Int(const std::string& s, long& out) {
  double d = 0;
  if (!Num(s, d) || d != std::floor(d) || std::fabs(d) > 1e9) return false;
  out = static_cast<long>(d);
  return true;
}

}  // namespace

ScriptParseResult ParseScript(const std::string& text) {
  ScriptParseResult r;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& msg) {
    r.error = "line " + std::to_string(lineNo) + ": " + msg;
    r.commands.clear();
    return r;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream ls(raw);
    std::vector<std::string> w;
    for (std::string t; ls >> t;) w.push_back(t);
    if (w.empty()) continue;
    ScriptCommand c;
    c.line = lineNo;
    const std::string& op = w[0];
    const std::size_t n = w.size() - 1;
    auto nums = [&](std::size_t from, std::size_t count, double* out) {
      for (std::size_t i = 0; i < count; ++i)
        if (!Num(w[from + i], out[i])) return false;
      return true;
    };
    auto finger = [&](const std::string& s) {
      long f = 0;
      if (!Int(s, f) || f < 0 || f > 63) return false;
      c.finger = static_cast<int>(f);
      return true;
    };
    double v[6] = {};
    if (op == "wait") {
      if (n != 1 || !nums(1, 1, v) || v[0] < 0) return fail("wait expects SECONDS >= 0");
      c.op = ScriptCommand::Op::Wait;
      c.seconds = v[0];
    } else if (op == "wait-frames") {
      if (n != 1 || !Int(w[1], c.count) || c.count < 0) return fail("wait-frames expects N >= 0");
      c.op = ScriptCommand::Op::WaitFrames;
    } else if (op == "wait-state") {
      GAME_STATE s;
      if (n < 1 || n > 2 || !ParseGameState(w[1], s)) return fail("wait-state expects a state name and an optional TIMEOUT");
      c.op = ScriptCommand::Op::WaitState;
      c.state = s;
      c.seconds = kDefaultStateTimeout;
      if (n == 2 && (!nums(2, 1, v) || v[0] <= 0)) return fail("wait-state TIMEOUT must be seconds > 0");
      if (n == 2) c.seconds = v[0];
    } else if (op == "down" || op == "move") {
      if (n != 3 || !finger(w[1]) || !nums(2, 2, v)) return fail(op + " expects ID X Y");
      c.op = op == "down" ? ScriptCommand::Op::Down : ScriptCommand::Op::Move;
      c.a = {static_cast<float>(v[0]), static_cast<float>(v[1])};
    } else if (op == "up" || op == "cancel") {
      if (n != 1 || !finger(w[1])) return fail(op + " expects ID");
      c.op = op == "up" ? ScriptCommand::Op::Up : ScriptCommand::Op::Cancel;
    } else if (op == "tap") {
      if (n != 2 || !nums(1, 2, v)) return fail("tap expects X Y");
      c.op = ScriptCommand::Op::Tap;
      c.a = {static_cast<float>(v[0]), static_cast<float>(v[1])};
    } else if (op == "drag") {
      if (n != 6 || !finger(w[1]) || !nums(2, 5, v) || v[4] < 0) return fail("drag expects ID X1 Y1 X2 Y2 SECONDS");
      c.op = ScriptCommand::Op::Drag;
      c.a = {static_cast<float>(v[0]), static_cast<float>(v[1])};
      c.b = {static_cast<float>(v[2]), static_cast<float>(v[3])};
      c.seconds = v[4];
    } else if (op == "tap-object") {
      if (n < 1 || n > 2) return fail("tap-object expects NAME [INDEX]");
      c.op = ScriptCommand::Op::TapObject;
      c.name = w[1];
      if (n == 2 && (!Int(w[2], c.count) || c.count < 0)) return fail("tap-object INDEX must be >= 0");
    } else if (op == "drag-object") {
      if (n != 5 || !Int(w[2], c.count) || c.count < 0 || !nums(3, 3, v) || v[2] < 0)
        return fail("drag-object expects NAME INDEX DX DY SECONDS");
      c.op = ScriptCommand::Op::DragObject;
      c.name = w[1];
      c.b = {static_cast<float>(v[0]), static_cast<float>(v[1])};
      c.seconds = v[2];
    } else if (op == "key") {
      if (n != 1 || (w[1] != "back" && w[1] != "E" && w[1] != "A" && w[1] != "S")) return fail("key expects back, E, A or S");
      c.op = ScriptCommand::Op::Key;
      c.name = w[1];
    } else if (op == "focus") {
      if (n != 1 || (w[1] != "lost" && w[1] != "gained")) return fail("focus expects lost or gained");
      c.op = ScriptCommand::Op::Focus;
      c.flag = w[1] == "gained";
    } else if (op == "network") {
      if (n != 1 || (w[1] != "off" && w[1] != "on")) return fail("network expects off or on");
      c.op = ScriptCommand::Op::Network;
      c.flag = w[1] == "on";
    } else if (op == "quit") {
      if (n != 0) return fail("quit takes no arguments");
      c.op = ScriptCommand::Op::Quit;
    } else {
      return fail("unknown command '" + op + "'");
    }
    r.commands.push_back(c);
  }
  return r;
}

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
    if (!Execute(c)) return error_.empty();
    ++pc_;
    phase_ = 0;
  }
  return error_.empty();
}

bool ScriptPlayer::Execute(const ScriptCommand& c) {
  using Op = ScriptCommand::Op;
  const double now = Time::timeAsDouble();
  const long frame = static_cast<long>(Time::frameCount());
  auto lineMsg = [&](const std::string& m) { error_ = "script line " + std::to_string(c.line) + ": " + m; };
  switch (c.op) {
    case Op::Wait:
      if (phase_ == 0) {
        startTime_ = now;
        phase_ = 1;
      }
      return now + 1e-9 >= startTime_ + c.seconds;
    case Op::WaitFrames:
      if (phase_ == 0) {
        startFrame_ = frame;
        phase_ = 1;
      }
      return frame - startFrame_ >= c.count;
    case Op::WaitState: {
      if (phase_ == 0) {
        startTime_ = now;
        phase_ = 1;
      }
      if (GameStateManager::Instance()->m_gameState() == c.state) return true;
      if (now - startTime_ > c.seconds) {
        lineMsg("timed out after " + std::to_string(c.seconds) + " s waiting for state " +
                std::string(GameStateName(c.state)) + " (state is " +
                std::string(GameStateName(GameStateManager::Instance()->m_gameState())) + ")");
      }
      return false;
    }
    case Op::Down: Input::FeedTouchDown(c.finger, c.a); return true;
    case Op::Move: Input::FeedTouchMove(c.finger, c.a); return true;
    case Op::Up: Input::FeedTouchUp(c.finger); return true;
    case Op::Cancel: Input::FeedTouchCancel(c.finger); return true;
    case Op::TapObject:
    case Op::Tap: {
      if (phase_ == 0) {
        Vec2 p = c.a;
        if (c.op == Op::TapObject && !FindObjectCenter(c.name, c.count, p)) {
          lineMsg("no active object named or tagged '" + c.name + "' at index " + std::to_string(c.count));
          return false;
        }
        from_ = p;
        Input::FeedTouchDown(kTapFinger, p);
        phase_ = 1;
        return false;  // lift on the next frame
      }
      Input::FeedTouchUp(kTapFinger, from_);
      return true;
    }
    case Op::DragObject:
    case Op::Drag: {
      const int fingerId = c.op == Op::Drag ? c.finger : kTapFinger;
      if (phase_ == 0) {
        if (c.op == Op::Drag) {
          from_ = c.a;
          to_ = c.b;
        } else {
          if (!FindObjectCenter(c.name, c.count, from_)) {
            lineMsg("no active object named or tagged '" + c.name + "' at index " + std::to_string(c.count));
            return false;
          }
          to_ = from_ + c.b;
        }
        startTime_ = now;
        Input::FeedTouchDown(fingerId, from_);
        phase_ = 1;
        return false;
      }
      const double t = c.seconds > 0 ? std::min(1.0, (now - startTime_) / c.seconds) : 1.0;
      Vec2 p = from_ + (to_ - from_) * static_cast<float>(t);
      if (phase_ == 1) {
        Input::FeedTouchMove(fingerId, p);
        if (t >= 1.0) phase_ = 2;
        return false;
      }
      Input::FeedTouchUp(fingerId, to_);
      return true;
    }
    case Op::Key: {
      Key k = c.name == "back" ? Key::Back : c.name == "E" ? Key::E : c.name == "A" ? Key::A : Key::S;
      Input::FeedKeyDown(k);
      return true;
    }
    case Op::Focus: Platform::FeedFocus(c.flag); return true;
    case Op::Network: Network::SetOverride(c.flag); return true;
    case Op::Quit:
      quit_ = true;
      Platform::RequestQuit();
      return true;
  }
  return true;
}

}  // namespace tb
