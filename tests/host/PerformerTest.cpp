#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "media/ImageIO.h"
#include "performer/Performer.h"
#include "support/ImageStats.h"

namespace host {
namespace {

constexpr int kW = 320;
constexpr int kH = 180;

// One time in every stretch of the loop: walking both ways, crouching, airborne (before and
// after the turn), landing, still, walking home.
const double kSampleTimes[] = {0.0, 0.9, 1.7, 2.1, 2.35, 2.5, 2.7, 3.1, 4.2, 5.6};

std::vector<float> Render(double t, int w = kW, int h = kH,
                          PerformerBackground bg = PerformerBackground::kTransparent) {
  std::vector<float> out;
  EXPECT_TRUE(RenderPerformer(t, w, h, out, bg));
  EXPECT_EQ(out.size(), static_cast<size_t>(w) * h * 4);
  return out;
}

float Alpha(const std::vector<float>& img, int w, int x, int y) {
  return img[(static_cast<size_t>(y) * w + x) * 4 + 3];
}

int PixelsWithAlphaChange(const std::vector<float>& a, const std::vector<float>& b) {
  int changed = 0;
  for (size_t i = 3; i < a.size(); i += 4) changed += std::fabs(a[i] - b[i]) > 0.01f;
  return changed;
}

double CentreX(const PixelRect& r) { return 0.5 * (r.x0 + r.x1); }

TEST(PerformerTest, FigureIsTransparentOutsideItsBoundsAndTheBoundsAreTight) {
  const int sizes[][2] = {{kW, kH}, {96, 128}, {64, 64}};
  for (const auto& size : sizes) {
    const int w = size[0];
    const int h = size[1];
    for (double t : kSampleTimes) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " t=" << t);
      const std::vector<float> img = Render(t, w, h);
      const PixelRect box = PerformerBounds(t, w, h);
      ASSERT_FALSE(box.Empty());
      int outside = 0;
      int firstX = w, lastX = -1, firstY = h, lastY = -1;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const float* p = &img[(static_cast<size_t>(y) * w + x) * 4];
          const bool blank = p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f && p[3] == 0.0f;
          if (!box.Contains(x, y)) outside += !blank;
          if (p[3] > 0.0f) {
            firstX = std::min(firstX, x);
            lastX = std::max(lastX, x);
            firstY = std::min(firstY, y);
            lastY = std::max(lastY, y);
          }
        }
      }
      EXPECT_EQ(outside, 0);
      // The box may only pad the drawn figure by the one pixel whose centre misses the edge ramp.
      EXPECT_LE(firstX - box.x0, 1);
      EXPECT_LE(box.x1 - 1 - lastX, 1);
      EXPECT_LE(firstY - box.y0, 1);
      EXPECT_LE(box.y1 - 1 - lastY, 1);
    }
  }
}

TEST(PerformerTest, FigureIsOpaqueInside) {
  // Covered pixels are opaque but for the anti-aliased rim (and creases where limbs nearly touch).
  for (double t : kSampleTimes) {
    SCOPED_TRACE(testing::Message() << "t=" << t);
    const std::vector<float> img = Render(t);
    int covered = 0;
    int opaque = 0;
    for (size_t i = 3; i < img.size(); i += 4) {
      covered += img[i] > 0.0f;
      opaque += img[i] == 1.0f;
    }
    EXPECT_GT(covered, 1000);
    EXPECT_GE(opaque, 0.75 * covered);
  }
  // Standing, the parts overlap with no creases: every pixel deeper than the rim is opaque, so
  // there are no seams between parts. The rim is one pixel wide, 2.7 at 1080 rows.
  const int sizes[][3] = {{kW, kH, 2}, {1920, 1080, 4}};
  for (const auto& size : sizes) {
    const int w = size[0];
    const int h = size[1];
    const int rim = size[2];
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const std::vector<float> img = Render(kPerformerStill.Middle(), w, h);
    const PixelRect box = PerformerBounds(kPerformerStill.Middle(), w, h);
    int seams = 0;
    for (int y = box.y0 + rim; y < box.y1 - rim; ++y) {
      for (int x = box.x0 + rim; x < box.x1 - rim; ++x) {
        bool deep = true;
        for (int dy = -rim; dy <= rim && deep; ++dy) {
          for (int dx = -rim; dx <= rim && deep; ++dx) deep = Alpha(img, w, x + dx, y + dy) > 0.0f;
        }
        seams += deep && Alpha(img, w, x, y) != 1.0f;
      }
    }
    EXPECT_EQ(seams, 0);
  }
}

TEST(PerformerTest, PixelsArePremultipliedAndInRange) {
  const PerformerBackground backgrounds[] = {PerformerBackground::kTransparent, PerformerBackground::kGreenScreen,
                                             PerformerBackground::kStage};
  for (PerformerBackground bg : backgrounds) {
    for (double t : kSampleTimes) {
      SCOPED_TRACE(testing::Message() << "background " << static_cast<int>(bg) << " t=" << t);
      const std::vector<float> img = Render(t, kW, kH, bg);
      int bad = 0;
      for (size_t i = 0; i < img.size(); i += 4) {
        const float a = img[i + 3];
        const bool ok = std::isfinite(a) && a >= 0.0f && a <= 1.0f && img[i] >= 0.0f && img[i] <= a &&
                        img[i + 1] >= 0.0f && img[i + 1] <= a && img[i + 2] >= 0.0f && img[i + 2] <= a;
        bad += !ok;
      }
      EXPECT_EQ(bad, 0);
    }
  }
}

