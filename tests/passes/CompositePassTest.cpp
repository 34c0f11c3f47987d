// tide_comp against the CPU model and against closed forms for the cases that pin the
// composite's meaning: the final mix, the backgrounds without water, the recombined input, the
// whole-picture key, the stage, refraction and liquid metal.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "effect/CompositePrograms.h"
#include "gl/GlFunctions.h"
#include "support/gl/PassFixture.h"

namespace passtest {
namespace {

using ref::vec2;
using ref::vec3;
using ref::vec4;

constexpr int kN = 16;

// Float texels with float weights make every read exact; the rest is single-precision
// rounding, largest in the specular term (3.2 c^40, whose relative error is ~40 ulp of c) and in
// exp/pow, which the GPU evaluates to a few ulp. 1e-4 covers it; the faults guarded against
// (a wrong constant or a misplaced clamp) move colours by 1e-3 or more.
constexpr float kTolerance = 1e-4f;

ref::Image FieldOf(const std::function<vec4(int, int)>& texel) {
  ref::Image field(kN, kN);
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x) field.at(x, y) = texel(x, y);
  return field;
}

// A sheet with a curved edge across the picture, tilted normals and varied fold phase.
ref::Image Sheet() {
  return FieldOf([](int x, int y) {
    const float u = (x + 0.5f) / kN, v = (y + 0.5f) / kN;
    const float F = 0.3f - 0.8f * std::hypot(u - 0.35f, v - 0.45f) + 0.04f * std::sin(17.0f * u);
    const vec2 n(0.65f * std::sin(7.0f * u + 2.0f * v), 0.65f * std::cos(5.0f * v - 3.0f * u));
    return vec4(F, n.x, n.y, std::fmod(1.7f * u + 0.9f * v, 1.0f));
  });
}

// Each 2x2 quad constant, so the quad's derivative of F is 0 and the edge is as sharp as the
// coverage allows: F just around 0 gives fractional coverage on the floor of fwidth.
ref::Image SharpEdge() {
  const float fills[8] = {-1e-4f, -2e-5f, 0.0f, 2e-5f, 4e-5f, 1e-4f, 1e-3f, 0.05f};
  return FieldOf([&](int x, int y) {
    const float a = 0.8f * static_cast<float>(y / 2);
    return vec4(fills[x / 2], 0.9f * std::sin(a), 0.9f * std::cos(a), 0.125f * static_cast<float>(y / 2));
  });
}

// Water everywhere with normals pointing away from the centre, so the refraction looks past the
// picture's border.
ref::Image Outward() {
  return FieldOf([](int x, int y) {
    const vec2 d = PixelUv(x, y, kN, kN) - vec2(0.5f, 0.5f);
    const vec2 n = 0.95f * ref::normalize(d);
    return vec4(0.2f, n.x, n.y, 0.3f);
  });
}

ref::Image Dry() {
  return FieldOf([](int, int) { return vec4(-1.0f, 0.0f, 0.0f, 0.5f); });
}

// Premultiplied input: mostly opaque colours, some half-transparent, some empty, a share of
// green-screen green; deterministic.
ref::Image Input(uint32_t seed) {
  ref::Image input(kN, kN);
  Lcg random(seed);
  for (vec4& t : input.texels) {
    const float pick = random.Next();
    const float a = pick < 0.6f ? 1.0f : (pick < 0.8f ? 0.55f : 0.0f);
    vec3 c(random.Next(), random.Next(), random.Next());
    if (random.Next() < 0.25f) c = vec3(0.1f, 0.9f, 0.15f);
    t = vec4(c * a, a);
  }
  return input;
}

ref::CompositeUniforms Defaults() {
  ref::CompositeUniforms u;
  u.aspect = 1.3f;
  u.time = 4.2f;
  return u;
}

class CompositePassTest : public PassTest {
 protected:
  std::vector<vec4> Draw(const ref::Image& input, const ref::Image& field, const ref::CompositeUniforms& u,
                         int width = kN, int height = kN, GLenum format = GL_RGBA32F) {
    PassDraw pass;
    BuildPass(pass, tide::PassId::Composite);
    return DrawWith(pass, input, field, u, width, height, format);
  }

