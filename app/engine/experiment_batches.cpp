// The batches of an experiment: appending them, running them on the local
// processors, reading their results back.
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include <unistd.h>

#include "app/engine/experiment_state.h"
#include "app/engine/slurm.h"
#include "app/host/text.h"

namespace tarvo::app::engine {

namespace {

// Appending is checked for Ctrl-C this often, so that a plan of a million
// rows stops at once.
constexpr std::size_t rows_between_checks = 4096;

void check_stop() {
  if (StopSignals::stop_requested()) throw Interrupted("Interrupted before the batch was stored; nothing of it was.");
}

}  // namespace

// Turns numbers into the texts the inputs take, for the whole plan before append_replicated is
// called, so a point with a wrong length or a value that is not finite fails before the store is
// touched.
int Experiment::append(const std::vector<std::vector<double>>& points, std::string_view state, int first_run) {
  const std::vector<PlannedColumn>& columns = state_->layout.columns;
  std::vector<std::vector<std::string>> texts;
  texts.reserve(points.size());
  for (std::size_t p = 0; p < points.size(); ++p) {
    if (points[p].size() != columns.size())
      throw EngineError("point " + std::to_string(p + 1) + " has " + std::to_string(points[p].size()) +
                        " values for " + std::to_string(columns.size()) + " inputs");
    std::vector<std::string> row;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const double value = points[p][c];
      // Must come before the conversion: llround has no defined result for NaN or an infinity.
      if (!std::isfinite(value)) throw EngineError("point " + std::to_string(p + 1) + ": " + columns[c].name +
                                                   " is not a finite number");
      // Integer columns are rounded to the nearest whole number, halves away from zero: 2.5
      // becomes "3" and -2.5 becomes "-3". Other values get their text from fit, which is given
      // the column's name.
      row.push_back(columns[c].type == PlannedColumn::Type::integer
                        ? std::to_string(std::llround(value))
                        : state_->inputs->fit(columns[c].name, value));
    }
    texts.push_back(std::move(row));
  }
  // Zero replicates asks for one run per point and passes the seed check on an experiment without
  // seeds. The lambda may refer to texts because the call is over before texts goes away.
  return append_replicated(
      texts.size(), [&texts](std::size_t p) { return texts[p]; }, 0, state, first_run);
}

int Experiment::append_text(const std::vector<std::vector<std::string>>& points, std::string_view state) {
  return append_replicated(points, 0, state);
}

// Adapts a list already in memory to the overload below, which asks for one point at a time by
// index and does the checks and the numbering.
int Experiment::append_replicated(const std::vector<std::vector<std::string>>& points, int replicates,
                                  std::string_view state) {
  return append_replicated(
      points.size(), [&points](std::size_t p) { return points[p]; }, replicates, state);
}

int Experiment::append_replicated(std::size_t count, const std::function<std::vector<std::string>(std::size_t)>& point,
                                  int replicates, std::string_view state, int first_run) {
  // Only an explicit count of replicates needs the seed column. With zero, an experiment that has
  // seeds still gets one run per point, with seed 1.
  if (replicates > 0 && !state_->layout.with_seed)
    throw EngineError("this experiment's runs carry no seed; open it with replicates");
  const std::vector<PlannedColumn>& columns = state_->layout.columns;
  // Clients of serve append from threads of their own: the next number
  // is taken and used by one at a time.
  const std::lock_guard<std::mutex> appending(state_->appending);
  // A positive first_run is taken as the number of the batch's first run; zero or less asks the
  // store for the next number. This has to stay under the lock until append_batch returns, or two
  // threads could be given the same numbers.
  const int first = first_run > 0 ? first_run : state_->store->next_run();
  const int copies = std::max(replicates, 1);
  std::size_t next_point = 0;
  // A client of serve hands its batch's runs straight to the sweep.
  std::vector<PlannedRun> served;
  // A share at a time, each point made and checked as it goes in.
  const auto next_share = [&](std::vector<PlannedRun>& share) {
    // Returning false tells append_batch that the plan is used up. With a count of zero this
    // happens on the first call.
    if (next_point == count) return false;
    check_stop();
    // The share is measured in points, not runs: with 3 copies a full share of 4096 points holds
    // 12288 runs.
    const std::size_t end = std::min(count, next_point + rows_between_checks);
    for (std::size_t p = next_point; p < end; ++p) {
      const std::vector<std::string> values = point(p);
      // The length is checked first because the loop below indexes values by column.
      if (values.size() != columns.size())
        throw EngineError("point " + std::to_string(p + 1) + " has " + std::to_string(values.size()) +
                          " values for " + std::to_string(columns.size()) + " inputs");
      for (std::size_t c = 0; c < columns.size(); ++c)
        if (const auto why = state_->inputs->refusal(columns[c].name, values[c]))
          throw EngineError("point " + std::to_string(p + 1) + ": " + columns[c].name + " = \"" + values[c] +
                            "\": " + *why);
      for (int s = 1; s <= copies; ++s) {
        PlannedRun run;
        // The copies of a point get consecutive numbers and seeds from 1. With first 11 and 3
        // copies, the point at index 2 gets runs 17, 18 and 19 with seeds 1, 2 and 3. The number
        // depends on p alone, so the borders between shares leave no gaps.
        run.run = first + static_cast<int>(p) * copies + (s - 1);
        run.values = values;
        if (state_->layout.with_seed) run.seed = s;
        // Copied before the move below empties run. The batch number is not known yet; it is
        // filled in once append_batch has returned it.
        if (state_->clients != nullptr) served.push_back(run);
        share.push_back(std::move(run));
      }
    }
    next_point = end;
    return true;
  };
  const int batch = state_->store->append_batch(next_share, state);
  // Reached only when append_batch did not throw, so the sweep is not handed runs of a batch that
  // failed. The batch number must be set before the hand-over: ended runs find the client waiting
  // for them by it.
  if (state_->clients != nullptr) {
    for (PlannedRun& run : served) run.batch = batch;
    state_->clients->appended(batch, std::move(served));
  }
  check_stop();
  return batch;
}

