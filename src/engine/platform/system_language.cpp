/*
 * Converts the platform's languages to and from their text names, and works out the user's
 * language from the environment. Two constant tables are scanned from the top: one serves both
 * directions of the name conversion, the other maps lowercase codes to languages. Detection picks
 * a single environment string and hands it to the locale parser, which lowercases it and splits it
 * into a code and a remainder. Chinese is decided before the code table, because its script or
 * region selects the value. Nothing is cached, so each detection reads the environment again.
 */
#include "engine/platform/system_language.h"

#include <cstdlib>
#include <utility>

namespace tb {
namespace {

// One row per language, read in both directions. Texts must stay distinct, since the first match
// wins. "Unknown" has its own row, so that name parses to a value and not to nothing.
constexpr std::pair<SystemLanguage, const char*> kNames[] = {
    {SystemLanguage::Afrikaans, "Afrikaans"},
    {SystemLanguage::Arabic, "Arabic"},
    {SystemLanguage::Basque, "Basque"},
    {SystemLanguage::Belarusian, "Belarusian"},
    {SystemLanguage::Bulgarian, "Bulgarian"},
    {SystemLanguage::Catalan, "Catalan"},
    {SystemLanguage::Chinese, "Chinese"},
    {SystemLanguage::Czech, "Czech"},
    {SystemLanguage::Danish, "Danish"},
    {SystemLanguage::Dutch, "Dutch"},
    {SystemLanguage::English, "English"},
    {SystemLanguage::Estonian, "Estonian"},
    {SystemLanguage::Faroese, "Faroese"},
    {SystemLanguage::Finnish, "Finnish"},
    {SystemLanguage::French, "French"},
    {SystemLanguage::German, "German"},
    {SystemLanguage::Greek, "Greek"},
    {SystemLanguage::Hebrew, "Hebrew"},
    {SystemLanguage::Hindi, "Hindi"},
    {SystemLanguage::Hungarian, "Hungarian"},
    {SystemLanguage::Icelandic, "Icelandic"},
    {SystemLanguage::Indonesian, "Indonesian"},
    {SystemLanguage::Italian, "Italian"},
    {SystemLanguage::Japanese, "Japanese"},
    {SystemLanguage::Korean, "Korean"},
    {SystemLanguage::Latvian, "Latvian"},
    {SystemLanguage::Lithuanian, "Lithuanian"},
    {SystemLanguage::Malay, "Malay"},
    {SystemLanguage::Norwegian, "Norwegian"},
    {SystemLanguage::Persian, "Persian"},
    {SystemLanguage::Polish, "Polish"},
    {SystemLanguage::Portuguese, "Portuguese"},
    {SystemLanguage::Romanian, "Romanian"},
    {SystemLanguage::Russian, "Russian"},
    {SystemLanguage::SerboCroatian, "SerboCroatian"},
    {SystemLanguage::Slovak, "Slovak"},
    {SystemLanguage::Slovenian, "Slovenian"},
    {SystemLanguage::Spanish, "Spanish"},
    {SystemLanguage::Swedish, "Swedish"},
    {SystemLanguage::Thai, "Thai"},
    {SystemLanguage::Turkish, "Turkish"},
    {SystemLanguage::Ukrainian, "Ukrainian"},
    {SystemLanguage::Vietnamese, "Vietnamese"},
    {SystemLanguage::ChineseSimplified, "ChineseSimplified"},
    {SystemLanguage::ChineseTraditional, "ChineseTraditional"},
    {SystemLanguage::Unknown, "Unknown"},
};

// ISO 639-1 codes (and the three-letter ones locales use where there is no two-letter code).
constexpr std::pair<std::string_view, SystemLanguage> kCodes[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},        {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian},    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"zh", SystemLanguage::Chinese},       {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},       {"et", SystemLanguage::Estonian},
    {"fo", SystemLanguage::Faroese},       {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},         {"he", SystemLanguage::Hebrew},
    {"iw", SystemLanguage::Hebrew},        {"hi", SystemLanguage::Hindi},         {"hu", SystemLanguage::Hungarian},
    {"is", SystemLanguage::Icelandic},     {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},      {"ko", SystemLanguage::Korean},
    {"lv", SystemLanguage::Latvian},       {"lt", SystemLanguage::Lithuanian},    {"ms", SystemLanguage::Malay},
    {"no", SystemLanguage::Norwegian},     {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},
    {"fa", SystemLanguage::Persian},       {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},       {"sh", SystemLanguage::SerboCroatian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},     {"es", SystemLanguage::Spanish},
    {"sv", SystemLanguage::Swedish},       {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
};

// Maps only ASCII letters, whatever the process's C locale is; std::tolower would depend on it.
// Other bytes pass through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

}  // namespace

std::string SystemLanguageName(SystemLanguage language) {
  for (const auto& [value, name] : kNames) {
    if (value == language) return name;
  }
  // Reached only by a value with no row, such as a stored number 99 cast to the enumeration.
  return "Unknown";
}

std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name) {
  for (const auto& [value, text] : kNames) {
    if (name == text) return value;
  }
  return std::nullopt;
}

SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
  // "ll_CC.codeset@modifier" or a tag "ll-Script-CC": the language, then the rest for Chinese.
  const std::string lower = LowerCopy(locale.substr(0, locale.find_first_of(".@")));
  // "zh-Hant-TW" is "zh-hant-tw" by now: the cut is 2, the code "zh" and the rest "hant-tw". With
  // no separator the cut is npos, and the code is the whole text.
  const std::size_t cut = lower.find_first_of("_-");
  const std::string code = lower.substr(0, cut);
  // The npos test matters: npos + 1 wraps to 0, so a bare "zh" would get "zh" as its rest and be
  // taken for simplified Chinese.
  const std::string rest = cut == std::string::npos ? std::string() : lower.substr(cut + 1);
  if (code == "zh") {
    if (rest.empty()) return SystemLanguage::Chinese;
    // The script is matched as a prefix because a region may follow it; regions must match whole.
    // "zh_HK" is traditional by region, while "zh-Hans-HK" leaves "hans-hk", which matches none of
    // these and is simplified.
    if (rest.starts_with("hant") || rest == "tw" || rest == "hk" || rest == "mo") {
      return SystemLanguage::ChineseTraditional;
    }
    return SystemLanguage::ChineseSimplified;  // hans, cn, sg and every other region
  }
  // The whole code must match, so "eng" does not count as "en". An empty code matches no row.
  for (const auto& [text, value] : kCodes) {
    if (code == text) return value;
  }
  return SystemLanguage::Unknown;  // also "c" and "posix"
}

SystemLanguage DetectSystemLanguage() {
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    const std::string_view all(list);
    // Without a colon, find gives npos and the entire list is the first entry; "vi:en" gives "vi".
    const std::string_view first = all.substr(0, all.find(':'));
    // A list that starts with a colon has an empty first entry and falls through to the variables
    // below. An unrecognised first entry gives Unknown at once; later entries are not tried.
    if (!first.empty()) return SystemLanguageFromLocale(first);
  }
  // This is the POSIX precedence: LC_ALL overrides the category, which overrides LANG. The first
  // non-empty value settles the answer, even when it is "C" and reads as Unknown.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) return SystemLanguageFromLocale(value);
  }
  return SystemLanguage::Unknown;
}

}  // namespace tb
