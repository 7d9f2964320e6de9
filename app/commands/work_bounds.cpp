// The bounds of the work a command starts, shared by the commands that run
// a model many times (sweep, sensitivity, calibrate): each run is held to
// the bounds that `tarvo run` holds a single run to.
#include "app/commands/commands.h"

namespace tarvo::app {

bool read_work_bound(OptionWalk& walk, WorkBounds& bounds) {
  if (walk.name() != "--max-output" && walk.name() != "--max-steps") return false;
  const std::vector<std::string> option = {walk.name(), walk.value()};
  std::size_t at = 0;
  const auto problem = read_bound_option(option, at, bounds);
  if (problem && !problem->empty()) throw Stop{exit_usage, *problem};
  return true;
}

std::string each_run_work_refusal(const ModelInfo& model, const std::string& base_dir, const WorkBounds& bounds) {
  const auto work = estimate_work(model, base_dir);
  if (!work) return {};
  const std::string refusal = work_refusal(*work, bounds);
  if (refusal.empty()) return {};
  return "each run of the base inputs in " + base_dir + ": " + refusal + "; nothing was started";
}

}  // namespace tarvo::app
