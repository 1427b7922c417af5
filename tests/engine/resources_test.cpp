#include "engine/resources/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/score.h"
#include "engine/platform/file_read.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

class ResourcesTest : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    root_ = dataDir() / "assets";
    std::filesystem::create_directories(root_ / "Json");
    std::filesystem::create_directories(root_ / "Material");
    std::ofstream(root_ / "Json" / "hello.json") << "{\"a\":1}";
    std::ofstream(root_ / "Material" / "Line.json") << "{\"color\":[1,0.5,0,0.25]}";
    std::ofstream(dataDir() / "secret.txt") << "outside";
    Resources::SetRoot(root_);
  }
  std::filesystem::path root_;
};

TEST_F(ResourcesTest, PathsOutsideTheAssetRootAreRefused) {
  struct Case {
    const char* path;
    bool safe;
  };
  const Case cases[] = {
      {"Json/hello", true},   {"Sprites/a/b", true}, {"", false},
      {"/etc/passwd", false}, {"../secret", false},  {"Json/../../secret", false},
      {"Json/..", false},     {"C:/windows", false}, {"\\server\\share", false},
      {"a/..b/c", true},  // a name that merely starts with dots is fine
  };
  for (const Case& c : cases) EXPECT_EQ(Resources::IsSafePath(c.path), c.safe) << c.path;
  EXPECT_FALSE(Resources::LoadText("../secret"));
  EXPECT_FALSE(Resources::LoadText((dataDir() / "secret").string()));
  EXPECT_GE(Log::CountAtLeast(LogLevel::Error), 2);
}

TEST_F(ResourcesTest, LoadsAndCachesByResourcePath) {
  auto text = Resources::LoadText("Json/hello");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "{\"a\":1}");
  auto m = Resources::LoadMaterial("Material/Line");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->color, (Rgba{1, 0.5f, 0, 0.25f}));
  EXPECT_EQ(Resources::LoadMaterial("Material/Line"), m);
  Resources::Unload("Material/Line");
  EXPECT_NE(Resources::LoadMaterial("Material/Line"), nullptr);
}

TEST_F(ResourcesTest, AMissingResourceIsAbsentAndLoggedOnce) {
  EXPECT_EQ(Resources::LoadSprite("Sprites/none"), nullptr);
  EXPECT_EQ(Resources::LoadSprite("Sprites/none"), nullptr);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 1);
}

TEST_F(ResourcesTest, ShippedSpritesDecodeAtOneHundredPixelsPerUnit) {
  Resources::SetRoot(test::SourceDir() / "assets");
  auto all = Resources::LoadAllSprites("Sprites/Quillmark/Background");
  ASSERT_FALSE(all.empty()) << "the shipped backgrounds are missing or none decodes";
  for (const auto& s : all) {
    EXPECT_GT(s->width, 0);
    EXPECT_EQ(s->rgba.size(), static_cast<std::size_t>(s->width) * s->height * 4);
    EXPECT_FLOAT_EQ(s->size().x, s->width / 100.f);
  }
}

TEST_F(ResourcesTest, WithoutPixelDecodingASpriteHasItsSizeAndNoPixels) {
  Resources::SetRoot(test::SourceDir() / "assets");
  const std::string path = "Sprites/Quillmark/Logo/logo_screen";
  auto decoded = Resources::LoadSprite(path);
  ASSERT_TRUE(decoded);
  Resources::Unload(path);
  Resources::SetDecodePixels(false);
  auto sized = Resources::LoadSprite(path);
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->width, decoded->width);
  EXPECT_EQ(sized->height, decoded->height);
  EXPECT_TRUE(sized->rgba.empty());
  // A damaged file is still refused by its header.
  std::ofstream(root_ / "broken.png") << "not a picture";
  Resources::SetRoot(root_);
  EXPECT_EQ(Resources::LoadSprite("broken"), nullptr);
  // A reset decodes again, and drops the cache unless told to keep it.
  ResetAllGlobalState();
  EXPECT_TRUE(Resources::decodePixels());
  EXPECT_EQ(Resources::cachedCount(), 0u);
}

TEST_F(ResourcesTest, AKeptCacheSurvivesAResetAndIsDroppedOnceNoLongerKept) {
  auto m = Resources::LoadMaterial("Material/Line");
  Resources::SetKeepAcrossResets(true);
  ResetAllGlobalState();
  Resources::SetRoot(root_);
  EXPECT_EQ(Resources::LoadMaterial("Material/Line"), m) << "the same object, not read again";
  Resources::SetKeepAcrossResets(false);
  ResetAllGlobalState();
  EXPECT_EQ(Resources::cachedCount(), 0u);
}

