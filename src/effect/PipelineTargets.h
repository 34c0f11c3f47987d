// The frame pipeline's render targets, in one record: a target is added here and in ForEach,
// and making, releasing and abandoning them all follow. Each is made at the format, outputs
// and size rule of the pass it is visited with (Passes.h).
#pragma once

#include "effect/Passes.h"
#include "gl/RenderTarget.h"

namespace tide {

struct PipelineTargets {
  fxgl::PingPong<fxgl::RenderTarget> matte;  // this frame's matte and last frame's
  fxgl::PingPong<fxgl::RenderTarget> wake;   // the wake drawn this frame and the one it continues
  fxgl::RenderTarget warp;
  fxgl::RenderTarget field;      // drawn by the field pass or by the field from the noise
  fxgl::RenderTarget mask;       // the composite's tiles that may hold water
  fxgl::RenderTarget noise;      // for fields that take the noise pass only
  fxgl::RenderTarget fieldMask;  // for fields that take the noise pass only

  // fn(target, pass) for every target, in the order a first frame makes them.
  template <typename Fn>
  void ForEach(Fn&& fn) {
    for (fxgl::RenderTarget& matteRecord : matte.records) fn(matteRecord, PassId::Matte);
    for (fxgl::RenderTarget& wakeRecord : wake.records) fn(wakeRecord, PassId::Wake);
    fn(warp, PassId::Warp);
    fn(field, PassId::Field);
    fn(mask, PassId::Mask);
    fn(noise, PassId::Noise);
    fn(fieldMask, PassId::FieldMask);
  }
};

}  // namespace tide
