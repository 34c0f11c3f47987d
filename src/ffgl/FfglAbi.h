// FFGL 2.x binary interface: the codes, constants and structures a host and a plugin exchange
// through plugMain. Only the numbers, the layouts and the two exported names are binding;
// the symbolic names are ours. Every layout is pinned below for 64-bit targets (and sizes for
// 32-bit ones), because a host reads these structures by offset.
//
// Shared by the plugin binding and by hosts; it declares no plugin function, only the
// pointer types a host resolves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(_WIN32) && !defined(_WIN64)
#define FFGL_CALL __stdcall
#else
#define FFGL_CALL
#endif

extern "C" {

// The value union of plugMain. It must stay a plain C union without constructors: one
// user-declared constructor makes MSVC x64 return it through a hidden pointer, shifting
// every argument register. Floats travel as their bit pattern in UIntValue.
typedef union FFMixed {
  uint32_t UIntValue;
  void* PointerValue;
} FFMixed;

typedef void* FFInstanceID;
typedef uint32_t FFResult;

typedef FFMixed(FFGL_CALL* FFPlugMainFunc)(uint32_t functionCode, FFMixed inputValue, FFInstanceID instanceID);
typedef void(FFGL_CALL* FFLogFunc)(char* message);
typedef void(FFGL_CALL* FFSetLogCallbackFunc)(FFLogFunc logCallback);

struct PluginInfoStruct {
  uint32_t APIMajorVersion;
  uint32_t APIMinorVersion;
  char PluginUniqueID[4];  // not NUL-terminated
  char PluginName[16];     // not NUL-terminated, zero-filled
  uint32_t PluginType;
};

struct PluginExtendedInfoStruct {
  uint32_t PluginMajorVersion;
  uint32_t PluginMinorVersion;
  const char* Description;
  const char* About;
  uint32_t FreeFrameExtendedDataSize;
  void* FreeFrameExtendedDataBlock;
};

struct SetParameterStruct {
  uint32_t ParameterNumber;
  FFMixed NewParameterValue;  // offset 8 on 64-bit, not 4
};

struct SetBeatinfoStruct {
  float bpm;
  float barPhase;
};

struct SetHostinfoStruct {
  const char* name;
  const char* version;
};

struct RangeStruct {
  float min;
  float max;
};

struct GetRangeStruct {
  uint32_t parameterNumber;
  RangeStruct range;
};

struct StringBufferStruct {
  char* address;
  uint32_t maxToWrite;  // characters, terminator excluded; the plugin writes no terminator
};

struct GetStringStruct {
  uint32_t parameterNumber;
  StringBufferStruct stringBuffer;
};

struct FFGLViewportStruct {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
};

struct FFGLTextureStruct {
  uint32_t Width;
  uint32_t Height;
  uint32_t HardwareWidth;
  uint32_t HardwareHeight;
  uint32_t Handle;  // GL_TEXTURE_2D name
};

struct ProcessOpenGLStruct {
  uint32_t numInputTextures;
  FFGLTextureStruct** inputTextures;  // entries may be NULL
  uint32_t HostFBO;
};

// Codes 35 and 36 (element number), 48 (separator index) and 44 (extension number) share
// this layout.
struct GetParameterElementStruct {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
};

struct SetParameterElementValueStruct {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
  FFMixed NewParameterValue;
};

struct GetThumbnailStruct {
  uint32_t width;
  uint32_t height;
  void* rgbaPixelBuffer;
};

struct ParamEventStruct {
  uint32_t ParameterNumber;
  uint64_t eventFlags;
};

struct GetParamEventsStruct {
  uint32_t numEvents;
  ParamEventStruct* events;
};

}  // extern "C"

// ---- result and answer values -------------------------------------------------------
constexpr FFResult FF_SUCCESS = 0;
constexpr FFResult FF_FAIL = 0xFFFFFFFFu;
constexpr uint32_t FF_FALSE = 0;
constexpr uint32_t FF_TRUE = 1;
constexpr uint32_t FF_UNSUPPORTED = 0;
constexpr uint32_t FF_SUPPORTED = 1;
constexpr uint32_t FF_INPUT_NOTINUSE = 0;
constexpr uint32_t FF_INPUT_INUSE = 1;

