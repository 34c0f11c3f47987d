/*
 * Hooks Mach-O images into the host's library formats. Recognises picks files by their first four
 * bytes, Open reads a whole file and loads it with DarwinImport resolving every import, and Symbol
 * and Close treat the opaque handle Open returns as an Image. RegisterMachOLoader adds the format
 * to the host once.
 */
#include "macho/MachOLoader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "ffglhost/DynamicLibrary.h"
#include "macho/DarwinImports.h"
#include "macho/MachOImage.h"

namespace macho {
namespace {

bool Recognises(const unsigned char (&magic)[4]) {
  static const unsigned char kThin[4] = {0xCF, 0xFA, 0xED, 0xFE};       // MH_MAGIC_64, little-endian
  static const unsigned char kUniversal[4] = {0xCA, 0xFE, 0xBA, 0xBE};  // FAT_MAGIC, big-endian
  // Java class files share the universal magic; they never come this way as plugins.
  return std::equal(magic, magic + 4, kThin) || std::equal(magic, magic + 4, kUniversal);
}

// The host owns the released Image through the void* handle until Close deletes it; a failed Load
// returns null with `error` already set.
void* Open(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = "cannot read " + path;
    return nullptr;
  }
  std::unique_ptr<Image> image = Image::Load(file, HostCpuType(), &DarwinImport, error);
  return image.release();
}

void* Symbol(void* library, const char* name) { return static_cast<Image*>(library)->Symbol(name); }

void Close(void* library) { delete static_cast<Image*>(library); }

const host::LibraryFormat kFormat{&Recognises, &Open, &Symbol, &Close};

}  // namespace

void RegisterMachOLoader() {
  // A function-local static initialises once, so repeated calls register the format only once.
  static const bool once = (host::RegisterLibraryFormat(kFormat), true);
  (void)once;
}

}  // namespace macho
