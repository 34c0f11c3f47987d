// Setting the process environment from a test, in the C runtime the plugin reads it from
// (one file per platform: the Windows C runtime keeps its own copy of the environment, which
// SetEnvironmentVariable does not reach).
#pragma once

namespace testenv {

// True on success.
bool Set(const char* name, const char* value);
void Unset(const char* name);

}  // namespace testenv
