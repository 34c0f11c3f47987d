// No fork on Windows: tests run in the validating process, so a crash ends the run.
#include "validate/Isolation.h"

namespace validate {

bool ChildrenAvailable() { return false; }

ChildEnd RunInChild(Body body, void* context, Sink& sink, double) {
  body(context, sink);
  return ChildEnd();
}

long long ResidentBytes() { return 0; }

}  // namespace validate
