/*
 * Opens one render input and hands out its pictures frame by frame as float RGBA. Open sorts the
 * input by its text: empty is the built-in performer, a '%' is a numbered PNG sequence, a .png is
 * a single still, and any other regular file is a video that is probed and then decoded through
 * VideoReader. Frame then draws, copies, reads or decodes the picture for each index. It keeps the
 * last picture in held_, and for video it keeps the decoder's position in videoFrame_, which is
 * why indices may not go backwards.
 */
#include "media/InputSource.h"

#include <cstdio>
#include <filesystem>

#include "ffglhost/ValueText.h"
#include "media/ImageIO.h"

namespace host {
namespace fs = std::filesystem;

namespace {

// Finds a single %d or %0Nd field; false when there is none or more than one.
bool SequenceField(const std::string& pattern, size_t& at, size_t& length, int& digits) {
  // Each '%' must be followed by 'd', or by '0', digits and 'd'. Anything else, such as "%%" or
  // "%5d", returns false, and so does a second field. The width scan stops once the width reaches
  // 100. For "take_%04d.png" the result is at 5, length 4, digits 4.
  size_t found = std::string::npos;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    size_t j = i + 1;
    int width = 0;
    if (j < pattern.size() && pattern[j] == '0') {
      ++j;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 100)
        width = width * 10 + (pattern[j++] - '0');
    }
    if (j >= pattern.size() || pattern[j] != 'd' || found != std::string::npos) return false;
    found = i;
    length = j + 1 - i;
    digits = width;
    i = j;
  }
  at = found;
  return found != std::string::npos;
}

// True when any alpha value (every fourth float from index 3) is below 1; an empty picture counts
// as opaque.
bool HasAlpha(const std::vector<float>& rgba) {
  for (size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] < 1.0f) return true;
  return false;
}

}  // namespace

std::vector<std::string> ExpandSequence(const std::string& pattern) {
  std::vector<std::string> files;
  size_t at = 0;
  size_t length = 0;
  int digits = 0;
  if (!SequenceField(pattern, at, length, digits)) return files;
  const auto name = [&](long long n) {
    char number[64];
    std::snprintf(number, sizeof number, "%0*lld", digits, n);
    return pattern.substr(0, at) + number + pattern.substr(at + length);
  };
  std::error_code ec;
  // Numbering starts at 0 when that file exists, else at 1, and stops at the first number with no
  // regular file: with take_0001 to take_0003 and take_0005 present, three names come back.
  long long n = fs::exists(name(0), ec) ? 0 : 1;
  for (; fs::is_regular_file(name(n), ec); ++n) files.push_back(name(n));
  return files;
}

bool InputSource::Open(const std::string& input, PerformerBackground background, double fps, int width, int height,
                       std::string& error) {
  path_ = input;
  background_ = background;
  fps_ = fps;
  ended_ = false;
  facts_ = VideoFacts();
  if (input.empty()) {
    kind_ = Kind::kPerformer;
    width_ = width;
    height_ = height;
    length_ = 0;
    opaque_ = background != PerformerBackground::kTransparent;
    return true;
  }
  std::error_code ec;
  const std::string extension = fs::path(input).extension().string();
  int w = 0;
  int h = 0;
  // Any '%' makes the input a sequence before the text is checked as a file. The first file is
  // read now, so its size becomes the input's size and its pixels serve as the first frame.
  if (input.find('%') != std::string::npos) {
    sequence_ = ExpandSequence(input);
    if (sequence_.empty()) {
      error = "no files match the sequence " + input + " (numbered from 0 or 1)";
      return false;
    }
    kind_ = Kind::kSequence;
    if (!ReadPng(sequence_[0], held_, w, h, error)) return false;
    length_ = static_cast<long long>(sequence_.size());
  } else if (!fs::is_regular_file(input, ec)) {
    error = fs::is_directory(input, ec) ? "the input " + input +
                                              " is a folder: give a picture, a video or a numbered sequence in it "
                                              "(e.g. " +
                                              (fs::path(input) / "take_%04d.png").string() + ")"
                                        : "no input file " + input;
    return false;
  } else if (SameName(extension, ".png")) {
    kind_ = Kind::kStill;
    if (!ReadPng(input, held_, w, h, error)) return false;
    length_ = 0;
  } else {
    kind_ = Kind::kVideo;
    if (!ProbeVideo(input, facts_, error)) return false;
    w = facts_.width;
    h = facts_.height;
    length_ = 0;  // known only when the decoder ends
  }
  // A video always counts as opaque; a still or a sequence is judged from its first picture only.
  opaque_ = kind_ == Kind::kVideo || !HasAlpha(held_);
  width_ = width > 0 ? width : w;
  height_ = height > 0 ? height : h;
  if (kind_ == Kind::kVideo) {
    if (!video_.Open(input, fps, width_, height_, error)) return false;
  } else {
    // Pictures go to the plugin at their own size; it scales them to the output.
    width_ = w;
    height_ = h;
  }
  return true;
}

