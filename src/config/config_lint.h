// Checks of the configuration text for authors, beyond what the reader and the content checks see:
// a key given twice in one object (the reader keeps the last silently), keys that match no member
// (ignored by the game, so almost always a mistake or leftover), and numbers far outside what any
// real content uses (a speed of 3e38 passes every type check and breaks play). Used by
// `tarrowby check-config`. Each problem is "<json path>: <what>", paths as the reader writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tb {

// At most this many problems are listed; the rest are counted in one last line.
inline constexpr std::size_t kConfigLintListed = 50;

// Nothing for text that is not JSON (the reader reports that).
std::vector<std::string> LintConfigurationText(std::string_view text);

}  // namespace tb
