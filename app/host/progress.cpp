/*
 * Reads the result file a running model appends to and turns its newest row into a one-line status
 * redrawn in place on a terminal. ProgressLine::update asks ProgressProbe::status, which has
 * FileFollower pass on the lines added since the previous call, parses them by the model's layout
 * and formats the position kept in the probe's fields. The probe has to exist before the model
 * starts writing, because reading begins at the size the file had at construction. The fields
 * build up from call to call, so a file that starts again must clear them before its lines are
 * parsed.
 */
#include "app/host/progress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/host/text.h"

namespace tarvo::app {

// A file that does not exist yet leaves offset_ at 0, so whatever is written to it later is read
// from its first byte.
FileFollower::FileFollower(std::string path) : path_(std::move(path)) {
  struct stat info{};
  if (::stat(path_.c_str(), &info) == 0) offset_ = info.st_size;
}

// Appends the bytes past offset_ to text. The result says only whether the file shrank since the
// last look, not whether anything was read.
bool FileFollower::read_new(std::string& text) {
  struct stat info{};
  if (::stat(path_.c_str(), &info) != 0) return false;
  bool restarted = false;
  // With offset_ at 500 and a file now 120 bytes long, reading resumes at 0. The unfinished line
  // kept from the old contents is dropped, or it would be joined to the first new one.
  if (info.st_size < offset_) {
    offset_ = 0;
    partial_.clear();
    restarted = true;
  }
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  // A restart is reported even when the file cannot be opened, since offset_ is already 0 and the
  // next call would no longer notice it.
  if (fd < 0) return restarted;
  char buffer[65536];
  ssize_t got;
  while ((got = ::pread(fd, buffer, sizeof buffer, offset_)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
    offset_ += got;
  }
  ::close(fd);
  return restarted;
}

template <class OnRestart, class OnLine>
void FileFollower::follow(OnRestart&& on_restart, OnLine&& on_line) {
  std::string text;
  if (read_new(text)) on_restart();
  partial_ += text;
  std::size_t start = 0;
  // With "ab\ncd\nef" in partial_, "ab" and "cd" are handed over and "ef" stays until its line end
  // arrives. The views point into partial_, so on_line must copy what it keeps.
  for (auto end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n', start)) {
    on_line(std::string_view(partial_).substr(start, end - start));
    start = end + 1;
  }
  partial_.erase(0, start);
}

namespace {

// The progress file: the one a model appends to as it goes. The models that
// return a status write their results beside the earlier ones, in a file
// that replaces them when the call completes.
std::string followed_file(const ModelInfo& model) {
  if (model.layout == ResultLayout::gap) return "m_tracer_out.txt";
  if (model.returns_status) return std::string(model.results.front()) + ".partial";
  return std::string(model.results.front());
}

// The last simulated year of the gap model: record 5 of its control file.
double gap_model_years(const std::string& dir) {
  const auto text = read_file(join_path(dir, "m_control_inp.txt"));
  if (!text) return 0;
  const auto lines = split_lines(*text);
  if (lines.size() < 5) return 0;
  return parse_integer(lines[4].substr(0, 5)).value_or(0);
}

std::string after_colon(std::string_view line) {
  const auto colon = line.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(trim(line.substr(colon + 1)));
}

}  // namespace

ProgressProbe::ProgressProbe(const ModelInfo& model, const std::string& dir)
    : model_(model), follower_(join_path(dir, followed_file(model))) {
  if (model.layout == ResultLayout::gap) end_ = gap_model_years(dir);
}

void ProgressProbe::read_run_set_line(std::string_view line) {
  const std::string key = lower(trim(line));
  if (key.starts_with("number_of_runs")) {
    runs_ = parse_integer(after_colon(line)).value_or(0);
  } else if (key.starts_with("number of data") || key.starts_with("number_of_data")) {
    rows_ = parse_integer(after_colon(line)).value_or(0);
  } else if (key.starts_with("simulation run number=") || key.starts_with("run number=")) {
    ++run_;
    row_ = 0;
  } else if (run_ > 0) {
    // Counting starts after the first run header, and a line whose first word is not a number is
    // no row.
    const auto words = split_words(line);
    if (!words.empty() && parse_number(words.front())) {
      ++row_;
      time_ = words.front();
    }
  }
}

void ProgressProbe::read_landscape_line(std::string_view line) {
  if (starts_with_ignoring_case(line, "Simulation time")) {
    const auto words = split_words(line);
    if (!words.empty()) end_ = parse_number(words.back()).value_or(0);
  } else if (starts_with_ignoring_case(line, "Time then states")) {
    past_header_ = true;
  } else if (past_header_) {
    // The header holds rows of numbers as well, so a time is taken only after the "Time then
    // states" line.
    const auto numbers = split_fixed_decimals(line, 3);
    if (numbers && !numbers->empty()) time_ = (*numbers)[0];
  }
}

void ProgressProbe::read_tracer_line(std::string_view line) {
  const auto words = split_words(line);
  if (!words.empty()) time_ = words.front();
}

// end_ is kept: for the gap layout it was read in the constructor and would not be read again.
void ProgressProbe::forget() {
  runs_ = rows_ = run_ = row_ = 0;
  past_header_ = false;
  time_.clear();
}

std::string ProgressProbe::status() {
  follower_.follow([this] { forget(); }, [this](std::string_view line) {
    switch (model_.layout) {
      case ResultLayout::run_set: read_run_set_line(line); break;
      case ResultLayout::landscape: read_landscape_line(line); break;
      case ResultLayout::gap: read_tracer_line(line); break;
    }
  });
  if (time_.empty()) return {};
  char text[160];
  switch (model_.layout) {
    case ResultLayout::run_set: {
      // In run 2 of 3, with 50 of 100 rows written, this is (1 * 100 + 50) / 300, shown as 50%.
      // Without both counts it stays at 0.
      const double done = runs_ > 0 && rows_ > 0
                              ? std::clamp((double(run_ - 1) * rows_ + row_) / (double(runs_) * rows_), 0.0, 1.0)
                              : 0.0;
      std::snprintf(text, sizeof text, "run %d of %d, time %s (%.0f%%)", run_, std::max(runs_, run_),
                    time_.c_str(), 100 * done);
      break;
    }
    case ResultLayout::landscape: {
      const double now = parse_number(time_).value_or(0);
      const double done = end_ > 0 ? std::clamp(now / end_, 0.0, 1.0) : 0.0;
      std::snprintf(text, sizeof text, "time %s of %s decades (%.0f%%)", time_.c_str(),
                    short_number(end_).c_str(), 100 * done);
      break;
    }
    case ResultLayout::gap: {
      const double year = parse_number(time_).value_or(0);
      const double done = end_ > 0 ? std::clamp(year / end_, 0.0, 1.0) : 0.0;
      std::snprintf(text, sizeof text, "year %s of %s (%.0f%%)", time_.c_str(), short_number(end_).c_str(),
                    100 * done);
      break;
    }
  }
  return text;
}

double progress_delay_seconds() {
  constexpr double usual = 0.4;
  const char* given = std::getenv("TARVO_PROGRESS_DELAY");
  if (given == nullptr) return usual;
  const auto seconds = parse_number(given);
  return seconds && *seconds >= 0 ? *seconds : usual;
}

ProgressLine::ProgressLine(const ModelInfo& model, const std::string& dir, bool enabled, double delay_seconds,
                           std::FILE* out)
    : probe_(model, dir), model_(model), enabled_(enabled), delay_seconds_(delay_seconds), out_(out) {}

void ProgressLine::update(double seconds) {
  if (!enabled_ || seconds < delay_seconds_) return;
  const std::string status = probe_.status();
  // The escape sequence erases the line first, so a shorter text leaves no remains of a longer
  // one; without a line end, the flush is what makes it appear.
  std::fprintf(out_, "\r\033[Ktarvo: running %s: %s  %.1f s", std::string(model_.name).c_str(),
               status.empty() ? "starting" : status.c_str(), seconds);
  std::fflush(out_);
  shown_ = true;
}

void ProgressLine::clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace tarvo::app
