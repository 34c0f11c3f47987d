
// ---- the water sheet, shared by the field passes ----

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
        vec2 cp = c + 0.5 + 0.35 * vec2(sin(time * (0.6 + r.y) + 6.0 * r.z), cos(time * (0.5 + r.z) + 6.0 * r.y));
        float rad = 0.12 + 0.3 * r.y * r.y;
        float Fd = 0.06 * (rad - length(g - cp));
        if (Fd > F) F = Fd;
      }
    }
  }
  return F;
}
// ---- end sheet ----
