/*
 * Loads a 64-bit Mach-O bundle into this process. FindSlice picks the slice for one CPU out of a
 * universal or thin file. Image::Load copies that slice, walks its load commands into a Parts
 * record and rejects what it cannot handle: a non-bundle, chained fixups or thread-local
 * variables. Load then runs Map, Rebase, Bind, RegisterUnwind, Protect and RunInitialisers in that
 * order, each stopping the load with a message on failure. Reader is the bounded cursor that
 * parses every opcode stream and the export trie. The Image keeps its slice, export trie and frame
 * table for Symbol, Section and its destructor.
 */
#include "macho/MachOImage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "macho/Bytes.h"
// The system unwinder's registration of FDEs outside any ELF object (libgcc's), and the C
// runtime's end of an object's atexit destructors.
extern "C" {
void __register_frame_table(const void* begin);
void __deregister_frame(const void* begin);
void __cxa_finalize(void* dso);
}

namespace macho {
namespace {

constexpr uint32_t kFatMagic = 0xCAFEBABE;  // big-endian on disk
constexpr uint32_t kFatMagic64 = 0xCAFEBABF;
constexpr uint32_t kMagic64 = 0xFEEDFACF;
constexpr uint32_t kBundle = 8;  // MH_BUNDLE

// Each load command's first word is compared against these kinds; any other kind is skipped.
constexpr uint32_t kSegment64 = 0x19;
constexpr uint32_t kDyldInfo = 0x22;
constexpr uint32_t kDyldInfoOnly = 0x80000022;
constexpr uint32_t kLoadDylib = 0x0C;
constexpr uint32_t kLoadWeakDylib = 0x80000018;
constexpr uint32_t kReexportDylib = 0x8000001F;
constexpr uint32_t kLoadUpwardDylib = 0x80000023;
constexpr uint32_t kDyldExportsTrie = 0x80000033;
constexpr uint32_t kDyldChainedFixups = 0x80000034;

// A section's type is the low byte of its flags, compared against the three kinds below.
constexpr uint32_t kSectionTypeMask = 0xFF;
constexpr uint32_t kModInitFuncPointers = 0x09;
constexpr uint32_t kInitFuncOffsets = 0x16;
constexpr uint32_t kThreadLocalVariables = 0x13;
constexpr uint32_t kSegmentReadOnlyAfterFixups = 0x10;  // SG_READ_ONLY

// Universal headers are big-endian whatever the host, so they are read byte by byte rather than
// with Read32.
uint32_t ReadBig32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint64_t ReadBig64(const uint8_t* p) { return uint64_t(ReadBig32(p)) << 32 | ReadBig32(p + 4); }

// With "%#llx", 4096 prints as "0x1000", but zero prints as plain "0" because the # flag adds no
// prefix to zero.
std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(v));
  return text;
}

const char* CpuName(uint32_t cputype) {
  return cputype == kCpuX86_64 ? "x86_64" : cputype == kCpuArm64 ? "arm64" : "another CPU";
}

// A cursor over an opcode stream or a trie, which fails instead of reading past its end.
struct Reader {
  // Next unread byte; advanced by every read, and also set directly by Symbol to jump between trie
  // nodes.
  const uint8_t* p;
  const uint8_t* end;
  // Sticky: once a read runs past `end` it stays false and every later read returns 0, so callers
  // may check it once after a group of reads.
  bool ok = true;

