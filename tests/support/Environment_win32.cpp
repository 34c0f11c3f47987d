#include <cstdlib>

#include "support/Environment.h"

namespace testenv {

// The executable and the plugin share msvcrt.dll, so its environment is the one the plugin's
// getenv reads.
bool Set(const char* name, const char* value) { return _putenv_s(name, value) == 0; }
void Unset(const char* name) { _putenv_s(name, ""); }

}  // namespace testenv