TEST_F(ResourcesTest, WarmUpLoadsCompleteOnALaterFrame) {
  auto req = Resources::LoadAsync("Material/Line");
  EXPECT_FALSE(req->isDone);
  Step();
  EXPECT_TRUE(req->isDone);
}

// A WAV file: a format chunk (mono, 22050 Hz, 16-bit), then `chunks` as they stand (the test's own
// chunks, damaged or not), then `data` bytes of samples declared as `declared` bytes.
std::string Wave(const std::string& chunks, std::uint32_t data, std::uint32_t declared) {
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string body = "WAVE";
  body += "fmt " + le32(16) + std::string{1, 0, 1, 0} + le32(22050) + le32(44100) + std::string{2, 0, 16, 0};
  body += chunks;
  body += "data" + le32(declared) + std::string(data, '\0');
  return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// The reader walks a WAV's chunks by the lengths they give: a length that would wrap the walk back
// onto itself (0xFFFFFFF7 and above), or that runs past the end, is damage, reported once, and the
// clip still loads with what could be read; a sound level never waits on it.
TEST_F(ResourcesTest, ADamagedWaveLoadsAtOnceAndIsReportedOnce) {
  struct Case {
    const char* name;
    std::string bytes;
    float length;        // seconds
    const char* damage;  // in the warning, or null for none
  };
  const std::string list = std::string("LIST") + std::string{4, 0, 0, 0} + "abcd";
  auto chunk = [](std::uint32_t len) {
    return std::string("junk") + std::string{char(len), char(len >> 8), char(len >> 16), char(len >> 24)};
  };
  const Case cases[] = {
      {"good", Wave(list, 44100, 44100), 1.f, nullptr},
      {"wraps_f7", Wave(chunk(0xFFFFFFF7u), 44100, 44100), 0.f, "a chunk at byte 36 runs past the end of the file"},
      {"wraps_ff", Wave(chunk(0xFFFFFFFFu), 44100, 44100), 0.f, "a chunk at byte 36 runs past the end of the file"},
      {"wraps_fe", Wave(chunk(0xFFFFFFFEu), 44100, 44100), 0.f, "a chunk at byte 36 runs past the end of the file"},
      {"cut_short", Wave(list, 22050, 88200), 0.5f, "the sample data at byte 48 is cut short: 22050 of 88200 bytes"},
      {"not_sound", "RIFX1234", 0.f, "neither a WAV (RIFF/WAVE) nor an OGG file"},
  };
  std::filesystem::create_directories(root_ / "Sounds");
  for (const Case& c : cases) {
    std::ofstream(root_ / "Sounds" / (std::string(c.name) + ".wav"), std::ios::binary) << c.bytes;
    Log::ClearCaptured();
    for (int twice = 0; twice < 2; ++twice) {
      Resources::Unload(std::string("Sounds/") + c.name);
      auto clip = Resources::LoadAudioClip(std::string("Sounds/") + c.name);
      ASSERT_NE(clip, nullptr) << c.name;
      EXPECT_FLOAT_EQ(clip->length, c.length) << c.name;
    }
    if (!c.damage) {
      EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0) << c.name;
      continue;
    }
    ASSERT_EQ(Log::Captured().size(), 1u) << c.name;
    EXPECT_EQ(Log::Captured()[0].text, std::string("audio clip 'Sounds/") + c.name + "' is damaged: " + c.damage);
  }
}

// Parsing JSON costs many times the size of the text: a content file larger than its kind's limit is
// refused before it is parsed, with the limit in the message, and one at the limit still loads.
TEST_F(ResourcesTest, AContentFileLargerThanItsLimitIsRefusedBeforeItIsParsed) {
  const std::string score =
      R"({"format":"tarrowby-score","version":1,"rate":22050,"samples":22050,"patches":[],"events":[],"post":[]})";
  struct Case {
    const char* path;  // resource path, and the file with `ext`
    const char* ext;
    std::string text;  // padded with spaces to the limit
    std::size_t limit;
    std::function<bool(const std::string&)> load;  // true when it loaded
  };
  const Case cases[] = {
      {"Json/big", ".json", "{\"a\":1}", kMaxContentFileBytes,
       [](const std::string& p) { return Resources::LoadText(p).has_value(); }},
      {"Material/big", ".json", "{\"color\":[1,1,1,1]}", kMaxContentFileBytes,
       [](const std::string& p) { return Resources::LoadMaterial(p) != nullptr; }},
      {"Music/big", ".score", score, kScoreMaxFileBytes,
       [](const std::string& p) { return Resources::LoadAudioClip(p) != nullptr; }},
  };
  std::filesystem::create_directories(root_ / "Music");
  for (const Case& c : cases) {
    for (std::size_t size : {c.limit, c.limit + 1}) {
      SCOPED_TRACE(std::string(c.path) + " of " + std::to_string(size) + " bytes");
      std::string text = c.text;
      text.resize(size, ' ');
      std::ofstream(root_ / (std::string(c.path) + c.ext), std::ios::binary) << text;
      Resources::Unload(c.path);
      Log::ClearCaptured();
      const bool loaded = c.load(c.path);
      EXPECT_EQ(loaded, size == c.limit);
      if (size > c.limit) {
        ASSERT_FALSE(Log::Captured().empty());
        EXPECT_NE(Log::Captured()[0].text.find("larger than " + std::to_string(c.limit) + " bytes"), std::string::npos)
            << Log::Captured()[0].text;
        if (std::string(c.ext) == ".json") {
          EXPECT_EQ(Log::Captured().size(), 1u) << "it is there: not reported missing";
        }
      }
    }
  }
}