  bool AtEnd() const { return p >= end; }
  uint8_t Byte() {
    if (p >= end) return ok = false, 0;
    return *p++;
  }
  // Little-endian base-128, 7 bits per byte, high bit meaning "more follows": E5 8E 26 gives 101 +
  // 14·128 + 38·16384 = 624485.
  uint64_t Uleb() {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      // A value needing more than ten bytes (shift past 63) is rejected instead of shifting out of
      // range.
      if (p >= end || shift > 63) return ok = false, 0;
      const uint8_t b = *p++;
      v |= uint64_t(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return v;
    }
  }
  // Like Uleb, but bit 6 of the last byte is the sign: the single byte 7F gives 127, extended to
  // -1.
  int64_t Sleb() {
    int64_t v = 0;
    int shift = 0;
    uint8_t b;
    do {
      if (p >= end || shift > 63) return ok = false, 0;
      b = *p++;
      v |= int64_t(b & 0x7F) << shift;
      shift += 7;
    } while (b & 0x80);
    // Sign extension fills the bits above the last 7-bit group; at a shift of 64 there is nothing
    // left to fill.
    if (shift < 64 && (b & 0x40)) v |= -(int64_t(1) << shift);
    return v;
  }
  // The "times, skipping" opcodes: `count` fixups, `skip` bytes apart beyond a pointer.
  template <typename Fixup>
  bool Repeat(uint64_t& offset, Fixup fixup) {
    // The count is read before the skip. A truncated stream makes both 0 and clears ok, so no
    // fixup runs.
    const uint64_t count = Uleb(), skip = Uleb();
    for (uint64_t i = 0; i < count && ok; ++i) {
      if (!fixup()) return false;
      offset += skip;
    }
    return true;
  }
  // Reads a NUL-terminated string and steps past the NUL. A string with no NUL before `end` fails
  // with an empty result.
  std::string String() {
    const uint8_t* start = p;
    while (p < end && *p != 0) ++p;
    if (p >= end) return ok = false, std::string();
    return std::string(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p++));
  }
};

}  // namespace

// Any other host gives 0, which no slice's CPU type is expected to match, so FindSlice then
// reports "another CPU".
uint32_t HostCpuType() {
#if defined(__x86_64__)
  return kCpuX86_64;
#elif defined(__aarch64__)
  return kCpuArm64;
#else
  return 0;
#endif
}

// Sets offset and size to the slice for `cputype` within `file`. A thin file is its own slice.
bool FindSlice(const std::vector<uint8_t>& file, uint32_t cputype, size_t& offset, size_t& size, std::string& error) {
  // 32 bytes is the 64-bit header that the later reads of fields up to offset 20 need.
  if (file.size() < 32) {
    error = "too short for a Mach-O file";
    return false;
  }
  const uint32_t magic = ReadBig32(file.data());
  if (magic == kFatMagic || magic == kFatMagic64) {
    const bool wide = magic == kFatMagic64;
    const uint32_t count = ReadBig32(file.data() + 4);
    // A fat entry holds a 32-bit offset at 8 and size at 12 (20 bytes), or 64-bit ones at 8 and 16
    // (32 bytes). Entries start after the 8-byte header.
    const size_t entry = wide ? 32 : 20;
    std::string found;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = 8 + entry * i;
      // A count larger than the entries the file can hold stops at the last whole entry, so the
      // error lists only what was read.
      if (at + entry > file.size()) break;
      const uint8_t* e = file.data() + at;
      const uint32_t type = ReadBig32(e);
      const uint64_t sliceOffset = wide ? ReadBig64(e + 8) : ReadBig32(e + 8);
      const uint64_t sliceSize = wide ? ReadBig64(e + 16) : ReadBig32(e + 12);
      // Every CPU seen is collected for the error, so a miss reads e.g. "no arm64 slice ... (it
      // has x86_64)".
      found += std::string(found.empty() ? "" : ", ") + CpuName(type);
      if (type != cputype) continue;
      // Written so that offset + size cannot overflow: the size is compared with the bytes left
      // after the offset.
      if (sliceOffset > file.size() || sliceSize > file.size() - sliceOffset) {
        error = std::string("the ") + CpuName(type) + " slice lies past the end of the file";
        return false;
      }
      offset = sliceOffset;
      size = sliceSize;
      return true;
    }
    error = std::string("no ") + CpuName(cputype) + " slice in the universal file (it has " + found + ")";
    return false;
  }
  // A thin file's magic is read with Read32, not big-endian, then its CPU type is checked.
  if (Read32(file.data()) == kMagic64) {
    if (Read32(file.data() + 4) != cputype) {
      error = std::string("a ") + CpuName(Read32(file.data() + 4)) + " Mach-O, not " + CpuName(cputype);
      return false;
    }
    offset = 0;
    size = file.size();
    return true;
  }
  error = "not a 64-bit Mach-O or universal file";
  return false;
}

