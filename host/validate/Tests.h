// The table of validation tests: name, strictness level, one-line description, the function
// that runs it. A new check is one function in its group's file and one line of the table.
#pragma once

#include <vector>

#include "validate/Check.h"

namespace validate {

using CheckFunction = void (*)(Check& check);

struct TestEntry {
  const char* name;
  int level;  // runs at this strictness and above
  const char* description;
  CheckFunction run;
  // The check loads the plugin itself; otherwise it gets it loaded and initialised.
  bool loadsItself;
};

const std::vector<TestEntry>& Tests();

// ---- the checks, one file per group ----
// LoadChecks.cpp
void CheckExports(Check& c);
void CheckInfo(Check& c);
void CheckInitialise(Check& c);
void CheckRemovedCodes(Check& c);
void CheckCapabilities(Check& c);
void CheckTiming(Check& c);
// ParameterChecks.cpp
void CheckParameterNames(Check& c);
void CheckBadIndices(Check& c);
void CheckRangesAndDefaults(Check& c);
void CheckRoundTrips(Check& c);
void CheckTextValues(Check& c);
void CheckDisplayStrings(Check& c);
void CheckBufferParameters(Check& c);
void CheckStringBuffers(Check& c);
void CheckParameterEvents(Check& c);
void CheckVisibility(Check& c);
void CheckThumbnail(Check& c);
// LifecycleChecks.cpp
void CheckRounds(Check& c);
void CheckInstances(Check& c);
void CheckTime(Check& c);
void CheckHostCalls(Check& c);
void CheckResize(Check& c);
void CheckInputs(Check& c);
void CheckNullStructs(Check& c);
// GlChecks.cpp
void CheckGlState(Check& c);
void CheckGlErrors(Check& c);
void CheckGlObjects(Check& c);
void CheckMemory(Check& c);
// PictureChecks.cpp
void CheckSizes(Check& c);
void CheckLargeSize(Check& c);
void CheckPaddedInputs(Check& c);
void CheckOtherInputSize(Check& c);
void CheckFiniteOutput(Check& c);
void CheckDraws(Check& c);
void CheckDeterminism(Check& c);
// RobustnessChecks.cpp
void CheckRandomSequence(Check& c);

}  // namespace validate
