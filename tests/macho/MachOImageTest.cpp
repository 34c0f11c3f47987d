// The loader on small Mach-O bundles made here byte by byte: slice choice, fixups, exports,
// initialisers, protections, and the refusals that must name what they refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "macho/MachOImage.h"

namespace {

constexpr uint64_t kPage = 0x4000;  // Apple's arm64 page, a multiple of Linux's
constexpr uint32_t kFileLoaded = 8;

// Mach-O fields are little-endian; only the universal header written by Universal needs PutBig32.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Zero-fills the whole field and copies the name without its terminator, so a 16-character name
// fills a 16-byte field exactly.
void PutName(std::vector<uint8_t>& out, const char* name, size_t width) {
  const size_t at = out.size();
  out.resize(at + width);
  std::memcpy(out.data() + at, name, std::strlen(name));
}
// Counts calls of Initialiser; a test resets it before Load so that exactly one run can be
// checked.
int initialiserRuns = 0;
void Initialiser() { ++initialiserRuns; }

// A bundle of three segments: __TEXT (r-x), __DATA (rw-, with a __mod_init_func section at its
// start and pointers to fix up after it) and __LINKEDIT with the dyld information.
struct Bundle {
  uint32_t cputype = macho::HostCpuType();
  std::vector<uint8_t> rebase, bind, lazyBind, exportTrie;
  std::vector<uint64_t> data;  // __DATA's first words; word 0 is the initialiser pointer
  bool chainedFixups = false;

  // The file's offsets equal its addresses: the header and load commands fill page 0 (__TEXT), the
  // data words start at kPage (__DATA), the dyld information at 2 * kPage (__LINKEDIT), and the
  // file is three pages long.
  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> linkedit;
    // Each stream goes at the end of __LINKEDIT, padded to 8 bytes: the five rebase bytes of
    // FixedUpBundle lie at 0x8000, and the bind stream follows at 0x8008.
    auto place = [&](const std::vector<uint8_t>& part, uint32_t& offset, uint32_t& size) {
      offset = static_cast<uint32_t>(2 * kPage + linkedit.size());
      size = static_cast<uint32_t>(part.size());
      linkedit.insert(linkedit.end(), part.begin(), part.end());
      while (linkedit.size() % 8) linkedit.push_back(0);
    };
    uint32_t rebaseOff, rebaseSize, bindOff, bindSize, lazyOff, lazySize, exportOff, exportSize;
    place(rebase, rebaseOff, rebaseSize);
    place(bind, bindOff, bindSize);
    place(lazyBind, lazyOff, lazySize);
    place(exportTrie, exportOff, exportSize);

    std::vector<uint8_t> cmds;
    uint32_t ncmds = 0;
    // Writes LC_SEGMENT_64 (0x19): 72 bytes of segment header plus 80 for the one __mod_init_func
    // section when asked, with maximum and initial protection both `prot`.
    auto segment = [&](const char* name, uint64_t address, uint64_t size, uint32_t prot, bool initSection) {
      ++ncmds;
      Put32(cmds, 0x19);
      Put32(cmds, 72 + (initSection ? 80 : 0));
      PutName(cmds, name, 16);
      Put64(cmds, address);
      Put64(cmds, size);
      Put64(cmds, address);  // file offset = address
      Put64(cmds, size);
      Put32(cmds, prot);
      Put32(cmds, prot);
      Put32(cmds, initSection ? 1 : 0);
      Put32(cmds, 0);
      if (initSection) {
        PutName(cmds, "__mod_init_func", 16);
        PutName(cmds, name, 16);
        Put64(cmds, address);
        Put64(cmds, 8);
        // The section's file offset equals its address because every segment's file offset does;
        // alignment 3 means 2^3 = 8 bytes, one pointer.
        Put32(cmds, static_cast<uint32_t>(address));
        Put32(cmds, 3);
        Put32(cmds, 0);
        Put32(cmds, 0);
        Put32(cmds, 0x09);  // S_MOD_INIT_FUNC_POINTERS
        Put32(cmds, 0);
        Put32(cmds, 0);
        Put32(cmds, 0);
      }
    };
    // With read 1, write 2 and execute 4, these give r-x, rw- and r--, the permissions the first
    // test expects in /proc/self/maps.
    segment("__TEXT", 0, kPage, 5, false);
    segment("__DATA", kPage, kPage, 3, true);
    segment("__LINKEDIT", 2 * kPage, kPage, 1, false);
    ++ncmds;
    Put32(cmds, 0x80000022);  // LC_DYLD_INFO_ONLY
    Put32(cmds, 48);
    // The two zeroes are the weak-bind offset and size, between the bind and lazy-bind pairs in
    // LC_DYLD_INFO_ONLY's order.
    for (uint32_t v : {rebaseOff, rebaseSize, bindOff, bindSize, 0u, 0u, lazyOff, lazySize, exportOff, exportSize})
      Put32(cmds, v);
    ++ncmds;
    const char* dylib = "/usr/lib/libSystem.B.dylib";
    // The command size is rounded up to 8: 24 fixed bytes, the 26-character name and its
    // terminator give 51, so 56, leaving 32 bytes for the name.
    const uint32_t dylibSize = static_cast<uint32_t>((24 + std::strlen(dylib) + 1 + 7) / 8 * 8);
    Put32(cmds, 0x0C);  // LC_LOAD_DYLIB
    Put32(cmds, dylibSize);
    Put32(cmds, 24);
    Put32(cmds, 0);
    Put32(cmds, 0);
    Put32(cmds, 0);
    PutName(cmds, dylib, dylibSize - 24);
    // Only the refusal test sets this; the command points at __LINKEDIT's start with size 0, and
    // its presence alone must stop the load.
    if (chainedFixups) {
      ++ncmds;
      Put32(cmds, 0x80000034);
      Put32(cmds, 16);
      Put32(cmds, static_cast<uint32_t>(2 * kPage));
      Put32(cmds, 0);
    }