// ---- function codes ------------------------------------------------------------------
// Gaps (1, 3, 11, 12, 14, 24-30) are codes removed in 2.0 or never defined.
enum FFFunctionCode : uint32_t {
  FF_GET_INFO = 0,
  FF_DEINITIALISE = 2,
  FF_GET_NUM_PARAMETERS = 4,
  FF_GET_PARAMETER_NAME = 5,
  FF_GET_PARAMETER_DEFAULT = 6,
  FF_GET_PARAMETER_DISPLAY = 7,
  FF_SET_PARAMETER = 8,
  FF_GET_PARAMETER = 9,
  FF_GET_PLUGIN_CAPS = 10,
  FF_GET_EXTENDED_INFO = 13,
  FF_GET_PARAMETER_TYPE = 15,
  FF_GET_INPUT_STATUS = 16,
  FF_PROCESS_OPENGL = 17,
  FF_INSTANTIATE_GL = 18,
  FF_DEINSTANTIATE_GL = 19,
  FF_SET_TIME = 20,
  FF_CONNECT = 21,
  FF_DISCONNECT = 22,
  FF_RESIZE = 23,
  FF_GET_NUM_PARAMETER_ELEMENTS = 31,
  FF_GET_PARAMETER_USAGE = 32,
  FF_GET_PLUGIN_SHORT_NAME = 33,
  FF_INITIALISE_V2 = 34,
  FF_GET_PARAMETER_ELEMENT_NAME = 35,
  FF_GET_PARAMETER_ELEMENT_VALUE = 36,
  FF_SET_PARAMETER_ELEMENT_VALUE = 37,
  FF_SET_BEATINFO = 38,
  FF_SET_HOSTINFO = 39,
  FF_SET_SAMPLERATE = 40,
  FF_GET_RANGE = 41,
  FF_GET_THUMBNAIL = 42,
  FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
  FF_GET_FILE_PARAMETER_EXTENSION = 44,
  FF_GET_PARAMETER_VISIBILITY = 45,
  FF_GET_PARAMETER_EVENTS = 46,
  FF_GET_NUM_ELEMENT_SEPARATORS = 47,
  FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
  FF_ENABLE_PLUGIN_CAP = 49,
  FF_GET_PARAM_GROUP = 50,
  FF_GET_PARAM_DISPLAY_NAME = 51,
};

// ---- parameter types and usage -------------------------------------------------------
enum FFParameterType : uint32_t {
  FF_TYPE_BOOLEAN = 0,
  FF_TYPE_EVENT = 1,
  FF_TYPE_RED = 2,
  FF_TYPE_GREEN = 3,
  FF_TYPE_BLUE = 4,
  FF_TYPE_XPOS = 5,
  FF_TYPE_YPOS = 6,
  FF_TYPE_STANDARD = 10,
  FF_TYPE_OPTION = 11,
  FF_TYPE_BUFFER = 12,
  FF_TYPE_INTEGER = 13,
  FF_TYPE_FILE = 14,
  FF_TYPE_TEXT = 100,
  FF_TYPE_HUE = 200,
  FF_TYPE_SATURATION = 201,
  FF_TYPE_BRIGHTNESS = 202,
  FF_TYPE_ALPHA = 203,
};

constexpr uint32_t FF_USAGE_STANDARD = 0;
constexpr uint32_t FF_USAGE_FFT = 1;

