// The registry of library formats beside the system's own; the platform files ask it first.
#include "ffglhost/DynamicLibrary.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace host {
namespace {

// One registry for the process: formats are tried in registration order, and libraries maps each
// handle a format opened back to that format, so symbol lookups and closes reach the same format.
struct Registry {
  std::mutex mutex;
  std::vector<const LibraryFormat*> formats;
  std::map<void*, const LibraryFormat*> libraries;  // what each open handle came from
};

Registry& Formats() {
  // A function-local static is built on first use, so a registration made from another static
  // initialiser still finds it ready.
  static Registry registry;
  return registry;
}

const LibraryFormat* FormatOf(void* library) {
  Registry& r = Formats();
  std::lock_guard<std::mutex> lock(r.mutex);
  const auto found = r.libraries.find(library);
  return found == r.libraries.end() ? nullptr : found->second;
}

}  // namespace

void RegisterLibraryFormat(const LibraryFormat& format) {
  Registry& r = Formats();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.formats.push_back(&format);
}

bool OpenRegisteredFormat(const std::string& path, void*& library, std::string& error) {
  Registry& r = Formats();
  const LibraryFormat* format = nullptr;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    // Returning false hands the file to the system's loader: no formats, an unreadable file, fewer
    // than four bytes, or no format recognising it.
    if (r.formats.empty()) return false;
    unsigned char magic[4] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;  // the system's loader says why
    const bool complete = std::fread(magic, 1, sizeof magic, file) == sizeof magic;
    std::fclose(file);
    if (!complete) return false;
    for (const LibraryFormat* f : r.formats) {
      if (f->recognises(magic)) {
        format = f;
        break;
      }
    }
  }
  if (format == nullptr) return false;
  // Opened outside the lock: a library's initialisers may load others.
  library = format->open(path, error);
  // A failed open still returns true: the format has claimed the file, so the null handle and its
  // error are the answer and the system's loader is not tried.
  if (library != nullptr) {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.libraries[library] = format;
  }
  return true;
}

bool RegisteredFormatSymbol(void* library, const char* name, void*& symbol) {
  const LibraryFormat* format = FormatOf(library);
  if (format == nullptr) return false;
  symbol = format->symbol(library, name);
  return true;
}

// The handle leaves the map under the lock, but close runs after the lock is released, like open.
bool CloseRegisteredFormat(void* library) {
  const LibraryFormat* format = FormatOf(library);
  if (format == nullptr) return false;
  {
    Registry& r = Formats();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.libraries.erase(library);
  }
  format->close(library);
  return true;
}

}  // namespace host
