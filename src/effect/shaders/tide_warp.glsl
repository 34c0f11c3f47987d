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
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 fragSlopes;

// The sheet's two slow domain warps at no more than 270 lines: output 0 (lace warp, relief warp),
// output 1 the gradients in P of the relief warp's two components. Each is two octaves a few
// cycles across the picture, so the field pass reads them back linearly filtered instead of
// evaluating eight noise lattices per field pixel.
void main() {
  vec2 P = vec2(vUV.x * uAspect, vUV.y);
  vec2 q = vec2(8.0 * P.x, 5.5 * P.y + uTime * uDrift);
  vec2 wq = 6.5 * P + vec2(-0.18 * uTime, 0.12 * uTime);
  vec3 wx = fbmd(0.45 * wq + 3.1, 2);
  vec3 wy = fbmd(0.45 * wq + 8.3, 2);
  fragColor = vec4(fbm(0.45 * q + 3.1, 2), fbm(0.45 * q + 7.7, 2), wx.x, wy.x);
  // 0.45 * 6.5 from the fbms' argument.
  fragSlopes = vec4(2.925 * wx.yz, 2.925 * wy.yz);
}
#endif
