/*
 * Default bodies for the instance operations: the GL lifecycle and host notifications store what
 * the host sends (viewport, time, beat, host strings, sample rate) and succeed, while processing
 * and parameter access refuse with FF_FAIL or null until a subclass overrides them.
 */
#include "ffgl/CFFGLPlugin.h"

namespace ffgl {

CFFGLPlugin::CFFGLPlugin(bool supportTopLeftTextureOrientation) {
  SetTopLeftSupported(supportTopLeftTextureOrientation);
}

FFResult CFFGLPlugin::InitGL(const FFGLViewportStruct& viewport) {
  currentViewport = viewport;
  return FF_SUCCESS;
}

FFResult CFFGLPlugin::DeInitGL() { return FF_SUCCESS; }

FFResult CFFGLPlugin::ProcessOpenGL(ProcessOpenGLStruct*) { return FF_FAIL; }

FFResult CFFGLPlugin::SetTime(double time) {
  hostTime = time;
  return FF_SUCCESS;
}

void CFFGLPlugin::SetBeatInfo(float newBpm, float newBarPhase) {
  bpm = newBpm;
  barPhase = newBarPhase;
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
  // A null name or version becomes an empty string, because assigning a null pointer to
  // std::string is undefined.
  hostName = name ? name : "";
  hostVersion = version ? version : "";
}

void CFFGLPlugin::SetSampleRate(uint32_t rate) { sampleRate = rate; }

FFResult CFFGLPlugin::GetInputStatus(uint32_t inputIndex) {
  // Every index below the declared maximum reports in use: with GetMaxInputs() of 1, index 0
  // answers FF_INPUT_INUSE and index 1 FF_FAIL; FF_INPUT_NOTINUSE is never answered.
  return inputIndex < GetMaxInputs() ? FF_INPUT_INUSE : FF_FAIL;
}

FFResult CFFGLPlugin::Connect() { return FF_SUCCESS; }

FFResult CFFGLPlugin::Disconnect() { return FF_SUCCESS; }

FFResult CFFGLPlugin::Resize(const FFGLViewportStruct& viewport) {
  currentViewport = viewport;
  return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetFloatParameter(uint32_t, float) { return FF_FAIL; }

FFResult CFFGLPlugin::SetTextParameter(uint32_t, const char*) { return FF_FAIL; }

float CFFGLPlugin::GetFloatParameter(uint32_t) { return 0.0f; }

const char* CFFGLPlugin::GetTextParameter(uint32_t) { return nullptr; }

const char* CFFGLPlugin::GetParameterDisplay(uint32_t) { return nullptr; }

const char* CFFGLPlugin::GetShortName() { return nullptr; }

}  // namespace ffgl
