// The experiment engine as its clients see it (working: sweeps, sensitivity
// designs and optimisers run through it): an experiment is a folder OUT
// with its store OUT/results.sqlite, a model, base inputs, the inputs it
// varies and the outputs it keeps. Runs are appended in batches (stored
// before anything runs), run on the local processors or a Slurm array, and
// read back per run. A method (a sweep's plan, a sensitivity design, an
// optimiser) is a client of this interface: it never starts a process or
// writes the store itself.
//
//   Experiment experiment = Experiment::open(setup);
//   int batch = experiment.append(points, state);   // stored before anything runs
//   experiment.run(batch);                          // all cores or Slurm; resumable
//   for (const RunOutputs& run : experiment.results(batch)) score(run);
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/engine/errors.h"
#include "app/host/catalogue.h"

namespace tarvo::app::engine {

// Which result columns each run keeps.
struct OutputChoice {
  std::vector<std::string> columns;  // registry result column names, "name[*]" for every index; empty: all
  bool summary = false;              // keep min, max, mean and last of each series instead of its rows
};

enum class Where { local, slurm };

// How runs go to a Slurm cluster: a job array of tasks, each running a share
// of the runs on the CPUs it was given.
struct SlurmSettings {
  int tasks = 0;           // 0: one task per 100 runs, at most 1,000
  int cpus = 0;            // CPUs of each task (its runs at once), 0: the cluster's default (one)
  std::string partition;   // empty: the cluster's default
  std::string time_limit;  // HH:MM:SS, empty: the partition's default
  bool dry_run = false;    // write the job script, do not submit it
};

struct ExperimentSetup {
  const ModelInfo* model = nullptr;
  std::string base_dir;                 // the base input files
  std::string out_dir;                  // OUT
  std::string method;                   // "sweep", "sensitivity", "calibration": recorded in meta
  std::vector<std::string> names;       // the varied inputs (registry names), the columns of every point
  OutputChoice outputs;
  int jobs = 0;                         // 0: every usable processor
  bool keep = true;                     // keep each run's folder once stored
  Where where = Where::local;
  bool force = false;                   // replace an OUT that holds another experiment
  std::string fingerprint;              // what makes two experiments the same (method, ranges, ...):
                                        // an OUT whose fingerprint differs is refused unless force
  std::vector<std::string> command_line;
  std::map<std::string, std::string> seeds;  // every seed, by what it seeds, for the provenance
  bool replicates = false;              // runs carry a seed of the model's random numbers
  SlurmSettings slurm;                  // with where == slurm
  bool progress = false;                // progress lines on standard output while runs go
};

// One series of a run: a result column of one file and run-set run, in row
// order, with the times it was printed at (empty where the file prints none).
struct Series {
  std::string file;
  int set_run = 1;
  std::string variable;  // the registry's result column name, with its index: "stage_n[2]"
  std::string unit;
  std::vector<double> times;
  std::vector<double> values;  // NaN where the model printed NaN
};

struct RunOutputs {
  int run = 0;                      // the run's number in the experiment
  std::vector<std::string> values;  // its point, as set in the inputs (one per name)
  bool ok = false;
  std::string message;              // why a failed run failed
  std::vector<Series> series;       // the chosen outputs (with --summary: min, max, mean, last as four rows)
};

struct BatchInfo {
  int batch = 0;
  std::vector<int> runs;      // in the order the points were appended
  std::string state;          // what the method stored with the batch (its optimiser's state, ...)
  bool complete = false;      // every run stored
};

// While serve runs clients (app/engine/experiment_state.h).
struct ServedBatches;
struct ServedStored;

struct BatchTally {
  int stored = 0;
  int failed = 0;
};

class Experiment {
 public:
  // Opens OUT, creating it, or resuming the experiment it holds when the
  // setup's fingerprint matches (EngineError otherwise, unless force).
  static Experiment open(const ExperimentSetup& setup);
  // Opens the experiment that out holds, as it was set up (EngineError when
  // out holds none).
  static Experiment reopen(const std::string& out, const std::vector<std::string>& command_line = {});

  Experiment(Experiment&&) noexcept;
  Experiment& operator=(Experiment&&) noexcept;
  ~Experiment();

