// The five lattice hashes against the reference, on integer lattice points (where the noises
// call them) and on fractional points of both signs.
#include <gtest/gtest.h>

#include "support/gl/GlTest.h"
#include "support/gl/LibraryTestSupport.h"

namespace {

using namespace shadertest;
using testsupport::EvalOnGpu;
using testsupport::GlTest;

// The hashes of the common library.
class HashLibrary : public GlTest {};

// Each hash first forms q = fract(p * k): one rounded product and an exact fract, so this step
// is the same everywhere. The rest is not marked precise, and a GLSL compiler may reassociate
// or fuse it (Mesa does). With |p| <= 64 the worst case after that is:
//   q += dot(q, q.yzx + 33.33): every intermediate is below 128, so each of its at most 9
//   roundings is within half an ulp at 64..128 (3.8e-6): |dq| <= 3.5e-5 per component.
//   X = (q.x + q.y) * q.z <= 208 * 104: |dX| <= 104 * (2 * 3.5e-5 + 7.6e-6) + 208 * 3.5e-5
//   + 9.8e-4 (half an ulp at 16384) = 1.6e-2.
// fract(X) carries |dX| over, measured round the circle (0.999 and 0.001 are 0.002 apart).
// hash13's 31.32 gives the same magnitudes. A wrong constant or swizzle moves X by whole
// units and lands within the tolerance at about 3% of points, so a grid of thousands of
// points still tells a faulty hash apart. Measured on llvmpipe: at most 6e-3.
constexpr float kHashTol = 1.7e-2f;
// hash11: p(p + 33.33) < 34.4 with two roundings (3.8e-6), then X = p * 2p < 2400 with
// |dX| <= 4 * 34.4 * 3.8e-6 + 2 * 1.2e-4 = 7.7e-4.
constexpr float kHash11Tol = 1.0e-3f;

// Lattice points -32..31 (where vnoise and gnoise call the hashes) and an off-lattice grid
// from -41.3 to 45 with both signs and fractions.
std::vector<vec4> HashPoints2() {
  std::vector<vec4> points = Grid2(-32.0f, 1.0f, 64, -32.0f, 1.0f, 64);
  const std::vector<vec4> off = Grid2(-41.3f, 1.37f, 64, -39.9f, 1.33f, 64);
  points.insert(points.end(), off.begin(), off.end());
  return points;
}

TEST_F(HashLibrary, Hash11MatchesReference) {
  std::vector<vec4> points;
  for (const vec4& p : HashPoints2()) points.push_back(vec4(p.x + 0.01f * p.y, 0.0f, 0.0f, 0.0f));
  const auto gpu = EvalOnGpu("return vec4(hash11(a.x), 0.0, 0.0, 0.0);", points);
  ASSERT_EQ(gpu.size(), points.size());
  std::vector<float> got, want;
  for (size_t k = 0; k < points.size(); ++k) {
    got.push_back(gpu[k].x);
    want.push_back(ref::hash11(points[k].x));
  }
  const auto where = [&](size_t k) { return Describe(points[k]); };
  ExpectClose("hash11", got, want, kHash11Tol, where, true);
}

TEST_F(HashLibrary, Hash12Hash22Hash32MatchReference) {
  const std::vector<vec4> points = HashPoints2();
  const auto gpu12 = EvalOnGpu("return vec4(hash12(a.xy), hash22(a.xy), 0.0);", points);
  const auto gpu32 = EvalOnGpu("return vec4(hash32(a.xy), 0.0);", points);
  ASSERT_EQ(gpu12.size(), points.size());
  ASSERT_EQ(gpu32.size(), points.size());
  std::vector<float> got[6], want[6];
  for (size_t k = 0; k < points.size(); ++k) {
    const vec2 p = points[k].xy();
    const vec2 h22 = ref::hash22(p);
    const vec3 h32 = ref::hash32(p);
    const float w[6] = {ref::hash12(p), h22.x, h22.y, h32.x, h32.y, h32.z};
    const float g[6] = {gpu12[k].x, gpu12[k].y, gpu12[k].z, gpu32[k].x, gpu32[k].y, gpu32[k].z};
    for (int c = 0; c < 6; ++c) {
      got[c].push_back(g[c]);
      want[c].push_back(w[c]);
      EXPECT_TRUE(g[c] >= 0.0f && g[c] < 1.0f) << "hash out of [0, 1) at " << Describe(p) << ": " << g[c];
    }
  }
  const auto where = [&](size_t k) { return Describe(points[k].xy()); };
  const char* const names[6] = {"hash12", "hash22.x", "hash22.y", "hash32.x", "hash32.y", "hash32.z"};
  for (int c = 0; c < 6; ++c) ExpectClose(names[c], got[c], want[c], kHashTol, where, true);
}

TEST_F(HashLibrary, Hash13MatchesReference) {
  std::vector<vec4> points;
  int n = 0;
  for (const vec4& p : HashPoints2()) {
    const float z =
        static_cast<float>(n++ % 11) * (p.x == static_cast<float>(static_cast<int>(p.x)) ? 3.0f : 1.7f) - 9.0f;
    points.push_back(vec4(p.x, p.y, z, 0.0f));
  }
  const auto gpu = EvalOnGpu("return vec4(hash13(a.xyz), 0.0, 0.0, 0.0);", points);
  ASSERT_EQ(gpu.size(), points.size());
  std::vector<float> got, want;
  for (size_t k = 0; k < points.size(); ++k) {
    got.push_back(gpu[k].x);
    want.push_back(ref::hash13(points[k].xyz()));
  }
  const auto where = [&](size_t k) { return Describe(points[k].xyz()); };
  ExpectClose("hash13", got, want, kHashTol, where, true);
}

}  // namespace
