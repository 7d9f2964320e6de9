// What figures call things: every quantity by the registry's description
// and unit, indexed members (species, states) by the names their inputs
// give them, the varied parameter of a run set or an experiment by its
// registry description and unit. The gnuplot figures and the report's page
// both take their words from here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/host/catalogue.h"
#include "app/registry/registry.h"

namespace tarvo::app {

// A title or subtitle as a reader sees it: underscores and runs of blanks
// become single blanks.
std::string display_text(std::string_view text);

// The quantity and its unit, as an axis title: "dissolved nitrogen (mg/l)".
std::string axis_title(std::string_view quantity, std::string_view unit);

// A column name of the registry split into its family and its index:
// "basal_area[2]" is basal_area and 2; "nitrogen" has index 0.
struct ColumnName {
  std::string family;
  int index = 0;
};
ColumnName split_name(std::string_view name);

// What a column of a result file is called in a figure.
struct Quantity {
  std::string name;         // the registry's name ("basal_area[2]")
  std::string description;  // for one column: "basal area of birch"
  std::string general;      // for all columns of the family: "basal area of the species"
  std::string unit;
  std::string member;       // the indexed member's name ("birch", "state 2"), "" when not indexed
};

// The names of the members of an index family, when something better than
// a number is known (species named by the input file, codes of the gap model).
struct MemberNames {
  std::string placeholder;             // "species"
  std::vector<std::string> names;      // by index from 1
};

Quantity quantity_of(std::string_view file_name, const registry::ResultColumn& column,
                     const MemberNames& members = {}, std::string_view printed_title = "");

// Basal areas printed in cm²/ha are drawn in m²/ha, the unit stands are
// read in: the factor to multiply the printed numbers by (1 for every other
// quantity), the quantity's unit made the drawn one.
double drawn_scale(Quantity& quantity);

// The input files of the model beside a result file (or in a folder).
struct Inputs {
  const ModelInfo* model = nullptr;
  registry::InputFiles files;
  registry::Layout layout;
};
Inputs inputs_beside(const std::string& result_path);
Inputs inputs_in(const ModelInfo& model, const std::string& dir);

// The label written before an input entry's value.
std::string label_of(const registry::InputEntry& entry, const registry::InputFiles& files);

// Species of the forest succession model as its input labels name them.
MemberNames species_of_input(const Inputs& inputs, std::size_t count);
// Species codes of the gap model from its species file (m_species_inp.txt),
// in the order of the file; empty when the file cannot be read.
std::vector<std::string> gap_species_codes(const Inputs& inputs);
// States of the landscape model by the names its input gives them, where it
// gives them; empty otherwise.
std::vector<std::string> landscape_state_names(const Inputs& inputs);

// The varied parameter of a run set as a heading: the registry's
// description and unit of the entry its label names ("temperature of the
// site (°C)"); the label itself when no entry has it.
std::string parameter_heading(const Inputs& inputs, const std::string& parameter);
// A varied input of an experiment by its registry name ("depth",
// "stage_gain[1]"): its description and unit.
std::string input_title(const ModelInfo& model, std::string_view name);

// An output of an experiment by the registry: its axis title and quantity
// with the drawn unit, and the factor its stored numbers are drawn at.
struct OutputTitle {
  std::string title;     // "dissolved nitrogen (mg/l)"
  std::string quantity;  // "dissolved nitrogen"
  double scale = 1;
};
// A stored output of a result file (stored_unit: the unit the store gives
// it, "" for the registry's), its indexed members named by members.
OutputTitle output_title(const std::string& file, const std::string& variable, const std::string& stored_unit,
                         const MemberNames& members = {});
// The names the model's input files in dir give its species (forest
// succession, gap model); none for the other models or without the files.
MemberNames member_names_in(const ModelInfo& model, const std::string& dir);
// An output named without its file: the first result file of the model that has it.
OutputTitle variable_title(const ModelInfo* model, const std::string& variable);
// The time axis of a result file: "time (d)", "year (yr)".
std::string time_axis_title(const std::string& file);
// A varied input by its registry name, or the name itself without a model.
std::string parameter_title(const ModelInfo* model, const std::string& name);

}  // namespace tarvo::app
