#version 410 core
//#include common
//#include sheet
//#include uniforms

#ifdef TIDE_VERTEX_STAGE
out vec2 vUV;

void main() {
  vUV = fullscreenTriangle();
  packUniforms();
}
#else
in vec2 vUV;
layout(location = 0) out vec4 fragSheet;
layout(location = 1) out vec4 fragRelief;

// The sheet's noise for the field, drawn at half its size: the body's noise and the lace's are
// at most ~45 cycles across the picture's height and the relief's ~30, so a field pixel reads
// them back linearly filtered instead of evaluating fourteen noise lattices of its own.
//   output 0: (body noise, lace noise, 0.30 sw + 0.12, r)
//   output 1: (0.30 x the gradient of sw, the gradient of r)
// The relief's two warped fbms, sw and r, are evaluated uStep ahead diagonally (the field's
// half step), where the field takes its slope. Its crease, 1 - |r|, is not smooth and is left to
// the field: r and its gradient are.
void main() {
  vec2 uv = vUV;
  vec2 P = vec2(uv.x * uAspect, uv.y);
  vec4 warps = texture(uWarp, uv);
  vec4 slopes = texture(uWarpSlopes, uv);

  float n = bodyNoise(P, uTime);
  float cell = laceNoise(P, uTime, uDrift, warps.xy);

  vec2 gwx = slopes.xy;
  vec2 gwy = slopes.zw;
  vec2 d = vec2(uStep);
  vec2 Q = P + d;
  vec2 warp = warps.zw + vec2(dot(gwx, d), dot(gwy, d));
  vec3 sw, r;
  reliefFbms(Q, uTime, warp, gwx, gwy, sw, r);
  fragSheet = vec4(n, cell, 0.30 * sw.x + 0.12, r.x);
  fragRelief = vec4(0.30 * sw.yz, r.yz);
}
#endif
