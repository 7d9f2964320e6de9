#include "app/figures/names.h"

#include <algorithm>
#include <cctype>

#include "app/host/text.h"

namespace tarvo::app {

// A title or subtitle as a reader sees it: the models' files join words with
// underscores where a field cannot hold a blank.
std::string display_text(std::string_view text) {
  std::string shown(trim(text));
  std::replace(shown.begin(), shown.end(), '_', ' ');
  // Runs of blanks ("Cladocera Stage  Structure") become one.
  std::string single;
  for (char c : shown)
    if (c != ' ' || single.empty() || single.back() != ' ') single += c;
  return std::string(trim(single));
}

std::string axis_title(std::string_view quantity, std::string_view unit) {
  std::string title(quantity);
  if (!unit.empty() && unit != "1") title += " (" + std::string(unit) + ")";
  return title;
}


ColumnName split_name(std::string_view name) {
  const auto open = name.find('[');
  if (open == std::string_view::npos) return {std::string(name), 0};
  return {std::string(name.substr(0, open)), parse_integer(name.substr(open + 1, name.find(']') - open - 1)).value_or(0)};
}

// The placeholder the registry gives a family's index ("species" for
// "basal_area[species]"), or "" when the family has none or is unknown.
namespace {

std::string placeholder_of(std::string_view file_name, std::string_view family) {
  const ModelInfo* model = model_of_result_file(file_name);
  if (model == nullptr) return "";
  std::string out_file(file_name);
  if (const auto at = out_file.find("_dex.txt"); at != std::string::npos) out_file.replace(at, 8, "_out.txt");
  for (const registry::ResultSpec& spec : registry::result_specs(*model)) {
    const std::string_view name = spec.name;
    if (spec.file != out_file || !name.starts_with(family) || name.size() <= family.size() ||
        name[family.size()] != '[')
      continue;
    return std::string(name.substr(family.size() + 1, name.find(']') - family.size() - 1));
  }
  return "";
}



}  // namespace

Quantity quantity_of(std::string_view file_name, const registry::ResultColumn& column, const MemberNames& members,
                     std::string_view printed_title) {
  Quantity quantity{column.name, column.description, column.description, column.unit, ""};
  // A column the registry does not know is called what the file calls it.
  if (!printed_title.empty() && (column.description.empty() || column.description.starts_with("a column the registry")))
    quantity.description = quantity.general = std::string(printed_title);
  const ColumnName name = split_name(column.name);
  // The registry writes an indexed column's description as the family's,
  // followed by the index in brackets; a remark in parentheses at its end
  // ("(share mode)") is for the documents, not for an axis.
  if (const auto bracket = quantity.general.rfind(" ["); name.index > 0 && bracket != std::string::npos)
    quantity.general.erase(bracket);
  if (quantity.general.ends_with(")"))
    if (const auto remark = quantity.general.rfind(" ("); remark != std::string::npos) quantity.general.erase(remark);
  if (name.index == 0) quantity.description = quantity.general;
  if (name.index == 0) return quantity;
  const std::string placeholder = placeholder_of(file_name, name.family);
  const std::size_t i = static_cast<std::size_t>(name.index);
  if (!members.names.empty() && members.placeholder == placeholder && i <= members.names.size())
    quantity.member = members.names[i - 1];
  else
    quantity.member = (placeholder.empty() ? std::string("number") : placeholder) + " " + std::to_string(i);
  const std::string phrase = "the " + placeholder;
  quantity.description = quantity.general;
  if (const auto at = quantity.description.find(phrase); !placeholder.empty() && at != std::string::npos)
    quantity.description.replace(at, phrase.size(), quantity.member);
  else
    quantity.description += ": " + quantity.member;
  return quantity;
}

// ---- what the input files beside a result file say ----

// The label written before an input entry's value: the token before it in a
// label/value file, the text before its columns in a fixed-column record.
std::string label_of(const registry::InputEntry& entry, const registry::InputFiles& files) {
  const auto found = files.text.find(entry.file);
  if (found == files.text.end()) return "";
  const std::string& text = found->second;
  if (entry.fixed_columns()) {
    const auto line_start = text.rfind('\n', entry.offset == 0 ? 0 : entry.offset - 1);
    const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
    return std::string(trim(std::string_view(text).substr(from, entry.offset - from)));
  }
  std::size_t end = std::min(entry.offset, text.size());
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (end > 0 && blank(text[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !blank(text[start - 1])) --start;
  return text.substr(start, end - start);
}


double drawn_scale(Quantity& quantity) {
  if (quantity.unit != "cm²/ha") return 1;
  quantity.unit = "m²/ha";
  return 1e-4;
}

Inputs inputs_in(const ModelInfo& model, const std::string& dir) {
  Inputs inputs;
  inputs.model = &model;
  inputs.files = registry::read_inputs(model, dir);
  if (!inputs.files.text.empty()) inputs.layout = registry::lay_out(model, inputs.files);
  return inputs;
}

Inputs inputs_beside(const std::string& result_path) {
  Inputs inputs;
  inputs.model = model_of_result_file(base_name(result_path));
  if (inputs.model == nullptr) return inputs;
  inputs.files = registry::read_inputs(*inputs.model, directory_of(result_path));
  if (inputs.files.text.empty()) return inputs;
  inputs.layout = registry::lay_out(*inputs.model, inputs.files);
  return inputs;
}

// What distinguishes a family's labels from one another: "dbh_birch_cm",
// "dbh_oak_cm" and "dbh_beech_cm" name birch, oak and beech. Nothing when the
// labels do not differ by a word (such as "d1", "d2").
namespace {

std::optional<std::vector<std::string>> distinct_parts(const std::vector<std::string>& labels) {
  if (labels.size() < 2) return std::nullopt;
  const std::string& first = labels.front();
  std::size_t prefix = first.size();  // characters all labels begin with
  std::size_t suffix = first.size();  // characters all labels end with
  for (const std::string& label : labels) {
    std::size_t p = 0;
    while (p < prefix && p < label.size() && label[p] == first[p]) ++p;
    prefix = p;
    std::size_t q = 0;
    while (q < suffix && q < label.size() && label[label.size() - 1 - q] == first[first.size() - 1 - q]) ++q;
    suffix = q;
  }
  // Cut at the separators, so that letters two names happen to share stay
  // with their names ("birch" and "beech" both end in "ch").
  const std::size_t separator = prefix == 0 ? std::string::npos : first.rfind('_', prefix - 1);
  prefix = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t tail = first.find('_', first.size() - std::min(suffix, first.size()));
  suffix = suffix == 0 || tail == std::string::npos ? 0 : first.size() - tail;
  std::vector<std::string> parts;
  for (const std::string& label : labels) {
    if (prefix + suffix >= label.size()) return std::nullopt;
    std::string part = label.substr(prefix, label.size() - suffix - prefix);
    if (!std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isalpha(c) != 0; }))
      return std::nullopt;
    if (std::find(parts.begin(), parts.end(), part) != parts.end()) return std::nullopt;
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

// Species of the forest succession model as its input labels name them:
// the first family of per-species entries whose labels differ by a word.
MemberNames species_of_input(const Inputs& inputs, std::size_t count) {
  MemberNames names{"species", {}};
  std::vector<std::string> tried;
  for (const registry::InputEntry& first : inputs.layout.entries) {
    const ColumnName name = split_name(first.name);
    if (name.index != 1 || std::find(tried.begin(), tried.end(), name.family) != tried.end()) continue;
    tried.push_back(name.family);
    std::vector<std::string> labels;
    for (std::size_t s = 1; s <= count; ++s) {
      const registry::InputEntry* entry = inputs.layout.find(name.family + "[" + std::to_string(s) + "]");
      if (entry == nullptr) break;
      labels.push_back(label_of(*entry, inputs.files));
    }
    if (labels.size() != count) continue;
    if (const auto parts = distinct_parts(labels)) {
      names.names = *parts;
      return names;
    }
  }
  return names;
}

// A registry description made a heading: a remark in parentheses or after a
// semicolon is for the documents ("name of the site; read and not used").
std::string heading_of(std::string_view description) {
  std::string heading(description);
  if (const auto semicolon = heading.find(';'); semicolon != std::string::npos) heading.erase(semicolon);
  if (heading.ends_with(")"))
    if (const auto remark = heading.rfind(" ("); remark != std::string::npos) heading.erase(remark);
  return std::string(trim(heading));
}

std::string parameter_heading(const Inputs& inputs, const std::string& parameter) {
  if (parameter.empty()) return "run";
  for (const registry::InputEntry& entry : inputs.layout.entries) {
    if (entry.name.starts_with("sensitivity")) continue;
    if (lower(label_of(entry, inputs.files)) != lower(parameter)) continue;
    const ColumnName name = split_name(entry.name);
    std::string heading = heading_of(entry.spec->description);
    if (name.index > 0) heading += " [" + std::to_string(name.index) + "]";
    return axis_title(heading, entry.spec->unit);
  }
  return parameter;
}

std::string input_title(const ModelInfo& model, std::string_view name) {
  const auto bracket = name.find('[');
  const std::string_view family = name.substr(0, bracket);
  for (const registry::InputSpec& spec : registry::input_specs(model)) {
    const std::string_view spec_name = spec.name;
    if (spec_name.substr(0, spec_name.find('[')) != family) continue;
    std::string heading = heading_of(spec.description);
    if (bracket != std::string_view::npos) heading += " " + std::string(name.substr(bracket));
    return axis_title(heading, spec.unit);
  }
  return std::string(name);
}

MemberNames member_names_in(const ModelInfo& model, const std::string& dir) {
  if (model.name != "morva" && model.name != "forsucc") return {};
  const Inputs inputs = inputs_in(model, dir);
  if (model.name == "morva") return {"species", gap_species_codes(inputs)};
  const registry::InputEntry* count = inputs.layout.find("n_species");
  const auto species = count == nullptr ? std::nullopt : parse_integer(trim(count->value));
  return species && *species > 0 ? species_of_input(inputs, static_cast<std::size_t>(*species)) : MemberNames{};
}

std::vector<std::string> gap_species_codes(const Inputs& inputs) {
  std::vector<std::string> names;
  for (int s = 1;; ++s) {
    const std::string index = "[" + std::to_string(s) + "]";
    const registry::InputEntry* code = inputs.layout.find("species_code" + index);
    if (code == nullptr) break;
    // The common name where the file gives one, else the four-letter code.
    const registry::InputEntry* common = inputs.layout.find("name_1" + index);
    const std::string name = common == nullptr ? "" : std::string(trim(common->value));
    names.push_back(name.empty() ? std::string(trim(code->value)) : name);
  }
  return names;
}

OutputTitle output_title(const std::string& file, const std::string& variable, const std::string& stored_unit,
                         const MemberNames& members) {
  const registry::ResultColumn column = registry::result_column(file, variable);
  Quantity quantity = quantity_of(file, column, members);
  if (quantity.description.empty()) quantity.description = variable;
  if (!stored_unit.empty()) quantity.unit = stored_unit;
  const double scale = drawn_scale(quantity);
  return {axis_title(quantity.description, quantity.unit), quantity.description, scale};
}

// An output named without its file (a sensitivity analysis names the
// variable): the first result file of the model that has it.
OutputTitle variable_title(const ModelInfo* model, const std::string& variable) {
  if (model != nullptr)
    for (std::string_view file : model->results) {
      const registry::ResultColumn column = registry::result_column(file, variable);
      if (!column.description.empty()) return output_title(std::string(file), variable, "");
    }
  return {variable, variable, 1};
}

std::string time_axis_title(const std::string& file) {
  for (const char* name : {"time", "year"}) {
    const registry::ResultColumn column = registry::result_column(file, name);
    if (!column.unit.empty()) return axis_title(name, column.unit);
  }
  return "time";
}

std::string parameter_title(const ModelInfo* model, const std::string& name) {
  return model == nullptr ? name : input_title(*model, name);
}

}  // namespace tarvo::app
