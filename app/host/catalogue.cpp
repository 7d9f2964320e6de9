#include "app/host/catalogue.h"

#include "app/host/text.h"
#include "call/catalogue.h"

namespace tarvo::app {

namespace {

// How the command reads, summarises and plots each model's result files.
ResultLayout layout_of(const CatalogueEntry& model) {
  if (model.name == "semi") return ResultLayout::landscape;
  if (model.name == "morva") return ResultLayout::gap;
  return ResultLayout::run_set;
}

// The library's catalogue as the command uses it.
const std::vector<ModelInfo>& catalogue() {
  static const std::vector<ModelInfo> models = [] {
    std::vector<ModelInfo> list;
    for (const CatalogueEntry& model : tarvo::catalogue)
      list.push_back({model.name, model.folder, model.title, model.entry, model.returns_status,
                      {model.inputs().begin(), model.inputs().end()},
                      {model.results().begin(), model.results().end()}, layout_of(model), model.seed_function});
    return list;
  }();
  return models;
}

}  // namespace

std::span<const ModelInfo> all_models() { return catalogue(); }

const ModelInfo* find_model(std::string_view name) {
  const std::string wanted = lower(name);
  for (const ModelInfo& model : catalogue())
    if (wanted == model.name || wanted == model.folder) return &model;
  return nullptr;
}

std::string_view model_names() { return model_list.data(); }

const ModelInfo* model_of_result_file(std::string_view base_name) {
  for (const ModelInfo& model : catalogue())
    for (std::string_view result : model.results)
      if (result == base_name) return &model;
  return nullptr;
}

}  // namespace tarvo::app
