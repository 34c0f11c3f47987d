// Why a host-library step failed: a kind its caller decides by, and a message for people. The
// library names no command-line option and picks no exit code; a command maps the kind to those,
// so nothing depends on a message's wording.
#pragma once

#include <string>
#include <utility>

namespace host {

enum class StatusKind {
  kOk,
  kBadValue,     // what was given is not a value the step takes
  kBeyondLimit,  // a value larger than this OpenGL can hold
  kRefused,      // the plugin refused what it was sent, or lacks what was asked of it
};

struct Status {
  StatusKind kind = StatusKind::kOk;
  std::string message;

  bool Ok() const { return kind == StatusKind::kOk; }
  static Status Failed(StatusKind kind, std::string message) { return Status{kind, std::move(message)}; }
};

}  // namespace host
