// Apple's compact unwind entries are a frame's layout in 32 bits; the unwinder here reads DWARF
// FDEs, so each entry becomes one, saying what the compact encoding says at the function's call
// sites (every frame an exception passes through is stopped at a call, after the prologue).
#include <cstring>
#include <map>

#include "macho/Bytes.h"
#include "macho/MachOImage.h"

namespace macho {
namespace {

constexpr uint32_t kHasLsda = 0x40000000;
constexpr uint32_t kPersonalityMask = 0x30000000;
constexpr uint32_t kModeMask = 0x0F000000;

// x86_64 modes and fields.
constexpr uint32_t kX86RbpFrame = 0x01000000;
constexpr uint32_t kX86StackImmediate = 0x02000000;
constexpr uint32_t kX86StackIndirect = 0x03000000;
constexpr uint32_t kX86Dwarf = 0x04000000;
// arm64 modes.
constexpr uint32_t kArmFrameless = 0x02000000;
constexpr uint32_t kArmDwarf = 0x03000000;
constexpr uint32_t kArmFrame = 0x04000000;

constexpr uint8_t kCfaDefCfa = 0x0C;
constexpr uint8_t kCfaOffset = 0x80;  // register in the low 6 bits, then a factored offset
constexpr uint8_t kCfaOffsetExtended = 0x05;

void Uleb(std::vector<uint8_t>& out, uint64_t v) {
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    out.push_back(v ? b | 0x80 : b);
  } while (v);
}
void Sleb(std::vector<uint8_t>& out, int64_t v) {
  for (;;) {
    const uint8_t b = v & 0x7F;
    v >>= 7;
    if ((v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40))) {
      out.push_back(b);
      return;
    }
    out.push_back(b | 0x80);
  }
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  std::memcpy(out.data() + at, &v, 4);
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
  const size_t at = out.size();
  out.resize(at + 8);
  std::memcpy(out.data() + at, &v, 8);
}
// Register `reg` saved at CFA - 8 * `slots`.
void SavedAt(std::vector<uint8_t>& cfi, unsigned reg, unsigned slots) {
  if (reg < 64) {
    cfi.push_back(static_cast<uint8_t>(kCfaOffset | reg));
  } else {
    cfi.push_back(kCfaOffsetExtended);
    Uleb(cfi, reg);
  }
  Uleb(cfi, slots);
}
void DefCfa(std::vector<uint8_t>& cfi, unsigned reg, uint64_t offset) {
  cfi.push_back(kCfaDefCfa);
  Uleb(cfi, reg);
  Uleb(cfi, offset);
}
// Pads a CIE or FDE to a multiple of 8 bytes with DW_CFA_nop and writes its length.
void Close(std::vector<uint8_t>& out, size_t start) {
  while ((out.size() - start) % 8 != 0) out.push_back(0);
  const uint32_t length = static_cast<uint32_t>(out.size() - start - 4);
  std::memcpy(out.data() + start, &length, 4);
}

struct Entry {
  uint32_t function;  // offset from the image's header
  uint32_t encoding;
};

// The x86_64 frameless encodings keep the saved registers as a permutation number: which of
// rbx, r12, r13, r14, r15, rbp were pushed, in order.
bool FramelessRegisters(uint32_t count, uint32_t permutation, unsigned (&saved)[6]) {
  static const uint32_t kDivisors[7][6] = {
      {}, {1}, {5, 1}, {20, 4, 1}, {60, 12, 3, 1}, {120, 24, 6, 2, 1}, {120, 24, 6, 2, 1, 1}};
  if (count > 6) return false;
  unsigned digits[6] = {};
  for (uint32_t i = 0; i < count; ++i) {
    digits[i] = permutation / kDivisors[count][i];
    permutation -= digits[i] * kDivisors[count][i];
  }
  bool used[7] = {};
  for (uint32_t i = 0; i < count; ++i) {
    unsigned rank = 0;
    bool found = false;
    for (unsigned r = 1; r < 7 && !found; ++r) {
      if (used[r]) continue;
      if (rank == digits[i]) {
        saved[i] = r;
        used[r] = found = true;
      }
      ++rank;
    }
    if (!found) return false;
  }
  return true;
}

