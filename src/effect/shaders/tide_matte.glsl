#version 410 core
//#include common
//#include uniforms

#ifdef TIDE_VERTEX_STAGE
out vec2 vUV;

void main() {
  vUV = fullscreenTriangle();
  packUniforms();
}
#else
in vec2 vUV;
out vec4 fragColor;

// A tap of the input picture, never past its last half texel into a larger texture's padding.
vec4 inputTap(vec2 uv) { return texture(uIn, min(clamp(uv, 0.0, 1.0) * uMaxUV, uTapMax)); }

void main() {
  // Four diagonal taps a third of a texel out: smooths the key when the input is larger than
  // the matte without blurring it at equal sizes.
  vec2 d = 0.35 * uTexel;
  float k0 = matteOf(inputTap(vUV + vec2(d.x, d.y)), uSubjectKey, uThr, uSoft);
  float k1 = matteOf(inputTap(vUV + vec2(-d.x, d.y)), uSubjectKey, uThr, uSoft);
  float k2 = matteOf(inputTap(vUV + vec2(d.x, -d.y)), uSubjectKey, uThr, uSoft);
  float k3 = matteOf(inputTap(vUV - vec2(d.x, d.y)), uSubjectKey, uThr, uSoft);
  float a = 0.25 * (k0 + k1 + k2 + k3);
  fragColor = vec4(a, 0.0, 0.0, 1.0);
}
#endif
