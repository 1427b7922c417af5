// The script reader: what each command line reads as, and the lines it refuses with their line number.
#include <gtest/gtest.h>

#include <string>

#include "app/script.h"
#include "flow/game_state.h"

namespace tb {
namespace {

using Op = ScriptCommand::Op;

TEST(ScriptParse, ReadsEachCommandWithItsLineAndSkipsCommentsAndBlankLines) {
  const auto r = ParseScript(
      "# set-up\n\nwait 0.5\nwait-state GAME_PLAY 10\ndrag 4 100 100 400 300.5 0.25   # aim\n"
      "drag-object Player_gun_controller 2 -60 -40 0.3\ntap-object LevelButton 1\nquit\n");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.commands.size(), 6u);
  EXPECT_EQ(r.commands[0].op, Op::Wait);
  EXPECT_EQ(r.commands[0].line, 3);
  EXPECT_EQ(r.commands[1].state, GAME_PLAY);
  EXPECT_EQ(r.commands[1].seconds, 10);
  const ScriptCommand& drag = r.commands[2];
  EXPECT_EQ(drag.finger, 4);
  EXPECT_EQ(drag.a.x, 100);
  // `a` is the start of the drag and `b` its end. 300.5 is exact as a float, so plain equality
  // holds.
  EXPECT_EQ(drag.b.y, 300.5f);
  EXPECT_EQ(drag.seconds, 0.25);
  // For an object, `count` holds its INDEX and `b` the offset DX DY, not a position on the screen.
  const ScriptCommand& dragObject = r.commands[3];
  EXPECT_EQ(dragObject.name, "Player_gun_controller");
  EXPECT_EQ(dragObject.count, 2);
  EXPECT_EQ(dragObject.b.x, -60);
  EXPECT_EQ(dragObject.seconds, 0.3);
  EXPECT_EQ(r.commands[4].count, 1);
  EXPECT_EQ(r.commands[5].line, 8);
}

struct BadLine {
  const char* text;
  const char* error;
};

class ScriptParseRefuses : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptParseRefuses, ALineWithItsNumberAndNoCommands) {
  const auto r = ParseScript(std::string("wait 1\n") + GetParam().text + "\nquit\n");
  EXPECT_EQ(r.error, GetParam().error);
  EXPECT_TRUE(r.commands.empty());
}

// `nan` needs a case of its own because it compares false with everything, so a plain test for
// below zero would let it pass. In `down 64 1 1` only the finger ID can be at fault. `move 1 3e38
// 4e38` sits on the edge of a float, whose largest value is about 3.4e38: the first coordinate
// fits, the second does not.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptParseRefuses,
    ::testing::Values(
        BadLine{"wait -1", "line 2: wait expects SECONDS >= 0"},
        BadLine{"wait nan", "line 2: wait expects SECONDS >= 0"},
        BadLine{"wait-frames 2.5", "line 2: wait-frames expects N >= 0"},
        BadLine{"wait-frames 99999999999999999999",
                "line 2: wait-frames N 99999999999999999999 is out of range (at most 1000000000)"},
        BadLine{"tap-object Gun 1e10", "line 2: tap-object INDEX 1e10 is out of range (at most 1000000000)"},
        BadLine{"wait-state PLAYING", "line 2: wait-state expects a state name and an optional TIMEOUT"},
        BadLine{"down 64 1 1", "line 2: down expects ID X Y"}, BadLine{"tap 1 2 3", "line 2: tap expects X Y"},
        BadLine{"key enter", "line 2: key expects back, E, A or S"}, BadLine{"jump", "line 2: unknown command 'jump'"},
        // Found by the script fuzzer: a position beyond float range read as an infinite
        // one and went on into the input queue.
        BadLine{"tap -1e119 5", "line 2: tap expects X Y"}, BadLine{"move 1 3e38 4e38", "line 2: move expects ID X Y"},
        BadLine{"drag 1 0 0 1e39 0 1", "line 2: drag expects ID X1 Y1 X2 Y2 SECONDS"},
        BadLine{"drag-object Gun 0 0 -1e300 1", "line 2: drag-object expects NAME INDEX DX DY SECONDS"}));

TEST(ScriptParse, LongWaitsStayPossible) {
  // Durations are kept as doubles: only positions must fit a float.
  const auto r = ParseScript("wait 1e300\ndrag 1 0 0 10 10 1e300\n");
  ASSERT_EQ(r.error, "");
  // 1e300 would be infinite as a float, so equality shows that the duration never passed through
  // one.
  EXPECT_EQ(r.commands[1].seconds, 1e300);
}

}  // namespace
}  // namespace tb
