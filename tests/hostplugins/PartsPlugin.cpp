// A source written straight on plugMain that uses the parts of the interface most plugins leave
// alone, to see what a host makes of them. Each frame it draws three single-pixel points further
// along the picture without clearing (as additive and particle plugins do), and one pixel of
// alpha 2 at the bottom left (float outputs keep it). Firing "Rename" renames "Level" to "Gain",
// hides "Spare" and sets "Level" to 0.25, each announced through the parameter events. "Max Age"
// is an option whose entries' values are not their indices; "Sound" is a buffer the host fills
// with its audio's spectrum. What arrives is appended to the file named by QORFX_TEST_RECORD.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ffgl/FfglAbi.h"
#include "ffgl/PlugMain.h"

namespace {

// Parameter indices; kParams comes last, so it is their count and sizes every per-parameter array.
enum Param : uint32_t { kLevel, kSpare, kRename, kMaxAge, kSound, kParams };
constexpr uint32_t kSoundElements = 256;
constexpr int kPointsPerFrame = 3;
// Max Age's entry names and values, paired by index. The values are beat counts rather than
// indices, so "4 beats" sits at index 3 with value 4.
const char* const kAgeNames[] = {"1/2 beat", "1 beat", "2 beats", "4 beats", "16 beats"};
const float kAgeValues[] = {0.5f, 1.0f, 2.0f, 4.0f, 16.0f};
constexpr uint32_t kAges = 5;

// Set by SetLogCallback and null until then; every use checks it first.
FFLogFunc gLog = nullptr;

struct Instance {
  uint32_t width = 0;
  uint32_t height = 0;
  // Frames processed so far. It places each frame's points and numbers each record line.
  long long frames = 0;
  // Max Age starts at 4, an entry value rather than an index. These same defaults answer
  // FF_GET_PARAMETER_DEFAULT through a fresh Instance.
  float values[kParams] = {0.5f, 0.5f, 0.0f, 4.0f, 0.0f};
  bool renamed = false;
  // Event flags per parameter, waiting for the host to fetch them. The rename sets them and Events
  // clears each one as it is handed out.
  uint64_t pending[kParams] = {};
  uint32_t sampleRate = 0;
  // One float per spectrum element, all zero until the host sets them.
  std::vector<float> sound = std::vector<float>(kSoundElements, 0.0f);
  // Each instance has its own display buffer, so answers for different instances do not overwrite
  // each other.
  char display[16] = {};
};

// Appends the line as given. The file is opened and closed on each call, so lines reach the disk
// at once. When the variable is unset or empty, nothing is written.
void Record(const char* line) {
  const char* path = std::getenv("QORFX_TEST_RECORD");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fputs(line, f);
    std::fclose(f);
  }
}

PluginInfoStruct MakeInfo() {
  PluginInfoStruct info{};
  info.APIMajorVersion = 2;
  info.APIMinorVersion = 1;
  std::memcpy(info.PluginUniqueID, "XTPT", 4);
  std::memcpy(info.PluginName, "Test Parts", 10);
  info.PluginType = FF_SOURCE;
  return info;
}

PluginInfoStruct gInfo = MakeInfo();

// Sets one pixel to an exact colour by limiting the clear to that pixel with the scissor.
// glClearBufferfv writes the values as given, so a float target keeps an alpha of 2.
void Spot(GLint x, GLint y, float r, float g, float b, float a) {
  glScissor(x, y, 1, 1);
  const GLfloat colour[4] = {r, g, b, a};
  glClearBufferfv(GL_COLOR, 0, colour);
}

FFResult Process(Instance& in, const ProcessOpenGLStruct& frame) {
  glBindFramebuffer(GL_FRAMEBUFFER, frame.HostFBO);
  // Scissor stays on for every Spot below and is turned off again before returning.
  glEnable(GL_SCISSOR_TEST);
  const long long pixels = static_cast<long long>(in.width) * in.height;
  // Points take pixel indices 1 to pixels-1 in turn and skip index 0, the corner kept for the
  // alpha-2 pixel. On a 4x2 output, frame 0 lights indices 1, 2 and 3, and frame 2 lights 7, 1 and
  // 2 after wrapping. Outputs of one pixel or none draw no points, which avoids a modulo by zero.
  for (int j = 0; j < kPointsPerFrame && pixels > 1; ++j) {
    const long long k = 1 + (in.frames * kPointsPerFrame + j) % (pixels - 1);
    Spot(static_cast<GLint>(k % in.width), static_cast<GLint>(k / in.width), 1.0f, 1.0f, 1.0f, 1.0f);
  }
  Spot(0, 0, 1.0f, 0.5f, 0.25f, 2.0f);
  glDisable(GL_SCISSOR_TEST);
  // The loudest bin of the spectrum the host sent for this frame.
  uint32_t loudest = 0;
  // The strict comparison keeps the first of several equal bins. A spectrum with no positive bin
  // is reported as loudest bin 0.
  for (uint32_t e = 1; e < kSoundElements; ++e)
    if (in.sound[e] > in.sound[loudest]) loudest = e;
  char line[128];
  std::snprintf(line, sizeof line, "frame %lld rate %u loudest %u level %g age %g gain %g\n", in.frames, in.sampleRate,
                in.sound[loudest] > 0.0f ? loudest : 0u, static_cast<double>(in.sound[loudest]),
                static_cast<double>(in.values[kMaxAge]), static_cast<double>(in.values[kLevel]));
  Record(line);
  // Counted after recording, so the first record line says frame 0.
  ++in.frames;
  return FF_SUCCESS;
}