  // The same with the specialised program the record's values select.
  std::vector<vec4> DrawSpecialised(const ref::Image& input, const ref::Image& field, const ref::CompositeUniforms& u,
                                    bool fetch = false) {
    PassDraw pass;
    tide::CompositeVariant variant;
    EXPECT_TRUE(tide::CompositeVariantOf(u, fetch, variant));
    EXPECT_TRUE(tide::BuildCompositeVariant(pass.program, variant)) << pass.program.buildLog;
    return DrawWith(pass, input, field, u, kN, kN, GL_RGBA32F);
  }

  std::vector<vec4> DrawWith(PassDraw& pass, const ref::Image& input, const ref::Image& field,
                             const ref::CompositeUniforms& u, int width, int height, GLenum format) {
    fxgl::Texture in, fd;
    EXPECT_TRUE(Upload(in, input));
    EXPECT_TRUE(Upload(fd, field));
    pass.Bind(0, in.name);
    pass.Bind(1, fd.name);
    pass.Apply(u);
    std::vector<vec4> out = pass.Draw(width, height, format);
    EXPECT_EQ(out.size(), static_cast<size_t>(width * height));
    pass.Bind(1, 0);
    Release(in);
    Release(fd);
    pass.Release();
    return out;
  }

  void ExpectMatchesModel(const ref::Image& input, const ref::Image& field, const ref::CompositeUniforms& u,
                          const std::vector<vec4>& out) {
    ASSERT_EQ(out.size(), static_cast<size_t>(kN * kN));
    std::vector<vec4> model;
    ASSERT_TRUE(ModelWithGpuHashes(
        kN, kN,
        [&](int x, int y, const ref::NoiseHooks& hooks) {
          return ref::compositePass(input, field, u, x, y, kN, kN, hooks);
        },
        model));
    ExpectTexelsNear(out, model, kN, TexelCheck(kTolerance, "pixel"));
  }
};

void ExpectNear(const vec4& got, const vec4& want, float tolerance, int x, int y) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "pixel " << x << "," << y << " ch " << k;
}

TEST_F(CompositePassTest, MatchesTheModel) {
  const ref::Image sheet = Sheet(), sharp = SharpEdge(), outward = Outward();
  struct Case {
    const char* name;
    std::function<void(ref::CompositeUniforms&)> change;
    const ref::Image* field = nullptr;  // the curved sheet when null
  };
  const Case cases[] = {
      {"blue stage", [](ref::CompositeUniforms&) {}},
      {"transparent", [](ref::CompositeUniforms& u) { u.bg = 1; }},
      {"black", [](ref::CompositeUniforms& u) { u.bg = 2; }},
      {"input graded, green screen",
       [](ref::CompositeUniforms& u) {
         u.bg = 3;
         u.subjectKey = 3;
         u.thr = 0.2f;
         u.soft = 0.1f;
       }},
      {"front water",
       [](ref::CompositeUniforms& u) {
         u.front = 1.0f;
         u.subjectKey = 1;
       }},
      {"no refraction",
       [](ref::CompositeUniforms& u) {
         u.refr = 0.0f;
         u.bg = 3;
       }},
      {"full refraction past the border of the used fraction",
       [](ref::CompositeUniforms& u) {
         u.refr = 1.0f;
         u.bg = 3;
         u.maxUV = vec2(0.75f, 0.6f);
       },
       &outward},
      {"one-pixel edges", [](ref::CompositeUniforms&) {}, &sharp},
      {"one-pixel edges, transparent", [](ref::CompositeUniforms& u) { u.bg = 1; }, &sharp},
      {"Gold Liquid look, bright shine",
       [](ref::CompositeUniforms& u) {
         u.tint = vec3(1.0f, 0.72f, 0.25f);
         u.rimCol = vec3(1.0f, 0.92f, 0.6f);
         u.metal = 0.75f;
         u.shine = 2.4f;
         u.gradeLo = vec3(0.12f, 0.05f, 0.0f);
         u.gradeHi = vec3(1.0f, 0.82f, 0.45f);
       }},
      {"Black Oil look, half mix",
       [](ref::CompositeUniforms& u) {
         u.tint = vec3(0.05f, 0.05f, 0.07f);
         u.rimCol = vec3(0.6f, 0.65f, 0.8f);
         u.opac = 0.8f;
         u.metal = 0.3f;
         u.bg = 1;
         u.mix = 0.5f;
       }},
  };
  const ref::Image input = Input(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ref::CompositeUniforms u = Defaults();
    c.change(u);
    const ref::Image& field = c.field != nullptr ? *c.field : sheet;
    ExpectMatchesModel(input, field, u, Draw(input, field, u));
    ExpectMatchesModel(input, field, u, DrawSpecialised(input, field, u));
  }
}