// ---- capabilities, plugin types, event flags -------------------------------------------
enum FFCapability : uint32_t {
  FF_CAP_PROCESSOPENGL = 4,  // retired; 2.x answers 0
  FF_CAP_SET_TIME = 5,
  FF_CAP_MINIMUM_INPUT_FRAMES = 10,
  FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
  FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

enum FFPluginType : uint32_t {
  FF_EFFECT = 0,
  FF_SOURCE = 1,
  FF_MIXER = 2,
};

constexpr uint64_t FF_EVENT_FLAG_VISIBILITY = 0x01;
constexpr uint64_t FF_EVENT_FLAG_DISPLAY_NAME = 0x02;
constexpr uint64_t FF_EVENT_FLAG_VALUE = 0x04;
constexpr uint64_t FF_EVENT_FLAG_ELEMENTS = 0x08;

// ---- layouts -------------------------------------------------------------------------
static_assert(std::is_trivially_copyable<FFMixed>::value && std::is_standard_layout<FFMixed>::value,
              "FFMixed must stay a plain C union");
static_assert(sizeof(FFMixed) == sizeof(void*) && alignof(FFMixed) == alignof(void*), "FFMixed is pointer-sized");

static_assert(sizeof(PluginInfoStruct) == 32 && alignof(PluginInfoStruct) == 4, "PluginInfoStruct");
static_assert(offsetof(PluginInfoStruct, APIMinorVersion) == 4 && offsetof(PluginInfoStruct, PluginUniqueID) == 8 &&
                  offsetof(PluginInfoStruct, PluginName) == 12 && offsetof(PluginInfoStruct, PluginType) == 28,
              "PluginInfoStruct offsets");
static_assert(sizeof(SetBeatinfoStruct) == 8 && offsetof(SetBeatinfoStruct, barPhase) == 4, "SetBeatinfoStruct");
static_assert(sizeof(RangeStruct) == 8 && offsetof(RangeStruct, max) == 4, "RangeStruct");
static_assert(sizeof(GetRangeStruct) == 12 && alignof(GetRangeStruct) == 4 && offsetof(GetRangeStruct, range) == 4,
              "GetRangeStruct");
static_assert(sizeof(FFGLViewportStruct) == 16 && offsetof(FFGLViewportStruct, y) == 4 &&
                  offsetof(FFGLViewportStruct, width) == 8 && offsetof(FFGLViewportStruct, height) == 12,
              "FFGLViewportStruct");
static_assert(sizeof(FFGLTextureStruct) == 20 && alignof(FFGLTextureStruct) == 4 &&
                  offsetof(FFGLTextureStruct, HardwareWidth) == 8 && offsetof(FFGLTextureStruct, Handle) == 16,
              "FFGLTextureStruct");
static_assert(sizeof(GetParameterElementStruct) == 8 && offsetof(GetParameterElementStruct, ElementNumber) == 4,
              "GetParameterElementStruct");

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(FFMixed) == 8, "FFMixed on 64-bit");
static_assert(sizeof(PluginExtendedInfoStruct) == 40 && offsetof(PluginExtendedInfoStruct, Description) == 8 &&
                  offsetof(PluginExtendedInfoStruct, About) == 16 &&
                  offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataSize) == 24 &&
                  offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock) == 32,
              "PluginExtendedInfoStruct");
static_assert(sizeof(SetParameterStruct) == 16 && offsetof(SetParameterStruct, NewParameterValue) == 8,
              "SetParameterStruct");
static_assert(sizeof(SetHostinfoStruct) == 16 && offsetof(SetHostinfoStruct, version) == 8, "SetHostinfoStruct");
static_assert(sizeof(StringBufferStruct) == 16 && offsetof(StringBufferStruct, maxToWrite) == 8, "StringBufferStruct");
static_assert(sizeof(GetStringStruct) == 24 && offsetof(GetStringStruct, stringBuffer) == 8, "GetStringStruct");
static_assert(sizeof(ProcessOpenGLStruct) == 24 && offsetof(ProcessOpenGLStruct, inputTextures) == 8 &&
                  offsetof(ProcessOpenGLStruct, HostFBO) == 16,
              "ProcessOpenGLStruct");
static_assert(sizeof(SetParameterElementValueStruct) == 16 &&
                  offsetof(SetParameterElementValueStruct, NewParameterValue) == 8,
              "SetParameterElementValueStruct");
static_assert(sizeof(GetThumbnailStruct) == 16 && offsetof(GetThumbnailStruct, rgbaPixelBuffer) == 8,
              "GetThumbnailStruct");
static_assert(sizeof(ParamEventStruct) == 16 && offsetof(ParamEventStruct, eventFlags) == 8, "ParamEventStruct");
static_assert(sizeof(GetParamEventsStruct) == 16 && offsetof(GetParamEventsStruct, events) == 8,
              "GetParamEventsStruct");
#else
static_assert(sizeof(FFMixed) == 4, "FFMixed on 32-bit");
static_assert(sizeof(PluginExtendedInfoStruct) == 24, "PluginExtendedInfoStruct");
static_assert(sizeof(SetParameterStruct) == 8, "SetParameterStruct");
static_assert(sizeof(ProcessOpenGLStruct) == 12, "ProcessOpenGLStruct");
#endif

// Building and reading the value union. A 32-bit answer zeroes the upper half first, so a host
// that reads the whole pointer-sized value sees no garbage; floats travel as their bit pattern.
inline FFMixed MixedFromUInt(uint32_t value) {
  FFMixed m;
  m.PointerValue = nullptr;
  m.UIntValue = value;
  return m;
}

inline FFMixed MixedFromFloat(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return MixedFromUInt(bits);
}

inline FFMixed MixedFromPointer(const void* pointer) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(pointer);
  return m;
}

inline float FloatFromMixed(FFMixed value) {
  float f = 0.0f;
  std::memcpy(&f, &value.UIntValue, sizeof f);
  return f;
}

// Text and file parameters travel as a pointer to their text; every other type as a float.
inline bool IsTextParameterType(uint32_t type) { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }
