// The factory a plugin registers: one new effect instance per call. Never throws into the
// binding: a failed allocation answers FF_FAIL.
#pragma once

#include <new>

#include "ffgl/CFFGLPlugin.h"

namespace fx {

template <class Effect>
FFResult CreateInstance(ffgl::CFFGLPlugin** instance) {
  if (instance == nullptr) return FF_FAIL;
  try {
    *instance = new Effect();
  } catch (...) {
    *instance = nullptr;
    return FF_FAIL;
  }
  return FF_SUCCESS;
}

}  // namespace fx