// A warm-up of an animation of large pictures decodes them over several frames, not all in the
// first one (a slow phone would freeze for all of them), and ends with the whole animation kept.
TEST_F(ResourcesTest, AnAnimationWarmsUpAPictureAtATime) {
  const auto png = test::SourceDir() / "assets/Sprites/Quillmark/Background/background_level_02.png";
  ASSERT_TRUE(std::filesystem::exists(png));
  std::filesystem::create_directories(root_ / "Sprites" / "big");
  std::filesystem::create_directories(root_ / "Animation");
  for (int i = 0; i < 4; ++i)
    std::filesystem::copy_file(png, root_ / "Sprites" / "big" / ("frame_" + std::to_string(i) + ".png"));
  std::ofstream(root_ / "Animation/big.json")
      << R"({"frames":["Sprites/big/frame_0","Sprites/big/frame_1","Sprites/big/frame_2","Sprites/big/frame_3"]})";
  auto warmUp = Resources::LoadAsync("Animation/big");
  Step();
  EXPECT_FALSE(warmUp->isDone) << "four full-screen pictures decoded in one frame";
  int frames = 1;
  while (!warmUp->isDone && frames < 10) {
    Step();
    ++frames;
  }
  EXPECT_TRUE(warmUp->isDone);
  EXPECT_GE(frames, 3);
  auto anim = Resources::LoadAnimation("Animation/big");
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->frames.size(), 4u);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0);
}

// A warm-up of a file still downloading waits for it and loads it once it is in, without a warning.
TEST_F(ResourcesTest, AWarmUpOfAResourceOnItsWayWaitsForIt) {
  bool onItsWay = true;
  Resources::SetArrivingCheck([&](const std::string& path) { return onItsWay && path == "Music/late"; });
  auto req = Resources::LoadAsync("Music/late");
  Step(5);
  EXPECT_FALSE(req->isDone);
  std::filesystem::create_directories(root_ / "Music");  // the package arrives
  std::ofstream(root_ / "Music" / "late.score")
      << R"({"format":"tarrowby-score","version":1,"rate":22050,"samples":22050,"patches":[],"events":[],"post":[]})";
  onItsWay = false;
  Step();
  EXPECT_TRUE(req->isDone);
  auto clip = Resources::LoadAudioClip("Music/late");
  ASSERT_NE(clip, nullptr);
  EXPECT_FLOAT_EQ(clip->length, 1.f);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0);
}

// On the web a large effect picture may still be downloading when it is first asked for: it loads
// as absent without a warning, an animation waiting for a frame is not kept, and once the file is
// in the same loads succeed.
TEST_F(ResourcesTest, AResourceOnItsWayLoadsLaterWithoutAWarning) {
  const auto png = test::SourceDir() / "assets/Sprites/Quillmark/UI/star_icon.png";
  ASSERT_TRUE(std::filesystem::exists(png));
  std::filesystem::create_directories(root_ / "Sprites" / "fx");
  std::filesystem::create_directories(root_ / "Animation");
  std::filesystem::copy_file(png, root_ / "Sprites/fx/frame_0.png");
  std::ofstream(root_ / "Animation/fx.json")
      << R"({"frames":["Sprites/fx/frame_0","Sprites/fx/frame_1"],"fps":8,"loop":true})";
  bool onItsWay = true;
  std::vector<std::string> asked;
  Resources::SetArrivingCheck([&](const std::string& path) {
    asked.push_back(path);
    return onItsWay && path == "Sprites/fx/frame_1";
  });

  EXPECT_EQ(Resources::LoadSprite("Sprites/fx/frame_1"), nullptr);
  EXPECT_EQ(Resources::LoadAnimation("Animation/fx"), nullptr) << "not kept while a frame is on its way";
  auto warmUp = Resources::LoadAsync("Animation/fx");
  Step();
  EXPECT_TRUE(warmUp->isDone);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0) << "a file on its way is not reported missing";
  EXPECT_FALSE(asked.empty());

  std::filesystem::copy_file(png, root_ / "Sprites/fx/frame_1.png");  // the package arrives
  onItsWay = false;
  auto anim = Resources::LoadAnimation("Animation/fx");
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->frames.size(), 2u);
  EXPECT_EQ(Resources::LoadAnimation("Animation/fx"), anim) << "the complete animation is kept";

  EXPECT_EQ(Resources::LoadSprite("Sprites/fx/never"), nullptr);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 1) << "a file not on its way is still reported";
}

