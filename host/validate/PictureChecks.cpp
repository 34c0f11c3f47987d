// Pictures: sizes, padded and odd inputs, and what lands in the host's framebuffer.
#include "validate/Pictures.h"
#include "validate/Tests.h"

namespace validate {

namespace {

// A fresh instance at `width` x `height` on inputs of `inputWidth` x `inputHeight` in textures of
// the hardware size; two frames into a float target, whose picture must be finite.
void FramesAt(Check& c, uint32_t width, uint32_t height, uint32_t inputWidth, uint32_t inputHeight,
              uint32_t hardwareWidth = 0, uint32_t hardwareHeight = 0) {
  const std::string size = Check::Size(width, height);
  // Sizes whose longer side is past the GL's output limit are only noted, so a 4096 x 2160 run on
  // a smaller GL neither fails nor draws.
  if (static_cast<int>(std::max(width, height)) > host::MaxOutputSide().side)
    return c.Note(size + " is past this GL's limit (" + host::MaxOutputSide().name + ")");
  // A half-float target keeps NaN and infinity as they are, so ExpectFinite can see them after
  // each frame.
  Target* target = c.MakeTarget(width, height, host::PixelFormat::Rgba16F);
  if (target == nullptr || !c.MakeInputs(c.UsualInputs(), inputWidth, inputHeight, hardwareWidth, hardwareHeight))
    return;
  c.Step("FF_INSTANTIATE_GL at " + size);
  const FFInstanceID instance = c.Instantiate(*target);
  if (instance == nullptr) return;
  std::string what = "on inputs of " + Check::Size(inputWidth, inputHeight);
  // A hardware width of 0 means the inputs have no separate texture size, and the message leaves
  // it out.
  if (hardwareWidth != 0) what += " in textures of " + Check::Size(hardwareWidth, hardwareHeight);
  // The two frames run at host times 0 and 40.
  for (int frame = 0; frame < 2; ++frame) {
    c.Step("frame " + std::to_string(frame) + " at " + size + " " + what);
    if (c.FrameOk(instance, *target, what, frame * 40.0)) ExpectFinite(c, *target, what);
  }
  c.Deinstantiate(instance, *target);
  target->framebuffer.Release();  // the large ones are not kept to the end
}

}  // namespace

void CheckSizes(Check& c) {
  // Odd and non-square sizes sit among the usual ones, such as 17 x 9, 9 x 31 and 333 x 187, with
  // inputs always the size of the output.
  const uint32_t sizes[][2] = {{16, 16}, {17, 9}, {9, 31}, {64, 36}, {333, 187}, {640, 360}, {1920, 1080}};
  for (const auto& s : sizes) FramesAt(c, s[0], s[1], s[0], s[1]);
}

void CheckLargeSize(Check& c) { FramesAt(c, 4096, 2160, 4096, 2160); }

// A source has no inputs to pad, so the check is skipped rather than run.
void CheckPaddedInputs(Check& c) {
  if (c.UsualInputs() == 0) return c.Skip("a source takes no inputs");
  // Here 100 x 60 of content sits in 128 x 64 textures, and 33 x 17 in 64 x 64.
  FramesAt(c, 100, 60, 100, 60, 128, 64);
  FramesAt(c, 33, 17, 33, 17, 64, 64);
}

void CheckOtherInputSize(Check& c) {
  if (c.UsualInputs() == 0) return c.Skip("a source takes no inputs");
  // The output stays 96 x 54 while the inputs are larger, then smaller, then of another shape, as
  // 64 x 8 under 64 x 64.
  FramesAt(c, 96, 54, 200, 100);
  FramesAt(c, 96, 54, 31, 17);
  FramesAt(c, 64, 64, 64, 8);
}

void CheckFiniteOutput(Check& c) {
  const Target* target = nullptr;
  const FFInstanceID instance = c.Open(target, 48, 32, host::PixelFormat::Rgba16F);
  if (instance == nullptr) return;
  double time = 0.0;
  // Minimum, maximum, then minimum again, so the plugin must also come back from its extremes;
  // time runs on across all nine frames, 0 to 320.
  for (bool atMaximum : {false, true, false}) {
    const char* what = atMaximum ? "with every parameter at its maximum" : "with every parameter at its minimum";
    // Text, buffer and event parameters are left alone, since only numbers go through SetFloat.
    for (const host::ParameterInfo& p : c.parameters)
      if (!IsTextParameterType(p.type) && p.type != FF_TYPE_BUFFER && p.type != FF_TYPE_EVENT)
        c.plugin.SetFloat(instance, p.index, atMaximum ? p.maximum : p.minimum);
    for (int frame = 0; frame < 3; ++frame, time += 40.0) {
      c.Step(std::string("a frame ") + what);
      if (c.FrameOk(instance, *target, what, time)) ExpectFinite(c, *target, what);
    }
  }
  c.Deinstantiate(instance, *target);
}

void CheckDraws(Check& c) {
  const Target* target = nullptr;
  const FFInstanceID instance = c.Open(target, 48, 32);
  if (instance == nullptr) return;
  const float marker[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  host::ClearFramebuffer(target->framebuffer, marker);
  // The marker as read back, not as written, is the baseline, so format rounding cannot look like
  // drawing.
  const std::vector<float> untouched = host::ReadPixels(target->framebuffer);
  bool drawn = false;
  for (int frame = 0; frame < 3 && !drawn; ++frame) {
    // Each frame clears again first, so a difference comes from that frame alone; the loop ends at
    // the first drawn frame.
    host::ClearFramebuffer(target->framebuffer, marker);
    // A failed frame also ends the loop, and the warning below still follows.
    if (!c.FrameOk(instance, *target, "", frame * 40.0)) break;
    drawn = Compare(untouched, host::ReadPixels(target->framebuffer)).Differs();
  }
  if (!drawn) c.Warn("three frames left the host's framebuffer untouched");
  c.Deinstantiate(instance, *target);
}

void CheckDeterminism(Check& c) {
  const Target* target = c.MakeTarget(64, 36, host::PixelFormat::Rgba16F);
  if (target == nullptr || !c.MakeInputs(c.UsualInputs(), 64, 36)) return;
  auto run = [&](std::vector<float>& picture) {
    const FFInstanceID instance = c.Instantiate(*target);
    if (instance == nullptr) return false;
    // A fixed host clock: the same times for both instances.
    for (int frame = 0; frame < 8; ++frame) c.FrameOk(instance, *target, "", frame * 1000.0 / 30.0);
    picture = host::ReadPixels(target->framebuffer);
    c.Deinstantiate(instance, *target);
    return true;
  };
  std::vector<float> first, second;
  if (!run(first) || !run(second)) return;
  const PictureDifference d = Compare(first, second);
  // Only a warning, since a plugin may have reasons to vary.
  if (d.Differs()) c.Warn("two fresh instances fed the same frames at the same times differ: " + d.Describe());
}

}  // namespace validate
