/*
 * Fills the process table of GL entry points by name. LoadGlFunctions walks kGlFunctionNames in
 * list order, resolves each one through GetGlProcAddress and writes it into the matching slot of
 * gl, treating the struct as a flat array of pointers. GetGlProcAddress asks the platform's
 * context lookup first and falls back to the system library, which LoaderState opens at most once
 * under its mutex. Once a load succeeds, later calls return at once; after a failure every name is
 * tried again.
 */
#include "gl/GlFunctions.h"

#include <cstdint>
#include <mutex>

namespace fxgl {

GlFunctions gl;

const char* const kGlFunctionNames[kGlFunctionCount] = {
#define FXGL_NAME(name) #name,
    FXGL_FUNCTION_LIST(FXGL_NAME)
#undef FXGL_NAME
};

namespace {

// Slot i of the table, in list order; the table holds nothing but the entry pointers.
void** SlotAt(GlFunctions& table, int i) {
  static_assert(sizeof(GlFunctions) == kGlFunctionCount * sizeof(void*),
                "GlFunctions must be exactly the entry pointers");
  // Holds because every member is a pointer in list order, which the static_assert checks by size.
  return reinterpret_cast<void**>(&table) + i;
}

struct LoaderState {
  GlLookups lookups = PlatformGlLookups();
  GlLoadState state = GlLoadState::NotLoaded;
  // The system library is opened at most once; a null handle is not retried.
  std::mutex libraryMutex;
  bool libraryOpened = false;
  void* library = nullptr;
};

LoaderState& Loader() {
  static LoaderState loader;
  return loader;
}

// Example: a context lookup answering (void*)3 for an unknown name is sent on to the library
// lookup instead of being returned.
bool IsAbsentContextAnswer(void* p) {
  const auto v = reinterpret_cast<std::uintptr_t>(p);
  return v == 0 || v == 1 || v == 2 || v == 3 || v == ~std::uintptr_t{0};
}

void* SystemLibrary(LoaderState& s) {
  std::lock_guard<std::mutex> lock(s.libraryMutex);
  if (!s.libraryOpened) {
    s.libraryOpened = true;
    // A null result is kept and libraryOpened stays true, so a missing library is not reopened for
    // every name.
    s.library = s.lookups.openSystemLibrary ? s.lookups.openSystemLibrary() : nullptr;
  }
  return s.library;
}

}  // namespace

void* GetGlProcAddress(const char* name) {
  LoaderState& s = Loader();
  void* p = s.lookups.contextLookup ? s.lookups.contextLookup(name) : nullptr;
  if (!IsAbsentContextAnswer(p)) return p;
  void* library = SystemLibrary(s);
  if (library == nullptr || s.lookups.libraryLookup == nullptr) return nullptr;
  return s.lookups.libraryLookup(library, name);
}

bool LoadGlFunctions() {
  LoaderState& s = Loader();
  if (s.state == GlLoadState::Loaded) return true;
  int missing = 0;
  for (int i = 0; i < kGlFunctionCount; ++i) {
    // Every name is tried even after a miss, so missing counts them all and each failed slot holds
    // null.
    void* p = GetGlProcAddress(kGlFunctionNames[i]);
    *SlotAt(gl, i) = p;
    if (p == nullptr) ++missing;
  }
  s.state = missing == 0 ? GlLoadState::Loaded : GlLoadState::Failed;
  return missing == 0;
}

GlLoadState GetGlLoadState() { return Loader().state; }

void ResetGlLoaderForTesting(const GlLookups& lookups) {
  LoaderState& s = Loader();
  std::lock_guard<std::mutex> lock(s.libraryMutex);
  s.lookups = lookups;
  s.state = GlLoadState::NotLoaded;
  s.libraryOpened = false;
  s.library = nullptr;
  gl = GlFunctions{};
}

}  // namespace fxgl
