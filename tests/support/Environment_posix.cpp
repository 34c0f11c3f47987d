/*
 * Set wraps setenv and always overwrites an existing value; Unset discards unsetenv's result.
 */
#include <cstdlib>

#include "support/Environment.h"

namespace testenv {

bool Set(const char* name, const char* value) { return setenv(name, value, 1) == 0; }
void Unset(const char* name) { unsetenv(name); }

}  // namespace testenv
