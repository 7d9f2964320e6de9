// A run's own process as the launcher program prepares it: the same input
// files and the same hand-over as a launcher forked from the caller, a
// folder left by a run that was cut off emptied first; a program that
// cannot serve leaves the caller to fork its launcher; run folders that are
// not kept spread over subfolders and go without a trace.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "app/engine/named_inputs.h"
#include "app/engine/run_steps.h"
#include "app/host/locations.h"
#include "app/host/text.h"
#include "sweep/call_support.h"
#include "sweep/sweep_support.h"

namespace {

using tarvo::app::CallLauncher;
using tarvo::app::CallOutcome;
using tarvo::app::StartedCall;
using tarvo::app::engine::PlannedRun;
using tarvo::app::engine::RegistryInputs;
using tarvo::app::engine::SweepWork;
using tarvo::test::WorkDir;
using tarvo::test::finished;

// Each test that builds a CerioWork asks this first and skips if the answer is no, because
// CerioWork dereferences the result of find_model without a check.
bool cerio_built() { return tarvo::test::model_in_build("cerio"); }

// The work of sweeps of the cladoceran example over one gain, one column kept.
struct CerioWork {
  // The initialisers run in the order the members are declared, so model and base_dir must stay
  // declared before inputs, which is built from both.
  CerioWork() : model(*tarvo::app::find_model("cerio")), base_dir(tarvo::test::example_folder("cerio")),
                inputs(model, base_dir) {
    work.model = &model;
    work.names = {"ingest_max[3]"};
    // An input file that cannot be read becomes an empty text here instead of stopping the test.
    for (std::string_view name : model.inputs)
      work.base[std::string(name)] = tarvo::app::read_file(tarvo::app::join_path(base_dir, name)).value_or("");
    work.base_dir = base_dir;
    // The work points at the inputs member of this same object, so a copied CerioWork would still
    // point at the inputs of the one it was copied from.
    work.inputs = &inputs;
    work.keep = true;
    work.outputs.columns = {"females_adult"};
  }
  const tarvo::app::ModelInfo& model;
  std::string base_dir;
  RegistryInputs inputs;
  SweepWork work;
};

// The single value pairs with the single entry of work.names; it stays text, as in "3.5".
PlannedRun planned(int run, const std::string& gain) {
  PlannedRun planned_run;
  planned_run.run = run;
  planned_run.values = {gain};
  return planned_run;
}

TEST(RunSteps, TheLauncherProgramPreparesAndHandsOverARunAsAForkedLauncherDoes) {
  if (!cerio_built()) GTEST_SKIP() << "cerio is not in this build";
  const CerioWork cerio;
  const tarvo::app::Library library = tarvo::app::load_library_file(TARVO_LIBRARY_PATH);
  ASSERT_NE(library.handle, nullptr) << library.error;
  WorkDir dir;
  // Both maps are keyed by whether the launcher was the program (true) or forked (false), so the
  // two ways can be compared after the loop.
  std::map<bool, std::string> handed, inputs;
  for (const bool program : {true, false}) {
    SCOPED_TRACE(program ? "program" : "forked");
    const CallLauncher::Program none;
    // (A program started without waiting, as the launchers of a sweep are.)
    CallLauncher launcher(library, cerio.model, tarvo::app::engine::run_preparation(library, cerio.work),
                          program ? tarvo::app::engine::launcher_program(cerio.work) : none, false);
    // The launcher was started without waiting, so the test lets it get ready before asking which
    // kind it became.
    launcher.ready();
    EXPECT_EQ(launcher.started_program(), program);
    ASSERT_TRUE(launcher.running());
    // A folder a run that was cut off left behind.
    const std::string folder = dir.file(program ? "program" : "forked");
    std::filesystem::create_directories(folder);
    // The stale file stands for the remains of a cut-off run; it must be gone once the new run has
    // finished in the same folder.
    tarvo::app::write_file(folder + "/left_behind.txt", "stale");
    const CallOutcome outcome =
        finished(launcher.start(folder, tarvo::app::engine::request_of(planned(7, "3.5"))));
    ASSERT_TRUE(outcome.returned) << outcome.error_output;
    EXPECT_EQ(outcome.exit_status, 0) << outcome.error_output;
    EXPECT_FALSE(std::filesystem::exists(folder + "/left_behind.txt"));
    handed[program] = outcome.handed_over;
    inputs[program] = tarvo::app::read_file(folder + "/cerio_inp.txt").value_or("");
  }
  // Without this check, two empty hand-overs would pass the comparison below.
  EXPECT_FALSE(handed[true].empty());
  EXPECT_EQ(handed[true], handed[false]);
  // The gain of 3.5 has to show in the prepared file: two unchanged copies of the base input would
  // also equal each other.
  EXPECT_NE(inputs[true], cerio.work.base.at("cerio_inp.txt"));
  EXPECT_EQ(inputs[true], inputs[false]);
}

TEST(RunSteps, AProgramThatCannotServeLeavesTheCallerToForkItsLauncher) {
  if (!cerio_built()) GTEST_SKIP() << "cerio is not in this build";
  const CerioWork cerio;
  const tarvo::app::Library library = tarvo::app::load_library_file(TARVO_LIBRARY_PATH);
  WorkDir dir;
  std::filesystem::create_directories(dir.file("empty"));
  // The last two cases start from the arguments that do work and spoil one thing each, so a
  // refusal comes from that change alone.
  const CallLauncher::Program real = tarvo::app::engine::launcher_program(cerio.work);
  CallLauncher::Program without_base = real;
  without_base.arguments[0] = dir.file("empty");  // its base inputs are not there
  CallLauncher::Program cut_short = real;
  cut_short.arguments.resize(2);
  struct Case {
    const char* name;
    CallLauncher::Program program;
  };
  // Four programs, each tried with and without waiting, make eight launchers.
  for (const Case& c : {Case{"no such program", {dir.file("nothing"), {}}}, Case{"a program that ends", {"/bin/false", {}}},
                        Case{"no base inputs", without_base}, Case{"too few arguments", cut_short}}) {
    for (const bool wait : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (wait ? ", waited for" : ", started without waiting"));
      CallLauncher launcher(library, cerio.model, tarvo::app::engine::run_preparation(library, cerio.work),
                            c.program, wait);
      launcher.ready();
      // Not started as a program and yet running: together these two checks show that the launcher
      // fell back to a fork.
      EXPECT_FALSE(launcher.started_program());
      ASSERT_TRUE(launcher.running());
      // The folder is named after the case only, so the turn without waiting is given the same
      // folder as the waited one before it.
      const CallOutcome outcome =
          finished(launcher.start(dir.file(c.name), tarvo::app::engine::request_of(planned(1, "3.0"))));
      EXPECT_EQ(outcome.exit_status, 0) << outcome.error_output;
      EXPECT_FALSE(outcome.handed_over.empty());
    }
  }
}

