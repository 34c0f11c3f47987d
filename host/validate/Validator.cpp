/*
 * Runs the chosen tests on one plugin. Names in only and skip are checked against the test table,
 * and a preflight then loads the plugin and reads its id, name and type. After that each test
 * runs, in a child process or in this one, with its own GL context and its own load of the plugin.
 * Tests report through Sink lines tagged by one character, and a Collector folds those into the
 * test's Outcome and the shared Report. Ended turns the way the child ended, together with the
 * collected flags, into a status, and ReportJson writes the finished Report with its own string
 * escaping.
 */
#include "validate/Validator.h"

#include <chrono>
#include <cstdio>

#include "ffglhost/HeadlessContext.h"
#include "ffglhost/HostGlFunctions.h"
#include "validate/Isolation.h"
#include "validate/Tests.h"

namespace validate {

namespace {

// The plugin's log goes to standard error, which a child hands back for a crash's report.
void FFGL_CALL LogToStandardError(char* message) {
  // A null message is dropped rather than printed.
  if (message != nullptr) std::fprintf(stderr, "%s\n", message);
}

class Collector : public Sink {
 public:
  Collector(Outcome& outcome, Report& report) : outcome_(outcome), report_(report) {}
  void Line(char kind, const std::string& text) override {
    switch (kind) {
      case 'F':
        // Ended reads failed, warned and skipped after the test, with failure taking precedence
        // over skip and skip over warning.
        failed = true;
        Detail(text);
        break;
      case 'W':
        warned = true;
        Detail("warning: " + text);
        break;
      case 'S':
        skipped = true;
        outcome_.details.push_back(text);
        break;
      case 'I': outcome_.details.push_back(text); break;
      // Only the latest step is kept; Ended names it when a child crashes or times out.
      case 'C': step = text; break;
      case 'R':
        // Every test reports a renderer, but only the first one reaches the report.
        if (report_.renderer.empty()) report_.renderer = text;
        break;
      case 'P': {
        // Needs two tabs: "id\tname\ttype" splits at the first and second tab, so any further tab
        // stays in pluginType. A line with fewer tabs changes nothing.
        const size_t a = text.find('\t'), b = text.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) break;
        report_.pluginId = text.substr(0, a);
        report_.pluginName = text.substr(a + 1, b - a - 1);
        report_.pluginType = text.substr(b + 1);
        break;
      }
      default: break;
    }
  }
  bool failed = false, warned = false, skipped = false;
  std::string step;

 private:
  // A finding made again (the same fault on every frame) is one line with its count.
  void Detail(const std::string& text) {
    // A repeat rewrites its first detail line in place, so the third arrival of a text reads "text
    // (3 times)". Warnings arrive already prefixed, so they never merge with a failure of the same
    // text.
    for (size_t i = 0; i < texts_.size(); ++i)
      if (texts_[i].first == text) {
        outcome_.details[texts_[i].second] = text + " (" + std::to_string(++repeats_[i]) + " times)";
        return;
      }
    // Past a screenful, the count of further findings says enough.
    constexpr size_t kMostDetails = 12;
    // After 12 distinct findings, new ones only raise the count on one trailing "... and N more
    // findings" line; repeats of the first 12 are still counted in place.
    if (texts_.size() >= kMostDetails) {
      const std::string more = "... and " + std::to_string(++more_) + " more findings";
      if (more_ == 1) {
        outcome_.details.push_back(more);
      } else {
        outcome_.details.back() = more;
      }
      return;
    }
    // The detail is kept by index, since push_back may move the vector's strings.
    texts_.emplace_back(text, outcome_.details.size());
    repeats_.push_back(1);
    outcome_.details.push_back(text);
  }
  int more_ = 0;
  std::vector<std::pair<std::string, size_t>> texts_;
  std::vector<int> repeats_;