// The compact register numbers of x86_64 (1 rbx, 2 r12 ... 5 r15, 6 rbp) as DWARF numbers.
constexpr unsigned kX86DwarfRegister[7] = {0, 3, 12, 13, 14, 15, 6};

bool X86Instructions(const uint8_t* base, const Entry& e, std::vector<uint8_t>& cfi, std::string& error) {
  const uint32_t mode = e.encoding & kModeMask;
  if (mode == kX86RbpFrame) {
    // push rbp; mov rsp, rbp: CFA = rbp + 16, rbp at CFA-16, the saved registers from
    // rbp - 8 * offset upwards.
    const uint32_t offset = (e.encoding >> 16) & 0xFF;
    uint32_t registers = e.encoding & 0x7FFF;
    DefCfa(cfi, 6, 16);
    SavedAt(cfi, 6, 2);
    for (uint32_t i = 0; i < 5; ++i, registers >>= 3) {
      const uint32_t reg = registers & 7;
      if (reg == 0) continue;
      if (reg > 5) {
        error = "an rbp frame saves an unknown register";
        return false;
      }
      SavedAt(cfi, kX86DwarfRegister[reg], 2 + offset - i);
    }
    return true;
  }
  if (mode == kX86StackImmediate || mode == kX86StackIndirect) {
    uint32_t stack = ((e.encoding >> 16) & 0xFF) * 8;
    if (mode == kX86StackIndirect) {
      // The size is the immediate of the function's `sub $size, %rsp`, at that offset into it.
      stack = Read32(base + e.function + ((e.encoding >> 16) & 0xFF)) + ((e.encoding >> 13) & 7) * 8;
    }
    const uint32_t count = (e.encoding >> 10) & 7;
    unsigned saved[6] = {};
    if (!FramelessRegisters(count, e.encoding & 0x3FF, saved)) {
      error = "a frameless x86_64 encoding with an impossible register permutation";
      return false;
    }
    DefCfa(cfi, 7, stack);
    for (uint32_t i = 0; i < count; ++i) SavedAt(cfi, kX86DwarfRegister[saved[i]], 1 + count - i);
    return true;
  }
  error = "x86_64 compact unwind mode " + std::to_string(mode >> 24) + " is not known";
  return false;
}

bool ArmInstructions(const Entry& e, std::vector<uint8_t>& cfi, std::string& error) {
  const uint32_t mode = e.encoding & kModeMask;
  if (mode == kArmFrame) {
    // stp x29, x30 at fp: CFA = fp + 16, then the register pairs below fp, in this order.
    DefCfa(cfi, 29, 16);
    SavedAt(cfi, 30, 1);
    SavedAt(cfi, 29, 2);
    unsigned slot = 3;
    static const unsigned kPairs[9][2] = {{19, 20}, {21, 22}, {23, 24}, {25, 26}, {27, 28},
                                          {72, 73}, {74, 75}, {76, 77}, {78, 79}};  // d8..d15 are 72..79
    static const uint32_t kBits[9] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x100, 0x200, 0x400, 0x800};
    for (int i = 0; i < 9; ++i) {
      if (!(e.encoding & kBits[i])) continue;
      SavedAt(cfi, kPairs[i][0], slot++);
      SavedAt(cfi, kPairs[i][1], slot++);
    }
    return true;
  }
  if (mode == kArmFrameless) {
    DefCfa(cfi, 31, ((e.encoding >> 12) & 0xFFF) * 16);  // the return address stays in x30
    return true;
  }
  error = "arm64 compact unwind mode " + std::to_string(mode >> 24) + " is not known";
  return false;
}

}  // namespace

