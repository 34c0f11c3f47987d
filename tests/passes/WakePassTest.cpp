// tide_wake against the CPU model on a 32x32 simulation, and against closed forms where the
// wake's behaviour does not need the model: the reset, blur-only frames, reads past the edge,
// the whole-picture key and evaporation.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "support/gl/PassFixture.h"

namespace passtest {
namespace {

using ref::vec2;
using ref::vec4;

constexpr int kS = 32;

// Float texels and float weights on the test renderer make every read exact; what remains is
// single-precision rounding of the flow (the simplex gradient is up to ~10 and is scaled by
// 0.06 * uTurb * uSpeed * uDt before it moves a read) and of the arithmetic on values in
// [0, 1]. 2e-5 bounds that with a wide margin.
constexpr float kTolerance = 2e-5f;

ref::Image Filled(float value) { return ref::Image(kS, kS, vec4(value)); }

// A soft disc: 1 inside radius `radius` texels of (cx, cy), falling to 0 over 1.5 texels.
ref::Image Disc(float cx, float cy, float radius) {
  ref::Image image(kS, kS);
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      image.at(x, y) = vec4(std::min(1.0f, std::max(0.0f, (radius + 1.5f - d) / 1.5f)));
    }
  return image;
}

// A smooth blob of old water, wider than the disc.
ref::Image Blob(float cx, float cy, float peak, float sigma) {
  ref::Image image(kS, kS);
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      const float d2 = (x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy);
      image.at(x, y) = vec4(peak * std::exp(-d2 / (2.0f * sigma * sigma)));
    }
  return image;
}

ref::Image Junk(uint32_t seed) {
  ref::Image image(kS, kS);
  Lcg random(seed);
  for (vec4& t : image.texels) t = vec4(random.Next());
  return image;
}

ref::WakeUniforms Defaults() {
  ref::WakeUniforms u;
  u.texel = vec2(1.0f / kS, 1.0f / kS);
  u.aspect = 1.25f;
  u.time = 3.7f;
  u.dt = 1.0f / 60.0f;
  u.amount = 0.75f;
  u.spread = 0.7f;
  u.decay = 0.9665f;
  u.turb = 1.2f;
  u.up = -0.3f;
  u.speed = 0.9f;
  u.reset = 0.0f;
  // Envelope radius (0.02 + 0.16 * 0.7) * 32 = 4.22 texels: log2(0.45 r) and log2(r).
  u.lod1 = 0.93f;
  u.lod2 = 2.08f;
  return u;
}

struct WakeSetup {
  ref::Image prev;
  ref::Image matte;
  ref::Image mattePrev;
  ref::WakeUniforms u;
};

class WakePassTest : public PassTest {
 protected:
  // Draws the pass on `s` and checks every texel against the model; returns the GPU texels.
  std::vector<float> DrawAndCompare(const WakeSetup& s) {
    std::vector<float> values;
    const ref::MipImage matte(s.matte);
    PassDraw pass;
    BuildPass(pass, tide::PassId::Wake);
    fxgl::Texture prev, m, mPrev;
    EXPECT_TRUE(Upload(prev, s.prev));
    EXPECT_TRUE(UploadWithMips(m, matte));
    EXPECT_TRUE(Upload(mPrev, s.mattePrev));
    pass.Bind(0, prev.name);
    pass.Bind(1, m.name);
    pass.Bind(2, mPrev.name);
    pass.Apply(s.u);
    const std::vector<vec4> out = pass.Draw(kS, kS);
    EXPECT_EQ(out.size(), static_cast<size_t>(kS * kS));
    const ref::WakeInputs in{s.prev, matte, s.mattePrev};
    // The wake is the first channel.
    TexelCheck check(kTolerance);
    check.channels = 1;
    ExpectTexelsNear(
        out, kS, kS, [&](int x, int y) { return vec4(ref::wakePass(in, s.u, PixelUv(x, y, kS, kS))); }, check);
    if (out.size() == static_cast<size_t>(kS * kS))
      for (const vec4& got : out) {
        values.push_back(got.x);
        EXPECT_EQ(got.w, 1.0f);
      }
    Release(prev);
    Release(m);
    Release(mPrev);
    pass.Release();
    pass.Bind(1, 0);
    pass.Bind(2, 0);
    return values;
  }
};

float At(const std::vector<float>& v, int x, int y) { return v[static_cast<size_t>(y * kS + x)]; }

TEST_F(WakePassTest, FirstFrameAfterResetInjectsFromTheMatteAlone) {
  // Old water is junk and last frame's matte is empty, as in a freshly made buffer pair.
  WakeSetup s{Junk(3), Disc(14.0f, 15.0f, 6.5f), Filled(0.0f), Defaults()};
  s.u.reset = 1.0f;
  s.u.amount = 0.4f;
  const std::vector<float> w = DrawAndCompare(s);
  ASSERT_EQ(w.size(), static_cast<size_t>(kS * kS));
  // Inside the body the motion term is the whole matte: 0.4 * 2.2 * 1.
  EXPECT_NEAR(At(w, 14, 15), 0.88f, 1e-6f);
  // Far from the body nothing is injected and the junk is ignored.
  EXPECT_EQ(At(w, 31, 31), 0.0f);
  EXPECT_EQ(At(w, 0, 31), 0.0f);
}