TEST_F(CompositePassTest, SpecialisedProgramsDrawWhatTheGenericOneDraws) {
  // Every background and key, metal off and on, with front water, on a keyable input. The
  // specialised program runs the same operations, some on constants the compiler folds, so only
  // the order of rounding may differ: a few ulp of colours up to ~1 (6e-8 measured on llvmpipe).
  // 1e-6 allows for other compilers; code a constant leaves out wrongly (a lost background, key
  // or metal term) moves colours by 1e-2 or more. The input is the output's size, so the
  // programs that fetch its texels read what the filtered reads read: exactly, with float texels.
  const ref::Image input = Input(53), field = Sheet();
  int compared = 0;
  for (int bg = 0; bg < static_cast<int>(tide::kBackgroundCount); ++bg)
    for (int key = 0; key < static_cast<int>(tide::kSubjectKeyCount); ++key)
      for (int variant = 0; variant < 4; ++variant) {
        const int fetch = variant & 1;
        const float metal = variant < 2 ? 0.0f : 0.6f;
        SCOPED_TRACE(testing::Message() << "background " << bg << ", key " << key << ", metal " << metal << ", fetch "
                                        << fetch);
        ref::CompositeUniforms u = Defaults();
        u.bg = bg;
        u.subjectKey = key;
        u.metal = metal;
        u.front = 0.8f;
        u.thr = 0.3f;
        u.soft = 0.2f;
        const std::vector<vec4> generic = Draw(input, field, u),
                                specialised = DrawSpecialised(input, field, u, fetch != 0);
        ASSERT_EQ(generic.size(), specialised.size());
        ASSERT_EQ(generic.size(), static_cast<size_t>(kN * kN));
        EXPECT_LE(testsupport::LargestDifference(generic, specialised), 1e-6f);
        ++compared;
      }
  EXPECT_EQ(compared, 2 * static_cast<int>(tide::CompositePrograms::kCount)) << "with metal off and on";
}