bool CompactUnwindToFdes(const uint8_t* base, uint32_t cputype, const uint8_t* info, uint64_t infoSize,
                         uint64_t ehFrameSize, std::vector<uint8_t>& frames, bool& usesEhFrame, std::string& error) {
  usesEhFrame = false;
  if (cputype != kCpuX86_64 && cputype != kCpuArm64) {
    error = "compact unwind for an unknown CPU";
    return false;
  }
  const bool x86 = cputype == kCpuX86_64;
  if (infoSize < 28 || Read32(info) != 1) {
    error = "__unwind_info is not version 1";
    return false;
  }
  auto inside = [&](uint64_t offset, uint64_t length) { return offset <= infoSize && length <= infoSize - offset; };
  const uint32_t commonOffset = Read32(info + 4), commonCount = Read32(info + 8);
  const uint32_t personalityOffset = Read32(info + 12), personalityCount = Read32(info + 16);
  const uint32_t indexOffset = Read32(info + 20), indexCount = Read32(info + 24);
  if (!inside(commonOffset, uint64_t(commonCount) * 4) || !inside(personalityOffset, uint64_t(personalityCount) * 4) ||
      !inside(indexOffset, uint64_t(indexCount) * 12) || indexCount == 0) {
    error = "__unwind_info's arrays lie outside it";
    return false;
  }
  const uint8_t* index = info + indexOffset;
  // The LSDA array runs from the first index entry's LSDA offset to the last's.
  std::map<uint32_t, uint32_t> lsdas;
  const uint32_t lsdaStart = Read32(index + 8), lsdaEnd = Read32(index + 12 * (indexCount - 1) + 8);
  if (lsdaEnd < lsdaStart || !inside(lsdaStart, lsdaEnd - lsdaStart)) {
    error = "__unwind_info's LSDA array lies outside it";
    return false;
  }
  for (uint32_t at = lsdaStart; at + 8 <= lsdaEnd; at += 8) lsdas[Read32(info + at)] = Read32(info + at + 4);

  std::vector<Entry> entries;
  for (uint32_t i = 0; i + 1 < indexCount; ++i) {  // the last index entry only ends the range
    const uint8_t* idx = index + 12 * i;
    const uint32_t first = Read32(idx), page = Read32(idx + 4);
    if (page == 0) continue;
    if (!inside(page, 8)) {
      error = "a second-level page lies outside __unwind_info";
      return false;
    }
    const uint32_t kind = Read32(info + page);
    const uint16_t entryOffset = Read16(info + page + 4), entryCount = Read16(info + page + 6);
    if (kind == 2) {  // regular: function offset and encoding pairs
      if (!inside(uint64_t(page) + entryOffset, uint64_t(entryCount) * 8)) {
        error = "a regular page's entries lie outside __unwind_info";
        return false;
      }
      for (uint16_t k = 0; k < entryCount; ++k) {
        const uint8_t* p = info + page + entryOffset + 8 * k;
        entries.push_back({Read32(p), Read32(p + 4)});
      }
    } else if (kind == 3) {  // compressed: 24-bit function offset from the index, 8-bit encoding index
      const uint16_t encodingsOffset = Read16(info + page + 8), encodingsCount = Read16(info + page + 10);
      if (!inside(uint64_t(page) + entryOffset, uint64_t(entryCount) * 4) ||
          !inside(uint64_t(page) + encodingsOffset, uint64_t(encodingsCount) * 4)) {
        error = "a compressed page's entries lie outside __unwind_info";
        return false;
      }
      for (uint16_t k = 0; k < entryCount; ++k) {
        const uint32_t word = Read32(info + page + entryOffset + 4 * k);
        const uint32_t which = word >> 24;
        uint32_t encoding;
        if (which < commonCount) {
          encoding = Read32(info + commonOffset + 4 * which);
        } else if (which - commonCount < encodingsCount) {
          encoding = Read32(info + page + encodingsOffset + 4 * (which - commonCount));
        } else {
          error = "a compressed entry names an encoding that is not there";
          return false;
        }
        entries.push_back({first + (word & 0xFFFFFF), encoding});
      }
    } else {
      error = "unknown second-level page kind " + std::to_string(kind);
      return false;
    }
  }
  const uint32_t end = Read32(index + 12 * (indexCount - 1));

  // One CIE per personality (it is named in the CIE), one for frames without any.
  std::map<uint32_t, size_t> cies;  // personality index (0: none) -> offset in `frames`
  auto cie = [&](uint32_t personality) -> size_t {
    const auto found = cies.find(personality);
    if (found != cies.end()) return found->second;
    const size_t start = frames.size();
    Put32(frames, 0);  // length, written by Close
    Put32(frames, 0);  // CIE id
    frames.push_back(1);
    const char* augmentation = personality ? "zPLR" : "zR";
    frames.insert(frames.end(), augmentation, augmentation + std::strlen(augmentation) + 1);
    Uleb(frames, x86 ? 1 : 4);  // code alignment
    Sleb(frames, -8);           // data alignment
    Uleb(frames, x86 ? 16 : 30);
    if (personality) {
      // The personality array holds the offsets of pointers to the routines (GOT entries),
      // bound by now; the CIE is given the routine itself.
      uint64_t routine;
      std::memcpy(&routine, base + Read32(info + personalityOffset + 4 * (personality - 1)), 8);
      Uleb(frames, 11);
      frames.push_back(0x00);  // absolute pointer
      Put64(frames, routine);
      frames.push_back(0x00);  // LSDA: absolute
      frames.push_back(0x00);  // FDE addresses: absolute
    } else {
      Uleb(frames, 1);
      frames.push_back(0x00);
    }
    if (x86) {
      DefCfa(frames, 7, 8);  // at entry: CFA = rsp + 8, the return address below it
      SavedAt(frames, 16, 1);
    } else {
      DefCfa(frames, 31, 0);
    }
    Close(frames, start);
    cies[personality] = start;
    return start;
  };

  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const uint32_t next = i + 1 < entries.size() ? entries[i + 1].function : end;
    const uint32_t mode = e.encoding & kModeMask;
    if (e.encoding == 0 || next <= e.function) continue;  // no unwind information
    if (mode == (x86 ? kX86Dwarf : kArmDwarf)) {
      // The linker kept DWARF for this one: its FDE in __eh_frame is used where it lies.
      if ((e.encoding & 0x00FFFFFF) + uint64_t(8) > ehFrameSize) {
        error = "a DWARF unwind entry points outside __eh_frame";
        return false;
      }
      usesEhFrame = true;
      continue;
    }
    const uint32_t personality = (e.encoding & kPersonalityMask) >> 28;
    if (personality > personalityCount) {
      error = "an unwind entry names personality " + std::to_string(personality) + " of " +
              std::to_string(personalityCount);
      return false;
    }
    uint64_t lsda = 0;
    if (e.encoding & kHasLsda) {
      const auto found = lsdas.find(e.function);
      if (found == lsdas.end()) {
        error = "a function marked with an LSDA has none in __unwind_info";
        return false;
      }
      lsda = reinterpret_cast<uint64_t>(base + found->second);
    }
    std::vector<uint8_t> cfi;
    if (!(x86 ? X86Instructions(base, e, cfi, error) : ArmInstructions(e, cfi, error))) return false;
    const size_t cieAt = cie(personality);
    const size_t start = frames.size();
    Put32(frames, 0);
    Put32(frames, static_cast<uint32_t>(start + 4 - cieAt));  // back to the CIE
    Put64(frames, reinterpret_cast<uint64_t>(base + e.function));
    Put64(frames, next - e.function);
    if (personality) {
      Uleb(frames, 8);
      Put64(frames, lsda);
    } else {
      Uleb(frames, 0);
    }
    frames.insert(frames.end(), cfi.begin(), cfi.end());
    Close(frames, start);
  }
  Put32(frames, 0);  // the end of the sequence
  return true;
}

}  // namespace macho
