/*
 * Setting a language name runs one path: the loader fetches the raw text, ParseLocaleText splits
 * it into keys and texts, faults are logged in groups, and the finished table replaces the old one
 * whole. Lookups then read that table until the next load. A name without a resource falls back
 * once to English. The loader and asset root sit in function-local statics apart from the run
 * state, so both must be set before Init if they are to affect the first load.
 */
#include "persistence/locale_manager.h"

#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/core/text.h"
#include "engine/platform/file_read.h"
#include "engine/platform/prefs.h"
#include "persistence/locale_text.h"

namespace tb {
namespace {

std::filesystem::path& AssetRoot() {
  static std::filesystem::path root = "assets";
  return root;
}

// Content names a resource by path; it must not reach outside the asset root.
bool IsSafeResourcePath(std::string_view path) {
  // A leading '/' must go because joining an absolute path with operator/ would discard the asset
  // root; an embedded NUL would end the name early in system calls.
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
  // Compares whole segments, so "a/../b" is refused while "a..b" passes. For "a/b" the segments
  // are [0,1) and [2,3); start then becomes 4, past the size of 3, and the loop ends. A trailing
  // slash yields one empty last segment, which is harmless.
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> ReadTextAsset(const std::string& resourcePath) {
  if (!IsSafeResourcePath(resourcePath)) {
    Log::Error(Printable(resourcePath) + ": refusing a resource path outside the asset root");
    return std::nullopt;
  }
  // The extension is appended, not replaced, so a dot inside a resource name survives: "a.b"
  // becomes "a.b.txt".
  const std::filesystem::path file = AssetRoot() / (resourcePath + ".txt");
  // Read with plain system calls, so a failing card gives a logged error, never an exception that
  // would cut the start-up short. A resource larger than any language's texts is refused.
  std::string text;
  std::string why;
  switch (ReadWholeFile(file, kMaxContentFileBytes, text, why)) {
    case FileRead::kOk:
      return text;
    // Absence is not logged here, since the CurrentLanguage setter reports it and tries English.
    case FileRead::kMissing:
    case FileRead::kNotAFile:
      return std::nullopt;
    default:
      Log::Error(file.string() + ": cannot read the text resource (" + why + ")");
      return std::nullopt;
  }
}

// A key from a language file, quoted and escaped for a log line.
std::string Key(const std::string& key) { return "'" + Printable(key) + "'"; }

// The first few of `items` as `show` writes them, the rest counted: "2, 4, 5" or "1, 2, ... 10 and 15 more".
template <class T, class Show>
std::string Listed(const std::vector<T>& items, Show show) {
  constexpr std::size_t kListed = 10;
  std::string out;
  // `show` has to return a std::string, because the separator in front of it is a plain character
  // pointer.
  for (std::size_t i = 0; i < items.size() && i < kListed; ++i) out += (i ? ", " : "") + show(items[i]);
  if (items.size() > kListed) out += " and " + std::to_string(items.size() - kListed) + " more";
  return out;
}

// Built on first use, so it exists whichever static initializer asks for it first.
LocaleManager::TextLoader& Loader() {
  static LocaleManager::TextLoader loader = ReadTextAsset;
  return loader;
}

}  // namespace

std::optional<std::string> LocaleManager::currentLanguage;
bool LocaleManager::isInitialized = false;
std::map<std::string, std::string> LocaleManager::CurrentLanguageStrings;
std::optional<std::string> LocaleManager::currentLocalizationText;
std::map<std::string, SystemLanguage> LocaleManager::languageMap;

void LocaleManager::SetTextLoader(TextLoader loader) {
  // An empty function is swapped for the default, so Loader() can be called without a check;
  // calling an empty std::function throws.
  Loader() = loader ? std::move(loader) : TextLoader(ReadTextAsset);
}

void LocaleManager::SetAssetRoot(std::filesystem::path root) { AssetRoot() = std::move(root); }

void LocaleManager::Init() {
  // The flag is set even when the English load fails, so a later Init does not retry. A language
  // chosen before the first Init is replaced by English.
  if (isInitialized) return;
  languageMap.insert_or_assign(SystemLanguageName(SystemLanguage::English), SystemLanguage::English);
  CurrentLanguage(SystemLanguageName(SystemLanguage::English));
  isInitialized = true;
}

const std::optional<std::string>& LocaleManager::CurrentLanguage() { return currentLanguage; }

// Taken by value, so passing the result of the CurrentLanguage getter works although the member is
// overwritten below.
void LocaleManager::CurrentLanguage(std::optional<std::string> language) {
  // Trimming serves only this emptiness test; the name is looked up with its spaces.
  if (!language || TrimWhiteSpace(*language).empty()) return;
  currentLanguage = std::move(*language);
  currentLocalizationText = Loader()(STR_LOCALIZATION_PREFIX + *currentLanguage);
  if (!currentLocalizationText) {
    Log::Warning("Missing locale '" + Printable(*currentLanguage) + "', loading English.");
    currentLanguage = SystemLanguageName(SystemLanguage::English);
    currentLocalizationText = Loader()(STR_LOCALIZATION_PREFIX + *currentLanguage);
  }
  // Reached with no text only after the English attempt failed too, so the current name already
  // reads "English" here, whatever table is still held.
  if (!currentLocalizationText) {
    Log::Error("Locale Language '" + Printable(*currentLanguage) + "' not found!");
    return;  // the table of the language loaded before stays
  }
  LocaleText parsed = ParseLocaleText(*currentLocalizationText);
  // One line per kind of fault for the whole file, keys escaped: an author sees where to look, and
  // no file can flood or forge the log.
  const std::string where = STR_LOCALIZATION_PREFIX + Printable(*currentLanguage);
  if (!parsed.duplicateKeys.empty()) {
    const bool many = parsed.duplicateKeys.size() > 1;
    Log::Warning(where + (many ? ": keys " : ": key ") + Listed(parsed.duplicateKeys, Key) +
                 (many ? " are defined more than once; the first definition of each is used"
                       : " is defined more than once; the first definition is used"));
  }
  const std::string cutTo = std::to_string(kMaxLocaleTextBytes);
  // Each entry pairs a key with the byte length its text had before the cut.
  if (parsed.cutTexts.size() == 1) {
    Log::Warning(where + ": the text of key " + Key(parsed.cutTexts[0].first) + " is " +
                 std::to_string(parsed.cutTexts[0].second) + " bytes; cut to " + cutTo);
  } else if (!parsed.cutTexts.empty()) {
    Log::Warning(
        where + ": the texts of keys " +
        Listed(parsed.cutTexts,
               [](const auto& cut) { return Key(cut.first) + " (" + std::to_string(cut.second) + " bytes)"; }) +
        " are longer than " + cutTo + " bytes; each is cut to " + cutTo);
  }
  if (!parsed.skippedLines.empty()) {
    const bool many = parsed.skippedLines.size() > 1;
    Log::Warning(where + (many ? ": lines " : ": line ") +
                 Listed(parsed.skippedLines, [](int line) { return std::to_string(line); }) +
                 (many ? " have" : " has") + " no tab or '=' between key and text; skipped");
  }
  // Replaces the table instead of merging, so a key missing from the new language does not keep
  // its old text.
  CurrentLanguageStrings = std::move(parsed.strings);
}

std::string LocaleManager::GetLocalizedString(const std::string& key) {
  // Uses find because operator[] would insert an empty entry for each unknown key.
  auto it = CurrentLanguageStrings.find(key);
  return it == CurrentLanguageStrings.end() ? std::string() : it->second;
}

SystemLanguage LocaleManager::GetSystemLanguageFromName(const std::string& lang) {
  auto it = languageMap.find(lang);
  return it == languageMap.end() ? SystemLanguage::English : it->second;
}

void LocaleManager::SetCurrentLanguage(const std::string& language) {
  // The map holds just "English" after Init, so a name such as "French" ends up loading and
  // storing English here; the enum overload does reach other languages.
  SetCurrentLanguage(GetSystemLanguageFromName(language));
}

void LocaleManager::SetCurrentLanguage(SystemLanguage language) {
  CurrentLanguage(SystemLanguageName(language));
  // Stores the requested language even when its table was missing and English was loaded instead.
  PlayerLanguage(language);
}

SystemLanguage LocaleManager::PlayerLanguage() { return SystemLanguage::English; }

void LocaleManager::PlayerLanguage(SystemLanguage language) {
  Prefs::SetInt(STR_LOCALIZATION_KEY, static_cast<int>(language));
  Prefs::Flush();
}

std::string LocaleManager::ReplaceSymbolByValue(const std::string& originalString, const std::string& symbol,
                                                const std::string& value) {
  // An empty symbol would match at `from` without advancing it, and the loop would never end.
  if (symbol.empty()) return originalString;
  std::string out;
  out.reserve(originalString.size());
  std::size_t from = 0;
  // With "aXbX", symbol "X" and value "XX", the matches are at 1 and 3 and `from` moves to 2, then
  // 4, giving "aXXbXX". Searching only the original keeps an inserted value from matching again.
  for (std::size_t at = originalString.find(symbol); at != std::string::npos; at = originalString.find(symbol, from)) {
    out.append(originalString, from, at - from);
    out += value;
    from = at + symbol.size();
  }
  out.append(originalString, from, std::string::npos);
  return out;
}

// Returns the live table: a later load or reset changes what the reference shows, so copy what
// must last.
const std::map<std::string, std::string>& LocaleManager::Strings() { return CurrentLanguageStrings; }
const std::optional<std::string>& LocaleManager::CurrentLocalizationText() { return currentLocalizationText; }
bool LocaleManager::IsInitialized() { return isInitialized; }

// Run state only; the loader and the asset root are wiring and stay.
const bool LocaleManager::resetRegistered = RegisterOnce([] {
  // Returns everything to the state before Init; clearing the flag is what lets the next Init load
  // English again.
  currentLanguage.reset();
  isInitialized = false;
  CurrentLanguageStrings.clear();
  currentLocalizationText.reset();
  languageMap.clear();
});

}  // namespace tb
