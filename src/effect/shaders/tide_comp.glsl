#version 410 core
//#include common
// A specialised program defines COMP_BG and COMP_KEY as constants, so the code they do not pick
// is compiled out; the generic one reads them. A program with COMP_DRY defined draws the tiles
// where the mask pass found no water: it has no water layer and reads no field. One with
// COMP_FETCH defined is drawn when the input's picture is the output's size: each pixel reads its
// own texel with texelFetch, which gives what the filtered read at the texel's centre gives, for
// less.
#ifndef COMP_BG
#define COMP_BG uBg
#endif
#ifndef COMP_KEY
#define COMP_KEY uSubjectKey
#endif

//#include uniforms

#ifdef TIDE_VERTEX_STAGE
out vec2 vUV;

void main() {
  if (uCoverage == COVERAGE_WHOLE) {
    vUV = fullscreenTriangle();
  } else {
    vUV = maskedTile(uMask, uTilesAcross, uTileUV, uCoverage == COVERAGE_WET_TILES);
  }
  packUniforms();
}
#else
in vec2 vUV;
out vec4 fragColor;

// Base level always: the refracted read sits inside the coverage branch, where implicit
// derivatives are undefined.
vec4 src(vec2 uv) { return textureLod(uIn, min(clamp(uv, 0.0, 1.0) * uMaxUV, uTapMax), 0.0); }

vec3 stage(vec2 uv) {
  vec3 c = mix(vec3(0.0, 0.02, 0.07), vec3(0.0, 0.10, 0.28), smoothstep(0.0, 1.0, uv.y));
  float cx = (uv.x - 0.5) * 3.2 / (0.4 + uv.y);
  float cone = exp(-(cx * cx)) * smoothstep(0.1, 1.0, uv.y);
  c += vec3(0.02, 0.50, 0.95) * cone * uSpot;
  float gx = (uv.x - 0.5) * 2.2;
  float gy = (uv.y - 0.08) * 8.0;
  float glow = exp(-(gx * gx) - gy * gy);
  c += vec3(0.08, 0.60, 0.95) * glow * uSpot * 0.9;
  return c;
}

vec3 grade(vec3 c) {
  float L = luma(c);
  vec3 g = mix(uGradeLo, uGradeHi, smoothstep(0.0, 0.9, L)) * (0.25 + 1.1 * L);
  return mix(c, g, uGrade);
}

