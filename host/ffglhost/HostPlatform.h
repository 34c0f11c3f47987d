// The few things the command-line tool needs from the operating system, one file per platform.
#pragma once

#include <string>

namespace host {

// The running executable's own path, or empty when the system will not say.
std::string ExecutablePath();

// From now on SIGINT/SIGTERM (Ctrl+C, Ctrl+Break) only raise a flag that StopRequested reads, so
// a render can finish the frame in hand and leave complete files.
void CatchStopRequests();
bool StopRequested();
// The exit code shells expect after the stop request that came: 128 + the signal (130 for
// Ctrl+C, 143 for SIGTERM); 0 when none came.
int StopExitCode();

bool StandardErrorIsTerminal();

// Sleeps this thread for `seconds` (nothing for 0 or less).
void SleepSeconds(double seconds);

// Sets (or replaces) a variable of this process's environment, seen by a plugin loaded later.
void SetEnvironment(const char* name, const std::string& value);

}  // namespace host