// Names in the order of Param; an index out of range gives null.
const char* ParamName(uint32_t index) {
  static const char* const names[kParams] = {"Level", "Spare", "Rename", "Max Age", "Sound"};
  return index < kParams ? names[index] : nullptr;
}

// Types in the order of Param; an index out of range gives FF_FAIL.
uint32_t ParamType(uint32_t index) {
  static const uint32_t types[kParams] = {FF_TYPE_STANDARD, FF_TYPE_STANDARD, FF_TYPE_EVENT, FF_TYPE_OPTION,
                                          FF_TYPE_BUFFER};
  return index < kParams ? types[index] : FF_FAIL;
}

// Stores any parameter's value as a float except Sound, which is filled element by element.
// Setting Rename above 0.5 acts only the first time: Level becomes 0.25 and gets display-name and
// value events, and Spare gets a visibility event. The new flags are ORed into whatever is already
// pending.
FFMixed SetParameter(Instance& in, const SetParameterStruct& set) {
  if (set.ParameterNumber >= kParams || set.ParameterNumber == kSound) return MixedFromUInt(FF_FAIL);
  const float value = FloatFromMixed(set.NewParameterValue);
  in.values[set.ParameterNumber] = value;
  if (set.ParameterNumber == kRename && value > 0.5f && !in.renamed) {
    in.renamed = true;
    in.values[kLevel] = 0.25f;
    in.pending[kLevel] |= FF_EVENT_FLAG_DISPLAY_NAME | FF_EVENT_FLAG_VALUE;
    in.pending[kSpare] |= FF_EVENT_FLAG_VISIBILITY;
    if (gLog != nullptr) gLog(const_cast<char*>("renamed Level to Gain"));
  }
  return MixedFromUInt(FF_SUCCESS);
}

// Works in two calls. With no events array, it reports how many parameters have pending flags.
// With an array, it fills up to numEvents entries in index order, clears those it wrote, and
// reports how many that was. With Level and Spare pending and room for one, Level is sent and
// Spare waits for the next call.
FFMixed Events(Instance& in, GetParamEventsStruct* query) {
  if (query == nullptr) return MixedFromUInt(FF_FAIL);
  uint32_t pending = 0;
  for (uint64_t flags : in.pending) pending += flags != 0 ? 1 : 0;
  if (query->events == nullptr) {
    query->numEvents = pending;
    return MixedFromUInt(FF_SUCCESS);
  }
  uint32_t written = 0;
  for (uint32_t i = 0; i < kParams && written < query->numEvents; ++i)
    if (in.pending[i] != 0) {
      query->events[written++] = ParamEventStruct{i, in.pending[i]};
      in.pending[i] = 0;
    }
  query->numEvents = written;
  return MixedFromUInt(FF_SUCCESS);
}

}  // namespace

// Exported beside plugMain. The host's function is kept for the log lines written at instantiation
// and at the rename.
extern "C" FFGL_EXPORT void FFGL_CALL SetLogCallback(FFLogFunc log) { gLog = log; }

