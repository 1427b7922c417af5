// Reader of one language's text resource: lines of key and value separated by the first tab or "=".
// Pure text -> table, no files, so it can be fuzzed alone. Never fails: lines it cannot read add
// nothing. Text is UTF-8; a byte-order mark at the start is skipped.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tb {

// The longest text one key may have, in bytes. The game's texts are a line or two on a label; a
// longer one is cut (at a character boundary) so a damaged or hostile resource cannot stall the
// text layout for minutes.
inline constexpr std::size_t kMaxLocaleTextBytes = 2048;

struct LocaleText {
  std::map<std::string, std::string> strings;                 // key -> text
  std::vector<std::string> duplicateKeys;                     // keys defined again later; the first line counts
  std::vector<int> skippedLines;                              // 1-based numbers of non-blank lines without a separator
  std::vector<std::pair<std::string, std::size_t>> cutTexts;  // key and original length of each text cut
};

// Splits at every "\r\n", "\n\r" and "\n" (tried in that order at each position) and drops empty
// lines. A lone "\r" is no break. The views point into `text`.
std::vector<std::string_view> SplitLocaleLines(std::string_view text);

// Drops white space at both ends: ASCII tab, line feed, vertical tab, form feed, carriage return and
// space, and the UTF-8 forms of the Unicode space and line/paragraph separators (U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::string_view TrimWhiteSpace(std::string_view text);

// Each line with a tab or "=": key = the trimmed text before the first of them (may be empty),
// value = the trimmed rest of the line (may hold more tabs and "="), in which every backslash
// followed by "n" becomes "\r\n". Lines without a separator are skipped (blank ones silently, the
// others listed in skippedLines, counted by line feeds from 1). No comment syntax. A text longer than
// kMaxLocaleTextBytes is cut to it and listed in cutTexts.
LocaleText ParseLocaleText(std::string_view text);

}  // namespace tb
