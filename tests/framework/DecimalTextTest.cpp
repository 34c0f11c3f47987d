// The locale-free decimal text must agree with what printf and strtod produce in the C
// locale; the comma-locale case is covered end to end through a host.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "framework/DecimalText.h"

namespace {

class DecimalText : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr); }
};

TEST_F(DecimalText, TwoDecimalsMatchPrintfInTheCLocale) {
  // Ties of the exact binary value (0.125, 0.375, 2.5 cents) go to even as printf does;
  // 0.005 and 0.015 are not exact ties and round by their true value.
  const float values[] = {0.0f,   -0.0f,   0.5f,        -0.3f,       1.1f,    0.125f,   0.375f,  0.005f,
                          0.015f, 0.025f,  -0.001f,     2.675f,      0.999f,  0.995f,   99.995f, 1234.5f,
                          1e-30f, -1e-30f, 16777215.0f, 16777216.0f, 3.0e10f, -4.5e20f, 3.4e38f, 0.55f};
  for (float v : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(v));
    EXPECT_EQ(fx::FormatTwoDecimals(v), expected) << v;
  }
  for (int i = -2000; i <= 2000; ++i) {  // every cent step and half step in -10..10
    const float v = static_cast<float>(i) * 0.005f;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(v));
    ASSERT_EQ(fx::FormatTwoDecimals(v), expected) << v;
  }
}

TEST_F(DecimalText, LeadingDecimalMatchesStrtodInTheCLocale) {
  const char* texts[] = {"0.02",
                         "0.0625",
                         "0.5",
                         "  0.1",
                         "+0.25",
                         "-1",
                         "1e-2",
                         "2.5E1x",
                         "1e",
                         ".5",
                         "5.",
                         "007.5",
                         "0.1.2",
                         "abc",
                         "",
                         "-",
                         "1e+",
                         "3,5",
                         "123456789012345678901234",
                         "0.000000000000000000001",
                         "inf",
                         "-Infinity"};
  for (const char* t : texts) {
    EXPECT_EQ(fx::ParseLeadingDecimal(t), std::strtod(t, nullptr)) << '"' << t << '"';
  }
  // Past 19 digits the tail is dropped: close, not necessarily the nearest double.
  EXPECT_NEAR(fx::ParseLeadingDecimal("123456789012345678901234.5"), 1.2345678901234568e23, 1e9);
}

}  // namespace
