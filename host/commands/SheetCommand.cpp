/*
 * Builds one PNG grid in which each entry of one option parameter makes a row and each entry of
 * another makes a column. Each tile is the plugin run on the built-in performer from frame 0 up to
 * the chosen moment. The options and the output file are checked before the GL context opens. Each
 * tile reopens the session, sets its row and column values, replays the --at schedule with pulses
 * raised to 1 and lowered to 0 around each frame, and copies the last frame into the sheet. Labels
 * fill a left and a top margin before the PNG is written.
 */
#include "commands/SheetCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "commands/CliValues.h"
#include "commands/PluginRun.h"
#include "ffglhost/DefaultPlugin.h"
#include "ffglhost/EffectSession.h"
#include "ffglhost/HostGl.h"
#include "ffglhost/ParameterSettings.h"
#include "ffglhost/PluginTimeStep.h"
#include "ffglhost/ScheduleStage.h"
#include "ffglhost/ValueText.h"
#include "media/BitmapFont.h"
#include "media/ImageIO.h"
#include "media/OutputFiles.h"

namespace host {
namespace {

// Pixels after each tile, including the last one in each row and column.
constexpr int kGap = 2;
constexpr int kMargin = 6;
constexpr int kLabelScale = 2;
// Fills the margins and gaps, fully opaque.
constexpr float kSheetGrey = 0.12f;

int Usage(const std::string& message) { return host::Usage("sheet", message); }
int Failure(const std::string& message) { return host::Failure("sheet", message); }

}  // namespace

void SheetCommand::Register(CLI::App& app) {
  SheetOptions& o = options;
  command_ = app.add_subcommand("sheet",
                                "One labelled picture of every style under every background, at one moment "
                                "of the built-in performer");
  command_->add_option("--plugin", o.pluginPath, "Plugin library (default: the one beside qorfx)");
  command_->add_option("--out", o.out, "The picture to write: a .png file, kept if it exists unless --overwrite")
      ->capture_default_str();
  command_->add_flag("--overwrite", o.overwrite, "Replace --out if it exists");
  command_->add_option("--tile", o.tile, "Size of each tile WxH")->capture_default_str();
  // One value sets the moment; two values schedule a setting. expected(1, 2) lets both forms share
  // the option, and atGiven keeps each use as its own list.
  command_
      ->add_option("--at", o.atGiven,
                   "SECONDS: the moment of the performer, from the start of its loop (default " + o.at +
                       "); or FRAME NAME[=VALUE], as often as needed: set a parameter from that frame on, or fire "
                       "an event at it, in every tile, as render --set takes them")
      ->expected(1, 2);
  command_->add_option("--fps", o.fps, "Frames per second run up to that moment")->capture_default_str();
  command_->add_option("--rows", o.rows, "Option parameter whose entries make the rows")->capture_default_str();
  command_->add_option("--columns", o.columns, "Option parameter whose entries make the columns")
      ->capture_default_str();
}

bool SheetCommand::Parsed() const { return command_ != nullptr && command_->parsed(); }

int SheetCommand::Run() {
  const SheetOptions& o = options;
  if (!SameName(std::filesystem::path(o.out).extension().string(), ".png"))
    return Usage("--out writes a PNG, so its name must end in .png, got \"" + o.out + "\"");

  // The last one-value --at becomes the moment; with none, the default stays.
  std::string moment = o.at;
  std::vector<std::pair<long long, std::string>> planned;
  for (const std::vector<std::string>& given : o.atGiven) {
    if (given.size() == 1) {
      moment = given[0];
      continue;
    }
    long long frame = 0;
    if (!ParseWholeNumber(given[0], frame) || frame < 0)
      return Usage("--at wants seconds, or a frame from 0 and a NAME[=VALUE], got \"" + given[0] + "\"");
    planned.emplace_back(frame, given[1]);
  }
  double at = 0.0;
  // This is checked after the loop, so the moment is range-checked whichever --at supplied it.
  if (!ParseNumber(moment, at) || at < 0.0 || at > 3600.0)
    return Usage("--at wants seconds from 0 to 3600, got \"" + moment + "\"");
  double fps = 0.0;
  std::string error;
  if (!ParseFps(o.fps, fps, error)) return Usage(error);
  // As render treats its files: an existing picture is kept unless asked otherwise, and a
  // folder that cannot take it is found before the first tile.
  if (const int code = CheckOutputFile(o.out, "--out", o.overwrite, {}, error))
    return code == 2 ? Usage(error) : Failure(error);
  // The plugin is fixed to the same step the frames below advance by, before any session opens.
  const double step = PluginStep(fps);
  FixTimeStep(step);

  EffectSession session;
  if (!session.OpenContext()) return Failure(session.Error());
  int tileW = 0;
  int tileH = 0;
  const OutputLimit limit = MaxOutputSide();
  // Tile sides are capped by MaxOutputSide, so a tile too large to render is refused as bad usage.
  const Status tile = ParseSize(o.tile, limit.side, tileW, tileH);
  if (!tile.Ok()) return Usage("--tile: " + tile.message);

  SessionOptions sessionOptions;
  sessionOptions.pluginPath = o.pluginPath.empty() ? DefaultPluginPath() : o.pluginPath;
  sessionOptions.width = tileW;
  sessionOptions.height = tileH;
  // This first instance only supplies the parameter panel; each tile opens a fresh one below.
  if (!session.Open(sessionOptions)) return Failure(session.Error());
  const std::vector<ParameterInfo> panel = session.Parameters();
  const ParameterInfo* rowParam = FindParameter(panel, o.rows);
  const ParameterInfo* columnParam = FindParameter(panel, o.columns);
  // Each parameter needs at least one entry, so the grid is never empty.
  for (const auto& [p, option, name] :
       {std::tuple{rowParam, "--rows", &o.rows}, {columnParam, "--columns", &o.columns}})
    if (p == nullptr || p->type != FF_TYPE_OPTION || p->options.empty())
      return Usage(std::string(option) + " wants an option parameter of the plugin, got \"" + *name + "\"");

  const int rows = static_cast<int>(rowParam->options.size());
  const int columns = static_cast<int>(columnParam->options.size());
  int labelWidth = 0;
  // The left margin is sized to fit the widest row label.
  for (const OptionEntry& e : rowParam->options) labelWidth = std::max(labelWidth, LabelWidth(e.name, kLabelScale));
  const int left = labelWidth + 2 * kMargin;
  const int top = LabelHeight(kLabelScale) + 2 * kMargin;
  // For example, with 3 columns of 160-pixel tiles and a 100-pixel label, left is 112 and the
  // width is 112 + 3 * 162 = 598.
  const int width = left + columns * (tileW + kGap);
  const int height = top + rows * (tileH + kGap);
  // RGBA floats, four per pixel, one row after another.
  std::vector<float> sheet(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < sheet.size(); i += 4) {
    sheet[i] = sheet[i + 1] = sheet[i + 2] = kSheetGrey;
    sheet[i + 3] = 1.0f;
  }

  // Frames run from 0 up to the moment itself: at 2.0 s with a step of 1/30 s that is 61 frames,
  // the last one at 2.0 s.
  const long long frames = std::llround(at / step) + 1;
  std::vector<ParameterAction> actions;
  std::vector<long long> actionFrames;
  for (const auto& [frame, setting] : planned) {
    const Status resolved = ResolveSetting(panel, setting, actions);
    if (!resolved.Ok()) return Usage("--at: " + SettingError(resolved));
    // resize fills only the entries added since the last setting, so actionFrames stays parallel
    // to actions, each entry with its own setting's frame.
    actionFrames.resize(actions.size(), frame);
    if (frame >= frames)
      std::fprintf(stderr, "qorfx sheet: note: \"%s\" at frame %lld is past the last frame (%lld): it never happens\n",
                   setting.c_str(), frame, frames - 1);
  }
  std::vector<float> output;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // A fresh instance each time, so every tile has the same history.
      if (!session.Open(sessionOptions)) return Failure(session.Error());
      session.Host().SetFloat(session.Instance(), rowParam->index, rowParam->options[static_cast<size_t>(r)].value);
      session.Host().SetFloat(session.Instance(), columnParam->index,
                              columnParam->options[static_cast<size_t>(c)].value);
      ScheduleStage schedule;
      for (size_t a = 0; a < actions.size(); ++a) schedule.At(actionFrames[a], actions[a]);
      FrameState state;
      for (long long i = 0; i < frames; ++i) {
        // There are no inputs, only the performer, so the input frame is the frame.
        state.frame = state.inputFrame = i;
        state.pulses.clear();
        if (!schedule.Before(session, state, error)) return Failure(error);
        // Scheduled pulses are held at 1 for this frame only and set back to 0 after it, so each
        // event fires once.
        for (uint32_t p : state.pulses) session.Host().SetFloat(session.Instance(), p, 1.0f);
        // Host time is i * step: frame 30 at a step of 1/30 s is 1.0 s.
        if (!session.RenderPerformerFrame(static_cast<double>(i) * step, output))
          return Failure("the plugin refused a frame");
        for (uint32_t p : state.pulses) session.Host().SetFloat(session.Instance(), p, 0.0f);
      }
      // Each tile is offset by whole tile-plus-gap steps from the label margins.
      const int x0 = left + c * (tileW + kGap);
      const int yTop = top + r * (tileH + kGap);
      for (int y = 0; y < tileH; ++y) {
        // Buffers run bottom to top; tile row y lands yTop + (tileH - 1 - y) rows below the top.
        const int sheetRow = height - 1 - (yTop + tileH - 1 - y);
        // The sheet also runs bottom to top, so a row d below the top is at index height - 1 - d.
        // With height 400, yTop 20 and tileH 100, tile row 0 gives d = 119 and index 280.
        std::copy(&output[static_cast<size_t>(y) * tileW * 4], &output[static_cast<size_t>(y + 1) * tileW * 4],
                  &sheet[(static_cast<size_t>(sheetRow) * width + x0) * 4]);
      }
    }
    // Each row's label sits kMargin below its row's top, kMargin in from the left edge.
    DrawLabel(sheet, width, height, kMargin, top + r * (tileH + kGap) + kMargin,
              rowParam->options[static_cast<size_t>(r)].name, kLabelScale);
  }
  for (int c = 0; c < columns; ++c)
    DrawLabel(sheet, width, height, left + c * (tileW + kGap), kMargin,
              columnParam->options[static_cast<size_t>(c)].name, kLabelScale);

  PngOptions png;
  png.alpha = PngAlphaMode::kCheckerboard;
  // Tile transparency is encoded with the checkerboard alpha mode, while the grey margins stay
  // opaque.
  if (!WriteFileAtomically(RealFiles(), o.out, EncodePng(ImageView(sheet, width, height), png), error))
    return Failure(error);
  std::printf("wrote %s: %d %s (rows) x %d %s (columns), tiles of %dx%d at %g s\n", o.out.c_str(), rows,
              rowParam->name.c_str(), columns, columnParam->name.c_str(), tileW, tileH, at);
  return 0;
}

}  // namespace host