    std::vector<uint8_t> file;
    // mach_header_64: magic, cputype, a zero subtype, file type kFileLoaded, the command count and
    // size, then zero flags and reserved word.
    Put32(file, 0xFEEDFACF);
    Put32(file, cputype);
    Put32(file, 0);
    Put32(file, kFileLoaded);
    Put32(file, ncmds);
    Put32(file, static_cast<uint32_t>(cmds.size()));
    Put32(file, 0);
    Put32(file, 0);
    file.insert(file.end(), cmds.begin(), cmds.end());
    file.resize(kPage);
    // The data words land at file offset kPage, the start of __DATA, so word 0 is the single
    // __mod_init_func pointer.
    for (uint64_t word : data) Put64(file, word);
    file.resize(2 * kPage);
    file.insert(file.end(), linkedit.begin(), linkedit.end());
    file.resize(3 * kPage);
    return file;
  }
};

// Two exports sharing a prefix: _plugMain at 0x20 and _plugLog at 0x30.
std::vector<uint8_t> ExportTrie() {
  // The root's one edge "_plug" (with its terminating zero) leads to node A at offset 10, which is
  // not terminal and has edges "Main" to offset 30 and "Log" to offset 40; the nodes there are
  // terminal, their export information two bytes long, and have no children.
  std::vector<uint8_t> t = {0, 1};  // root: not terminal, one child
  const std::string edge = "_plug";
  t.insert(t.end(), edge.c_str(), edge.c_str() + edge.size() + 1);
  t.push_back(10);  // node A
  t.resize(10);
  t.insert(t.end(), {0, 2, 'M', 'a', 'i', 'n', 0, 30, 'L', 'o', 'g', 0, 40});
  t.resize(30);
  t.insert(t.end(), {2, 0, 0x20, 0});  // terminal: flags 0, offset 0x20; no children
  t.resize(40);
  t.insert(t.end(), {2, 0, 0x30, 0});
  return t;
}

// Rebase __DATA word 1; bind word 2 to _wanted (+4) from libSystem; lazily bind word 3 to _lazy.
Bundle FixedUpBundle() {
  Bundle b;
  // Word 0 holds the host address of Initialiser and is not rebased; word 1 holds the unslid
  // address 0x10, which the rebase moves by the slide to Base() + 0x10 because __TEXT starts at
  // address 0.
  b.data = {reinterpret_cast<uint64_t>(&Initialiser), 0x10, 0, 0};
  b.rebase = {0x11, 0x21, 8, 0x51, 0x00};  // type pointer; segment 1 offset 8; rebase once; done
  b.bind = {0x11, 0x40};                   // ordinal 1; symbol
  for (char c : std::string("_wanted")) b.bind.push_back(static_cast<uint8_t>(c));
  b.bind.insert(b.bind.end(), {0, 0x51, 0x60, 4, 0x71, 16, 0x90, 0x00});  // type; addend 4; seg 1 off 16; bind
  // The lazy stream sets the segment and offset (word 3, at 24) before the ordinal and the symbol.
  b.lazyBind = {0x71, 24, 0x11, 0x40};
  for (char c : std::string("_lazy")) b.lazyBind.push_back(static_cast<uint8_t>(c));
  b.lazyBind.insert(b.lazyBind.end(), {0, 0x90, 0x00});
  b.exportTrie = ExportTrie();
  return b;
}

