// What the sweep takes from the registry of named inputs and result columns:
// checking planned names and values against a base directory, setting a
// run's values in its input files, and the tidy rows of its result files.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/host/catalogue.h"
#include "app/engine/plan.h"
#include "app/engine/store.h"

namespace tarvo::app::engine {

// The named inputs of a model as its input files in base_dir lay them out.
class RegistryInputs : public PlanInputs {
 public:
  RegistryInputs(const ModelInfo& model, const std::string& base_dir);
  ~RegistryInputs() override;
  std::optional<std::string> unknown(const std::string& name) const override;
  Kind kind(const std::string& name) const override;
  std::optional<std::string> refusal(const std::string& name, const std::string& value) const override;
  std::string fit(const std::string& name, double value) const override;
  // Problems that keep the base inputs from being laid out (empty when none).
  const std::vector<std::string>& problems() const;
  // The new texts (by file name) of the base input files that a run's values
  // (one per name) change, checked as `tarvo set` checks them; returns why
  // they cannot be set, empty when they can. The base inputs are read and
  // checked once, here, so that each run only edits them.
  std::string changed_texts(const std::vector<std::string>& names, const std::vector<std::string>& values,
                            std::map<std::string, std::string>& texts) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvo::app::engine
