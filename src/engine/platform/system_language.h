// The platform's enumeration of user languages. The numbers are stored (the "locale" preference), so
// existing values never change; English is 10. A language's text name is its English name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tb {

enum class SystemLanguage : int {
  Afrikaans = 0,
  Arabic = 1,
  Basque = 2,
  Belarusian = 3,
  Bulgarian = 4,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Estonian = 11,
  Faroese = 12,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Hindi = 18,
  Hungarian = 19,
  Icelandic = 20,
  Indonesian = 21,
  Italian = 22,
  Japanese = 23,
  Korean = 24,
  Latvian = 25,
  Lithuanian = 26,
  Malay = 27,
  Norwegian = 28,
  Persian = 29,
  Polish = 30,
  Portuguese = 31,
  Romanian = 32,
  Russian = 33,
  SerboCroatian = 34,
  Slovak = 35,
  Slovenian = 36,
  Spanish = 37,
  Swedish = 38,
  Thai = 39,
  Turkish = 40,
  Ukrainian = 41,
  Vietnamese = 42,
  ChineseSimplified = 43,
  ChineseTraditional = 44,
  Unknown = 45,
};

// "English" for English, "Unknown" for Unknown; never empty.
std::string SystemLanguageName(SystemLanguage language);
// The language whose name is exactly `name` (case-sensitive), or nothing.
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name);

// The language of a POSIX locale or language tag such as "vi_VN.UTF-8", "pt-BR", "zh_TW" or "en";
// Unknown for "C", "POSIX", an empty text and languages not in the list.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

// The user's language on desktop: the first entry of LANGUAGE (a colon-separated list), else
// LC_ALL, else LC_MESSAGES, else LANG, the first one that is set and not empty, read with
// SystemLanguageFromLocale. Unknown when none is set.
SystemLanguage DetectSystemLanguage();

}  // namespace tb
