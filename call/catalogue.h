// The models of the library, once: the names a host gives, the folders of
// their sources and examples, what each simulates, its entry points, and the
// input and result files of a call. The returning call and check (call/), the
// tarvo command (app/host/catalogue) and, through `tarvo models --tsv`, the
// documentation take their lists from here.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace tarvo {

struct CatalogueEntry {
  std::string_view name;          // what a host or user gives: "semi", "forsucc", ...
  std::string_view folder;        // source and example folder
  std::string_view title;         // what it simulates, in a few words
  std::string_view entry;         // exported entry point
  std::string_view continuation;  // exported entry that continues a loaded model, or ""
  bool returns_status;            // the entry point returns an int status
  std::array<std::string_view, 3> input_files;
  std::size_t input_count;
  std::array<std::string_view, 2> result_files;
  std::size_t result_count;
  std::string_view seed_function = {};  // exported call that seeds the model's random numbers, or ""

  constexpr std::span<const std::string_view> inputs() const { return {input_files.data(), input_count}; }
  constexpr std::span<const std::string_view> results() const { return {result_files.data(), result_count}; }
};

inline constexpr CatalogueEntry catalogue[] = {
    {"semi", "semi", "semi-Markov landscape model: amounts moving among up to 20 states", "semi_", "simula_", false,
     {"semi_inp.txt"}, 1, {"semi_out.txt"}, 1},
    {"forsucc", "forest_succession",
     "forest succession: mean trees of one to four species competing for light and space", "forsucc", "", true,
     {"forsucc_inp.txt"}, 1, {"forsucc_out.txt", "forsucc_dex.txt"}, 2},
    {"river", "river", "river reach: nutrients, phytoplankton, zooplankton and fish", "river", "", true,
     {"river_inp.txt"}, 1, {"river_out.txt", "river_dex.txt"}, 2},
    {"cerio", "cerio", "cladoceran stage structure: a water-flea population, its eggs and algae", "cerio_", "", false,
     {"cerio_inp.txt"}, 1, {"cerio_out.txt", "cerio_dex.txt"}, 2},
    {"morva", "morva", "forest gap model: individual trees on a grid of plots, year by year", "morva_", "", false,
     {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"}, 3, {"m_print_out.txt", "m_tracer_out.txt"}, 2,
     "tarvo_morva_seed"},
};

inline constexpr std::size_t model_count = std::size(catalogue);

// "semi, forsucc, river, cerio, morva", for messages.
inline constexpr auto model_list = [] {
  std::array<char, 64> text{};
  std::size_t n = 0;
  for (const CatalogueEntry& model : catalogue) {
    if (n > 0) {
      text[n++] = ',';
      text[n++] = ' ';
    }
    for (char c : model.name) text[n++] = c;
  }
  return text;
}();

}  // namespace tarvo
