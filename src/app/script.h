// Scripted input for headless runs and bug reports: one command a line, `#` starts a comment.
//   wait SECONDS | wait-frames N | wait-state STATE [TIMEOUT]
//   down ID X Y | move ID X Y | up ID | cancel ID | tap X Y | drag ID X1 Y1 X2 Y2 SECONDS
//   tap-object NAME [INDEX] | drag-object NAME INDEX DX DY SECONDS
//   key back|E|A|S | focus lost|gained | network off|on | quit
// Positions are screen pixels, origin bottom left. Input enters through the same path as real
// touches, so a scripted tap is handled exactly like a finger.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace tb {

struct ScriptCommand {
  enum class Op {
    Wait,
    WaitFrames,
    WaitState,
    Down,
    Move,
    Up,
    Cancel,
    Tap,
    Drag,
    TapObject,
    DragObject,
    Key,
    Focus,
    Network,
    Quit
  } op = Op::Wait;
  int line = 0;
  double seconds = 0;  // wait, drag duration, wait-state timeout
  long count = 0;      // wait-frames, object index
  int finger = 0;
  Vec2 a{}, b{};      // positions or drag delta
  int state = 0;      // wait-state
  std::string name;   // object name or tag, key name
  bool flag = false;  // focus gained / network on
};

struct ScriptParseResult {
  std::vector<ScriptCommand> commands;
  std::string error;  // "line 3: ..." when the script is malformed
};

ScriptParseResult ParseScript(const std::string& text);

// Plays a parsed script, one frame at a time, before each engine step.
class ScriptPlayer {
 public:
  // `source` names the script in messages (its file), "" for none.
  explicit ScriptPlayer(std::vector<ScriptCommand> commands, std::string source = {})
      : commands_(std::move(commands)), source_(std::move(source)) {}
  // Feeds this frame's input; returns false when the script failed (message in error()).
  bool BeforeFrame();
  bool finished() const { return pc_ >= commands_.size() && phase_ == 0; }
  bool quitRequested() const { return quit_; }
  const std::string& error() const { return error_; }

 private:
  bool Execute(const ScriptCommand& c);  // true when the command is complete
  // The commands by kind; each returns true when the command is complete.
  bool ExecuteWait(const ScriptCommand& c);
  bool ExecuteTap(const ScriptCommand& c);
  bool ExecuteDrag(const ScriptCommand& c);
  void ExecuteEvent(const ScriptCommand& c);  // key, focus, network, quit: complete at once
  void LineError(const ScriptCommand& c, const std::string& message);
  bool FindObjectCenter(const std::string& name, long index, Vec2& out);

  std::vector<ScriptCommand> commands_;
  std::string source_;
  std::size_t pc_ = 0;
  int phase_ = 0;  // progress inside the current command
  double startTime_ = 0;
  long startFrame_ = 0;
  Vec2 from_{}, to_{};
  bool quit_ = false;
  std::string error_;
};

}  // namespace tb
