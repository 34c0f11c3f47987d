#version 410 core
//#include common
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uIn;
uniform vec2 uMaxUV;
uniform vec2 uTexel;
uniform int uMatte;
uniform float uThr;
uniform float uSoft;

void main() {
  // Four diagonal taps a third of a texel out: smooths the key when the input is larger than
  // the matte without blurring it at equal sizes.
  vec2 d = 0.35 * uTexel;
  float k0 = matteOf(texture(uIn, clamp(vUV + vec2(d.x, d.y), 0.0, 1.0) * uMaxUV), uMatte, uThr, uSoft);
  float k1 = matteOf(texture(uIn, clamp(vUV + vec2(-d.x, d.y), 0.0, 1.0) * uMaxUV), uMatte, uThr, uSoft);
  float k2 = matteOf(texture(uIn, clamp(vUV + vec2(d.x, -d.y), 0.0, 1.0) * uMaxUV), uMatte, uThr, uSoft);
  float k3 = matteOf(texture(uIn, clamp(vUV - vec2(d.x, d.y), 0.0, 1.0) * uMaxUV), uMatte, uThr, uSoft);
  float a = 0.25 * (k0 + k1 + k2 + k3);
  fragColor = vec4(a, 0.0, 0.0, 1.0);
}
