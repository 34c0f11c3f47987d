/*
 * Provides numeric helpers for checking GPU-evaluated GLSL against CPU references: rounding
 * bounds, point grids, distance on the circle [0, 1), and a tolerance check that raises one
 * failure naming the worst point. The scalar ExpectClose expands its tolerance into a per-point
 * vector and delegates to the vector version. Describe prints at nine significant digits, which is
 * enough to tell any two floats apart.
 */
#include "support/gl/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace shadertest {

float HalfUlp(float x) {
  const float a = std::fabs(x);
  // For example, with x = 1 the next float is 1 + 2^-23, so the result is 2^-24.
  return 0.5f * (std::nextafter(a, INFINITY) - a);
}

std::vector<vec4> Grid2(float x0, float dx, int nx, float y0, float dy, int ny) {
  std::vector<vec4> points;
  points.reserve(static_cast<size_t>(nx) * static_cast<size_t>(ny));
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      points.emplace_back(x0 + static_cast<float>(i) * dx, y0 + static_cast<float>(j) * dy, 0.0f, 0.0f);
  return points;
}

float CircularDistance(float a, float b) {
  const float d = std::fabs(a - b);
  // For 0.999 against 0.001, d is 0.998 and the result is 0.002.
  return std::min(d, std::fabs(1.0f - d));
}

void ExpectClose(const std::string& what, const std::vector<float>& got, const std::vector<float>& want,
                 const std::vector<float>& tol, const std::function<std::string(size_t)>& where, bool circular) {
  // ASSERT returns from this helper only; the calling test goes on running.
  ASSERT_EQ(got.size(), want.size()) << what;
  ASSERT_EQ(tol.size(), want.size()) << what;
  size_t bad = 0, worst = 0;
  float worstExcess = 0.0f;
  for (size_t k = 0; k < got.size(); ++k) {
    const float err = circular ? CircularDistance(got[k], want[k]) : std::fabs(got[k] - want[k]);
    // NaN on either side fails too.
    if (!(err <= tol[k])) {
      // The worst point is ranked by its error divided by its own tolerance, not by raw error, and
      // a NaN error ranks above every finite ratio.
      const float excess = std::isnan(err) ? INFINITY : err / tol[k];
      if (bad == 0 || excess > worstExcess) {
        worst = k;
        worstExcess = excess;
      }
      ++bad;
    }
  }
  if (bad != 0) {
    ADD_FAILURE() << what << ": " << bad << " of " << got.size() << " points out of tolerance; worst at "
                  << where(worst) << ": gpu " << got[worst] << ", reference " << want[worst] << ", tolerance "
                  << tol[worst];
  }
}

void ExpectClose(const std::string& what, const std::vector<float>& got, const std::vector<float>& want, float tol,
                 const std::function<std::string(size_t)>& where, bool circular) {
  ExpectClose(what, got, want, std::vector<float>(want.size(), tol), where, circular);
}

std::string Describe(vec2 p) {
  std::ostringstream s;
  s.precision(9);
  s << "(" << p.x << ", " << p.y << ")";
  return s.str();
}

std::string Describe(vec3 p) {
  std::ostringstream s;
  s.precision(9);
  s << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return s.str();
}

std::string Describe(vec4 p) {
  std::ostringstream s;
  s.precision(9);
  s << "(" << p.x << ", " << p.y << ", " << p.z << ", " << p.w << ")";
  return s.str();
}

}  // namespace shadertest
