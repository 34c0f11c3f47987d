// GPU cost of each pass of the effect, of the whole frame and of a pass-through copy, for two
// builds of the plugin side by side (before and after a change), plus the CPU time spent inside
// one ProcessOpenGL call. Writes BENCHMARKS.md, the data and a gnuplot plot.
//
// The plugin is not changed for this: the program exports its own glDrawArrays, which the
// dynamic linker binds the plugin's calls to (plugins are loaded with the default binding here,
// not their own symbols first as qorfx loads them), and brackets each of the plugin's draws with a
// GL_TIME_ELAPSED query. Every pass draws one full-screen triangle, so the draws are the passes
// in pipeline order; the span between the matte draw and the wake draw is the matte's mip chain.
// Builds draw five passes, six where the field takes the noise pass, four from before the warp
// pass: each instance's draws are counted. A build whose composite draws tiles (with
// glDrawArraysInstanced, which the hook does not see) draws its tile mask last with glDrawArrays:
// the tiles fall into that draw's gap, so its segment is the composite, its mask included. The
// same holds for a field drawn in tiles after its own tile mask: that segment is the field.
// Whole-frame and CPU figures come from other frames, with no query inside the plugin's call.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ffglhost/DynamicLibrary.h"
#include "ffglhost/EffectSession.h"
#include "performer/Performer.h"

namespace {

// ---- the draw hook ---------------------------------------------------------------------------

// Segments of one timed frame: draw 0, gap 0, draw 1, gap 1, ... (the last gap ends when the
// plugin returns).
constexpr int kMaxSegments = 16;
struct DrawTiming {
  bool active = false;
  int segments = 0;
  bool gapOpen = false;
  GLuint queries[kMaxSegments] = {};
  // CPU time of the whole process (llvmpipe's rasteriser threads included) at the ends of each
  // segment, with the GL finished there: a software rasteriser's cost that other jobs on the
  // machine disturb far less than elapsed time.
  double cpuMs[kMaxSegments + 1] = {};
};
DrawTiming* gTiming = nullptr;

using DrawArraysFn = void (*)(GLenum, GLint, GLsizei);

DrawArraysFn RealDrawArrays() {
  static const DrawArraysFn real = reinterpret_cast<DrawArraysFn>(dlsym(RTLD_NEXT, "glDrawArrays"));
  return real;
}

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

void CloseGap(DrawTiming& t) {
  if (t.gapOpen) glEndQuery(GL_TIME_ELAPSED);
  t.gapOpen = false;
}

}  // namespace

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  DrawTiming* t = gTiming;
  if (t == nullptr || !t->active || t->segments + 2 > kMaxSegments) {
    RealDrawArrays()(mode, first, count);
    return;
  }
  glFinish();
  t->cpuMs[t->segments] = ProcessCpuMs();
  CloseGap(*t);
  glBeginQuery(GL_TIME_ELAPSED, t->queries[t->segments++]);
  RealDrawArrays()(mode, first, count);
  glEndQuery(GL_TIME_ELAPSED);
  glFinish();
  t->cpuMs[t->segments] = ProcessCpuMs();
  glBeginQuery(GL_TIME_ELAPSED, t->queries[t->segments++]);
  t->gapOpen = true;
}

namespace {

// ---- measurement -------------------------------------------------------------------------------

const char* const kQualityNames[3] = {"Auto", "Low", "High"};
constexpr int kPasses = 6;
const char* const kPassNames[kPasses] = {"matte", "wake", "warp", "noise", "field", "composite"};
constexpr int kWarp = 2, kNoise = 3, kField = 4;

// The pass a build's draw stands for: five draws have no noise pass, four no warp either.
int PassOfDraw(int draws, int draw) {
  if (draws == kPasses) return draw;
  if (draws == kPasses - 1) return draw < kNoise ? draw : draw + 1;
  return draw < kWarp ? draw : draw + 2;
}

struct Size {
  int width, height;
};

// A pass the build does not draw keeps no samples.
struct Samples {
  std::vector<double> pass[kPasses];     // ms
  std::vector<double> passCpu[kPasses];  // ms of process CPU
  std::vector<double> frameCpu;          // ms of process CPU
  std::vector<double> frame;             // ms, GPU
  std::vector<double> cpuWall;           // us inside ProcessOpenGL
  std::vector<double> cpuThread;         // us of this thread's CPU inside ProcessOpenGL
};

// NaN for no samples: the pass does not exist in that build.
double Median(std::vector<double> v) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double ThreadCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec * 1e-3;
}

