#include "performer/Performer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxSide = 16384;

// Where the figure stands (fraction of the width) at the ends of the walks.
constexpr double kHomeX = 0.30;
constexpr double kJumpX = 0.62;
constexpr double kStillX = 0.50;

// Body, in units of the picture height.
constexpr double kThigh = 0.14;
constexpr double kShin = 0.14;
constexpr double kUpperArm = 0.12;
constexpr double kForearm = 0.105;
constexpr double kShinRadius = 0.026;
constexpr double kFootRadius = 0.019;
constexpr double kToe = 0.045;
constexpr double kHeel = 0.008;

// Gait: steps per second at full speed and swing amplitudes in radians.
constexpr double kCadence = 1.8;
constexpr double kThighSwing = 0.45;
constexpr double kKneeSwing = 0.8;
constexpr double kArmSwing = 0.55;

struct Vec2 {
  double x;
  double y;
};
Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(double s, Vec2 a) { return {s * a.x, s * a.y}; }
double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
// Unit direction at angle `a` from straight down, positive towards the facing side.
Vec2 Limb(double a) { return {std::sin(a), -std::cos(a)}; }

double Clamp01(double v) { return std::min(std::max(v, 0.0), 1.0); }
double Smoother(double u) { return u * u * u * (u * (6.0 * u - 15.0) + 10.0); }
double Smooth(double u) { return u * u * (3.0 - 2.0 * u); }

// Joint angles are in radians: thigh and shoulder from straight down (positive forward), knee
// bend folds the shin back, elbow bend folds the forearm forward. Index 0 is the near side.
struct Pose {
  double x = kHomeX;  // fraction of the width
  double facing = 1.0;
  double lift = 0.0;  // above standing height, units of the picture height
  double lean = 0.0;
  double thigh[2] = {0.0, 0.0};
  double knee[2] = {0.0, 0.0};
  double shoulder[2] = {0.06, -0.04};
  double elbow[2] = {0.2, 0.2};
};

const Pose kRest{};

Pose Walk(double t, TimeRange range, double fromX, double toX) {
  const double u = Clamp01((t - range.begin) / range.Duration());
  Pose p = kRest;
  p.x = fromX + (toX - fromX) * Smoother(u);
  p.facing = toX >= fromX ? 1.0 : -1.0;
  // Gait strength follows the speed of the eased slide (peak slope 1.875), so the limbs settle
  // into the rest pose exactly when the slide stops; the stride phase is its time integral.
  const double gait = 30.0 * u * u * (1.0 - u) * (1.0 - u) / 1.875;
  const double phase = 2.0 * kPi * kCadence * range.Duration() * Smoother(u) / 1.875;
  const double s = std::sin(phase);
  const double c = std::cos(phase);
  p.lean = 0.06 * gait;
  p.thigh[0] = kThighSwing * gait * s;
  p.thigh[1] = -p.thigh[0];
  // A leg bends at the knee while it swings forward.
  p.knee[0] = gait * (0.1 + kKneeSwing * std::max(0.0, c));
  p.knee[1] = gait * (0.1 + kKneeSwing * std::max(0.0, -c));
  p.shoulder[0] += -kArmSwing * gait * s;
  p.shoulder[1] += kArmSwing * gait * s;
  p.elbow[0] += 0.4 * gait;
  p.elbow[1] += 0.4 * gait;
  return p;
}

