// Result columns by name, and the printed numbers of result files as tidy rows.
#include <cmath>
#include <set>

#include "app/registry/tables.h"
#include "app/host/results.h"
#include "app/host/text.h"

namespace tarvo::app::registry {

using namespace detail;

namespace {

// Turns the numbers printed in a result file into tidy rows, one per value, and gives each column
// a name, unit and description from the registry's result specs. for_each_tidy_row chooses a
// reader by the model's layout or the file's name; the reader's callbacks build the columns, from
// printed titles or from position, and pass values through a Sink to the caller. Header figures
// carry row 0, data rows count from 1. The functions at the end collect or inspect those rows, and
// non_finite_columns relies on the spellings that exported_number writes.
const ResultSpec* result_spec(std::string_view file_name, std::string_view family) {
  const ModelInfo* model = model_of_result_file(file_name);
  if (model == nullptr) return nullptr;
  // The file is compared as well as the family, because one model can list several result files.
  for (const ResultSpec& spec : result_specs(*model))
    if (spec.file == file_name && family_of(spec.name) == family) return &spec;
  return nullptr;
}

// The out file whose columns a statistics file summarises.
std::string columns_file(std::string_view file_name) {
  // "river_dex.txt" becomes "river_out.txt"; a name without "_dex.txt" comes back unchanged, so
  // callers can pass either kind.
  std::string name(file_name);
  if (const auto at = name.find("_dex.txt"); at != std::string::npos) name.replace(at, 8, "_out.txt");
  return name;
}

// A family without a spec still gives a column, with its indexed name and an empty unit and
// description, so its values are not lost. With a spec, "amount" and {2} for semi_out.txt give
// "amount[2]", "km²" and "amount in the state [2]".
ResultColumn column(std::string_view file_name, std::string_view family, std::initializer_list<int> indices) {
  const ResultSpec* spec = result_spec(file_name, family);
  if (spec == nullptr) return {indexed(family, indices), "", ""};
  std::string description = spec->description;
  if (indices.size() > 0) description.append(" ").append(indexed("", indices));
  return {indexed(family, indices), spec->unit, description};
}

// The unit word a run-set file appends to a title: "(mg/l)", "_cm2/ha" and
// "__[days]" are "mg/l", "cm2/ha" and "days".
std::string unit_of_suffix(std::string_view suffix) {
  std::string unit(trim(suffix));
  while (!unit.empty() && unit.front() == '_') unit.erase(0, 1);
  // Runs after the underscores are gone, so "__[days]" is already "[days]" here. The size test
  // comes first because a title without a unit leaves an empty string, on which front() and back()
  // must not be called.
  if (unit.size() >= 2 && ((unit.front() == '(' && unit.back() == ')') || (unit.front() == '[' && unit.back() == ']')))
    unit = unit.substr(1, unit.size() - 2);
  return unit;
}

// Checks a printed title against the prefix expected at its place and takes the unit from what
// follows. index_digits is the number of characters between prefix and unit: "BA3_cm2/ha" with
// prefix "BA" and 1 digit leaves "_cm2/ha". The digit itself is not read; the index in the name
// comes from the caller.
ResultColumn titled(std::string_view file_name, std::string_view title, std::string_view prefix,
                    std::string_view family, std::initializer_list<int> indices, std::size_t index_digits = 0) {
  if (!starts_with_ignoring_case(title, prefix))
    return {lower(title), "", "a column the registry does not know"};
  ResultColumn result = column(columns_file(file_name), family, indices);
  // The min keeps substr within the title: "BA" with one index digit would start at 3, past its
  // length of 2, and throw.
  const std::string unit = unit_of_suffix(title.substr(std::min(title.size(), prefix.size() + index_digits)));
  // A unit printed in the file takes precedence over the one in the spec, which stays when the
  // title has none.
  if (!unit.empty()) result.unit = unit;
  return result;
}

struct RiverColumn {
  const char* prefix;
  const char* family;
};
// The order is that of the columns in the file, since titled_columns matches entry i with title i.
// A prefix needs only the start of the title, and case does not matter.
const RiverColumn river_columns[] = {
    {"Nitrog", "nitrogen"}, {"Phosph", "phosphorus"},    {"Chlo", "chlorophyll"}, {"Zoop", "zooplankton"},
    {"Fish", "fish"},       {"Phyto_C", "phyto_carbon"}, {"Zoop_C", "zoo_carbon"}, {"Fish_C", "fish_carbon"},
    {"Temp", "temperature"}, {"Rad", "radiation"},       {"Flow", "flow"},
};
// Both algae entries share one family; the digit that ends their prefix becomes the index.
const RiverColumn cerio_columns[] = {
    {"Eggs", "eggs"},   {"Fem_neon", "females_neonate"}, {"Fem_adult", "females_adult"}, {"Males", "males"},
    {"Algae1", "algae"}, {"Algae2", "algae"},             {"Total", "total"},             {"Temp", "temperature"},
    {"Photoper", "photoperiod"}, {"Light", "light"},
};

}  // namespace

// Returns one column for each title, in the same order, so that callers can pair columns with the
// numbers of a row by position. A title that does not fit its place becomes an unknown column
// instead of being dropped.
std::vector<ResultColumn> titled_columns(std::string_view file_name, const std::vector<std::string>& titles) {
  std::vector<ResultColumn> columns;
  const std::string base = columns_file(file_name);
  if (base == "forsucc_out.txt") {
    // The titles are n species, a total, n species and a total, 2n + 2 in all: 8 titles give n =
    // 3. The size test prevents the unsigned subtraction from wrapping when there are fewer than
    // 2.
    const std::size_t n = titles.size() >= 2 ? (titles.size() - 2) / 2 : 0;
    for (std::size_t i = 0; i < titles.size(); ++i) {
      const std::string_view title = titles[i];
      const bool share = starts_with_ignoring_case(title, "Rel");
      // With n = 3, titles 0 to 2 are species 1 to 3 and titles 4 to 6 are again species 1 to 3 (4
      // - 3 = 1). The value computed for the two totals is not used.
      const int species = static_cast<int>(i < n + 1 ? i + 1 : i - n);
      if (i < n)
        columns.push_back(share ? titled(file_name, title, "RelBA", "basal_area_share", {species}, 1)
                                : titled(file_name, title, "BA", "basal_area", {species}, 1));
      else if (i == n)
        columns.push_back(titled(file_name, title, "BATotal", "basal_area_total", {}));
      else if (i < 2 * n + 1)
        columns.push_back(share ? titled(file_name, title, "RelNum", "stems_share", {species}, 1)
                                : titled(file_name, title, "Num", "stems", {species}, 1));
      else
        columns.push_back(titled(file_name, title, "NumTotal", "stems_total", {}));
    }
    return columns;
  }
  const bool river = base == "river_out.txt";
  const std::span<const RiverColumn> known = river ? std::span<const RiverColumn>(river_columns)
                                                   : std::span<const RiverColumn>(cerio_columns);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // A file that is neither of the two has been given the cerio table above, so its name must be
    // tested here before known[i] is trusted to describe the title.
    if (i >= known.size() || (base != "river_out.txt" && base != "cerio_out.txt")) {
      columns.push_back({lower(titles[i]), "", "a column the registry does not know"});
      continue;
    }
    const RiverColumn& expected = known[i];
    const bool alga = std::string_view(expected.family) == "algae";
    // "Algae1" has its digit at position 5, giving index 1 and the name "algae[1]". The digit is
    // read only for this family, as other prefixes can be shorter. It is part of the prefix, hence
    // no index digits to skip.
    columns.push_back(alga ? titled(file_name, titles[i], expected.prefix, expected.family,
                                    {expected.prefix[5] - '0'}, 0)
                           : titled(file_name, titles[i], expected.prefix, expected.family, {}));
  }
  return columns;
}

