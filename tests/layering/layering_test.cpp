// The dependency rule between the layers of src/, held by the includes: SDL and Emscripten headers
// only in the SDL backend, Box2D only in engine/physics, backend headers only in the backends and the
// runner, the engine (backends included) only engine headers, game code no runner header, the game
// subsystems no scene-assembly header. An include is judged by the file it names, written in either
// form and however its path is spelt ("../engine/x.h" from a game folder is engine/x.h). (The link
// holds the rest: tests_engine links every engine object without the game, and this binary every
// game object without the runner.) A failure names the file and line of each forbidden include.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/fresh_run.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

// Where a file of src/ sits in the layering; `rel` is its path below src/ with forward slashes.
enum class Layer { Engine, SdlBackend, OtherBackend, Runner, Scenes, Game };

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

Layer LayerOf(const std::string& rel) {
  if (StartsWith(rel, "engine/backends/sdl/")) return Layer::SdlBackend;
  if (StartsWith(rel, "engine/backends/")) return Layer::OtherBackend;
  if (StartsWith(rel, "engine/")) return Layer::Engine;
  if (StartsWith(rel, "app/")) return Layer::Runner;
  if (StartsWith(rel, "scenes/")) return Layer::Scenes;
  return Layer::Game;
}

bool IsEngine(Layer l) { return l == Layer::Engine || l == Layer::SdlBackend || l == Layer::OtherBackend; }

// The top folders of the real src/ (engine, app, scenes and the game subsystems): an include whose
// path starts with one of them names a project header, in either form.
const std::set<std::string>& ProjectFolders() {
  static const std::set<std::string> folders = [] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(SourceDir() / "src"))
      if (entry.is_directory()) names.insert(entry.path().filename().string());
    return names;
  }();
  return folders;
}

// The project header that `rel` includes as `written`, as its path below src/ with forward slashes;
// empty for a header from outside the project. A quoted include is looked for beside the including
// file first, as the compiler does.
std::string ProjectHeader(const fs::path& srcRoot, const std::string& rel, const std::string& written, bool angled) {
  if (!angled) {
    const fs::path beside = (fs::path(rel).parent_path() / written).lexically_normal();
    const bool relative = StartsWith(written, "./") || StartsWith(written, "../");
    if ((relative || fs::is_regular_file(srcRoot / beside)) && !beside.empty() && *beside.begin() != "..")
      return beside.generic_string();
  }
  const fs::path path = fs::path(written).lexically_normal();
  if (!path.empty() && ProjectFolders().count(path.begin()->string())) return path.generic_string();
  return "";
}

// Why `rel` may include neither the project header `header` (a path below src/) nor, when `header`
// is empty, the outside header `written`; empty if it may.
std::string Forbidden(const std::string& rel, const std::string& header, const std::string& written) {
  const Layer layer = LayerOf(rel);
  if (header.empty()) {
    if ((StartsWith(written, "SDL") || StartsWith(written, "emscripten")) && layer != Layer::SdlBackend)
      return "SDL and Emscripten headers belong to the SDL backend (src/engine/backends/sdl/)";
    if (StartsWith(written, "box2d/") && !StartsWith(rel, "engine/physics/"))
      return "Box2D is used only inside src/engine/physics/";
    return "";
  }
  if ((StartsWith(header, "engine/backends/") || header == "engine/backend.h") && layer != Layer::SdlBackend &&
      layer != Layer::OtherBackend && layer != Layer::Runner)
    return "backend headers are for the backends and the runner (src/app/) only";
  if (IsEngine(layer) && !StartsWith(header, "engine/"))
    return "the engine includes only engine headers, never game or runner code";
  if (!IsEngine(layer) && layer != Layer::Runner && StartsWith(header, "app/"))
    return "game code does not include the runner (src/app/)";
  if (layer == Layer::Game && StartsWith(header, "scenes/"))
    return "the game subsystems do not include the scene assembly (src/scenes/)";
  return "";
}

bool IsCppFile(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

// Every forbidden include below `srcRoot`, one "src/<file>:<line>: <include>: <reason>" each, sorted.
std::vector<std::string> ForbiddenIncludes(const fs::path& srcRoot) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(srcRoot)) {
    if (!entry.is_regular_file() || !IsCppFile(entry.path())) continue;
    const std::string rel = entry.path().lexically_relative(srcRoot).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      const std::string written = m[2].str();
      const std::string why = Forbidden(rel, ProjectHeader(srcRoot, rel, written, m[1].str() == "<"), written);
      if (!why.empty()) found.push_back("src/" + rel + ":" + std::to_string(number) + ": " + m[0].str() + ": " + why);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string Lines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& line : v) s += line + "\n";
  return s;
}

