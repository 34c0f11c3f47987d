// Helpers shared by the GLSL library tests: point grids and tolerance checks that report the
// worst point.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/gl/ShaderEval.h"
#include "support/reference/ShaderReference.h"

namespace shadertest {

using ref::vec2;
using ref::vec3;
using ref::vec4;
using testsupport::GpuLattice;

// Points x0 + i*dx, y0 + j*dy on an nx by ny grid, in z = w = 0.
std::vector<vec4> Grid2(float x0, float dx, int nx, float y0, float dy, int ny);

// Half the gap to the next float above |x|: the most one rounding of a value of that size moves it.
float HalfUlp(float x);

// Distance between two values of [0, 1) taken round the circle: fract() of two nearly equal
// products can land either side of a whole number, 0.999 against 0.001.
float CircularDistance(float a, float b);

// Expects |got[k] - want[k]| <= tol[k] for every k (or the circular distance when
// `circular`). One failure per check names the number of bad points and the worst of them,
// described by `where(k)`.
void ExpectClose(const std::string& what, const std::vector<float>& got, const std::vector<float>& want,
                 const std::vector<float>& tol, const std::function<std::string(size_t)>& where, bool circular = false);
void ExpectClose(const std::string& what, const std::vector<float>& got, const std::vector<float>& want, float tol,
                 const std::function<std::string(size_t)>& where, bool circular = false);

std::string Describe(vec2 p);
std::string Describe(vec3 p);
std::string Describe(vec4 p);

}  // namespace shadertest
