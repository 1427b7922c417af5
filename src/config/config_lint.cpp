/*
 * Finds authoring mistakes that survive a normal parse by streaming the text through the JSON
 * library's event parser and comparing it with a static table of known keys and ranges. Linter
 * keeps a stack of frames, one for each open object or array; a key event picks the table entry
 * for its value, and the value's own event then checks the number or opens a frame with the nested
 * table. Paths are built from the same stack, so findings come out in text order.
 * LintConfigurationText runs the parser and adds a closing count when the list overflowed.
 */
#include "config/config_lint.h"

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/text.h"

namespace tb {
namespace {

struct Schema;

// What the reader does with one key: a number with a plausible range, a nested record, a list of
// records or numbers, or anything else (strings, booleans, enumerations checked elsewhere).
struct Field {
  // lo and hi count for kNumber and kNumbers, schema for kRecord and kRecords; kAny uses none of
  // them, so nothing below such a key is compared with the table.
  enum Kind { kAny, kNumber, kRecord, kRecords, kNumbers };
  const char* key;
  Kind kind = kAny;
  double lo = 0, hi = 0;
  const Schema* schema = nullptr;
};

struct Schema {
  std::vector<Field> fields;
  const Field* Find(std::string_view key) const {
    for (const Field& f : fields)
      if (key == f.key) return &f;
    return nullptr;
  }
  // Tells a miscased key from an unknown one, so that key() leaves the first kind to the reader's
  // warning.
  bool FindIgnoringCase(std::string_view key) const {
    for (const Field& f : fields) {
      const std::string_view k = f.key;
      if (k.size() != key.size()) continue;
      bool same = true;
      // tolower is undefined for negative values other than EOF, so bytes above 127 go through
      // unsigned char first.
      for (std::size_t i = 0; i < k.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(k[i])) == std::tolower(static_cast<unsigned char>(key[i]));
      if (same) return true;
    }
    return false;
  }
};

Field Any(const char* key) { return {key}; }
// Shares its name with the formatter Number(double) further down; the argument list tells them
// apart.
Field Number(const char* key, double lo, double hi) { return {key, Field::kNumber, lo, hi}; }
Field Record(const char* key, const Schema& s) { return {key, Field::kRecord, 0, 0, &s}; }
Field Records(const char* key, const Schema& s) { return {key, Field::kRecords, 0, 0, &s}; }
Field Numbers(const char* key, double lo, double hi) { return {key, Field::kNumbers, lo, hi}; }

// The ranges are wide on purpose: far beyond any content a designer would make (seconds up to an
// hour, speeds and scales a hundred times the shipped ones), so only mistakes and damage fall out.
const Schema& Root() {
  // Nested tables come before the ones that point at them, and root last. Being static, they
  // outlive the Field pointers the linter stores. Bounds are inclusive: a delay of 1 or 3600
  // passes, 0 is reported.
  static const Schema scale{{Number("X", -100, 100), Number("Y", -100, 100)}};
  static const Schema position{{Number("X", -1000, 1000), Number("Y", -1000, 1000), Number("Z", -1000, 1000)}};
  static const Schema color{{Number("R", -1, 1), Number("G", -1, 1), Number("B", -1, 1), Number("A", -1, 1)}};
  static const Schema intro{{Any("image"), Number("delay", 1, 3600), Any("hint_image"), Any("hint_text"),
                             Number("hint_pos_x", -10000, 10000), Number("hint_pos_y", -10000, 10000)}};
  static const Schema gun{{Any("Id"), Any("Type"), Any("SpritePath"), Record("Scale", scale), Any("Accessory"),
                           Any("ControlType"), Records("MixColors", color), Any("BulletIDs"), Any("ShootSoundPath"),
                           Any("HitSoundPath"), Number("TurnRate", 0, 100)}};
  static const Schema effect{{Any("EffectName"), Number("Scale", 0, 100)}};
  static const Schema effects{
      {Records("CoinsEffects", effect), Records("FunEffects", effect), Records("GifEffects", effect)}};
  static const Schema gunInLevel{{Any("GunId"), Any("BulletId"), Number("Bullet_Speed", 0, 1000), Any("Gun_Tag")}};
  static const Schema pacing{{Number("StartEnemies", 0, 1000), Number("RampTime", 0, 3600),
                              Number("RushKills", 0, 1000), Number("RushTime", 0, 3600), Number("LullTime", 0, 3600)}};
  static const Schema level{{Number("Id", 1, 10000), Any("IsLocked"), Number("LevelLimittedTime", 1, 3600),
                             Number("LeveTargetScore", 1, 100000), Records("GunInLevels", gunInLevel),
                             Number("Enemy_Speed_Rate", 0, 100), Record("Pacing", pacing)}};
  static const Schema obstacle{{Any("Id"), Any("SpritePath"), Record("Position", position), Record("Scale", scale)}};
  static const Schema background{
      {Any("Id"), Any("SpritePath"), Any("VideoPath"), Record("Scale", scale), Any("MusicPath")}};
  static const Schema enemy{{Any("Id"), Any("EnemyName"), Record("Scale", scale), Any("MoveType"),
                             Number("CategoryId", -1e6, 1e6), Number("DisplayOrder", -1e6, 1e6),
                             Number("DisplayTime", 1, 3600), Any("DisplaySoundPath"), Any("DieSoundPath"),
                             Number("Speed", 0, 100), Number("Distance", 0, 1000), Any("Axis")}};
  static const Schema spawn{{Record("Position", position), Numbers("EnemyCategoriesAvailable", -1e6, 1e6)}};
  static const Schema scene{{Any("Id"), Any("Name"), Number("NumberEnemiesDisplay", 1, 1000), Records("Enemies", enemy),
                             Records("Obstacles", obstacle), Record("Background", background),
                             Records("EnemySpawnPositions", spawn), Records("GameLevels", level)}};
  static const Schema moveType{
      {Any("Id"), Number("Speed", 0, 100), Number("Frequency", -100, 100), Number("Magnitude", -100, 100)}};
  static const Schema root{{Any("GameId"), Records("GameIntro", intro), Records("Guns", gun),
                            Record("Effects", effects), Records("Game_Scenes", scene),
                            Records("EnemyMoveTypes", moveType)}};
  return root;
}

std::string Number(double v) {
  // %g keeps six significant digits, so 3600 prints as 3600 and 1e6 as 1e+06; the 32 bytes are
  // enough for any double.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Walks the parse events once, so a file of any size costs no tree of its own.
class Linter : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<std::string> problems;
  std::size_t more = 0;

  bool null() override { return Value(nullptr); }
  bool boolean(bool) override { return Value(nullptr); }
  bool number_integer(number_integer_t v) override {
    // The exact digits are kept as text, because a double cannot hold every integer beyond 2^53.
    const std::string text = std::to_string(v);
    return Value(nullptr, static_cast<double>(v), &text);
  }
  bool number_unsigned(number_unsigned_t v) override {
    const std::string text = std::to_string(v);
    return Value(nullptr, static_cast<double>(v), &text);
  }
  bool number_float(number_float_t v, const string_t& text) override { return Value(nullptr, v, &text); }
  bool string(string_t&) override { return Value(nullptr); }
  bool binary(binary_t&) override { return Value(nullptr); }
  bool start_object(std::size_t) override {
    // The frame is filled before it is pushed, since ChildPath and Governing look at the parent on
    // top of the stack.
    Frame f;
    f.path = ChildPath();
    const Field* field = Governing();
    // An object under an unknown or kAny key gets no schema, so its keys are checked for repeats
    // but not for names.
    f.schema = m_frames.empty()                                                             ? &Root()
               : field && (field->kind == Field::kRecord || field->kind == Field::kRecords) ? field->schema
                                                                                            : nullptr;
    m_frames.push_back(std::move(f));
    return true;
  }
  bool key(string_t& k) override {
    Frame& f = m_frames.back();
    f.key = k;
    // Set anew on each key, so the value after an unknown key is not judged by its predecessor's
    // range.
    f.field = f.schema ? f.schema->Find(k) : nullptr;
    const std::string path = Join(f.path, Printable(k));
    // Compared on the raw key, not the printable form. A key given three times is reported twice.
    if (!f.keys.insert(k).second)
      Add(path + ": the key appears more than once in this object; only the last one is used");
    // A key that differs from a member only in letter case is reported by the reader already.
    if (f.schema && !f.field && !f.schema->FindIgnoringCase(k)) Add(path + ": unknown key; the game ignores it");
    return true;
  }
  bool end_object() override { return End(); }
  bool start_array(std::size_t) override {
    Frame f;
    f.path = ChildPath();
    f.array = true;
    const Field* field = Governing();
    // The array keeps the field so its elements inherit it: under MixColors the frame holds that
    // field, and each object in the list then gets the color schema.
    f.field = field && (field->kind == Field::kRecords || field->kind == Field::kNumbers) ? field : nullptr;
    m_frames.push_back(std::move(f));
    return true;
  }
  bool end_array() override { return End(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    problems.clear();  // not JSON: the reader says so
    more = 0;
    return false;
  }

 private:
  struct Frame {
    std::string path;
    bool array = false;
    std::size_t index = 0;
    const Schema* schema = nullptr;  // objects: their members, when known
    const Field* field = nullptr;    // objects: the member of the current key; arrays: what they hold
    std::string key;
    std::set<std::string> keys;
  };

  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }

  // The path of the value about to start, counting it in its array.
  std::string ChildPath() {
    if (m_frames.empty()) return {};
    Frame& f = m_frames.back();
    // Advances the counter, so ChildPath has to run exactly once for each value in an array: the
    // first gets [0], the next [1].
    if (f.array) return f.path + "[" + std::to_string(f.index++) + "]";
    return Join(f.path, Printable(f.key));
  }
  // The field that describes the value about to start: for an array element, an element of it.
  const Field* Governing() const {
    if (m_frames.empty()) return nullptr;
    return m_frames.back().field;
  }

  bool Value(std::nullptr_t) {
    // Called for its counting alone: without it the 5000 in [null, 5000] would be reported at [0]
    // instead of [1].
    ChildPath();
    return true;
  }
  bool Value(std::nullptr_t, double v, const std::string* text) {
    const Field* field = Governing();
    const std::string path = ChildPath();
    // Written as a negated in-range test so that a NaN would count as outside too.
    if (field && (field->kind == Field::kNumber || field->kind == Field::kNumbers) &&
        !(v >= field->lo && v <= field->hi))
      Add(path + ": " + (text ? *text : Number(v)) + " is outside the plausible range " + Number(field->lo) + " to " +
          Number(field->hi));
    return true;
  }
  bool End() {
    m_frames.pop_back();
    return true;
  }
  void Add(std::string problem) {
    // With 53 findings and a limit of 50, problems holds the first 50 and more ends at 3.
    if (problems.size() < kConfigLintListed) {
      problems.push_back(std::move(problem));
    } else {
      ++more;
    }
  }

  std::vector<Frame> m_frames;
};

}  // namespace

std::vector<std::string> LintConfigurationText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Linter linter;
  // The final false lets the parser stop after the first complete value without complaining about
  // text behind it. The result can be ignored because parse_error has already emptied the linter.
  nlohmann::json::sax_parse(text.begin(), text.end(), &linter, nlohmann::json::input_format_t::json, false);
  std::vector<std::string> out = std::move(linter.problems);
  if (linter.more > 0) out.push_back("and " + std::to_string(linter.more) + " more problems of these kinds");
  return out;
}

}  // namespace tb
