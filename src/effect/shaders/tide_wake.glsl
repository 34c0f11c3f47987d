#version 410 core
//#include common
//#include snoise

// The controls reach the fragment stage as flat varyings that its own vertex stage copies from
// the uniforms once per triangle: a software rasteriser reloads a uniform at every use in every
// pixel, an input once per block of pixels.
#ifdef TIDE_VERTEX_STAGE
uniform vec2 uTexel;
uniform float uAspect;
uniform float uTime;
uniform float uDt;
uniform float uAmount;
uniform float uSpread;
uniform float uDecay;
uniform float uTurb;
uniform float uUp;
uniform float uSpeed;
uniform float uReset;
uniform float uLod1;
uniform float uLod2;

out vec2 vUV;
flat out vec4 vStep;   // uTexel, uAspect, uTime
flat out vec4 vFlow;   // uDt, uAmount, uSpread, uDecay
flat out vec4 vDrive;  // uTurb, uUp, uSpeed, uReset
flat out vec2 vLods;   // uLod1, uLod2

void main() {
  vUV = fullscreenTriangle();
  vStep = vec4(uTexel, uAspect, uTime);
  vFlow = vec4(uDt, uAmount, uSpread, uDecay);
  vDrive = vec4(uTurb, uUp, uSpeed, uReset);
  vLods = vec2(uLod1, uLod2);
}
#else
in vec2 vUV;
flat in vec4 vStep;
flat in vec4 vFlow;
flat in vec4 vDrive;
flat in vec2 vLods;
out vec4 fragColor;

uniform sampler2D uPrev;
uniform sampler2D uM;
uniform sampler2D uMPrev;

#define uTexel vStep.xy
#define uAspect vStep.z
#define uTime vStep.w
#define uDt vFlow.x
#define uAmount vFlow.y
#define uSpread vFlow.z
#define uDecay vFlow.w
#define uTurb vDrive.x
#define uUp vDrive.y
#define uSpeed vDrive.z
#define uReset vDrive.w
#define uLod1 vLods.x
#define uLod2 vLods.y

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