// A screen warms up the next screen's pictures: every picture below a folder (its subfolders too),
// a few a frame, held by the requests past the unloading between scenes, so the next screen reads
// none of them again. A picture that is not there is left to the screen that shows it to report.
TEST_F(ResourcesTest, AFolderWarmUpDecodesItsPicturesAheadAndHoldsThemPastUnloading) {
  const auto png = test::SourceDir() / "assets/Sprites/Quillmark/UI/star_icon.png";
  ASSERT_TRUE(std::filesystem::exists(png));
  std::filesystem::create_directories(root_ / "Sprites/ui/panels");
  for (const char* f : {"Sprites/ui/b.png", "Sprites/ui/a.png", "Sprites/ui/panels/c.png"})
    std::filesystem::copy_file(png, root_ / f);
  std::ofstream(root_ / "Sprites/ui/notes.txt") << "not a picture";

  auto warmUps = Resources::LoadFolderAsync("Sprites/ui");
  std::vector<std::string> paths;
  for (const auto& r : warmUps) paths.push_back(r->path);
  EXPECT_EQ(paths, (std::vector<std::string>{"Sprites/ui/a", "Sprites/ui/b", "Sprites/ui/panels/c"}));
  EXPECT_TRUE(Resources::LoadFolderAsync("Sprites/none").empty());
  EXPECT_EQ(Resources::LoadSpriteAsync("Sprites/ui/missing"), nullptr);
  ASSERT_NE(Resources::LoadSpriteAsync("Sprites/ui/a"), nullptr);

  Step(10);
  for (const auto& r : warmUps) EXPECT_TRUE(r->isDone && r->asset) << r->path;
  const std::size_t read = Resources::picturesRead();
  EXPECT_EQ(read, 3u) << "each picture read once";
  Resources::UnloadUnusedAssets();  // a scene is loaded: what nothing holds goes
  for (const char* p : {"Sprites/ui/a", "Sprites/ui/b", "Sprites/ui/panels/c"}) {
    auto sprite = Resources::LoadSprite(p);
    ASSERT_NE(sprite, nullptr);
    EXPECT_FALSE(sprite->rgba.empty());
  }
  EXPECT_EQ(Resources::picturesRead(), read) << "the next screen found them decoded";
  warmUps.clear();
  Resources::UnloadUnusedAssets();
  Resources::LoadSprite("Sprites/ui/a");
  EXPECT_EQ(Resources::picturesRead(), read + 1) << "let go with the requests";
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0);

  // A folder is listed once while all content is in, and afresh while content still arrives.
  std::filesystem::copy_file(png, root_ / "Sprites/ui/d.png");
  EXPECT_EQ(Resources::LoadFolderAsync("Sprites/ui").size(), 3u) << "listed when all content was in";
  bool allIn = false;
  Resources::SetQuietChecks(nullptr, nullptr, [&allIn] { return allIn; });
  EXPECT_EQ(Resources::LoadFolderAsync("Sprites/ui").size(), 4u) << "content arriving: listed again";
  std::filesystem::copy_file(png, root_ / "Sprites/ui/e.png");
  allIn = true;
  EXPECT_EQ(Resources::LoadFolderAsync("Sprites/ui").size(), 5u) << "a listing made while arriving was not kept";
  std::filesystem::remove(root_ / "Sprites/ui/e.png");
  EXPECT_EQ(Resources::LoadFolderAsync("Sprites/ui").size(), 5u);
  Resources::SetRoot(root_);
  EXPECT_EQ(Resources::LoadFolderAsync("Sprites/ui").size(), 4u) << "a new root is listed anew";
}

}  // namespace
}  // namespace tb
