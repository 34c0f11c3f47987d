#include "live/PanelView.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cmath>
#include <string>

namespace host {
namespace {

// ImGui reads a slider's text as a printf format.
std::string Format(const std::string& display) {
  if (display.empty()) return "%.3f";
  std::string format;
  for (char c : display) {
    format += c;
    if (c == '%') format += '%';
  }
  return format;
}

void DrawControl(PanelModel& model, const PanelControl& control) {
  const std::vector<ParameterInfo>& panel = model.Parameters();
  const size_t at = control.parameters[0];
  const ParameterInfo& p = panel[at];
  ImGui::PushID(static_cast<int>(at));
  switch (control.kind) {
    case ControlKind::kSlider: {
      float v = model.Value(at);
      const std::string format = Format(model.Display(at));
      if (ImGui::SliderFloat(control.label.c_str(), &v, p.minimum, p.maximum, format.c_str())) {
        if (p.type == FF_TYPE_INTEGER) v = std::round(v);
        model.SetValue(at, v);
      }
      break;
    }
    case ControlKind::kOption: {
      const float v = model.Value(at);
      const char* current = model.Display(at).c_str();
      for (const OptionEntry& e : p.options)
        if (e.value == v) current = e.name.c_str();
      if (ImGui::BeginCombo(control.label.c_str(), current)) {
        for (const OptionEntry& e : p.options)
          if (ImGui::Selectable(e.name.c_str(), e.value == v)) model.SetValue(at, e.value);
        ImGui::EndCombo();
      }
      break;
    }
    case ControlKind::kColour: {
      float rgb[3] = {model.Value(at), model.Value(control.parameters[1]), model.Value(control.parameters[2])};
      if (ImGui::ColorEdit3(control.label.c_str(), rgb, ImGuiColorEditFlags_Float))
        for (int c = 0; c < 3; ++c) model.SetValue(control.parameters[c], rgb[c]);
      break;
    }
    case ControlKind::kCheck: {
      bool on = model.Value(at) >= 0.5f;
      if (ImGui::Checkbox(control.label.c_str(), &on)) model.SetValue(at, on ? 1.0f : 0.0f);
      break;
    }
    case ControlKind::kText: {
      std::string text = model.Text(at);
      if (ImGui::InputText(control.label.c_str(), &text, ImGuiInputTextFlags_EnterReturnsTrue)) model.SetText(at, text);
      break;
    }
    case ControlKind::kEvent:
      if (ImGui::Button(control.label.c_str())) model.Fire(at);
      break;
  }
  ImGui::PopID();
}

}  // namespace

void DrawPanel(PanelModel& model, const PanelStatus& status, float width, float height) {
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin("Parameters", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::Text("time %.2f s   %.1f fps", status.hostSeconds, status.fps);
  ImGui::Text("frame %.1f ms   plugin CPU %.2f ms", status.frameMs, status.pluginMs);
  if (status.dropped > 0) ImGui::Text("%lld input frames dropped", status.dropped);
  if (status.bpm > 0.0)
    ImGui::Text("%dx%d   %.1f bpm (T taps)", status.outputWidth, status.outputHeight, status.bpm);
  else
    ImGui::Text("%dx%d   no beat (T taps)", status.outputWidth, status.outputHeight);
  ImGui::TextDisabled("Space event  Tab panel  F full screen  Esc quit");
  for (const std::string& line : model.Log()) ImGui::TextWrapped("%s", line.c_str());
  ImGui::PushItemWidth(-ImGui::GetWindowWidth() * 0.42f);
  for (const PanelGroup& group : model.Groups()) {
    const char* name = group.name.empty() ? "Parameters" : group.name.c_str();
    if (!ImGui::CollapsingHeader(name, ImGuiTreeNodeFlags_DefaultOpen)) continue;
    for (const PanelControl& control : group.controls) DrawControl(model, control);
  }
  ImGui::PopItemWidth();
  ImGui::End();
}

}  // namespace host
