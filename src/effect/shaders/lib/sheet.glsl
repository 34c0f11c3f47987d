
// ---- the water sheet, shared by the field passes ----

// The body's noise at P.
float bodyNoise(vec2 P, float time)
{
  return fbm(5.5 * P + vec2(0.0, -0.25 * time), 3) + 0.5 * fbm(13.0 * P + vec2(0.2 * time, 0.0), 2);
}

// The lace's noise at P, laceWarp the lace warp there.
float laceNoise(vec2 P, float time, float drift, vec2 laceWarp)
{
  vec2 q = vec2(8.0 * P.x, 5.5 * P.y + time * drift) + 1.3 * laceWarp;
  return fbm(q, 3) + 0.35 * fbm(2.7 * q + 5.3, 2);
}

// The relief's two warped fbms at P, sw and r, each as (value, gradient in P): warp is the relief
// warp at P and gwx, gwy its components' gradients in P, chained into each fbm's analytic one.
void reliefFbms(vec2 P, float time, vec2 warp, vec2 gwx, vec2 gwy, out vec3 sw, out vec3 r)
{
  vec2 wq = 6.5 * P + vec2(-0.18 * time, 0.12 * time);
  vec3 s = fbmd(wq + 1.4 * warp, 2);
  vec3 q = fbmd(15.0 * P + 2.2 * warp + vec2(0.3 * time, -0.25 * time), 2);
  sw = vec3(s.x, 6.5 * s.yz + 1.4 * (s.y * gwx + s.z * gwy));
  r = vec3(q.x, 15.0 * q.yz + 2.2 * (q.y * gwx + q.z * gwy));
}

// The sheet's body at wake level w: the wake lowered by a threshold and broken up by the noise n.
float sheetBody(float w, float n, float holes)
{
  return w - (0.14 + 0.22 * holes) + n * (0.13 + 0.26 * holes);
}

// The lace's net over the body from the lace noise `cell`: small openings next to the body, wider
// tears where the wake thins out. The lace only lowers F (a min with the body).
float sheetLace(float body, float w, float cell, float holes, float lace)
{
  float opening = (1.0 - smoothstep(0.05, 0.95, w)) * (0.45 + 0.55 * holes) + 0.32 * holes;
  float net = 0.35 * (cell + 0.55 - 0.75 * opening);
  return min(body, mix(body, net, lace));
}

// ---- end sheet ----
