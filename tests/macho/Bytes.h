// Little-endian fields of a Mach-O image at any alignment.
#pragma once

#include <cstdint>
#include <cstring>

namespace macho {

template <typename T>
T ReadLittle(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint16_t Read16(const uint8_t* p) { return ReadLittle<uint16_t>(p); }
inline uint32_t Read32(const uint8_t* p) { return ReadLittle<uint32_t>(p); }
inline uint64_t Read64(const uint8_t* p) { return ReadLittle<uint64_t>(p); }

}  // namespace macho
