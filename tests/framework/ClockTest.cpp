#include <gtest/gtest.h>

#include "framework/Clock.h"

namespace {

// The origin is the first call in the process; each test runs in a process of its own.
TEST(MonotonicSeconds, NeverDecreasesAndStartsNearZero) {
  const double first = fx::MonotonicSeconds();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1.0);
  double previous = first;
  for (int i = 0; i < 10000; ++i) {
    const double now = fx::MonotonicSeconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

}  // namespace