int wanted = 0, lazy = 0;
// Binds only the two expected names, and only from libSystem; null for anything else is what makes
// a load with any other import fail.
void* Resolve(const std::string& dylib, const std::string& symbol) {
  if (dylib != "/usr/lib/libSystem.B.dylib") return nullptr;
  if (symbol == "_wanted") return &wanted;
  if (symbol == "_lazy") return &lazy;
  return nullptr;
}

// Returns the first three permission characters of the /proc/self/maps line whose range holds the
// address, or "unmapped" when none does.
std::string Protection(const void* address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const auto at = reinterpret_cast<uintptr_t>(address);
  while (std::getline(maps, line)) {
    unsigned long long low = 0, high = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%llx-%llx %4s", &low, &high, perms) == 3 && at >= low && at < high)
      return std::string(perms, 3);
  }
  return "unmapped";
}

TEST(MachOImage, AppliesRebasesBindsLazyBindsAndRunsTheInitialiser) {
  initialiserRuns = 0;
  std::string error;
  const auto image = macho::Image::Load(FixedUpBundle().Build(), macho::HostCpuType(), &Resolve, error);
  ASSERT_NE(image, nullptr) << error;
  // Base() is where address 0 landed, so __DATA's words start one page on.
  const uint8_t* data = image->Base() + kPage;
  uint64_t words[4];
  std::memcpy(words, data, sizeof words);
  EXPECT_EQ(words[1], reinterpret_cast<uint64_t>(image->Base()) + 0x10) << "rebased by the slide";
  EXPECT_EQ(words[2], reinterpret_cast<uint64_t>(&wanted) + 4) << "bound with its addend";
  EXPECT_EQ(words[3], reinterpret_cast<uint64_t>(&lazy)) << "lazy pointers bound at load";
  EXPECT_EQ(initialiserRuns, 1);
  EXPECT_EQ(Protection(image->Base()), "r-x");
  EXPECT_EQ(Protection(data), "rw-");
  EXPECT_EQ(Protection(image->Base() + 2 * kPage), "r--");
}

TEST(MachOImage, FindsExportsInTheTrie) {
  std::string error;
  const auto image = macho::Image::Load(FixedUpBundle().Build(), macho::HostCpuType(), &Resolve, error);
  ASSERT_NE(image, nullptr) << error;
  EXPECT_EQ(image->Symbol("plugMain"), image->Base() + 0x20);
  EXPECT_EQ(image->Symbol("plugLog"), image->Base() + 0x30);
  // Prefixes, extensions, a name given with its underscore and the empty name must all miss: ""
  // ends at the root, which is not terminal.
  for (const char* absent : {"plug", "plugMai", "plugMainX", "plugLo", "_plugMain", ""})
    EXPECT_EQ(image->Symbol(absent), nullptr) << absent;
}