// Works from a tidy variable name back to its unit and description, the reverse of column(). The
// name is returned as given, even when no spec is found.
ResultColumn result_column(std::string_view file_name, std::string_view name) {
  const auto bracket = name.find('[');
  const std::string_view indices = bracket == std::string_view::npos ? std::string_view() : name.substr(bracket);
  std::string family(name.substr(0, bracket));
  const ResultSpec* spec = result_spec(columns_file(file_name), family);
  // A statistic of a column: "nitrogen_max" is the largest value of nitrogen.
  std::string statistic;
  // Tried only when the whole family has no spec, so a family that itself contains an underscore
  // is not split by mistake. The last underscore divides: "basal_area_max" is "max" of
  // "basal_area".
  if (spec == nullptr && file_name.find("_dex.txt") != std::string_view::npos)
    if (const auto underscore = family.rfind('_'); underscore != std::string::npos) {
      statistic = family.substr(underscore + 1);
      spec = result_spec(columns_file(file_name), family.substr(0, underscore));
    }
  if (spec == nullptr) return {std::string(name), "", ""};
  std::string description = spec->description;
  if (!indices.empty()) description.append(" ").append(indices);
  if (!statistic.empty()) description = statistic + " of " + description;
  return {std::string(name), spec->unit, description};
}