// Load-command results carried from Load to Map, Rebase, Bind and Protect; discarded once the load
// ends.
struct Image::Parts {
  struct Segment {
    std::string name;
    uint64_t vmaddr, vmsize, fileoff, filesize;
    uint32_t initprot, flags;
  };
  std::vector<Segment> segments;
  // Bind opcodes name a library by ordinal, so ordinal n is dylibs[n - 1], in load-command order.
  std::vector<std::string> dylibs;  // by ordinal, from 1
  uint32_t rebaseOff = 0, rebaseSize = 0, bindOff = 0, bindSize = 0, weakOff = 0, weakSize = 0, lazyOff = 0,
           lazySize = 0, exportOff = 0, exportSize = 0;
  // Set only by a dyld-info command long enough to hold all ten fields; Rebase refuses to run
  // without it.
  bool dyldInfo = false;
};

// Teardown runs in reverse of loading: unwind frames go first, then the statics' destructors,
// which run code inside the mapping, and only then the unmap.
Image::~Image() {
  // base_ stays null when the load failed before Map reserved memory, leaving nothing to undo.
  if (base_ == nullptr) return;
  if (!fdeTable_.empty()) {
    __deregister_frame(fdeTable_.data());
  }
  // The destructors of the image's statics, registered by its initialisers with its header
  // as their object's handle.
  if (initialised_) {
    __cxa_finalize(base_);
  }
  munmap(base_, size_);
}

