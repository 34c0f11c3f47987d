// Output files that never lie: each is written under a temporary name in its own folder and
// renamed into place only when complete, so a reader sees a whole file or none; and a render's
// folder is never mixed with the files of an earlier render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ffglhost/Status.h"

namespace host {

// Where output bytes go: the real file system, or a fake behind the same interface in tests.
class FileSink {
 public:
  virtual ~FileSink() = default;
  // Creates or truncates `path` and writes all of `data` to it. False with the system's
  // reason (e.g. "No space left on device") when any part fails; the file may then be partial.
  virtual bool Write(const std::string& path, const uint8_t* data, size_t size, std::string& reason) = 0;
  virtual bool Rename(const std::string& from, const std::string& to, std::string& reason) = 0;
  virtual void Remove(const std::string& path) = 0;
};

FileSink& RealFiles();

// The temporary name a file is written under before it is renamed into place: same folder,
// a prefix of its own so it is recognised and cleared later.
std::string TemporaryPathFor(const std::string& path);
constexpr const char* kTemporaryPrefix = ".qorfx-partial-";

// Temp file, then rename. False with `error` = "cannot write PATH: REASON", and nothing left
// behind under either name (an existing file at `path` is kept as it was).
bool WriteFileAtomically(FileSink& sink, const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);

// A render's record of the files it writes, kept in its output folder.
constexpr const char* kManifestName = ".qorfx-render";

// The files of an earlier render in `folder`: those its record lists, files named as a render
// names its frames and sheet, and leftovers under temporary names. Names only; sorted.
std::vector<std::string> EarlierRenderFiles(const std::string& folder);

// Makes `folder` ready for a render that writes `names` (file names inside it): creates it, and
// refuses (kEarlierOutput, naming a file) when it holds files of an earlier render unless
// `overwrite`, which removes those files first and nothing else. Then records `names` in the
// folder. kFileSystem when a step fails.
Status PrepareRenderFolder(FileSink& sink, const std::string& folder, const std::vector<std::string>& names,
                           bool overwrite);

// frame_0000.png style names; widened past four digits only for renders that need it.
std::string FrameFileName(long long frame, long long frameCount);
constexpr const char* kContactSheetName = "contact_sheet.png";

}  // namespace host
