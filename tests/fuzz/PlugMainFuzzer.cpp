// libFuzzer target: the input is a sequence of plugMain calls, made on a real OpenGL 4.1 core
// context as a careless host would make them. Instance ids are live ones or null (a stale or
// garbage id cannot be told from a live one through the interface); every structure the call
// takes is well formed, and every value in it is fair game: NaN, infinities, denormals, sizes
// from 0 past the GL limits, textures claiming more than they hold, handles that name nothing.
//
// After every call no GL error may be pending and the host's framebuffer must be bound again;
// strings and records the plugin answers are read in full, so the sanitizers see a bad pointer.
//
// Input: repeated [code byte][instance byte][arguments drawn from the following bytes].
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ffgl/PlugMain.h"
#include "ffglhost/HeadlessContext.h"
#include "ffglhost/HostGl.h"

namespace {

// Instantiations beyond this are skipped, so each input holds at most three live instances.
constexpr std::size_t kMaxInstances = 3;
constexpr int kMaxCallsPerInput = 48;
// Codes are drawn as byte % 56, which covers every code and some unknown ones.
constexpr uint32_t kMaxCode = 56;  // past the last code, so unknown ones are drawn too
// Sizes the scratch string buffer. Build draws a declared length from 0 to 64 inclusive, so an
// empty buffer and an exactly full one both occur.
constexpr uint32_t kStringBuffer = 64;

// Created once in LLVMFuzzerInitialize and shared by every input: one context, the output
// framebuffer that stands for the host's, and the input textures.
struct Host {
  host::HeadlessContext context;
  host::HostFramebuffer output;
  std::vector<host::HostTexture> inputs;
};

// Never deleted; the counters below are printed by the atexit handler.
Host* gHost = nullptr;
unsigned long long gCalls = 0;
unsigned long long gFrames = 0;
unsigned long long gInstantiations = 0;

void PrintFigures() {
  std::fprintf(stderr, "fuzzed plugMain calls: %llu (frames %llu, instantiations %llu)\n", gCalls, gFrames,
               gInstantiations);
}

// Aborting makes libFuzzer keep the current input as a crash case.
void Die(const char* what, uint32_t code, unsigned value) {
  std::fprintf(stderr, "after plugMain code %u: %s (0x%X)\n", code, what, value);
  std::abort();
}

// Hands out input bytes in order. Past the end U8 returns 0, so every Build finishes even on
// truncated data.
class Reader {
 public:
  Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    // Big-endian: the bytes 01 02 03 04 give 0x01020304.
    for (int i = 0; i < 4; ++i) v = v << 8 | U8();
    return v;
  }
  // A pick below 14 returns a special value. A pick from 14 to 159 returns the next byte / 128,
  // for example 64 gives 0.5, covering 0 to 1.99. A higher pick reinterprets the next four bytes
  // as a float, so any bit pattern can appear.
  float Float() {
    static const float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::denorm_min(),
                                     -1e-40f,
                                     std::numeric_limits<float>::max(),
                                     -std::numeric_limits<float>::max(),
                                     0.0f,
                                     -0.0f,
                                     1.0f,
                                     0.5f,
                                     -1.0f,
                                     2.0f,
                                     1e30f};
    const uint8_t pick = U8();
    if (pick < sizeof kSpecial / sizeof kSpecial[0]) return kSpecial[pick];
    if (pick < 160) return static_cast<float>(U8()) / 128.0f;  // ordinary control values
    const uint32_t bits = U32();
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // A pick below 19 returns a table entry, from 0 up to 0xFFFFFFFF. Any other pick returns pick %
  // 80, so 200 gives 40.
  uint32_t Size() {
    static const uint32_t kSizes[] = {0,   1,    2,     3,     15,    16,    17,          31,          48,         64,
                                      100, 1000, 16384, 16385, 32768, 65536, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    const uint8_t pick = U8();
    if (pick < sizeof kSizes / sizeof kSizes[0]) return kSizes[pick];
    return pick % 80;  // mostly small, so frames stay cheap on a software rasteriser
  }
  // A pick from 200 to 254 reads a full 32-bit index from the next four bytes; 255 gives
  // 0xFFFFFFFF directly.
  uint32_t Index() {
    const uint8_t pick = U8();
    if (pick < 200) return pick % 32;  // the 28 parameters and a little past them
    return pick == 255 ? 0xFFFFFFFFu : U32();
  }
  // The length is byte % 24 (0 to 23), and the loop stops early when the input runs out.
  std::string Text() {
    std::string text;
    for (uint8_t n = U8() % 24; n > 0 && !Empty(); --n) text.push_back(static_cast<char>(U8()));
    return text;  // embedded NULs simply end the C string early
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// strlen reads every byte up to the terminator.
void ReadString(const void* text) {
  if (text != nullptr) (void)std::strlen(static_cast<const char*>(text));
}

// These codes answer with a C string pointer in PointerValue.
bool IsStringAnswer(uint32_t code) {
  return code == FF_GET_PARAMETER_NAME || code == FF_GET_PARAMETER_DISPLAY || code == FF_GET_PLUGIN_SHORT_NAME ||
         code == FF_GET_PARAMETER_ELEMENT_NAME || code == FF_GET_FILE_PARAMETER_EXTENSION;
}

struct Call {
  uint32_t code = 0;
  FFMixed input{};
  // Storage the input may point into, alive for the call.
  FFGLViewportStruct viewport{};
  SetParameterStruct setParameter{};
  SetParameterElementValueStruct setElement{};
  GetParameterElementStruct element{};
  GetRangeStruct range{};
  GetStringStruct string{};
  char stringBuffer[kStringBuffer] = {};
  SetBeatinfoStruct beat{};
  SetHostinfoStruct hostInfo{};
  GetThumbnailStruct thumbnail{};
  GetParamEventsStruct events{};
  ParamEventStruct eventBuffer[8] = {};
  double time = 0.0;
  std::string text, text2;
  FFGLTextureStruct textures[2] = {};
  FFGLTextureStruct* textureList[2] = {};
  ProcessOpenGLStruct process{};
};

// pick % 3 chooses one of the three uploaded inputs. Bit 0x10 replaces all four sizes, and bit
// 0x20 replaces the handle with 999999 or 0, depending on 0x40. For example, 0x31 picks the 1x1
// picture, draws new sizes and sets handle 0.
FFGLTextureStruct PickTexture(Reader& r) {
  const uint8_t pick = r.U8();
  const std::vector<host::HostTexture>& inputs = gHost->inputs;
  FFGLTextureStruct t = inputs[pick % inputs.size()].record;
  if (pick & 0x10) {  // claims sizes of its own
    t.Width = r.Size();
    t.Height = r.Size();
    t.HardwareWidth = r.Size();
    t.HardwareHeight = r.Size();
  }
  if (pick & 0x20) t.Handle = (pick & 0x40) ? 999999u : 0u;
  return t;
}

// Reads argument bytes according to the code. Codes without a case, including unknown ones, get a
// drawn index as a plain integer.
void Build(Call& c, Reader& r) {
  switch (c.code) {
    case FF_SET_PARAMETER: {
      c.setParameter.ParameterNumber = r.Index();
      // The low bit chooses text or float. c.text owns the characters for the duration of the
      // call.
      if (r.U8() & 1) {
        c.text = r.Text();
        c.setParameter.NewParameterValue = MixedFromPointer(c.text.c_str());
      } else {
        c.setParameter.NewParameterValue = MixedFromFloat(r.Float());
      }
      c.input = MixedFromPointer(&c.setParameter);
      break;
    }
    case FF_SET_PARAMETER_ELEMENT_VALUE:
      c.setElement = SetParameterElementValueStruct{r.Index(), r.Index(), MixedFromFloat(r.Float())};
      c.input = MixedFromPointer(&c.setElement);
      break;
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE:
      c.element = GetParameterElementStruct{r.Index(), r.Index()};
      c.input = MixedFromPointer(&c.element);
      break;
    case FF_GET_RANGE:
      c.range.parameterNumber = r.Index();
      c.input = MixedFromPointer(&c.range);
      break;
    case FF_GET_PARAM_GROUP:
    case FF_GET_PARAM_DISPLAY_NAME:
      c.string = GetStringStruct{r.Index(), StringBufferStruct{c.stringBuffer, r.U8() % (kStringBuffer + 1u)}};
      c.input = MixedFromPointer(&c.string);
      break;
    case FF_SET_BEATINFO:
      c.beat = SetBeatinfoStruct{r.Float(), r.Float()};
      c.input = MixedFromPointer(&c.beat);
      break;
    case FF_SET_HOSTINFO:
      c.text = r.Text();
      c.text2 = r.Text();
      c.hostInfo = SetHostinfoStruct{c.text.c_str(), (r.U8() & 1) ? c.text2.c_str() : nullptr};
      c.input = MixedFromPointer(&c.hostInfo);
      break;
    case FF_GET_THUMBNAIL: c.input = MixedFromPointer(&c.thumbnail); break;
    case FF_GET_PARAMETER_EVENTS:
      // The declared count, 0 to 8, never exceeds eventBuffer's 8 entries, and the list pointer
      // may be null.
      c.events.numEvents = r.U8() % 9;
      c.events.events = (r.U8() & 1) ? c.eventBuffer : nullptr;
      c.input = MixedFromPointer(&c.events);
      break;
    case FF_SET_TIME: {
      const uint8_t pick = r.U8();
      // A pick from 0 to 3 chooses NaN, infinity, -1 or 1e300. Otherwise the next four bytes /
      // 1000 give 0 to about 4.29 million seconds.
      if (pick < 4) {
        const double special[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -1.0, 1e300};
        c.time = special[pick];
      } else {
        c.time = static_cast<double>(r.U32()) / 1000.0;
      }
      c.input = MixedFromPointer(&c.time);
      break;
    }
    case FF_INSTANTIATE_GL:
    case FF_RESIZE:
      // The origin is 0 to 7 on each axis, and the size comes from the full Size range.
      c.viewport = FFGLViewportStruct{r.U8() % 8u, r.U8() % 8u, r.Size(), r.Size()};
      c.input = MixedFromPointer(&c.viewport);
      break;
    case FF_PROCESS_OPENGL: {
      // At most two inputs fit textures and textureList. With none, the list is null.
      const uint8_t count = r.U8() % 3;  // zero, one or two inputs
      for (uint8_t i = 0; i < count; ++i) {
        c.textures[i] = PickTexture(r);
        c.textureList[i] = &c.textures[i];
      }
      c.process.numInputTextures = count;
      c.process.inputTextures = count > 0 ? c.textureList : nullptr;
      c.process.HostFBO = gHost->output.framebuffer;
      c.input = MixedFromPointer(&c.process);
      break;
    }
    default: c.input = MixedFromUInt(r.Index()); break;
  }
}

// Reads whatever the answer points to, then checks the GL state the plugin left behind.
void CheckAnswer(const Call& c, FFMixed answer) {
  if (IsStringAnswer(c.code)) ReadString(answer.PointerValue);
  // Both a failed answer and a null pointer are skipped before the type is asked.
  if (c.code == FF_GET_PARAMETER && answer.PointerValue != nullptr && answer.UIntValue != FF_FAIL) {
    // A text parameter answers a pointer; a float one its bits. Only the plugin knows which,
    // so ask it.
    const FFMixed type = plugMain(FF_GET_PARAMETER_TYPE, c.input, nullptr);
    if (type.UIntValue == FF_TYPE_TEXT || type.UIntValue == FF_TYPE_FILE) ReadString(answer.PointerValue);
  }
  if ((c.code == FF_GET_INFO || c.code == FF_GET_EXTENDED_INFO) && answer.PointerValue != nullptr &&
      answer.UIntValue != FF_FAIL) {
    if (c.code == FF_GET_EXTENDED_INFO) {
      const auto* info = static_cast<const PluginExtendedInfoStruct*>(answer.PointerValue);
      ReadString(info->Description);
      ReadString(info->About);
    } else {
      // The volatile read forces a real load from the returned record.
      volatile uint32_t type = static_cast<const PluginInfoStruct*>(answer.PointerValue)->PluginType;
      (void)type;
    }
  }
  // Each call must leave no GL error pending and the host's framebuffer still bound for drawing.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) Die("GL error left for the host", c.code, error);
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  if (framebuffer != static_cast<GLint>(gHost->output.framebuffer))
    Die("the host's framebuffer is not bound", c.code, static_cast<unsigned>(framebuffer));
}

}  // namespace

// Sets a fixed step of 0.04 before any frame, so frame steps come from the setting rather than the
// wall clock. Failing to get a 4.1 core context or the output framebuffer ends the process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("FXQOR_FIXED_DT", "0.04", 1);
  gHost = new Host;
  if (!gHost->context.Create(4, 1)) {
    std::fprintf(stderr, "no OpenGL 4.1 core context: %s\n", gHost->context.Error().c_str());
    std::exit(1);
  }
  if (!host::CreateFramebuffer(gHost->output, 64, 48, host::PixelFormat::Rgba16F)) std::exit(1);
  struct Picture {
    uint32_t w, h, hardwareW, hardwareH;
  };
  // The three pictures have an exact allocation, a 1x1 image and 40x30 content inside a 64x32
  // allocation.
  for (const Picture& p : {Picture{32, 24, 32, 24}, Picture{1, 1, 1, 1}, Picture{40, 30, 64, 32}}) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(p.w) * p.h * 4);
    // Fills a deterministic pattern: i * 37 truncated to a byte.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
    host::HostTexture texture;
    if (!host::UploadTexture(texture, host::PixelFormat::Rgba8, p.w, p.h, pixels.data(), p.hardwareW, p.hardwareH))
      std::exit(1);
    gHost->inputs.push_back(texture);
  }
  std::atexit(PrintFigures);
  return 0;
}

