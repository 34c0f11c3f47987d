// The GL state a host hands an FFGL plugin and expects back after every call: the FFGL default
// state (program, texture unit and bindings, buffers, vertex array, rasterizer, blending, depth,
// colour mask) plus what is the host's own (its framebuffer, viewport, scissor, stencil,
// samplers, pixel store). Captured as named, readable values so a difference says what changed
// from what to what.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ffgl/FfglAbi.h"

namespace host {

// Item name and its value as text ("GL_SRC_ALPHA", "3 5 37 21"), in a fixed order.
using GlState = std::vector<std::pair<std::string, std::string>>;

// Every item of the contract on the current context. Walks every texture unit; leaves the
// active unit as it found it.
GlState CaptureGlState();

// What a plugin must leave: the FFGL default state with the host's framebuffer bound for draw
// and read and the host's viewport. Holds only the items that have a fixed expected value.
GlState DefaultGlState(uint32_t hostFramebuffer, const FFGLViewportStruct& viewport);

// Sets the FFGL default state, the host's framebuffer and viewport, and GL's own initial values
// for the host's items (scissor box at the viewport with the test off, stencil, samplers,
// pixel store), as a careful host does before each call.
void SetDefaultGlState(uint32_t hostFramebuffer, const FFGLViewportStruct& viewport);

// "name: before -> after" for every item of `expected` whose value in `actual` differs.
std::vector<std::string> GlStateChanges(const GlState& expected, const GlState& actual);

// Pending GL errors by name ("GL_INVALID_ENUM"), draining them.
std::vector<std::string> TakeGlErrors();

}  // namespace host
