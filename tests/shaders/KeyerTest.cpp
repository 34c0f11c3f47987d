// The subject keyer (matteOf) and spill removal (despill) for all six modes and modes outside
// them.
#include <gtest/gtest.h>

#include <cmath>

#include "support/gl/GlTest.h"
#include "support/gl/LibraryTestSupport.h"

namespace {

using namespace shadertest;
using testsupport::EvalOnGpu;
using testsupport::GlTest;

// The subject keys of the common library.
class KeyerLibrary : public GlTest {};

constexpr int kModes[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7};

// Tolerance of matteOf for one input. The key input x (luma or a channel excess of the
// unpremultiplied colour, values up to 1 for valid premultiplied input) is off by at most
// 2.5 ulp from the division plus 5 roundings of luma: 7e-7. The edges thr -+ soft (+ 1e-4)
// take up to two roundings each: 1.2e-7. smoothstep's slope is at most 1.5 / (e1 - e0), so
// m is off by 1.5 * (7e-7 + 2 * 1.2e-7) / (e1 - e0) plus 4 roundings, all times alpha <= 1.
// With soft = 0 the band is 1e-4 wide and that reaches 1.4e-2, but only for inputs within
// the band.
float MatteTolerance(int mode, float thr, float soft) {
  float e0 = thr - soft, e1 = thr + soft + 1.0e-4f;
  if (mode == 3 || mode == 4) e0 = thr;
  return 1.5f * (7.0e-7f + 2.4e-7f) / (e1 - e0) + 3.0e-7f;
}

struct KeyCase {
  vec4 pm;
  int mode;
  float thr, soft;
};

TEST_F(KeyerLibrary, MatteOfMatchesReferenceForAllModes) {
  constexpr float kLevels[] = {0.0f, 0.2f, 0.45f, 0.5f, 0.8f, 1.0f};
  std::vector<KeyCase> cases;
  for (float a : {0.0f, 1.0e-5f, 0.5f, 1.0f})
    for (float r : kLevels)
      for (float g : kLevels)
        for (float b : kLevels)
          for (int mode : kModes)
            for (const vec2 ts : {vec2(0.5f, 0.0f), vec2(0.3f, 0.1f), vec2(0.0f, 0.2f)})
              cases.push_back({vec4(r * a, g * a, b * a, a), mode, ts.x, ts.y});
  std::vector<vec4> colours, params;
  for (const KeyCase& c : cases) {
    colours.push_back(c.pm);
    params.emplace_back(static_cast<float>(c.mode), c.thr, c.soft, 0.0f);
  }
  const auto gpu = EvalOnGpu("return vec4(matteOf(a, int(b.x), b.y, b.z), 0.0, 0.0, 0.0);", colours, params);
  ASSERT_EQ(gpu.size(), cases.size());
  std::vector<float> got, want, tol;
  for (size_t k = 0; k < cases.size(); ++k) {
    const KeyCase& c = cases[k];
    got.push_back(gpu[k].x);
    want.push_back(ref::matteOf(c.pm, c.mode, c.thr, c.soft));
    tol.push_back(MatteTolerance(c.mode, c.thr, c.soft));
  }
  ExpectClose("matteOf", got, want, tol, [&](size_t k) {
    return Describe(cases[k].pm) + " mode " + std::to_string(cases[k].mode) + " thr " + std::to_string(cases[k].thr) +
           " soft " + std::to_string(cases[k].soft);
  });
}

TEST_F(KeyerLibrary, MatteOfEdgeCases) {
  struct Case {
    const char* what;
    KeyCase in;
    float lo, hi;  // expected range of the result, inclusive
  };
  const vec4 grey(0.4f, 0.4f, 0.4f, 0.5f);  // straight grey 0.8 at half alpha
  const std::vector<Case> table = {
      // Alpha at most 1e-5 carries no colour: 0 for every key, 1 for the whole picture.
      {"transparent, mode 0", {vec4(0.0f), 0, 0.5f, 0.1f}, 0.0f, 0.0f},
      {"transparent, mode 1", {vec4(0.3f, 0.6f, 0.9f, 1.0e-5f), 1, 0.0f, 0.0f}, 0.0f, 0.0f},
      {"transparent, mode 2", {vec4(0.0f), 2, 0.5f, 0.1f}, 0.0f, 0.0f},
      {"transparent, mode 3", {vec4(0.0f), 3, 0.0f, 0.1f}, 0.0f, 0.0f},
      {"transparent, mode 4", {vec4(0.0f, 0.0f, 0.0f, 1.0e-5f), 4, 0.0f, 0.1f}, 0.0f, 0.0f},
      {"transparent, mode 5", {vec4(0.0f), 5, 0.5f, 0.1f}, 1.0f, 1.0f},
      // Every key is limited by the input alpha.
      {"half-transparent bright grey, mode 1", {grey, 1, 0.2f, 0.1f}, 0.5f, 0.5f},
      {"half-transparent grey at threshold, mode 1", {grey, 1, 0.8f, 0.3f}, 0.0f, 0.5f},
      {"half-transparent dark grey, mode 2", {grey, 2, 0.9f, 0.05f}, 0.5f, 0.5f},
      // Softness 0 is a hard key between thr and thr + 1e-4.
      {"hard key below", {vec4(vec3(0.49999f), 1.0f), 1, 0.5f, 0.0f}, 0.0f, 0.0f},
      {"hard key above", {vec4(vec3(0.5002f), 1.0f), 1, 0.5f, 0.0f}, 1.0f, 1.0f},
      {"hard key inside the band", {vec4(vec3(0.50005f), 1.0f), 1, 0.5f, 0.0f}, 0.2f, 0.8f},
      {"hard dark key above", {vec4(vec3(0.5002f), 1.0f), 2, 0.5f, 0.0f}, 0.0f, 0.0f},
      // A neutral grey has no green or blue excess: fully subject under the screen keys.
      {"grey under green screen", {grey, 3, 0.0f, 0.0f}, 0.5f, 0.5f},
      {"grey under green screen, thr 0.1", {vec4(vec3(0.9f), 1.0f), 3, 0.1f, 0.2f}, 1.0f, 1.0f},
      {"grey under blue screen", {grey, 4, 0.0f, 0.1f}, 0.5f, 0.5f},
      {"green under green screen", {vec4(0.1f, 0.9f, 0.2f, 1.0f), 3, 0.2f, 0.1f}, 0.0f, 0.0f},
      {"blue under blue screen", {vec4(0.1f, 0.2f, 0.9f, 1.0f), 4, 0.2f, 0.1f}, 0.0f, 0.0f},
      // Modes outside 0..5 act as 0: the input alpha.
      {"mode -1", {vec4(0.1f, 0.9f, 0.2f, 0.7f), -1, 0.2f, 0.1f}, 0.7f, 0.7f},
      {"mode 6", {vec4(0.1f, 0.2f, 0.6f, 0.7f), 6, 0.9f, 0.0f}, 0.7f, 0.7f},
      {"mode 99", {vec4(0.0f, 0.0f, 0.0f, 0.3f), 99, 0.5f, 0.1f}, 0.3f, 0.3f},
  };
  std::vector<vec4> colours, params;
  for (const Case& c : table) {
    colours.push_back(c.in.pm);
    params.emplace_back(static_cast<float>(c.in.mode), c.in.thr, c.in.soft, 0.0f);
  }
  const auto gpu = EvalOnGpu("return vec4(matteOf(a, int(b.x), b.y, b.z), 0.0, 0.0, 0.0);", colours, params);
  ASSERT_EQ(gpu.size(), table.size());
  for (size_t k = 0; k < table.size(); ++k) {
    EXPECT_GE(gpu[k].x, table[k].lo) << table[k].what;
    EXPECT_LE(gpu[k].x, table[k].hi) << table[k].what;
    const float r = ref::matteOf(table[k].in.pm, table[k].in.mode, table[k].in.thr, table[k].in.soft);
    EXPECT_GE(r, table[k].lo) << "reference: " << table[k].what;
    EXPECT_LE(r, table[k].hi) << "reference: " << table[k].what;
  }
}

// despill only compares and selects: exact. Modes other than 3 and 4 return the colour as it is.
TEST_F(KeyerLibrary, DespillMatchesReferenceForAllModes) {
  constexpr float kLevels[] = {0.0f, 0.3f, 0.5f, 0.7f, 1.0f};
  std::vector<vec4> colours, modes;
  for (int mode : kModes)
    for (float r : kLevels)
      for (float g : kLevels)
        for (float b : kLevels) {
          colours.emplace_back(r, g, b, 0.0f);
          modes.emplace_back(static_cast<float>(mode), 0.0f, 0.0f, 0.0f);
        }
  const auto gpu = EvalOnGpu("return vec4(despill(a.rgb, int(b.x)), 0.0);", colours, modes);
  ASSERT_EQ(gpu.size(), colours.size());
  for (size_t k = 0; k < colours.size(); ++k) {
    const int mode = static_cast<int>(modes[k].x);
    const vec3 c = colours[k].xyz();
    const vec3 want = ref::despill(c, mode);
    EXPECT_TRUE(gpu[k].xyz() == want) << "despill " << Describe(c) << " mode " << mode << ": gpu "
                                      << Describe(gpu[k].xyz()) << ", reference " << Describe(want);
    if (mode != 3 && mode != 4) {
      EXPECT_TRUE(want == c) << "reference changes " << Describe(c) << " in mode " << mode;
    }
    if (mode == 3) {
      EXPECT_LE(want.y, std::fmax(c.x, c.z));
    }
    if (mode == 4) {
      EXPECT_LE(want.z, std::fmax(c.x, c.y));
    }
  }
}

}  // namespace