TEST(RunSteps, FoldersNotKeptSpreadOverSubfoldersAndAreRemovedWhole) {
  SweepWork work;
  work.runs_dir = "/scratch/runs";
  struct Case {
    bool keep;
    int run;
    const char* folder;
  };
  // Kept runs sit directly under runs_dir. The others fit a subfolder of the run number modulo 64:
  // 700 = 10 * 64 + 60 goes to 60, 64 goes to 0, and 7 stays 7.
  for (const Case& c : {Case{true, 7, "/scratch/runs/7"}, Case{true, 700, "/scratch/runs/700"},
                        Case{false, 7, "/scratch/runs/7/7"}, Case{false, 700, "/scratch/runs/60/700"},
                        Case{false, 64, "/scratch/runs/0/64"}}) {
    work.keep = c.keep;
    EXPECT_EQ(tarvo::app::engine::run_folder(work, c.run), c.folder) << c.run << (c.keep ? " kept" : "");
  }
  WorkDir dir;
  const std::string folder = dir.file("run");
  // Files lie at three depths, so a removal that took only the top level would leave the folder
  // standing.
  std::filesystem::create_directories(folder + "/nested/deeper");
  for (const char* name : {"/a.txt", "/b.txt", "/nested/c.txt", "/nested/deeper/d.txt"})
    tarvo::app::write_file(folder + name, "x");
  tarvo::app::engine::remove_run_folder(folder);
  EXPECT_FALSE(std::filesystem::exists(folder));
  tarvo::app::engine::remove_run_folder(folder);  // nothing there: nothing happens
  // The removal must stop at the run's folder and leave its parent in place, also when called a
  // second time.
  EXPECT_TRUE(std::filesystem::exists(dir.path()));
}

}  // namespace
