/*
 * Turns the argument list into an Options value in one pass from left to right, starting from the
 * defaults. The first bad argument ends the parse with a message in error and no options; when an
 * option is repeated, the later value wins. No setting is applied and no file is opened here: main
 * and GameApp::Boot act on the result.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>

#include "app/number_text.h"
#include "engine/platform/ads.h"

namespace tb {
namespace {

// Succeeds only when from_chars consumes the whole text: empty input, a leading space or plus
// sign, trailing characters and overflow fail. For "12x" out already holds 12 when false comes
// back, so callers must not use it then.
bool ParseLong(const std::string& s, long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

// The adjacent literals form one string with static storage, so callers need not free it. The
// subcommands named first are dispatched by main before ParseOptions runs.
const char* UsageText() {
  return "usage: tarrowby [options]\n"
         "       tarrowby check-config FILE [--assets DIR]\n"
         "       tarrowby save dump FILE\n"
         "       tarrowby save write JSON FILE\n"
         "       tarrowby simulate --level SCENE:LEVEL [--runs N] [--accuracy P] ...\n"
         "       tarrowby simulate --curve [--accuracies P,P,...] [--runs N] ...\n"
         "       tarrowby soak [LEVELS] [--seed N] ...   (soak --help for its options)\n"
         "options:\n"
         "  --headless            no window, no sound device\n"
         "  --frames N            stop after N frames\n"
         "  --fixed-dt S          seconds per frame (default 1/60; headless always uses it)\n"
         "  --seed N              random seed\n"
         "  --data-dir DIR        folder for the save file and settings\n"
         "                        (default: $XDG_DATA_HOME/tarrowby, else ~/.local/share/tarrowby)\n"
         "  --assets DIR          asset root (default: assets beside the binary)\n"
         "  --script FILE         timed touches and keys to play (format: docs/COMMAND_LINE.md)\n"
         "  --trace FILE          write one JSON event per line\n"
         "  --screenshot FILE     write a PNG of the last frame (needs a window: not with --headless)\n"
         "  --offline             act as if there were no network\n"
         "  --ads MODE            local ads: ready, none, no-content, fail, skip, finish\n"
         "  --cheat               every level lasts 10 s\n"
         "  --dev-keys            developer keys: E, A and S show an ad at any moment\n"
         "  --fullscreen          desktop: full-screen window\n"
         "  --window WxH          window size (default 1280x720)\n"
         "The window needs a display; without one, use --headless (or SDL_VIDEODRIVER=offscreen).\n"
         "Files: the save is save_file.save in the data folder, written when a level is first completed\n"
         "(there is none before); the settings are prefs.json beside it. docs/COMMAND_LINE.md describes\n"
         "the data folder, the JSON of 'save write' and the script format.\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  auto need = [&](std::size_t& i, const std::string& name, std::string& value) {
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return false;
    }
    // Stepping i here makes the loop's own increment pass over the value. The next argument is
    // taken as it stands, even one that begins with dashes.
    value = args[++i];
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--cheat") {
      o.cheat = true;
    } else if (a == "--dev-keys") {
      o.devKeys = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument later in the list gives its error instead of
      // the usage text.
      o.help = true;
    } else if (a == "--frames") {
      if (!need(i, a, v)) return std::nullopt;
      // Zero is accepted and runs no frames; negatives are refused because a negative count means
      // no limit.
      if (!ParseLong(v, o.frames) || o.frames < 0) {
        error = "--frames expects a whole number >= 0, got '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--fixed-dt") {
      if (!need(i, a, v)) return std::nullopt;
      if (!ParseFiniteDouble(v, o.fixedDt) || o.fixedDt <= 0 || o.fixedDt > 1) {
        error = "--fixed-dt expects seconds in (0, 1], got '" + v + "'";
        return std::nullopt;
      }
      o.fixedDtGiven = true;
    } else if (a == "--seed") {
      if (!need(i, a, v)) return std::nullopt;
      long s = 0;
      if (!ParseLong(v, s) || s < 0) {
        error = "--seed expects a whole number >= 0, got '" + v + "'";
        return std::nullopt;
      }
      // The value was read as a long, so the largest seed is the largest long. seedGiven lets an
      // explicit 0 differ from no seed, for which Boot uses a default.
      o.seed = static_cast<unsigned long long>(s);
      o.seedGiven = true;
    } else if (a == "--data-dir") {
      if (!need(i, a, o.dataDir)) return std::nullopt;
    } else if (a == "--assets") {
      if (!need(i, a, o.assetsDir)) return std::nullopt;
    } else if (a == "--script") {
      if (!need(i, a, o.scriptFile)) return std::nullopt;
    } else if (a == "--trace") {
      if (!need(i, a, o.traceFile)) return std::nullopt;
    } else if (a == "--screenshot") {
      if (!need(i, a, o.screenshotFile)) return std::nullopt;
    } else if (a == "--ads") {
      if (!need(i, a, v)) return std::nullopt;
      LocalAdsMode m;
      if (!ParseLocalAdsMode(v, m)) {
        error = "--ads expects ready, none, no-content, fail, skip or finish, got '" + v + "'";
        return std::nullopt;
      }
      // m only proves that the word is known; the text is stored, and Boot parses it again.
      o.adsMode = v;
    } else if (a == "--window") {
      if (!need(i, a, v)) return std::nullopt;
      auto x = v.find('x');
      long w = 0, h = 0;
      // For "800x600", x is 3 and the parts are "800" and "600"; "800x600x2" fails on its second
      // part. The limits are tested while w and h are still long, so the casts to int below cannot
      // lose digits.
      if (x == std::string::npos || !ParseLong(v.substr(0, x), w) || !ParseLong(v.substr(x + 1), h) || w < 64 ||
          h < 64 || w > 16384 || h > 16384) {
        error = "--window expects WIDTHxHEIGHT (64..16384), got '" + v + "'";
        return std::nullopt;
      }
      o.windowWidth = static_cast<int>(w);
      o.windowHeight = static_cast<int>(h);
      o.windowGiven = true;
    } else {
      error = "unknown option '" + a + "' (try --help)";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace tb
