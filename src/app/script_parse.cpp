// Reading a script's text into commands (see app/script.h). Kept apart from the player so the
// reader can be built and fuzzed on its own, without the engine.
#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/number_text.h"
#include "app/script.h"
#include "engine/core/text.h"
#include "flow/game_state.h"

namespace tb {
namespace {

// Turns script text into a list of commands, one per line, or into one error message that carries
// the line number. ParseScript cuts the text into lines, Words drops the comment and splits at
// whitespace, and a LineReader made for that line checks the words and fills in one ScriptCommand.
// Errors travel as strings, where empty means success. The first bad line ends the parse and
// discards the commands read so far.
constexpr double kDefaultStateTimeout = 60.0;

bool Num(const std::string& s, double& out) { return ParseFiniteDouble(s, out); }

// Counts (frames, indexes) and finger ids are whole numbers of at most this size.
constexpr double kMaxWhole = 1e9;

bool Int(const std::string& s, long& out) {
  double d = 0;
  // The size test comes before the cast because converting a double that long cannot hold is
  // undefined; 1e9 fits even a 32-bit long. Negative values pass, so callers that need a count
  // test the sign themselves.
  if (!Num(s, d) || d != std::floor(d) || std::fabs(d) > kMaxWhole) return false;
  out = static_cast<long>(d);
  return true;
}

// A whole number too large to count with, which deserves its own message rather than the usage.
bool OutOfRange(const std::string& s) {
  double d = 0;
  // Exactly 1000000000 is still in range and 1000000001 is not. A fraction such as 1.5 gives false
  // here and gets the usage message instead.
  return Num(s, d) && d == std::floor(d) && std::fabs(d) > kMaxWhole;
}

std::string RangeError(const std::string& what, const std::string& value) {
  return what + " " + value + " is out of range (at most 1000000000)";
}

// Reads the words of one command line (`w[0]` the command) into a command; each Read returns the
// error message, empty when the line is good.
class LineReader {
 public:
  // `words` must not be empty, or the unsigned subtraction wraps to a huge count; ParseScript
  // skips empty lines before it gets here.
  LineReader(const std::vector<std::string>& words, ScriptCommand& command)
      : w(words), n(words.size() - 1), c(command) {}

  // The last branch of each helper takes whatever word is left over, so a word added to a list
  // here also needs its own branch there. Otherwise it would be read as wait-state, drag,
  // drag-object or quit.
  std::string Read() {
    const std::string& op = w[0];
    if (op == "wait" || op == "wait-frames" || op == "wait-state") return ReadWait(op);
    if (op == "down" || op == "move" || op == "up" || op == "cancel" || op == "tap" || op == "drag")
      return ReadTouch(op);
    if (op == "tap-object" || op == "drag-object") return ReadObjectTouch(op);
    if (op == "key" || op == "focus" || op == "network" || op == "quit") return ReadEvent(op);
    return "unknown command '" + Printable(op) + "'";
  }

 private:
  // Does not check that the words exist: callers test `n` first and rely on || stopping there. On
  // failure `out` may be partly written.
  bool nums(std::size_t from, std::size_t count, double* out) const {
    for (std::size_t i = 0; i < count; ++i)
      if (!Num(w[from + i], out[i])) return false;
    return true;
  }
  // Screen positions and deltas become floats: a number beyond float range would be infinite.
  bool coords(std::size_t from, std::size_t count, double* out) const {
    if (!nums(from, count, out)) return false;
    for (std::size_t i = 0; i < count; ++i)
      if (std::fabs(out[i]) > FLT_MAX) return false;
    return true;
  }
  bool finger(const std::string& s) {
    long f = 0;
    if (!Int(s, f) || f < 0 || f > 63) return false;
    c.finger = static_cast<int>(f);
    return true;
  }

  std::string ReadWait(const std::string& op) {
    if (op == "wait") {
      if (n != 1 || !nums(1, 1, v) || v[0] < 0) return "wait expects SECONDS >= 0";
      c.op = ScriptCommand::Op::Wait;
      c.seconds = v[0];
    } else if (op == "wait-frames") {
      // Tested before Int, which refuses the same values and would lead to the usage message.
      if (n == 1 && OutOfRange(w[1])) return RangeError("wait-frames N", w[1]);
      if (n != 1 || !Int(w[1], c.count) || c.count < 0) return "wait-frames expects N >= 0";
      c.op = ScriptCommand::Op::WaitFrames;
    } else {
      GAME_STATE s;
      if (n < 1 || n > 2 || !ParseGameState(w[1], s)) return "wait-state expects a state name and an optional TIMEOUT";
      c.op = ScriptCommand::Op::WaitState;
      c.state = s;
      // Stands when no TIMEOUT is given. A given one must be above zero, while plain wait accepts
      // 0.
      c.seconds = kDefaultStateTimeout;
      if (n == 2 && (!nums(2, 1, v) || v[0] <= 0)) return "wait-state TIMEOUT must be seconds > 0";
      if (n == 2) c.seconds = v[0];
    }
    return {};
  }

