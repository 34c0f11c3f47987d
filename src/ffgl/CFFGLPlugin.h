// CFFGLPlugin: one plugin instance as the host sees it. plugMain turns the host's instance
// codes into these virtual operations; a plugin overrides what it needs.
//
// The defaults refuse what a plugin has not implemented (parameter setters answer FF_FAIL,
// text getters null) instead of inventing values; GL work belongs only in InitGL,
// ProcessOpenGL and DeInitGL, where the host guarantees a current context.
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/CFFGLPluginManager.h"

namespace ffgl {

class CFFGLPlugin : public CFFGLPluginManager {
 public:
  explicit CFFGLPlugin(bool supportTopLeftTextureOrientation = false);
  ~CFFGLPlugin() override = default;

  virtual FFResult InitGL(const FFGLViewportStruct& viewport);
  virtual FFResult DeInitGL();
  virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* pGL);
  virtual FFResult SetTime(double time);
  virtual void SetBeatInfo(float bpm, float barPhase);
  virtual void SetHostInfo(const char* name, const char* version);
  virtual void SetSampleRate(uint32_t sampleRate);
  virtual FFResult GetInputStatus(uint32_t inputIndex);
  virtual FFResult Connect();
  virtual FFResult Disconnect();
  virtual FFResult Resize(const FFGLViewportStruct& viewport);
  virtual FFResult SetFloatParameter(uint32_t index, float value);
  virtual FFResult SetTextParameter(uint32_t index, const char* text);
  virtual float GetFloatParameter(uint32_t index);
  virtual const char* GetTextParameter(uint32_t index);
  virtual const char* GetParameterDisplay(uint32_t index);
  virtual const char* GetShortName();

  bool IsConnected() const { return connected_; }
  void MarkConnected(bool connected) { connected_ = connected; }
  const FFGLViewportStruct& GetCurrentViewport() const { return currentViewport; }

 protected:
  // The host's viewport: set on a successful InitGL and on every resize.
  FFGLViewportStruct currentViewport{0, 0, 0, 0};
  double hostTime = 0.0;
  float bpm = 120.0f;
  float barPhase = 0.0f;
  uint32_t sampleRate = 0;
  std::string hostName;
  std::string hostVersion;

 private:
  bool connected_ = false;
};

}  // namespace ffgl