std::unique_ptr<Image> Image::Load(const std::vector<uint8_t>& file, uint32_t cputype, const ImportResolver& resolve,
                                   std::string& error) {
  size_t offset = 0, size = 0;
  if (!FindSlice(file, cputype, offset, size, error)) return nullptr;
  std::unique_ptr<Image> image(new Image());
  image->cputype_ = cputype;
  // The slice is kept because Rebase and Bind read their opcode streams from it by slice-relative
  // offsets.
  image->slice_.assign(file.begin() + offset, file.begin() + offset + size);
  const std::vector<uint8_t>& s = image->slice_;
  if (s.size() < 32 || Read32(s.data()) != kMagic64) {
    error = "the slice is not a 64-bit Mach-O";
    return nullptr;
  }
  if (Read32(s.data() + 12) != kBundle) {
    error = "not a bundle (file type " + std::to_string(Read32(s.data() + 12)) + ")";
    return nullptr;
  }
  const uint32_t ncmds = Read32(s.data() + 16);
  const uint32_t sizeofcmds = Read32(s.data() + 20);
  // The load commands follow the 32-byte header; the sum is widened so a huge sizeofcmds cannot
  // wrap.
  if (32 + uint64_t(sizeofcmds) > s.size()) {
    error = "load commands past the end of the slice";
    return nullptr;
  }
  Parts parts;
  const uint8_t* cmd = s.data() + 32;
  const uint8_t* cmdsEnd = cmd + sizeofcmds;
  for (uint32_t i = 0; i < ncmds; ++i) {
    // A cmdsize under 8 is refused as well: with 0 the loop would re-read the same command instead
    // of advancing.
    if (cmd + 8 > cmdsEnd || Read32(cmd + 4) < 8 || cmd + Read32(cmd + 4) > cmdsEnd) {
      error = "load command " + std::to_string(i) + " runs past the load commands";
      return nullptr;
    }
    const uint32_t kind = Read32(cmd);
    const uint32_t cmdsize = Read32(cmd + 4);
    switch (kind) {
      case kSegment64: {
        Parts::Segment seg;
        seg.name.assign(reinterpret_cast<const char*>(cmd + 8), strnlen(reinterpret_cast<const char*>(cmd + 8), 16));
        seg.vmaddr = Read64(cmd + 24);
        seg.vmsize = Read64(cmd + 32);
        seg.fileoff = Read64(cmd + 40);
        seg.filesize = Read64(cmd + 48);
        seg.initprot = Read32(cmd + 60);
        const uint32_t nsects = Read32(cmd + 64);
        seg.flags = Read32(cmd + 68);
        // filesize may not exceed vmsize because Map copies filesize bytes into the segment's
        // vmsize span. The sections, 80 bytes each after the 72-byte command, must fit inside
        // cmdsize.
        if (seg.fileoff > s.size() || seg.filesize > s.size() - seg.fileoff || seg.filesize > seg.vmsize ||
            72 + uint64_t(nsects) * 80 > cmdsize) {
          error = "segment " + seg.name + " does not fit the file";
          return nullptr;
        }
        for (uint32_t k = 0; k < nsects; ++k) {
          const uint8_t* sect = cmd + 72 + 80 * k;
          SectionRecord r;
          r.name.assign(reinterpret_cast<const char*>(sect), strnlen(reinterpret_cast<const char*>(sect), 16));
          r.segment = seg.name;
          r.address = Read64(sect + 32);
          r.size = Read64(sect + 40);
          r.flags = Read32(sect + 64);
          // An overflow-free form of address + size <= vmaddr + vmsize. With vmaddr 0x1000, vmsize
          // 0x2000 and a section at 0x2800 of size 0x1000, 0x1800 > 0x1000 rejects it.
          if (r.address < seg.vmaddr || r.size > seg.vmsize || r.address - seg.vmaddr > seg.vmsize - r.size) {
            error = "section " + r.segment + "," + r.name + " lies outside its segment";
            return nullptr;
          }
          image->sections_.push_back(r);
        }
        parts.segments.push_back(seg);  // the opcodes name segments by their index
        break;
      }
      case kDyldInfo:
      case kDyldInfoOnly:
        // A short dyld-info command is ignored rather than refused; dyldInfo then stays false and
        // Rebase reports it.
        if (cmdsize < 48) break;
        parts.dyldInfo = true;
        parts.rebaseOff = Read32(cmd + 8);
        parts.rebaseSize = Read32(cmd + 12);
        parts.bindOff = Read32(cmd + 16);
        parts.bindSize = Read32(cmd + 20);
        parts.weakOff = Read32(cmd + 24);
        parts.weakSize = Read32(cmd + 28);
        parts.lazyOff = Read32(cmd + 32);
        parts.lazySize = Read32(cmd + 36);
        parts.exportOff = Read32(cmd + 40);
        parts.exportSize = Read32(cmd + 44);
        break;
      case kDyldExportsTrie:
        // Whichever export-trie source comes last in the commands supplies the trie offset and
        // size.
        parts.exportOff = Read32(cmd + 8);
        parts.exportSize = Read32(cmd + 12);
        break;
      case kDyldChainedFixups:
        error =
            "the image uses chained fixups (LC_DYLD_CHAINED_FIXUPS), which this loader does not apply; link with "
            "the classic dyld opcodes (-no_fixup_chains)";
        return nullptr;
      case kLoadDylib:
      case kLoadWeakDylib:
      case kReexportDylib:
      case kLoadUpwardDylib: {
        const uint32_t nameOffset = Read32(cmd + 8);
        if (nameOffset >= cmdsize) {
          error = "a dylib command's name lies outside it";
          return nullptr;
        }
        const char* name = reinterpret_cast<const char*>(cmd + nameOffset);
        // strnlen is bounded by the command's remaining bytes, so a name without a NUL ends at the
        // command's end.
        parts.dylibs.emplace_back(name, strnlen(name, cmdsize - nameOffset));
        break;
      }
      default: break;
    }
    cmd += cmdsize;
  }
  // Map needs at least one non-empty segment; otherwise its lowest address would stay UINT64_MAX.
  if (std::none_of(parts.segments.begin(), parts.segments.end(),
                   [](const Parts::Segment& seg) { return seg.vmsize > 0; })) {
    error = "no segments";
    return nullptr;
  }
  for (const auto& [off, sz] : {std::pair{parts.rebaseOff, parts.rebaseSize},
                                {parts.bindOff, parts.bindSize},
                                {parts.weakOff, parts.weakSize},
                                {parts.lazyOff, parts.lazySize},
                                {parts.exportOff, parts.exportSize}}) {
    // Widened to 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32-bit arithmetic
    // and pass.
    if (uint64_t(off) + sz > s.size()) {
      error = "dyld information past the end of the slice";
      return nullptr;
    }
  }
  for (const SectionRecord& r : image->sections_) {
    if ((r.flags & kSectionTypeMask) == kThreadLocalVariables) {
      error = "the image has thread-local variables, which this loader does not set up";
      return nullptr;
    }
  }
  // With no export information, offset and size stay 0, the trie is empty and Symbol finds
  // nothing.
  image->exportTrie_.assign(s.begin() + parts.exportOff, s.begin() + parts.exportOff + parts.exportSize);
  // Rebase and Bind write into segments that Protect may make read-only, so Protect comes after
  // them. Initialisers run last, once their code is fixed up and its unwind frames registered.
  if (!image->Map(parts, error) || !image->Rebase(parts, error) || !image->Bind(parts, resolve, error) ||
      !image->RegisterUnwind(error) || !image->Protect(parts, error))
    return nullptr;
  image->RunInitialisers();
  return image;
}