// A host's viewport may start anywhere in its framebuffer: the program that fetches the input
// takes each pixel's texel from its place in the viewport, as the filtered read takes it from
// the viewport's uv. A fetch at the framebuffer's pixel instead reads the input shifted.
TEST_F(CompositePassTest, FetchedInputFollowsTheViewportCorner) {
  const ref::Image input = Input(11), field = Sheet();
  constexpr int kX = 7, kY = 5;
  ref::CompositeUniforms u = Defaults();
  u.front = 0.8f;
  u.origin = fxgl::Float2{static_cast<float>(kX), static_cast<float>(kY)};
  std::vector<vec4> pictures[2];
  for (int fetch = 0; fetch <= 1; ++fetch) {
    PassDraw pass;
    tide::CompositeVariant variant;
    ASSERT_TRUE(tide::CompositeVariantOf(u, fetch != 0, variant));
    ASSERT_TRUE(tide::BuildCompositeVariant(pass.program, variant)) << pass.program.buildLog;
    fxgl::Texture in, fd;
    ASSERT_TRUE(Upload(in, input));
    ASSERT_TRUE(Upload(fd, field));
    pass.Bind(0, in.name);
    pass.Bind(1, fd.name);
    pass.Apply(u);
    fxgl::RenderTarget target;
    ASSERT_TRUE(target.Create(kN + kX + 3, kN + kY + 2, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
    GLuint vertexArray = 0;
    fxgl::gl.glGenVertexArrays(1, &vertexArray);
    fxgl::BindTarget(target);
    glViewport(kX, kY, kN, kN);
    glDisable(GL_BLEND);
    fxgl::gl.glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    fxgl::gl.glBindVertexArray(0);
    fxgl::gl.glDeleteVertexArrays(1, &vertexArray);
    const std::vector<vec4> all = testsupport::ReadRgba(target);
    for (int y = 0; y < kN; ++y)
      for (int x = 0; x < kN; ++x) pictures[fetch].push_back(all[(y + kY) * (kN + kX + 3) + x + kX]);
    pass.Bind(1, 0);
    Release(in);
    Release(fd);
    target.Release();
    pass.Release();
  }
  EXPECT_LE(testsupport::LargestDifference(pictures[0], pictures[1]), 1e-6f);
}

TEST(CompositeVariantTest, ValuesOutsideTheListsHaveNoSpecialisedProgram) {
  const struct {
    int bg, key;
    bool known;
  } cases[] = {{0, 0, true}, {3, 5, true}, {-1, 0, false}, {4, 0, false}, {0, -1, false}, {0, 6, false}};
  for (const auto& c : cases) {
    tide::CompositeUniforms u;
    u.bg = c.bg;
    u.subjectKey = c.key;
    tide::CompositeVariant v;
    EXPECT_EQ(tide::CompositeVariantOf(u, false, v), c.known) << c.bg << "," << c.key;
    if (c.known) {
      EXPECT_EQ(v.background, c.bg);
      EXPECT_EQ(v.key, c.key);
    }
  }
}

TEST_F(CompositePassTest, MixZeroReturnsTheInputExactly) {
  const ref::Image input = Input(5), field = Sheet();
  for (int bg = 0; bg < 4; ++bg) {
    SCOPED_TRACE(bg);
    ref::CompositeUniforms u = Defaults();
    u.bg = bg;
    u.front = 1.0f;
    u.mix = 0.0f;
    const std::vector<vec4> out = Draw(input, field, u);
    ASSERT_EQ(out.size(), input.texels.size());
    for (size_t k = 0; k < out.size(); ++k) EXPECT_TRUE(out[k] == input.texels[k]) << "pixel " << k;
  }
}

TEST_F(CompositePassTest, WithoutWaterTheGradedSubjectLiesOnTheBackground) {
  const ref::Image input = Input(17);
  for (int bg = 0; bg < 3; ++bg) {
    SCOPED_TRACE(bg);
    ref::CompositeUniforms u = Defaults();
    u.bg = bg;
    u.grade = 0.8f;
    const std::vector<vec4> out = Draw(input, Dry(), u);
    ASSERT_EQ(out.size(), input.texels.size());
    for (int y = 0; y < kN; ++y)
      for (int x = 0; x < kN; ++x) {
        const vec2 uv = PixelUv(x, y, kN, kN);
        const vec4 s = input.at(x, y);
        const float m = s.w;  // the alpha key
        const vec3 subject = ref::grade(u, ref::unpremul(s).rgb()) * m;
        vec4 want;
        if (bg == 0) want = vec4(subject + ref::stage(u, uv) * (1.0f - m), 1.0f);
        if (bg == 1) want = vec4(subject, m);
        if (bg == 2) want = vec4(subject, 1.0f);
        want = vec4(std::min(want.x, want.w), std::min(want.y, want.w), std::min(want.z, want.w), want.w);
        ExpectNear(out[y * kN + x], want, 1e-5f, x, y);
      }
  }
}

TEST_F(CompositePassTest, GradedInputWithoutGradeRecombinesTheInput) {
  // Bright or dark, opaque or half-transparent pixels, never near the key's threshold, so each
  // key gives a matte of exactly 0 or 1.
  ref::Image input(kN, kN);
  Lcg random(23);
  for (vec4& t : input.texels) {
    const float a = random.Next() < 0.5f ? 1.0f : 0.5f;
    const bool bright = random.Next() < 0.5f;
    const vec3 c = bright ? vec3(0.9f, 0.95f, 0.85f) : vec3(0.05f, 0.1f, 0.02f);
    t = vec4(c * a, a);
  }
  for (vec4& t : input.texels)
    if (random.Next() < 0.2f) t = vec4(0.0f);
  for (int key = 0; key < 3; ++key) {
    SCOPED_TRACE(key);
    ref::CompositeUniforms u = Defaults();
    u.bg = 3;
    u.grade = 0.0f;
    u.subjectKey = key;
    u.thr = 0.5f;
    u.soft = 0.1f;
    const std::vector<vec4> out = Draw(input, Dry(), u);
    ASSERT_EQ(out.size(), input.texels.size());
    int checked = 0;
    for (int y = 0; y < kN; ++y)
      for (int x = 0; x < kN; ++x) {
        // Every key is limited by the input alpha, so half-transparent subject pixels have a
        // matte of 0.5; only a matte of 0 or 1 recombines.
        const float m = ref::matteOf(input.at(x, y), key, u.thr, u.soft);
        if (m != 0.0f && m != 1.0f) continue;
        ++checked;
        ExpectNear(out[y * kN + x], input.at(x, y), 1e-6f, x, y);
      }
    EXPECT_GT(checked, kN * kN / 2);
  }
}

TEST_F(CompositePassTest, WholePictureKeyCoversTheWater) {
  const ref::Image input = Input(29), field = Sheet();
  ref::CompositeUniforms u = Defaults();
  u.subjectKey = 5;
  u.front = 0.0f;
  const std::vector<vec4> covered = Draw(input, field, u);
  ASSERT_EQ(covered.size(), input.texels.size());
  int wet = 0;
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x) {
      const vec3 g = ref::grade(u, ref::unpremul(input.at(x, y)).rgb());
      ExpectNear(covered[y * kN + x], vec4(std::min(g.x, 1.0f), std::min(g.y, 1.0f), std::min(g.z, 1.0f), 1.0f), 1e-5f,
                 x, y);
      wet += field.at(x, y).x > 0.0f;
    }
  EXPECT_GT(wet, 20);
  // Only the front water passes in front of a subject that covers everything.
  u.front = 1.0f;
  const std::vector<vec4> fronted = Draw(input, field, u);
  ExpectMatchesModel(input, field, u, fronted);
  int changed = 0;
  for (size_t k = 0; k < fronted.size(); ++k) changed += !(fronted[k] == covered[k]);
  EXPECT_GT(changed, 0);
}

TEST(StageModelTest, PublishedValuesWithFullSpotlight) {
  ref::CompositeUniforms u;
  u.spot = 1.0f;
  const struct {
    vec2 uv;
    vec3 rgb;
  } points[] = {
      {vec2(0.5f, 1.0f), vec3(0.02f, 0.6f, 1.23f)},
      {vec2(0.5f, 0.08f), vec3(0.072f, 0.5615f, 0.9288f)},
      {vec2(0.0f, 0.5f), vec3(0.0004f, 0.0688f, 0.1918f)},
      {vec2(1.0f, 0.5f), vec3(0.0004f, 0.0688f, 0.1918f)},
  };
  for (const auto& p : points) {
    const vec3 c = ref::stage(u, p.uv);
    // To four decimals.
    EXPECT_NEAR(c.x, p.rgb.x, 5e-5f) << p.uv.x << "," << p.uv.y;
    EXPECT_NEAR(c.y, p.rgb.y, 5e-5f) << p.uv.x << "," << p.uv.y;
    EXPECT_NEAR(c.z, p.rgb.z, 5e-5f) << p.uv.x << "," << p.uv.y;
  }
}

TEST_F(CompositePassTest, StageWithFullSpotlight) {
  // An odd width puts a column of pixel centres on the centre line; no subject, no water.
  constexpr int kW = 33, kH = 25;
  ref::CompositeUniforms u = Defaults();
  u.spot = 1.0f;
  const std::vector<vec4> out = Draw(ref::Image(kN, kN), Dry(), u, kW, kH);
  ASSERT_EQ(out.size(), static_cast<size_t>(kW * kH));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const vec3 c = ref::stage(u, PixelUv(x, y, kW, kH));
      // Over an opaque background colour is kept under alpha 1.
      ExpectNear(out[y * kW + x], vec4(std::min(c.x, 1.0f), std::min(c.y, 1.0f), std::min(c.z, 1.0f), 1.0f), 1e-5f, x,
                 y);
    }
  // Top centre: red and green as published, blue (1.23) held at the alpha.
  const vec4& top = out[(kH - 1) * kW + kW / 2];
  EXPECT_NEAR(top.x, 0.02f, 1e-3f);
  EXPECT_NEAR(top.y, 0.6f, 1e-3f);
  EXPECT_EQ(top.z, 1.0f);
}

