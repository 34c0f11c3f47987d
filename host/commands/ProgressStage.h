// Progress of a long run on standard error: a line redrawn on a terminal; elsewhere (a log
// file) a plain line every few seconds, so a long run still shows it is alive and how far it has
// come. With a known total, the time left.
#pragma once

#include <string>

#include "ffglhost/FrameLoop.h"

namespace host {

class ProgressStage : public FrameStage {
 public:
  ProgressStage(std::string command, long long total, bool terminal, double logSeconds);
  bool After(EffectSession& session, FrameState& state, std::string& error) override;
  // Takes the redrawn line away before other messages.
  void Clear();

 private:
  std::string command_;
  long long total_;
  bool terminal_;
  double logSeconds_;
  double start_;
  double last_;
  long long done_ = 0;
};

}  // namespace host
