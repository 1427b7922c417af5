/*
 * Packs a save stream and the preferences into one JSON text, and unpacks such a text into content
 * ready to import. The binary save travels as base64, the preferences as a nested object in the
 * store's own form. Reading works from the outside in: size, JSON, format name, version, save
 * stream, then preferences, and the first check that fails decides the fault reported. The star
 * counts and the game lookup run on the tidied tree that a successful read leaves in the content.
 */
#include "persistence/progress_file.h"

#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/core/text.h"
#include "persistence/nrbf_reader.h"
#include "persistence/nrbf_writer.h"
#include "persistence/save_repair.h"

namespace tb {
namespace {

using Json = nlohmann::json;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters of six bits each. The casts through unsigned char matter
// where char is signed: a byte of 0x80 or more would otherwise extend its sign over the other
// bytes in `v`.
std::string ToBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[v >> 18 & 63];
    out += kBase64[v >> 12 & 63];
    out += kBase64[v >> 6 & 63];
    out += kBase64[v & 63];
  }
  // One byte left over gives two characters and "==", two give three and "=". For "M" (0x4D), `v`
  // is 0x4D0000, whose top six-bit groups are 19 and 16: "TQ==".
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kBase64[v >> 18 & 63];
    out += kBase64[v >> 12 & 63];
    out += i + 1 < bytes.size() ? kBase64[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// The inverse of kBase64. '=' gives -1 like any other foreign character, so padding is accepted
// only where FromBase64 has counted it.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict: whole groups of four, padding only at the end. False on any other text.
bool FromBase64(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // A '=' in the third place counts only if the fourth is one too; "TQ=A" therefore has pad 0
    // and fails at the '='. For "TQ==" pad is 2: the last two digits are taken as 0 and only the
    // first byte, 0x4D, is kept.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int d = k >= 4 - static_cast<std::size_t>(pad) ? 0 : Base64Value(text[i + k]);
      if (d < 0) return false;
      v = v << 6 | static_cast<std::uint32_t>(d);
    }
    out += static_cast<char>(v >> 16 & 0xff);
    if (pad < 2) out += static_cast<char>(v >> 8 & 0xff);
    if (pad < 1) out += static_cast<char>(v & 0xff);
  }
  return true;
}

bool Fail(ProgressReadError& error, ProgressFault fault, std::string detail) {
  error.fault = fault;
  error.detail = std::move(detail);
  return false;
}

}  // namespace

int ProgressContent::TotalStars() const {
  int total = 0;
  for (const auto& game : tree.savedGames)
    if (game && game->starEarned > 0) total += game->starEarned;
  return total;
}

// Adds up every entry with this id, should there be several. 0 can mean no such game as well as no
// stars.
int ProgressContent::StarsOf(const std::string& gameId) const {
  int total = 0;
  for (const auto& game : tree.savedGames)
    if (game && game->id == gameId && game->starEarned > 0) total += game->starEarned;
  return total;
}

// A tree without entries, or with null ones only, gives false: there must be at least one other
// game.
bool ProgressContent::HoldsOnlyOtherGames(const std::string& gameId) const {
  bool any = false;
  for (const auto& game : tree.savedGames) {
    if (!game) continue;
    if (game->id == gameId) return false;
    any = true;
  }
  return any;
}

std::string WriteProgressFile(const std::string& saveBytes, const PrefsTable& prefs) {
  // Json objects keep their keys sorted, so "format" is written first whatever the order of these
  // assignments. ReadProgressFile relies on that to recognise a truncated file.
  Json root = Json::object();
  root["format"] = kProgressFormat;
  root["version"] = kProgressVersion;
  root["save"] = ToBase64(saveBytes);
  // The store's own text, so the kinds (int or float) and the float bits come back as they were.
  root["prefs"] = Json::parse(SerializePrefs(prefs));
  return root.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace) + "\n";
}

