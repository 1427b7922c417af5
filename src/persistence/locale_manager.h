// The language tables: turns text keys into the texts of the current language, loaded from the text
// resource "localization/" + language name. Static members only; main thread only. Every run starts
// in English (Init); the chosen language is written under "locale" but never read back.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/platform/system_language.h"

namespace tb {

class LocaleManager {
 public:
  static constexpr const char* STR_LOCALIZATION_KEY = "locale";
  static constexpr const char* STR_LOCALIZATION_PREFIX = "localization/";

  // Reads a text resource by resource path (slash-separated, no extension); absent when there is
  // none. Wiring, not run state: ResetAllGlobalState keeps it. nullptr restores the default loader, which
  // reads <asset root>/<path>.txt and refuses absolute paths and paths with "..".
  using TextLoader = std::function<std::optional<std::string>(const std::string& resourcePath)>;
  static void SetTextLoader(TextLoader loader);
  // The folder the default loader reads below ("assets" relative to the working folder until set).
  static void SetAssetRoot(std::filesystem::path root);

  // Once per process: maps "English" to English and loads the English table. Later calls do nothing.
  static void Init();

  // The current language's name; absent before Init. Untrimmed as written, or "English" after a
  // fallback.
  static const std::optional<std::string>& CurrentLanguage();
  // Loads the table of `language`. Absent, empty or white-space-only names change nothing. A name
  // without a resource logs "Missing locale '<name>', loading English." and loads English; when
  // English is missing too it logs "Locale Language 'English' not found!" and keeps the old table.
  static void CurrentLanguage(std::optional<std::string> language);

  // The text for `key` in the current table; "" when the key is not there (also before Init).
  static std::string GetLocalizedString(const std::string& key);

  // The language that Init's map holds for `lang`; English for every other name.
  static SystemLanguage GetSystemLanguageFromName(const std::string& lang);
  static void SetCurrentLanguage(const std::string& language);
  // Loads the language's table (by its name), then stores it under "locale" (PlayerLanguage).
  static void SetCurrentLanguage(SystemLanguage language);

  // Reads always give English. A write stores the value as an int under "locale" and flushes the store.
  static SystemLanguage PlayerLanguage();
  static void PlayerLanguage(SystemLanguage language);

  // `originalString` with every occurrence of `symbol` replaced by `value`, left to right, exact and
  // case-sensitive; replaced text is not searched again. An empty `symbol` changes nothing.
  static std::string ReplaceSymbolByValue(const std::string& originalString, const std::string& symbol,
                                          const std::string& value);

  // The whole current table and the text last loaded (absent when the last load found nothing),
  // for tests and tools.
  static const std::map<std::string, std::string>& Strings();
  static const std::optional<std::string>& CurrentLocalizationText();
  static bool IsInitialized();

 private:
  static void LoadLanguage(const std::string& language);

  static std::optional<std::string> currentLanguage;  // absent until Init
  static bool isInitialized;
  static std::map<std::string, std::string> CurrentLanguageStrings;
  static std::optional<std::string> currentLocalizationText;  // absent when the last load found nothing
  static std::map<std::string, SystemLanguage> languageMap;   // the names SetCurrentLanguage(string) knows
  static const bool resetRegistered;
};

}  // namespace tb
