
// ---- Qor FX common GLSL ----
const float PI = 3.14159265359;

// Hash without Sine: fract arithmetic only, so results do not depend on a driver's sin().
float hash11(float p)
{
  p = fract(p * 0.1031);
  p *= p + 33.33;
  p *= p + p;
  return fract(p);
}

float hash12(vec2 p)
{
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

vec2 hash22(vec2 p)
{
  vec3 q = fract(vec3(p.x, p.y, p.x) * vec3(0.1031, 0.1030, 0.0973));
  q += dot(q, q.yzx + 33.33);
  return fract((q.xx + q.yz) * q.zy);
}

vec3 hash32(vec2 p)
{
  vec3 q = fract(vec3(p.x, p.y, p.x) * vec3(0.1031, 0.1030, 0.0973));
  q += dot(q, q.yxz + 33.33);
  return fract((q.xxy + q.yzz) * q.zyx);
}

float hash13(vec3 p)
{
  vec3 q = fract(p * 0.1031);
  q += dot(q, q.zyx + 31.32);
  return fract((q.x + q.y) * q.z);
}

float vnoise(vec2 p)
{
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash12(i);
  float b = hash12(i + vec2(1.0, 0.0));
  float c = hash12(i + vec2(0.0, 1.0));
  float d = hash12(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float vnoise3(vec3 p)
{
  vec3 i = floor(p);
  vec3 f = fract(p);
  vec3 u = f * f * (3.0 - 2.0 * f);
  float a0 = hash13(i);
  float b0 = hash13(i + vec3(1.0, 0.0, 0.0));
  float c0 = hash13(i + vec3(0.0, 1.0, 0.0));
  float d0 = hash13(i + vec3(1.0, 1.0, 0.0));
  float a1 = hash13(i + vec3(0.0, 0.0, 1.0));
  float b1 = hash13(i + vec3(1.0, 0.0, 1.0));
  float c1 = hash13(i + vec3(0.0, 1.0, 1.0));
  float d1 = hash13(i + vec3(1.0, 1.0, 1.0));
  float lower = mix(mix(a0, b0, u.x), mix(c0, d0, u.x), u.y);
  float upper = mix(mix(a1, b1, u.x), mix(c1, d1, u.x), u.y);
  return mix(lower, upper, u.z);
}

// Gradient noise with a quintic fade, scaled by 1.4 to span about -1..1.
float gnoise(vec2 p)
{
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  float a = dot(hash22(i) * 2.0 - 1.0, f);
  float b = dot(hash22(i + vec2(1.0, 0.0)) * 2.0 - 1.0, f - vec2(1.0, 0.0));
  float c = dot(hash22(i + vec2(0.0, 1.0)) * 2.0 - 1.0, f - vec2(0.0, 1.0));
  float d = dot(hash22(i + vec2(1.0, 1.0)) * 2.0 - 1.0, f - vec2(1.0, 1.0));
  return 1.4 * mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// gnoise with its analytic gradient: (value, d/dx, d/dy). The value is gnoise's, by the same
// expression; the gradient is that of the bilinear blend of the corner ramps under
// the quintic fade, whose slope is 30 f^2 (f - 1)^2.
vec3 gnoised(vec2 p)
{
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  vec2 du = 30.0 * f * f * (f * (f - 2.0) + 1.0);
  vec2 ga = hash22(i) * 2.0 - 1.0;
  vec2 gb = hash22(i + vec2(1.0, 0.0)) * 2.0 - 1.0;
  vec2 gc = hash22(i + vec2(0.0, 1.0)) * 2.0 - 1.0;
  vec2 gd = hash22(i + vec2(1.0, 1.0)) * 2.0 - 1.0;
  float a = dot(ga, f);
  float b = dot(gb, f - vec2(1.0, 0.0));
  float c = dot(gc, f - vec2(0.0, 1.0));
  float d = dot(gd, f - vec2(1.0, 1.0));
  float k = a - b - c + d;
  vec2 g = ga + u.x * (gb - ga) + u.y * (gc - ga) + (u.x * u.y) * (ga - gb - gc + gd) +
           du * vec2(b - a + k * u.y, c - a + k * u.x);
  return vec3(1.4 * mix(mix(a, b, u.x), mix(c, d, u.x), u.y), 1.4 * g);
}

// Constant loop bound with an early exit: strict compilers unroll it.
float fbm(vec2 p, int octaves)
{
  float s = 0.0;
  float a = 0.5;
  for (int o = 0; o < 8; ++o) {
    if (o >= octaves) break;
    s += a * gnoise(p);
    p = p * 2.03 + vec2(17.1, 9.2);
    a *= 0.5;
  }
  return s;
}

// fbm with its gradient: (value, d/dx, d/dy); octave o is scaled by 2.03^o in p.
vec3 fbmd(vec2 p, int octaves)
{
  vec3 s = vec3(0.0);
  float a = 0.5;
  float scale = 1.0;
  for (int o = 0; o < 8; ++o) {
    if (o >= octaves) break;
    vec3 n = gnoised(p);
    s += vec3(a * n.x, (a * scale) * n.yz);
    p = p * 2.03 + vec2(17.1, 9.2);
    a *= 0.5;
    scale *= 2.03;
  }
  return s;
}

float fbm3(vec3 p, int octaves)
{
  float s = 0.0;
  float a = 0.5;
  for (int o = 0; o < 8; ++o) {
    if (o >= octaves) break;
    s += a * (vnoise3(p) * 2.0 - 1.0);
    p = p * 2.02 + vec3(11.3, 5.7, 3.1);
    a *= 0.5;
  }
  return s;
}

// Rotated gradient of a 3-octave fbm by central differences: a divergence-free flow.
vec2 curl2(vec2 p, float t)
{
  const float e = 0.05;
  float n1 = fbm(p + vec2(0.0, e) + t, 3);
  float n2 = fbm(p - vec2(0.0, e) + t, 3);
  float n3 = fbm(p + vec2(e, 0.0) + t, 3);
  float n4 = fbm(p - vec2(e, 0.0) + t, 3);
  return vec2(n1 - n2, -(n3 - n4)) / (2.0 * e);
}

// Rec. 709 weights on the values as given (no linearisation).
float luma(vec3 c)
{
  return dot(c, vec3(0.2126, 0.7152, 0.0722));
}

// Branch-free RGB to HSV; the 1e-10 terms keep black and greys finite.
vec3 rgb2hsv(vec3 c)
{
  const vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  const float e = 1.0e-10;
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 hsv2rgb(vec3 c)
{
  vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

// Alpha at or below 1e-5 carries no usable colour: divide-by-tiny would blow it up.
vec4 unpremul(vec4 c)
{
  if (c.a > 1.0e-5) return vec4(c.rgb / c.a, c.a);
  return vec4(0.0);
}

vec4 premul(vec4 c)
{
  float a = clamp(c.a, 0.0, 1.0);
  return vec4(clamp(c.rgb, 0.0, 1.0) * a, a);
}

vec4 over(vec4 front, vec4 back)
{
  return front + back * (1.0 - front.a);
}

float median3(vec3 v)
{
  return max(min(v.r, v.g), min(max(v.r, v.g), v.b));
}

vec3 screenBlend(vec3 a, vec3 b)
{
  return 1.0 - (1.0 - a) * (1.0 - b);
}

// Subject matte by "Subject Key" mode (the KEY_* values are defined ahead of this library);
// any other mode acts as KEY_INPUT_ALPHA. Every key but the whole picture is limited by the
// input alpha. The 1e-4 keeps the edges apart at softness 0: a hard key instead of a division
// by zero. The four keys are one smoothstep whose input, lower edge and direction the mode
// picks, so a renderer that runs every branch pays for one.
float matteOf(vec4 pm, int mode, float thr, float soft)
{
  vec4 c = unpremul(pm);
  bool byLuma = mode == KEY_BRIGHT_SUBJECT || mode == KEY_DARK_SUBJECT;
  bool keyed = byLuma || mode == KEY_GREEN_SCREEN || mode == KEY_BLUE_SCREEN;
  float screen = mode == KEY_GREEN_SCREEN ? c.g - max(c.r, c.b) : c.b - max(c.r, c.g);
  float k = smoothstep(byLuma ? thr - soft : thr, thr + soft + 1.0e-4, byLuma ? luma(c.rgb) : screen);
  float m = !keyed ? 1.0 : (mode == KEY_BRIGHT_SUBJECT ? k : 1.0 - k);
  if (mode == KEY_WHOLE_PICTURE) return 1.0;
  return m * c.a;
}

// Caps the key channel at the larger of the other two, removing screen spill.
vec3 despill(vec3 c, int mode)
{
  if (mode == KEY_GREEN_SCREEN) c.g = min(c.g, max(c.r, c.b));
  if (mode == KEY_BLUE_SCREEN) c.b = min(c.b, max(c.r, c.g));
  return c;
}
// The largest first channel of `tex` (of `size` texels) over texels t0 to t1, two by two with
// textureGather; past the last texel a gather reads the edge again. -1e9 when t1 is below t0.
float largestTexel(sampler2D tex, vec2 size, vec2 t0, vec2 t1)
{
  float top = -1.0e9;
  for (float y = t0.y; y <= t1.y; y += 2.0) {
    for (float x = t0.x; x <= t1.x; x += 2.0) {
      vec4 g = textureGather(tex, (vec2(x, y) + 1.0) / size, 0);
      top = max(top, max(max(g.x, g.y), max(g.z, g.w)));
    }
  }
  return top;
}
#ifdef TIDE_VERTEX_STAGE
// The full-screen triangle every pass is drawn with (three vertices, no buffers): sets the
// vertex's position and returns its texture coordinate.
vec2 fullscreenTriangle()
{
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
  return p;
}

// One tile of a grid drawn as instances of a four-vertex strip: sets the vertex's position and
// returns its texture coordinate. The tile is gl_InstanceID, row by row, `across` a row, each
// `tileUV` in uv (the last ones cut by the edges); it is placed only if the mask's texel for it
// says `wet` (above 0.5) or not as `wet` asks, and outside the clip volume otherwise.
// Neighbouring tiles compute a shared corner from the same whole numbers: no gap, no overlap.
vec2 maskedTile(sampler2D mask, int across, vec2 tileUV, bool wet)
{
  ivec2 tile = ivec2(gl_InstanceID % across, gl_InstanceID / across);
  bool tileWet = texelFetch(mask, tile, 0).r > 0.5;
  vec2 corner = vec2(tile) + vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vec2 uv = min(corner * tileUV, vec2(1.0));
  gl_Position = tileWet == wet ? vec4(uv * 2.0 - 1.0, 0.0, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
  return uv;
}
#endif
// ---- end common ----
