// What a round's stored runs contribute to each output (apart from the
// engine's calls, so that it can be tested on hand-made results).
#include <algorithm>
#include <map>

#include "app/sensitivity/experiment_rounds.h"

namespace tarvo::app::sensitivity {

std::vector<OutputValues> values_of_runs(const std::vector<engine::RunOutputs>& runs,
                                         const std::vector<std::string>& outputs, const Statistic& statistic) {
  std::vector<OutputValues> values;
  std::map<std::string, std::size_t> at;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (!runs[r].ok) continue;
    for (const engine::Series& series : runs[r].series) {
      // The run set's first run: a sensitivity run sets its inputs once.
      if (series.set_run != 1) continue;
      bool asked = false;
      for (const std::string& output : outputs) asked = asked || output_matches(output, series.variable);
      if (!asked) continue;
      auto [found, added] = at.try_emplace(series.variable, values.size());
      if (added) values.push_back({series.variable, std::vector<std::optional<double>>(runs.size())});
      OutputValues& column = values[found->second];
      // A variable printed in two files counts from the first.
      if (!column.values[r]) column.values[r] = statistic_value(statistic, series.times, series.values);
    }
  }
  // In the order the outputs were asked for; an output's indices in the
  // order the runs print them.
  auto asked_at = [&](const OutputValues& column) {
    for (std::size_t i = 0; i < outputs.size(); ++i)
      if (output_matches(outputs[i], column.output)) return i;
    return outputs.size();
  };
  std::stable_sort(values.begin(), values.end(),
                   [&](const OutputValues& a, const OutputValues& b) { return asked_at(a) < asked_at(b); });
  return values;
}

}  // namespace tarvo::app::sensitivity
