// The plugin's time step as a host fixes it. The plugin reads its fixed step from the
// environment once, at its first frame, so the step belongs to the process and is set before
// any plugin runs (ffgl/QorfxConventions.h holds the variable and the cap).
#pragma once

namespace host {

// A frame of `fps` as the plugin advances it: 1 / fps, capped as the plugin caps its step.
double PluginStep(double fps);

// Whether the environment fixes the plugin's step already: someone asked for a reproducible run.
bool TimeStepFixedByEnvironment();

// Fixes the step of every plugin in this process at `seconds`.
void FixTimeStep(double seconds);

}  // namespace host
