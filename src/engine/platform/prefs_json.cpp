#include "engine/platform/prefs_json.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/text.h"

namespace tb {
namespace {

using Json = nlohmann::json;

// Builds the table straight from parser events, so the kind of each number is decided by how it is
// written and nested values are refused before anything is built for them.
class PrefsReader {
 public:
  explicit PrefsReader(PrefsTable& table) : m_table(table) {}

  const std::string& Error() const { return m_error; }

  bool null() { return Refuse("null"); }
  bool boolean(bool) { return Refuse("a boolean"); }
  bool number_integer(Json::number_integer_t value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
      return OutOfRange("an int");
    }
    return Store(static_cast<int>(value));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (value > static_cast<Json::number_unsigned_t>(std::numeric_limits<int>::max())) {
      return OutOfRange("an int");
    }
    return Store(static_cast<int>(value));
  }
  bool number_float(Json::number_float_t value, const std::string& literal) {
    // The parser turns integers too long for 64 bits into doubles; they are still written as ints.
    if (literal.find_first_of(".eE") == std::string::npos) return OutOfRange("an int");
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) {
      return OutOfRange("a float");
    }
    return Store(static_cast<float>(value));
  }
  bool string(std::string& value) { return Store(std::move(value)); }
  bool binary(Json::binary_t&) { return Refuse("binary data"); }
  bool start_object(std::size_t) {
    if (m_depth++ == 0) return true;
    return Refuse("an object");
  }
  bool key(std::string& name) {
    m_key = std::move(name);
    return true;
  }
  bool end_object() {
    --m_depth;
    return true;
  }
  bool start_array(std::size_t) { return Refuse("an array"); }
  bool end_array() { return true; }
  bool parse_error(std::size_t /*position*/, const std::string&, const nlohmann::detail::exception& ex) {
    // what() reads "[json.exception.parse_error.101] parse error at line 1, column 2: ...": the line
    // and column say where; the bracketed id means nothing to whoever opens the file.
    std::string what = ex.what();
    if (const auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos) {
      what.erase(0, close + 2);
    }
    m_error = "not valid JSON: " + Printable(what, 200);  // the last bytes read are quoted in it
    return false;
  }

 private:
  bool OutOfRange(const char* kind) {
    m_error = "member \"" + Printable(m_key) + "\" is " + kind + " outside the 32-bit range";
    return false;
  }

  bool Refuse(const char* kind) {
    if (m_depth == 0) {
      m_error = std::string("the top level is ") + kind + ", not an object";
    } else {
      m_error = "member \"" + Printable(m_key) + "\" is " + kind + "; only ints, floats and strings are stored";
    }
    return false;
  }

  bool Store(PrefValue value) {
    if (m_depth == 0) return Refuse("a single value");
    m_table.insert_or_assign(m_key, std::move(value));  // a repeated member: the last one counts
    return true;
  }

  PrefsTable& m_table;
  std::string m_error;
  std::string m_key;
  int m_depth = 0;
};

}  // namespace

std::optional<PrefsTable> ParsePrefsJson(std::string_view text, std::string* error) {
  PrefsTable table;
  PrefsReader reader(table);
  // strict: nothing but white space may follow the object.
  const bool ok = Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
  if (!ok) {
    if (error) *error = reader.Error().empty() ? "not valid JSON" : reader.Error();
    return std::nullopt;
  }
  return table;
}

std::string SerializePrefs(const PrefsTable& table) {
  Json root = Json::object();
  for (const auto& [key, value] : table) {
    if (const int* i = std::get_if<int>(&value)) {
      root[key] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      // Written as the exact double of the float, so reading it back and rounding gives the same bits;
      // the writer always adds ".0" or an exponent, which keeps the float kind.
      root[key] = std::isfinite(*f) ? static_cast<double>(*f) : 0.0;
    } else {
      root[key] = std::get<std::string>(value);
    }
  }
  return root.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tb