  Outcome& outcome_;
  Report& report_;
};

// Passed to RunTest as a void* context; both pointers refer to Validate's objects.
struct TestRun {
  const TestEntry* entry;
  const Options* options;
};

void RunTest(void* context, Sink& sink) {
  const TestRun& run = *static_cast<const TestRun*>(context);
  host::HeadlessContext gl;
  // Each test gets its own OpenGL 4.1 core context, and a context that cannot be made counts as a
  // failure.
  if (!gl.Create(4, 1)) {
    sink.Line('F', "no OpenGL 4.1 core context: " + gl.Error());
    return;
  }
  sink.Line('R', reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  host::PluginHost plugin;
  {
    Check check(sink, plugin, *run.options);
    // Unless a test loads the plugin itself, it is loaded, its facts are read, FF_INITIALISE_V2 is
    // called, and its facts are read again; the result of the second read is not checked.
    if (!run.entry->loadsItself) {
      if (!plugin.Load(run.options->pluginPath)) {
        check.Fail(plugin.Error());
        return;
      }
      plugin.SetLogCallback(LogToStandardError);
      if (!check.ReadFacts()) return;
      if (!plugin.Initialise()) {
        check.Fail("FF_INITIALISE_V2 failed");
        return;
      }
      check.ReadFacts();
    }
    run.entry->run(check);
  }  // the check's GL objects go while the context is current
  // Deinitialise runs only when a plugin is loaded at this point; Unload runs in either case.
  if (plugin.Loaded()) plugin.Deinitialise();
  plugin.Unload();
}

// Uses its own host and sends one P line, or an F line whose text Validate turns into the
// kNotAPlugin error.
void Preflight(void* context, Sink& sink) {
  const Options& options = *static_cast<const Options*>(context);
  host::PluginHost plugin;
  if (!plugin.Load(options.pluginPath)) {
    sink.Line('F', plugin.Error());
    return;
  }
  host::PluginDescription info;
  if (!plugin.GetInfo(info)) {
    sink.Line('F', options.pluginPath + " answers no FFGL plugin information (code 0)");
    return;
  }
  sink.Line('P', info.id + "\t" + info.name + "\t" + host::PluginTypeName(info.type));
}

void Ended(Outcome& outcome, const ChildEnd& end, const Collector& collected) {
  // A crash or timeout overrides anything the collector saw; otherwise the status stays kPassed
  // unless a flag is set.
  if (end.kind != ChildEnd::kExited) {
    outcome.status = end.kind == ChildEnd::kTimedOut ? Status::kTimedOut : Status::kCrashed;
    outcome.details.push_back((end.kind == ChildEnd::kTimedOut ? "timed out: " : "crashed: ") + end.how +
                              (collected.step.empty() ? "" : " during " + collected.step));
    if (!end.log.empty()) {
      std::string log = "last log lines:";
      // All log lines form one detail, each on its own indented line.
      for (const std::string& line : end.log) log += "\n  " + line;
      outcome.details.push_back(log);
    }
  } else if (collected.failed) {
    outcome.status = Status::kFailed;
  } else if (collected.skipped) {
    outcome.status = Status::kSkipped;
  } else if (collected.warned) {
    outcome.status = Status::kWarning;
  }
}

void JsonString(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (ch < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", ch);
          out += code;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  out += '"';
}

}  // namespace

const char* StatusName(Status status) {
  switch (status) {
    case Status::kPassed: return "passed";
    case Status::kFailed: return "failed";
    case Status::kCrashed: return "crashed";
    case Status::kTimedOut: return "timed-out";
    case Status::kSkipped: return "skipped";
    case Status::kWarning: return "warning";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

int Report::Count(Status status) const {
  int n = 0;
  for (const Outcome& o : tests) n += o.status == status ? 1 : 0;
  return n;
}

// "gl" matches "gl" and "gl.state", but not "glx.state".
bool Matches(const std::string& name, const std::vector<std::string>& patterns) {
  for (const std::string& p : patterns)
    if (name == p || (name.size() > p.size() && name.compare(0, p.size(), p) == 0 && name[p.size()] == '.'))
      return true;
  return false;
}

RunResult Validate(const Options& options, Report& report, std::string& error, void (*progress)(const Outcome&, void*),
                   void* progressContext) {
  // Every pattern is checked before anything loads; one unknown name stops the whole run.
  for (const auto* list : {&options.only, &options.skip})
    for (const std::string& pattern : *list) {
      bool known = false;
      for (const TestEntry& t : Tests()) known = known || Matches(t.name, {pattern});
      if (!known) {
        error = "no test or group is named \"" + pattern + "\"";
        return RunResult::kUnknownName;
      }
    }
  report.pluginPath = options.pluginPath;
  report.strictness = options.strictness;
  report.seed = options.seed;
  // Tests share this process when it is asked for or when children are unavailable.
  report.isolated = !options.inProcess && ChildrenAvailable();

  Outcome preflight;
  Collector collectedPreflight(preflight, report);
  // The const_cast only fits the void* signature; Preflight reads the options as const.
  void* preflightContext = const_cast<Options*>(&options);
  ChildEnd preflightEnd;
  if (report.isolated) {
    // The preflight has 60 seconds, whatever timeoutSeconds says.
    preflightEnd = RunInChild(Preflight, preflightContext, collectedPreflight, 60.0);
  } else {
    Preflight(preflightContext, collectedPreflight);
  }
  if (preflightEnd.kind != ChildEnd::kExited || collectedPreflight.failed) {
    // A crash while loading is reported first, then the failure's own text, then a generic message
    // when there is no text.
    error = preflightEnd.kind != ChildEnd::kExited ? options.pluginPath + " crashed while loading: " + preflightEnd.how
            : preflight.details.empty()            ? options.pluginPath + " is not an FFGL plugin"
                                                   : preflight.details.front();
    return RunResult::kNotAPlugin;
  }

  for (const TestEntry& entry : Tests()) {
    if (!options.only.empty() && !Matches(entry.name, options.only)) continue;
    if (Matches(entry.name, options.skip)) continue;
    Outcome outcome;
    outcome.name = entry.name;
    outcome.level = entry.level;
    outcome.description = entry.description;
    // A test named by --only runs whatever its level.
    if (entry.level > options.strictness && options.only.empty()) {
      // Tests skipped by level still appear in the report, with the level they need.
      outcome.status = Status::kSkipped;
      outcome.details.push_back("runs at strictness " + std::to_string(entry.level) + " and above");
    } else {
      Collector collected(outcome, report);
      TestRun run{&entry, &options};
      const auto start = std::chrono::steady_clock::now();
      ChildEnd end;
      if (report.isolated) {
        end = RunInChild(RunTest, &run, collected, options.timeoutSeconds);
      } else {
        RunTest(&run, collected);
      }
      // When isolated, the time includes starting the child.
      outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      Ended(outcome, end, collected);
    }
    report.tests.push_back(outcome);
    if (progress != nullptr) progress(report.tests.back(), progressContext);
  }
  // Skipped and warning outcomes do not make the run fail.
  const bool bad = report.Count(Status::kFailed) + report.Count(Status::kCrashed) + report.Count(Status::kTimedOut) > 0;
  return bad ? RunResult::kSomeFailed : RunResult::kNothingFailed;
}

std::string ReportJson(const Report& report, const std::string& toolVersion) {
  std::string j = "{\n  \"tool\": \"qorfx validate\",\n  \"version\": ";
  JsonString(j, toolVersion);
  j += ",\n  \"renderer\": ";
  JsonString(j, report.renderer);
  j += ",\n  \"plugin\": {\"path\": ";
  JsonString(j, report.pluginPath);
  j += ", \"id\": ";
  JsonString(j, report.pluginId);
  j += ", \"name\": ";
  JsonString(j, report.pluginName);
  j += ", \"type\": ";
  JsonString(j, report.pluginType);
  j += "},\n  \"strictness\": " + std::to_string(report.strictness) + ",\n  \"seed\": " + std::to_string(report.seed) +
       ",\n  \"isolated\": " + (report.isolated ? "true" : "false") + ",\n  \"tests\": [";
  for (size_t i = 0; i < report.tests.size(); ++i) {
    const Outcome& o = report.tests[i];
    // The comma comes before every test except the first, so no trailing comma is written.
    j += i ? ",\n    {\"name\": " : "\n    {\"name\": ";
    JsonString(j, o.name);
    j += ", \"level\": " + std::to_string(o.level) + ", \"status\": ";
    JsonString(j, StatusName(o.status));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", o.seconds);
    j += std::string(", \"seconds\": ") + seconds + ", \"description\": ";
    JsonString(j, o.description);
    j += ", \"details\": [";
    for (size_t d = 0; d < o.details.size(); ++d) {
      if (d) j += ", ";
      JsonString(j, o.details[d]);
    }
    j += "]}";
  }
  j += "\n  ],\n  \"summary\": {";
  const Status all[] = {Status::kPassed,   Status::kFailed,  Status::kCrashed,
                        Status::kTimedOut, Status::kSkipped, Status::kWarning};
  // 6 is the number of entries in `all`.
  for (size_t i = 0; i < 6; ++i) {
    j += i ? ", " : "";
    JsonString(j, StatusName(all[i]));
    j += ": " + std::to_string(report.Count(all[i]));
  }
  j += "}\n}\n";
  return j;
}

}  // namespace validate