// Makes up to 48 calls per input, stopping when the bytes run out. Instances live only within one
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Reader r(data, size);
  std::vector<FFInstanceID> live;
  const FFGLViewportStruct hostViewport{0, 0, gHost->output.width, gHost->output.height};
  for (int n = 0; n < kMaxCallsPerInput && !r.Empty(); ++n) {
    Call c;
    c.code = r.U8() % kMaxCode;
    const uint8_t which = r.U8();
    // Index 0 means null and index k means live[k-1]. With two live instances, a byte of 5 gives 5
    // % 3 = 2, which is live[1].
    FFInstanceID instance =
        live.empty() || which % (live.size() + 1) == 0 ? nullptr : live[which % (live.size() + 1) - 1];
    // The code and instance bytes are already consumed, so the following bytes become the next
    // call's code.
    if (c.code == FF_INSTANTIATE_GL && live.size() >= kMaxInstances) continue;
    Build(c, r);
    // Rebinding before each call means the check afterwards sees only what this call left bound.
    host::BindFramebuffer(gHost->output, hostViewport);
    const FFMixed answer = plugMain(c.code, c.input, instance);
    ++gCalls;
    if (c.code == FF_PROCESS_OPENGL && instance != nullptr) ++gFrames;
    CheckAnswer(c, answer);
    // Only a non-fail, non-null answer is a live id that later calls may target.
    if (c.code == FF_INSTANTIATE_GL && answer.UIntValue != FF_FAIL && answer.PointerValue != nullptr) {
      live.push_back(answer.PointerValue);
      ++gInstantiations;
    }
    // Drops the released id so it is never passed again.
    if (c.code == FF_DEINSTANTIATE_GL && instance != nullptr) {
      for (std::size_t i = 0; i < live.size(); ++i)
        if (live[i] == instance) live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Releases whatever the input left alive, so no instance carries into the next input. The last
  // GL check covers those releases.
  for (FFInstanceID instance : live) {
    plugMain(FF_DEINSTANTIATE_GL, MixedFromUInt(0), instance);
    ++gCalls;
  }
  if (glGetError() != GL_NO_ERROR) Die("GL error left after deinstantiation", FF_DEINSTANTIATE_GL, 0);
  return 0;
}