extern "C" FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t code, FFMixed input, FFInstanceID instanceId) {
  auto* in = static_cast<Instance*>(instanceId);
  switch (code) {
    case FF_GET_INFO: return MixedFromPointer(&gInfo);
    case FF_INITIALISE_V2:
    case FF_DEINITIALISE: return MixedFromUInt(FF_SUCCESS);
    case FF_GET_NUM_PARAMETERS: return MixedFromUInt(kParams);
    case FF_GET_PARAMETER_NAME: return MixedFromPointer(ParamName(input.UIntValue));
    case FF_GET_PARAMETER_TYPE: return MixedFromUInt(ParamType(input.UIntValue));
    case FF_GET_PARAMETER_DEFAULT:
      // Defaults come from a fresh Instance, so they always match the values a new instance starts
      // with.
      return input.UIntValue < kParams ? MixedFromFloat(Instance().values[input.UIntValue]) : MixedFromUInt(FF_FAIL);
    // Only Sound asks the host for its audio spectrum; every other parameter has standard usage.
    case FF_GET_PARAMETER_USAGE: return MixedFromUInt(input.UIntValue == kSound ? FF_USAGE_FFT : FF_USAGE_STANDARD);
    case FF_GET_NUM_PARAMETER_ELEMENTS:
      // Max Age has five entries and Sound has 256 spectrum bins; the other parameters have no
      // elements.
      return MixedFromUInt(input.UIntValue == kMaxAge ? kAges : input.UIntValue == kSound ? kSoundElements : 0u);
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      const auto* e = static_cast<const GetParameterElementStruct*>(input.PointerValue);
      if (e == nullptr || e->ParameterNumber != kMaxAge || e->ElementNumber >= kAges)
        return code == FF_GET_PARAMETER_ELEMENT_NAME ? MixedFromPointer(nullptr) : MixedFromUInt(FF_FAIL);
      return code == FF_GET_PARAMETER_ELEMENT_NAME ? MixedFromPointer(kAgeNames[e->ElementNumber])
                                                   : MixedFromFloat(kAgeValues[e->ElementNumber]);
    }
    case FF_GET_PARAMETER_VISIBILITY:
      if (input.UIntValue >= kParams) return MixedFromUInt(FF_FAIL);
      // Spare is hidden only after the rename. A call without an instance reports every parameter
      // as visible.
      return MixedFromUInt(in != nullptr && in->renamed && input.UIntValue == kSpare ? FF_FALSE : FF_TRUE);
    case FF_GET_PARAM_DISPLAY_NAME: {
      auto* q = static_cast<GetStringStruct*>(input.PointerValue);
      if (in == nullptr || q == nullptr || q->parameterNumber >= kParams) return MixedFromUInt(FF_FAIL);
      // Only Level, after the rename, gets the name "Gain". Otherwise the name is empty and no
      // bytes are copied. The copy is limited to maxToWrite and writes no terminator.
      const char* name = in->renamed && q->parameterNumber == kLevel ? "Gain" : "";
      const size_t n = std::min<size_t>(std::strlen(name), q->stringBuffer.maxToWrite);
      if (q->stringBuffer.address != nullptr) std::memcpy(q->stringBuffer.address, name, n);
      return MixedFromUInt(FF_SUCCESS);
    }
    case FF_INSTANTIATE_GL: {
      const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
      if (viewport == nullptr) return MixedFromUInt(FF_FAIL);
      auto* created = new Instance;
      created->width = viewport->width;
      created->height = viewport->height;
      if (gLog != nullptr) gLog(const_cast<char*>("instance made"));
      return MixedFromPointer(created);
    }
    case FF_DEINSTANTIATE_GL: delete in; return MixedFromUInt(in != nullptr ? FF_SUCCESS : FF_FAIL);
    case FF_SET_PARAMETER:
      if (in == nullptr || input.PointerValue == nullptr) return MixedFromUInt(FF_FAIL);
      return SetParameter(*in, *static_cast<const SetParameterStruct*>(input.PointerValue));
    case FF_GET_PARAMETER:
      if (in == nullptr || input.UIntValue >= kParams) return MixedFromUInt(FF_FAIL);
      return MixedFromFloat(in->values[input.UIntValue]);
    case FF_GET_PARAMETER_DISPLAY:
      if (in == nullptr || input.UIntValue >= kParams) return MixedFromPointer(nullptr);
      // "%.2f" fits in the 16 bytes with its terminator for values like 0.25, which shows as
      // "0.25".
      std::snprintf(in->display, sizeof in->display, "%.2f", static_cast<double>(in->values[input.UIntValue]));
      return MixedFromPointer(in->display);
    case FF_GET_PARAMETER_EVENTS:
      if (in == nullptr) return MixedFromUInt(FF_FAIL);
      return Events(*in, static_cast<GetParamEventsStruct*>(input.PointerValue));
    case FF_SET_SAMPLERATE:
      if (in == nullptr) return MixedFromUInt(FF_FAIL);
      // The rate is kept only to be written into each frame's record line.
      in->sampleRate = input.UIntValue;
      return MixedFromUInt(FF_SUCCESS);
    case FF_SET_PARAMETER_ELEMENT_VALUE: {
      const auto* set = static_cast<const SetParameterElementValueStruct*>(input.PointerValue);
      // Only Sound's 256 elements can be set, each one read from the mixed value as a float.
      if (in == nullptr || set == nullptr || set->ParameterNumber != kSound || set->ElementNumber >= kSoundElements)
        return MixedFromUInt(FF_FAIL);
      in->sound[set->ElementNumber] = FloatFromMixed(set->NewParameterValue);
      return MixedFromUInt(FF_SUCCESS);
    }
    case FF_PROCESS_OPENGL:
      if (in == nullptr || input.PointerValue == nullptr) return MixedFromUInt(FF_FAIL);
      return MixedFromUInt(Process(*in, *static_cast<const ProcessOpenGLStruct*>(input.PointerValue)));
    default: return MixedFromUInt(FF_FAIL);
  }
}
