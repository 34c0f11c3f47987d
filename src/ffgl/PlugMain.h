// The two symbols a plugin library exports. Everything else in the library is hidden.
#pragma once

#include "ffgl/FfglAbi.h"

#if defined(_WIN32)
#define FFGL_EXPORT __declspec(dllexport)
#else
#define FFGL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// The host's single entry: answers `functionCode` for `instanceID` (null for global codes).
// Never throws and never crashes on a null instance or a null structure: those answer
// FF_FAIL, or a null pointer for the codes that return a string.
FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t functionCode, FFMixed inputValue, FFInstanceID instanceID);

// Stores the host's log function (null removes it). Every message the plugin writes to
// standard error is passed to it too, on the thread that writes it.
FFGL_EXPORT void FFGL_CALL SetLogCallback(FFLogFunc logCallback);

}  // extern "C"

namespace ffgl {

// Passes one message to the host's log function, when the host has set one.
void LogToHost(const char* message);

// Test seam: forgets whether the GL entry points were loaded, as in a fresh process.
void ResetGlLoadAttemptForTesting();

}  // namespace ffgl