std::vector<BatchInfo> Experiment::batches() const {
  std::vector<BatchInfo> batches;
  // The last field says whether the batch is complete, that is, whether as many runs are stored as
  // it has; a batch without runs counts as complete.
  for (StoredBatch& stored : state_->store->batches())
    batches.push_back(BatchInfo{stored.batch, stored.runs, std::move(stored.state),
                                stored.stored == static_cast<int>(stored.runs.size())});
  return batches;
}

// Batch 0 stands for all batches together, here as in run and run_on_slurm.
long long Experiment::planned(int batch) const { return state_->store->count_planned(batch); }
long long Experiment::stored(int batch) const { return state_->store->count_stored(batch); }

BatchTally Experiment::run(int batch) {
  if (state_->setup.where == Where::slurm) return run_on_slurm(batch);
  Store& store = *state_->store;
  const long long total = store.count_planned(batch);
  const long long already = store.count_stored(batch);
  // A batch without planned runs is taken as unknown. Batch 0 is let through, so running an
  // experiment that is still empty is no error.
  if (total == 0 && batch != 0) throw EngineError("no batch " + std::to_string(batch) + " in " + store_path());
  SweepWork work = state_->work(total, already, state_->setup.jobs);
  // Set by run_and_read for the length of its call, to receive each result as it is stored;
  // otherwise empty.
  work.stored = state_->read_while_running;
  if (!state_->setup.keep) work.runs_dir = state_->scratch_folder();
  make_directories(work.runs_dir);
  // The store is asked for the runs that are not stored yet, which is what lets a repeated command
  // go on where an interrupted one stopped.
  const RunSource source = [&store, batch](int after, int most) { return store.unstored(batch, after, most); };
  const SweepTally tally = run_sweep(state_->loaded_library(), work, source, store, &state_->run_launchers());
  if (tally.interrupted) {
    // The sweep counts only its own runs, so earlier ones are added: with 100 planned, 40 stored
    // before and 25 now, the message says 65 stored and 35 left.
    const long long now = already + tally.stored;
    throw Interrupted("Interrupted: " + std::to_string(now) + " runs stored in " + store_path() + ", " +
                      std::to_string(total - now) + " left. Run the same command again to finish.");
  }
  return {static_cast<int>(tally.stored), static_cast<int>(tally.failed)};
}