Pose Jump(double t) {
  const double u = Clamp01((t - kPerformerJump.begin) / kPerformerJump.Duration());
  const double takeoff = (kPerformerAirborne.begin - kPerformerJump.begin) / kPerformerJump.Duration();
  const double landing = (kPerformerAirborne.end - kPerformerJump.begin) / kPerformerJump.Duration();
  const double crouchEnd = 0.2;
  Pose p = kRest;
  p.x = kJumpX;
  double crouch = 0.0;
  double arms = 0.0;
  if (u < crouchEnd) {
    crouch = Smooth(u / crouchEnd);
    arms = -0.7 * crouch;  // wind up
  } else if (u < takeoff) {
    crouch = 1.0 - Smooth((u - crouchEnd) / (takeoff - crouchEnd));
    arms = -0.7 * crouch;
  } else if (u < landing) {
    const double s = (u - takeoff) / (landing - takeoff);
    const double arc = std::sin(kPi * s);
    p.lift = kPerformerJumpHeight * 4.0 * s * (1.0 - s);
    p.thigh[0] = p.thigh[1] = 0.5 * arc;  // tuck
    p.knee[0] = p.knee[1] = 1.1 * arc;
    arms = 2.2 * arc;
    p.facing = s < 0.5 ? 1.0 : -1.0;  // turns round at the top
  } else {
    const double s = std::sin(kPi * (u - landing) / (1.0 - landing));
    crouch = 0.7 * s * s;
    arms = -0.3 * crouch;
  }
  if (u >= landing) p.facing = -1.0;
  p.thigh[0] += 0.9 * crouch;
  p.thigh[1] += 0.9 * crouch;
  p.knee[0] += 1.6 * crouch;
  p.knee[1] += 1.6 * crouch;
  p.lean = 0.35 * crouch;
  p.shoulder[0] += arms;
  p.shoulder[1] += arms;
  return p;
}

double Wrap(double t) {
  double w = std::fmod(t, kPerformerLoopSeconds);
  if (w < 0.0) w += kPerformerLoopSeconds;
  return w < kPerformerLoopSeconds ? w : 0.0;  // fmod of a tiny negative can round up to the loop
}

Pose PoseAt(double timeSeconds) {
  const double t = Wrap(timeSeconds);
  if (kPerformerWalkOut.Contains(t)) return Walk(t, kPerformerWalkOut, kHomeX, kJumpX);
  if (kPerformerJump.Contains(t)) return Jump(t);
  if (kPerformerWalkBack.Contains(t)) return Walk(t, kPerformerWalkBack, kJumpX, kStillX);
  if (kPerformerWalkHome.Contains(t)) return Walk(t, kPerformerWalkHome, kStillX, kHomeX);
  // Still: a constant pose, not an eased one that merely looks settled, so pixels repeat exactly.
  Pose p = kRest;
  p.x = kStillX;
  p.facing = -1.0;
  return p;
}

struct Rgb {
  double r;
  double g;
  double b;
};
Rgb Scaled(Rgb c, double s) { return {c.r * s, c.g * s, c.b * s}; }

constexpr Rgb kSkin{0.90, 0.68, 0.55};
constexpr Rgb kShirt{0.82, 0.24, 0.20};
constexpr Rgb kTrousers{0.16, 0.24, 0.48};
constexpr Rgb kShoes{0.13, 0.11, 0.10};
constexpr Rgb kHair{0.28, 0.17, 0.09};
constexpr Rgb kEye{0.08, 0.06, 0.05};
constexpr double kFarSide = 0.72;  // limbs behind the body are in shadow

// A soft-edged shape in pixel coordinates: a capsule (segment a-b, radius) or an ellipse (centre
// a, major axis direction `axis`, radii along and across it), optionally cut to the half-plane
// where Dot(p − clipPoint, clipNormal) ≥ 0.
struct Part {
  bool ellipse = false;
  Vec2 a{0.0, 0.0};
  Vec2 b{0.0, 0.0};
  double radius = 0.0;
  Vec2 axis{1.0, 0.0};
  double along = 0.0;
  double across = 0.0;
  bool clipped = false;
  Vec2 clipPoint{0.0, 0.0};
  Vec2 clipNormal{0.0, 1.0};
  Rgb color{0.0, 0.0, 0.0};
};

constexpr int kPartCount = 18;

class FigureBuilder {
 public:
  FigureBuilder(const Pose& pose, int width, int height) : pose_(pose), height_(height), rootX_(pose.x * width) {}

