// The work of a run's own process around its model call: making its folder
// from the base inputs and its planned values, and handing its results over
// as series. It is done in the launcher of runs and in the runs it starts,
// which may be a program of its own (tarvo-launcher) that knows nothing of
// the store.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/engine/runner.h"
#include "app/host/model_call.h"

namespace tarvo::app::engine {

// The folder of a run: runs_dir/<run>. Folders that are not kept are spread
// over runs_dir/<run % 64>/: every process that makes or removes a folder in
// a directory waits for the others doing the same, and sixty-four runs at
// once would wait most of their time.
std::string run_folder(const SweepWork& work, int run);

// Makes the subfolders that folders not kept are spread over, so that no
// run makes one of them (every run at once would wait for the others).
bool make_run_subfolders(const std::string& runs_dir);

// Removes a run's folder and what it holds; nothing when there is none.
void remove_run_folder(const std::string& dir);

// The request that asks the launcher for a planned run.
std::string request_of(const PlannedRun& run);

// The work around each call of work's runs: the request (request_of) in dir.
CallLauncher::Prepare run_preparation(const Library& library, const SweepWork& work);

// The launcher program for work's runs, with the arguments it needs; an
// empty path where there is none (or work keeps its base inputs nowhere).
CallLauncher::Program launcher_program(const SweepWork& work);

// The launchers of a sweep's runs, each made from the thread that will watch
// the runs: one for every few jobs, since one launcher forks a few thousand
// runs a second and more jobs of short runs need more.
class RunLaunchers {
 public:
  // Started together, and waited for unless wait is false (then ready()
  // waits, before any other thread is made: a launcher that cannot start is
  // replaced by a fork of this process).
  RunLaunchers(const Library& library, const SweepWork& work, bool wait = true);
  void ready();
  RunLaunchers(const RunLaunchers&) = delete;
  RunLaunchers& operator=(const RunLaunchers&) = delete;
  // The launcher of the next run, in turn.
  CallLauncher& next() { return *launchers_[next_++ % launchers_.size()]; }
  std::size_t size() const { return launchers_.size(); }

 private:
  std::vector<std::unique_ptr<CallLauncher>> launchers_;
  std::size_t next_ = 0;
};

// The launcher program's main: serves the caller that started it.
[[noreturn]] void serve_runs(int argc, char** argv);

}  // namespace tarvo::app::engine
