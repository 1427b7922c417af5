#include "engine/resources/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace tb
