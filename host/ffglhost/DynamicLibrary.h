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

// A library format the system's loader does not read (the tests' Mach-O loader runs macOS
// bundles on Linux with it), recognised by the file's first four bytes and tried before the
// system's loader, so a session drives such a library exactly as a native one.
struct LibraryFormat {
  bool (*recognises)(const unsigned char (&magic)[4]);
  void* (*open)(const std::string& path, std::string& error);
  void* (*symbol)(void* library, const char* name);
  void (*close)(void* library);
};
// `format` is kept by address: it must outlive every library opened through it.
void RegisterLibraryFormat(const LibraryFormat& format);

// For the platform files: true when a registered format owns the file or the handle, with its
// answer in the out parameters.
bool OpenRegisteredFormat(const std::string& path, void*& library, std::string& error);
bool RegisteredFormatSymbol(void* library, const char* name, void*& symbol);
bool CloseRegisteredFormat(void* library);

}  // namespace host
