/*
 * Writes render output so that each file appears whole or not at all, and keeps a render's folder
 * free of an earlier render's files. WriteFileAtomically writes through a FileSink under
 * TemporaryPathFor's name, renames into place, and removes the temporary on any failure.
 * PrepareRenderFolder asks EarlierRenderFiles for the folder's earlier files, found both by name
 * and from the folder's manifest. It then refuses or clears them and writes the new manifest the
 * same atomic way.
 */
#include "media/OutputFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace host {
namespace fs = std::filesystem;

namespace {

class RealFileSink : public FileSink {
 public:
  bool Write(const std::string& path, const uint8_t* data, size_t size, std::string& reason) override {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      reason = std::strerror(errno);
      return false;
    }
    // errno is cleared first, so a short write that sets no error falls back to "write failed"
    // below.
    errno = 0;
    bool ok = std::fwrite(data, 1, size, file) == size;
    int error = errno;
    if (ok && std::fflush(file) != 0) {
      ok = false;
      error = errno;
    }
    // A full disk may report only when the buffer is flushed or the file closed.
    if (std::fclose(file) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (!ok) reason = error != 0 ? std::strerror(error) : "write failed";
    return ok;
  }
  bool Rename(const std::string& from, const std::string& to, std::string& reason) override {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) reason = ec.message();
    return !ec;
  }
  void Remove(const std::string& path) override {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

// Accepts "frame_", at least one digit, then ".png": frame_0042.png passes, while frame_.png and
// frame_12a.png do not.
bool IsFrameName(const std::string& name) {
  const std::string prefix = "frame_";
  const std::string suffix = ".png";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end() - static_cast<long>(suffix.size()),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A recorded name is used only when it is a plain name inside the folder.
bool IsPlainName(const std::string& name) {
  // With separators and ':' refused, a manifest line cannot point outside the folder, so
  // overwriting removes only files inside it.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find(':') == std::string::npos;
}

}  // namespace

FileSink& RealFiles() {
  static RealFileSink sink;
  return sink;
}

std::string TemporaryPathFor(const std::string& path) {
  const fs::path p(path);
  // "out/take.mp4" becomes "out/.qorfx-partial-take.mp4": hidden, in the same folder, and matched
  // later by its prefix.
  return (p.parent_path() / (kTemporaryPrefix + p.filename().string())).string();
}

bool WriteFileAtomically(FileSink& sink, const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
  const std::string temporary = TemporaryPathFor(path);
  std::string reason;
  // A failed rename also removes the complete temporary; reason then holds the rename's message.
  if (!sink.Write(temporary, bytes.data(), bytes.size(), reason) || !sink.Rename(temporary, path, reason)) {
    sink.Remove(temporary);
    error = "cannot write " + path + ": " + reason;
    return false;
  }
  return true;
}

std::vector<std::string> EarlierRenderFiles(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  // A missing or unreadable folder ends the scan quietly, so it gives no earlier files rather than
  // an error.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsFrameName(name) || name == kContactSheetName || name == kManifestName || name.rfind(kTemporaryPrefix, 0) == 0)
      names.insert(name);
  }
  std::ifstream manifest(fs::path(folder) / kManifestName);
  for (std::string line; std::getline(manifest, line);) {
    // Manifest names count only while their file still exists. The set merges them with the
    // scanned names, dropping duplicates and sorting.
    if (IsPlainName(line) && fs::exists(fs::path(folder) / line, ec)) names.insert(line);
  }
  return std::vector<std::string>(names.begin(), names.end());
}

Status PrepareRenderFolder(FileSink& sink, const std::string& folder, const std::vector<std::string>& names,
                           bool overwrite) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Status::Failed(StatusKind::kFileSystem, "cannot create " + folder + ": " + ec.message());
  const std::vector<std::string> earlier = EarlierRenderFiles(folder);
  if (!earlier.empty() && !overwrite) {
    // Name a file people can see rather than the hidden record.
    const auto seen = std::find_if(earlier.begin(), earlier.end(), [](const std::string& n) { return n[0] != '.'; });
    const std::string shown = (seen != earlier.end() ? *seen : earlier.front()) + (earlier.size() > 1 ? ", ..." : "");
    return Status::Failed(StatusKind::kEarlierOutput, folder + " holds " + std::to_string(earlier.size()) +
                                                          " file(s) of an earlier render (" + shown + ")");
  }
  // Only the earlier files found are removed; the first removal that fails stops with that file's
  // error.
  for (const std::string& name : earlier) {
    fs::remove(fs::path(folder) / name, ec);
    if (ec)
      return Status::Failed(StatusKind::kFileSystem,
                            "cannot remove " + (fs::path(folder) / name).string() + ": " + ec.message());
  }
  std::string record;
  // One name per line, the form EarlierRenderFiles reads back with getline.
  for (const std::string& name : names) record += name + "\n";
  std::string error;
  if (!WriteFileAtomically(sink, (fs::path(folder) / kManifestName).string(),
                           std::vector<uint8_t>(record.begin(), record.end()), error))
    return Status::Failed(StatusKind::kFileSystem, error);
  return Status();
}

std::string FrameFileName(long long frame, long long frameCount) {
  int digits = 4;
  // One digit is added each time frameCount passes the next power of ten: 10000 frames (0 to 9999)
  // keep 4 digits, 10001 frames get 5, and the width never exceeds 19.
  for (long long n = 10000; n < frameCount && digits < 19; n *= 10) ++digits;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "frame_%0*lld.png", digits, frame);
  return buffer;
}

}  // namespace host
