// Why a host-library step failed: a kind its caller decides by, and a message for people. The
// library names no command-line option and picks no exit code; a command maps the kind to those,
// so nothing depends on a message's wording.
#pragma once

#include <string>
#include <utility>

namespace host {

enum class StatusKind {
  kOk,
  kBadValue,       // what was given is not a value the step takes
  kNoValue,        // a name was given without the value it needs
  kBeyondLimit,    // a value larger than this OpenGL can hold
  kNotSettable,    // a parameter no text can set (a buffer)
  kRefused,        // the plugin refused what it was sent, or lacks what was asked of it
  kEarlierOutput,  // files of an earlier run are in the way; only a request to overwrite replaces them
  kFileSystem,     // a folder or file could not be made, written or removed
};

struct Status {
  StatusKind kind = StatusKind::kOk;
  std::string message;

  bool Ok() const { return kind == StatusKind::kOk; }
  static Status Failed(StatusKind kind, std::string message) { return Status{kind, std::move(message)}; }
};

}  // namespace host
