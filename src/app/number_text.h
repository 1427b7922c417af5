// Strict number parsing for command-line options and script lines: the whole text must be the
// number, and it must be finite.
#pragma once

#include <string>

namespace tb {

bool ParseFiniteDouble(const std::string& text, double& out);

// A number of seconds for a message, with no more digits than it has (up to milliseconds):
// "30", "2.5", "0.125".
std::string SecondsText(double seconds);

}  // namespace tb
