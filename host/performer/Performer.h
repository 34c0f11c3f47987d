// A built-in animated performer, so tests and demos need no footage: a stylised figure seen from
// the side that walks, swings its arms, jumps once and then stands perfectly still, on a loop.
// The picture is premultiplied RGBA with row 0 at the bottom (OpenGL order), and a pure function
// of time and size: the same time gives the same pixels, and every frame of the still phase is
// bit-identical, so a test can watch the effect's memory fade after the motion stops.
//
// The figure is drawn in units of the picture height (about 0.65 of it tall, feet on a ground
// line at kPerformerGround), and travels in fractions of the width.
#pragma once

#include <vector>

#include "media/ImageIO.h"

namespace host {

enum class PerformerBackground {
  kTransparent,  // colour and alpha 0 around the figure
  kGreenScreen,  // opaque (0.1, 0.8, 0.15)
  kStage,        // opaque dim grey wall and floor
};

// Half-open time range in seconds, within one loop.
struct TimeRange {
  double begin;
  double end;
  constexpr double Duration() const { return end - begin; }
  constexpr double Middle() const { return 0.5 * (begin + end); }
  constexpr bool Contains(double t) const { return t >= begin && t < end; }
};

constexpr double kPerformerLoopSeconds = 6.0;
// Walks right, jumps on the spot (turning round in the air), walks back left to the centre,
// stands still, then walks home to where the loop starts. Looped, it snaps round to face right
// again at the seam, while standing.
constexpr TimeRange kPerformerWalkOut{0.0, 2.0};
constexpr TimeRange kPerformerJump{2.0, 2.8};
constexpr TimeRange kPerformerWalkBack{2.8, 3.5};
constexpr TimeRange kPerformerStill{3.5, 5.25};
constexpr TimeRange kPerformerWalkHome{5.25, 6.0};
// Within the jump: both feet off the ground; the highest point is at its middle.
constexpr TimeRange kPerformerAirborne{2.24, 2.6};
constexpr double kPerformerJumpHeight = 0.16;  // rise of the body at the apex, of the picture height

constexpr double kPerformerGround = 0.06;  // height of the ground line, fraction of the picture height
constexpr float kGreenScreenRgb[3] = {0.1f, 0.8f, 0.15f};

enum class PerformerPhase { kMoving, kJump, kStill };
// The phase at a time; times outside [0, kPerformerLoopSeconds) wrap round the loop.
PerformerPhase PerformerPhaseAt(double timeSeconds);

// Fills `rgbaPremultiplied` with width·height pixels. False, with the vector emptied, for a size
// that is not positive or exceeds 16384 on a side.
bool RenderPerformer(double timeSeconds, int width, int height, std::vector<float>& rgbaPremultiplied,
                     PerformerBackground background = PerformerBackground::kTransparent);

// Pixels that can hold any of the figure at that time (every pixel outside has alpha 0 in the
// transparent picture), clipped to the picture; rows count from the bottom.
PixelRect PerformerBounds(double timeSeconds, int width, int height);

}  // namespace host
