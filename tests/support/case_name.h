// Names the cases of a parameterised test after the `name` field of its case table.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tb::test {

// A case's name as a test name: its words joined by '_' ("lost close, a star saved" becomes
// "lost_close_a_star_saved").
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string out;
  for (const char* p = info.param.name; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      out += *p;
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

}  // namespace tb::test
