/*
 * Draws the parameter window for a PanelModel with Dear ImGui: status lines, the plugin's log,
 * then one collapsible two-column table per group, with a label on the left and a widget on the
 * right. Each widget reads the model's current value every frame and writes a user change straight
 * back through SetValue, SetText or Fire, where it waits for the model's Apply. DrawPanel also
 * refills `spots` with each drawn control's name and widget rectangles and a point to click, in
 * drawing order. Sliders draw their own number beside the handle, and hue colours get a picker of
 * their own.
 */
#include "live/PanelView.h"

#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace host {
namespace {

// ImGui reads a slider's text as a printf format.
std::string Format(const std::string& display) {
  // With no plugin display the value is shown as a number. A display such as "50%" becomes "50%%",
  // so it prints as written and the value passed to snprintf goes unused.
  if (display.empty()) return "%.3f";
  std::string format;
  for (char c : display) {
    format += c;
    if (c == '%') format += '%';
  }
  return format;
}

// A slider with its number beside the handle, on the side with more room (clipped to it), never
// under the handle as ImGui draws it.
bool Slider(float& v, const ParameterInfo& p, const std::string& display) {
  char text[64];
  // The text is made from the value and display before the drag, so it shows this frame's starting
  // value.
  std::snprintf(text, sizeof text, Format(display).c_str(), static_cast<double>(v));
  // An empty format stops ImGui drawing its own number under the handle; the text is drawn below
  // instead.
  const bool changed = ImGui::SliderFloat("##value", &v, p.minimum, p.maximum, "");
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const float span = p.maximum - p.minimum;
  // The value's place in the range, clamped to 0..1; a zero span puts the handle at the left end.
  const float t = span != 0.0f ? std::min(std::max((v - p.minimum) / span, 0.0f), 1.0f) : 0.0f;
  // The handle as ImGui places it: 2 pixels in from each end, GrabMinSize wide.
  const float grab = ImGui::GetStyle().GrabMinSize;
  // For example, a frame from x 0 to 204 with a 10-pixel grab and t = 0.5 gives 0 + 2 + 5 + 0.5 ×
  // 190 = 102, the middle.
  const float centre = min.x + 2.0f + 0.5f * grab + t * (max.x - min.x - 4.0f - grab);
  const float pad = ImGui::GetStyle().FramePadding.x;
  // The text goes on whichever side of the handle has more room.
  const bool left = centre - min.x > max.x - centre;
  // x0..x1 is the free stretch between the frame edge and the handle, each inset by the frame
  // padding.
  const float x0 = left ? min.x + pad : centre + 0.5f * grab + pad;
  const float x1 = left ? centre - 0.5f * grab - pad : max.x - pad;
  const ImVec2 size = ImGui::CalcTextSize(text);
  // On the right the text sits against the far end, but never starts before x0; on the left it
  // starts at the frame's edge.
  const float x = left ? x0 : std::max(x0, x1 - size.x);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Clipping to the free stretch keeps a long text off the handle and the frame.
  draw->PushClipRect(ImVec2(x0, min.y), ImVec2(x1, max.y), true);
  draw->AddText(ImVec2(x, min.y + 0.5f * (max.y - min.y - size.y)), ImGui::GetColorU32(ImGuiCol_Text), text);
  draw->PopClipRect();
  return changed;
}

// Hue, saturation and brightness with a swatch that opens a picker of its own: ImGui's picker for
// HSV input also offers RGB and hex fields, and its hex field reads the HSV numbers as RGB.
bool HsbColour(float hsba[4], ImGuiColorEditFlags flags) {
  ImGui::BeginGroup();
  const float swatch = ImGui::GetFrameHeight();
  const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
  // The fields leave room for a square swatch one frame high plus the spacing, and never go below
  // one pixel wide.
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - swatch - spacing, 1.0f));
  bool changed =
      ImGui::ColorEdit4("##value", hsba, flags | ImGuiColorEditFlags_NoPicker | ImGuiColorEditFlags_NoSmallPreview);
  ImGui::SameLine(0.0f, spacing);
  ImVec4 rgba(0.0f, 0.0f, 0.0f, hsba[3]);
  // The swatch shows the RGB of the HSB numbers, keeping the alpha.
  ImGui::ColorConvertHSVtoRGB(hsba[0], hsba[1], hsba[2], rgba.x, rgba.y, rgba.z);
  // Only NoAlpha is passed on, so a three-part colour has an opaque swatch.
  if (ImGui::ColorButton("##swatch", rgba, flags & ImGuiColorEditFlags_NoAlpha)) ImGui::OpenPopup("picker");
  // The popup ID is scoped by DrawPanel's PushID, so each colour opens its own picker.
  if (ImGui::BeginPopup("picker")) {
    changed |= ImGui::ColorPicker4("##picker", hsba,
                                   flags | ImGuiColorEditFlags_PickerHueWheel | ImGuiColorEditFlags_NoSidePreview);
    ImGui::EndPopup();
  }
  ImGui::EndGroup();
  return changed;
}

