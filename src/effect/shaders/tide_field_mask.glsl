#version 410 core
//#include common

// One texel per tile of the field: 1 where the field may rise above kDryBelow in the tile or
// within kApron texels of it, 0 where it cannot, so the field is drawn in the first kind of
// tiles only and the others keep the cleared value (F = -1, flat). The bound comes from the two
// pictures the field reads, before it is drawn: its F is the sheet's body, W - threshold +
// n * amount, which the lace only lowers; a droplet raises it only within 0.5 of a cell past
// its rim (its cone above -0.03), so within kDropReach cells of its centre, where W > 0.03 and
// F > -0.25. A bilinear read never exceeds the largest of its four texels, so the largest W and the
// largest n over a footprint bound every F there.

//#include uniforms

#ifdef TIDE_VERTEX_STAGE
void main() {
  fullscreenTriangle();
  packUniforms();
}
#else
out vec4 fragColor;

// The composite's coverage is clamp(F / fwidth + 0.5) with fwidth at most 0.05: none at or below
// -0.025.
const float kDryBelow = -0.03;
// Field texels around a dry tile that must be dry too. A composite pixel reads the field's 2x2
// texels around it, and its fwidth those of its quad's neighbours, at most one field texel
// further (the field is never larger than the output): a pixel whose F or fwidth the cleared
// value changes has a true F at or below kDryBelow, so no coverage either way.
const float kApron = 3.0;
// How far a droplet's centre may be from a pixel it raises, in cells of 26 pixels of a 1080-line
// field: its radius, 0.42 at most, and 0.5 more.
const float kDropReach = 0.92;

// The largest texel of `tex` (of `size` texels) that a bilinear read anywhere in [uv0, uv1]
// reaches, with one more on each side for a driver's coarser filter weights.
float topOver(sampler2D tex, vec2 size, vec2 uv0, vec2 uv1) {
  vec2 t0 = max(floor(uv0 * size - 0.5) - 1.0, vec2(0.0));
  vec2 t1 = min(floor(uv1 * size - 0.5) + 2.0, size - 1.0);
  return largestTexel(tex, size, t0, t1);
}

void main() {
  vec2 tile = floor(gl_FragCoord.xy);
  vec2 field = uFieldSize;
  // The uv of the first and last field pixel centres in the tile and its apron.
  vec2 uv0 = max(tile * uTileUV - (kApron - 0.5) / field, vec2(0.0));
  vec2 uv1 = min((tile + 1.0) * uTileUV + (kApron - 0.5) / field, vec2(1.0));
  float w = topOver(uW, vec2(textureSize(uW, 0)), uv0, uv1);
  float n = topOver(uSheet, vec2(textureSize(uSheet, 0)), uv0, uv1);
  float holes = uHoles;
  float body = w - (0.14 + 0.22 * holes) + n * (0.13 + 0.26 * holes);
  bool drops = false;
  if (uDrops > 0.0) {
    // The droplets' centres that may reach the tile.
    vec2 reach = vec2(kDropReach * 26.0 * field.y / 1080.0) / field;
    vec2 c0 = max(uv0 - reach, vec2(0.0)), c1 = min(uv1 + reach, vec2(1.0));
    float wc = topOver(uW, vec2(textureSize(uW, 0)), c0, c1);
    float nc = topOver(uSheet, vec2(textureSize(uSheet, 0)), c0, c1);
    drops = wc > 0.03 && wc - (0.14 + 0.22 * holes) + nc * (0.13 + 0.26 * holes) > -0.25;
  }
  fragColor = vec4(body > kDryBelow || drops ? 1.0 : 0.0, 0.0, 0.0, 1.0);
}
#endif
