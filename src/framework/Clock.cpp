/*
 * Returns seconds elapsed on the steady clock since the first call in the process; call_once makes
 * concurrent first calls agree on that origin.
 */
#include "framework/Clock.h"

#include <chrono>
#include <cstdint>
#include <mutex>

namespace fx {

double MonotonicSeconds() {
  using Clock = std::chrono::steady_clock;
  static int64_t origin = 0;
  static std::once_flag once;
  const auto nowNs = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  };
  std::call_once(once, [&] { origin = nowNs(); });
  return static_cast<double>(nowNs() - origin) / 1e9;
}

}  // namespace fx