TEST_F(CompositePassTest, ZeroRefractionReadsThePixelItself) {
  // Two inputs that agree on the pixels with x + y even and differ on all others, under a
  // tilted sheet that covers the picture. Without refraction a pixel reads only its own texel,
  // so those pixels come out the same; with refraction they read their neighbours.
  const ref::Image a = Input(41);
  ref::Image b = a;
  Lcg random(43);
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x)
      if ((x + y) % 2 != 0) b.at(x, y) = vec4(random.Next() * 0.5f, random.Next() * 0.5f, 0.5f, 0.5f);
  const ref::Image tilted = FieldOf(
      [](int x, int y) { return vec4(0.3f, 0.7f * std::sin(0.9f * x + 0.4f * y), 0.7f * std::cos(0.6f * y), 0.5f); });
  ref::CompositeUniforms u = Defaults();
  u.bg = 3;
  u.subjectKey = 2;
  for (float refr : {0.0f, 1.0f}) {
    SCOPED_TRACE(refr);
    u.refr = refr;
    const std::vector<vec4> outA = Draw(a, tilted, u), outB = Draw(b, tilted, u);
    ASSERT_EQ(outA.size(), outB.size());
    ASSERT_EQ(outA.size(), a.texels.size());
    int differ = 0;
    for (int y = 0; y < kN; ++y)
      for (int x = y % 2; x < kN; x += 2) differ += !(outA[y * kN + x] == outB[y * kN + x]);
    if (refr == 0.0f) {
      EXPECT_EQ(differ, 0);
    } else {
      EXPECT_GT(differ, kN * kN / 4);
    }
  }
}

