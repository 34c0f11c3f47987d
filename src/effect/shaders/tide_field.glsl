#version 410 core
//#include common
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uW;
uniform sampler2D uWarp;
uniform sampler2D uWarpSlopes;
uniform vec2 uRes;
uniform float uAspect;
uniform float uTime;
uniform float uHoles;
uniform float uDrops;
uniform float uLace;
uniform float uDrift;

// F of the sheet at wake level w, with the lace's warp at P. The lace only lowers F (a min with
// the body): once the body is at or below -0.25 the pixel is dry, gets no droplet and no
// relief, so the lace is skipped.
float waterF(float w, vec2 P, vec2 laceWarp) {
  float n = fbm(5.5 * P + vec2(0.0, -0.25 * uTime), 3) + 0.5 * fbm(13.0 * P + vec2(0.2 * uTime, 0.0), 2);
  float body = w - (0.14 + 0.22 * uHoles) + n * (0.13 + 0.26 * uHoles);
  float F = body;
  if (uLace > 0.0 && body > -0.25) {
    vec2 q = vec2(8.0 * P.x, 5.5 * P.y + uTime * uDrift);
    q += 1.3 * laceWarp;
    float cell = fbm(q, 3) + 0.35 * fbm(2.7 * q + 5.3, 2);
    // Small openings next to the body, wider tears where the wake thins out.
    float opening = (1.0 - smoothstep(0.05, 0.95, w)) * (0.45 + 0.55 * uHoles) + 0.32 * uHoles;
    float net = 0.35 * (cell + 0.55 - 0.75 * opening);
    F = min(body, mix(body, net, uLace));
  }
  return F;
}

// The relief at P, 0.30 sw + 0.12 (1 - |r|) of two warped fbms, and its slopes across a step of
// 2h centred on P: (value, slope in x, slope in y). warp is the relief warp at P and gwx, gwy
// its components' gradients in P, chained into each fbm's analytic gradient; the crease of
// 1 - |r| is taken across the step from r's linear extrapolation to both ends, as a difference
// over the step sees it.
vec3 bumpd(vec2 P, float h, vec2 warp, vec2 gwx, vec2 gwy) {
  vec2 wq = 6.5 * P + vec2(-0.18 * uTime, 0.12 * uTime);
  vec3 sw = fbmd(wq + 1.4 * warp, 2);
  vec3 r = fbmd(15.0 * P + 2.2 * warp + vec2(0.3 * uTime, -0.25 * uTime), 2);
  vec2 gsw = 6.5 * sw.yz + 1.4 * (sw.y * gwx + sw.z * gwy);
  vec2 gr = 15.0 * r.yz + 2.2 * (r.y * gwx + r.z * gwy);
  vec2 grd = (abs(r.x - h * gr) - abs(r.x + h * gr)) / (2.0 * h);
  return vec3(0.30 * sw.x + 0.12 * (1.0 - abs(r.x)), 0.30 * gsw + 0.12 * grd);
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

  if (uDrops > 0.0 && W0 > 0.03 && F > -0.25 && F < 0.02) {
    // Cells of 26 pixels of a 1080-line picture keep the droplets' size at any field height.
    // A droplet's centre stays within 0.35 of its cell's middle and its radius below 0.42, so
    // only the 2x2 cells nearest g can cover it; a farther cell's cone is below -0.0138 here,
    // where the sheet shows nothing.
    vec2 g = gl_FragCoord.xy / (uRes.y / 1080.0) / 26.0;
    vec2 c0 = floor(g - 0.5);
    for (int j = 0; j <= 1; ++j) {
      for (int i = 0; i <= 1; ++i) {
        vec2 c = c0 + vec2(float(i), float(j));
        vec3 r = hash32(c + 17.0);
        if (r.x > 0.3 * uDrops) continue;
        vec2 cp = c + 0.5 + 0.35 * vec2(sin(uTime * (0.6 + r.y) + 6.0 * r.z), cos(uTime * (0.5 + r.z) + 6.0 * r.y));
        float rad = 0.12 + 0.3 * r.y * r.y;
        float Fd = 0.06 * (rad - length(g - cp));
        if (Fd > F) F = Fd;
      }
    }
  }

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