TEST_F(WakePassTest, MatchesTheModel) {
  struct Case {
    const char* name;
    std::function<void(WakeSetup&)> change;
  };
  const Case cases[] = {
      {"still subject", [](WakeSetup& s) { s.mattePrev = s.matte; }},
      {"moving subject", [](WakeSetup& s) { s.mattePrev = Disc(18.0f, 13.0f, 6.5f); }},
      {"amount 0", [](WakeSetup& s) { s.u.amount = 0.0f; }},
      {"narrow spread, upward flow",
       [](WakeSetup& s) {
         s.u.spread = 0.0f;
         s.u.up = 1.0f;
         s.u.lod1 = 0.0f;
         s.u.lod2 = 0.0f;
       }},
      {"fast flow, long step",
       [](WakeSetup& s) {
         s.u.speed = 2.3f;
         s.u.dt = 0.05f;
         s.u.turb = 2.0f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WakeSetup s{Blob(15.0f, 17.0f, 0.9f, 7.0f), Disc(14.0f, 15.0f, 6.5f), Disc(12.0f, 16.0f, 6.0f), Defaults()};
    c.change(s);
    const std::vector<float> w = DrawAndCompare(s);
    if (s.u.amount == 0.0f) {
      // Nothing is injected, not even where the body moved: no texel outgrows the old water.
      for (float v : w) EXPECT_LE(v, 0.9f * s.u.decay + 1e-6f);
    }
  }
}

TEST_F(WakePassTest, ZeroTimeStepOnlyBlurs) {
  // One texel of water, no body, a strong flow that must not move it.
  WakeSetup s{Filled(0.0f), Filled(0.0f), Filled(0.0f), Defaults()};
  s.prev.at(16, 16) = vec4(1.0f);
  s.u.dt = 0.0f;
  s.u.up = 1.0f;
  s.u.speed = 2.3f;
  s.u.decay = 0.9f;
  const std::vector<float> w = DrawAndCompare(s);
  ASSERT_EQ(w.size(), static_cast<size_t>(kS * kS));
  // Centre tap 0.4; the side taps sit 1.5 texels out, between two texels, so each of the four
  // texels one and two steps away along an axis gets 0.15 * 0.5. Thin water far from any body
  // evaporates 0.006.
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      const int dx = std::abs(x - 16), dy = std::abs(y - 16);
      float want = 0.0f;
      if (dx == 0 && dy == 0) {
        want = 0.4f * 0.9f - 0.006f;
      } else if ((dx == 0 && dy <= 2) || (dy == 0 && dx <= 2)) {
        want = 0.075f * 0.9f - 0.006f;
      }
      EXPECT_NEAR(At(w, x, y), want, 1e-6f) << x << "," << y;
    }
}

TEST_F(WakePassTest, BacktraceBelowThePictureReadsTheEdgeRow) {
  // Old water rises with y; the flow moves it up by 7.68 texels this frame.
  WakeSetup s{Filled(0.0f), Filled(0.0f), Filled(0.0f), Defaults()};
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) s.prev.at(x, y) = vec4(0.3f + 0.02f * y);
  s.u.up = 1.0f;
  s.u.turb = 0.0f;
  s.u.speed = 40.0f;
  s.u.dt = 0.05f;
  const std::vector<float> w = DrawAndCompare(s);
  ASSERT_EQ(w.size(), static_cast<size_t>(kS * kS));
  // Rows 0 to 6 trace back below the picture with all five taps: they read row 0 (0.3).
  for (int y = 0; y <= 6; ++y)
    for (int x = 0; x < kS; x += 5) EXPECT_NEAR(At(w, x, y), 0.3f * s.u.decay - 0.006f, 1e-6f) << x << "," << y;
  // Row 20 reads row 12.32: 0.3 + 0.02 * 12.32, in the interior.
  EXPECT_NEAR(At(w, 9, 20), (0.3f + 0.02f * 12.32f) * s.u.decay - 0.006f, 1e-5f);
}

TEST_F(WakePassTest, WholePictureKeyHoldsTheAmountEverywhere) {
  // Subject-key mode 5 keys every texel as subject, frame after frame.
  WakeSetup s{Filled(0.0f), Filled(1.0f), Filled(1.0f), Defaults()};
  s.u.amount = 0.6f;
  const std::vector<float> w = DrawAndCompare(s);
  ASSERT_EQ(w.size(), static_cast<size_t>(kS * kS));
  for (float v : w) EXPECT_NEAR(v, 0.6f, 1e-6f);
}

TEST_F(WakePassTest, ThinWaterEvaporatesOnlyFarFromTheBody) {
  // A small still body in one corner; the opposite corner is beyond even the wide envelope.
  const float levels[] = {0.5f, 0.004f};
  for (float level : levels) {
    SCOPED_TRACE(level);
    WakeSetup s{Filled(level), Disc(6.0f, 6.0f, 3.0f), Disc(6.0f, 6.0f, 3.0f), Defaults()};
    const std::vector<float> w = DrawAndCompare(s);
    ASSERT_EQ(w.size(), static_cast<size_t>(kS * kS));
    // Uniform old water stays uniform under flow and blur: only decay and evaporation act.
    EXPECT_NEAR(At(w, 30, 30), std::max(0.0f, level * s.u.decay - 0.006f), 1e-6f);
    // Inside the body the envelope is full: no evaporation, the injection holds.
    EXPECT_NEAR(At(w, 5, 5), std::max(level * s.u.decay, s.u.amount), 1e-6f);
  }
}

}  // namespace
}  // namespace passtest
