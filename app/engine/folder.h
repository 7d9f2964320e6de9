// The folder OUT of an experiment: its files, the lock that lets one process
// work in it at a time, and what it records for the tasks of a Slurm array.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/engine/store.h"
#include "app/host/catalogue.h"

namespace tarvo::app::engine {

struct Folder {
  std::string out;  // absolute
  std::string store() const;
  std::string base() const;
  std::string runs() const;
  std::string parts() const;
  std::string part(int task) const;
  std::string tasks() const;     // the runs the Slurm tasks share, one row each
  std::string settings() const;  // what a task needs besides its runs
  std::string script() const;
  std::string logs() const;
};

// An absolute path of a folder that need not exist yet.
std::string absolute_folder(const std::string& path);

// Only one process works in a folder at a time. A record lock belongs to
// this process alone: the runs' child processes do not inherit it, and it
// goes when the process ends, however it ends.
class FolderLock {
 public:
  explicit FolderLock(const std::string& out);  // throws EngineError
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// A folder of this process's own for run folders that are not kept: in
// memory (/dev/shm) where there is one, else in $TMPDIR, else empty. A run
// writes its result files row by row, which on a busy disk costs more than
// the run.
// The folders of sweeps that were killed before they could remove theirs
// (their process is gone) are removed on the way: in memory they would hold
// the machine's memory until it restarts.
// Each call makes a folder of its own (tarvo-runs-PID-XXXXXX).
std::string scratch_runs_folder();

// Removes the scratch run folders in base whose sweep process has ended.
void remove_stale_scratch_folders(const std::string& base);

// Why a process cannot write into out (read-only storage, no permission), or empty.
std::string write_refusal(const std::string& out);

// Writes a file whole or not at all (a temporary file renamed over it).
bool write_whole(const std::string& path, const std::string& text);

// Removes everything an experiment wrote into its folder.
void remove_experiment(const Folder& folder);

// What the tasks of a Slurm array read: the settings and the runs they share.
struct TaskRecord {
  const ModelInfo* model = nullptr;
  std::vector<PlannedColumn> columns;
  bool with_seed = false;
  std::vector<std::string> outputs;
  bool summary = false;
  int tasks = 0;
  int jobs = 0;     // runs at once in each task (its CPUs), 0: not given
  bool keep = true;
  std::vector<PlannedRun> runs;
};

void write_task_record(const Folder& folder, const TaskRecord& record);  // throws EngineError
TaskRecord read_task_record(const Folder& folder);                       // throws EngineError

}  // namespace tarvo::app::engine
