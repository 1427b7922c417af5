// Strict number parsing for command-line options and script lines: the whole text must be the
// number, and it must be finite.
#pragma once

#include <string>

namespace tb {

bool ParseFiniteDouble(const std::string& text, double& out);

}  // namespace tb
