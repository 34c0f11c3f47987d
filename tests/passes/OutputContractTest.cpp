// The composite writes straight into the host's framebuffer, which hosts keep in 16-bit float:
// every pixel must be a valid premultiplied colour, 0 <= r, g, b <= a <= 1, and never NaN.
// Checked across every style look, background, subject key and the extremes of the controls,
// over fields with every coverage, normal and fold phase the field pass can write.
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "effect/Options.h"
#include "effect/StyleTable.h"
#include "support/gl/PassFixture.h"

namespace passtest {
namespace {

using ref::vec2;
using ref::vec3;
using ref::vec4;

struct Look {
  std::string name;
  tide::StylePreset style;
};

// Every row of the style table, plus the custom style at the extremes of its tint.
std::vector<Look> Looks() {
  std::vector<Look> looks;
  for (const tide::StylePreset& style : tide::kStyles) {
    looks.push_back({style.name, style});
    if (!style.takesCustomTint) continue;
    for (const float level : {0.0f, 1.0f}) {
      Look extreme{std::string(style.name) + (level > 0.0f ? ", white tint" : ", black tint"), style};
      extreme.style.tint = tide::Rgb{level, level, level};
      looks.push_back(extreme);
    }
  }
  return looks;
}

vec3 Vec3(const tide::Rgb& c) { return vec3(c.r, c.g, c.b); }

// Control extremes: "Shine" (times the style's factor), "Spotlight", "Blue Grade",
// "Refraction", "Front Water", "Mix", "Key Threshold", "Key Softness".
struct Controls {
  const char* name;
  float shine, spot, grade, refr, front, mix, thr, soft;
};
const Controls kControls[] = {
    {"all high", 2.0f, 1.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.35f, 0.08f},
    {"all low", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.35f, 0.08f},
    {"half mix, loosest key", 1.1f, 1.5f, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.5f},
    {"no lights, full refraction", 0.0f, 1.5f, 1.0f, 1.0f, 0.0f, 1.0f, 0.35f, 0.08f},
    {"no lights, no grade, full refraction", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.35f, 0.0f},
};

// Valid premultiplied input colours: white and black, opaque primaries, greys, screen greens
// and blues, half-transparent and fully transparent pixels.
const vec4 kInputs[] = {
    {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f},     {0.0f, 0.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.5f},     {0.1f, 0.45f, 0.05f, 0.5f},
    {0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}, {0.01f, 0.01f, 0.01f, 0.01f}, {0.0f, 0.0f, 0.0f, 0.0f},
};

// F rows and normal columns, each value held over a 2x2 quad so the quad's derivative of F is
// 0 (the sharpest edge, fw at its floor); F from far outside through the one-pixel edge to
// deep water.
const float kFill[] = {-1.0f, -0.12f, -2e-5f, 0.0f, 2e-5f, 1e-3f, 0.03f, 0.09f, 0.3f, 2.0f};
// Normal x, y and fold phase: unit normals down to the horizontal (the last a horizontal one
// whose x and y rounded up in 16-bit storage), fold phases on a fold line (0, 1/2.6) and off it.
const vec3 kNormal[] = {{0.0f, 0.0f, 0.5f},         {1.0f, 0.0f, 0.0f},      {-1.0f, 0.0f, 0.3846154f},
                        {0.0f, 1.0f, 0.9f},         {0.0f, -1.0f, 0.0f},     {0.7071f, 0.7071f, 0.5f},
                        {-0.6f, -0.8f, 0.3846154f}, {0.7075f, 0.7075f, 0.1f}};

constexpr int kW = 2 * static_cast<int>(sizeof(kNormal) / sizeof(kNormal[0]));
constexpr int kH = 2 * static_cast<int>(sizeof(kFill) / sizeof(kFill[0]));

ref::Image QuadField() {
  ref::Image field(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const vec3 n = kNormal[x / 2];
      field.at(x, y) = vec4(kFill[y / 2], n.x, n.y, n.z);
    }
  return field;
}

// Per-pixel noise in F and normal direction: every quad straddles edges and fw is clamped at
// both ends.
ref::Image RoughField() {
  ref::Image field(kW, kH);
  Lcg random(97);
  for (vec4& t : field.texels) {
    const float angle = 6.2831853f * random.Next(), length = random.Next() < 0.3f ? 1.0f : random.Next();
    t = vec4(0.4f * random.Next() - 0.2f, length * std::cos(angle), length * std::sin(angle), random.Next());
  }
  return field;
}

ref::Image InputPicture() {
  ref::Image input(kW, kH);
  const int count = static_cast<int>(sizeof(kInputs) / sizeof(kInputs[0]));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) input.at(x, y) = kInputs[(3 * x + 5 * y) % count];
  return input;
}

bool ValidPremultiplied(const vec4& c) {
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(c[k])) return false;
  return c.x >= 0.0f && c.y >= 0.0f && c.z >= 0.0f && c.x <= c.w && c.y <= c.w && c.z <= c.w && c.w <= 1.0f;
}

std::string Describe(const vec4& c) {
  std::ostringstream s;
  s << "(" << c.x << ", " << c.y << ", " << c.z << ", " << c.w << ")";
  return s.str();
}

