
vec3 sn_mod289(vec3 x)
{
  return x - floor(x * (1.0 / 289.0)) * 289.0;
}

vec4 sn_mod289(vec4 x)
{
  return x - floor(x * (1.0 / 289.0)) * 289.0;
}

// (34x + 10)x mod 289: whole numbers below 600 in, so every step is exact in 32-bit float.
vec4 sn_permute(vec4 x)
{
  return sn_mod289((x * 34.0 + 10.0) * x);
}

// First-order Taylor expansion of 1/sqrt(r) about r = 0.7.
vec4 sn_tis(vec4 r)
{
  return 1.79284291400159 - 0.85373472095314 * r;
}

// 3D simplex noise (value about -1..1) with its analytic gradient written to g.
float snoiseg(vec3 v, out vec3 g)
{
  const vec2 C = vec2(1.0 / 6.0, 1.0 / 3.0);
  const vec4 D = vec4(0.0, 0.5, 1.0, 2.0);

  vec3 i = floor(v + dot(v, C.yyy));
  vec3 x0 = v - i + dot(i, C.xxx);

  vec3 e = step(x0.yzx, x0.xyz);
  vec3 l = 1.0 - e;
  vec3 i1 = min(e.xyz, l.zxy);
  vec3 i2 = max(e.xyz, l.zxy);

  vec3 x1 = x0 - i1 + C.xxx;
  vec3 x2 = x0 - i2 + C.yyy;
  vec3 x3 = x0 - D.yyy;

  i = sn_mod289(i);
  vec4 p = sn_permute(sn_permute(sn_permute(i.z + vec4(0.0, i1.z, i2.z, 1.0)) + i.y + vec4(0.0, i1.y, i2.y, 1.0)) +
                      i.x + vec4(0.0, i1.x, i2.x, 1.0));

  // 7x7 gradient points over a square, folded onto an octahedron. n must stay the 32-bit
  // value of 0.142857142857 (just above 1/7): the floors below rely on it.
  const float n = 0.142857142857;
  vec3 ns = n * D.wyz - D.xzx;

  vec4 j = p - 49.0 * floor(p * ns.z * ns.z);
  vec4 gxi = floor(j * ns.z);
  vec4 gyi = floor(j - 7.0 * gxi);

  vec4 gx = gxi * ns.x + ns.yyyy;
  vec4 gy = gyi * ns.x + ns.yyyy;
  vec4 h = 1.0 - abs(gx) - abs(gy);

  vec4 sh = -step(h, vec4(0.0));
  gx += (floor(gx) * 2.0 + 1.0) * sh;
  gy += (floor(gy) * 2.0 + 1.0) * sh;

  vec3 p0 = vec3(gx.x, gy.x, h.x);
  vec3 p1 = vec3(gx.y, gy.y, h.y);
  vec3 p2 = vec3(gx.z, gy.z, h.z);
  vec3 p3 = vec3(gx.w, gy.w, h.w);

  vec4 norm = sn_tis(vec4(dot(p0, p0), dot(p1, p1), dot(p2, p2), dot(p3, p3)));
  p0 *= norm.x;
  p1 *= norm.y;
  p2 *= norm.z;
  p3 *= norm.w;

  vec4 m = max(0.5 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
  vec4 m2 = m * m;
  vec4 m4 = m2 * m2;
  vec4 pdotx = vec4(dot(p0, x0), dot(p1, x1), dot(p2, x2), dot(p3, x3));

  vec4 t = m2 * m * pdotx;
  g = -8.0 * (t.x * x0 + t.y * x1 + t.z * x2 + t.w * x3);
  g += m4.x * p0 + m4.y * p1 + m4.z * p2 + m4.w * p3;
  g *= 105.0;
  return 105.0 * dot(m4, pdotx);
}

float snoise3(vec3 v)
{
  vec3 g = vec3(0.0);
  return snoiseg(v, g);
}

// Rotated gradient of one z slice: a divergence-free 2D flow for the price of one noise call.
vec2 curlS(vec2 p, float z)
{
  vec3 g = vec3(0.0);
  snoiseg(vec3(p, z), g);
  return vec2(g.y, -g.x);
}
