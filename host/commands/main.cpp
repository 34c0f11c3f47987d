// qorfx: a command-line FFGL host for our plugins. Each job is a subcommand with its own pair of
// files; this only wires them. Exit codes: 0 success, 1 failure while running, 2 bad usage.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <new>

#include "commands/InfoCommand.h"
#include "commands/ListCommand.h"
#include "commands/RenderCommand.h"
#include "commands/SheetCommand.h"
#if QORFX_LIVE
#include "commands/LiveCommand.h"
#endif
#include "commands/ThumbnailCommand.h"
#include "commands/ValidateCommand.h"

int main(int argc, char** argv) {
  CLI::App app{"qorfx: a command-line FFGL 2.x host"};
  app.set_version_flag("--version", "qorfx " QORFX_VERSION);
  app.require_subcommand(1);

  host::InfoCommand info;
  host::RenderCommand render;
  host::SheetCommand sheet;
  host::ThumbnailCommand thumbnail;
  host::ListCommand list;
  host::ValidateCommand validate;
  info.Register(app);
  render.Register(app);
  sheet.Register(app);
#if QORFX_LIVE
  host::LiveCommand live;
  live.Register(app);
#endif
  thumbnail.Register(app);
  list.Register(app);
  validate.Register(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version print and succeed; every other complaint of the parser is bad usage.
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    if (info.Parsed()) return info.Run();
    if (render.Parsed()) return render.Run();
    if (sheet.Parsed()) return sheet.Run();
#if QORFX_LIVE
    if (live.Parsed()) return live.Run();
#endif
    if (thumbnail.Parsed()) return thumbnail.Run();
    if (list.Parsed()) return list.Run();
    if (validate.Parsed()) return validate.Run();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "qorfx: out of memory\n");
    return 1;
  }
  return 2;
}
