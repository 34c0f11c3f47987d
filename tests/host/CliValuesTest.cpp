/*
 * Checks the command-line value parsers against tables of accepted and rejected text: plain and
 * whole numbers, WxH sizes capped by a limit, colours given as hex or as three components, and
 * frame lists. Each row pairs an input with the expected verdict, and every failure prints the
 * offending text so the row is easy to find.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "commands/CliValues.h"
#include "ffglhost/ValueText.h"

namespace host {
namespace {

TEST(CliValues, NumbersAreTheWholeTextInAnyLocale) {
  // A comma-decimal locale must change nothing (skipped silently where it is not installed:
  // the C locale case is the same table).
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale returns a pointer into library storage that the next call may overwrite, so the name
  // is copied before switching; a null result falls back to the C locale.
  const std::string saved = previous ? previous : "C";
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // A locale the system lacks makes setlocale return null and leaves the current one in place,
    // so that pass is skipped rather than failed.
    if (std::setlocale(LC_NUMERIC, locale) == nullptr) continue;
    // The rows show that the whole text must be one finite decimal number: surrounding spaces,
    // trailing letters, a comma decimal, inf, nan, hex and the overflowing 1e999 are each refused.
    const struct {
      const char* text;
      bool ok;
      double value;
    } cases[] = {
        {"0.5", true, 0.5},   {"-2", true, -2.0}, {"+3", true, 3.0},   {"1e-3", true, 1e-3}, {"0,5", false, 0},
        {"0.5abc", false, 0}, {" 1", false, 0},   {"1 ", false, 0},    {"", false, 0},       {"+-1", false, 0},
        {"inf", false, 0},    {"nan", false, 0},  {"1e999", false, 0}, {"0x10", false, 0},   {".", false, 0},
    };
    for (const auto& c : cases) {
      // Seeded with a value no row expects, so a parse that reported success without writing its
      // output would fail the value check.
      double value = -99.0;
      EXPECT_EQ(ParseNumber(c.text, value), c.ok) << locale << " \"" << c.text << "\"";
      if (c.ok) {
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
      }
    }
  }
  // Put back the saved locale so later tests in the same process run under the one they started
  // with.
  std::setlocale(LC_NUMERIC, saved.c_str());

  long long whole = 0;
  EXPECT_TRUE(ParseWholeNumber("-12", whole));
  EXPECT_EQ(whole, -12);
  // Whole numbers refuse fractions, exponents, a lone sign and a value too large for long long.
  for (const char* bad : {"1.0", "12abc", "", "+", "99999999999999999999", "1e3"})
    EXPECT_FALSE(ParseWholeNumber(bad, whole)) << bad;
}

TEST(CliValues, SizesStopAtTheLimitAndNeverOverflow) {
  const struct {
    const char* text;
    bool ok;
    const char* says;
  } cases[] = {
      {"640x360", true, ""},
      {"1X1", true, ""},
      {"16384x16384", true, ""},
      {"16385x10", false, "limit of 16384"},
      {"10x16385", false, "height"},
      {"99999999999999999999x10", false, "limit of 16384"},
      {"4294967936x360", false, "limit of 16384"},  // 640 after wrapping to 32 bits
      {"640x360x", false, "height"},
      {"640x360 ", false, "height"},
      {"640x", false, "height"},
      {"x360", false, "width"},
      {"0x360", false, "at least 1"},
      {"-640x360", false, "width"},
      {"+640x360", false, "width"},
      {"640", false, "WxH"},
      {"640*360", false, "WxH"},
  };
  for (const auto& c : cases) {
    int w = 0;
    int h = 0;
    // Accepted rows pass an empty phrase, which any message contains, so only the rejected rows
    // really test the wording.
    const Status status = ParseSize(c.text, 16384, w, h);
    EXPECT_EQ(status.Ok(), c.ok) << c.text;
    EXPECT_NE(status.message.find(c.says), std::string::npos) << c.text << ": " << status.message;
  }
  int w = 0;
  int h = 0;
  ASSERT_TRUE(ParseSize("640x360", 16384, w, h).Ok());
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  // The kind, never the wording, tells a command to name the GL limit that was passed.
  for (const char* beyond : {"16385x10", "10x16385", "99999999999999999999x10", "4294967936x360"})
    EXPECT_EQ(ParseSize(beyond, 16384, w, h).kind, StatusKind::kBeyondLimit) << beyond;
  // Malformed or zero sizes report a bad value, never the limit kind.
  for (const char* bad : {"640x", "0x360", "-640x360", "640"})
    EXPECT_EQ(ParseSize(bad, 16384, w, h).kind, StatusKind::kBadValue) << bad;
}

TEST(CliValues, ColoursAndFrameLists) {
  float rgb[3] = {};
  std::string error;
  // Each hex pair is divided by 255: ff gives 1, 80 gives 128/255, 00 gives 0.
  ASSERT_TRUE(ParseColour("#ff8000", rgb, error));
  EXPECT_FLOAT_EQ(rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(rgb[1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(rgb[2], 0.0f);
  ASSERT_TRUE(ParseColour("0.25,0.5,1", rgb, error));
  EXPECT_FLOAT_EQ(rgb[0], 0.25f);
  EXPECT_FLOAT_EQ(rgb[2], 1.0f);
  // rgb[0] is reset to 7 before each attempt, so the check below proves that a failed parse writes
  // nothing.
  for (const char* bad : {"#ff80", "#ff80zz", "1,0", "1,0,0,0", "1,0,2", "0.5,0,0abc", "red", ""}) {
    rgb[0] = 7.0f;
    EXPECT_FALSE(ParseColour(bad, rgb, error)) << bad;
    EXPECT_FLOAT_EQ(rgb[0], 7.0f) << "untouched on failure: " << bad;
  }

  std::vector<long long> frames;
  // The result comes back sorted with duplicates dropped: 30,0,30,12 gives 0,12,30.
  ASSERT_TRUE(ParseFrameList("30,0,30,12", frames, error));
  EXPECT_EQ(frames, (std::vector<long long>{0, 12, 30}));
  // Empty items, a negative frame, a non-comma separator and a fraction are each refused.
  for (const char* bad : {"", "1,", ",1", "-1", "1;2", "1.5"}) EXPECT_FALSE(ParseFrameList(bad, frames, error)) << bad;
}

}  // namespace
}  // namespace host