TEST(MachOImage, RefusesWhatItCannotLoadSayingWhy) {
  struct Case {
    const char* name;
    Bundle bundle;
    const char* says;
  };
  std::vector<Case> cases;
  {
    Bundle b = FixedUpBundle();
    b.chainedFixups = true;
    cases.push_back({"chained fixups", b, "chained fixups (LC_DYLD_CHAINED_FIXUPS)"});
  }
  {
    Bundle b = FixedUpBundle();
    // Index 3 is the 'w' after the opcodes 0x11, 0x40 and the underscore.
    b.bind[3] = 'n';  // _wanted becomes _nanted
    cases.push_back({"an unbound import", b, "unbound import _nanted (from /usr/lib/libSystem.B.dylib)"});
  }
  {
    Bundle b = FixedUpBundle();
    b.bind[0] = 0x12;  // library ordinal 2: only one is loaded
    cases.push_back({"a library that is not loaded", b, "_wanted is bound from library ordinal 2"});
  }
  {
    Bundle b = FixedUpBundle();
    // The ULEB128 bytes 0x80 0x80 0x01 give 1 << 14 = 0x4000, __DATA's size, so the word lies just
    // past its end.
    b.rebase = {0x11, 0x21, 0x80, 0x80, 0x01, 0x51, 0x00};  // offset 0x4000: past __DATA
    cases.push_back({"a rebase outside its segment", b, "lies outside the image"});
  }
  {
    Bundle b = FixedUpBundle();
    // The final done opcode becomes 0xD0, and a new done follows it.
    b.bind.back() = 0xD0;  // threaded binds, which come with chained fixups
    b.bind.push_back(0x00);
    cases.push_back({"threaded binds", b, "unsupported bind opcode 0xd0"});
  }
  {
    Bundle b = FixedUpBundle();
    b.rebase.pop_back();
    // The stream becomes 0x11, 0x21, 8, 0x21: the second segment opcode has no ULEB offset after
    // it.
    b.rebase.back() = 0x21;  // a segment opcode whose offset is missing
    cases.push_back({"a truncated opcode", b, "ends inside an opcode"});
  }
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(macho::Image::Load(c.bundle.Build(), macho::HostCpuType(), &Resolve, error), nullptr) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

// Builds a big-endian universal header: magic, slice count, then per slice its cputype, a zero
// subtype, offset, size and alignment 2^12. Slices start at 0x1000, each following one at the next
// 0x1000 multiple: after a 0xC000-byte bundle the next lies at 0xD000.
std::vector<uint8_t> Universal(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& slices) {
  std::vector<uint8_t> file;
  PutBig32(file, 0xCAFEBABE);
  PutBig32(file, static_cast<uint32_t>(slices.size()));
  uint32_t offset = 0x1000;
  for (const auto& [cpu, bytes] : slices) {
    PutBig32(file, cpu);
    PutBig32(file, 0);
    PutBig32(file, offset);
    PutBig32(file, static_cast<uint32_t>(bytes.size()));
    PutBig32(file, 12);
    offset += static_cast<uint32_t>((bytes.size() + 0xFFF) / 0x1000 * 0x1000);
  }
  for (const auto& slice : slices) {
    // Pads up to the offset written for this slice; the header stays below 0x1000, so the first
    // slice starts at 0x1000.
    file.resize((file.size() + 0xFFF) / 0x1000 * 0x1000);
    file.insert(file.end(), slice.second.begin(), slice.second.end());
  }
  return file;
}

TEST(MachOImage, PicksThisMachinesSliceOfAUniversalFile) {
  // The one of the two CPU types that is not this machine's.
  const uint32_t other = macho::HostCpuType() == macho::kCpuArm64 ? macho::kCpuX86_64 : macho::kCpuArm64;
  Bundle foreign = FixedUpBundle();
  foreign.cputype = other;
  const std::vector<uint8_t> ours = FixedUpBundle().Build();
  std::vector<uint8_t> cut = Universal({{macho::HostCpuType(), ours}});
  // The header still claims 0xC000 bytes from 0x1000, but the file ends at 0x2000.
  cut.resize(0x2000);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool loads;
    const char* says;
  };
  const Case cases[] = {
      {"ours second", Universal({{other, foreign.Build()}, {macho::HostCpuType(), ours}}), true, ""},
      {"ours first", Universal({{macho::HostCpuType(), ours}, {other, foreign.Build()}}), true, ""},
      {"only the other", Universal({{other, foreign.Build()}}), false, "slice in the universal file (it has "},
      {"thin, the other", foreign.Build(), false, "Mach-O, not "},
      {"thin, ours", ours, true, ""},
      {"not Mach-O", std::vector<uint8_t>(64, 0x7F), false, "not a 64-bit Mach-O or universal file"},
      {"a slice past the end", cut, false, "slice lies past the end of the file"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto image = macho::Image::Load(c.file, macho::HostCpuType(), &Resolve, error);
    EXPECT_EQ(image != nullptr, c.loads) << c.name << ": " << error;
    if (image) {
      EXPECT_EQ(image->Symbol("plugMain"), image->Base() + 0x20) << c.name;
    }
    // For the cases that load, `says` is empty and find("") returns 0, so the check holds for them
    // too.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