double QueryMs(GLuint q) {
  GLuint64 ns = 0;
  glGetQueryObjectui64v(q, GL_QUERY_RESULT, &ns);
  return static_cast<double>(ns) * 1e-6;
}

// One plugin instance at one size and quality, fed two performer poses in turn so the wake
// keeps moving and water stays in the picture.
struct Instance {
  std::string label;
  int quality = 0;
  host::EffectSession session;
  host::HostTexture poses[2];
  int frame = 0;
  int draws = 0;  // found in the first timed frame
  DrawTiming timing;
  GLuint frameQuery = 0;
  Samples samples;

  bool Step() { return session.Process(poses[frame++ % 2]); }

  bool WarmUp(int frames) {
    session.MakeCurrent();
    for (int i = 0; i < frames; ++i)
      if (!Step()) return false;
    glFinish();
    return true;
  }

  // One frame with a query per draw and per gap, then one frame timed whole.
  bool Measure() {
    session.MakeCurrent();
    DrawTiming fresh{};
    std::copy(std::begin(timing.queries), std::end(timing.queries), fresh.queries);
    fresh.active = true;
    timing = fresh;
    gTiming = &timing;
    glFinish();
    const bool ok = Step();
    glFinish();
    timing.cpuMs[timing.segments] = ProcessCpuMs();
    CloseGap(timing);
    timing.active = false;
    gTiming = nullptr;
    if (!ok) return false;
    const int found = timing.segments / 2;
    if (found < kPasses - 2 || found > kPasses) {
      std::fprintf(stderr, "%s: %d timed segments, expected %d to %d\n", label.c_str(), timing.segments,
                   2 * (kPasses - 2), 2 * kPasses);
      return false;
    }
    if (draws != 0 && found != draws) {
      std::fprintf(stderr, "%s: %d draws in a frame, %d in an earlier one\n", label.c_str(), found, draws);
      return false;
    }
    draws = found;
    // Each pass is its draw and the gap up to the next draw (the matte's mip chain is in its gap).
    for (int d = 0; d < draws; ++d) {
      const int p = PassOfDraw(draws, d);
      samples.pass[p].push_back(QueryMs(timing.queries[2 * d]) + QueryMs(timing.queries[2 * d + 1]));
      samples.passCpu[p].push_back(timing.cpuMs[2 * d + 2] - timing.cpuMs[2 * d]);
    }

    glFinish();
    const double frameCpu0 = ProcessCpuMs();
    glBeginQuery(GL_TIME_ELAPSED, frameQuery);
    const double wall0 =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const double cpu0 = ThreadCpuMicros();
    const bool ok2 = Step();
    const double cpu1 = ThreadCpuMicros();
    const double wall1 =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
    glEndQuery(GL_TIME_ELAPSED);
    glFinish();
    samples.frameCpu.push_back(ProcessCpuMs() - frameCpu0);
    samples.frame.push_back(QueryMs(frameQuery));
    samples.cpuWall.push_back(wall1 - wall0);
    samples.cpuThread.push_back(cpu1 - cpu0);
    return ok2;
  }

  void Close() {
    session.MakeCurrent();
    glDeleteQueries(kMaxSegments, timing.queries);
    glDeleteQueries(1, &frameQuery);
    poses[0].Release();
    poses[1].Release();
    session.Close();
  }
};

constexpr int kCopiesPerRound = 5;

// A full-screen pass copying the input picture into the host framebuffer: the unit of cost.
// llvmpipe's GL_TIME_ELAPSED comes out far too short, and erratic, for a draw this light, so the
// copy is timed by the clock between a glFinish before its draw and one after it; for the
// plugin's heavier draws, bracketed the same way in the hook, the query and that clock agree.
struct PassThrough {
  GLuint program = 0, vao = 0;
  std::vector<double> ms;

  bool Build() {
    const char* vs =
        "#version 410 core\nout vec2 vUV;\nvoid main() {\n"
        "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
        "  vUV = p;\n  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n}\n";
    const char* fs =
        "#version 410 core\nin vec2 vUV;\nout vec4 fragColor;\nuniform sampler2D uIn;\n"
        "void main() { fragColor = texture(uIn, vUV); }\n";
    auto compile = [](GLenum type, const char* src) {
      const GLuint s = glCreateShader(type);
      glShaderSource(s, 1, &src, nullptr);
      glCompileShader(s);
      return s;
    };
    const GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glGenVertexArrays(1, &vao);
    return linked == GL_TRUE;
  }

