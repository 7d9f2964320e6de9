// An experiment's runs on a Slurm cluster: a job array whose tasks each run
// a share of the runs into a part of their own, written on the node's own
// disk (SQLite's journal must not live on a network file system) and moved
// into OUT/parts/ once complete; collecting merges the parts.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/engine/experiment_state.h"
#include "app/engine/slurm.h"
#include "app/host/text.h"

namespace tarvo::app::engine {

namespace {

// Runs per task when the number of tasks is not given, and the most tasks:
// a site's usual limit of an array's size.
constexpr int runs_per_task = 100;
constexpr int most_tasks = 1000;

std::string program_path() {
  // readlink adds no terminating zero, so the text is built from the length it returns. If the
  // link cannot be read, the bare program name is used.
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "tarvo";
}

// The node's own scratch folder for a task's part.
std::string scratch_folder(int task) {
  std::string base = "/tmp";
  // TMPDIR wins over SLURM_TMPDIR; a variable that is unset, empty or names no existing folder is
  // passed over, and /tmp is left.
  for (const char* name : {"TMPDIR", "SLURM_TMPDIR"})
    if (const char* dir = std::getenv(name); dir != nullptr && *dir != '\0' && directory_exists(dir)) {
      base = dir;
      break;
    }
  // Job, task and process number together keep tasks on one node apart: job 812, task 3, process
  // 4410 gives tarvo-part-812-3-4410.
  const char* job = std::getenv("SLURM_JOB_ID");
  return join_path(base, "tarvo-part-" + std::string(job != nullptr ? job : "local") + "-" + std::to_string(task) +
                             "-" + std::to_string(::getpid()));
}

// Copies from to the file to in its folder, whole or not at all.
void move_into_place(const std::string& from, const std::string& to) {
  // The scratch folder may be on another file system, where a rename fails, so the bytes are
  // copied next to the target first and the rename happens within one folder. Until then the name
  // ends in .tmp, which collect passes over.
  const std::string temporary = to + ".tmp";
  std::error_code error;
  std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, error);
  if (!error) std::filesystem::rename(temporary, to, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw EngineError("cannot move the part " + from + " to " + to + ": " + error.message());
  }
}

int task_count(const SlurmSettings& slurm, long long runs) {
  // A given number of tasks is lowered to the number of runs, so that no task is without work, but
  // is at least 1: 50 tasks for 8 runs become 8. The limit of most_tasks is not applied to it.
  if (slurm.tasks > 0) return static_cast<int>(std::min<long long>(slurm.tasks, std::max<long long>(runs, 1)));
  // Rounds up: 250 runs make 3 tasks and 0 runs make 1. Beyond 100000 runs the count stays at 1000
  // and the shares grow instead.
  return static_cast<int>(std::clamp<long long>((runs + runs_per_task - 1) / runs_per_task, 1, most_tasks));
}

}  // namespace

int task_processors() {
  if (const char* cpus = std::getenv("SLURM_CPUS_PER_TASK")) {
    // A value that is not a number, or not positive, falls through to the cases below.
    if (const auto count = parse_integer(cpus); count && *count > 0) return *count;
  }
  // Inside a job that states no count, one processor is assumed: the node may have more, but they
  // can belong to other jobs.
  if (std::getenv("SLURM_JOB_ID") != nullptr) return 1;
  return usable_processors();
}

