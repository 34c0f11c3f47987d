// What a macOS bundle imports from libSystem and the OpenGL framework, bound to glibc, Mesa and
// EGL: the functions that behave alike directly, shims where Darwin's types, constants or calling
// convention differ. Only the names listed are bound: a new import fails the load by name until
// someone has checked what it needs.
#pragma once

#include <string>
#include <vector>

namespace macho {

constexpr const char* kLibSystem = "/usr/lib/libSystem.B.dylib";
constexpr const char* kOpenGlFramework = "/System/Library/Frameworks/OpenGL.framework/Versions/A/OpenGL";

// The address for an import by its install name and symbol (with the leading underscore), or null.
void* DarwinImport(const std::string& dylib, const std::string& symbol);

// The libSystem names bound here, for checking against a bundle's imports.
std::vector<std::string> BoundLibSystemNames();

// Allocation failures on request: after `allowed` more successful allocations through the
// bundle's malloc, calloc, realloc and aligned_alloc, every further one fails until
// StopFailingAllocations. The host's own allocations are not touched.
void FailAllocationsAfter(long allowed);
void StopFailingAllocations();
// How many of the bundle's allocations failed on request since the last FailAllocationsAfter.
long FailedAllocations();

}  // namespace macho