// A title that does not begin with "Time" comes back as an unknown column under its own lower-case
// name.
ResultColumn time_column(std::string_view file_name, std::string_view printed_title) {
  return titled(file_name, printed_title, "Time", "time", {});
}

// For files without column titles, where position alone tells what a number is. count is the
// number of states or species: 3 states give 5 columns, time and total included. A count of 0 or
// less leaves just the fixed columns, and an unlisted file gives an empty list.
std::vector<ResultColumn> untitled_columns(std::string_view file_name, int count) {
  std::vector<ResultColumn> columns;
  if (file_name == "semi_out.txt") {
    columns.push_back(column(file_name, "time", {}));
    for (int s = 1; s <= count; ++s) columns.push_back(column(file_name, "amount", {s}));
    columns.push_back(column(file_name, "total", {}));
  } else if (file_name == "m_tracer_out.txt") {
    for (const char* family : {"year", "density", "biomass", "biomass_sd", "basal_area_total", "lai", "canopy_height"})
      columns.push_back(column(file_name, family, {}));
    for (int s = 1; s <= count; ++s) columns.push_back(column(file_name, "basal_area", {s}));
  }
  return columns;
}

namespace {

// A number as the export writes it: as printed, non-finite values by name.
std::string exported_number(const std::string& text, double value) {
  // These exact spellings are what non_finite_columns compares with, so the two must change
  // together.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  return text;
}

// Passes values on to the caller, filtered by the wanted columns; a null `columns` means that all
// are wanted. It holds `emit` by reference, so the caller's sink must outlive it.
struct Sink {
  std::string model, file;
  const TidySink& emit;
  const TidyColumns* columns = nullptr;
  void add(int set_run, int row, const std::string& time, const std::string& variable, const std::string& text,
           double value, const std::string& unit) {
    // Row 0 holds header figures and is never filtered. For the rest, wants() can be false only
    // when `columns` is set, so the call through the pointer is valid.
    if (row > 0 && !wants(variable)) return columns->skipped(set_run, row, variable);
    emit_value(set_run, row, time, variable, text, value, unit);
  }
  bool wants(const std::string& variable) const { return columns == nullptr || columns->wanted(variable); }
  // A value of a column known to be wanted.
  void emit_value(int set_run, int row, const std::string& time, const std::string& variable, const std::string& text,
                  double value, const std::string& unit) {
    emit({model, file, set_run, row, time, variable, exported_number(text, value), unit, ""});
  }
  // A run's "parameter_value" row, which also names the parameter the run set varies.
  void add_parameter_value(const RunSetRun& run) {
    emit({model, file, run.number, 0, "", "parameter_value", exported_number(run.value_text, run.value), "",
          run.parameter});
  }
  void add(int set_run, int row, const std::string& time, const ResultColumn& column, const std::string& text,
           double value) {
    add(set_run, row, time, column.name, text, value, column.unit);
  }
  // Text that does not parse gets the value 0, which is finite, so it is exported just as printed.
  void add_count(const std::string& variable, const std::string& text) {
    add(0, 0, "", variable, text, parse_number(text).value_or(0), "");
  }
};

// "basal_area[2]" with "max": "basal_area_max[2]".
std::string with_statistic(const std::string& name, const std::string& statistic) {
  // The statistic goes before the bracket, the form that result_column takes apart again.
  const auto bracket = name.find('[');
  if (bracket == std::string::npos) return name + "_" + statistic;
  return name.substr(0, bracket) + "_" + statistic + name.substr(bracket);
}

// The header callback must come first: it fills the columns and the wanted flags that the
// statistic and row callbacks index. Until then `columns` is empty and those two emit nothing.
void tidy_run_set(ResultLines& lines, Sink& sink) {
  std::vector<ResultColumn> columns;
  std::vector<char> wanted;  // per column: asked once, not for every row
  // Not reset from run to run, so an unwanted column is reported as skipped for the first row of
  // the file and not for each one.
  bool first_row = true;
  int row_number = 0;
  RunSetVisitor visitor;
  visitor.header = [&](const RunSetHeader& header, bool) {
    sink.add_count("runs", header.runs_text);
    sink.add_count("columns", header.columns_text);
    sink.add_count("rows_per_run", header.rows_text);
    columns = titled_columns(sink.file, header.column_titles);
    for (const ResultColumn& column : columns) wanted.push_back(sink.wants(column.name) ? 1 : 0);
  };
  // Row numbers restart at 1 in every run; only together with the run number do they identify a
  // row.
  visitor.run = [&](const RunSetRun& run) {
    sink.add_parameter_value(run);
    row_number = 0;
  };
  // A statistic has no time in front, so number c belongs to column c, unlike in the rows below.
  // It is sent as row 1, which subjects it to the filter under its full name, such as
  // "nitrogen_max".
  visitor.statistic = [&](const RunSetRun& run, const std::string& statistic, const NumberRow& row) {
    for (std::size_t c = 0; c < columns.size() && c < row.text.size(); ++c)
      sink.add(run.number, 1, "", with_statistic(columns[c].name, statistic), row.text[c], row.value[c],
               columns[c].unit);
  };
  // Number 0 is the time, so column c has its value at c + 1. The shorter of titles and numbers
  // ends the loop. The row must hold at least one number.
  visitor.row = [&](const RunSetRun& run, const NumberRow& row) {
    ++row_number;
    const std::string time_text = exported_number(row.text[0], row.value[0]);
    for (std::size_t c = 0; c < columns.size() && c + 1 < row.text.size(); ++c) {
      if (wanted[c])
        sink.emit_value(run.number, row_number, time_text, columns[c].name, row.text[c + 1], row.value[c + 1],
                        columns[c].unit);
      else if (first_row)
        sink.columns->skipped(run.number, row_number, columns[c].name);
    }
    first_row = false;
  };
  read_run_set(lines, visitor);
}

// Header figures go out as run 0, row 0, and the rows of the single run as run 1.
void tidy_landscape(ResultLines& lines, Sink& sink) {
  std::vector<ResultColumn> columns;
  int row_number = 0;
  auto header = [&](const LandscapeFile& file) {
    sink.add_count("n_states", file.states_text);
    const ResultColumn step = column(sink.file, "time_step", {});
    sink.add(0, 0, "", step, file.time_step, parse_number(file.time_step).value_or(0));
    const ResultColumn end = column(sink.file, "end_time", {});
    sink.add(0, 0, "", end, file.end_time, parse_number(file.end_time).value_or(0));
    for (std::size_t s = 0; s < file.initial.text.size(); ++s)
      sink.add(0, 0, "", column(sink.file, "initial_amount", {static_cast<int>(s + 1)}), file.initial.text[s],
               file.initial.value[s]);
    for (std::size_t from = 0; from < file.probabilities.size(); ++from)
      for (std::size_t to = 0; to < file.probabilities[from].text.size(); ++to)
        sink.add(0, 0, "", column(sink.file, "probability", {static_cast<int>(from + 1), static_cast<int>(to + 1)}),
                 file.probabilities[from].text[to], file.probabilities[from].value[to]);
    // The data rows take their names from this list, so the header has to be read before the first
    // of them.
    columns = untitled_columns(sink.file, file.states);
  };
  auto row = [&](const NumberRow& numbers) {
    ++row_number;
    const std::string time_text = exported_number(numbers.text[0], numbers.value[0]);
    // Here `columns` includes the time at 0, so names and numbers share one index, and starting at
    // 1 leaves out the time, already sent with each value.
    for (std::size_t c = 1; c < numbers.text.size() && c < columns.size(); ++c)
      sink.add(1, row_number, time_text, columns[c], numbers.text[c], numbers.value[c]);
  };
  read_landscape(lines, header, row);
}

void tidy_tracer(ResultLines& lines, Sink& sink) {
  int row_number = 0;
  read_tracer(lines, [&](const NumberRow& row) {
    ++row_number;
    // Seven numbers are fixed and the rest are one per species: a row of 12 has 5. The width is
    // taken from the row itself, so the list is built anew each time.
    const std::vector<ResultColumn> columns = untitled_columns(sink.file, static_cast<int>(row.text.size()) - 7);
    const std::string time_text = exported_number(row.text[0], row.value[0]);
    for (std::size_t c = 1; c < row.text.size() && c < columns.size(); ++c)
      sink.add(1, row_number, time_text, columns[c], row.text[c], row.value[c]);
  });
}

void tidy_stand_report(const StandReport& report, int row_number, Sink& sink) {
  // Both lists follow the order in which the report prints its figures, as position alone selects
  // the name.
  const char* species_figures[] = {"density", "relative_density", "basal_area", "relative_basal_area",
                                   "importance_value", "frequency"};
  const char* aggregates[] = {"density_total", "density_10cm", "basal_area_total", "mean_dbh",
                              "dbh_sd",        "biomass",      "lai",              "canopy_height"};
  {
    const std::string& year = report.year_text;
    for (std::size_t s = 0; s < report.diameter_classes.size(); ++s)
      for (std::size_t k = 0; k < report.diameter_classes[s].text.size(); ++k)
        sink.add(1, row_number, year,
                 column(sink.file, "trees_per_ha", {static_cast<int>(s + 1), static_cast<int>(k + 1)}),
                 report.diameter_classes[s].text[k], report.diameter_classes[s].value[k]);
    for (std::size_t k = 0; k < report.all_classes.text.size(); ++k)
      sink.add(1, row_number, year, column(sink.file, "all_trees_per_ha", {static_cast<int>(k + 1)}),
               report.all_classes.text[k], report.all_classes.value[k]);
    // Figures beyond the six named ones are left out, whereas a surplus aggregate below is kept
    // under a numbered name.
    for (std::size_t s = 0; s < report.species_table.size(); ++s)
      for (std::size_t f = 0; f < report.species_table[s].text.size() && f < std::size(species_figures); ++f)
        sink.add(1, row_number, year, column(sink.file, species_figures[f], {static_cast<int>(s + 1)}),
                 report.species_table[s].text[f], report.species_table[s].value[f]);
    for (std::size_t a = 0; a < report.aggregate_numbers.text.size(); ++a) {
      // With eight names, a ninth number becomes "aggregate_9", without unit or description.
      const ResultColumn figure = a < std::size(aggregates) ? column(sink.file, aggregates[a], {})
                                                            : ResultColumn{"aggregate_" + std::to_string(a + 1), "", ""};
      sink.add(1, row_number, year, figure, report.aggregate_numbers.text[a], report.aggregate_numbers.value[a]);
    }
  }
}

void tidy_stand_reports(ResultLines& lines, Sink& sink) {
  int row_number = 0;
  // The row number rises once per report, so all figures of one report share a row.
  read_stand_reports(lines, [&](const StandReport& report) { tidy_stand_report(report, ++row_number, sink); });
}

}  // namespace

