/*
 * Turns one language's UTF-8 text into a table of keys and texts. The text is split into views of
 * its lines, each line is cut at its first separator, both halves are trimmed, and the value has
 * its escapes expanded before the length limit is applied. Splitting and trimming copy nothing,
 * and line numbers are recovered from the position of a view inside the text, so the caller's
 * buffer must stay alive for the whole parse.
 */
#include "persistence/locale_text.h"

namespace tb {
namespace {

bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// UTF-8 forms of the non-ASCII white space characters.
constexpr std::string_view kUnicodeSpaces[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Length of the white space character that `text` starts with (front) or ends with (back), or 0.
std::size_t SpaceAt(std::string_view text, bool front) {
  // The trim loops run until this returns 0, so empty text has to end them; front() and back() are
  // also undefined on an empty view.
  if (text.empty()) return 0;
  if (IsAsciiSpace(static_cast<unsigned char>(front ? text.front() : text.back()))) return 1;
  auto matches = [&](std::string_view space) { return front ? text.starts_with(space) : text.ends_with(space); };
  for (std::string_view space : kUnicodeSpaces) {
    if (matches(space)) return space.size();
  }
  return 0;
}

// The backslash itself has no escape: two backslashes and an "n" give one backslash and a line
// break. A backslash at the very end is copied as it is.
std::string ExpandLineBreaks(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string_view> SplitLocaleLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  // Ends the current line at `end` and moves both the scan and the next line's start past the
  // break.
  auto cut = [&](std::size_t end, std::size_t breakLength) {
    if (end > start) lines.push_back(text.substr(start, end - start));
    i = end + breakLength;
    start = i;
  };
  while (i < text.size()) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("\r\n") || rest.starts_with("\n\r")) {
      cut(i, 2);
    } else if (rest.front() == '\n') {
      cut(i, 1);
    } else {
      ++i;
    }
  }
  if (text.size() > start) lines.push_back(text.substr(start));
  return lines;
}

std::string_view TrimWhiteSpace(std::string_view text) {
  while (std::size_t n = SpaceAt(text, true)) text.remove_prefix(n);
  while (std::size_t n = SpaceAt(text, false)) text.remove_suffix(n);
  return text;
}

LocaleText ParseLocaleText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  LocaleText result;
  int lineNumber = 1;
  std::size_t counted = 0;  // line feeds before this offset are in lineNumber
  for (std::string_view line : SplitLocaleLines(text)) {
    const std::size_t separator = line.find_first_of("\t=");
    if (separator == std::string_view::npos) {
      if (TrimWhiteSpace(line).empty()) continue;
      // Dropped empty lines leave no trace in the split result, so the number comes from the
      // view's offset in `text`.
      const auto start = static_cast<std::size_t>(line.data() - text.data());
      // Continues from the previous skipped line, so no byte is counted twice. In "a=1\n\nbad" the
      // last line starts at offset 5 after two line feeds and gets number 3.
      for (; counted < start; ++counted) lineNumber += text[counted] == '\n';
      result.skippedLines.push_back(lineNumber);
      continue;
    }
    std::string key(TrimWhiteSpace(line.substr(0, separator)));
    std::string value = ExpandLineBreaks(TrimWhiteSpace(line.substr(separator + 1)));
    if (value.size() > kMaxLocaleTextBytes) {
      // value[cut] is the first byte dropped. If a three-byte character starts at 2047, byte 2048
      // continues it, so the cut moves back to 2047.
      std::size_t cut = kMaxLocaleTextBytes;
      while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
      result.cutTexts.emplace_back(key, value.size());
      value.resize(cut);
    }
    // emplace copies `key`, so it is still whole when a failed insert moves it to the duplicates.
    if (!result.strings.emplace(key, std::move(value)).second) result.duplicateKeys.push_back(std::move(key));
  }
  return result;
}

}  // namespace tb