std::string InputSource::Describe() const {
  switch (kind_) {
    case Kind::kPerformer: return "the built-in performer";
    case Kind::kStill: return path_;
    case Kind::kSequence: return path_ + " (" + std::to_string(sequence_.size()) + " files)";
    case Kind::kVideo: return path_;
  }
  return path_;
}

std::vector<std::string> InputSource::Files() const {
  if (kind_ == Kind::kPerformer) return {};
  if (kind_ == Kind::kSequence) return sequence_;
  return {path_};
}

bool InputSource::Frame(long long index, double step, std::vector<float>& rgba, std::string& error) {
  switch (kind_) {
    case Kind::kPerformer:
      if (!RenderPerformer(static_cast<double>(index) * step, width_, height_, rgba, background_)) {
        error = "cannot draw the performer at " + std::to_string(width_) + "x" + std::to_string(height_);
        return false;
      }
      return true;
    case Kind::kStill: rgba = held_; return true;
    case Kind::kSequence: {
      // Negative warm-up indices show file 0. With looping the index wraps, so 10 files and index
      // 23 give file 3; without looping, index 10 ends the sequence.
      size_t at = index < 0 ? 0 : static_cast<size_t>(index);
      if (loop_) at %= sequence_.size();
      if (at >= sequence_.size()) {
        ended_ = true;
        error = "the sequence ends after " + std::to_string(sequence_.size()) + " files";
        return false;
      }
      int w = 0;
      int h = 0;
      // File 0 is read again only when a loop returns to it; at index 0 or below, the picture Open
      // read is reused. Every other file must match the first file's size.
      if ((at > 0 || index > 0) && !ReadPng(sequence_[at], held_, w, h, error)) return false;
      if ((at > 0 || index > 0) && (w != width_ || h != height_)) {
        error = sequence_[at] + " is " + std::to_string(w) + "x" + std::to_string(h) + ", not " +
                std::to_string(width_) + "x" + std::to_string(height_) + " like the first file";
        return false;
      }
      rgba = held_;
      return true;
    }
    case Kind::kVideo: {
      // videoFrame_ starts at -1, so frame 0 takes one read. Each read advances one picture, and
      // the count keeps growing across loops.
      const long long want = index < 0 ? 0 : index;
      while (videoFrame_ < want) {
        if (!video_.Read(held_)) {
          // An error is reported when not even the first picture came, or when a decoder just
          // reopened for a loop yields nothing, which would otherwise reopen forever.
          if (videoFrame_ < 0 || (loop_ && videoFrame_ + 1 == videoBase_)) {
            error = "ffmpeg could not decode a picture from " + path_;
            return false;
          }
          if (loop_) {
            // From the start again: a fresh decoder, the next picture its first.
            video_.Close();
            // Example: a 100-frame video fails a read at videoFrame_ 99, the base becomes 100, and
            // index 150 then holds the video's picture 50.
            videoBase_ = videoFrame_ + 1;
            if (!video_.Open(path_, fps_, width_, height_, error)) return false;
            continue;
          }
          ended_ = true;
          error = "the video ends after " + std::to_string(videoFrame_ + 1) + " frames";
          return false;
        }
        ++videoFrame_;
      }
      rgba = held_;
      return true;
    }
  }
  return false;
}

}  // namespace host
