// One `tarvo run` at a time in a run folder, and a record there of whether the
// last run finished, so that `tarvo plot` can warn about partial results.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::app {

// The lock file of a run folder. A run holds it (flock) while it lasts; its
// one line says which model ran last and how that run ended.
inline constexpr std::string_view run_record_name = ".tarvo-run";

// How a run ended, as the record says it.
enum class RunEnd {
  finished,    // the model ran to its end
  unchanged,   // the results are those of the run before (a refused input, an interrupted run
               // of a model that puts its results in place only when they are complete)
  unfinished,  // stopped partway: the result files may be partial
};

class RunLock {
 public:
  // Takes the lock of dir for a run of `model`, recording it as under way.
  // held() is false when another run holds it, or it cannot be taken;
  // refusal() then says why.
  RunLock(const std::string& dir, std::string_view model);
  ~RunLock();  // releases the lock
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::string& refusal() const { return refusal_; }

  // Records how the run ended; `how` says it in words for an unfinished run.
  void record_end(RunEnd end, const std::string& how);

 private:
  void write_record(const std::string& line);

  int fd_ = -1;
  std::string model_;
  std::string before_;  // the record of the run before, restored when nothing changed
  std::string refusal_;
};

// Held while `tarvo set` changes the inputs of a folder: the same lock as a
// run's, taken without recording a run, so that no run starts while inputs
// change and no input changes while a run works.
class EditLock {
 public:
  explicit EditLock(const std::string& dir);
  ~EditLock();
  EditLock(const EditLock&) = delete;
  EditLock& operator=(const EditLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::string& refusal() const { return refusal_; }

 private:
  int fd_ = -1;
  std::string refusal_;
};

// The run that left the result files of `model` in dir unfinished: the
// record's words, or nothing when its last run finished (or none is
// recorded). A run under way now counts as unfinished.
std::optional<std::string> unfinished_run(const std::string& dir, std::string_view model);

// While it lives, SIGINT, SIGTERM and SIGHUP sent to this process are passed
// on to `child` instead of ending this process, which goes on to report how
// the child ended.
class InterruptForwarding {
 public:
  explicit InterruptForwarding(pid_t child);
  ~InterruptForwarding();
  InterruptForwarding(const InterruptForwarding&) = delete;
  InterruptForwarding& operator=(const InterruptForwarding&) = delete;
};

}  // namespace tarvo::app