  // The first copy, untimed: it is the draw that compiles the shaders for the rasteriser.
  void WarmUp(const host::EffectSession& session, const host::HostTexture& input) { Draw(session, input); }

  void Measure(const host::EffectSession& session, const host::HostTexture& input) {
    ms.push_back(Draw(session, input));
  }

  void Release() {
    glDeleteProgram(program);
    glDeleteVertexArrays(1, &vao);
  }

  // ms from the draw call to the end of its rasterisation, which llvmpipe defers.
  double Draw(const host::EffectSession& session, const host::HostTexture& input) {
    const host::HostFramebuffer& out = session.Output();
    glBindFramebuffer(GL_FRAMEBUFFER, out.framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(out.width), static_cast<GLsizei>(out.height));
    glDisable(GL_BLEND);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, input.name);
    glUniform1i(glGetUniformLocation(program, "uIn"), 0);
    glBindVertexArray(vao);
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    glBindVertexArray(0);
    glUseProgram(0);
    return elapsed;
  }
};

// A pass the build does not draw is NaN.
struct Result {
  Size size;
  int quality;
  bool after;
  double pass[kPasses], frame, cpuWall, cpuThread;
  double passCpu[kPasses], frameCpu;
  double passThrough;
};

// The warp and the noise only feed the field: together they are the water field, a build without
// one of them spending nothing on it.
double WaterField(const double (&pass)[kPasses]) {
  return (std::isnan(pass[kWarp]) ? 0.0 : pass[kWarp]) + (std::isnan(pass[kNoise]) ? 0.0 : pass[kNoise]) + pass[kField];
}

