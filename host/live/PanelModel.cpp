/*
 * Holds a plugin's parameter panel as data between the plugin and its drawing. Build copies the
 * parameter list, seeds every value and text with its default, and turns each visible parameter
 * that is not a buffer into a control; a colour run becomes one control, and controls go into
 * groups ordered by where each group name first appears. Edits through SetValue, SetText and Fire
 * only mark a position. Refresh reads the plugin's values back, but never over a marked edit, and
 * Apply sends the marked edits and collects fired events. Build must run first, since it sizes
 * every per-position vector the other methods index.
 */
#include "live/PanelModel.h"

#include <algorithm>

namespace host {
namespace {

// The parts of a colour starting at `at` (three, or four with an alpha), or 0. A hue's picker is
// shown and hidden through the hue alone; red, green and blue are each visible or not.
size_t ColourRunAt(const std::vector<ParameterInfo>& panel, size_t at, ControlKind& kind) {
  // Zero here means no colour starts at `at`, so the parameter stays a plain control.
  size_t parts = ColourPartsAt(panel, at);
  if (parts == 0) return 0;
  const bool rgb = panel[at].type == FF_TYPE_RED;
  // A red whose green or blue is hidden is not merged: it keeps the slider kind that KindOf gave
  // it.
  if (rgb && !(panel[at + 1].visible && panel[at + 2].visible)) return 0;
  // A hidden alpha is left out of the run, and Build then skips it as a hidden parameter.
  if (rgb && parts == 4 && !panel[at + 3].visible) parts = 3;
  // The caller's kind is written only when a run is returned.
  kind = rgb ? ControlKind::kColour : ControlKind::kHsbColour;
  return parts;
}

// Every type not listed, including standard, integer and the colour parts, falls to a slider.
ControlKind KindOf(uint32_t type) {
  switch (type) {
    case FF_TYPE_BOOLEAN: return ControlKind::kCheck;
    case FF_TYPE_EVENT: return ControlKind::kEvent;
    case FF_TYPE_OPTION: return ControlKind::kOption;
    case FF_TYPE_TEXT:
    case FF_TYPE_FILE: return ControlKind::kText;
    default: return ControlKind::kSlider;
  }
}

// A colour is named by its first part; "Custom Tint R", "Custom Tint Red" or "Glow Hue" reads
// "Custom Tint" or "Glow".
std::string ColourLabel(const std::string& name) {
  // Suffixes are tried in this order, and the first match is cut. The strict size test keeps a
  // name that is nothing but the suffix, so " Hue" stays " Hue".
  for (const char* suffix : {" Red", " red", " R", " r", " Hue", " hue", " H", " h"}) {
    const std::string s = suffix;
    if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
      return name.substr(0, name.size() - s.size());
  }
  return name;
}

}  // namespace

void PanelModel::AddLog(const std::string& line) {
  constexpr size_t kKept = 6;
  // At most six lines are kept; when full, the oldest goes before the new one is added.
  if (log_.size() == kKept) log_.erase(log_.begin());
  log_.push_back(line);
}

void PanelModel::Build(const std::vector<ParameterInfo>& panel) {
  panel_ = panel;
  groups_.clear();
  // Every per-position vector is resized to the panel, so position i means the same parameter in
  // all of them. Resetting changed_ and fired_ also drops any edit or event left from the previous
  // panel.
  values_.assign(panel.size(), 0.0f);
  texts_.assign(panel.size(), std::string());
  displays_.assign(panel.size(), std::string());
  changed_.assign(panel.size(), 0);
  fired_.assign(panel.size(), 0);
  for (size_t i = 0; i < panel.size(); ++i) {
    const ParameterInfo& p = panel[i];
    values_[i] = p.defaultValue;
    texts_[i] = p.defaultText;
    // Hidden parameters and buffers still get their default value and text, but no control.
    if (!p.visible || p.type == FF_TYPE_BUFFER) continue;
    PanelControl control;
    control.label = ShownName(p);
    control.kind = KindOf(p.type);
    control.parameters.push_back(i);
    const size_t parts = ColourRunAt(panel, i, control.kind);
    if (parts > 0) {
      control.label = ColourLabel(ShownName(p));
      for (size_t k = 1; k < parts; ++k) control.parameters.push_back(i + k);
    }
    // A linear search by name; the first parameter of a new group name opens that group at the
    // end.
    auto group = std::find_if(groups_.begin(), groups_.end(), [&](const PanelGroup& g) { return g.name == p.group; });
    if (group == groups_.end()) {
      groups_.push_back(PanelGroup{p.group, {}});
      group = groups_.end() - 1;
    }
    // Skips the colour's other parts; this must come before the move below, which empties control.
    // For example, a four-part run at i = 2 sets i to 5, and the loop's increment goes on at 6.
    i += control.parameters.size() - 1;
    group->controls.push_back(std::move(control));
  }
}

void PanelModel::Refresh(const PluginHost& plugin, FFInstanceID instance) {
  for (size_t i = 0; i < panel_.size(); ++i) {
    const ParameterInfo& p = panel_[i];
    if (IsTextParameterType(p.type)) {
      // A marked edit is not overwritten by the plugin's old value before Apply has sent it.
      if (!changed_[i])
        if (std::optional<std::string> text = plugin.GetText(instance, p.index)) texts_[i] = std::move(*text);
    } else if (p.type != FF_TYPE_EVENT && p.type != FF_TYPE_BUFFER && !changed_[i]) {
      // Events and buffers have no value to read back.
      values_[i] = plugin.GetFloat(instance, p.index);
    }
    // The display text is refreshed for every position, marked or not, and is empty when the
    // plugin gives none.
    displays_[i] = plugin.GetDisplay(instance, p.index).value_or("");
  }
}

void PanelModel::SetValue(size_t parameter, float value) {
  if (parameter >= panel_.size() || IsTextParameterType(panel_[parameter].type)) return;
  const ParameterInfo& p = panel_[parameter];
  // Option values are the entries' own; the others keep to the range the plugin gave.
  if (p.type != FF_TYPE_OPTION)
    value = std::min(std::max(value, std::min(p.minimum, p.maximum)), std::max(p.minimum, p.maximum));
  // An unchanged value is not marked, so touching a control without moving it sends nothing. The
  // clamp above also handles a reversed range: with minimum 1, maximum 0 and value 2, the result
  // is 1.
  if (value == values_[parameter]) return;
  values_[parameter] = value;
  changed_[parameter] = 1;
}

void PanelModel::SetText(size_t parameter, const std::string& text) {
  // Out-of-range positions, non-text types and equal text are ignored.
  if (parameter >= panel_.size() || !IsTextParameterType(panel_[parameter].type) || text == texts_[parameter]) return;
  texts_[parameter] = text;
  changed_[parameter] = 1;
}

void PanelModel::Fire(size_t parameter) {
  // Only event parameters are marked; several fires before Apply still give one pulse.
  if (parameter < panel_.size() && panel_[parameter].type == FF_TYPE_EVENT) fired_[parameter] = 1;
}

long PanelModel::FirstEvent() const {
  for (size_t i = 0; i < panel_.size(); ++i)
    if (panel_[i].type == FF_TYPE_EVENT && panel_[i].visible) return static_cast<long>(i);
  return -1;
}

bool PanelModel::Apply(const PluginHost& plugin, FFInstanceID instance, std::vector<uint32_t>& pulses,
                       std::string& error) {
  for (size_t i = 0; i < panel_.size(); ++i) {
    const ParameterInfo& p = panel_[i];
    // Fired events are collected before the changed test, so an event goes out even when nothing
    // else changed.
    if (fired_[i]) {
      fired_[i] = 0;
      pulses.push_back(p.index);
    }
    if (!changed_[i]) continue;
    // The mark is cleared before sending, so a refused value is not sent again. Later positions
    // keep their marks, and their events keep their flags, until the next call.
    changed_[i] = 0;
    const bool ok = IsTextParameterType(p.type) ? plugin.SetText(instance, p.index, texts_[i].c_str())
                                                : plugin.SetFloat(instance, p.index, values_[i]);
    if (!ok) {
      error = "the plugin refused the value for \"" + p.name + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace host