std::string Experiment::submit(int batch) {
  State& state = *state_;
  // Must come before the parts are deleted below, or finished runs not merged yet would be lost.
  // Merged runs also drop out of the unstored ones, so they are not sent again.
  collect();
  std::error_code ignored;
  // Old parts have to go because the new job numbers its tasks from 1 again over a different list
  // of runs, and run_task would start from a part left under its number.
  std::filesystem::remove_all(state.folder.parts(), ignored);
  TaskRecord record;
  record.model = state.setup.model;
  record.columns = state.layout.columns;
  record.with_seed = state.layout.with_seed;
  record.outputs = state.filter.columns;
  record.summary = state.filter.summary;
  record.jobs = state.setup.slurm.cpus;
  record.keep = state.setup.keep;
  record.runs = state.store->unstored(batch, 0, INT_MAX);
  // Remembered for run_on_slurm, which checks after the job that exactly these runs arrived.
  state.submitted.clear();
  for (const PlannedRun& run : record.runs) state.submitted.push_back(run.run);
  record.tasks = task_count(state.setup.slurm, static_cast<long long>(record.runs.size()));
  // Has to be written before the job is sent: the tasks take their runs, columns and settings from
  // this record and do not open the experiment's store.
  write_task_record(state.folder, record);
  make_directories(state.folder.logs());
  make_directories(state.folder.parts());
  const SlurmJob job{program_path(), absolute_path(state.loaded_library().path), state.folder.out, record.tasks,
                     state.setup.slurm.cpus, state.setup.slurm.partition, state.setup.slurm.time_limit};
  if (!write_whole(state.folder.script(), sbatch_script(job)))
    throw EngineError("cannot write " + state.folder.script());
  state.store->finish();
  std::printf("Wrote %s: a job array of %d tasks over %zu runs.\n", state.folder.script().c_str(), record.tasks,
              record.runs.size());
  std::fflush(stdout);
  // A dry run leaves the script, the task record and the folders in place but sends nothing; the
  // empty name tells the caller so.
  if (state.setup.slurm.dry_run) return {};
  try {
    return engine::submit(state.folder.out);
  } catch (const std::runtime_error& error) {
    throw EngineError(error.what());
  }
}

Experiment::Collected Experiment::collect() {
  State& state = *state_;
  Collected collected;
  if (!directory_exists(state.folder.parts())) return collected;
  std::vector<std::string> parts;
  // Only finished parts are taken. Copies under way end in .tmp and parts set aside end in
  // .damaged, so neither is merged.
  for (const auto& entry : std::filesystem::directory_iterator(state.folder.parts()))
    if (entry.path().extension() == ".sqlite") parts.push_back(entry.path().string());
  // A directory is listed in no particular order; sorting makes the order of merging repeatable.
  std::sort(parts.begin(), parts.end());
  for (const std::string& part : parts) {
    try {
      collected.added += static_cast<long long>(state.store->merge(part).size());
    } catch (const StoreError& error) {
      // A part cut short by a task that died: its runs are redone.
      std::error_code ignored;
      // The new ending keeps the next collect from trying this part again. One damaged part does
      // not stop the others from being merged.
      std::filesystem::rename(part, part + ".damaged", ignored);
      collected.missing.push_back(base_name(part) + " is damaged (" + error.what() +
                                  "); it was set aside and its runs will be redone");
    }
  }
  // Without a task record there is no list of expected runs to compare with, so only what was
  // merged is reported.
  if (!file_exists(state.folder.tasks())) return collected;
  const TaskRecord record = read_task_record(state.folder);
  // Read after the merges, so that the runs just added do not count as missing.
  const std::set<int> stored = state.store->stored_runs();
  for (int task = 1; task <= record.tasks; ++task) {
    // The share is a half-open range of positions in record.runs, not of run numbers; run_share
    // cuts the same range, so the report matches what the task was given.
    const auto [first, last] = task_share(static_cast<int>(record.runs.size()), record.tasks, task);
    int missing = 0;
    for (int i = first; i < last; ++i)
      if (stored.count(record.runs[static_cast<std::size_t>(i)].run) == 0) ++missing;
    if (missing == 0) continue;
    collected.missing.push_back("task " + std::to_string(task) + ": " + std::to_string(missing) + " of " +
                                std::to_string(last - first) + " runs missing" +
                                (file_exists(state.folder.part(task)) ? "" : " (no part file: the task did not run)"));
  }
  return collected;
}

