// plugMain: maps each host code to the registration, the prototype or an instance.
//
// Global parameter queries are answered from a prototype instance, made through the factory
// at FF_INITIALISE_V2 or at the first query that needs it, and deleted at FF_DEINITIALISE.
// An instance ID is the instance's address; only null can be told apart from a valid one.
#include "ffgl/PlugMain.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "ffgl/CFFGLPlugin.h"
#include "ffgl/CFFGLPluginInfo.h"

namespace ffgl {
namespace {

// Process-wide binding state, reachable only through State(). The prototype pointer is owned here:
// Prototype() sets it and FF_DEINITIALISE clears it.
struct BindingState {
  CFFGLPlugin* prototype = nullptr;
  // GL entry points are resolved once per process, on the first GL instantiation's context.
  // A failed first load fails every later instantiation without looking up again. Hosts may
  // instantiate on several threads at once: a second caller waits for the first load under
  // the lock and shares its verdict, and the lock orders the table's writes before any read.
  std::mutex glLoadMutex;
  // These two flags are written only under glLoadMutex, by GlLoaded and
  // ResetGlLoadAttemptForTesting. glReady has meaning only once glAttempted is true.
  bool glAttempted = false;
  bool glReady = false;
  std::atomic<FFLogFunc> log{nullptr};  // set on the host's thread, read on any
  // Hosts that unload without FF_DEINITIALISE still get the prototype's memory back; it never
  // made a GL object, so deleting it at unload touches no context.
  ~BindingState() { delete prototype; }
};

// A function-local static is built on the first call, thread-safely, and destroyed at library
// unload. That destruction is when ~BindingState frees a prototype still held.
BindingState& State() {
  static BindingState state;
  return state;
}

// Also the FF_INSTANTIATE_GL failure value: PointerValue 0x00000000FFFFFFFF, which hosts test
// through UIntValue.
FFMixed Fail() { return MixedFromUInt(FF_FAIL); }

// These codes answer with a string pointer, so they fail with a null pointer instead of FF_FAIL.
// Both the no-instance path in Dispatch and the catch in plugMain rely on this list.
bool IsStringCode(uint32_t code) {
  return code == FF_GET_PARAMETER_NAME || code == FF_GET_PARAMETER_DISPLAY || code == FF_GET_PLUGIN_SHORT_NAME ||
         code == FF_GET_PARAMETER_ELEMENT_NAME || code == FF_GET_FILE_PARAMETER_EXTENSION;
}

// Builds the prototype through the registered factory and caches it. Nothing is cached when no
// info is registered, the factory is missing or it reports failure, so the next query tries again.
CFFGLPlugin* Prototype() {
  BindingState& s = State();
  if (s.prototype != nullptr) return s.prototype;
  const CFFGLPluginInfo* info = RegisteredPluginInfo();
  if (info == nullptr || info->GetFactory() == nullptr) return nullptr;
  CFFGLPlugin* instance = nullptr;
  if (info->GetFactory()(&instance) != FF_SUCCESS) return nullptr;
  s.prototype = instance;
  return instance;
}

// Instance-aware queries use the instance when there is one, the prototype otherwise.
const CFFGLPluginManager* InstanceOrPrototype(CFFGLPlugin* instance) {
  // A null result means there is neither an instance nor a prototype that can be made; each caller
  // turns it into FF_FAIL or a null pointer.
  return instance != nullptr ? instance : Prototype();
}

// Fails on a null query, a null buffer, a zero capacity or null text; otherwise it reports success
// even when the text was cut short.
FFMixed CopyString(const char* text, const GetStringStruct* query) {
  if (query == nullptr || query->stringBuffer.address == nullptr || query->stringBuffer.maxToWrite == 0 ||
      text == nullptr)
    return Fail();
  // Copies at most maxToWrite bytes. A 10-character text into a buffer with maxToWrite 16 copies
  // all 10; with maxToWrite 4 only the first 4 arrive.
  const std::size_t count = std::min<std::size_t>(query->stringBuffer.maxToWrite, std::strlen(text));
  std::memcpy(query->stringBuffer.address, text, count);  // no terminator: the host zeroes its buffer
  return MixedFromUInt(FF_SUCCESS);
}

// Each pixel is one native word 0xRRGGBBAA; the host's buffer need not be aligned for one.
void CopyThumbnail(const Thumbnail& thumbnail, void* buffer) {
  // The buffer must hold width*height*4 bytes; a host that passes a smaller one is overrun.
  auto* out = static_cast<unsigned char*>(buffer);
  // Widened to size_t before the multiply, so the pixel count is computed in size_t.
  const std::size_t pixels = static_cast<std::size_t>(thumbnail.width) * thumbnail.height;
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned char* p = thumbnail.rgba + i * 4;
    // Source bytes are R,G,B,A in order, and R goes to the top byte. Bytes 10,20,30,40 give
    // 0x0A141E28, which memcpy stores in the machine's own byte order.
    const uint32_t word = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                          static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
    std::memcpy(out + i * 4, &word, sizeof word);
  }
}

// The first caller runs the loader, where a null loader counts as success, and records the
// verdict. Later callers, including any that waited on the lock, get the same answer until
// ResetGlLoadAttemptForTesting clears it.
bool GlLoaded(const CFFGLPluginInfo& info) {
  BindingState& s = State();
  std::lock_guard<std::mutex> lock(s.glLoadMutex);
  if (!s.glAttempted) {
    s.glAttempted = true;
    s.glReady = info.GetGlLoader() == nullptr || info.GetGlLoader()();
  }
  return s.glReady;
}

// The order is: copy the viewport, create the instance, apply each default, ensure GL is loaded,
// then InitGL. On any failure the unique_ptr deletes the instance and FF_FAIL is returned. On
// success the instance's address becomes the host's instance ID, and the host owns it until
// FF_DEINSTANTIATE_GL.
FFMixed Instantiate(const FFGLViewportStruct* viewportPointer) {
  const CFFGLPluginInfo* info = RegisteredPluginInfo();
  if (viewportPointer == nullptr || info == nullptr || info->GetFactory() == nullptr) return Fail();
  const FFGLViewportStruct viewport = *viewportPointer;  // valid only during this call

  CFFGLPlugin* created = nullptr;
  // A factory that reports success but leaves the pointer null is still treated as a failure.
  if (info->GetFactory()(&created) != FF_SUCCESS || created == nullptr) return Fail();
  std::unique_ptr<CFFGLPlugin> instance(created);

  // Defaults go through the same setters the host uses: text types get defaultText, all others
  // defaultValue. A single refusal aborts the instantiation.
  for (uint32_t i = 0; i < instance->GetNumParams(); ++i) {
    const CFFGLPluginManager::ParamRecord& p = *instance->GetParam(i);
    const FFResult applied = IsTextParameterType(p.type) ? instance->SetTextParameter(i, p.defaultText.c_str())
                                                         : instance->SetFloatParameter(i, p.defaultValue);
    if (applied != FF_SUCCESS) return Fail();
  }

  // The process-wide load runs on the GL context current during this call, and only after the
  // defaults were accepted.
  if (!GlLoaded(*info)) return Fail();

  // DeInitGL runs before the unique_ptr deletes the instance, so whatever InitGL managed to create
  // can be released while the context is still current.
  if (instance->InitGL(viewport) != FF_SUCCESS) {
    instance->DeInitGL();
    return Fail();
  }
  // release hands ownership to the host, and the address itself becomes the instance ID.
  return MixedFromPointer(instance.release());
}

// There are two stages. The first switch answers every code that needs no instance; any code it
// does not handle breaks out to the second switch, which requires a non-null instance. The
// instance pointer is never checked beyond null.
FFMixed Dispatch(uint32_t code, FFMixed input, CFFGLPlugin* instance) {
  switch (code) {
    // ---- registration and library lifetime ----
    case FF_GET_INFO: {
      const CFFGLPluginInfo* info = RegisteredPluginInfo();
      return info ? MixedFromPointer(&info->GetPluginInfo()) : Fail();
    }
    case FF_GET_EXTENDED_INFO: {
      const CFFGLPluginInfo* info = RegisteredPluginInfo();
      return info ? MixedFromPointer(&info->GetPluginExtendedInfo()) : Fail();
    }
    // Success here means the prototype exists; a repeated call reuses the cached one.
    case FF_INITIALISE_V2: return MixedFromUInt(Prototype() != nullptr ? FF_SUCCESS : FF_FAIL);
    case FF_DEINITIALISE: {
      if (RegisteredPluginInfo() == nullptr) return Fail();
      // After deletion the pointer is reset to null, so a later query builds a fresh prototype and
      // ~BindingState does not delete it again.
      delete State().prototype;
      State().prototype = nullptr;
      return MixedFromUInt(FF_SUCCESS);
    }
    case FF_GET_PLUGIN_CAPS: {
      const CFFGLPlugin* p = Prototype();
      if (p == nullptr) return Fail();
      switch (input.UIntValue) {
        case FF_CAP_SET_TIME: return MixedFromUInt(p->GetTimeSupported() ? FF_TRUE : FF_FALSE);
        case FF_CAP_MINIMUM_INPUT_FRAMES: return MixedFromUInt(p->GetMinInputs());
        case FF_CAP_MAXIMUM_INPUT_FRAMES: return MixedFromUInt(p->GetMaxInputs());
        case FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION: return MixedFromUInt(p->GetTopLeftSupported() ? FF_TRUE : FF_FALSE);
        // An unknown capability answers FF_FALSE, meaning not supported, not FF_FAIL.
        default: return MixedFromUInt(FF_FALSE);
      }
    }
    case FF_GET_PLUGIN_SHORT_NAME: {
      CFFGLPlugin* p = Prototype();
      return MixedFromPointer(p ? p->GetShortName() : nullptr);
    }
    case FF_GET_THUMBNAIL: {
      auto* query = static_cast<GetThumbnailStruct*>(input.PointerValue);
      if (query == nullptr) return Fail();
      const CFFGLPluginInfo* info = RegisteredPluginInfo();
      const Thumbnail* thumbnail = info != nullptr ? info->GetThumbnail() : nullptr;
      // Width and height are zeroed before failing, so a host that reads the size without checking
      // the result sees an empty thumbnail.
      if (thumbnail == nullptr) {
        query->width = 0;
        query->height = 0;
        return Fail();
      }
      query->width = thumbnail->width;
      query->height = thumbnail->height;
      // A host may pass a null buffer to learn only the size, then call again with width*height*4
      // bytes.
      if (query->rgbaPixelBuffer != nullptr) CopyThumbnail(*thumbnail, query->rgbaPixelBuffer);
      return MixedFromUInt(FF_SUCCESS);
    }

    // ---- global parameter queries, answered by the prototype ----
    case FF_GET_NUM_PARAMETERS: {
      const CFFGLPlugin* p = Prototype();
      return p ? MixedFromUInt(p->GetNumParams()) : Fail();
    }
    case FF_GET_PARAMETER_NAME: {
      const CFFGLPlugin* p = Prototype();
      return MixedFromPointer(p ? p->GetParamName(input.UIntValue) : nullptr);
    }
    case FF_GET_PARAMETER_DEFAULT: {
      const CFFGLPlugin* p = Prototype();
      // GetParamDefault already returns an FFMixed, which is passed through unchanged.
      return p ? p->GetParamDefault(input.UIntValue) : Fail();
    }
    case FF_GET_PARAMETER_TYPE: {
      const CFFGLPlugin* p = Prototype();
      return MixedFromUInt(p ? p->GetParamType(input.UIntValue) : FF_FAIL);
    }
    case FF_GET_PARAMETER_USAGE: {
      const CFFGLPlugin* p = Prototype();
      return MixedFromUInt(p ? p->GetParamUsage(input.UIntValue) : FF_FAIL);
    }
    case FF_GET_RANGE: {
      auto* query = static_cast<GetRangeStruct*>(input.PointerValue);
      const CFFGLPlugin* p = Prototype();
      if (query == nullptr || p == nullptr) return Fail();
      // The range is filled in place in the host's structure, and success is reported whatever
      // range GetParamRange gives for that index.
      query->range = p->GetParamRange(query->parameterNumber);
      return MixedFromUInt(FF_SUCCESS);
    }
    case FF_GET_PARAM_GROUP: {
      const auto* query = static_cast<const GetStringStruct*>(input.PointerValue);
      const CFFGLPlugin* p = Prototype();
      if (query == nullptr || p == nullptr) return Fail();
      return CopyString(p->GetParamGroup(query->parameterNumber), query);
    }
    // The file-parameter and separator codes get fixed answers that touch no plugin, so they work
    // even before a prototype exists.
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: return MixedFromUInt(0);
    case FF_GET_FILE_PARAMETER_EXTENSION: return MixedFromPointer(nullptr);
    case FF_GET_NUM_ELEMENT_SEPARATORS: return MixedFromUInt(0);
    case FF_GET_SEPARATOR_ELEMENT_INDEX: return MixedFromUInt(0xFFFFFFFFu);

    // ---- instance-aware queries ----
    case FF_GET_NUM_PARAMETER_ELEMENTS: {
      // With an instance, the answer reflects that instance's current state; with a null ID, it
      // comes from the prototype.
      const CFFGLPluginManager* m = InstanceOrPrototype(instance);
      return MixedFromUInt(m ? m->GetNumParamElements(input.UIntValue) : FF_FAIL);
    }
    case FF_GET_PARAMETER_ELEMENT_NAME: {
      const auto* query = static_cast<const GetParameterElementStruct*>(input.PointerValue);
      const CFFGLPluginManager* m = InstanceOrPrototype(instance);
      // A null pointer is returned rather than FF_FAIL because this is one of the string codes.
      if (query == nullptr || m == nullptr) return MixedFromPointer(nullptr);
      return MixedFromPointer(m->GetParamElementName(query->ParameterNumber, query->ElementNumber));
    }
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      const auto* query = static_cast<const GetParameterElementStruct*>(input.PointerValue);
      const CFFGLPluginManager* m = InstanceOrPrototype(instance);
      float value = 0.0f;
      // The value counts only when GetParamElementValue returns true; a false return or a null
      // query gives FF_FAIL.
      if (query == nullptr || m == nullptr ||
          !m->GetParamElementValue(query->ParameterNumber, query->ElementNumber, value))
        return Fail();
      return MixedFromFloat(value);
    }
    case FF_GET_PARAMETER_VISIBILITY: {
      const CFFGLPluginManager* m = InstanceOrPrototype(instance);
      return MixedFromUInt(m ? m->GetParamVisibility(input.UIntValue) : FF_FAIL);
    }

    // ---- GL instantiation ----
    case FF_INSTANTIATE_GL: return Instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    default: break;
  }