// The opaque variants are the same figure composited over their background.
TEST(PerformerTest, OpaqueBackgroundsHoldTheSameFigure) {
  const PerformerBackground backgrounds[] = {PerformerBackground::kGreenScreen, PerformerBackground::kStage};
  for (PerformerBackground bg : backgrounds) {
    for (double t : {1.7, 2.5, 4.2}) {
      SCOPED_TRACE(testing::Message() << "background " << static_cast<int>(bg) << " t=" << t);
      const std::vector<float> figure = Render(t);
      const std::vector<float> img = Render(t, kW, kH, bg);
      const PixelRect box = PerformerBounds(t, kW, kH);
      ASSERT_GT(box.x0, 0);  // column 0 shows the bare background of each row
      int mismatched = 0;
      for (int y = 0; y < kH; ++y) {
        const float* back = &img[static_cast<size_t>(y) * kW * 4];
        if (bg == PerformerBackground::kGreenScreen) {
          EXPECT_EQ(back[0], kGreenScreenRgb[0]);
          EXPECT_EQ(back[1], kGreenScreenRgb[1]);
          EXPECT_EQ(back[2], kGreenScreenRgb[2]);
        } else {
          // A dim, neutral grey.
          EXPECT_GT(back[0], 0.05f);
          EXPECT_LT(back[2], 0.3f);
          EXPECT_NEAR(back[0], back[1], 0.02f);
          EXPECT_NEAR(back[1], back[2], 0.02f);
        }
        EXPECT_EQ(back[3], 1.0f);
        for (int x = 0; x < kW; ++x) {
          const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
          const float keep = 1.0f - figure[i + 3];
          for (int c = 0; c < 4; ++c) mismatched += std::fabs(img[i + c] - (figure[i + c] + back[c] * keep)) > 1e-5f;
        }
      }
      EXPECT_EQ(mismatched, 0);
    }
  }
}

TEST(PerformerTest, MovesInEveryMovingStretch) {
  struct Stretch {
    TimeRange range;
    int direction;  // of travel: +1 right, -1 left, 0 on the spot
  };
  const Stretch stretches[] = {
      {kPerformerWalkOut, +1}, {kPerformerJump, 0}, {kPerformerWalkBack, -1}, {kPerformerWalkHome, -1}};
  for (const Stretch& s : stretches) {
    for (double f : {0.2, 0.35, 0.5, 0.65, 0.8}) {
      const double t = s.range.begin + f * s.range.Duration();
      SCOPED_TRACE(testing::Message() << "t=" << t);
      EXPECT_EQ(PerformerPhaseAt(t), s.direction == 0 ? PerformerPhase::kJump : PerformerPhase::kMoving);
      EXPECT_GE(PixelsWithAlphaChange(Render(t), Render(t + 1.0 / 30.0)), 100);
    }
    const double travelled =
        CentreX(PerformerBounds(s.range.end - 0.05, kW, kH)) - CentreX(PerformerBounds(s.range.begin + 0.05, kW, kH));
    if (s.direction == 0) {
      EXPECT_LT(std::fabs(travelled), 0.05 * kW);
    } else {
      EXPECT_GT(travelled * s.direction, 0.08 * kW);
    }
  }
}

