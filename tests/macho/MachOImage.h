// A loader for macOS bundles on Linux, written from Apple's published Mach-O and dyld formats:
// the slice of a universal file for this machine, its segments mapped at a slide with their
// protections, the classic dyld rebase and bind opcodes (lazy binds bound at load), the export
// trie, the initialisers, and the compact unwind information made into FDEs that the system's
// unwinder reads. Every import goes through a resolver; one it cannot bind fails the load.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace macho {

constexpr uint32_t kCpuX86_64 = 0x01000007;
constexpr uint32_t kCpuArm64 = 0x0100000C;

// This machine's CPU type, as Mach-O names it.
uint32_t HostCpuType();

// The address an import is bound to: `dylib` is the install name the image loads it from,
// `symbol` its name in the image (with the leading underscore). Null when it is not bound.
using ImportResolver = std::function<void*(const std::string& dylib, const std::string& symbol)>;

// Where the slice for `cputype` lies in `file`: a thin Mach-O, or one slice of a universal file.
bool FindSlice(const std::vector<uint8_t>& file, uint32_t cputype, size_t& offset, size_t& size, std::string& error);

class Image {
 public:
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Maps the slice for `cputype` of `file`, binds it and runs its initialisers; null with
  // `error` set when any step fails.
  static std::unique_ptr<Image> Load(const std::vector<uint8_t>& file, uint32_t cputype, const ImportResolver& resolve,
                                     std::string& error);

  // An exported symbol by its C name (no leading underscore, as dlsym takes it), or null.
  void* Symbol(const std::string& name) const;

  const uint8_t* Base() const { return base_; }
  size_t Size() const { return size_; }
  // The address of a section, and its size in `size`; null when there is none.
  uint8_t* Section(const char* segment, const char* section, uint64_t& size) const;

  struct Parts;  // what the load commands say

 private:
  Image() = default;
  bool Map(const Parts& parts, std::string& error);
  bool Rebase(const Parts& parts, std::string& error);
  bool Bind(const Parts& parts, const ImportResolver& resolve, std::string& error);
  bool Protect(const Parts& parts, std::string& error);
  bool RegisterUnwind(std::string& error);
  void RunInitialisers();

  uint8_t* base_ = nullptr;  // where the lowest segment landed
  size_t size_ = 0;
  int64_t slide_ = 0;
  uint32_t cputype_ = 0;
  std::vector<uint8_t> slice_;  // the file's slice: load commands and link-edit data are read here
  struct SectionRecord {
    std::string segment, name;
    uint64_t address, size;
    uint32_t flags;
  };
  std::vector<SectionRecord> sections_;
  std::vector<uint8_t> exportTrie_;
  std::vector<uint8_t> frames_;        // the CIEs and FDEs made from the compact unwind information
  std::vector<const void*> fdeTable_;  // what the unwinder was given: FDE sequences, null-terminated
  bool initialised_ = false;
};

// The compact unwind information of an image, turned into CIEs and FDEs with absolute pointers,
// a zero-terminated sequence in `frames`. `usesEhFrame` is set when some entries point to the
// image's own DWARF FDEs in its __eh_frame (`ehFrameSize` bytes) instead. False with `error` when
// an encoding cannot be converted.
bool CompactUnwindToFdes(const uint8_t* base, uint32_t cputype, const uint8_t* unwindInfo, uint64_t unwindSize,
                         uint64_t ehFrameSize, std::vector<uint8_t>& frames, bool& usesEhFrame, std::string& error);

}  // namespace macho