// Rows reach `emit` as they are read, so a caller may already have received some when a later part
// of the file fails. An unknown file name throws ResultFileError before the file is opened.
void for_each_tidy_row(const std::string& path, const TidySink& emit, const TidyColumns* columns) {
  const std::string name = base_name(path);
  const ModelInfo* model = model_of_result_file(name);
  if (model == nullptr) throw ResultFileError(path + ": not a result file of a tarvo model");
  ResultLines lines(path);
  Sink sink{std::string(model->name), name, emit, columns};
  // The layout settles the first two cases; the remaining files are told apart by name, with the
  // stand reports as the fallback.
  if (model->layout == ResultLayout::run_set) {
    tidy_run_set(lines, sink);
  } else if (model->layout == ResultLayout::landscape) {
    tidy_landscape(lines, sink);
  } else if (name == "m_tracer_out.txt") {
    tidy_tracer(lines, sink);
  } else {
    tidy_stand_reports(lines, sink);
  }
}

// Follows the order of the models and of each model's results, not that of the directory. Missing
// files are passed over, so the list may be empty.
std::vector<std::string> result_files_in(const std::string& dir) {
  std::vector<std::string> paths;
  for (const ModelInfo& model : all_models())
    for (std::string_view result : model.results) {
      const std::string path = join_path(dir, result);
      if (file_exists(path)) paths.push_back(path);
    }
  return paths;
}

