/*
 * Turns a user's NAME=VALUE text into ParameterActions against a plugin's panel. The name is
 * looked up in any case, and a miss lists close names ranked by edit distance or substring. The
 * value is then checked by the parameter's type: event, text, buffer, boolean, option, colour run
 * or number. Each branch either appends its actions and returns success, or returns a failure that
 * shows what the parameter accepts.
 */
#include "ffglhost/ParameterSettings.h"

#include <algorithm>
#include <cstdio>

#include "ffglhost/ValueText.h"

namespace host {
namespace {

// Lowercases ASCII letters only; other bytes pass through unchanged.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Levenshtein distance kept in one row: row[j] holds the distance between a's first i characters
// and b's first j, and `diagonal` keeps the previous row's row[j-1]. For example, "gain" against
// "gian" is 2, from two substitutions.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string Number(double v) {
  char buffer[32];
  // %g gives the short form with six significant digits, so the error text reads "0 to 1" rather
  // than "0.000000 to 1.000000".
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

std::string Unquoted(const std::string& text) {
  // Strips only a matching pair of outer double quotes; a lone '"' of size 1 is returned as it is.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

bool ParseBoolean(const std::string& text, float& value) {
  const std::string t = Lower(text);
  if (t == "on" || t == "true" || t == "1" || t == "yes") {
    value = 1.0f;
    return true;
  }
  if (t == "off" || t == "false" || t == "0" || t == "no") {
    value = 0.0f;
    return true;
  }
  return false;
}

// A red, green and blue run: one setting gives all three.
bool IsColourStart(const std::vector<ParameterInfo>& panel, const ParameterInfo& p) {
  // The pointer difference gives p's position, so p must point into `panel`, as FindParameter's
  // result does. Only a red start counts; a hue run takes no colour value here.
  return p.type == FF_TYPE_RED && ColourPartsAt(panel, static_cast<size_t>(&p - panel.data())) > 0;
}

}  // namespace

// With duplicate names, the first one in panel order wins.
const ParameterInfo* FindParameter(const std::vector<ParameterInfo>& panel, const std::string& name) {
  for (const ParameterInfo& p : panel)
    if (SameName(p.name, name)) return &p;
  return nullptr;
}

std::vector<std::string> NearNames(const std::vector<ParameterInfo>& panel, const std::string& name) {
  const std::string wanted = Lower(name);
  std::vector<std::pair<size_t, std::string>> near;
  for (const ParameterInfo& p : panel) {
    const std::string candidate = Lower(p.name);
    const size_t distance = EditDistance(wanted, candidate);
    // A part match is a name that contains the typed text, or typed text of at least three
    // characters that contains the name.
    const bool part = !wanted.empty() && (candidate.find(wanted) != std::string::npos ||
                                          (wanted.size() >= 3 && wanted.find(candidate) != std::string::npos));
    // Part matches rank 0; others qualify within max(2, length/3) edits. Example: "speeed" has
    // threshold 2, and "speed" lies inside it, so it ranks 0.
    if (part || distance <= std::max<size_t>(2, wanted.size() / 3)) near.emplace_back(part ? 0 : distance, p.name);
  }
  // A stable sort keeps panel order among names of equal rank.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (size_t i = 0; i < near.size() && i < 4; ++i) names.push_back(near[i].second);
  return names;
}

Status ResolveSetting(const std::vector<ParameterInfo>& panel, const std::string& setting,
                      std::vector<ParameterAction>& actions) {
  // Splits at the first '=', so the value may hold more '='. "a=" counts as having an empty value;
  // "a" has none.
  const size_t eq = setting.find('=');
  const std::string name = setting.substr(0, eq);
  const bool hasValue = eq != std::string::npos;
  const std::string value = hasValue ? setting.substr(eq + 1) : std::string();

  const ParameterInfo* p = FindParameter(panel, name);
  if (p == nullptr) {
    std::string error = "no parameter \"" + name + "\"";
    const std::vector<std::string> near = NearNames(panel, name);
    for (size_t i = 0; i < near.size(); ++i) error += (i == 0 ? "; did you mean \"" : ", \"") + near[i] + "\"";
    if (near.empty()) error += " (qorfx info lists them)";
    return Status::Failed(StatusKind::kBadValue, error);
  }
  const std::string quoted = "\"" + p->name + "\"";
  ParameterAction action;
  action.index = p->index;

  // An event fires on its bare name or on a value that reads as on; "=0", "=off" or text that is
  // not a boolean is refused.
  if (p->type == FF_TYPE_EVENT) {
    float on = 1.0f;
    if (hasValue && (!ParseBoolean(value, on) || on == 0.0f))
      return Status::Failed(StatusKind::kBadValue,
                            quoted + " is an event: give it alone or as " + p->name + "=1 to fire it once");
    action.kind = ParameterAction::Kind::kPulse;
    action.value = 1.0f;
    actions.push_back(action);
    return Status();
  }
  // From here on, every type needs an explicit value.
  if (!hasValue) return Status::Failed(StatusKind::kNoValue, "wants NAME=VALUE, got \"" + setting + "\"");
  // Text goes through verbatim, with no unquoting, unlike option entries.
  if (IsTextParameterType(p->type)) {
    action.kind = ParameterAction::Kind::kText;
    action.text = value;
    actions.push_back(action);
    return Status();
  }
  if (p->type == FF_TYPE_BUFFER)
    return Status::Failed(StatusKind::kNotSettable, quoted + " is a buffer parameter, which cannot be set");
  // The kind stays kFloat; ParseBoolean writes 1 or 0 straight into the action.
  if (p->type == FF_TYPE_BOOLEAN) {
    if (!ParseBoolean(value, action.value))
      return Status::Failed(StatusKind::kBadValue,
                            quoted + " is on or off (on/off, true/false, 1/0), not \"" + value + "\"");
    actions.push_back(action);
    return Status();
  }
  // Entry names are tried before indexes, so an entry named "2" wins over index 2.
  if (p->type == FF_TYPE_OPTION) {
    const std::string entry = Unquoted(value);
    for (const OptionEntry& e : p->options) {
      if (SameName(e.name, entry)) {
        action.value = e.value;
        actions.push_back(action);
        return Status();
      }
    }
    long long at = 0;
    if (ParseWholeNumber(entry, at) && at >= 0 && at < static_cast<long long>(p->options.size())) {
      action.value = p->options[static_cast<size_t>(at)].value;
      actions.push_back(action);
      return Status();
    }
    std::string error = quoted + " has no entry \"" + entry + "\"; give an entry's name or index:";
    for (size_t i = 0; i < p->options.size(); ++i)
      error += (i == 0 ? " " : ", ") + std::to_string(i) + " \"" + p->options[i].name + "\"";
    // A number that is an entry's value, not its index, is the likely mix-up.
    double asValue = 0.0;
    // Example: entries valued 0, 5 and 10, given "10": that is no index among three entries, so
    // the error adds "(10 is the value of entry 2)".
    if (ParseNumber(entry, asValue))
      for (size_t i = 0; i < p->options.size(); ++i)
        if (p->options[i].value == static_cast<float>(asValue)) {
          error += " (" + entry + " is the value of entry " + std::to_string(i) + ")";
          break;
        }
    return Status::Failed(StatusKind::kBadValue, error);
  }
  // The colour form applies only on the red of an RGB run, and only when the value has a comma or
  // starts with '#'; a plain number sets red alone.
  if (IsColourStart(panel, *p) && (value.find(',') != std::string::npos || value.rfind('#', 0) == 0)) {
    float rgb[3];
    std::string why;
    if (!ParseColour(value, rgb, why)) return Status::Failed(StatusKind::kBadValue, quoted + " " + why);
    for (int c = 0; c < 3; ++c) {
      ParameterAction channel = action;
      // Green and blue are set at the two indexes after red's; any alpha is left untouched.
      channel.index = p->index + static_cast<uint32_t>(c);
      channel.value = rgb[c];
      actions.push_back(channel);
    }
    return Status();
  }
  double number = 0.0;
  // The range text is built once and shared by the three number errors below.
  const std::string range = Number(p->minimum) + " to " + Number(p->maximum);
  if (!ParseNumber(value, number)) {
    const char* orColour = IsColourStart(panel, *p) ? " (or a colour r,g,b or #rrggbb)" : "";
    return Status::Failed(StatusKind::kBadValue,
                          quoted + " wants a number from " + range + orColour + ", got \"" + value + "\"");
  }
  // Fractions are refused for integer parameters: "2.5" truncates to 2, which differs from 2.5.
  if (p->type == FF_TYPE_INTEGER && number != static_cast<double>(static_cast<long long>(number)))
    return Status::Failed(StatusKind::kBadValue,
                          quoted + " wants a whole number from " + range + ", got \"" + value + "\"");
  // Both ends are inclusive, and nothing is clamped.
  if (number < p->minimum || number > p->maximum)
    return Status::Failed(StatusKind::kBadValue, quoted + " is " + range + "; " + value + " is outside it");
  action.value = static_cast<float>(number);
  actions.push_back(action);
  return Status();
}

}  // namespace host