  // Everything below needs an instance.
  if (instance == nullptr) return IsStringCode(code) ? MixedFromPointer(nullptr) : Fail();

  switch (code) {
    // DeInitGL runs while the host's context is current, then the memory is freed; after this the
    // ID must never be passed back.
    case FF_DEINSTANTIATE_GL:
      instance->DeInitGL();
      delete instance;
      return MixedFromUInt(FF_SUCCESS);
    case FF_PROCESS_OPENGL: {
      auto* frame = static_cast<ProcessOpenGLStruct*>(input.PointerValue);
      if (frame == nullptr) return Fail();
      // An instance the host never connected is connected on its first frame. A failed Connect
      // leaves the flag false, so it is retried each frame, and the frame is processed either way.
      if (!instance->IsConnected() && instance->Connect() == FF_SUCCESS) instance->MarkConnected(true);
      return MixedFromUInt(instance->ProcessOpenGL(frame));
    }
    case FF_GET_PARAMETER_DISPLAY: return MixedFromPointer(instance->GetParameterDisplay(input.UIntValue));
    case FF_SET_PARAMETER: {
      const auto* set = static_cast<const SetParameterStruct*>(input.PointerValue);
      if (set == nullptr) return Fail();
      const uint32_t index = set->ParameterNumber;
      // The route follows the parameter's declared type: text parameters read the value as a char
      // pointer, all others as a float through FloatFromMixed.
      if (IsTextParameterType(instance->GetParamType(index)))
        return MixedFromUInt(
            instance->SetTextParameter(index, static_cast<const char*>(set->NewParameterValue.PointerValue)));
      return MixedFromUInt(instance->SetFloatParameter(index, FloatFromMixed(set->NewParameterValue)));
    }
    case FF_GET_PARAMETER: {
      const uint32_t index = input.UIntValue;
      if (IsTextParameterType(instance->GetParamType(index)))
        return MixedFromPointer(instance->GetTextParameter(index));
      return MixedFromFloat(instance->GetFloatParameter(index));
    }
    case FF_GET_INPUT_STATUS: return MixedFromUInt(instance->GetInputStatus(input.UIntValue));
    case FF_SET_TIME: {
      const auto* time = static_cast<const double*>(input.PointerValue);
      if (time == nullptr) return Fail();
      // FF_SET_TIME passes a pointer to the time, not the value, hence the dereference.
      return MixedFromUInt(instance->SetTime(*time));
    }
    case FF_CONNECT: {
      const FFResult result = instance->Connect();
      if (result == FF_SUCCESS) instance->MarkConnected(true);
      return MixedFromUInt(result);
    }
    case FF_DISCONNECT: {
      const FFResult result = instance->Disconnect();
      // The instance is marked disconnected even when Disconnect fails, so the next frame attempts
      // Connect again.
      instance->MarkConnected(false);
      return MixedFromUInt(result);
    }
    case FF_RESIZE: {
      const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
      if (viewport == nullptr) return Fail();
      return MixedFromUInt(instance->Resize(*viewport));
    }
    case FF_SET_PARAMETER_ELEMENT_VALUE: {
      const auto* set = static_cast<const SetParameterElementValueStruct*>(input.PointerValue);
      if (set == nullptr) return Fail();
      return MixedFromUInt(instance->SetParamElementValue(set->ParameterNumber, set->ElementNumber,
                                                          FloatFromMixed(set->NewParameterValue)));
    }
    case FF_SET_BEATINFO: {
      const auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
      if (beat == nullptr) return Fail();
      instance->SetBeatInfo(beat->bpm, beat->barPhase);
      return MixedFromUInt(FF_SUCCESS);
    }
    case FF_SET_HOSTINFO: {
      const auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
      if (host == nullptr) return Fail();
      instance->SetHostInfo(host->name, host->version);
      return MixedFromUInt(FF_SUCCESS);
    }
    case FF_SET_SAMPLERATE: instance->SetSampleRate(input.UIntValue); return MixedFromUInt(FF_SUCCESS);
    case FF_GET_PARAMETER_EVENTS: {
      auto* query = static_cast<GetParamEventsStruct*>(input.PointerValue);
      if (query == nullptr) return Fail();
      instance->GetParamEvents(*query);
      return MixedFromUInt(FF_SUCCESS);
    }
    case FF_ENABLE_PLUGIN_CAP: return MixedFromUInt(instance->EnablePluginCap(input.UIntValue));
    case FF_GET_PARAM_DISPLAY_NAME: {
      const auto* query = static_cast<const GetStringStruct*>(input.PointerValue);
      if (query == nullptr) return Fail();
      return CopyString(instance->GetParamDisplayName(query->parameterNumber), query);
    }
    default:
      // Removed codes (1, 3, 11, 12, 14), never-defined ones (24-30) and anything above 51.
      return Fail();
  }
}

}  // namespace

