/*
 * Turns text into a finite double with std::stod and prints seconds without padding zeros.
 */
#include "app/number_text.h"

#include <cmath>
#include <cstdio>

namespace tb {

bool ParseFiniteDouble(const std::string& text, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    // Trailing characters, as in "2.5s", or nan and inf fail, though out is already overwritten.
    return used == text.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

std::string SecondsText(double seconds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", seconds);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

}  // namespace tb
