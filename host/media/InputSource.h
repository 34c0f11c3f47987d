// What a render feeds the plugin: the built-in performer, one PNG, a numbered PNG sequence
// ("shots/take_%04d.png") or a video that ffmpeg reads. Pictures are premultiplied float RGBA,
// rows bottom to top.
#pragma once

#include <string>
#include <vector>

#include "media/Video.h"
#include "performer/Performer.h"

namespace host {

class InputSource {
 public:
  // An empty `input` is the performer, drawn at `width`×`height`. For files, zero sizes mean
  // the input's own size, which Width()/Height() then report.
  bool Open(const std::string& input, PerformerBackground background, double fps, int width, int height,
            std::string& error);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Frames the input holds; 0 when it has no end (the performer loops, a still picture holds).
  long long Length() const { return length_; }
  bool IsPerformer() const { return kind_ == Kind::kPerformer; }
  bool IsVideo() const { return kind_ == Kind::kVideo; }
  // For a video: its rate, duration and whether it has sound (zeros otherwise).
  const VideoFacts& Facts() const { return facts_; }
  // Played again from its start when it ends, for a render longer than its input.
  void SetLoop(bool loop) { loop_ = loop; }
  // True once Frame failed because the input had no more pictures (not for a read error).
  bool Ended() const { return ended_; }
  // True when the input has no transparency to key on.
  bool Opaque() const { return opaque_; }
  std::string Describe() const;
  // The files the input reads (none for the performer).
  std::vector<std::string> Files() const;

  // The picture for frame `index` (negative for warm-up frames, which see the first picture, or
  // the performer before time 0). Indices must not go backwards. False with `error` set past
  // the end (Ended() then true) or when a file cannot be read.
  bool Frame(long long index, double step, std::vector<float>& rgba, std::string& error);

 private:
  enum class Kind { kPerformer, kStill, kSequence, kVideo };
  Kind kind_ = Kind::kPerformer;
  std::string path_;
  std::vector<std::string> sequence_;
  PerformerBackground background_ = PerformerBackground::kTransparent;
  int width_ = 0;
  int height_ = 0;
  long long length_ = 0;
  bool opaque_ = false;
  VideoReader video_;
  VideoFacts facts_;
  double fps_ = 0.0;
  bool loop_ = false;
  bool ended_ = false;
  long long videoBase_ = 0;    // frames of the video's earlier plays, when looping
  long long videoFrame_ = -1;  // index of the picture held in `held_`
  std::vector<float> held_;
};

// The numbered files a "%d" / "%0Nd" pattern names, from the first that exists at 0 or 1 up to
// the first gap. Empty when the pattern has no such field or nothing exists.
std::vector<std::string> ExpandSequence(const std::string& pattern);

}  // namespace host