  std::array<Part, kPartCount> Build() const {
    const Pose& p = pose_;
    // Stand on the lowest point of either foot, so walking bobs and crouching sinks naturally.
    double lowest = 0.0;
    for (int side = 0; side < 2; ++side) {
      const double shin = p.thigh[side] - p.knee[side];
      const double ankle = -kThigh * std::cos(p.thigh[side]) - kShin * std::cos(shin);
      lowest = std::min({lowest, ankle + kToe * std::sin(shin), ankle - kHeel * std::sin(shin)});
    }
    const Vec2 hip{0.0, p.lift + kFootRadius - lowest};
    const Vec2 spine{std::sin(p.lean), std::cos(p.lean)};
    const Vec2 shoulder = hip + 0.195 * spine;
    const Vec2 headCentre = hip + 0.29 * spine + Vec2{0.006, 0.0};

    std::array<Part, kPartCount> parts{};
    int n = 0;
    // Back to front: far arm and leg, body, near leg, head, near arm.
    AddArm(parts, n, shoulder + Vec2{-0.014, 0.0}, 1, kFarSide);
    AddLeg(parts, n, hip + Vec2{-0.012, 0.0}, 1, kFarSide);
    parts[n++] = Capsule(hip + 0.2 * spine, hip + 0.25 * spine, 0.018, kSkin);
    parts[n++] = Ellipse(hip + 0.11 * spine, spine, 0.125, 0.052, kShirt);
    parts[n++] = Ellipse(hip + 0.01 * spine, spine, 0.045, 0.05, kTrousers);
    AddLeg(parts, n, hip + Vec2{0.004, 0.0}, 0, 1.0);
    parts[n++] = Ellipse(headCentre, spine, 0.054, 0.046, kSkin);
    Part hair = Ellipse(headCentre + Vec2{-0.004, 0.004}, spine, 0.058, 0.05, kHair);
    hair.clipped = true;
    hair.clipPoint = Point(headCentre + Vec2{0.0, 0.018});
    hair.clipNormal = Direction(Vec2{-0.45, 0.893});  // keeps the back and top of the head
    parts[n++] = hair;
    parts[n++] = Capsule(headCentre + Vec2{0.028, 0.006}, headCentre + Vec2{0.028, 0.006}, 0.0065, kEye);
    AddArm(parts, n, shoulder + Vec2{0.004, 0.0}, 0, 1.0);
    return parts;
  }

 private:
  // Figure units (forward, up from the ground under the root) to pixels.
  Vec2 Point(Vec2 f) const {
    return {rootX_ + pose_.facing * f.x * height_, (kPerformerGround + f.y) * static_cast<double>(height_)};
  }
  Vec2 Direction(Vec2 f) const { return {pose_.facing * f.x, f.y}; }

  Part Capsule(Vec2 a, Vec2 b, double radius, Rgb color) const {
    Part part;
    part.a = Point(a);
    part.b = Point(b);
    part.radius = radius * height_;
    part.color = color;
    return part;
  }
  Part Ellipse(Vec2 centre, Vec2 axis, double along, double across, Rgb color) const {
    Part part;
    part.ellipse = true;
    part.a = Point(centre);
    part.axis = Direction(axis);
    part.along = along * height_;
    part.across = across * height_;
    part.color = color;
    return part;
  }

  void AddArm(std::array<Part, kPartCount>& parts, int& n, Vec2 joint, int side, double shade) const {
    const Vec2 elbow = joint + kUpperArm * Limb(pose_.shoulder[side]);
    const double forearmAngle = pose_.shoulder[side] + pose_.elbow[side];
    const Vec2 wrist = elbow + kForearm * Limb(forearmAngle);
    const Vec2 hand = wrist + 0.012 * Limb(forearmAngle);
    parts[n++] = Capsule(joint, elbow, 0.024, Scaled(kShirt, shade));
    parts[n++] = Capsule(elbow, wrist, 0.018, Scaled(kSkin, shade));
    parts[n++] = Capsule(hand, hand, 0.021, Scaled(kSkin, shade));
  }

