// printf formatting from Darwin's arm64 argument slots: each conversion takes its own slot, reads
// only the width of its type from it, and doubles keep their bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "macho/DarwinVarargs.h"

namespace {

uint64_t Bits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

TEST(DarwinFormat, FormatsEachConversionFromItsSlot) {
  static const std::string kLong(1000, 'w');
  struct Case {
    const char* format;
    std::vector<uint64_t> slots;
    std::string expected;
  };
  const Case cases[] = {
      {"no conversions", {}, "no conversions"},
      // An int is the slot's low half, whatever the upper half holds.
      {"%d|%i", {0xDEADBEEFFFFFFFFBull, 42}, "-5|42"},
      {"%u %x %X %o", {0xABCD00000000FFFFull, 255, 255, 8}, "65535 ff FF 10"},
      {"%hhd %hd %hhu", {300, 70000, 0x1FF}, "44 4464 255"},
      {"%lld %ld %zu %llx", {~0ull, 1ull << 40, 7, 0xFFFFFFFFFFull}, "-1 1099511627776 7 ffffffffff"},
      {"%.2f %5.1f %e %g", {Bits(0.5), Bits(-3.25), Bits(1500.0), Bits(0.0001)}, "0.50  -3.2 1.500000e+03 0.0001"},
      {"%Lf", {Bits(1.5)}, "1.500000"},  // Darwin's arm64 long double is a double
      {"%*d|%-*d|%.*f", {4, 7, 3, 8, 1, Bits(2.25)}, "   7|8  |2.2"},
      {"%s-%c-%%-%5s", {reinterpret_cast<uint64_t>("abc"), 'z', reinterpret_cast<uint64_t>("ab")}, "abc-z-%-   ab"},
      {"%+05d %#x", {42, 255}, "+0042 0xff"},
      {"[%s]", {reinterpret_cast<uint64_t>(kLong.c_str())}, "[" + kLong + "]"},
  };
  for (const Case& c : cases) EXPECT_EQ(macho::FormatDarwinSlots(c.format, c.slots.data()), c.expected) << c.format;
}

}  // namespace