void main() {
  vec2 uv = vUV;
  vec2 P = vec2(uv.x * uAspect, uv.y);

#ifdef COMP_FETCH
  vec4 s = texelFetch(uIn, ivec2(gl_FragCoord.xy - uOrigin), 0);
#else
  vec4 s = src(uv);
#endif
  vec4 sc = unpremul(s);
  float m = matteOf(s, COMP_KEY, uThr, uSoft);
  // The subject as it is laid over everything, graded once for both places it is drawn.
  vec3 subject = grade(despill(sc.rgb, COMP_KEY));

  vec4 bg = vec4(0.0);
  if (COMP_BG == BG_BLUE_STAGE) {
    bg = vec4(stage(uv), 1.0);
  } else if (COMP_BG == BG_BLACK) {
    bg = vec4(0.0, 0.0, 0.0, 1.0);
  } else if (COMP_BG == BG_ORIGINAL_GRADED) {
    // The input less the subject: scaling a premultiplied colour leaves its straight colour as
    // it was (unless too little alpha is left to carry one), so it is graded from the input's.
    float a = s.a * (1.0 - m);
    bg = vec4(grade(a > 1.0e-5 ? sc.rgb : vec3(0.0)) * a, a);
  }

  vec4 o = bg;
  vec3 wcc = vec3(0.0);
  float front = 0.0;
#ifndef COMP_DRY
  vec4 fd = texture(uField, uv);
  float F = fd.r;
  // Taken before the coverage branch: derivatives need the whole quad.
  float fw = clamp(fwidth(F), 1.0e-4, 0.05);
  float water = clamp(F / fw + 0.5, 0.0, 1.0);

  // The water in front of the subject: its colour and coverage, none where there is no water.
  if (water > 0.001) {
    float h = smoothstep(0.0, 0.22, F);
    float inside = smoothstep(0.0, 0.12, F);
    vec3 N = vec3(fd.g, fd.b, sqrt(max(0.0, 1.0 - fd.g * fd.g - fd.b * fd.b)));
    float und = fd.a;

    vec2 ruv = uv + 0.045 * uRefr * N.xy;
    vec4 rs = src(ruv);
    float rm = matteOf(rs, COMP_KEY, uThr, uSoft);

    vec3 behind = vec3(0.0);
    if (COMP_BG == BG_BLUE_STAGE) {
      behind = stage(ruv);
    } else if (COMP_BG == BG_ORIGINAL_GRADED) {
      behind = grade(unpremul(rs).rgb);
    }
    behind = mix(behind, grade(despill(unpremul(rs).rgb, COMP_KEY)), 0.6 * rm);

    vec3 L = normalize(vec3(-0.35, 0.65, 0.68));
    float c = max(dot(reflect(-L, N), vec3(0.0, 0.0, 1.0)), 0.0);
    // c^40 and c^6 by products sharing c^2 and c^6: a few multiplies instead of two exp/log pairs.
    float c2 = c * c;
    float c6 = c2 * c2 * c2;
    float c8 = c6 * c2;
    float c16 = c8 * c8;
    float spec = 3.2 * (c16 * c16 * c8) + 0.35 * c6;

    float rimBase = 1.0 - smoothstep(0.0, 0.09, F);
    float rim = rimBase * rimBase * rimBase;
    float fres = (1.0 - N.z) * (1.0 - N.z);

    vec3 wc = behind * mix(vec3(1.0), uTint, 0.55) * (0.95 - 0.3 * h);

    vec2 D = normalize(vec2(-0.45, 0.9));
    float nl = length(N.xy);
    float tilt = (dot(N.xy, D) / max(nl, 0.05)) * min(1.0, 3.0 * nl);
    float facet = smoothstep(-0.15, 0.55, tilt);
    vec3 deep = uTint * uTint * uTint;
    float tp = max(tilt, 0.0);
    vec3 glass = mix(0.16 * deep, 1.15 * deep, facet) + 1.2 * uRimCol * (tp * tp * tp);
    wc = mix(wc, glass, 0.6 * inside);

    vec3 env = 1.6 * stage(clamp(uv + 0.35 * N.xy + vec2(0.0, 0.25), 0.0, 1.0)) + 0.06;
    env = mix(env, vec3(luma(env)), 0.35);
    wc = mix(wc, uTint * (0.18 + 0.9 * env) + 0.25 * env, uMetal);

    wc += uRimCol * (0.9 * rim + 2.0 * fres) * uShine;
    // Thick-glass look: a dark refraction band just inside every rim.
    wc *= 1.0 - 0.62 * (1.0 - smoothstep(0.0, 0.35, h)) * (1.0 - rim);
    wc += spec * uShine;
    float fold = 1.0 - smoothstep(0.0, 0.07, abs(fract(2.6 * und + 0.5) - 0.5));
    wc += 0.35 * uRimCol * fold * inside * uShine;

    // Rim plus Fresnel asks for up to 1.45 of the coverage; past 1 the layer would take more
    // from behind than is there (alpha above 1, negative colour), so it stops at full cover.
    float wa = clamp(water * mix(0.55 + 0.45 * (rim + fres), 1.0, max(uOpac, uMetal)), 0.0, 1.0);
    if (COMP_BG == BG_TRANSPARENT) {
      wa = water * clamp(0.18 + 0.9 * rim + 1.5 * fres + spec + 0.6 * uOpac + uMetal, 0.0, 1.0);
    }
    wcc = clamp(wc, 0.0, 1.0);
    o = over(vec4(wcc * wa, wa), o);

    // The water in front scales with m: nothing to add where it is 0.
    if (m > 0.0) {
      float fn = vnoise(3.0 * P + 0.2 * uTime);
      front = clamp(water * smoothstep(1.0 - uFront, 1.15 - uFront, fn) * (0.4 + 0.6 * rim + fres), 0.0, 1.0);
    }
  }
#endif
  // Over adds nothing for a layer of coverage 0, so one chain serves wet and dry pixels alike.
  o = over(vec4(subject * m, m), o);
  o = over(vec4(wcc * front * m, front * m), o);

  o.rgb = min(o.rgb, vec3(o.a));
  fragColor = mix(s, o, uMix);
}
#endif