  void AddLeg(std::array<Part, kPartCount>& parts, int& n, Vec2 joint, int side, double shade) const {
    const double shinAngle = pose_.thigh[side] - pose_.knee[side];
    const Vec2 knee = joint + kThigh * Limb(pose_.thigh[side]);
    const Vec2 ankle = knee + kShin * Limb(shinAngle);
    const Vec2 foot{std::cos(shinAngle), std::sin(shinAngle)};  // at right angles to the shin
    parts[n++] = Capsule(joint, knee, 0.033, Scaled(kTrousers, shade));
    // The trouser leg is wider than the shoe: end it higher so it never reaches below the sole.
    parts[n++] =
        Capsule(knee, ankle - (kShinRadius - kFootRadius) * Limb(shinAngle), kShinRadius, Scaled(kTrousers, shade));
    parts[n++] = Capsule(ankle - kHeel * foot, ankle + kToe * foot, kFootRadius, Scaled(kShoes, shade));
  }

  const Pose& pose_;
  int height_;
  double rootX_;
};

// Anti-aliasing ramp in pixels: one pixel, widening a little on large pictures for a soft edge.
double EdgeWidth(int height) { return std::max(1.0, 0.0025 * height); }

struct Box {
  double x0;
  double y0;
  double x1;
  double y1;
};

Box Extent(const Part& part, double edge) {
  double hx = 0.0;
  double hy = 0.0;
  Vec2 lo = part.a;
  Vec2 hi = part.a;
  if (part.ellipse) {
    const Vec2 u = part.axis;
    hx = std::hypot(part.along * u.x, part.across * u.y);
    hy = std::hypot(part.along * u.y, part.across * u.x);
  } else {
    lo = {std::min(part.a.x, part.b.x), std::min(part.a.y, part.b.y)};
    hi = {std::max(part.a.x, part.b.x), std::max(part.a.y, part.b.y)};
    hx = hy = part.radius;
  }
  const double m = 0.5 * edge;
  return {lo.x - hx - m, lo.y - hy - m, hi.x + hx + m, hi.y + hy + m};
}

// Pixel centres (i + 0.5) inside the extent, clipped to the picture; half-open.
PixelRect PixelsOf(const Box& box, int width, int height) {
  PixelRect r;
  r.x0 = std::max(0, static_cast<int>(std::ceil(box.x0 - 0.5)));
  r.y0 = std::max(0, static_cast<int>(std::ceil(box.y0 - 0.5)));
  r.x1 = std::min(width, static_cast<int>(std::floor(box.x1 - 0.5)) + 1);
  r.y1 = std::min(height, static_cast<int>(std::floor(box.y1 - 0.5)) + 1);
  return r;
}

// Signed distance in pixels (negative inside) and a unit surface normal facing the viewer, for
// shading the flat shape as if it were a rounded limb.
struct Sample {
  double distance;
  double nx;
  double ny;
  double nz;
};

Sample Evaluate(const Part& part, Vec2 p) {
  Vec2 local{0.0, 0.0};
  double distance = 0.0;
  if (part.ellipse) {
    const Vec2 d = p - part.a;
    const Vec2 u = part.axis;
    const Vec2 q{Dot(d, u) / part.along, (u.x * d.y - u.y * d.x) / part.across};
    const double k0 = Length(q);
    const Vec2 q2{q.x / part.along, q.y / part.across};
    const double k1 = Length(q2);
    // First-order distance to the ellipse, exact on its axes; the centre itself is deep inside.
    distance = k1 > 0.0 ? k0 * (k0 - 1.0) / k1 : -std::min(part.along, part.across);
    const Vec2 n{q.x * u.x - q.y * u.y, q.x * u.y + q.y * u.x};
    local = n;
  } else {
    const Vec2 ab = part.b - part.a;
    const double len2 = Dot(ab, ab);
    const double h = len2 > 0.0 ? Clamp01(Dot(p - part.a, ab) / len2) : 0.0;
    const Vec2 off = p - (part.a + h * ab);
    distance = Length(off) - part.radius;
    local = (1.0 / part.radius) * off;
  }
  if (part.clipped) distance = std::max(distance, -Dot(p - part.clipPoint, part.clipNormal));
  const double l = Length(local);
  if (l > 1.0) local = (1.0 / l) * local;
  const double nz = std::sqrt(std::max(0.0, 1.0 - Dot(local, local)));
  return {distance, local.x, local.y, nz};
}