bool Image::Map(const Parts& parts, std::string& error) {
  // Every segment must start on a page boundary, since Protect calls mprotect at its slid address.
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  uint64_t low = UINT64_MAX, high = 0;
  for (const Parts::Segment& seg : parts.segments) {
    if (seg.vmsize == 0) continue;
    if (seg.vmaddr % page != 0) {
      error = "segment " + seg.name + " at " + Hex(seg.vmaddr) + " is not page-aligned";
      return false;
    }
    low = std::min(low, seg.vmaddr);
    high = std::max(high, seg.vmaddr + seg.vmsize);
  }
  // Exports and the unwind information count from the Mach-O header, which must start the image.
  for (const Parts::Segment& seg : parts.segments) {
    if (seg.fileoff == 0 && seg.filesize > 0 && seg.vmaddr != low) {
      error = "the segment holding the header (" + seg.name + ") is not the lowest";
      return false;
    }
  }
  // Rounded up to whole pages: with 4096-byte pages, low 0 and high 0x5010 reserve 0x6000 bytes.
  size_ = (high - low + page - 1) / page * page;
  // An anonymous mapping reads as zeros, so gaps between segments and each segment's tail past its
  // file bytes (vmsize beyond filesize) start zeroed.
  void* region = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) {
    error = "cannot reserve " + std::to_string(size_) + " bytes";
    return false;
  }
  base_ = static_cast<uint8_t*>(region);
  // slide_ turns an unslid vmaddr into a live address: vmaddr + slide_ = base_ + (vmaddr - low).
  slide_ = reinterpret_cast<intptr_t>(base_) - static_cast<int64_t>(low);
  // Writable while it is filled and fixed up; each segment gets its own protection after.
  if (mprotect(base_, size_, PROT_READ | PROT_WRITE) != 0) {
    error = "cannot make the image writable";
    return false;
  }
  for (const Parts::Segment& seg : parts.segments)
    if (seg.vmsize > 0) std::memcpy(base_ + (seg.vmaddr - low), slice_.data() + seg.fileoff, seg.filesize);
  return true;
}

bool Image::Protect(const Parts& parts, std::string& error) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  for (const Parts::Segment& seg : parts.segments) {
    if (seg.vmsize == 0) continue;
    // VM_PROT_READ, WRITE and EXECUTE have PROT_READ's, PROT_WRITE's and PROT_EXEC's values.
    int prot = static_cast<int>(seg.initprot & 7);
    if (seg.flags & kSegmentReadOnlyAfterFixups) prot &= ~PROT_WRITE;
    // mprotect works on whole pages, so the length is rounded up. This relies on the next segment
    // starting a page later.
    const uint64_t length = (seg.vmsize + page - 1) / page * page;
    if (mprotect(reinterpret_cast<void*>(seg.vmaddr + slide_), length, prot) != 0) {
      error = "cannot protect segment " + seg.name;
      return false;
    }
  }
  return true;
}

namespace {

constexpr uint64_t kPointer = 8;

// Where `offset` into segment `index` lands, with room for a pointer there.
uint8_t* SegmentAddress(const std::vector<Image::Parts::Segment>& segments, int64_t slide, uint64_t index,
                        uint64_t offset, std::string& error) {
  // offset is checked against vmsize first, so vmsize - offset cannot wrap. With vmsize 0x1000,
  // offset 0xFFC leaves 4 bytes, too few for a pointer.
  if (index >= segments.size() || offset > segments[index].vmsize || segments[index].vmsize - offset < kPointer) {
    error = "a fixup at segment " + std::to_string(index) + " offset " + Hex(offset) + " lies outside the image";
    return nullptr;
  }
  return reinterpret_cast<uint8_t*>(segments[index].vmaddr + offset + slide);
}

}  // namespace

