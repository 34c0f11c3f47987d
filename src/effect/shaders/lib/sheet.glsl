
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

// sin of each component of a, within about 0.001: a parabola through each half period, refined
// by a second one. The built-in sin and cos of four cells' wobbles cost a sixth of the field
// pass on a software rasteriser; an error of 0.001 moves a droplet's centre by 1/100 of a pixel.
vec2 wobbleSin(vec2 a)
{
  vec2 t = a * 0.15915494;
  t -= floor(t + 0.5);
  vec2 y = 8.0 * t - 16.0 * t * abs(t);
  return y + 0.225 * (y * abs(y) - y);
}

// F raised by the droplets near the sheet's edge. Cells of 26 pixels of a 1080-line picture keep
// the droplets' size at any field height. A droplet's centre stays within 0.35 of its cell's
// middle and its radius below 0.42, so only the 2x2 cells nearest g can cover it; a farther
// cell's cone is below -0.0138 here, where the sheet shows nothing.
float sheetDroplets(float F, float W0, vec2 fragCoord, float resY, float time, float drops)
{
  if (drops > 0.0 && W0 > 0.03 && F > -0.25 && F < 0.02) {
    vec2 g = fragCoord / (resY / 1080.0) / 26.0;
    vec2 c0 = floor(g - 0.5);
    for (int j = 0; j <= 1; ++j) {
      for (int i = 0; i <= 1; ++i) {
        vec2 c = c0 + vec2(float(i), float(j));
        vec3 r = hash32(c + 17.0);
        if (r.x > 0.3 * drops) continue;
        // cos(x) = sin(x + pi / 2)
        vec2 phase = vec2(time * (0.6 + r.y) + 6.0 * r.z, time * (0.5 + r.z) + 6.0 * r.y + 1.5707964);
        vec2 cp = c + 0.5 + 0.35 * wobbleSin(phase);
        float rad = 0.12 + 0.3 * r.y * r.y;
        float Fd = 0.06 * (rad - length(g - cp));
        if (Fd > F) F = Fd;
      }
    }
  }
  return F;
}
// ---- end sheet ----
