#include <dlfcn.h>

#include "ffglhost/DynamicLibrary.h"

namespace host {

void* OpenLibrary(const std::string& path, std::string& error) {
  if (void* library = nullptr; OpenRegisteredFormat(path, library, error)) return library;
  // RTLD_LOCAL: plugins must not see each other's (or the host's) symbols.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    error = why ? why : "unknown error";
  }
  return library;
}

void* LibrarySymbol(void* library, const char* name) {
  if (void* symbol = nullptr; RegisteredFormatSymbol(library, name, symbol)) return symbol;
  return library ? dlsym(library, name) : nullptr;
}

void CloseLibrary(void* library) {
  if (CloseRegisteredFormat(library)) return;
  if (library != nullptr) dlclose(library);
}

}  // namespace host
