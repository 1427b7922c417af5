// Drawing the DrawList with SDL's software renderer into a memory surface, read back pixel by
// pixel: world-to-pixel mapping, rotation, flips, tint and alpha, lines, UI fill, text alignment,
// the text cache, texture lifetime, pictures freed once uploaded and drawn again from their files,
// and the backend's own frame and screenshot.
#ifdef TARROWBY_HAS_SDL
#include "engine/backends/sdl/sdl_draw.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/backends/sdl/sdl_backend.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/engine.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"

namespace tb {
namespace {

struct Px {
  int r, g, b;
};

// A sprite whose left half is one colour and right half another (100 pixels per world unit).
std::shared_ptr<Sprite> TwoColourSprite(int w, int h, Px left, Px right) {
  auto s = std::make_shared<Sprite>();
  s->path = "test/two_colour";
  s->width = w;
  s->height = h;
  s->rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Px c = x < w / 2 ? left : right;
      unsigned char* p = &s->rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<unsigned char>(c.r);
      p[1] = static_cast<unsigned char>(c.g);
      p[2] = static_cast<unsigned char>(c.b);
      p[3] = 255;
    }
  return s;
}

std::string FontFile() {
  for (std::filesystem::path p : {std::filesystem::path(TB_BINARY_DIR) / "DejaVuSans.ttf",
                                  std::filesystem::path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")})
    if (std::filesystem::exists(p)) return p.string();
  return {};
}

bool Near(Px a, Px b, int tolerance = 8) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

constexpr Px kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

// 200x100 pixels, camera size 5: 10 pixels per world unit, world (0,0) at pixel (100,50).
class SdlDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGlobalState();
    ASSERT_EQ(TTF_Init(), 0);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
    drawer_ = std::make_unique<SdlDrawer>(renderer_, FontFile());
  }
  void TearDown() override {
    drawer_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    TTF_Quit();
    ResetAllGlobalState();
  }

  void Draw(const std::vector<DrawItem>& items) {
    drawer_->Draw(items, FrameView{kW, kH, 5.f, {0, 0, -10}, {0, 0, 0, 1}});
  }

  Px At(int x, int y) const {
    const auto* p = static_cast<const unsigned char*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
  // Columns with any non-black pixel inside rows y0..y1: {first, last}, or {-1, -1}.
  std::pair<int, int> InkColumns(int y0, int y1) const {
    int first = -1, last = -1;
    for (int x = 0; x < kW; ++x)
      for (int y = y0; y <= y1; ++y)
        if (!Near(At(x, y), kBlack, 40)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }

  static DrawItem SpriteItem(const Sprite* s, Vec3 pos, Vec2 size) {
    DrawItem d;
    d.kind = DrawItem::Kind::Sprite;
    d.sprite = s;
    d.position = pos;
    d.size = size;
    d.color = {1, 1, 1, 1};
    return d;
  }

  static constexpr int kW = 200, kH = 100;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlDrawer> drawer_;
};

TEST_F(SdlDrawTest, WorldSpritesLandWhereTheCameraPutsThemWithRotationFlipsTintAndAlpha) {
  // 2 x 1 world units at world (2, 1): pixels x 110..130, y 35..45 (y down), red left, blue right.
  const auto sprite = TwoColourSprite(200, 100, kRed, kBlue);
  struct Case {
    const char* name;
    float rotation;
    bool flipX;
    Rgba color;
    int x1, y1;  // where the left half shows
    Px left;
    int x2, y2;  // where the right half shows
    Px right;
  };
  const Case cases[] = {
      {"plain", 0, false, {1, 1, 1, 1}, 114, 40, kRed, 126, 40, kBlue},
      {"flipped", 0, true, {1, 1, 1, 1}, 114, 40, kBlue, 126, 40, kRed},
      // Counter-clockwise in the world: the left half turns downwards (larger y in pixels).
      {"turned 90", 90, false, {1, 1, 1, 1}, 120, 46, kRed, 120, 34, kBlue},
      {"turned -90", -90, false, {1, 1, 1, 1}, 120, 34, kRed, 120, 46, kBlue},
      {"tinted", 0, false, {0.5f, 1, 1, 1}, 114, 40, Px{128, 0, 0}, 126, 40, kBlue},
      {"half transparent", 0, false, {1, 1, 1, 0.5f}, 114, 40, Px{128, 0, 0}, 126, 40, Px{0, 0, 128}},
  };
  for (const Case& c : cases) {
    DrawItem d = SpriteItem(sprite.get(), {2, 1, 0}, {2, 1});
    d.rotation = c.rotation;
    d.flipX = c.flipX;
    d.color = c.color;
    Draw({d});
    EXPECT_TRUE(Near(At(c.x1, c.y1), c.left)) << c.name;
    EXPECT_TRUE(Near(At(c.x2, c.y2), c.right)) << c.name;
    EXPECT_TRUE(Near(At(100, 50), kBlack)) << c.name;  // outside the sprite: the camera clear
  }
}

TEST_F(SdlDrawTest, TheClearTakesTheCameraBackground) {
  drawer_->Draw({}, FrameView{kW, kH, 5.f, {0, 0, -10}, {0, 1, 0, 1}});
  EXPECT_TRUE(Near(At(0, 0), kGreen));
  EXPECT_TRUE(Near(At(199, 99), kGreen));
}

TEST_F(SdlDrawTest, TheCameraPositionShiftsTheWorld) {
  const auto sprite = TwoColourSprite(200, 100, kRed, kBlue);
  // Camera at world (2, 1): the sprite at (2, 1) is in the middle of the picture.
  drawer_->Draw({SpriteItem(sprite.get(), {2, 1, 0}, {2, 1})}, FrameView{kW, kH, 5.f, {2, 1, -10}, {0, 0, 0, 1}});
  EXPECT_TRUE(Near(At(94, 50), kRed));
  EXPECT_TRUE(Near(At(106, 50), kBlue));
}

TEST_F(SdlDrawTest, LinesHaveTheirWidthInWorldUnitsAtAnyAngle) {
  DrawItem h;
  h.kind = DrawItem::Kind::Line;
  h.position = {-5, -2, 0};
  h.end = {5, -2, 0};
  h.width = 0.4f;  // 4 pixels: rows 68..72
  h.color = {0, 1, 0, 1};
  DrawItem diag = h;
  diag.position = {-4, -4, 0};
  diag.end = {4, 4, 0};
  Draw({h, diag});
  EXPECT_TRUE(Near(At(60, 70), kGreen));
  EXPECT_TRUE(Near(At(60, 75), kBlack));
  EXPECT_TRUE(Near(At(60, 65), kBlack));
  EXPECT_TRUE(Near(At(100, 50), kGreen));  // the diagonal's middle
  EXPECT_TRUE(Near(At(120, 30), kGreen));  // world (2, 2)
  EXPECT_TRUE(Near(At(110, 50), kBlack));  // 7 pixels beside it
}

TEST_F(SdlDrawTest, UiImagesFillFromTheLeftByCroppingNotSqueezing) {
  // UI positions are screen pixels with the origin bottom left: centre (50, 80), 40 x 20
  // pixels -> x 30..70, y 10..30 from the top.
  const auto sprite = TwoColourSprite(40, 20, kRed, kBlue);
  DrawItem img;
  img.kind = DrawItem::Kind::UiImage;
  img.sprite = sprite.get();
  img.position = {50, 80, 0};
  img.size = {40, 20};
  img.color = {1, 1, 1, 1};

  Draw({img});
  EXPECT_TRUE(Near(At(40, 20), kRed));
  EXPECT_TRUE(Near(At(60, 20), kBlue));
  EXPECT_TRUE(Near(At(50, 5), kBlack));

  img.fill = 0.5f;
  Draw({img});
  EXPECT_TRUE(Near(At(35, 20), kRed));
  EXPECT_TRUE(Near(At(47, 20), kRed));  // squeezed, this would be the blue half
  EXPECT_TRUE(Near(At(55, 20), kBlack));

  img.fill = 0.f;
  Draw({img});
  EXPECT_TRUE(Near(At(35, 20), kBlack));

  // No sprite: a plain rectangle in the image colour, filled the same way.
  img.sprite = nullptr;
  img.color = {0, 1, 0, 1};
  img.fill = 0.5f;
  Draw({img});
  EXPECT_TRUE(Near(At(40, 20), kGreen));
  EXPECT_TRUE(Near(At(60, 20), kBlack));
}

TEST_F(SdlDrawTest, TextIsAlignedInItsRectAndTakesTheLabelColour) {
  if (FontFile().empty()) GTEST_SKIP() << "no DejaVuSans.ttf";
  DrawItem t;
  t.kind = DrawItem::Kind::UiText;
  t.text = "Hi";
  t.fontSize = 30;
  t.position = {100, 50, 0};  // rect x 10..190
  t.size = {180, 60};
  t.color = {1, 0, 0, 1};
  t.align = -1;
  Draw({t});
  auto [l0, l1] = InkColumns(20, 80);
  EXPECT_GE(l0, 10);
  EXPECT_LE(l0, 16);
  t.align = 1;
  Draw({t});
  auto [r0, r1] = InkColumns(20, 80);
  EXPECT_GE(r1, 182);
  EXPECT_LE(r1, 190);
  t.align = 0;
  Draw({t});
  auto [c0, c1] = InkColumns(20, 80);
  EXPECT_NEAR((c0 + c1) / 2.0, 100.0, 3.0);
  EXPECT_EQ(l1 - l0, c1 - c0);
  // Red ink only, vertically centred in the rect (rows 20..80).
  int top = -1, bottom = -1;
  for (int y = 0; y < kH; ++y) {
    for (int x = c0; x <= c1; ++x) {
      const Px p = At(x, y);
      if (Near(p, kBlack, 40)) continue;
      EXPECT_EQ(p.g, 0);
      EXPECT_EQ(p.b, 0);
      if (top < 0) top = y;
      bottom = y;
    }
  }
  EXPECT_GT(bottom - top, 15);
  EXPECT_GT(top, 20);
  EXPECT_LT(bottom, 80);
  EXPECT_NEAR((top + bottom) / 2.0, 50.0, 6.0);
}

TEST_F(SdlDrawTest, AnOutlinedTextMadeInSmallStepsLooksTheSameAsOneMadeAtOnce) {
  if (FontFile().empty()) GTEST_SKIP() << "no DejaVuSans.ttf";
  DrawItem t;
  t.kind = DrawItem::Kind::UiText;
  t.text = "Go! \xC3\xA9t\xC3\xA9";  // a space and two-byte letters among the glyphs
  t.fontSize = 28;
  t.outline = 2;
  t.bold = true;
  t.position = {100, 50, 0};
  t.size = {180, 60};
  t.color = {1, 1, 0, 1};
  t.outlineColor = {0, 0, 1, 1};
  Draw({t});
  const std::vector<unsigned char> whole(static_cast<unsigned char*>(surface_->pixels),
                                         static_cast<unsigned char*>(surface_->pixels) + surface_->pitch * kH);

  drawer_ = std::make_unique<SdlDrawer>(renderer_, FontFile());
  int steps = 1;
  while (!drawer_->PrepareFrame({t}, 1e-9)) ++steps;  // one step a call
  EXPECT_EQ(drawer_->cachedTextCount(), 1u);
  EXPECT_GT(steps, 12) << "the fonts' opening and each glyph of face and rim are steps of their own";
  SDL_FillRect(surface_, nullptr, 0);
  Draw({t});
  const std::vector<unsigned char> sliced(static_cast<unsigned char*>(surface_->pixels),
                                          static_cast<unsigned char*>(surface_->pixels) + surface_->pitch * kH);
  EXPECT_TRUE(whole == sliced);
  EXPECT_TRUE(drawer_->PrepareFrame({t}, 0.0)) << "nothing left to make, so true even with no budget";
}

TEST_F(SdlDrawTest, TextTexturesAreReusedAcrossColoursAndEvictedWhenUnused) {
  if (FontFile().empty()) GTEST_SKIP() << "no DejaVuSans.ttf";
  DrawItem t;
  t.kind = DrawItem::Kind::UiText;
  t.text = "Score";
  t.fontSize = 20;
  t.position = {100, 50, 0};
  t.size = {180, 40};
  t.color = {1, 1, 1, 1};
  for (float a = 1.f; a > 0.f; a -= 0.1f) {  // a label fading out, frame by frame
    t.color.a = a;
    Draw({t});
  }
  EXPECT_EQ(drawer_->cachedTextCount(), 1u);

  // A counter that changes every frame cannot grow the cache without bound.
  std::vector<DrawItem> many;
  for (int i = 0; i < 400; ++i) {
    t.text = std::to_string(i);
    many.push_back(t);
  }
  Draw(many);
  EXPECT_LE(drawer_->cachedTextCount(), SdlDrawer::kMaxCachedTexts);
  for (long f = 0; f < SdlDrawer::kTextKeepFrames + 61; ++f) Draw({});
  EXPECT_EQ(drawer_->cachedTextCount(), 0u);
}

// A big picture can go up a strip of rows at a time (on the web, over several frames): it is not
// drawn until it is whole, then looks as if uploaded at once; drawn earlier, the rest goes up then.
TEST_F(SdlDrawTest, APictureUploadedInStripsIsDrawnOnlyWholeAndLooksTheSame) {
  const auto rows = [] {
    auto s = TwoColourSprite(200, 100, kRed, kBlue);
    for (int y = 0; y < 100; ++y)  // every row its own green, so a misplaced strip shows
      for (int x = 0; x < 200; ++x)
        s->rgba[(static_cast<std::size_t>(y) * 200 + x) * 4 + 1] = static_cast<unsigned char>(y * 2);
    for (int y = 25; y < 75; ++y)  // a see-through hole across strips, its edge taking the colour around it
      for (int x = 20; x < 80; ++x) s->rgba[(static_cast<std::size_t>(y) * 200 + x) * 4 + 3] = 0;
    return s;
  };
  const auto pixels = [&] {
    return std::vector<unsigned char>(static_cast<unsigned char*>(surface_->pixels),
                                      static_cast<unsigned char*>(surface_->pixels) + surface_->pitch * kH);
  };
  auto whole = rows();
  Draw({SpriteItem(whole.get(), {0, 0, 0}, {20, 10})});
  const auto expected = pixels();

  auto striped = rows();
  int calls = 1;
  while (!drawer_->Prepare(*striped, 30)) {
    EXPECT_GT(drawer_->RowsToUpload(*striped), 0);
    ++calls;
  }
  EXPECT_EQ(calls, 4) << "100 rows, 30 a call";
  EXPECT_EQ(drawer_->RowsToUpload(*striped), 0);
  const auto px = [](const Sprite& sp, int x, int y) {
    const unsigned char* p = &sp.rgba[(static_cast<std::size_t>(y) * 200 + x) * 4];
    return Px{p[0], p[1], p[2]};
  };
  EXPECT_TRUE(Near(px(*whole, 50, 25), Px{255, 48, 0}, 1)) << "a see-through edge pixel takes the colour above it";
  EXPECT_TRUE(Near(px(*whole, 50, 50), Px{255, 100, 0}, 0)) << "one far from any visible pixel is left";
  EXPECT_TRUE(std::equal(whole->rgba.data(), whole->rgba.data() + whole->rgba.size(), striped->rgba.data()))
      << "the edges are filled the same strip by strip";
  SDL_FillRect(surface_, nullptr, 0);
  Draw({SpriteItem(striped.get(), {0, 0, 0}, {20, 10})});
  EXPECT_TRUE(pixels() == expected);

  auto early = rows();
  EXPECT_FALSE(drawer_->Prepare(*early, 30));
  SDL_FillRect(surface_, nullptr, 0);
  Draw({SpriteItem(early.get(), {0, 0, 0}, {20, 10})});
  EXPECT_TRUE(pixels() == expected) << "drawn before its last strips went up";
}

TEST_F(SdlDrawTest, SpriteTexturesOutliveTheirRendererSafelyAndAreRemade) {
  auto sprite = TwoColourSprite(200, 100, kRed, kBlue);
  Draw({SpriteItem(sprite.get(), {2, 1, 0}, {2, 1})});
  ASSERT_TRUE(sprite->texture);
  // The renderer goes first (as at the end of a run, when cached sprites are freed last).
  drawer_.reset();
  SDL_DestroyRenderer(renderer_);
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  drawer_ = std::make_unique<SdlDrawer>(renderer_, FontFile());
  // SDL reports "Invalid texture" when a dead texture is destroyed again (until its memory is reused).
  SDL_ClearError();
  Draw({SpriteItem(sprite.get(), {2, 1, 0}, {2, 1})});
  EXPECT_STREQ(SDL_GetError(), "");
  EXPECT_TRUE(Near(At(114, 40), kRed));
  EXPECT_TRUE(Near(At(126, 40), kBlue));
  drawer_.reset();
  SDL_DestroyRenderer(renderer_);
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  drawer_ = std::make_unique<SdlDrawer>(renderer_, FontFile());
  SDL_ClearError();
  sprite.reset();  // its texture died with the renderer: nothing to free twice
  EXPECT_STREQ(SDL_GetError(), "");
}

// A picture read from a file keeps no decoded pixels once its texture holds them (a full-screen
// picture is 8 MB decoded), keeps its size for hit boxes and layout, and is decoded again from its
// file when the renderer is made again (as when the web page gets its graphics context back).
TEST_F(SdlDrawTest, APictureFromAFileKeepsNoPixelsOnceUploadedAndIsDrawnAgainFromItsFile) {
  const auto root = std::filesystem::temp_directory_path() / ("tarrowby-sdl-pictures-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "Sprites");
  const auto made = TwoColourSprite(200, 100, kRed, kBlue);
  SDL_Surface* surf =
      SDL_CreateRGBSurfaceWithFormatFrom(made->rgba.data(), 200, 100, 32, 200 * 4, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surf, nullptr);
  ASSERT_EQ(IMG_SavePNG(surf, (root / "Sprites" / "two.png").string().c_str()), 0);
  SDL_FreeSurface(surf);
  Resources::SetRoot(root);
  const auto sprite = Resources::LoadSprite("Sprites/two");
  ASSERT_NE(sprite, nullptr);
  ASSERT_EQ(sprite->rgba.size(), 200u * 100u * 4u);

  const auto remakeRenderer = [&] {
    drawer_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FillRect(surface_, nullptr, 0);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    drawer_ = std::make_unique<SdlDrawer>(renderer_, FontFile());
  };
  for (const char* when : {"first upload", "renderer made again", "and again"}) {
    SCOPED_TRACE(when);
    if (std::string(when) != "first upload") remakeRenderer();
    Draw({SpriteItem(sprite.get(), {2, 1, 0}, {2, 1})});
    EXPECT_TRUE(Near(At(114, 40), kRed));
    EXPECT_TRUE(Near(At(126, 40), kBlue));
    EXPECT_TRUE(sprite->texture);
    EXPECT_EQ(sprite->rgba.capacity(), 0u) << "the decoded pixels stay after the upload";
    EXPECT_EQ(sprite->width, 200);
    EXPECT_EQ(sprite->height, 100);
  }

  // The file gone (or changed to another size) by the time it is needed again: nothing is drawn,
  // and it is said once, not every frame.
  for (const char* change : {"removed", "another size"}) {
    SCOPED_TRACE(change);
    std::filesystem::remove(root / "Sprites" / "two.png");
    if (std::string(change) == "another size") {
      const auto other = TwoColourSprite(20, 10, kGreen, kGreen);
      SDL_Surface* small =
          SDL_CreateRGBSurfaceWithFormatFrom(other->rgba.data(), 20, 10, 32, 20 * 4, SDL_PIXELFORMAT_RGBA32);
      ASSERT_EQ(IMG_SavePNG(small, (root / "Sprites" / "two.png").string().c_str()), 0);
      SDL_FreeSurface(small);
    }
    remakeRenderer();
    Log::ClearCaptured();
    for (int frame = 0; frame < 3; ++frame) Draw({SpriteItem(sprite.get(), {2, 1, 0}, {2, 1})});
    EXPECT_TRUE(Near(At(114, 40), kBlack));
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 1);
  }
  std::filesystem::remove_all(root);
}

// The whole backend on SDL's dummy video driver (software renderer, no display needed).
class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGlobalState();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    ResetAllGlobalState();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
  // A 400x200 window (20 pixels per world unit; world (0, 0) at pixel (200, 100)) with the font.
  static bool Open(SdlBackend& backend) {
    BackendConfig config;
    config.width = 400;
    config.height = 200;
    config.fontFile = FontFile();
    return backend.Init(config);
  }
};

TEST_F(SdlBackendTest, PresentsTheSceneAndSavesTheLastFrameAsPng) {
  SdlBackend backend(1.0 / 60.0);
  ASSERT_TRUE(Open(backend));
  EXPECT_EQ(Screen::width(), 400);
  EXPECT_EQ(Screen::height(), 200);
  EXPECT_FALSE(backend.SaveScreenshot("/nonexistent/never.png"));  // no frame yet
  EXPECT_DOUBLE_EQ(backend.NextFrameTime(), 1.0 / 60.0);

  Camera::set_backgroundColor({0, 0, 0, 1});
  SceneObject* o = SceneObject::Create("Sprite");
  o->set_position({2, 1, 0});
  o->set_localScale({10, 10, 1});  // 0.2 x 0.1 units of sprite, scaled to 2 x 1
  o->AddComponent<SpriteRenderer>()->sprite = TwoColourSprite(20, 10, kRed, kBlue);
  backend.PumpEvents();
  backend.Present();

  std::vector<unsigned char> px;
  int w = 0, h = 0;
  ASSERT_TRUE(backend.ReadLastFrame(px, w, h));
  ASSERT_EQ(w, 400);
  ASSERT_EQ(h, 200);
  const auto at = [&](int x, int y) {
    const unsigned char* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
    return Px{p[0], p[1], p[2]};
  };
  // Pixels x 220..260, y 70..90: red left, blue right.
  EXPECT_TRUE(Near(at(228, 80), kRed));
  EXPECT_TRUE(Near(at(252, 80), kBlue));
  EXPECT_TRUE(Near(at(100, 100), kBlack));

  const auto file = std::filesystem::temp_directory_path() / ("tarrowby-sdl-" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(backend.SaveScreenshot(file.string()));
  int fw = 0, fh = 0, n = 0;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unsigned char* png = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<int>(bytes.size()), &fw, &fh, &n, 4);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(fw, 400);
  EXPECT_EQ(fh, 200);
  EXPECT_TRUE(std::equal(px.begin(), px.end(), png));
  stbi_image_free(png);
  std::filesystem::remove(file);

  backend.Shutdown();
  backend.Shutdown();  // twice is harmless
}

// A still screen costs no drawing: frames that would draw the same picture are not presented, and
// any change (a move, a colour, the window size) is drawn at once.
TEST_F(SdlBackendTest, PresentsOnlyFramesThatChangeThePicture) {
  SdlBackend backend(1.0 / 60.0);
  ASSERT_TRUE(Open(backend));
  SceneObject* o = SceneObject::Create("Sprite");
  o->AddComponent<SpriteRenderer>()->sprite = TwoColourSprite(20, 10, kRed, kBlue);
  const auto frames = [&](int n) {
    const long before = backend.presentedFrames();
    for (int i = 0; i < n; ++i) {
      backend.PumpEvents();
      Engine::Step(1.0 / 60.0);
      backend.Present();
    }
    return backend.presentedFrames() - before;
  };
  EXPECT_EQ(frames(30), 1) << "the first frame is drawn, the 29 same ones after it are not";
  o->set_position({0.5f, 0, 0});
  EXPECT_EQ(frames(10), 1) << "a move is drawn once";
  Camera::set_backgroundColor({0, 0, 1, 1});
  EXPECT_EQ(frames(10), 1) << "so is a new background";

  std::vector<unsigned char> px;
  int w = 0, h = 0;
  ASSERT_TRUE(backend.ReadLastFrame(px, w, h)) << "a skipped frame still leaves the last one readable";
  backend.Shutdown();
}

// A picture decoded ahead of its screen (a warm-up) is uploaded after a frame that has time left,
// before anything draws it, so the frame that first shows it does not upload it; a picture nothing
// holds any more is not.
TEST_F(SdlBackendTest, PicturesDecodedAheadAreUploadedBeforeTheirFirstDraw) {
  SdlBackend backend(1.0 / 60.0);
  ASSERT_TRUE(Open(backend));
  Resources::SetRoot(std::filesystem::path(TB_SOURCE_DIR) / "assets");
  auto star = Resources::LoadSprite("Sprites/Quillmark/UI/star_icon");
  Resources::LoadSprite("Sprites/Quillmark/UI/coin_bot");
  Resources::Unload("Sprites/Quillmark/UI/coin_bot");
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->texture, nullptr);
  backend.PumpEvents();
  backend.NextFrameTime();
  Engine::Step(1.0 / 60.0);
  backend.Present();
  EXPECT_NE(star->texture, nullptr) << "not uploaded ahead";
  backend.Shutdown();
}

// With a budget for new textures (the web page's), a frame that needs many (a new screen) makes
// them a budget at a time over the next frames, the picture before staying on screen, and shows
// the screen once all are there; without one, it is drawn at once.
TEST_F(SdlBackendTest, ANewScreensTexturesAreMadeOverFramesBeforeItShows) {
  for (const double budget : {0.0, 1e-9}) {
    SCOPED_TRACE(budget > 0 ? "a budget of one texture a frame" : "no budget");
    ResetAllGlobalState();
    SdlBackend backend(1.0 / 60.0);
    ASSERT_TRUE(Open(backend));
    backend.SetNewTextureBudget(budget);
    const auto frame = [&](double busyMs = 0) {
      backend.NextFrameTime();
      backend.PumpEvents();
      Engine::Step(1.0 / 60.0);
      SDL_Delay(static_cast<Uint32>(busyMs));  // a frame whose update took long
      backend.Present();
    };
    SceneObject::Create("First")->AddComponent<SpriteRenderer>()->sprite = TwoColourSprite(20, 10, kRed, kBlue);
    frame();
    ASSERT_EQ(backend.presentedFrames(), 1) << "the very first frame is never held";
    for (int i = 0; i < 4; ++i) {
      SceneObject* o = SceneObject::Create("New");
      o->set_position({-3.f + 2.f * static_cast<float>(i), 0, 0});
      o->AddComponent<SpriteRenderer>()->sprite = TwoColourSprite(20, 10, kGreen, kBlue);
    }
    // Four new textures, one a frame after a frame too busy to make any.
    const int expectedHeld = budget > 0 ? 4 : 0;
    for (int i = 0; i < expectedHeld; ++i) {
      frame(i == 0 ? 40 : 0);
      EXPECT_EQ(backend.presentedFrames(), 1) << "shown before its textures were made, frame " << i;
    }
    frame();
    EXPECT_EQ(backend.presentedFrames(), 2);
    EXPECT_EQ(backend.heldFrames(), expectedHeld);
    backend.Shutdown();
  }
}

}  // namespace
}  // namespace tb
#endif  // TARROWBY_HAS_SDL