std::string Renderer() {
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(r ? r : "?") + ", OpenGL " + (v ? v : "?");
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

std::string Fmt(const char* format, double v) {
  if (std::isnan(v)) return "—";
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Milliseconds and their ratio to the pass-through.
std::string MsAndRatio(double ms, double passThrough) {
  if (std::isnan(ms)) return "—";
  return Fmt("%.1f", ms) + " (" + Fmt("%.1f", ms / passThrough) + "×pt)";
}

// gnuplot is run without a shell, in the output folder, on the script written there.
bool RunGnuplot(const std::string& dir, const std::string& script) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: qorfx_pass_bench --before PLUGIN [--after PLUGIN] [--out DIR] [--rounds N] [--warmup N]\n"
               "                        [--size WxH ...]  (default 1280x720, 1920x1080, 3840x2160)\n"
               "  writes DIR/BENCHMARKS.md, DIR/pass-cost.dat, DIR/pass-cost.gp and DIR/pass-cost.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string before, after = QORFX_PLUGIN_PATH, out = ".";
  std::vector<Size> sizes;
  int rounds = 7, warmup = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    if (a == "--before")
      before = argv[++i];
    else if (a == "--after")
      after = argv[++i];
    else if (a == "--out")
      out = argv[++i];
    else if (a == "--rounds")
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--warmup")
      warmup = std::max(3, std::atoi(argv[++i]));
    else if (a == "--size") {
      Size s{};
      if (std::sscanf(argv[++i], "%dx%d", &s.width, &s.height) != 2 || s.width < 16 || s.height < 16) return Usage();
      sizes.push_back(s);
    } else
      return Usage();
  }
  if (before.empty()) return Usage();
  setenv("FXQOR_FIXED_DT", "0.0333333333333", 1);
  host::LetProgramSymbolsComeFirst();
  if (RealDrawArrays() == nullptr) {
    std::fprintf(stderr, "glDrawArrays of the GL library not found\n");
    return 1;
  }

  if (sizes.empty()) sizes = {{1280, 720}, {1920, 1080}, {3840, 2160}};
  // Two poses a third of a second apart in the walk: the figure moves between every frame.
  const double poseTimes[2] = {1.0, 1.33};
  std::vector<Result> results;
  std::string renderer;

  for (const Size size : sizes) {
    // Rgba8 uploads take bytes.
    std::vector<unsigned char> bytes[2];
    for (int k = 0; k < 2; ++k) {
      std::vector<float> pixels;
      if (!host::RenderPerformer(poseTimes[k], size.width, size.height, pixels)) return 1;
      bytes[k].resize(pixels.size());
      for (size_t j = 0; j < pixels.size(); ++j)
        bytes[k][j] = static_cast<unsigned char>(std::lround(std::clamp(pixels[j], 0.0f, 1.0f) * 255.0f));
    }
    std::vector<std::unique_ptr<Instance>> instances;
    for (int side = 0; side < 2; ++side)
      for (int q = 0; q < 3; ++q) {
        auto inst = std::make_unique<Instance>();
        inst->label = std::string(side ? "after " : "before ") + std::to_string(size.width) + "x" +
                      std::to_string(size.height) + " " + kQualityNames[q];
        inst->quality = q;
        host::SessionOptions options;
        options.pluginPath = side ? after : before;
        options.width = size.width;
        options.height = size.height;
        if (!inst->session.Open(options) || !inst->session.Set("Quality", static_cast<float>(q))) {
          std::fprintf(stderr, "%s: %s\n", inst->label.c_str(), inst->session.Error().c_str());
          return 1;
        }
        for (int k = 0; k < 2; ++k)
          if (!host::UploadTexture(inst->poses[k], host::PixelFormat::Rgba8, size.width, size.height, bytes[k].data()))
            return 1;
        glGenQueries(kMaxSegments, inst->timing.queries);
        glGenQueries(1, &inst->frameQuery);
        if (renderer.empty()) renderer = Renderer();
        instances.push_back(std::move(inst));
      }
    for (auto& inst : instances)
      if (!inst->WarmUp(warmup)) return 1;

    PassThrough copy;
    instances.back()->session.MakeCurrent();
    if (!copy.Build()) return 1;
    copy.WarmUp(instances.back()->session, instances.back()->poses[0]);
    for (int r = 0; r < rounds; ++r) {
      // Interleaved: before and after of each quality one after the other, order alternating.
      for (int q = 0; q < 3; ++q)
        for (int k = 0; k < 2; ++k) {
          const int side = (r + q + k) % 2;
          Instance& inst = *instances[side * 3 + q];
          if (!inst.Measure()) return 1;
        }
      // A few copies a round: one copy's clock carries more scatter than the plugin's passes do.
      instances.back()->session.MakeCurrent();
      for (int c = 0; c < kCopiesPerRound; ++c) copy.Measure(instances.back()->session, instances.back()->poses[0]);
      std::fprintf(stderr, "%dx%d round %d/%d\n", size.width, size.height, r + 1, rounds);
    }
    const double passThrough = Median(copy.ms);
    copy.Release();
    for (auto& inst : instances) {
      Result res{};
      res.size = size;
      res.quality = inst->quality;
      res.after = inst->label.rfind("after", 0) == 0;
      for (int p = 0; p < kPasses; ++p) res.pass[p] = Median(inst->samples.pass[p]);
      res.frame = Median(inst->samples.frame);
      for (int p = 0; p < kPasses; ++p) res.passCpu[p] = Median(inst->samples.passCpu[p]);
      res.frameCpu = Median(inst->samples.frameCpu);
      res.cpuWall = Median(inst->samples.cpuWall);
      res.cpuThread = Median(inst->samples.cpuThread);
      res.passThrough = passThrough;
      results.push_back(res);
      inst->Close();
    }
  }

  // ---- report ----
  auto find = [&](Size s, int q, bool a) -> const Result& {
    for (const Result& r : results)
      if (r.size.width == s.width && r.quality == q && r.after == a) return r;
    return results.front();
  };
  std::ostringstream md;
  utsname un{};
  uname(&un);
  const time_t now = time(nullptr);
  char date[32];
  strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", gmtime(&now));
  md << "# Benchmarks\n\n"
     << "Written by `qorfx_pass_bench` (bench/passes/PassBench.cpp) on " << date << ".\n\n"
     << "- Machine: " << CpuModel() << ", " << sysconf(_SC_NPROCESSORS_ONLN) << " cores online, " << un.sysname << " "
     << un.release << "; the cores were shared with other jobs while it ran.\n"
     << "- GL renderer: " << renderer << ".\n"
     << "- Input: the built-in performer, two poses a third of a second apart fed in turn (the figure moves every "
        "frame), "
     << warmup << " warm-up frames so the water is up, fixed step 1/30 s. " << rounds
     << " rounds; in each, every instance renders one frame timed per pass and one timed whole, before and after "
        "interleaved. Figures are medians.\n"
     << "- Pass times: a GL_TIME_ELAPSED query around each of the plugin's draws (the bench's own glDrawArrays, which "
        "the plugin's calls bind to); the matte includes its mip chain. Frame: one query around the whole "
        "ProcessOpenGL call in a frame with no other query. Pass-through: one full-screen draw copying the input "
        "into the host framebuffer at the output size, timed by the clock between glFinish calls on either side "
        "(llvmpipe's query is far too short for so light a draw), "
     << kCopiesPerRound << " copies a round, the median of all; `×pt` is a cost divided by it.\n"
     << "- CPU: inside one ProcessOpenGL call, without glFinish; *thread* is the calling thread's CPU time, *wall* "
        "includes llvmpipe waiting for its own earlier passes when a pass samples a texture the previous one drew.\n\n"
     << "These figures come from Mesa's llvmpipe, a CPU rasteriser: they carry over to a GPU only as proportions "
        "(between passes, sizes and builds), not as times.\n\n";

  // Pass columns in pipeline order, the water field (warp + noise + field) after the field.
  std::string passHeader;
  for (int p = 0; p < kPasses; ++p) {
    passHeader += std::string("| ") + kPassNames[p] + " ";
    if (p == kField) passHeader += "| water field (warp + noise + field) ";
  }
  passHeader += "|";
  md << "## GPU time per pass, ms (and as a ratio to the pass-through)\n\n"
     << "| output | Quality | build " << passHeader << " frame | pass-through |\n"
     << "|---|---|---|---|---|---|---|---|---|---|---|\n";
  // One row per size, quality and build: the row's label, then `cells` writes the rest.
  auto eachRow = [&](const auto& cells) {
    for (const Size s : sizes)
      for (int q = 0; q < 3; ++q)
        for (int a = 0; a < 2; ++a) {
          md << "| " << s.width << "×" << s.height << " | " << kQualityNames[q] << " | " << (a ? "after" : "before");
          cells(find(s, q, a != 0));
        }
  };
  eachRow([&](const Result& r) {
    for (int p = 0; p < kPasses; ++p) {
      md << " | " << MsAndRatio(r.pass[p], r.passThrough);
      if (p == kField) md << " | " << MsAndRatio(WaterField(r.pass), r.passThrough);
    }
    md << " | " << MsAndRatio(r.frame, r.passThrough) << " | " << Fmt("%.2f", r.passThrough) << " |\n";
  });

  md << "\n## Rasteriser CPU time per pass, ms (process CPU with the GL finished at each end)\n\n"
     << "| output | Quality | build " << passHeader << " frame |\n"
     << "|---|---|---|---|---|---|---|---|---|---|\n";
  eachRow([&](const Result& r) {
    for (int p = 0; p < kPasses; ++p) {
      md << " | " << Fmt("%.1f", r.passCpu[p]);
      if (p == kField) md << " | " << Fmt("%.1f", WaterField(r.passCpu));
    }
    md << " | " << Fmt("%.1f", r.frameCpu) << " |\n";
  });

  md << "\n## After against before (same run)\n\n"
     << "The water field is the warp, the noise and the field together (the warp and the noise pass only "
        "feed the field); a build or size without one of them counts the others. The noise pass is drawn for "
        "fields of 1000 lines and more only.\n\n"
     << "| output | Quality | water field speed-up (GPU time) | water field speed-up (CPU time) "
        "| frame after / before (GPU time) | frame after / before (CPU time) |\n|---|---|---|---|---|---|\n";
  for (const Size s : sizes)
    for (int q = 0; q < 3; ++q) {
      const Result& b = find(s, q, false);
      const Result& a = find(s, q, true);
      md << "| " << s.width << "×" << s.height << " | " << kQualityNames[q] << " | "
         << Fmt("%.2f", WaterField(b.pass) / WaterField(a.pass)) << "× | "
         << Fmt("%.2f", WaterField(b.passCpu) / WaterField(a.passCpu)) << "× | " << Fmt("%.2f", a.frame / b.frame)
         << " | " << Fmt("%.2f", a.frameCpu / b.frameCpu) << " |\n";
    }
  if (sizes.size() == 3) {
    const Result& a4 = find(sizes[2], 0, true);
    const Result& a2 = find(sizes[1], 0, true);
    const Result& b4 = find(sizes[2], 0, false);
    const Result& b2 = find(sizes[1], 0, false);
    md << "\n3840×2160 \"Auto\" against 1920×1080 \"Auto\": " << Fmt("%.2f", a4.frame / a2.frame) << "× after, "
       << Fmt("%.2f", b4.frame / b2.frame) << "× before (GPU time); " << Fmt("%.2f", a4.frameCpu / a2.frameCpu)
       << "× after, " << Fmt("%.2f", b4.frameCpu / b2.frameCpu) << "× before (CPU time).\n";
  }

  md << "\n## CPU inside ProcessOpenGL, µs (thread CPU / wall)\n\n"
     << "| output | Quality | before | after |\n|---|---|---|---|\n";
  for (const Size s : sizes)
    for (int q = 0; q < 3; ++q) {
      const Result& b = find(s, q, false);
      const Result& a = find(s, q, true);
      md << "| " << s.width << "×" << s.height << " | " << kQualityNames[q] << " | " << Fmt("%.0f", b.cpuThread)
         << " / " << Fmt("%.0f", b.cpuWall) << " | " << Fmt("%.0f", a.cpuThread) << " / " << Fmt("%.0f", a.cpuWall)
         << " |\n";
    }

  md << "\n## Cost per pass against output pixels (\"Auto\")\n\n![cost per pass](pass-cost.png)\n\n"
     << "Solid lines after, dashed before; the data is in `pass-cost.dat`.\n";

  std::ofstream(out + "/BENCHMARKS.md") << md.str();
  {
    std::ofstream dat(out + "/pass-cost.dat");
    dat << "# quality build pixels matte wake warp noise field composite frame passthrough (ms; NaN: no such "
           "pass)\n";
    for (int q = 0; q < 3; ++q)
      for (int a = 0; a < 2; ++a) {
        dat << "# " << kQualityNames[q] << " " << (a ? "after" : "before") << "\n";
        for (const Size s : sizes) {
          const Result& r = find(s, q, a != 0);
          dat << q << " " << a << " " << static_cast<double>(s.width) * s.height;
          for (int p = 0; p < kPasses; ++p)
            if (std::isnan(r.pass[p]))
              dat << " NaN";
            else
              dat << " " << r.pass[p];
          dat << " " << r.frame << " " << r.passThrough << "\n";
        }
        dat << "\n\n";
      }
  }
  {
    // Data blocks: index 0 Auto before, 1 Auto after. A pass is drawn only if the build has it.
    bool has[kPasses][2] = {};
    for (const Result& r : results)
      for (int p = 0; p < kPasses; ++p)
        if (r.quality == 0 && !std::isnan(r.pass[p])) has[p][r.after] = true;
    std::ofstream gp(out + "/pass-cost.gp");
    gp << "set terminal pngcairo size 900,600 noenhanced\n"
          "set output 'pass-cost.png'\n"
          "set title 'GPU time per pass, Quality Auto (llvmpipe: proportions only)'\n"
          "set xlabel 'output pixels (millions)'\nset ylabel 'ms'\nset key left top\nset grid\n"
          "set logscale xy\n"
          "plot ";
    // Columns 4 on: the passes, the frame, the pass-through (one line: it is the same for both builds).
    constexpr int kLines = kPasses + 2;
    const char* colours[kLines] = {"#1b9e77", "#d95f02", "#66a61e", "#a6761d",
                                   "#7570b3", "#e7298a", "#000000", "#999999"};
    const char* separator = "";
    for (int c = 0; c < kLines; ++c)
      for (int a = 1; a >= 0; --a) {
        const bool passThroughLine = c == kLines - 1;
        if ((passThroughLine && a == 0) || (c < kPasses && !has[c][a])) continue;
        std::string title = c < kPasses ? kPassNames[c] : passThroughLine ? "pass-through" : "frame";
        if (!passThroughLine) title += a ? " after" : " before";
        gp << separator << "'pass-cost.dat' index " << a << " using ($3/1e6):" << (4 + c)
           << " with linespoints lw 2 dt " << (a ? 1 : 2) << " lc rgb '" << colours[c] << "' title '" << title << "'";
        separator = ", ";
      }
    gp << "\n";
  }
  if (!RunGnuplot(out, "pass-cost.gp")) std::fprintf(stderr, "gnuplot failed: no plot\n");
  std::fputs(md.str().c_str(), stdout);
  return 0;
}