TEST(LayeringTest, EverySourceFileIncludesOnlyWhatItsLayerMay) {
  const std::vector<std::string> found = ForbiddenIncludes(SourceDir() / "src");
  EXPECT_TRUE(found.empty()) << "forbidden includes:\n" << Lines(found);
}

// The checker itself, on a small tree: each rule flags its case with file and line, and lets the
// includes that the layer may have pass.
TEST(LayeringTest, EachRuleFlagsItsForbiddenIncludeAndLetsTheAllowedOnesPass) {
  struct Case {
    std::string file;      // below src/
    std::string include;   // the whole include line
    std::string expected;  // part of the reason; empty when the include is allowed
  };
  const std::vector<Case> cases = {
      {"flow/a.cpp", "#include <SDL.h>", "SDL backend"},
      {"scenes/b.h", "#include <emscripten/emscripten.h>", "SDL backend"},
      {"engine/render/c.cpp", "#include <SDL_image.h>", "SDL backend"},
      {"app/d.cpp", "  #  include <SDL.h>", "SDL backend"},
      {"engine/backends/sdl/e.cpp", "#include <SDL.h>", ""},
      {"play/f.cpp", "#include <box2d/box2d.h>", "Box2D"},
      {"engine/scene/g.cpp", "#include <box2d/box2d.h>", "Box2D"},
      {"engine/physics/h.cpp", "#include <box2d/box2d.h>", ""},
      {"guns/i.cpp", "#include \"engine/backends/headless/headless_backend.h\"", "backend headers"},
      {"engine/j.cpp", "#include \"engine/backend.h\"", "backend headers"},
      {"app/k.cpp", "#include \"engine/backends/headless/headless_backend.h\"", ""},
      {"engine/backends/headless/l.cpp", "#include \"engine/backend.h\"", ""},
      {"engine/core/m.cpp", "#include \"flow/game_state.h\"", "only engine headers"},
      {"engine/backends/sdl/n.cpp", "#include \"app/options.h\"", "only engine headers"},
      {"persistence/o.cpp", "#include \"app/options.h\"", "runner"},
      {"scenes/p.cpp", "#include \"app/game_app.h\"", "runner"},
      {"targets/q.cpp", "#include \"scenes/play_scene.h\"", "scene assembly"},
      {"scenes/r.cpp", "#include \"targets/game_enemy.h\"", ""},
      {"app/s.cpp", "#include \"scenes/scenes.h\"", ""},
      {"ads/t.cpp", "#include \"engine/platform/ads.h\"", ""},
      // However the path is spelt and in either form.
      {"scoring/u.cpp", "#include \"../engine/backends/sdl/sdl_audio.h\"", "backend headers"},
      {"guns/v.cpp", "#include <engine/backends/headless/headless_backend.h>", "backend headers"},
      {"play/w.cpp", "#include \"./../app/options.h\"", "runner"},
      {"targets/x.cpp", "#include \"engine/../scenes/scenes.h\"", "scene assembly"},
      {"engine/render/y.cpp", "#include <flow/game_state.h>", "only engine headers"},
      {"flow/z.cpp", "#include \"SDL.h\"", "SDL backend"},
      {"engine/render/a1.cpp", "#include \"../core/math.h\"", ""},
      {"guns/b1.cpp", "#include <engine/core/math.h>", ""},
      {"engine/render/c1.cpp", "#include <vector>", ""},
  };
  const fs::path root = fs::temp_directory_path() / ("tarrowby-layering-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + ": " + c.include);
    fs::remove_all(root);
    fs::create_directories((root / c.file).parent_path());
    std::ofstream(root / c.file) << "// a file of the layer\n#include <vector>\n" << c.include << "\n";
    const std::vector<std::string> found = ForbiddenIncludes(root);
    if (c.expected.empty()) {
      EXPECT_TRUE(found.empty()) << Lines(found);
    } else {
      ASSERT_EQ(found.size(), 1u) << Lines(found);
      EXPECT_EQ(found[0].rfind("src/" + c.file + ":3: ", 0), 0u) << found[0];
      EXPECT_NE(found[0].find(c.expected), std::string::npos) << found[0];
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace tb::test
