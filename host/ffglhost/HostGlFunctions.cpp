/*
 * Defines the single process-wide hostGl table and fills each slot of HOST_GL_FUNCTION_LIST
 * through a lookup the caller supplies; a later load overwrites every slot.
 */
#include "ffglhost/HostGlFunctions.h"

namespace host {

HostGlFunctions hostGl;

// Every slot is assigned even after a miss, so a failed load leaves the found entries set and the
// missing ones null.
bool LoadHostGlFunctions(void* (*lookup)(const char* name)) {
  bool complete = true;
#define HOST_GL_RESOLVE(name)                                           \
  hostGl.name = reinterpret_cast<decltype(hostGl.name)>(lookup(#name)); \
  complete = complete && hostGl.name != nullptr;
  HOST_GL_FUNCTION_LIST(HOST_GL_RESOLVE)
#undef HOST_GL_RESOLVE
  return complete;
}

}  // namespace host
