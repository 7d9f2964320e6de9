// What a running model has written so far, read from the result files it is
// writing, for the progress line on a terminal.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "app/host/catalogue.h"

namespace tarvo::app {

// Follows the lines appended to one file from now on: what it holds already
// is a result of an earlier call. Starts again from the beginning when the
// file is created afresh (it shrinks).
class FileFollower {
 public:
  explicit FileFollower(std::string path);
  // Calls on_line for every complete line added since the last call, after
  // on_restart when the file started again from its beginning.
  template <class OnRestart, class OnLine>
  void follow(OnRestart&& on_restart, OnLine&& on_line);

 private:
  bool read_new(std::string& text);
  std::string path_;
  off_t offset_ = 0;
  std::string partial_;
};

class ProgressProbe {
 public:
  ProgressProbe(const ModelInfo& model, const std::string& dir);
  // A short text such as "run 2 of 3, time 120.00", or empty while nothing
  // has been written yet.
  std::string status();

 private:
  void read_run_set_line(std::string_view line);
  void read_landscape_line(std::string_view line);
  void read_tracer_line(std::string_view line);
  void forget();

  const ModelInfo& model_;
  FileFollower follower_;
  int runs_ = 0;       // announced by the run-set header
  int rows_ = 0;       // rows per run announced by the header
  int run_ = 0;        // current run
  int row_ = 0;        // rows of the current run written so far
  double end_ = 0;     // end time (semi) or last year (morva)
  bool past_header_ = false;
  std::string time_;   // time or year of the last row written
};

// How long a call lasts before its progress line appears (so quick runs print
// nothing but their summary): 0.4 s, or the seconds TARVO_PROGRESS_DELAY
// gives (0 shows the line from the start of the call).
double progress_delay_seconds();

// The progress line of one call on a terminal, redrawn in place: the model,
// what its result files have reached and the time so far. The caller says
// how long the call has lasted, so the line never reads a clock itself.
class ProgressLine {
 public:
  ProgressLine(const ModelInfo& model, const std::string& dir, bool enabled, double delay_seconds,
               std::FILE* out = stdout);
  void update(double seconds);
  // Wipes the line, once one was shown, so that what follows starts clean.
  void clear();

 private:
  ProgressProbe probe_;
  const ModelInfo& model_;
  bool enabled_;
  double delay_seconds_;
  std::FILE* out_;
  bool shown_ = false;
};

}  // namespace tarvo::app
