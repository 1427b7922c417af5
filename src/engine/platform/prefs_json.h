// The on-disk form of the preference store: one JSON object whose members are 32-bit ints, 32-bit
// floats or strings. Pure text <-> table conversion, no files, so the reader can be fuzzed alone.
// ParsePrefsJson accepts nothing else: any other value kind rejects the whole text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tb {

// Ints and floats are distinct kinds: 1 and 1.0 are different values.
using PrefValue = std::variant<int, float, std::string>;
using PrefsTable = std::map<std::string, PrefValue, std::less<>>;

// Reads a whole preference file. On failure returns nothing and, when `error` is given, sets it to
// one line saying what is wrong and where (byte offset or member name). A number written with a
// fraction or exponent ("1.0", "1e3") is a float; one without is an int and must fit 32 bits; a float
// must fit a 32-bit float (it is rounded to the nearest one).
std::optional<PrefsTable> ParsePrefsJson(std::string_view text, std::string* error = nullptr);

// Writes `table` so that ParsePrefsJson gives it back unchanged, float bits and kinds included
// (floats always carry a fraction or exponent). Keys are sorted. Invalid UTF-8 in a key or string is
// written as U+FFFD. Floats must be finite: a NaN or infinity is written as 0.0 (Prefs refuses them).
std::string SerializePrefs(const PrefsTable& table);

}  // namespace tb