// A key light from the upper left, in front of the figure.
constexpr double kLightNorm = 1.004987562112089;  // |(-0.4, 0.6, 0.7)|
constexpr double kLight[3] = {-0.4 / kLightNorm, 0.6 / kLightNorm, 0.7 / kLightNorm};

void Composite(const Part& part, int width, int height, double edge, std::vector<float>& out) {
  const PixelRect r = PixelsOf(Extent(part, edge), width, height);
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      const Sample s = Evaluate(part, {x + 0.5, y + 0.5});
      const double cover = Clamp01(0.5 - s.distance / edge);
      if (cover <= 0.0) continue;
      const double light = std::max(0.0, s.nx * kLight[0] + s.ny * kLight[1] + s.nz * kLight[2]);
      const double shade = 0.35 + 0.75 * light;
      const double rgb[3] = {std::min(1.0, part.color.r * shade), std::min(1.0, part.color.g * shade),
                             std::min(1.0, part.color.b * shade)};
      float* px = &out[(static_cast<size_t>(y) * width + x) * 4];
      const double keep = 1.0 - cover;
      for (int c = 0; c < 3; ++c) px[c] = static_cast<float>(rgb[c] * cover + px[c] * keep);
      px[3] = static_cast<float>(cover + px[3] * keep);
    }
  }
}

void FillBackground(PerformerBackground background, int width, int height, std::vector<float>& out) {
  const size_t count = static_cast<size_t>(width) * height;
  if (background == PerformerBackground::kTransparent) {
    out.assign(count * 4, 0.0f);
    return;
  }
  out.resize(count * 4);
  for (int y = 0; y < height; ++y) {
    float rgb[3] = {kGreenScreenRgb[0], kGreenScreenRgb[1], kGreenScreenRgb[2]};
    if (background == PerformerBackground::kStage) {
      const double v = (y + 0.5) / height;
      const float wall = static_cast<float>(0.11 + 0.07 * v);  // a dim wall, lighter towards the top
      const float floor = 0.2f;
      const float g = v < kPerformerGround ? floor : wall;
      rgb[0] = g;
      rgb[1] = g;
      rgb[2] = g * 1.05f;
    }
    for (int x = 0; x < width; ++x) {
      float* px = &out[(static_cast<size_t>(y) * width + x) * 4];
      px[0] = rgb[0];
      px[1] = rgb[1];
      px[2] = rgb[2];
      px[3] = 1.0f;
    }
  }
}

bool ValidSize(int width, int height) { return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide; }

}  // namespace

PerformerPhase PerformerPhaseAt(double timeSeconds) {
  const double t = Wrap(timeSeconds);
  if (kPerformerStill.Contains(t)) return PerformerPhase::kStill;
  if (kPerformerJump.Contains(t)) return PerformerPhase::kJump;
  return PerformerPhase::kMoving;
}

bool RenderPerformer(double timeSeconds, int width, int height, std::vector<float>& rgbaPremultiplied,
                     PerformerBackground background) {
  if (!ValidSize(width, height)) {
    rgbaPremultiplied.clear();
    return false;
  }
  FillBackground(background, width, height, rgbaPremultiplied);
  const Pose pose = PoseAt(timeSeconds);
  const double edge = EdgeWidth(height);
  for (const Part& part : FigureBuilder(pose, width, height).Build()) {
    Composite(part, width, height, edge, rgbaPremultiplied);
  }
  return true;
}

PixelRect PerformerBounds(double timeSeconds, int width, int height) {
  if (!ValidSize(width, height)) return PixelRect{};
  const Pose pose = PoseAt(timeSeconds);
  const double edge = EdgeWidth(height);
  PixelRect box{width, height, 0, 0};
  for (const Part& part : FigureBuilder(pose, width, height).Build()) {
    const PixelRect r = PixelsOf(Extent(part, edge), width, height);
    if (r.Empty()) continue;
    box.x0 = std::min(box.x0, r.x0);
    box.y0 = std::min(box.y0, r.y0);
    box.x1 = std::max(box.x1, r.x1);
    box.y1 = std::max(box.y1, r.y1);
  }
  return box.Empty() ? PixelRect{} : box;
}

}  // namespace host
