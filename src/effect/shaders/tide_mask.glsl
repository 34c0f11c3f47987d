#version 410 core
//#include common

// One texel per tile of the output: 1 where the composite may find water in the tile, 0 where
// it finds none for certain, so the composite's tiles without water are drawn by a program
// without the water layer. A rasteriser that runs every branch at every pixel (llvmpipe, and a
// GPU on a divergent quad) pays for the water layer everywhere otherwise, while a picture has
// water in a fifth of its tiles or fewer.

//#include uniforms

#ifdef TIDE_VERTEX_STAGE
void main() {
  fullscreenTriangle();
  packUniforms();
}
#else
out vec4 fragColor;

// The composite's coverage is clamp(F / fwidth + 0.5) with fwidth at most 0.05, so an F at or
// below -0.025 gives it none; a bilinear read never exceeds the largest of its four texels.
const float kDryBelow = -0.03;

void main() {
  vec2 tile = floor(gl_FragCoord.xy);
  // The uv of the tile's first and last output pixel centres, and the field texels that their
  // bilinear reads reach, with one more on each side for a driver's coarser filter weights.
  vec2 halfPixel = 0.5 / uOutSize;
  vec2 uv0 = tile * uTileUV + halfPixel;
  vec2 uv1 = min((tile + 1.0) * uTileUV, vec2(1.0)) - halfPixel;
  vec2 size = uFieldSize;
  vec2 f0 = max(floor(uv0 * size - 0.5) - 1.0, vec2(0.0));
  vec2 f1 = min(floor(uv1 * size - 0.5) + 2.0, size - 1.0);
  // Texels of field tiles that were not drawn hold no water: when every field tile under the
  // footprint is one of them, nothing is left to read. uFieldTile is their size in field texels
  // when the field was drawn in tiles (their mask on uFieldMask), 0 when it was drawn whole.
  if (uFieldTile > 0.0) {
    ivec2 t0 = ivec2(f0 / uFieldTile), t1 = ivec2(f1 / uFieldTile);
    bool drawn = false;
    for (int ty = t0.y; ty <= t1.y; ++ty)
      for (int tx = t0.x; tx <= t1.x; ++tx) drawn = drawn || texelFetch(uFieldMask, ivec2(tx, ty), 0).r > 0.5;
    if (!drawn) f1 = f0 - 1.0;
  }
  float top = largestTexel(uField, size, f0, f1);
  fragColor = vec4(top > kDryBelow ? 1.0 : 0.0, 0.0, 0.0, 1.0);
}
#endif
