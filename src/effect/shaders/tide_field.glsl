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
out vec4 fragColor;

// F of the sheet at wake level w, with the lace's warp at P. Once the body is at or below -0.25
// the pixel is dry, gets no droplet and no relief, so the lace is skipped.
float waterF(float w, vec2 P, vec2 laceWarp) {
  float body = sheetBody(w, bodyNoise(P, uTime), uHoles);
  float F = body;
  if (uLace > 0.0 && body > -0.25) F = sheetLace(body, w, laceNoise(P, uTime, uDrift, laceWarp), uHoles, uLace);
  return F;
}

// Whether the droplet centred at uv is drawn: the sheet there is wet, thin and not yet the
// sheet itself.
bool dropletAt(vec2 uv) {
  float w = texture(uW, uv).r;
  if (w <= 0.03) return false;
  float F = waterF(w, vec2(uv.x * uAspect, uv.y), texture(uWarp, uv).xy);
  return F > -0.25 && F < 0.02;
}

//#include droplets

// The relief at P, 0.30 sw + 0.12 (1 - |r|) of two warped fbms, and its slopes across a step of
// 2h centred on P: (value, slope in x, slope in y). warp is the relief warp at P and gwx, gwy
// its components' gradients in P, chained into each fbm's analytic gradient; the crease of
// 1 - |r| is taken across the step from r's linear extrapolation to both ends, as a difference
// over the step sees it.
vec3 bumpd(vec2 P, float h, vec2 warp, vec2 gwx, vec2 gwy) {
  vec3 sw, r;
  reliefFbms(P, uTime, warp, gwx, gwy, sw, r);
  vec2 grd = (abs(r.x - h * r.yz) - abs(r.x + h * r.yz)) / (2.0 * h);
  return vec3(0.30 * sw.x + 0.12 * (1.0 - abs(r.x)), 0.30 * sw.yz + 0.12 * grd);
}

void main() {
  vec2 uv = vUV;
  vec2 P = vec2(uv.x * uAspect, uv.y);
  float W0 = texture(uW, uv).r;
  vec4 warps = texture(uWarp, uv);
  vec4 slopes = texture(uWarpSlopes, uv);
  vec2 gwx = slopes.xy;
  vec2 gwy = slopes.zw;
  float F = waterF(W0, P, warps.xy);

  F = sheetDroplets(F, gl_FragCoord.xy, uRes.y, 1.0 / uRes, uTime, uDrops);

  // Derivatives need every pixel of the quad, so they are taken before any branch.
  float h = smoothstep(0.0, 0.22, F);
  vec2 dh = vec2(dFdx(h), dFdy(h));

  vec3 N = vec3(0.0, 0.0, 1.0);
  float und = 0.5;
  if (F > -0.12) {
    // The relief's slope across 1.5 field pixels and its value at P. Fields of 1000 lines and
    // more take both slopes half a step ahead diagonally, where a one-sided difference over the
    // step is centred, in one evaluation; on coarser fields the step is long enough for that
    // offset to show through the mixed derivative, so each axis takes an evaluation at its own
    // midpoint (such fields are cheaper). The value comes back to P to first order.
    float e = 0.75 / uRes.y;
    int turns = uRes.y >= 1000.0 ? 1 : 2;
    float share = 1.0 / float(turns);
    vec2 slope = vec2(0.0);
    float b0 = 0.0;
    for (int turn = 0; turn < turns; ++turn) {
      vec2 axes = turns == 1 ? vec2(1.0) : (turn == 0 ? vec2(1.0, 0.0) : vec2(0.0, 1.0));
      vec2 d = e * axes;
      vec3 b = bumpd(P + d, e, warps.zw + vec2(dot(gwx, d), dot(gwy, d)), gwx, gwy);
      slope += axes * b.yz;
      b0 += share * (b.x - e * dot(axes, b.yz));
    }
    // Height / 1080 turns the per-pixel slope into a per-picture one, so edges tilt alike at any
    // field size. The relief tilts the normal only inside the sheet.
    vec2 grad = 5.0 * (uRes.y / 1080.0) * dh + (0.16 * smoothstep(0.0, 0.12, F)) * slope;
    und = 1.6 * b0 + 0.5;
    N = normalize(vec3(-grad.x, -grad.y, 1.0));
  }
  fragColor = vec4(F, N.x, N.y, und);
}
#endif
