// What an open experiment holds, shared by its local and its Slurm halves.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "app/engine/experiment.h"
#include "app/engine/folder.h"
#include "app/engine/named_inputs.h"
#include "app/engine/run_steps.h"
#include "app/engine/runner.h"
#include "app/engine/series.h"
#include "app/engine/store.h"
#include "app/host/locations.h"

namespace tarvo::app::engine {

// A run of a served batch as it ended: read (a summary, once stored), to be
// read from the store (a summary that could not be read), or as it was
// handed over, for the client's thread to read (the storing thread and the
// sweep's have more to do).
struct ServedStored {
  std::optional<RunOutputs> read;
  bool in_store = false;
  RunRecord record;
  std::string handover;
};

// While Experiment::serve runs clients: the batches they have appended,
// the runs not yet handed to the sweep, and each batch's results as its
// runs are stored.
struct ServedBatches {
  struct Awaited {
    std::vector<int> runs;           // every run of the batch, in order
    std::size_t expected = 0;        // runs to be made for it now
    // Of them, those stored, by run.
    std::map<int, ServedStored> fresh;
    bool done = false;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<PlannedRun> queue;
  std::map<int, Awaited> batches;
  int wake[2] = {-1, -1};  // readable when runs were queued or the clients are done
  std::size_t clients = 0;  // clients not returned
  std::size_t waiting = 0;  // of them, those waiting in await
  bool closed = false;     // no run starts any more: every client returned, or one failed
  bool abandoned = false;  // the clients still waiting are stopped
  std::exception_ptr failure;

  ServedBatches();
  ~ServedBatches();
  // Registers a batch stored before and queues its runs not stored (with
  // mutex held).
  Awaited& registered(const Store& store, int batch);
  // After a client appended batch: registers it and queues its runs.
  void appended(int batch, std::vector<PlannedRun> runs);
  // The runs to be made for awaited, queued for the sweep (with mutex held).
  void queue_runs(Awaited& awaited, std::vector<PlannedRun> runs);
  void wake_sweep();
};

struct Experiment::State {
  ExperimentSetup setup;
  Folder folder;
  std::unique_ptr<FolderLock> lock;
  std::unique_ptr<StopSignals> signals;
  std::map<std::string, std::string> base;  // base input files: name -> text
  std::unique_ptr<RegistryInputs> inputs;
  StoreLayout layout;
  OutputFilter filter;
  std::optional<Store> store;
  std::optional<Library> library;
  // The launchers of the runs of every batch, started with the first, and
  // the work they prepare runs for.
  std::unique_ptr<SweepWork> launch_work;
  std::unique_ptr<RunLaunchers> launchers;
  // While run_and_read runs a batch: what reads each run as it is stored.
  std::function<void(const Store&, const RunRecord&, std::string_view)> read_while_running;
  // While serve runs clients.
  ServedBatches* clients = nullptr;
  std::mutex appending;  // one batch appended at a time
  std::vector<int> submitted;  // the runs of the last Slurm job array

  // The folder in memory that the runs not kept use, with its subfolders;
  // made with the first batch and removed with the experiment. Empty where
  // there is no such place (the runs then use OUT/runs).
  std::string scratch;
  bool scratch_made = false;

  ~State();
  const Library& loaded_library();
  std::string scratch_folder();
  RunLaunchers& run_launchers();  // started and ready
  void start_launchers();          // started, ready later
  SweepWork work(long long total, long long already, int jobs) const;
};

// A run read back from the store, as the engine's clients see it.
RunOutputs outputs_of(StoredRun read);

// The library, or EngineError saying where it was looked for.
Library open_library();

// The runs a Slurm task makes at once: the CPUs Slurm gave it.
int task_processors();

}  // namespace tarvo::app::engine
