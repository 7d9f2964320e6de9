// What an open experiment holds, shared by its local and its Slurm halves.
#pragma once

#include <memory>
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

  // The folder in memory that the runs not kept use, with its subfolders;
  // made with the first batch and removed with the experiment. Empty where
  // there is no such place (the runs then use OUT/runs).
  std::string scratch;
  bool scratch_made = false;

  ~State();
  const Library& loaded_library();
  std::string scratch_folder();
  RunLaunchers& run_launchers();
  SweepWork work(long long total, long long already, int jobs) const;
};

// The library, or EngineError saying where it was looked for.
Library open_library();

// The runs a Slurm task makes at once: the CPUs Slurm gave it.
int task_processors();

}  // namespace tarvo::app::engine
