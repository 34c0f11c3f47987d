// The parameter panel as data, apart from its drawing: one control per parameter (consecutive
// red, green and blue parameters make one colour, as do hue, saturation and brightness, each
// with the alpha that follows them), grouped as the plugin groups them, holding the values the
// plugin last showed. A change made through the panel waits here until Apply sends it, before
// the next frame, the way `--set` values are sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffglhost/PluginHost.h"

namespace host {

enum class ControlKind {
  kSlider,     // standard, integer, position, a lone colour part
  kOption,     // a drop-down of the entries
  kColour,     // red, green, blue (and alpha) in one picker
  kHsbColour,  // hue, saturation, brightness (and alpha) in one picker
  kCheck,      // boolean
  kText,       // text and file names
  kEvent,      // a button that fires for one frame
};

struct PanelControl {
  ControlKind kind = ControlKind::kSlider;
  std::vector<size_t> parameters;  // positions in the panel: one, or three or four for a colour
  std::string label;
};

struct PanelGroup {
  std::string name;  // empty for parameters the plugin groups nowhere
  std::vector<PanelControl> controls;
};

class PanelModel {
 public:
  // Controls for every visible parameter the panel can show (buffers have no control).
  void Build(const std::vector<ParameterInfo>& panel);
  const std::vector<PanelGroup>& Groups() const { return groups_; }
  const std::vector<ParameterInfo>& Parameters() const { return panel_; }

  // Current values and the plugin's displayed texts, read from the instance.
  void Refresh(const PluginHost& plugin, FFInstanceID instance);

  float Value(size_t parameter) const { return values_[parameter]; }
  const std::string& Text(size_t parameter) const { return texts_[parameter]; }
  // The plugin's own text for the value (e.g. "0.50", "Mercury"); empty when it has none.
  const std::string& Display(size_t parameter) const { return displays_[parameter]; }

  // Changes by the user: clamped to the parameter's range, sent by Apply.
  void SetValue(size_t parameter, float value);
  void SetText(size_t parameter, const std::string& text);
  void Fire(size_t parameter);
  // The plugin's own messages, the latest last; a few are kept. Rebuilding keeps them.
  void AddLog(const std::string& line);
  const std::vector<std::string>& Log() const { return log_; }
  // The panel position of the first event parameter, or -1.
  long FirstEvent() const;

  // Sends the waiting changes; events fired since the last call are appended to `pulses`
  // (1 for the next frame, 0 after it). False with `error` set when the plugin refuses one.
  bool Apply(const PluginHost& plugin, FFInstanceID instance, std::vector<uint32_t>& pulses, std::string& error);

 private:
  std::vector<ParameterInfo> panel_;
  std::vector<PanelGroup> groups_;
  std::vector<float> values_;
  std::vector<std::string> texts_;
  std::vector<std::string> displays_;
  std::vector<uint8_t> changed_;
  std::vector<uint8_t> fired_;
  std::vector<std::string> log_;
};

}  // namespace host
