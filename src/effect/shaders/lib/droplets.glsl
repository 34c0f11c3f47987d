
// ---- the droplets, for the field passes: included after the pass's own bool dropletAt(vec2 uv),
// whether the droplet centred at uv is drawn, from what the pass reads ----

// sin of each component of a, within about 0.001: a parabola through each half period, refined
// by a second one. The built-in sin and cos of the cells' wobbles cost a sixth of the field
// pass on a software rasteriser; an error of 0.001 moves a droplet's centre by 1/100 of a pixel.
vec2 wobbleSin(vec2 a)
{
  vec2 t = a * 0.15915494;
  t -= floor(t + 0.5);
  vec2 y = 8.0 * t - 16.0 * t * abs(t);
  return y + 0.225 * (y * abs(y) - y);
}

// F raised by the droplets near the sheet's edge. Cells of 26 pixels of a 1080-line picture keep
// the droplets' size at any field height. Each droplet is drawn whole or not at all, as
// dropletAt decides at its centre (deciding at each pixel cut droplets along the gate's edge),
// and only where its cone is above -0.03, below which the composite gives no coverage whatever
// the fwidth. A droplet's centre stays within 0.35 of its cell's middle and its radius below
// 0.42, so a cell beyond the 3x3 around the pixel's own has its rim 0.73 cells away and its cone
// below -0.043 here: leaving it out changes nothing. (The 2x2 nearest cells left out cones up to
// -0.014, and the step where one left drew a faint line along cell middles.) dropletAt is asked
// of the two highest cones only: it can cost a sheet's noise, and a rasteriser that runs every
// branch would pay it for every cell; a third cone above -0.03 and above the sheet here, under
// two left out, is rarer than the cells' hashes make visible.
float sheetDroplets(float F, vec2 fragCoord, float resY, vec2 texel, float time, float drops)
{
  if (drops > 0.0) {
    float cell = 26.0 * resY / 1080.0;  // in field pixels
    vec2 g = fragCoord / cell;
    vec2 c0 = floor(g) - 1.0;
    // The two highest cones above max(F, -0.03) and their centres.
    float top = -1.0, next = -1.0;
    vec2 topAt = vec2(0.0), nextAt = vec2(0.0);
    for (int j = 0; j <= 2; ++j) {
      for (int i = 0; i <= 2; ++i) {
        vec2 c = c0 + vec2(float(i), float(j));
        vec3 r = hash32(c + 17.0);
        if (r.x > 0.3 * drops) continue;
        // cos(x) = sin(x + pi / 2)
        vec2 phase = vec2(time * (0.6 + r.y) + 6.0 * r.z, time * (0.5 + r.z) + 6.0 * r.y + 1.5707964);
        vec2 cp = c + 0.5 + 0.35 * wobbleSin(phase);
        float rad = 0.12 + 0.3 * r.y * r.y;
        float Fd = 0.06 * (rad - length(g - cp));
        if (Fd > top) {
          next = top;
          nextAt = topAt;
          top = Fd;
          topAt = cp;
        } else if (Fd > next) {
          next = Fd;
          nextAt = cp;
        }
      }
    }
    float floorF = max(F, -0.03);
    if (top > floorF && dropletAt(topAt * cell * texel)) {
      F = top;
    } else if (next > floorF && dropletAt(nextAt * cell * texel)) {
      F = next;
    }
  }
  return F;
}
// ---- end droplets ----
