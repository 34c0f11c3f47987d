// The composite's specialised programs. "Background" and "Subject Key" pick code in tide_comp;
// a renderer that runs every branch (llvmpipe, and any GPU on a divergent quad) pays for all of
// it at every pixel. A specialised program has the two made constants, so the compiler drops the
// code they do not pick; the generic program, driven by the uniforms, gives the same picture and
// stands in for a specialised one that cannot be built.
//
// Each background and key has two programs: one with the water layer, and one without it for
// the tiles where the mask pass found no water (drawn apart, so a rasteriser that runs every
// branch skips the water layer's cost there). Without the dry program, the other one draws the
// whole viewport.
//
// The programs of the background and key an instance starts with are built with the others (or
// by its first frame, when the host set others before it). The rest are built ahead of need,
// one a frame after the frame's draws, so that once they are all there no switch of
// "Background" or "Subject Key" compiles anything; a later frame that needs one not built yet
// builds it first, and no later frame builds more than one (a driver's compile can take tens of
// milliseconds): without its program for the tiles without water, the other draws them all. Only the programs for the
// way the frame reads its input are built ahead: that follows the host's picture sizes, not the performer. "Style" and
// every other control stay uniforms, so the looks a performer changes during a show never swap programs (a driver may
// finish a compile at a program's first draw).
#pragma once

#include <cstddef>
#include <string>

#include "effect/Options.h"
#include "effect/PassUniforms.h"
#include "gl/ShaderProgram.h"

namespace tide {

constexpr std::size_t kBackgroundCount = sizeof(kBackgroundOptions) / sizeof(kBackgroundOptions[0]);
constexpr std::size_t kSubjectKeyCount = sizeof(kSubjectKeyOptions) / sizeof(kSubjectKeyOptions[0]);

// What a specialised composite program fixes.
struct CompositeVariant {
  int background = 0;  // Background
  int key = 0;         // SubjectKey
  bool dry = false;    // without the water layer
  bool fetch = false;  // the input fetched texel by texel (its picture is the output's size)
};

// The variant for a record's values, its input fetched or not; false for values outside the
// option lists.
bool CompositeVariantOf(const CompositeUniforms& u, bool fetch, CompositeVariant& variant);

// The composite's source, includes expanded, with the variant's values as constants; empty when
// there is no embedded composite.
std::string CompositeVariantSource(const CompositeVariant& variant);

// Builds the composite with the variant's values as constants; the same uniform layout as the
// generic program.
bool BuildCompositeVariant(fxgl::ShaderProgram& program, const CompositeVariant& variant);

struct CompositePrograms {
  static constexpr std::size_t kCount = kBackgroundCount * kSubjectKeyCount * 2;

  fxgl::ShaderProgram programs[kCount];
  fxgl::ShaderProgram dryPrograms[kCount];
  bool failed[kCount] = {};  // a build that failed is not tried again until Release
  bool dryFailed[kCount] = {};
  bool mayBuild = true;    // this frame has not built a program yet
  bool firstFrame = true;  // no frame has been drawn since the programs were released

  // Builds the two programs for a background and key, fetching the input or not, ahead of the
  // first frame; false when one cannot be built (the generic program then draws in its place, or
  // the whole viewport).
  bool Prepare(int background, int key, bool fetch);
  // The program to draw the record with, its input fetched or not: its specialised program (built
  // now if this frame may still build one, or is the first), or `generic` when there is none yet.
  const fxgl::ShaderProgram& For(const CompositeUniforms& u, bool fetch, const fxgl::ShaderProgram& generic);
  // The record's program for the tiles without water (built now if this frame may still build
  // one, or is the first); null when there is none yet.
  const fxgl::ShaderProgram* DryFor(const CompositeUniforms& u, bool fetch);
  // At the end of a frame: builds one program not built yet for input read as `fetch` says,
  // unless the frame built one already, and lets the next frame build one. Returns the program
  // it built, or null.
  const fxgl::ShaderProgram* BuildAhead(bool fetch);
  void Release();
};

}  // namespace tide
