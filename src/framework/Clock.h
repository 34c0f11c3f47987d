// MonotonicSeconds: the process's steady clock, in seconds since its first call.
#pragma once

namespace fx {

double MonotonicSeconds();

}  // namespace fx