bool Image::Rebase(const Parts& parts, std::string& error) {
  if (!parts.dyldInfo) {
    error = "no dyld information (LC_DYLD_INFO) to fix the image up with";
    return false;
  }
  // Bounded to the rebase stream; running off its end clears r.ok instead of reading further.
  Reader r{slice_.data() + parts.rebaseOff, slice_.data() + parts.rebaseOff + parts.rebaseSize};
  uint64_t segment = 0, offset = 0;
  uint8_t type = 0;
  // Uses the segment, offset and type that earlier opcodes set, and advances offset by one
  // pointer, so consecutive rebases cover consecutive slots.
  auto rebase = [&]() {
    uint8_t* at = SegmentAddress(parts.segments, slide_, segment, offset, error);
    if (at == nullptr) return false;
    if (type != 1) {  // REBASE_TYPE_POINTER; the 32-bit text kinds belong to i386
      error = "rebase type " + std::to_string(type) + " is not a 64-bit pointer";
      return false;
    }
    // The slot holds an unslid address, so adding the slide points it into the mapping: a stored
    // 0x4010 with base_ at low + 0x7f0000000000 becomes 0x7f0000004010.
    const uint64_t value = Read64(at) + static_cast<uint64_t>(slide_);
    std::memcpy(at, &value, 8);
    offset += kPointer;
    return true;
  };
  // A stream that ends without its terminating opcode is still taken as complete.
  while (!r.AtEnd()) {
    const uint8_t byte = r.Byte();
    const uint8_t imm = byte & 0x0F;
    switch (byte & 0xF0) {
      case 0x00: return true;  // DONE
      case 0x10: type = imm; break;
      case 0x20:
        segment = imm;
        offset = r.Uleb();
        break;
      case 0x30: offset += r.Uleb(); break;
      // The immediate counts pointers, not bytes: an immediate of 3 advances 24 bytes.
      case 0x40: offset += imm * kPointer; break;
      case 0x50:
        for (int i = 0; i < imm; ++i)
          if (!rebase()) return false;
        break;
      case 0x60:
        for (uint64_t i = 0, n = r.Uleb(); i < n && r.ok; ++i)
          if (!rebase()) return false;
        break;
      // One rebase, which already moves past its pointer, then an extra ULEB skip on top.
      case 0x70:
        if (!rebase()) return false;
        offset += r.Uleb();
        break;
      case 0x80:
        if (!r.Repeat(offset, rebase)) return false;
        break;
      default: error = "unknown rebase opcode " + Hex(byte); return false;
    }
    // Checked after every opcode, since a truncated ULEB or count reads as 0 and would otherwise
    // be applied silently.
    if (!r.ok) {
      error = "rebase information ends inside an opcode";
      return false;
    }
  }
  return true;
}

