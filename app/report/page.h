// The report of an experiment: one HTML page that opens from disk with no
// network, carrying its chart library, its script and its data inline. The
// data are what the pictures need (quantiles over the runs, a bounded
// sample of per-run statistics, the methods' own tables), never every run,
// so that the page of 10^4 runs of 10 outputs stays under a megabyte.
#pragma once

#include <string>
#include <vector>

#include "app/report/store_reader.h"

namespace tarvo::app::report {

struct PageOptions {
  std::vector<std::string> outputs;  // result columns to show (registry names, "name[*]"); empty: every series
};

// The page of the experiment in dir. Throws StoreError.
std::string report_page(const std::string& dir, const PageOptions& options = {});

// The page of data already read (for tests and the benchmark).
std::string page_of(const ExperimentData& data);

// The data of the page as JSON, as the page's script reads it.
std::string page_data(const ExperimentData& data);

}  // namespace tarvo::app::report
