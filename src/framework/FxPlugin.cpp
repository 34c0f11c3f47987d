/*
 * Adapts the host's calls to the effect's hooks. InitGL records the current context and makes
 * objects through CreateGl. ProcessOpenGL checks the context and the input, advances clock and
 * beat, fills an FxFrame, and runs RenderFrame between the draw context's BeginFrame and EndFrame.
 * DeInitGL releases the objects, or only abandons them, depending on which context is current.
 * Each Add*Param call pairs binding records with registry Append calls, so a ParamId equals the
 * host's parameter index. failing_ keeps a run of failed frames to one report.
 */
#include "framework/FxPlugin.h"

#include <algorithm>
#include <cstdlib>

#include "ffgl/PlugMain.h"
#include "ffgl/QorfxConventions.h"
#include "framework/Clock.h"
#include "framework/TimeStep.h"
#include "gl/CurrentContext.h"
#include "gl/GlFunctions.h"
#include "gl/Messages.h"

namespace fx {

namespace {

// Process-wide: read from the environment at the first frame of any instance, then kept.
// Instances on other threads may start their first frames at the same moment.
double FixedTimeStepSetting() {
  // A function-local static is initialized once even when first calls overlap, so every instance
  // shares the first reading. An unset variable gives ParseFixedTimeStep a null, which yields -1,
  // and NextTimeStep treats that as no fixed step.
  static const double setting = ParseFixedTimeStep(std::getenv(ffgl::kFixedTimeStepVariable));
  return setting;
}

}  // namespace

// The registry reads its records from this instance's binding list. A source takes no input
// texture and an effect exactly one, since minimum and maximum are set equal.
FxPlugin::FxPlugin(uint32_t pluginType) : ffgl::CFFGLPlugin(false), registry_(*this), pluginType_(pluginType) {
  const uint32_t inputs = pluginType == FF_SOURCE ? 0u : 1u;
  SetMinInputs(inputs);
  SetMaxInputs(inputs);
  SetTimeSupported(true);
}

FxPlugin::~FxPlugin() = default;

// Limits are read first because Refusal checks every frame against them. When CreateResources
// fails, whatever it made and the draw context are released at once, so the caller finds nothing
// half made and leaves glReady_ false.
bool FxPlugin::CreateGl() {
  limits_ = fxgl::QueryGlLimits();
  if (!drawContext_.Create()) return false;
  if (!CreateResources()) {
    ReleaseResources();
    drawContext_.Release();
    return false;
  }
  return true;
}

FFResult FxPlugin::InitGL(const FFGLViewportStruct& viewport) {
  fxgl::SetMessageHook(&ffgl::LogToHost);
  // The context current here is the one that every later frame and DeInitGL are compared with.
  context_ = fxgl::CurrentGlContext();
  if (!CreateGl()) return FF_FAIL;
  glReady_ = true;
  currentViewport = viewport;
  return FF_SUCCESS;
}

FFResult FxPlugin::DeInitGL() {
  if (fxgl::CurrentGlContext() != context_) {
    // Our names may be the host's own objects on this context.
    if (glReady_)
      fxgl::Report("released on another GL context than its own: its GL objects were left to their context");
    AbandonResources();
    drawContext_.Abandon();
  } else {
    // Resources are released only when glReady_ says they were made; the draw context is released
    // in both cases.
    if (glReady_) ReleaseResources();
    drawContext_.Release();
  }
  glReady_ = false;
  return FF_SUCCESS;
}

bool FxPlugin::MoveToCurrentContext(void* current) {
  // The old context may be gone, or be another host's: its objects are forgotten, not deleted.
  AbandonResources();
  drawContext_.Abandon();
  // CreateGl reads the limits again here, because the new context's limits may differ from the old
  // one's.
  context_ = current;
  if (!CreateGl()) return false;  // the frame's failure says so
  fxgl::Report("the GL context changed: the effect's GL objects were made again on the new one");
  return true;
}

const char* FxPlugin::Refusal(const FFGLTextureStruct& input, uint32_t outputWidth, uint32_t outputHeight) const {
  // Buffers never exceed the output's sides (or 16), so bounding the output bounds them all.
  const auto largestSide = static_cast<uint32_t>(std::max(fxgl::LargestSide(limits_), 0));
  // A negative limit, as from a failed query, becomes 0 and refuses any non-empty size. Example:
  // with maxTextureSize 8192, a 1920x1080 input in a 2048x2048 allocation passes, while a
  // HardwareHeight of 16384 is refused even though the visible picture is small.
  const auto largestTexture = static_cast<uint32_t>(std::max(limits_.maxTextureSize, 0));
  if (outputWidth > largestSide || outputHeight > largestSide) return "the output is larger than the GL limits";
  if (input.Width > largestTexture || input.Height > largestTexture || input.HardwareWidth > largestTexture ||
      input.HardwareHeight > largestTexture)
    return "the input texture is larger than the GL limits";
  // An unknown name would leave GL_INVALID_OPERATION for the host at the first bind.
  if (pluginType_ != FF_SOURCE && glIsTexture(input.Handle) != GL_TRUE) return "the input handle names no texture";
  return nullptr;
}

FFResult FxPlugin::Fail(const char* why, uint32_t outputWidth, uint32_t outputHeight) {
  // Only the first failure after a success is reported; a successful frame clears failing_, so the
  // next failure is reported again.
  if (!failing_) fxgl::Report("frame of %ux%u failed: %s", outputWidth, outputHeight, why);
  failing_ = true;
  return FF_FAIL;
}

FFResult FxPlugin::ProcessOpenGL(ProcessOpenGLStruct* pGL) {
  // These early returns, and the missing-input ones below, answer FF_FAIL without going through
  // Fail, so they are never reported.
  if (!glReady_ || pGL == nullptr) return FF_FAIL;
  if (void* current = fxgl::CurrentGlContext(); current != context_) {
    // The output size is not known yet, so the report uses the viewport as the host gave it.
    const uint32_t width = currentViewport.width, height = currentViewport.height;
    if (current == nullptr) return Fail("no GL context is current", width, height);
    if (!MoveToCurrentContext(current)) {
      glReady_ = false;  // nothing left to draw with; a later InitGL starts again
      return Fail("the effect's GL objects could not be made on the new context", width, height);
    }
  }

  FFGLTextureStruct input{};
  if (pluginType_ == FF_SOURCE) {
    // A source gets a made-up unpadded input matching the viewport, at least 1x1, so the limit
    // checks and texture coordinates below work as they do for an effect.
    input.Width = input.HardwareWidth = std::max(currentViewport.width, 1u);
    input.Height = input.HardwareHeight = std::max(currentViewport.height, 1u);
    input.Handle = 0;
  } else {
    if (pGL->numInputTextures < 1 || pGL->inputTextures == nullptr || pGL->inputTextures[0] == nullptr) return FF_FAIL;
    input = *pGL->inputTextures[0];
    if (input.Handle == 0 || input.Width == 0 || input.Height == 0) return FF_FAIL;
  }
  // Example: a 0x0 viewport with a 1280x720 input gives a 1280x720 output.
  const uint32_t outputWidth = currentViewport.width != 0 ? currentViewport.width : input.Width;
  const uint32_t outputHeight = currentViewport.height != 0 ? currentViewport.height : input.Height;
  if (const char* why = Refusal(input, outputWidth, outputHeight)) return Fail(why, outputWidth, outputHeight);

  // Time and beat advance only after every check has passed, so refused frames move neither time_
  // nor lastClock_. The first good frame after them gets the whole gap since the last good one,
  // capped by NextTimeStep.
  const double step = NextTimeStep(FixedTimeStepSetting(), MonotonicSeconds(), lastClock_);
  time_ += step;

  FxFrame frame;
  frame.inputTexture = input.Handle;
  // Example: a Width of 1920 in a HardwareWidth of 2048 gives a maxU of 0.9375.
  frame.maxU =
      input.HardwareWidth == 0 ? 1.0f : static_cast<float>(input.Width) / static_cast<float>(input.HardwareWidth);
  frame.maxV =
      input.HardwareHeight == 0 ? 1.0f : static_cast<float>(input.Height) / static_cast<float>(input.HardwareHeight);
  // Half a texel inside the picture: a bilinear tap there reads none of the padding. Without
  // padding the edge clamp already does that, and the bound stays at 1.
  if (input.HardwareWidth > input.Width)
    frame.tapMaxU = (static_cast<float>(input.Width) - 0.5f) / static_cast<float>(input.HardwareWidth);
  // Example: a Height of 1080 in a HardwareHeight of 2048 gives a tapMaxV of 1079.5 / 2048, about
  // 0.52710, just under a maxV of about 0.52734.
  if (input.HardwareHeight > input.Height)
    frame.tapMaxV = (static_cast<float>(input.Height) - 0.5f) / static_cast<float>(input.HardwareHeight);
  frame.inputWidth = input.Width;
  frame.inputHeight = input.Height;
  frame.outputX = static_cast<int32_t>(currentViewport.x);
  frame.outputY = static_cast<int32_t>(currentViewport.y);
  frame.outputWidth = outputWidth;
  frame.outputHeight = outputHeight;
  frame.time = time_;
  frame.timeStep = static_cast<float>(step);
  frame.tempo = beat_.tempo;
  // Counts only frames that passed the checks; being unsigned, it wraps to 0 after 2^32 frames.
  frame.frameIndex = frameCounter_++;

  const BeatFrame beat = AdvanceBeat(beat_, step);
  frame.barPhase = beat.barPhase;
  frame.beatPosition = beat.beatPosition;
  frame.beatCrossed = beat.beatCrossed;
  frame.barCrossed = beat.barCrossed;

  // The host's viewport is saved before BeginFrame and restored after EndFrame; the output size is
  // kept only if the query writes nothing.
  GLint viewport[4] = {0, 0, static_cast<GLint>(frame.outputWidth), static_cast<GLint>(frame.outputHeight)};
  glGetIntegerv(GL_VIEWPORT, viewport);
  drawContext_.BeginFrame(pGL->HostFBO);
  // Hosts on macOS hold rectangle textures; the passes read a 2D texture.
  const bool twoDimensional = pluginType_ == FF_SOURCE || drawContext_.BindTexture2DChecked(0, frame.inputTexture);
  // RenderFrame runs only when the input is bound as a 2D texture; a source binds nothing and
  // always reaches it.
  const bool made = twoDimensional && RenderFrame(frame);
  // EndFrame and the viewport restore run before either failure is returned, so every path after
  // BeginFrame hands the host its state back.
  drawContext_.EndFrame();
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (!twoDimensional)
    return Fail(
        "the input is not a 2D texture (a GL_TEXTURE_2D is needed, not a rectangle, array or multisample "
        "texture)",
        outputWidth, outputHeight);
  if (!made) return Fail("a buffer could not be made", outputWidth, outputHeight);
  failing_ = false;
  return FF_SUCCESS;
}

FFResult FxPlugin::SetTime(double) { return FF_SUCCESS; }  // frame timing follows MonotonicSeconds

// Changes the beat state between frames; the next ProcessOpenGL advances it with AdvanceBeat.
void FxPlugin::SetBeatInfo(float tempo, float barPhase) { ApplyBeatInfo(beat_, tempo, barPhase); }

// ParamChanged follows only a stored value, which the registry has already clamped. An undeclared
// index or a non-finite value answers FF_FAIL without calling it.
FFResult FxPlugin::SetFloatParameter(uint32_t index, float value) {
  if (!registry_.SetValue(index, value)) return FF_FAIL;
  ParamChanged(static_cast<ParamId>(index));
  return FF_SUCCESS;
}

FFResult FxPlugin::SetTextParameter(uint32_t index, const char* text) {
  return registry_.SetText(index, text) ? FF_SUCCESS : FF_FAIL;
}

float FxPlugin::GetFloatParameter(uint32_t index) { return registry_.Value(index); }

const char* FxPlugin::GetTextParameter(uint32_t index) { return registry_.Text(index); }

const char* FxPlugin::GetParameterDisplay(uint32_t index) { return registry_.Display(index); }

// The elements come from the binding's record, where the host writes them, not from the registry.
// The copy is all or nothing: 256 FFT bins with a capacity of 128 copy none and return 0.
std::size_t FxPlugin::BufferValues(ParamId id, float* out, std::size_t capacity) const {
  const ParamRecord* record = GetParam(static_cast<uint32_t>(id));
  if (record == nullptr || record->type != FF_TYPE_BUFFER || record->elements.size() > capacity) return 0;
  for (std::size_t i = 0; i < record->elements.size(); ++i) out[i] = record->elements[i].value;
  return record->elements.size();
}

void FxPlugin::SetGroup(uint32_t index, const char* group) {
  if (group != nullptr) SetParamGroup(index, group);
}

// The new index is the registry's size. That matches the binding's count only because every
// declaration is followed by its Append, and Append returns -1 once the two have drifted apart.
ParamId FxPlugin::AddFloatParam(const char* name, float defaultValue, float minimum, float maximum, const char* group) {
  const auto index = static_cast<uint32_t>(registry_.Size());
  // The host sees the declared default and range in the control's own units.
  SetParamInfo(index, name, FF_TYPE_STANDARD, defaultValue);
  SetParamRange(index, minimum, maximum);
  SetGroup(index, group);
  return registry_.Append(defaultValue);
}

ParamId FxPlugin::AddColorParam(const char* name, float red, float green, float blue, const char* group) {
  struct Component {
    uint32_t type;
    const char* suffix;
    float value;
  };
  // Each record is appended before the next is declared. A name of "Tint" gives "Tint",
  // "Tint_green" and "Tint_blue" at three consecutive indices, and the red one's id is returned.
  const Component components[3] = {
      {FF_TYPE_RED, "", red}, {FF_TYPE_GREEN, "_green", green}, {FF_TYPE_BLUE, "_blue", blue}};
  ParamId first = -1;
  for (const Component& c : components) {
    const auto index = static_cast<uint32_t>(registry_.Size());
    SetParamInfo(index, (std::string(name) + c.suffix).c_str(), c.type, c.value);
    SetGroup(index, group);
    const ParamId id = registry_.Append(c.value);
    if (first < 0) first = id;
  }
  return first;
}

ParamId FxPlugin::AddEventParam(const char* name, const char* group) {
  const auto index = static_cast<uint32_t>(registry_.Size());
  SetParamInfo(index, name, FF_TYPE_EVENT, false);
  SetGroup(index, group);
  return registry_.Append(0.0f);
}

ParamId FxPlugin::AddBoolParam(const char* name, bool on, const char* group) {
  const auto index = static_cast<uint32_t>(registry_.Size());
  SetParamInfo(index, name, FF_TYPE_BOOLEAN, on);
  SetGroup(index, group);
  return registry_.Append(on ? 1.0f : 0.0f);
}

ParamId FxPlugin::AddTextParam(const char* name, const char* defaultText, const char* group) {
  const auto index = static_cast<uint32_t>(registry_.Size());
  // A null default becomes empty text; the registry keeps its own copy of the text, with a stored
  // value of 0.
  const std::string text = defaultText != nullptr ? defaultText : "";
  SetParamInfo(index, name, FF_TYPE_TEXT, text.c_str());
  SetGroup(index, group);
  return registry_.Append(0.0f, text);
}

ParamId FxPlugin::AddOptionParam(const char* name, const std::vector<std::string>& optionNames, int32_t defaultIndex,
                                 const char* group) {
  const auto index = static_cast<uint32_t>(registry_.Size());
  // Entry i carries the value i, so the stored float is the option's index; Display rounds it back
  // with OptionIndex.
  SetOptionParamInfo(index, name, static_cast<uint32_t>(optionNames.size()), static_cast<float>(defaultIndex));
  for (uint32_t i = 0; i < optionNames.size(); ++i)
    SetParamElementInfo(index, i, optionNames[i].c_str(), static_cast<float>(i));
  SetGroup(index, group);
  return registry_.Append(static_cast<float>(defaultIndex));
}

ParamId FxPlugin::AddBufferParam(const char* name, uint32_t elements, uint32_t usage, const char* group) {
  const auto index = static_cast<uint32_t>(registry_.Size());
  SetBufferParamInfo(index, name, elements, usage);
  SetGroup(index, group);
  // The registry stores only 0 here; BufferValues reads the elements from the binding's record.
  return registry_.Append(0.0f);
}

}  // namespace fx