bool Image::Bind(const Parts& parts, const ImportResolver& resolve, std::string& error) {
  // Weak binds coalesce a symbol with the other images' definitions of it. No other Mach-O
  // image is loaded here, so the image's own definitions, already in place, stand.
  struct Stream {
    uint32_t offset, size;
    bool lazy;
  };
  // The non-lazy stream is bound first, then the lazy one, each with fresh state. Both are written
  // now, so no lazy binding happens at call time.
  for (const Stream& stream :
       {Stream{parts.bindOff, parts.bindSize, false}, Stream{parts.lazyOff, parts.lazySize, true}}) {
    Reader r{slice_.data() + stream.offset, slice_.data() + stream.offset + stream.size};
    int64_t ordinal = 0, addend = 0;
    uint64_t segment = 0, offset = 0;
    // Starts as a pointer bind, so a stream that never sets a type still binds pointers.
    uint8_t type = 1;
    std::string symbol;
    void* target = nullptr;
    std::string resolved;  // the symbol `target` belongs to, so a run of binds resolves once
    auto bind = [&]() {
      uint8_t* at = SegmentAddress(parts.segments, slide_, segment, offset, error);
      if (at == nullptr) return false;
      if (type != 1) {  // BIND_TYPE_POINTER
        error = "bind type " + std::to_string(type) + " for " + symbol + " is not a 64-bit pointer";
        return false;
      }
      // The NUL keeps keys apart: "_x1" with ordinal 2 gives "_x1\0" "2", while "_x" with ordinal
      // 12 gives "_x\0" "12".
      if (resolved != symbol + '\0' + std::to_string(ordinal)) {
        std::string dylib;
        if (ordinal > 0) {
          if (static_cast<size_t>(ordinal) > parts.dylibs.size()) {
            error = symbol + " is bound from library ordinal " + std::to_string(ordinal) + ", which is not loaded";
            return false;
          }
          dylib = parts.dylibs[ordinal - 1];
          target = resolve(dylib, symbol);
        } else if (ordinal == 0) {  // this image
          dylib = "the image itself";
          // Symbol adds the leading underscore itself, so one is stripped here. A name without one
          // cannot be found in the image.
          target = symbol.size() > 1 && symbol[0] == '_' ? Symbol(symbol.substr(1)) : nullptr;
        } else {  // the main executable or a flat lookup: whoever binds it
          dylib = "any library";
          // Negative ordinals carry no library, so the resolver gets an empty install name.
          target = resolve(std::string(), symbol);
        }
        if (target == nullptr) {
          error = "unbound import " + symbol + " (from " + dylib + ")";
          return false;
        }
        resolved = symbol + '\0' + std::to_string(ordinal);
      }
      // The addend shifts the bound address: a target at 0x1000 with addend 16 writes 0x1010.
      const uint64_t value = reinterpret_cast<uint64_t>(target) + static_cast<uint64_t>(addend);
      std::memcpy(at, &value, 8);
      offset += kPointer;
      return true;
    };
    bool done = false;
    while (!r.AtEnd() && !done) {
      const uint8_t byte = r.Byte();
      const uint8_t imm = byte & 0x0F;
      switch (byte & 0xF0) {
        case 0x00:  // DONE: the end of the stream, or of one lazy entry
          // In the lazy stream this opcode only separates one entry from the next, so reading goes
          // on to the stream's end.
          done = !stream.lazy;
          break;
        case 0x10: ordinal = imm; break;
        case 0x20: ordinal = static_cast<int64_t>(r.Uleb()); break;
        // A non-zero immediate is sign-extended through the top bits: 0xF gives -1, 0xE gives -2.
        case 0x30: ordinal = imm == 0 ? 0 : static_cast<int8_t>(0xF0 | imm); break;
        // The immediate's flag bits are not used; only the name is kept.
        case 0x40: symbol = r.String(); break;
        case 0x50: type = imm; break;
        case 0x60: addend = r.Sleb(); break;
        case 0x70:
          segment = imm;
          offset = r.Uleb();
          break;
        case 0x80: offset += r.Uleb(); break;
        case 0x90:
          if (!bind()) return false;
          break;
        case 0xA0:
          if (!bind()) return false;
          offset += r.Uleb();
          break;
        case 0xB0:
          if (!bind()) return false;
          offset += imm * kPointer;
          break;
        case 0xC0:
          if (!r.Repeat(offset, bind)) return false;
          break;
        default:
          error = "unsupported bind opcode " + Hex(byte) + (byte >> 4 == 0xD ? " (threaded binds)" : "");
          return false;
      }
      if (!r.ok) {
        error = "bind information ends inside an opcode";
        return false;
      }
    }
  }
  return true;
}

// Walks the export trie from the root, following at each node the one edge that continues
// `wanted`, until all of it is matched.
void* Image::Symbol(const std::string& name) const {
  // The trie spells the names as the linker does, with the leading underscore.
  const std::string wanted = "_" + name;
  Reader r{exportTrie_.data(), exportTrie_.data() + exportTrie_.size()};
  size_t matched = 0;
  // At most 256 nodes are visited, so a trie whose child offsets loop still ends in a miss.
  for (int depth = 0; depth < 256 && !r.AtEnd(); ++depth) {
    const uint64_t terminalSize = r.Uleb();
    if (!r.ok) return nullptr;
    // A node is its terminal-info size, that info, then a child count and the edges. The children
    // start past the info.
    const uint8_t* children = r.p + terminalSize;
    if (matched == wanted.size()) {
      // The whole name is matched but this node carries no export, e.g. "_f" when only "_foo"
      // exists.
      if (terminalSize == 0) return nullptr;
      const uint64_t flags = r.Uleb();
      // Regular definitions only: re-exports, resolvers and absolute symbols are not ours.
      if (flags != 0) return nullptr;
      const uint64_t offset = r.Uleb();
      // Export offsets count from the header at base_, which Map placed at the region's start.
      if (!r.ok || offset >= size_) return nullptr;
      return base_ + offset;
    }
    if (children >= r.end) return nullptr;
    r.p = children;
    const uint8_t count = r.Byte();
    bool descended = false;
    for (uint8_t i = 0; i < count && r.ok; ++i) {
      const std::string edge = r.String();
      const uint64_t child = r.Uleb();
      if (!r.ok) return nullptr;
      // Compares the edge label with the next unmatched characters. For "_foo" a root edge "_f"
      // moves matched to 2, then an edge "oo" finishes it.
      if (wanted.compare(matched, edge.size(), edge) == 0) {
        if (child >= exportTrie_.size()) return nullptr;
        matched += edge.size();
        r.p = exportTrie_.data() + child;
        descended = true;
        break;
      }
    }
    if (!descended) return nullptr;
  }
  return nullptr;
}