  // Appends a batch of runs, one per point (one value per name, as the
  // registry's entry can hold it), with the method's state, in one
  // transaction before anything runs. Returns the batch's number. Values
  // that an entry cannot take are refused (EngineError) before the batch is
  // stored.
  // first_run numbers the batch's runs first_run, first_run + 1, ...
  // (0: from the one after the last planned), for clients that append
  // batches in an order of their own but want the same numbers each time.
  int append(const std::vector<std::vector<double>>& points, std::string_view state = {}, int first_run = 0);
  int append_text(const std::vector<std::vector<std::string>>& points, std::string_view state = {});

  // Appends copies of every point with seeds 1..replicates (run p * K + s
  // has seed s), for a model whose runs draw random numbers.
  int append_replicated(const std::vector<std::vector<std::string>>& points, int replicates,
                        std::string_view state = {});
  // The same for count points made one at a time (a plan of a million).
  int append_replicated(std::size_t count, const std::function<std::vector<std::string>(std::size_t)>& point,
                        int replicates, std::string_view state = {}, int first_run = 0);

  // The batches in the store, in order (what a resumed method reads back).
  std::vector<BatchInfo> batches() const;

  // Starts what runs the runs (on the local processors, the launchers of
  // runs) without waiting for it, so that it gets ready while the caller
  // does other work; the first batch run does it otherwise.
  void prepare();

  // Runs the runs of batch that are not stored yet (every batch's when 0);
  // returns once all are. Throws Interrupted on Ctrl-C. With Slurm: submits
  // a job array, waits for it to leave the queue and collects its parts.
  BatchTally run(int batch);

  // Slurm without waiting: writes OUT/sweep.sbatch over the runs not stored
  // and submits it (unless a dry run). Returns the job id ("" for a dry run).
  std::string submit(int batch);
  // Merges the parts of the Slurm tasks that are complete into the store;
  // lines say which tasks' runs are missing.
  struct Collected {
    long long added = 0;
    std::vector<std::string> missing;
  };
  Collected collect();

  // Runs planned and stored (of batch, every batch when 0).
  long long planned(int batch = 0) const;
  long long stored(int batch = 0) const;

  // Every run of batch, in the order of its points, with its chosen outputs.
  std::vector<RunOutputs> results(int batch) const;

  // run(batch), then results(batch); the results of the runs made now are
  // read as each is stored, while the others go on, so that reading them
  // takes no time of its own after the last run.
  std::vector<RunOutputs> run_and_read(int batch);

  // Several clients at once (the islands of a search): serve runs each
  // client on a thread of its own, and there each appends a batch (append)
  // and waits for its results (await), over and over. Every batch appended
  // goes to one sweep of the local processors (on Slurm, the batches
  // appended meanwhile go to one array at a time), so that one client's
  // runs go on while another scores its last and makes its next. Returns
  // once every client has; where one throws, no more runs start, those
  // under way are stored, the others are stopped and what it threw is
  // thrown here (Interrupted on Ctrl-C).
  void serve(const std::vector<std::function<void()>>& clients);
  // Every run of batch, in the order of its points, running those not
  // stored: results(batch) after run(batch); from a client of serve, as
  // soon as the sweep that serves it has ended them (each is stored by the
  // time serve returns, and one lost to a kill before is run again on
  // resuming). Throws Abandoned in a client that serve stops.
  std::vector<RunOutputs> await(int batch);

  // A method's own table in the store (created when missing), written in one
  // transaction: rows of values by column, NULL for an empty optional.
  using Cell = std::optional<std::variant<std::int64_t, double, std::string>>;
  // With meta, those entries are set in the same transaction.
  void write_table(const std::string& table, const std::vector<std::string>& columns,
                   const std::vector<std::vector<Cell>>& rows, const std::map<std::string, std::string>& meta = {});

  // Facts of the experiment in the table meta (provenance, the method's settings).
  void set_meta(const std::map<std::string, std::string>& entries);
  std::map<std::string, std::string> meta() const;

  const std::string& out_dir() const;
  std::string store_path() const;

  // Task k of the Slurm array of the experiment in out: runs its share,
  // storing them into a part on the node's own disk, moved into OUT/parts/
  // once complete. Returns the runs stored.
  static BatchTally run_task(const std::string& out, int task, int jobs);

  struct State;  // the engine's own (app/engine/experiment_state.h)

 private:
  explicit Experiment(std::unique_ptr<State> state);
  BatchTally run_on_slurm(int batch);
  void serve_locally(ServedBatches& served);
  void serve_on_slurm(ServedBatches& served);
  RunOutputs fresh_or_stored(std::map<int, ServedStored>& fresh, int run, bool summary);
  std::unique_ptr<State> state_;
};

}  // namespace tarvo::app::engine