void DrawWidget(PanelModel& model, const PanelControl& control) {
  const std::vector<ParameterInfo>& panel = model.Parameters();
  const size_t at = control.parameters[0];
  const ParameterInfo& p = panel[at];
  switch (control.kind) {
    case ControlKind::kSlider: {
      float v = model.Value(at);
      if (Slider(v, p, model.Display(at))) {
        // An integer parameter is rounded after the drag; SetValue still clamps it to the range.
        if (p.type == FF_TYPE_INTEGER) v = std::round(v);
        model.SetValue(at, v);
      }
      break;
    }
    case ControlKind::kOption: {
      const float v = model.Value(at);
      // The plugin's display text is the fallback; it is replaced only by an entry whose value
      // matches exactly.
      const char* current = model.Display(at).c_str();
      for (const OptionEntry& e : p.options)
        if (e.value == v) current = e.name.c_str();
      if (ImGui::BeginCombo("##value", current)) {
        for (const OptionEntry& e : p.options)
          if (ImGui::Selectable(e.name.c_str(), e.value == v)) model.SetValue(at, e.value);
        ImGui::EndCombo();
      }
      break;
    }
    case ControlKind::kColour:
    case ControlKind::kHsbColour: {
      const size_t parts = control.parameters.size();
      // Starting at 1 gives a three-part colour an opaque alpha that is never written back.
      float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      for (size_t c = 0; c < parts; ++c) colour[c] = model.Value(control.parameters[c]);
      ImGuiColorEditFlags flags = ImGuiColorEditFlags_Float | (parts == 4 ? ImGuiColorEditFlags_AlphaBar : 0);
      if (parts == 3) flags |= ImGuiColorEditFlags_NoAlpha;
      if (control.kind == ControlKind::kHsbColour)
        flags |= ImGuiColorEditFlags_InputHSV | ImGuiColorEditFlags_DisplayHSV;
      const bool changed = control.kind == ControlKind::kHsbColour ? HsbColour(colour, flags)
                                                                   : ImGui::ColorEdit4("##value", colour, flags);
      if (changed)
        for (size_t c = 0; c < parts; ++c) model.SetValue(control.parameters[c], colour[c]);
      break;
    }
    case ControlKind::kCheck: {
      // Any value from 0.5 up shows as ticked, and the tick writes exactly 0 or 1.
      bool on = model.Value(at) >= 0.5f;
      if (ImGui::Checkbox("##value", &on)) model.SetValue(at, on ? 1.0f : 0.0f);
      break;
    }
    case ControlKind::kText: {
      std::string text = model.Text(at);
      // With EnterReturnsTrue the text reaches the model only when Enter is pressed.
      if (ImGui::InputText("##value", &text, ImGuiInputTextFlags_EnterReturnsTrue)) model.SetText(at, text);
      break;
    }
    case ControlKind::kEvent:
      if (ImGui::Button("Fire")) model.Fire(at);
      break;
  }
}

}  // namespace

