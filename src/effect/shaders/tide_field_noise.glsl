#version 410 core
//#include common
//#include sheet
//#include uniforms

#ifdef TIDE_VERTEX_STAGE
out vec2 vUV;

void main() {
  // The tiles the field mask marks wet, or the whole field; a tile not drawn keeps the value the
  // target was cleared to.
  vUV = uCoverage == COVERAGE_WHOLE ? fullscreenTriangle() : maskedTile(uMask, uTilesAcross, uTileUV, true);
  packUniforms();
}
#else
in vec2 vUV;
out vec4 fragColor;

// The sheet's F from the wake w and the noise pass's texel there.
float sheetF(float w, vec4 sheet) {
  float F = sheetBody(w, sheet.x, uHoles);
  if (uLace > 0.0 && F > -0.25) F = sheetLace(F, w, sheet.y, uHoles, uLace);
  return F;
}

// Whether the droplet centred at uv is drawn: the sheet there is wet, thin and not yet the
// sheet itself.
bool dropletAt(vec2 uv) {
  float w = texture(uW, uv).r;
  if (w <= 0.03) return false;
  float F = sheetF(w, texture(uSheet, uv));
  return F > -0.25 && F < 0.02;
}

//#include droplets

// The field from the noise pass's two pictures at half its size (fields of 1000 lines and more,
// and "Low"): the sheet as the other field pass makes it, the relief's slope half a step ahead
// diagonally.
void main() {
  vec2 uv = vUV;
  float W0 = texture(uW, uv).r;
  vec4 sheet = texture(uSheet, uv);
  vec4 relief = texture(uRelief, uv);

  float F = sheetF(W0, sheet);
  F = sheetDroplets(F, gl_FragCoord.xy, uRes.y, 1.0 / uRes, uTime, uDrops);

  // Derivatives need every pixel of the quad, so they are taken before any branch.
  float h = smoothstep(0.0, 0.22, F);
  vec2 dh = vec2(dFdx(h), dFdy(h));

  vec3 N = vec3(0.0, 0.0, 1.0);
  float und = 0.5;
  if (F > -0.12) {
    // The crease of 1 - |r| across the step of 1.5 field pixels, from r's linear extrapolation
    // to both ends; the value comes back to P to first order.
    float e = 0.75 / uRes.y;
    float r = sheet.w;
    vec2 gr = relief.zw;
    vec2 slope = relief.xy + 0.12 * (abs(r - e * gr) - abs(r + e * gr)) / (2.0 * e);
    float b0 = sheet.z - 0.12 * abs(r) - e * (slope.x + slope.y);
    // Height / 1080 turns the per-pixel slope into a per-picture one, so edges tilt alike at any
    // field size. The relief tilts the normal only inside the sheet.
    vec2 grad = 5.0 * (uRes.y / 1080.0) * dh + (0.16 * smoothstep(0.0, 0.12, F)) * slope;
    und = 1.6 * b0 + 0.5;
    N = normalize(vec3(-grad.x, -grad.y, 1.0));
  }
  fragColor = vec4(F, N.x, N.y, und);
}
#endif