namespace {

BatchTally run_share(const Folder& folder, const TaskRecord& record, int task, int jobs, const std::string& part) {
  const auto [first, last] = task_share(static_cast<int>(record.runs.size()), record.tasks, task);
  const std::vector<PlannedRun> share(record.runs.begin() + first, record.runs.begin() + last);
  // With a rollback journal the committed rows are in the one database file, which is what
  // run_task copies; a write-ahead log could hold some of them in a second file.
  Store store = Store::open(part, {std::string(record.model->name), record.columns, record.with_seed},
                            Store::Journal::rollback);
  // Not empty when the task goes on from an earlier part; these runs are skipped by the source
  // below.
  const std::set<int> done = store.stored_runs();
  RegistryInputs inputs(*record.model, folder.base());
  std::map<std::string, std::string> base;
  // An input file that cannot be read counts as empty here and does not stop the task.
  for (std::string_view name : record.model->inputs) base[std::string(name)] = read_file(join_path(folder.base(), name)).value_or("");
  SweepWork work;
  work.model = record.model;
  // Folders that are not kept stay on the node.
  const std::string scratch = record.keep ? std::string() : scratch_runs_folder();
  // scratch is empty when the folders are to be kept; then, or when the subfolders cannot be made,
  // the runs go into the experiment's own runs folder.
  work.runs_dir = scratch.empty() || !make_run_subfolders(scratch) ? folder.runs() : scratch;
  for (const PlannedColumn& column : record.columns) work.names.push_back(column.name);
  work.base = base;
  work.base_dir = folder.base();
  work.inputs = &inputs;
  // The caller's number comes first, then the one recorded at submission, then what the node
  // grants. Zero or less means not given.
  work.jobs = jobs > 0 ? jobs : record.jobs > 0 ? record.jobs : task_processors();
  work.keep = record.keep;
  work.outputs = {record.outputs, record.summary};
  work.seed_function = std::string(record.model->seed_function);
  work.total = static_cast<long long>(share.size());
  work.already = static_cast<long long>(done.size());
  work.quiet = true;
  std::printf("tarvo sweep: task %d of %d on %s: %lld of its %lld runs to do, %d at once\n", task, record.tasks,
              host_name().c_str(), work.total - work.already, work.total, work.jobs);
  std::fflush(stdout);
  std::size_t next = 0;
  // The position is kept in next between calls, so the first argument is not needed. Runs already
  // done are passed over without counting towards most: for runs 11 to 15 with 12 done and most 2,
  // the calls give 11 and 13, then 14 and 15, then nothing.
  const RunSource source = [&](int, int most) {
    std::vector<PlannedRun> runs;
    for (; next < share.size() && static_cast<int>(runs.size()) < most; ++next)
      if (done.count(share[next].run) == 0) runs.push_back(share[next]);
    return runs;
  };
  make_directories(work.runs_dir);
  const SweepTally tally = run_sweep(open_library(), work, source, store);
  // Comes before the return because the caller then copies the part as a plain file.
  store.finish();
  std::error_code ignored;
  // Done before the interruption is thrown, so an interrupted task does not leave its run folders
  // on the node either.
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
  // Thrown rather than returned so that run_task skips moving the part into place.
  if (tally.interrupted) throw Interrupted("task " + std::to_string(task) + " was interrupted; its part stays out of " +
                                           folder.parts() + " and its runs will be redone");
  return {static_cast<int>(tally.stored), static_cast<int>(tally.failed)};
}

}  // namespace

BatchTally Experiment::run_task(const std::string& out, int task, int jobs) {
  const Folder folder{absolute_folder(out)};
  const TaskRecord record = read_task_record(folder);
  // Tasks are numbered from 1, and the number is checked before any folder is made for it.
  if (task < 1 || task > record.tasks)
    throw EngineError("--task " + std::to_string(task) + ": the sweep has " + std::to_string(record.tasks) + " tasks");
  const std::string scratch = scratch_folder(task);
  if (!make_directories(scratch)) throw EngineError("cannot create the task's scratch folder " + scratch);
  const std::string part = join_path(scratch, "part.sqlite");
  std::error_code ignored;
  // A task run again goes on from the part it moved into place before.
  if (file_exists(folder.part(task))) std::filesystem::copy_file(folder.part(task), part, ignored);
  try {
    const BatchTally tally = run_share(folder, record, task, jobs, part);
    make_directories(folder.parts());
    // The part's store is local to run_share, so it is closed by now. Only a share that ran to its
    // end gets here.
    move_into_place(part, folder.part(task));
    std::filesystem::remove_all(scratch, ignored);
    std::printf("tarvo sweep: task %d stored %d runs (%d failed) in %s\n", task, tally.stored, tally.failed,
                folder.part(task).c_str());
    return tally;
  } catch (...) {
    // The scratch folder is removed on failure too, and the part in it with it; a part moved into
    // place by an earlier attempt is not touched.
    std::filesystem::remove_all(scratch, ignored);
    throw;
  }
}

}  // namespace tarvo::app::engine
