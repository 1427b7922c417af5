// Text from files, made safe to use: UTF-8 checks, and one form for putting such text into a log
// line or a message (content names, keys, script words), so no file can forge or flood the log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tb {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
// `text` with every invalid sequence replaced by U+FFFD.
std::string ToValidUtf8(std::string_view text);

// `text` from a file made fit for one log line: control characters (C0, DEL, C1) as \n, \t or \xNN,
// invalid UTF-8 as U+FFFD, and cut after `maxBytes` bytes of its own with "... (N bytes)".
std::string Printable(std::string_view text, std::size_t maxBytes = 80);

}  // namespace tb
