#include <dlfcn.h>

#include "ffglhost/DynamicLibrary.h"

namespace host {
namespace {

// A plugin carries its own copies of libraries (stb, say) and expects its calls to reach them.
// Under the default lookup, the process's global scope comes first, so such a call would land in
// qorfx's own copy (another version, other settings). RTLD_DEEPBIND puts the plugin's own symbols
// and its dependencies first. It is a glibc flag (other systems bind a library to its own
// dependencies anyway), and the address and thread sanitizers' runtimes refuse it, so such builds go
// without.
#if defined(__has_feature)
#define QORFX_HAS_FEATURE(name) __has_feature(name)
#else
#define QORFX_HAS_FEATURE(name) 0
#endif
#if defined(RTLD_DEEPBIND) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && \
    !QORFX_HAS_FEATURE(address_sanitizer) && !QORFX_HAS_FEATURE(thread_sanitizer)
constexpr int kOwnSymbolsFirst = RTLD_DEEPBIND;
#else
constexpr int kOwnSymbolsFirst = 0;
#endif

int ownSymbolsFirst = kOwnSymbolsFirst;

}  // namespace

void* OpenLibrary(const std::string& path, std::string& error) {
  // A name without a folder is a file here, as for any command-line tool; dlopen would look for
  // it on the library path instead.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  if (void* library = nullptr; OpenRegisteredFormat(file, library, error)) return library;
  // RTLD_LOCAL: plugins must not see each other's (or the host's) symbols.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | ownSymbolsFirst);
  if (library == nullptr) {
    const char* why = dlerror();
    error = why ? why : "unknown error";
  }
  return library;
}

void LetProgramSymbolsComeFirst() { ownSymbolsFirst = 0; }

void* LibrarySymbol(void* library, const char* name) {
  if (void* symbol = nullptr; RegisteredFormatSymbol(library, name, symbol)) return symbol;
  return library ? dlsym(library, name) : nullptr;
}

void CloseLibrary(void* library) {
  if (CloseRegisteredFormat(library)) return;
  if (library != nullptr) dlclose(library);
}

}  // namespace host