TEST_F(CompositePassTest, FullMetalIsTheMetalTermWithCoverageAlpha) {
  // Deep flat-ish water (no rim, no band), lights off: the colour is the metal term alone,
  // whatever is behind the water.
  ref::CompositeUniforms u = Defaults();
  u.metal = 1.0f;
  u.shine = 0.0f;
  u.tint = vec3(0.8f, 0.6f, 0.3f);
  const ref::Image deep =
      FieldOf([](int x, int y) { return vec4(0.3f, 0.3f * std::sin(0.7f * x), 0.3f * std::cos(0.5f * y), 0.5f); });
  const ref::Image empty(kN, kN), input = Input(37);
  for (int bg : {0, 2, 3}) {
    SCOPED_TRACE(bg);
    u.bg = bg;
    const std::vector<vec4> out = Draw(bg == 3 ? input : empty, deep, u);
    ASSERT_EQ(out.size(), static_cast<size_t>(kN * kN));
    for (int y = 0; y < kN; ++y)
      for (int x = 0; x < kN; ++x) {
        const vec2 uv = PixelUv(x, y, kN, kN);
        const vec2 n(deep.at(x, y).y, deep.at(x, y).z);
        vec3 env = 1.6f * ref::stage(u, ref::clamp(uv + 0.35f * n + vec2(0.0f, 0.25f), 0.0f, 1.0f)) + 0.06f;
        env = ref::mix(env, vec3(ref::luma(env)), 0.35f);
        const vec3 metal = ref::clamp(u.tint * (0.18f + 0.9f * env) + 0.25f * env, 0.0f, 1.0f);
        // In the graded-input background the metal shows where the input is empty.
        if (bg == 3 && input.at(x, y).w != 0.0f) continue;
        ExpectNear(out[y * kN + x], vec4(metal, 1.0f), 2e-5f, x, y);
      }
  }
  // Alpha is the coverage: a linear edge, over the transparent cut-out of an empty input.
  u.bg = 3;
  const float slope = 0.01f;
  const ref::Image edge = FieldOf([&](int x, int y) {
    return vec4(slope * (static_cast<float>(x) - 7.0f - static_cast<float>(y) / 16.0f), 0.0f, 0.0f, 0.5f);
  });
  const std::vector<vec4> out = Draw(empty, edge, u);
  ASSERT_EQ(out.size(), static_cast<size_t>(kN * kN));
  int partial = 0;
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x) {
      const float fw = slope + slope / 16.0f;
      const float water = ref::clamp(edge.at(x, y).x / fw + 0.5f, 0.0f, 1.0f);
      EXPECT_NEAR(out[y * kN + x].w, water > 0.001f ? water : 0.0f, 1e-5f) << x << "," << y;
      partial += water > 0.001f && water < 1.0f;
    }
  EXPECT_GT(partial, 8);
}

}  // namespace
}  // namespace passtest
