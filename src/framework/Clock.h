// MonotonicSeconds: the process's steady clock, in seconds since its first call.
#pragma once

namespace fxgl {

double MonotonicSeconds();

}  // namespace fxgl