// `out` is assigned only after the last check, so a failed read leaves it as it was.
bool ReadProgressFile(std::string_view text, ProgressContent& out, ProgressReadError& error) {
  if (text.size() > kMaxProgressFileBytes)
    return Fail(error, ProgressFault::kTooLarge, "larger than " + std::to_string(kMaxProgressFileBytes) + " bytes");
  Json root;
  try {
    root = Json::parse(text);
  } catch (const std::exception& e) {
    // A file of ours cut short still names the format near its start.
    const bool ours = text.find(std::string("\"") + kProgressFormat + "\"") != std::string_view::npos;
    return Fail(error, ours ? ProgressFault::kDamaged : ProgressFault::kForeign,
                "not JSON: " + Printable(e.what(), 160));
  }
  if (!root.is_object()) return Fail(error, ProgressFault::kForeign, "not a JSON object");
  const auto format = root.find("format");
  if (format == root.end() || !format->is_string() || format->get<std::string>() != kProgressFormat)
    return Fail(error, ProgressFault::kForeign, std::string("format: not \"") + kProgressFormat + "\"");
  const auto version = root.find("version");
  // A version written as 1.0 parses as a float and is refused here.
  if (version == root.end() || !version->is_number_integer())
    return Fail(error, ProgressFault::kDamaged, "version: expected an integer");
  // Positive numbers read as unsigned; one past the signed range is newer all the same.
  const bool newer = version->is_number_unsigned() ? version->get<std::uint64_t>() > kProgressVersion
                                                   : version->get<std::int64_t>() > kProgressVersion;
  if (newer) return Fail(error, ProgressFault::kNewer, "version " + version->dump() + " is newer than this game reads");
  // The newer check has already turned away large unsigned values, so the conversion to a signed
  // number cannot wrap.
  if (version->get<std::int64_t>() != kProgressVersion)
    return Fail(error, ProgressFault::kDamaged, "version " + version->dump() + " was never written");

  const auto save = root.find("save");
  if (save == root.end() || !save->is_string()) return Fail(error, ProgressFault::kDamaged, "save: expected a string");
  std::string bytes;
  if (!FromBase64(save->get_ref<const std::string&>(), bytes))
    return Fail(error, ProgressFault::kDamaged, "save: not base64");
  // The save file's own checks, as a start makes them.
  GameSave read;
  NrbfReadError streamError;
  if (!ReadSaveStream({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, read, streamError))
    return Fail(error, ProgressFault::kDamaged, "save: " + streamError.ToString());
  SaveRepairNotes notes;
  GameSave tidy = TidySaveTree(read, notes);
  std::vector<std::uint8_t> again;
  std::string why;
  // `again` is thrown away; only whether the tidied tree can be written and read back counts.
  if (!WriteReadableSaveStream(tidy, again, why))
    return Fail(error, ProgressFault::kDamaged,
                "save: written back, it would not make a file the game can read (" + why + ")");

  const auto prefs = root.find("prefs");
  if (prefs == root.end() || !prefs->is_object())
    return Fail(error, ProgressFault::kDamaged, "prefs: expected an object");
  for (const auto& [key, value] : prefs->items())
    if (!value.is_number() && !value.is_string())
      return Fail(error, ProgressFault::kDamaged, "prefs." + Printable(key) + ": expected a number or a string");
  std::string prefsError;
  // This dump uses the strict handler, which throws on invalid UTF-8, but Json::parse has already
  // refused any text containing it.
  std::optional<PrefsTable> table = ParsePrefsJson(prefs->dump(), &prefsError);
  if (!table) return Fail(error, ProgressFault::kDamaged, "prefs: " + prefsError);

  // The save bytes are kept as decoded, not as rewritten from the tidied tree, so `saveBytes` and
  // `tree` may differ where tidying changed something.
  out.saveBytes = std::move(bytes);
  out.tree = std::move(tidy);
  out.prefs = std::move(*table);
  return true;
}

}  // namespace tb
