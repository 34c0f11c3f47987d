#version 410 core
//#include common

// The controls reach the fragment stage as flat varyings that its own vertex stage copies from
// the uniforms once per triangle: a software rasteriser reloads a uniform at every use in every
// pixel, an input once per block of pixels.
#ifdef TIDE_VERTEX_STAGE
uniform vec2 uMaxUV;
uniform vec2 uTapMax;
uniform vec2 uTexel;
uniform int uMatte;
uniform float uThr;
uniform float uSoft;

out vec2 vUV;
flat out vec4 vTaps;  // uMaxUV, uTapMax
flat out vec4 vKey;   // uTexel, uThr, uSoft
flat out int vMatte;

void main() {
  vUV = fullscreenTriangle();
  vTaps = vec4(uMaxUV, uTapMax);
  vKey = vec4(uTexel, uThr, uSoft);
  vMatte = uMatte;
}
#else
in vec2 vUV;
flat in vec4 vTaps;
flat in vec4 vKey;
flat in int vMatte;
out vec4 fragColor;

uniform sampler2D uIn;

#define uMaxUV vTaps.xy
#define uTapMax vTaps.zw
#define uTexel vKey.xy
#define uThr vKey.z
#define uSoft vKey.w
#define uMatte vMatte

// A tap of the input picture, never past its last half texel into a larger texture's padding.
vec4 inputTap(vec2 uv) { return texture(uIn, min(clamp(uv, 0.0, 1.0) * uMaxUV, uTapMax)); }

void main() {
  // Four diagonal taps a third of a texel out: smooths the key when the input is larger than
  // the matte without blurring it at equal sizes.
  vec2 d = 0.35 * uTexel;
  float k0 = matteOf(inputTap(vUV + vec2(d.x, d.y)), uMatte, uThr, uSoft);
  float k1 = matteOf(inputTap(vUV + vec2(-d.x, d.y)), uMatte, uThr, uSoft);
  float k2 = matteOf(inputTap(vUV + vec2(d.x, -d.y)), uMatte, uThr, uSoft);
  float k3 = matteOf(inputTap(vUV - vec2(d.x, d.y)), uMatte, uThr, uSoft);
  float a = 0.25 * (k0 + k1 + k2 + k3);
  fragColor = vec4(a, 0.0, 0.0, 1.0);
}
#endif
