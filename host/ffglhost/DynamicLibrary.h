// Loading a plugin library and resolving its exports: dlopen on POSIX systems, LoadLibrary on
// Windows (one file per platform).
#pragma once

#include <string>

namespace host {

// Loads the library at `path` (UTF-8) with its symbols kept to itself. Null with `error` set
// when it cannot be loaded.
void* OpenLibrary(const std::string& path, std::string& error);

// The exported symbol `name`, or null.
void* LibrarySymbol(void* library, const char* name);

void CloseLibrary(void* library);

}  // namespace host
