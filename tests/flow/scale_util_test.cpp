#include "flow/scale_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/render/render.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

using ScaleUtilTest = test::FreshRun;

// The expected values are evaluated step by step in single precision, independently of ScaleUtil.
float Round(float v) {
  volatile float r = v;
  return r;
}

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST_F(ScaleUtilTest, PositionsAndScalesMatchSinglePrecisionBitForBit) {
  struct Case {
    int w, h;
    float size;
  };
  for (Case c : {Case{1920, 1080, 5}, Case{2560, 1080, 5}, Case{1280, 960, 5}, Case{1920, 1080, 6}}) {
    Screen::SetSize(c.w, c.h);
    Camera::set_orthographicSize(c.size);
    for (float x : {1.f, -6.f, 3.3f, 0.f, 8.89f}) {
      Vec3 p = ScaleUtil::GetNewPosition({x, 2.5f, -1.f});
      const float k = Round(Round(static_cast<float>(c.w) * 10.0f) / static_cast<float>(c.h));
      EXPECT_EQ(Bits(p.x), Bits(Round(Round(k * x) / 17.78f))) << c.w << "x" << c.h << " x=" << x;
      EXPECT_EQ(p.y, 2.5f);
      EXPECT_EQ(p.z, -1.f);

      const float vis = Round(Round(Round(c.size + c.size) * static_cast<float>(c.w)) / static_cast<float>(c.h));
      Vec3 s = ScaleUtil::GetNewScale({x, 0.7f, 3.f});
      EXPECT_EQ(Bits(s.x), Bits(Round(Round(vis * x) / 17.78f)));
      EXPECT_EQ(s.y, 0.7f);
      EXPECT_EQ(s.z, 3.f);
      EXPECT_EQ(Bits(ScaleUtil::ScaleOffsetWidth(x)), Bits(Round(Round(vis * x) / 17.78f)));
    }
  }
}

TEST_F(ScaleUtilTest, DesignScreenFactorIsSlightlyBelowOne) {
  Screen::SetSize(1920, 1080);
  const float x = ScaleUtil::GetNewPosition({1, 0, 0}).x;
  EXPECT_LT(x, 1.f);
  EXPECT_GT(x, 0.9998f);
  EXPECT_LT(ScaleUtil::ScaleOffsetWidth(-6), 0.f);
  // With another camera size positions still use 10, scales read the camera.
  Camera::set_orthographicSize(6);
  EXPECT_EQ(ScaleUtil::GetNewPosition({1, 0, 0}).x, x);
  EXPECT_GT(ScaleUtil::GetNewScale({1, 1, 1}).x, 1.1f);
}

TEST_F(ScaleUtilTest, SpriteScaleFillsTheVisibleWorld) {
  Screen::SetSize(1920, 1080);
  Vec3 s = ScaleUtil::GetNewSpriteScale(17.78f, 10.f);
  const float vis = Round(Round(10.f * 1920.f) / 1080.f);
  EXPECT_EQ(Bits(s.x), Bits(Round(vis / 17.78f)));
  EXPECT_EQ(s.y, 1.0f);
  EXPECT_EQ(s.z, 1.0f);
}

// A design-sized picture covers the screen at one scale at every shape: no edge shows the camera's
// colour, and a circle in it stays a circle.
TEST_F(ScaleUtilTest, CoverScaleIsUniformAndLeavesNoGap) {
  struct Case {
    int w, h;
  };
  for (Case c :
       {Case{1920, 1080}, Case{1280, 960}, Case{2340, 1080}, Case{2560, 1080}, Case{2532, 1170}, Case{1080, 1920}}) {
    Screen::SetSize(c.w, c.h);
    const Vec3 s = ScaleUtil::GetCoverSpriteScale(17.78f, 10.f);
    EXPECT_EQ(s.x, s.y) << c.w << "x" << c.h;
    EXPECT_EQ(s.z, 1.0f);
    EXPECT_GE(17.78f * s.x, Camera::visibleWidth() * 0.9999f) << c.w << "x" << c.h;
    EXPECT_GE(10.f * s.y, Camera::visibleHeight() * 0.9999f) << c.w << "x" << c.h;
    // The larger of the two stretch factors: one edge fits exactly.
    const Vec3 stretch = ScaleUtil::GetNewSpriteScale(17.78f, 10.f);
    EXPECT_EQ(s.x, std::max(stretch.x, stretch.y));
  }
}

TEST_F(ScaleUtilTest, FontSizeTruncatesTowardZero) {
  struct Case {
    int h, size, expected;
  };
  for (Case c : {Case{720, 40, 26}, Case{1080, 40, 40}, Case{1440, 33, 44}, Case{720, -40, -26}}) {
    Screen::SetSize(1280, c.h);
    EXPECT_EQ(ScaleUtil::GetNewFontSize(c.size), c.expected) << c.h << " " << c.size;
  }
}

}  // namespace
}  // namespace tb
