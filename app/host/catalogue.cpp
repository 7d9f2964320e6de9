/*
 * Holds one constant table of models and answers lookups by scanning it in order. The span and
 * pointers handed out refer to the table's own entries, so they stay valid until static
 * destruction. Nothing changes the table after it is built.
 */
#include "app/host/catalogue.h"

#include "app/host/text.h"

namespace tarvo::app {

namespace {

const std::vector<ModelInfo>& catalogue() {
  // Built on the first call, so code running during static initialisation elsewhere can use it
  // too.
  static const std::vector<ModelInfo> models = {
      {"semi", "semi", "semi-Markov landscape model: amounts moving among up to 20 states",
       "semi_", false, {"semi_inp.txt"}, {"semi_out.txt"}, ResultLayout::landscape, ""},
      {"forsucc", "forest_succession",
       "forest succession: mean trees of one to four species competing for light and space",
       "forsucc", true, {"forsucc_inp.txt"}, {"forsucc_out.txt", "forsucc_dex.txt"},
       ResultLayout::run_set, ""},
      {"river", "river", "river reach: nutrients, phytoplankton, zooplankton and fish",
       "river", true, {"river_inp.txt"}, {"river_out.txt", "river_dex.txt"}, ResultLayout::run_set, ""},
      {"cerio", "cerio", "cladoceran stage structure: a water-flea population, its eggs and algae",
       "cerio_", false, {"cerio_inp.txt"}, {"cerio_out.txt", "cerio_dex.txt"},
       ResultLayout::run_set, ""},
      {"morva", "morva", "forest gap model: individual trees on a grid of plots, year by year",
       "morva_", false, {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"},
       {"m_print_out.txt", "m_tracer_out.txt"}, ResultLayout::gap, "tarvo_morva_seed"},
  };
  return models;
}

}  // namespace

std::span<const ModelInfo> all_models() { return catalogue(); }

const ModelInfo* find_model(std::string_view name) {
  // Only the typed text is lowered, so names and folders in the table must be lower case:
  // "Forest_Succession" finds forsucc through its folder.
  const std::string wanted = lower(name);
  for (const ModelInfo& model : catalogue())
    if (wanted == model.name || wanted == model.folder) return &model;
  return nullptr;
}

// A separate literal: a model added to the table must be added here too.
std::string_view model_names() { return "semi, forsucc, river, cerio, morva"; }

const ModelInfo* model_of_result_file(std::string_view base_name) {
  // The match is exact, without folding case or stripping folders: "river_dex.txt" gives river,
  // "out/river_dex.txt" null. The first match wins, so no two models may share a result file name.
  for (const ModelInfo& model : catalogue())
    for (std::string_view result : model.results)
      if (result == base_name) return &model;
  return nullptr;
}

}  // namespace tarvo::app