// The job array's tasks are waited for, then their parts collected; runs of
// tasks that died stay missing (the next run() sends them again).
BatchTally Experiment::run_on_slurm(int batch) {
  // Counted before submit, which begins by collecting: runs merged there from an earlier job's
  // parts count in this tally too.
  const long long before = stored(batch);
  const std::string job = submit(batch);
  // submit returns an empty name on a dry run, and then there is nothing to wait for. The inner
  // loop sleeps 50 times 0.1 s, so Slurm is asked about every 5 seconds while Ctrl-C is noticed
  // within a tenth of a second.
  while (!job.empty() && job_listed(job)) {
    for (int tenth = 0; tenth < 50; ++tenth) {
      if (StopSignals::stop_requested())
        throw Interrupted("Interrupted while Slurm job " + job + " runs; it goes on. Collect its runs later with "
                          "tarvo sweep --collect " + out_dir());
      ::usleep(100000);
    }
  }
  collect();
  // Of the runs the job was given: runs appended meanwhile (by other
  // clients of serve) go to the next job.
  const std::set<int> now_stored = state_->store->stored_runs();
  long long missing = 0;
  for (const int run : state_->submitted) missing += now_stored.count(run) == 0 ? 1 : 0;
  if (missing > 0)
    throw EngineError(std::to_string(missing) + " runs of batch " + std::to_string(batch) +
                      " are missing after Slurm job " + job + " (see " + state_->folder.logs() + ")");
  return {static_cast<int>(stored(batch) - before), 0};
}

// Takes the stored run by value so that its texts and series can be moved out rather than copied.
RunOutputs outputs_of(StoredRun read) {
  RunOutputs out;
  out.run = read.run;
  out.ok = read.ok;
  out.message = std::move(read.message);
  out.values = std::move(read.values);
  for (StoredSeries& series : read.series)
    out.series.push_back({std::move(series.file), series.set_run, std::move(series.variable), std::move(series.unit),
                          std::move(series.times), std::move(series.values)});
  return out;
}

std::vector<RunOutputs> Experiment::results(int batch) const {
  const std::vector<int> runs = state_->store->batch_runs(batch);
  if (runs.empty()) throw EngineError("no batch " + std::to_string(batch) + " in " + store_path());
  std::vector<RunOutputs> outputs;
  outputs.reserve(runs.size());
  for (int run : runs) outputs.push_back(outputs_of(state_->store->stored_run(run, state_->filter.summary)));
  return outputs;
}

std::vector<RunOutputs> Experiment::run_and_read(int batch) {
  // Slurm's tasks run in other processes and hand nothing over to this one, so the results are
  // read back from the store.
  if (state_->setup.where == Where::slurm) {
    run(batch);
    return results(batch);
  }
  std::map<int, RunOutputs> fresh;
  std::mutex fresh_lock;
  const bool summary = state_->filter.summary;
  // The hook refers to this call's locals, so it must be taken down on both ways out, the return
  // and the exception; a later run would otherwise write into variables that are gone.
  state_->read_while_running = [&](const Store& store, const RunRecord& record, std::string_view handover) {
    // The record is turned into outputs before the lock is taken, which keeps the lock to the
    // insertion into the map.
    RunOutputs out = outputs_of(store.handed_run(record, handover, summary));
    const std::lock_guard<std::mutex> lock(fresh_lock);
    fresh[record.run] = std::move(out);
  };
  try {
    run(batch);
  } catch (...) {
    state_->read_while_running = nullptr;
    throw;
  }
  state_->read_while_running = nullptr;
  // The order comes from the batch, not from which run ended first. Runs stored before this call
  // never reached the hook: if 5 and 6 of runs 5 to 8 were stored earlier, 7 and 8 come from fresh
  // and the others from the store.
  const std::vector<int> runs = state_->store->batch_runs(batch);
  std::vector<RunOutputs> outputs;
  outputs.reserve(runs.size());
  for (int run : runs) {
    auto found = fresh.find(run);
    outputs.push_back(found != fresh.end() ? std::move(found->second)
                                           : outputs_of(state_->store->stored_run(run, summary)));
  }
  return outputs;
}

void Experiment::write_table(const std::string& table, const std::vector<std::string>& columns,
                             const std::vector<std::vector<Cell>>& rows, const std::map<std::string, std::string>& meta) {
  // Names a caller may not use, since writing them would collide with the engine's own tables. A
  // new engine table has to be added here as well.
  static const std::set<std::string> own = {"meta",  "batches", "plan", "runs", "series", "series_values",
                                            "file_headers", "summaries", "results", "summary"};
  if (own.count(table) != 0) throw EngineError("the table " + table + " belongs to the engine");
  if (columns.empty()) throw EngineError("a table needs columns: " + table);
  state_->store->write_table(table, columns, rows, meta);
}

void Experiment::set_meta(const std::map<std::string, std::string>& entries) { state_->store->set_meta(entries); }

std::map<std::string, std::string> Experiment::meta() const { return state_->store->meta(); }

}  // namespace tarvo::app::engine