// Width of the solid silhouette within a band of rows.
int BandWidth(const std::vector<float>& img, int w, int yLo, int yHi) {
  int lo = w, hi = -1;
  for (int y = yLo; y < yHi; ++y) {
    for (int x = 0; x < w; ++x) {
      if (Alpha(img, w, x, y) > 0.5f) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  }
  return hi >= lo ? hi - lo + 1 : 0;
}

TEST(PerformerTest, ArmsAndLegsSwingWhileWalking) {
  // Bands of the standing figure's height: shins and feet at the bottom, forearms beside the hips.
  const PixelRect standing = PerformerBounds(kPerformerStill.Middle(), kW, kH);
  const auto row = [&](double f) { return standing.y0 + static_cast<int>(f * standing.Height()); };
  const std::vector<float> still = Render(kPerformerStill.Middle());
  const int legs = BandWidth(still, kW, row(0.0), row(0.25));
  const int arms = BandWidth(still, kW, row(0.40), row(0.55));
  int strode = 0;
  int swung = 0;
  for (double t = kPerformerWalkOut.begin; t < kPerformerWalkOut.end; t += 0.1) {
    const std::vector<float> img = Render(t);
    strode = std::max(strode, BandWidth(img, kW, row(0.0), row(0.25)));
    swung = std::max(swung, BandWidth(img, kW, row(0.40), row(0.55)));
  }
  EXPECT_GT(strode, 2.5 * legs);
  EXPECT_GT(swung, 2.2 * arms);
}

TEST(PerformerTest, StandsPerfectlyStillThroughTheStillPhase) {
  EXPECT_GE(kPerformerStill.Duration(), 1.5);
  const std::vector<float> first = Render(kPerformerStill.begin);
  for (double t = kPerformerStill.begin + 0.1; t < kPerformerStill.end; t += 0.1) {
    EXPECT_EQ(PerformerPhaseAt(t), PerformerPhase::kStill) << "t=" << t;
    EXPECT_TRUE(Render(t) == first) << "t=" << t;
  }
  EXPECT_TRUE(Render(std::nextafter(kPerformerStill.end, 0.0)) == first);
  // It was moving just before, and moves again after.
  EXPECT_GE(PixelsWithAlphaChange(Render(kPerformerStill.begin - 0.2), first), 100);
  EXPECT_GE(PixelsWithAlphaChange(Render(kPerformerStill.end + 0.2), first), 100);
}

TEST(PerformerTest, LeavesTheGroundOnlyInTheJump) {
  const int standing = PerformerBounds(kPerformerStill.Middle(), kW, kH).y0;
  EXPECT_NEAR(standing, kPerformerGround * kH, 1.5);  // feet on the ground line
  const int apex = PerformerBounds(kPerformerAirborne.Middle(), kW, kH).y0;
  EXPECT_GT(apex - standing, 0.1 * kH);
  // Everywhere else one foot or the other is on the ground: no floating, no sinking.
  for (double t = 0.0; t < kPerformerLoopSeconds; t += 0.05) {
    if (t > kPerformerAirborne.begin && t < kPerformerAirborne.end) continue;
    EXPECT_NEAR(PerformerBounds(t, kW, kH).y0, standing, 1) << "t=" << t;
  }
  // The bounds follow the pixels (checked above); confirm against the picture at the apex.
  const std::vector<float> img = Render(kPerformerAirborne.Middle());
  for (int y = 0; y <= standing + static_cast<int>(0.1 * kH); ++y) {
    for (int x = 0; x < kW; ++x) ASSERT_EQ(Alpha(img, kW, x, y), 0.0f) << x << "," << y;
  }
}

TEST(PerformerTest, DeterministicAndLooping) {
  const std::vector<float> a = Render(1.25);
  EXPECT_TRUE(Render(1.25) == a);
  // Binary-exact times, so wrapping loses no bits.
  EXPECT_TRUE(Render(1.25 + kPerformerLoopSeconds) == a);
  EXPECT_TRUE(Render(1.25 - 2 * kPerformerLoopSeconds) == a);
  EXPECT_FALSE(Render(1.5) == a);

  const struct {
    double t;
    PerformerPhase phase;
  } phases[] = {{0.0, PerformerPhase::kMoving},
                {kPerformerJump.begin, PerformerPhase::kJump},
                {kPerformerStill.begin, PerformerPhase::kStill},
                {kPerformerStill.end, PerformerPhase::kMoving},
                {kPerformerLoopSeconds + kPerformerStill.Middle(), PerformerPhase::kStill},
                {kPerformerJump.Middle() - kPerformerLoopSeconds, PerformerPhase::kJump}};
  for (const auto& c : phases) EXPECT_EQ(PerformerPhaseAt(c.t), c.phase) << "t=" << c.t;
}

TEST(PerformerTest, KeepsProportionsAtEverySize) {
  // The figure scales with the picture height alone, whatever the width.
  const double t = kPerformerStill.Middle();
  const PixelRect reference = PerformerBounds(t, 1920, 1080);
  const double tall = reference.Height() / 1080.0;
  const double wide = reference.Width() / 1080.0;
  EXPECT_GT(tall, 0.5);
  EXPECT_LT(tall, 0.8);
  const int sizes[][2] = {{16, 16}, {16, 40}, {40, 16}, {64, 64}, {kW, kH}, {1920, 1080}};
  for (const auto& size : sizes) {
    const int w = size[0];
    const int h = size[1];
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const std::vector<float> img = Render(t, w, h);
    const PixelRect box = PerformerBounds(t, w, h);
    ASSERT_FALSE(box.Empty());
    EXPECT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= w && box.y1 <= h);
    // Within the anti-aliased rim and the snapping to whole pixels.
    EXPECT_NEAR(box.Height(), tall * h, 2.0);
    EXPECT_NEAR(box.Width(), wide * h, 2.0);
    // Even at 16 rows the figure is a solid shape, not a faint smear.
    const double solid = Coverage(ImageView(img, w, h), box, 0.5f);
    EXPECT_GE(solid * box.Width() * box.Height(), std::max(10.0, 0.04 * h * h));
  }
}

TEST(PerformerTest, RejectsSizesItCannotDraw) {
  const int sizes[][2] = {{0, 10}, {10, 0}, {-4, 8}, {20000, 10}};
  for (const auto& size : sizes) {
    std::vector<float> out(12, 1.0f);
    EXPECT_FALSE(RenderPerformer(1.0, size[0], size[1], out)) << size[0] << "x" << size[1];
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(PerformerBounds(1.0, size[0], size[1]).Empty());
  }
}

}  // namespace
}  // namespace host