void StylePanel() {
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  // Only the alpha of these three backgrounds is raised to 1; the dark theme's hues stay.
  for (ImGuiCol c : {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_FrameBg}) style.Colors[c].w = 1.0f;
}

void DrawPanel(PanelModel& model, const PanelStatus& status, float width, float height,
               std::vector<ControlSpot>& spots) {
  // Spots describe only this call's drawing, so collapsed groups leave none.
  spots.clear();
  // The window fills the given size from the origin and cannot be moved, resized, collapsed or
  // saved.
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin("Parameters", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::Text("time %.2f s   %.1f fps", status.hostSeconds, status.fps);
  ImGui::Text("frame %.1f ms   plugin calls %.2f ms", status.frameMs, status.pluginMs);
  // The dropped count appears only once a frame has been dropped.
  if (status.dropped > 0) ImGui::Text("%lld input frames dropped", status.dropped);
  // A zero tempo means no beat yet.
  if (status.bpm > 0.0)
    ImGui::Text("%dx%d   %.1f bpm (T taps)", status.outputWidth, status.outputHeight, status.bpm);
  else
    ImGui::Text("%dx%d   no beat (T taps)", status.outputWidth, status.outputHeight);
  if (status.quitArmed)
    ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.2f, 1.0f), "%s", kQuitPrompt);
  else
    ImGui::TextDisabled("%sTab panel  F full screen  Esc Esc quit", model.FirstEvent() >= 0 ? "Space event  " : "");
  for (const std::string& line : model.Log()) ImGui::TextWrapped("%s", line.c_str());

  // The label column takes the longest name, up to half the panel; a longer name wraps.
  float longest = 0.0f;
  for (const PanelGroup& group : model.Groups())
    for (const PanelControl& control : group.controls)
      longest = std::max(longest, ImGui::CalcTextSize(control.label.c_str()).x);
  // For example, a 300-pixel-wide region caps the label column at 150 pixels, even when the
  // longest label measures 200.
  const float labelWidth = std::min(longest, 0.5f * ImGui::GetContentRegionAvail().x);
  for (const PanelGroup& group : model.Groups()) {
    const char* name = group.name.empty() ? "Parameters" : group.name.c_str();
    if (!ImGui::CollapsingHeader(name, ImGuiTreeNodeFlags_DefaultOpen)) continue;
    // The table takes the group's name as its ID.
    if (!ImGui::BeginTable(name, 2, ImGuiTableFlags_None)) continue;
    ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, labelWidth);
    ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
    for (const PanelControl& control : group.controls) {
      // The panel position makes every "##value" and popup ID unique across controls.
      ImGui::PushID(static_cast<int>(control.parameters[0]));
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      ImGui::AlignTextToFramePadding();
      ImGui::TextWrapped("%s", control.label.c_str());
      ControlSpot spot;
      spot.label = control.label;
      // The name rectangle is that of the wrapped label just drawn.
      spot.nameMin = ImGui::GetItemRectMin();
      spot.nameMax = ImGui::GetItemRectMax();
      ImGui::TableSetColumnIndex(1);
      // -FLT_MIN stretches the widget to the column's right edge.
      ImGui::SetNextItemWidth(-FLT_MIN);
      DrawWidget(model, control);
      // The widget rectangle is that of the last item DrawWidget submitted.
      const ImVec2 min = spot.widgetMin = ImGui::GetItemRectMin();
      const ImVec2 max = spot.widgetMax = ImGui::GetItemRectMax();
      // A colour's picker opens from its swatch, the square at the right end.
      const bool colour = control.kind == ControlKind::kColour || control.kind == ControlKind::kHsbColour;
      // For example, a widget spanning x 100 to 300 and y 10 to 30 gets its click point at (290,
      // 20) for a colour and (200, 20) otherwise.
      spot.centre = ImVec2(colour ? max.x - 0.5f * (max.y - min.y) : 0.5f * (min.x + max.x), 0.5f * (min.y + max.y));
      spots.push_back(spot);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::End();
}

}  // namespace host