  std::string ReadTouch(const std::string& op) {
    if (op == "down" || op == "move") {
      if (n != 3 || !finger(w[1]) || !coords(2, 2, v)) return op + " expects ID X Y";
      c.op = op == "down" ? ScriptCommand::Op::Down : ScriptCommand::Op::Move;
      c.a = {static_cast<float>(v[0]), static_cast<float>(v[1])};
    } else if (op == "up" || op == "cancel") {
      if (n != 1 || !finger(w[1])) return op + " expects ID";
      c.op = op == "up" ? ScriptCommand::Op::Up : ScriptCommand::Op::Cancel;
    } else if (op == "tap") {
      if (n != 2 || !coords(1, 2, v)) return "tap expects X Y";
      c.op = ScriptCommand::Op::Tap;
      c.a = {static_cast<float>(v[0]), static_cast<float>(v[1])};
    } else {
      // The four coordinates fill v[0] to v[3] and the seconds go to v[4]: "drag 1 10 20 30 40
      // 0.5" moves finger 1 from (10, 20) to (30, 40) in half a second. The seconds stay a double,
      // so they need no float range check.
      if (n != 6 || !finger(w[1]) || !coords(2, 4, v) || !nums(6, 1, v + 4) || v[4] < 0)
        return "drag expects ID X1 Y1 X2 Y2 SECONDS";
      c.op = ScriptCommand::Op::Drag;
      c.a = {static_cast<float>(v[0]), static_cast<float>(v[1])};
      c.b = {static_cast<float>(v[2]), static_cast<float>(v[3])};
      c.seconds = v[4];
    }
    return {};
  }

  std::string ReadObjectTouch(const std::string& op) {
    if (op == "tap-object") {
      if (n < 1 || n > 2) return "tap-object expects NAME [INDEX]";
      c.op = ScriptCommand::Op::TapObject;
      c.name = w[1];
      if (n == 2 && OutOfRange(w[2])) return RangeError("tap-object INDEX", w[2]);
      // Without INDEX, `count` keeps the value a new ScriptCommand starts with.
      if (n == 2 && (!Int(w[2], c.count) || c.count < 0)) return "tap-object INDEX must be >= 0";
    } else {
      if (n == 5 && OutOfRange(w[2])) return RangeError("drag-object INDEX", w[2]);
      if (n != 5 || !Int(w[2], c.count) || c.count < 0 || !coords(3, 2, v) || !nums(5, 1, v + 2) || v[2] < 0)
        return "drag-object expects NAME INDEX DX DY SECONDS";
      c.op = ScriptCommand::Op::DragObject;
      c.name = w[1];
      // Here `b` holds the offset DX DY, whereas drag stores its end point there.
      c.b = {static_cast<float>(v[0]), static_cast<float>(v[1])};
      c.seconds = v[2];
    }
    return {};
  }

  std::string ReadEvent(const std::string& op) {
    if (op == "key") {
      if (n != 1 || (w[1] != "back" && w[1] != "E" && w[1] != "A" && w[1] != "S")) return "key expects back, E, A or S";
      c.op = ScriptCommand::Op::Key;
      c.name = w[1];
    } else if (op == "focus") {
      if (n != 1 || (w[1] != "lost" && w[1] != "gained")) return "focus expects lost or gained";
      c.op = ScriptCommand::Op::Focus;
      // The check above leaves two possible words, so false means lost.
      c.flag = w[1] == "gained";
    } else if (op == "network") {
      if (n != 1 || (w[1] != "off" && w[1] != "on")) return "network expects off or on";
      c.op = ScriptCommand::Op::Network;
      c.flag = w[1] == "on";
    } else {
      if (n != 0) return "quit takes no arguments";
      c.op = ScriptCommand::Op::Quit;
    }
    return {};
  }

  const std::vector<std::string>& w;
  const std::size_t n;  // arguments after the command word
  ScriptCommand& c;
  // Scratch space for parsed numbers; drag needs the most, five.
  double v[6] = {};
};

// The words of a line, without its `#` comment.
std::vector<std::string> Words(std::string raw) {
  // Cuts at the first # even inside a word, so "tap 5 6#x" reads as "tap 5 6" and an object name
  // cannot contain one.
  if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
  std::istringstream ls(raw);
  std::vector<std::string> w;
  // Extraction skips all whitespace, including the carriage return that a Windows line ending
  // leaves behind.
  for (std::string t; ls >> t;) w.push_back(t);
  return w;
}

}  // namespace

ScriptParseResult ParseScript(const std::string& text) {
  ScriptParseResult r;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so the number matches the line in the
    // script.
    ++lineNo;
    const std::vector<std::string> w = Words(raw);
    if (w.empty()) continue;
    // A new command for each line, so nothing carries over from the previous one.
    ScriptCommand c;
    c.line = lineNo;
    if (std::string error = LineReader(w, c).Read(); !error.empty()) {
      r.error = "line " + std::to_string(lineNo) + ": " + error;
      r.commands.clear();
      return r;
    }
    r.commands.push_back(c);
  }
  return r;
}

}  // namespace tb
