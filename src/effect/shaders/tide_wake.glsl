#version 410 core
//#include common
//#include snoise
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

void main() {
  vec2 uv = vUV;
  vec2 P = vec2(uv.x * uAspect, uv.y);

  // The matte carries a mip chain; every sharp read names level 0 so none of them picks a
  // coarser level from the screen-space footprint. Both mattes are the wake's size: the matte
  // under the pixel is its own texel, fetched for less than a filtered read costs.
  ivec2 texel = ivec2(gl_FragCoord.xy);
  float m0 = texelFetch(uM, texel, 0).r;
  float e1 = textureLod(uM, uv, uLod1).r;
  float e2 = textureLod(uM, uv, uLod2).r;
  float md = max(m0, max(0.95 * smoothstep(0.02, 0.45, e1), 0.8 * smoothstep(0.005, 0.3, e2)));
  float mb = e2;

  float r = 2.0 + 10.0 * uSpread;
  vec2 ox = vec2(r * uTexel.x, 0.0);
  vec2 oy = vec2(0.0, r * uTexel.y);
  // Not divided by the distance: a wider spread pushes harder as well as further.
  vec2 g = vec2(textureLod(uM, uv + ox, 0.0).r - textureLod(uM, uv - ox, 0.0).r,
                textureLod(uM, uv + oy, 0.0).r - textureLod(uM, uv - oy, 0.0).r);

  vec2 v = -0.35 * g + vec2(0.0, 0.12 * uUp) + 0.06 * uTurb * curlS(2.6 * P, 0.35 * uTime);
  v *= uSpeed;
  vec2 s = uv - v * uDt;

  // Weights sum to 1, so the trail diffuses without gaining or losing water.
  vec2 bx = vec2(1.5 * uTexel.x, 0.0);
  vec2 by = vec2(0.0, 1.5 * uTexel.y);
  float prev = 0.4 * texture(uPrev, s).r +
               0.15 * (texture(uPrev, s + bx).r + texture(uPrev, s - bx).r + texture(uPrev, s + by).r +
                       texture(uPrev, s - by).r);
  prev *= 1.0 - uReset;

  float mot = abs(m0 - texelFetch(uMPrev, texel, 0).r);
  float inj = max(md * uAmount, 2.2 * mot * uAmount);
  float w = max(prev * uDecay, inj);
  // Per frame on purpose: thin stray water vanishes in a fixed number of frames.
  w -= 0.006 * (1.0 - smoothstep(0.0, 0.2, mb));
  fragColor = vec4(clamp(w, 0.0, 1.0), 0.0, 0.0, 1.0);
}
#endif
