#include "app/figures/plot.h"

#include "app/report/store_reader.h"

namespace tarvo::app {

bool is_experiment_folder(const std::string& dir) { return report::experiment_method(dir).has_value(); }

PlotPlan plan_experiment(const std::string&, const PlotOptions&) { return {}; }

}  // namespace tarvo::app
