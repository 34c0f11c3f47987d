#version 410 core
//#include common
in vec2 vUV;
out vec4 fragColor;

uniform float uAspect;
uniform float uTime;
uniform float uDrift;

// The sheet's two slow domain warps, at the simulation size: (lace warp, relief warp). Both are
// two octaves a few cycles across the picture, so the field pass reads them back linearly
// filtered instead of evaluating eight noise lattices per field pixel.
void main() {
  vec2 P = vec2(vUV.x * uAspect, vUV.y);
  vec2 q = vec2(8.0 * P.x, 5.5 * P.y + uTime * uDrift);
  vec2 wq = 6.5 * P + vec2(-0.18 * uTime, 0.12 * uTime);
  fragColor = vec4(fbm(0.45 * q + 3.1, 2), fbm(0.45 * q + 7.7, 2), fbm(0.45 * wq + 3.1, 2), fbm(0.45 * wq + 8.3, 2));
}
