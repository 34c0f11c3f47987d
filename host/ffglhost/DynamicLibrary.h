// Loading a plugin library and resolving its exports: dlopen on POSIX systems, LoadLibrary on
// Windows (one file per platform).
#pragma once

#include <string>

namespace host {

// Loads the library at `path` (UTF-8) with its symbols kept to itself and, where the system
// allows, its own symbols first for its own calls. Null with `error` set when it cannot be loaded.
void* OpenLibrary(const std::string& path, std::string& error);

// From now on libraries are loaded with the system's default binding, where the program's own
// exports come before a library's: for a measuring program that stands in for GL entry points to
// time a plugin's calls.
void LetProgramSymbolsComeFirst();

// The exported symbol `name`, or null.
void* LibrarySymbol(void* library, const char* name);

void CloseLibrary(void* library);

}  // namespace host
