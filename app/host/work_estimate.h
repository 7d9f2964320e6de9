// How much work a run's inputs ask for, before it starts: the bytes of
// result files it will write and the model steps it will compute. Inputs
// the checks accept can ask for tens of gigabytes (two million runs, a time
// step of 1e-7) or hours of computing; the command refuses those above a
// bound unless told otherwise, while the library runs what it is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/host/catalogue.h"

namespace tarvo::app {

struct WorkEstimate {
  double result_bytes = 0;  // of every result file together
  double steps = 0;         // model steps of every run together
  std::string output_basis;  // how the bytes come about: "3 runs × 1461 rows × 128 bytes"
  std::string steps_basis;   // and the steps: "3 runs × 1460 steps"
};

// The estimate for model's inputs in dir; nothing when an entry it needs is
// missing or not a number (the check of the inputs says what is wrong).
std::optional<WorkEstimate> estimate_work(const ModelInfo& model, const std::string& dir);

// The work of `runs` runs of such inputs (the points of a sweep's plan, the
// runs of an analysis), each estimated as the base inputs are.
WorkEstimate repeated(const WorkEstimate& each, double runs);

// The bounds above which a run is refused (`--max-output SIZE`,
// `--max-steps N`): 1 GB of results and 10^9 model steps by default.
struct WorkBounds {
  double max_output = 1e9;  // bytes
  double max_steps = 1e9;
};

// "500M", "2G", "1.5GB", "10k", "123456" (bytes; k, M, G, T are powers of
// 1000, KiB, MiB, GiB, TiB of 1024); nothing when it is not a size.
std::optional<double> parse_size(std::string_view text);
// A whole count of steps ("5e9" too); nothing when it is not one.
std::optional<double> parse_count(std::string_view text);

// Reads a bound option at arguments[i] ("--max-output", "--max-steps", with
// its value after it or after "="), moving i past its value. Returns
// nothing when arguments[i] is not such an option; otherwise the empty
// string, or why its value is refused.
std::optional<std::string> read_bound_option(const std::vector<std::string>& arguments, std::size_t& i,
                                             WorkBounds& bounds);

// Why the estimated work lies above the bounds, with the estimate and the
// option that allows it; empty when it lies within them.
std::string work_refusal(const WorkEstimate& estimate, const WorkBounds& bounds);

// "1.2 GB", "340 MB", "12 kB", "512 bytes".
std::string size_text(double bytes);

}  // namespace tarvo::app