// Reports each affected variable once, at its first non-finite value, across all runs of the file.
// With `most` = 2 and five such variables, `first` holds two and `more` is 3.
NonFiniteColumns non_finite_columns(const std::string& path, std::size_t most) {
  NonFiniteColumns found;
  std::set<std::string> seen;
  for_each_tidy_row(path, [&](const TidyRow& row) {
    if (row.value != "NaN" && row.value != "Inf" && row.value != "-Inf") return;
    // Must precede the limit test, so that `more` counts variables and not repeated values.
    if (!seen.insert(row.variable).second) return;
    if (found.first.size() < most)
      found.first.push_back({row.variable, row.value, row.time, row.set_run, row.row});
    else
      ++found.more;
  });
  return found;
}

// Keeps the whole file in memory; for_each_tidy_row suits large files better.
std::vector<TidyRow> tidy_rows(const std::string& path) {
  std::vector<TidyRow> rows;
  for_each_tidy_row(path, [&](const TidyRow& row) { rows.push_back(row); });
  return rows;
}

// Rows of different files follow one another and are told apart by their model and file fields. An
// exception from one file ends the whole collection, and nothing is returned.
std::vector<TidyRow> tidy_rows_of_directory(const std::string& dir) {
  std::vector<TidyRow> rows;
  for (const std::string& path : result_files_in(dir))
    for_each_tidy_row(path, [&](const TidyRow& row) { rows.push_back(row); });
  return rows;
}

}  // namespace tarvo::app::registry