// Returns the first section with both names, slid to its live address, or null with size 0 when
// there is none.
uint8_t* Image::Section(const char* segment, const char* section, uint64_t& size) const {
  for (const SectionRecord& r : sections_) {
    if (r.segment == segment && r.name == section) {
      size = r.size;
      return reinterpret_cast<uint8_t*>(r.address + slide_);
    }
  }
  size = 0;
  return nullptr;
}

bool Image::RegisterUnwind(std::string& error) {
  uint64_t unwindSize = 0, ehSize = 0;
  const uint8_t* unwind = Section("__TEXT", "__unwind_info", unwindSize);
  const uint8_t* eh = Section("__TEXT", "__eh_frame", ehSize);
  // Without compact unwind information no frames are registered, and fdeTable_ stays empty, so the
  // destructor deregisters nothing.
  if (unwind == nullptr) return true;  // nothing to unwind through
  bool usesEhFrame = false;
  // Builds the frames in frames_ and reports in usesEhFrame whether __eh_frame must be registered
  // too.
  if (!CompactUnwindToFdes(base_, cputype_, unwind, unwindSize, ehSize, frames_, usesEhFrame, error)) return false;
  // The unwinder reads each registered sequence up to a zero length: __eh_frame is taken where
  // it lies, so the padding after it must supply one.
  fdeTable_.push_back(frames_.data());
  if (usesEhFrame) {
    // Starts non-zero, so an __eh_frame reaching the mapping's end, with no room for a terminator,
    // is refused.
    uint32_t after = 1;
    if (eh + ehSize + 4 <= base_ + size_) std::memcpy(&after, eh + ehSize, 4);
    if (after != 0) {
      error = "__eh_frame is not followed by a zero terminator";
      return false;
    }
    fdeTable_.push_back(eh);
  }
  // The table handed to the unwinder is a null-terminated list of frame sequences; the destructor
  // passes the same array back.
  fdeTable_.push_back(nullptr);
  __register_frame_table(fdeTable_.data());
  return true;
}

void Image::RunInitialisers() {
  // Darwin passes initialisers argc, argv, envp, the kernel's apple strings and the program's
  // variables; a bundle's C++ initialisers read none of them.
  using Initialiser = void (*)(int, const char* const*, const char* const*, const char* const*, const void*);
  // argv, envp and the apple strings are each given as an empty, null-terminated array.
  static const char* const kEmpty[] = {nullptr};
  // Set before any initialiser runs, so the destructor still finalises whatever an initialiser
  // registered.
  initialised_ = true;
  for (const SectionRecord& r : sections_) {
    const uint32_t type = r.flags & kSectionTypeMask;
    const uint8_t* start = reinterpret_cast<const uint8_t*>(r.address + slide_);
    if (type == kModInitFuncPointers) {
      // These entries are absolute pointers that Rebase has already slid, so they are called as
      // read.
      for (uint64_t i = 0; i + kPointer <= r.size; i += kPointer)
        reinterpret_cast<Initialiser>(Read64(start + i))(0, kEmpty, kEmpty, kEmpty, nullptr);
    } else if (type == kInitFuncOffsets) {
      // These entries are 32-bit offsets from the header, so base_ is added to each.
      for (uint64_t i = 0; i + 4 <= r.size; i += 4)
        reinterpret_cast<Initialiser>(base_ + Read32(start + i))(0, kEmpty, kEmpty, kEmpty, nullptr);
    }
  }
}

}  // namespace macho
