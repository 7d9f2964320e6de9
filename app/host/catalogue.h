// The five models as the tarvo command knows them: names, entry points,
// input files and result files.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace tarvo::app {

// How a model's result files are laid out, which decides how they are read,
// summarised and plotted.
enum class ResultLayout {
  landscape,  // semi_out.txt: a header and one row of state totals per block
  run_set,    // *_out.txt and *_dex.txt: titled columns, every run of a run set
  gap,        // m_print_out.txt stand reports and m_tracer_out.txt yearly lines
};

struct ModelInfo {
  std::string_view name;        // what the user types: "semi", "forsucc", ...
  std::string_view folder;      // source and example folder, also accepted as a name
  std::string_view title;       // what it simulates, in a few words
  std::string_view entry;       // exported entry point
  bool returns_status;          // the entry point returns an int status
  std::vector<std::string_view> inputs;
  std::vector<std::string_view> results;
  ResultLayout layout;
  // The library's function that seeds a run's random numbers (for
  // replicates), empty for a model whose runs draw none.
  std::string_view seed_function;
};

// All five, in the order the command lists them.
std::span<const ModelInfo> all_models();

// The model a user means by name or folder name (case-insensitive), or null.
const ModelInfo* find_model(std::string_view name);

// "semi, forsucc, river, cerio, morva", for messages.
std::string_view model_names();

// The model whose result file has this base name, or null.
const ModelInfo* model_of_result_file(std::string_view base_name);

}  // namespace tarvo::app