void LogToHost(const char* message) {
  // The atomic load lets SetLogCallback replace the function from another thread at any time. With
  // no function set or a null message, nothing is sent.
  const FFLogFunc log = State().log.load();
  if (log == nullptr || message == nullptr) return;
  // The host's function takes a mutable string; it gets its own copy.
  std::string copy(message);
  log(&copy[0]);
}

void ResetGlLoadAttemptForTesting() {
  // This takes the same lock as GlLoaded, so a reset cannot interleave with a load in progress;
  // the next GL instantiation runs the loader again.
  std::lock_guard<std::mutex> lock(State().glLoadMutex);
  State().glAttempted = false;
  State().glReady = false;
}

}  // namespace ffgl

extern "C" {

FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t functionCode, FFMixed inputValue, FFInstanceID instanceID) {
  try {
    // The ID is cast straight back to the plugin pointer that Instantiate handed out as its
    // address. Any exception becomes the same failure value the no-instance path gives.
    return ffgl::Dispatch(functionCode, inputValue, static_cast<ffgl::CFFGLPlugin*>(instanceID));
  } catch (...) {
    // Nothing may unwind into the host.
    return ffgl::IsStringCode(functionCode) ? MixedFromPointer(nullptr) : ffgl::Fail();
  }
}

// A null callback stops every later LogToHost from sending anything.
FFGL_EXPORT void FFGL_CALL SetLogCallback(FFLogFunc logCallback) { ffgl::State().log.store(logCallback); }

}  // extern "C"