ref::CompositeUniforms Uniforms(const Look& look, const Controls& c, int bg, int key) {
  ref::CompositeUniforms u;
  u.aspect = static_cast<float>(kW) / kH;
  u.time = 5.3f;
  u.subjectKey = key;
  u.thr = c.thr;
  u.soft = c.soft;
  u.front = c.front;
  u.refr = c.refr;
  u.shine = look.style.shineFactor * c.shine;
  u.tint = Vec3(look.style.tint);
  u.rimCol = Vec3(look.style.rimColor);
  u.opac = look.style.opacity;
  u.metal = look.style.metal;
  u.bg = bg;
  u.grade = c.grade;
  u.gradeLo = Vec3(look.style.gradeLow);
  u.gradeHi = Vec3(look.style.gradeHigh);
  u.spot = c.spot;
  u.mix = c.mix;
  return u;
}

class OutputContractTest : public PassTest {};

TEST_F(OutputContractTest, EveryOutputIsValidPremultipliedInHalfFloat) {
  PassDraw pass;
  BuildPass(pass, tide::PassId::Composite);
  const ref::Image input = InputPicture();
  const ref::Image fields[2] = {QuadField(), RoughField()};
  const char* const fieldNames[2] = {"quad field", "rough field"};
  fxgl::Texture in, field[2];
  ASSERT_TRUE(Upload(in, input));
  ASSERT_TRUE(Upload(field[0], fields[0], GL_RGBA16F));
  ASSERT_TRUE(Upload(field[1], fields[1], GL_RGBA16F));
  pass.Bind(0, in.name);

  const int backgrounds = static_cast<int>(std::size(tide::kBackgroundOptions));
  const int keys = static_cast<int>(std::size(tide::kSubjectKeyOptions));
  int draws = 0, broken = 0;
  for (int f = 0; f < 2; ++f)
    for (const Look& look : Looks())
      for (const Controls& controls : kControls)
        for (int bg = 0; bg < backgrounds; ++bg)
          for (int key = 0; key < keys; ++key) {
            pass.Bind(1, field[f].name);
            pass.Apply(Uniforms(look, controls, bg, key));
            const std::vector<vec4> out = pass.Draw(kW, kH, GL_RGBA16F);
            ASSERT_EQ(out.size(), static_cast<size_t>(kW * kH));
            ++draws;
            for (int y = 0; y < kH; ++y)
              for (int x = 0; x < kW; ++x) {
                const vec4& c = out[y * kW + x];
                if (ValidPremultiplied(c)) continue;
                if (++broken <= 10)
                  ADD_FAILURE() << fieldNames[f] << ", " << look.name << ", " << controls.name << ", background " << bg
                                << ", key " << key << ": pixel " << x << "," << y << " = " << Describe(c);
              }
          }
  EXPECT_EQ(broken, 0) << "invalid pixels over " << draws << " pictures";
  pass.Bind(1, 0);
  Release(in);
  Release(field[0]);
  Release(field[1]);
  pass.Release();
}

// At a sharp edge rim light is full and a steep normal adds Fresnel, so the body formula asks
// for up to 1.45 of the water's coverage. Laid over what is behind it, such a layer would take
// away more than is there: alpha above 1 over a transparent cut-out, negative colour where
// dark water lies over a bright background.
TEST_F(OutputContractTest, WaterAtASteepRimStaysWithinFullCover) {
  // Wide enough that the refraction, 0.045 of the width, reaches across the split.
  constexpr int kEdgeW = 32, kEdgeH = 2;
  // Deep enough for full coverage, shallow enough for full rim; the normal lies flat.
  const ref::Image rim(kEdgeW, kEdgeH, vec4(1e-3f, 1.0f, 0.0f, 0.5f));
  ref::Image transparent(kEdgeW, kEdgeH), split(kEdgeW, kEdgeH);
  for (int y = 0; y < kEdgeH; ++y)
    for (int x = 0; x < kEdgeW; ++x) split.at(x, y) = x < kEdgeW / 2 ? vec4(1.0f) : vec4(0.0f, 0.0f, 0.0f, 1.0f);

  struct Case {
    const char* name;
    const ref::Image* input;
    int key;
    float shine, refr, grade;
  };
  const Case cases[] = {
      // The whole input is cut out: the graded background is empty.
      {"over a transparent cut-out", &transparent, 0, 1.1f, 0.5f, 0.45f},
      // Dark-subject key: the white half is background; the refraction, pointing right, looks
      // into the black subject, and with the lights off the water is dark.
      {"dark water over a bright background", &split, 2, 0.0f, 1.0f, 0.0f},
  };
  PassDraw pass;
  BuildPass(pass, tide::PassId::Composite);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fxgl::Texture in, field;
    ASSERT_TRUE(Upload(in, *c.input));
    ASSERT_TRUE(Upload(field, rim, GL_RGBA16F));
    pass.Bind(0, in.name);
    pass.Bind(1, field.name);
    Controls controls{c.name, 1.0f, 0.8f, c.grade, c.refr, 0.0f, 1.0f, 0.35f, 0.08f};
    ref::CompositeUniforms u =
        Uniforms(Looks()[0], controls, static_cast<int>(tide::Background::OriginalGraded), c.key);
    u.shine = c.shine;
    pass.Apply(u);
    const std::vector<vec4> out = pass.Draw(kEdgeW, kEdgeH, GL_RGBA16F);
    ASSERT_EQ(out.size(), static_cast<size_t>(kEdgeW * kEdgeH));
    for (int y = 0; y < kEdgeH; ++y)
      for (int x = 0; x < kEdgeW; ++x)
        EXPECT_TRUE(ValidPremultiplied(out[y * kEdgeW + x])) << x << "," << y << " = " << Describe(out[y * kEdgeW + x]);
    pass.Bind(1, 0);
    Release(in);
    Release(field);
  }
  pass.Release();
}

}  // namespace
}  // namespace passtest
