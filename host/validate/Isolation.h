// Each validation test runs in a child process of its own with a time limit, so a plugin that
// crashes or hangs ends that test alone: fork on POSIX systems. On Windows tests run in the
// validating process (one file per platform).
#pragma once

#include <string>
#include <vector>

#include "validate/Check.h"

namespace validate {

struct ChildEnd {
  enum Kind { kExited, kCrashed, kTimedOut } kind = kExited;
  std::string how;               // "signal 11 (Segmentation fault)", "exit code 3"
  std::vector<std::string> log;  // the child's last lines of standard error (the plugin's log)
};

using Body = void (*)(void* context, Sink& sink);

// False where tests cannot run in children; they then run in-process.
bool ChildrenAvailable();

// Runs `body` in a child; its findings reach `sink` as they are made.
ChildEnd RunInChild(Body body, void* context, Sink& sink, double timeoutSeconds);

// This process's resident memory in bytes; 0 where it cannot be read.
long long ResidentBytes();

}  // namespace validate
