// The registry of named inputs and result columns: the one place that says
// what every value of every model's input files and result files is called,
// where it stands, what kind and unit it has and which values make sense.
//
// Everything in the command that names an input or a result column (inputs,
// set, check, export, plot, the docs tables, the sweep) takes it from here.
//
// Names are lower snake case. An entry that repeats per state, transition,
// species, soil type, stage, month, ... carries its indices, counted from 1:
// "initial_amount[3]", "probability[1,2]" (from state 1 to state 2),
// "dbh_max[2]". How many of each there are follows the input files of the
// directory (the number of states, species, soil types, ...).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/host/catalogue.h"
#include "core/input_entries.h"

namespace tarvo::app::registry {

enum class Kind { real, integer, text };
const char* kind_name(Kind kind);  // "real", "integer", "text"

// The values an entry accepts: the limits the library refuses, and physical
// sense where the model has none (a negative time step, a fraction above 1).
// Bounds are inclusive unless marked open; a missing bound is no limit.
struct Range {
  std::optional<double> min, max;
  bool min_open = false;  // value must be strictly above min
  bool max_open = false;  // value must be strictly below max
  bool contains(double value) const;
  std::string text() const;  // "0 to 1", "> 0", ">= 0", "1 to 20", "" (any)
};

// One line of the registry's table of inputs, as the docs show it: the name
// with its index placeholders ("probability[from,to]", "dbh_max[species]").
// Name, file, kind, text limit, whether it shapes the file and the limits the
// model holds it to come from the model's own table of entries (model); the
// registry adds the unit, the range that makes sense and the description.
struct InputSpec {
  const char* name;
  const char* file;
  Kind kind;
  const char* unit;  // "" when the value has none (counts, switches, text)
  Range range;       // what makes sense; a value outside earns a warning
  const char* description;
  // Changing it changes the number of entries in the file (states, species,
  // soil types, layers, the mode that chooses the records): `set` refuses it.
  bool shapes_file = false;
  int text_limit = 0;  // text entries: most characters the model keeps (0: the field's width)
  const EntryDescription* model = nullptr;  // the model's line of it
};

// One entry as it stands in a particular set of input files.
struct InputEntry {
  std::string name;          // with its indices: "probability[1,2]"
  const InputSpec* spec = nullptr;
  std::string file;          // "semi_inp.txt"
  // Fixed-column files: the value stands in `record` (1-based line), columns
  // first_column .. first_column + width - 1; implied_decimals is the d of an
  // Fw.d field (a number written without a point is scaled by 10^-d).
  int record = 0;
  int first_column = 0;
  int width = 0;
  int implied_decimals = 0;
  // Token files (label/value): the value is that of the entry-th label/value
  // pair; `record` is the line the value token stands on.
  int entry = 0;
  std::string value;         // the value's text as it stands (fixed: the field, blanks trimmed)
  std::size_t offset = 0;    // where the value's text begins in the file
  std::size_t length = 0;    // its length (fixed: the field's columns present in the record)

  Kind kind() const { return spec->kind; }
  bool fixed_columns() const { return entry == 0; }
  std::string where() const;  // "line 3, columns 8-14" or "entry 12 (line 14)"
};

// A fault found in an input file, or a refused assignment. An error is what
// the library refuses (or an assignment that cannot be made); a warning is a
// value the model runs with that makes little sense, and never stops a run.
struct Problem {
  std::string file;
  int line = 0;         // 0 when not tied to a line
  int column = 0;       // 0 when not tied to a column
  std::string entry;    // registry name, when the fault is in one entry
  std::string field;    // the offending text
  std::string reason;
  bool warning = false;
  // "file:line:column: entry: reason: "field"", a warning with "warning: "
  // after the place.
  std::string message() const;
};

// The text of a model's input files, by file name ("semi_inp.txt"); a file
// that could not be read is absent.
struct InputFiles {
  std::string dir;
  std::map<std::string, std::string> text;
};

// Reads the model's input files from dir.
InputFiles read_inputs(const ModelInfo& model, const std::string& dir);

// The model's input entries located in these files, each with its current
// value, in file order. Where a count cannot be read (number of states,
// species, soil types) the entries that depend on it are left out and the
// fault is in `problems`.
struct Layout {
  std::vector<InputEntry> entries;
  std::vector<Problem> problems;
  const InputEntry* find(std::string_view name) const;
};
Layout lay_out(const ModelInfo& model, const InputFiles& files);

// The number an entry holds, read as the model reads it; nothing when the
// layout has no such entry or it is not a number.
std::optional<double> number_in(const Layout& layout, std::string_view name);

// What the registry has to say about the values in these files that the
// model runs with: a value outside the range that makes sense, a text the
// model cuts, a comma that ends a fixed-column number early, values that do
// not fit together. Warnings all; what the model refuses is the library's to
// say (refusals).
std::vector<Problem> warnings(const ModelInfo& model, const InputFiles& files, const Layout& layout);

// What the library refuses in the input files of model in dir, as its check
// reports it (every fault where the file format allows reading on), each
// named by the registry entry that stands there. A library that cannot be
// loaded is one error.
std::vector<Problem> refusals(const ModelInfo& model, const std::string& dir, const Layout& layout);
// Whether a library with a check can be loaded; without one, a run leaves the
// judgement to the model's call.
bool library_can_check();

// Everything about the input files in dir: the library's refusals as errors
// and the registry's warnings, in file order. Files are named as the model
// opens them.
std::vector<Problem> check_directory(const ModelInfo& model, const std::string& dir);

// In file order: by the model's input files, then line and column.
void sort_problems(const ModelInfo& model, std::vector<Problem>& problems);

// Why a value outside the range that makes sense deserves a warning; nothing
// when it is inside or not a number.
std::optional<std::string> range_warning(const InputEntry& entry, std::string_view text);

// Whether text is a value that can stand in the entry: a number of its kind,
// or a text that fits its field. Nothing when it is.
std::optional<std::string> refusal(const InputEntry& entry, std::string_view text);

// Why the model refuses a number in the entry (outside the limits of its own
// table of entries: every run with it would be refused), or nothing.
std::optional<std::string> limit_refusal(const InputEntry& entry, std::string_view text);

// NAME=VALUE.
struct Assignment {
  std::string name;
  std::string value;
};
std::optional<Assignment> parse_assignment(std::string_view text);

// Applies assignments to the model's input files in dir: every assignment is
// checked first (known name, value of the entry's kind, a text that fits, a
// number that its fixed columns can hold to single precision, files the
// library accepts after the change when it accepted them before); when any
// is refused, no file is touched. Otherwise each changed file is written
// to a temporary file beside it and renamed over it, and every byte outside
// the changed values stays as it was.
struct ApplyResult {
  std::vector<Problem> refused;          // empty when the files were changed
  std::vector<Problem> warnings;         // about the values set, when they were
  std::vector<std::string> changed_files;
};
ApplyResult apply(const ModelInfo& model, const std::string& dir, const std::vector<Assignment>& assignments);

// The checks of apply without touching a file, for callers that set values in
// many copies of the same inputs: files as laid out in layout. known_problems
// (problem_messages) is no longer consulted: warnings never stop a change,
// and what the library refuses it refuses when the run starts. texts holds
// the new text of each changed file, and is empty when anything is refused.
struct ChangedTexts {
  std::vector<Problem> refused;
  std::map<std::string, std::string> texts;
};
ChangedTexts changed_texts(const ModelInfo& model, const InputFiles& files, const Layout& layout,
                           const std::set<std::string>& known_problems, const std::vector<Assignment>& assignments);
std::set<std::string> problem_messages(const ModelInfo& model, const InputFiles& files);

// The text that stands in the file for `value` after a `set`: for a fixed-column
// number, right-aligned in the field's width with as many decimals as fit;
// otherwise the value as given. Nothing, with the reason, when it cannot be
// written there.
struct Rendering {
  std::string text;
  std::string refusal;  // empty when text is good
};
Rendering render(const InputEntry& entry, std::string_view value);

// The registry's names closest to a name that is not one (for "did you mean").
std::vector<std::string> closest_names(const Layout& layout, std::string_view name, std::size_t how_many = 3);

// The limits outside which the model refuses the entry, as its table gives
// them ("1 to 10", "> 0", "not 0"; "" for none).
std::string limits_text(const InputSpec& spec);

// The table of inputs of a model, one line per entry family, in file order.
std::span<const InputSpec> input_specs(const ModelInfo& model);

// ---- result columns ----

// One column (or printed figure) of a result file: a name, its unit, a description.
struct ResultColumn {
  std::string name;         // "nitrogen", "basal_area[2]", "amount[3]"
  std::string unit;         // "mg/l"; for run-set files the unit word printed in the title wins
  std::string description;
};

// One line of the registry's table of result columns, as the docs show it.
struct ResultSpec {
  const char* file;         // "river_out.txt"
  const char* name;         // "nitrogen", "basal_area[species]"
  const char* title;        // how its title is printed ("Nitrog" + unit, "BA1" ..), for the docs
  const char* unit;
  const char* description;
};
std::span<const ResultSpec> result_specs(const ModelInfo& model);

// The columns of a run-set result file (forsucc, river, cerio; out or dex)
// for the column titles printed after the first one ("Nitrog(mg/l)",
// "BA2_cm2/ha", "RelNum1%", "Eggs"): one per title, in order. The unit is the
// word the file appends to the title where it prints one ("mg/l"), else the
// registry's. A title the registry does not expect there keeps its own text
// as its name, in lower case.
std::vector<ResultColumn> titled_columns(std::string_view file_name, const std::vector<std::string>& printed_titles);
// A column of a result file by its registry name with its indices
// ("nitrogen", "basal_area[2]", "nitrogen_max" in a statistics file), as the
// store and `tarvo export` name it: its unit and description; a name the
// registry does not know comes back with neither.
ResultColumn result_column(std::string_view file_name, std::string_view name);
// The time column of such a file, from its first title ("Time(d)", "Time_yr").
ResultColumn time_column(std::string_view file_name, std::string_view printed_title);

// Columns of the files without titles: "semi_out.txt" (time, amount[1..n],
// total) and "m_tracer_out.txt" (year .. canopy_height, basal_area[1..n]);
// `count` is the number of states or species.
std::vector<ResultColumn> untitled_columns(std::string_view file_name, int count);

// ---- tidy rows ----

// One printed number of a result file, as `tarvo export` writes it and the
// sweep stores it.
//   set_run: the run of a run set, 1 where the model has none; 0 for the
//        numbers of a file's header (number of runs, columns and rows; the
//        landscape model's states, step, end time, initial amounts and
//        probabilities);
//   row: from 1 within the set_run; 0 for header numbers (the file's, and a
//        run's parameter value, variable "parameter_value");
//   time: the row's time or year as printed, empty where the row has none
//        (the time is the row's key, not one of its variables);
//   variable: the registry's result-column name; in a statistics file the
//        column's name with the statistic ("nitrogen_max", "basal_area_end[2]");
//   value: the number exactly as printed; non-finite as NaN, Inf, -Inf;
//   unit: the column's unit (a run-set file's own unit word where it prints one).
struct TidyRow {
  std::string model;
  std::string file;      // base name
  int set_run = 1;
  int row = 0;
  std::string time;
  std::string variable;
  std::string value;
  std::string unit;
  std::string parameter;  // on a run's "parameter_value" row: the name of the parameter the run set varies
};

// The numbers of one result file (path; its base name says which file it is),
// handed to emit one at a time as the file is read, so that memory does not
// grow with the file. Throws ResultFileError (app/results.h) when it cannot
// be read or parsed.
using TidySink = std::function<void(const TidyRow&)>;
// A reader that keeps some columns only: the rows of the others (not the
// header numbers) go to skipped with their place alone, which spares making
// their text. Where every row of a file has the same columns (the run-set
// files), the places are told with the file's first row only.
struct TidyColumns {
  std::function<bool(const std::string& variable)> wanted;
  std::function<void(int set_run, int row, const std::string& variable)> skipped;
};
void for_each_tidy_row(const std::string& path, const TidySink& emit, const TidyColumns* columns = nullptr);
// The result files of every model found in dir, in catalogue order.
std::vector<std::string> result_files_in(const std::string& dir);
// Where a column of a result file first holds NaN or an infinity.
struct NonFinite {
  std::string variable;  // the column's name, as in TidyRow
  std::string value;     // "NaN", "Inf" or "-Inf"
  std::string time;      // as printed; empty in a statistics file
  int set_run = 1;
  int row = 0;
};
struct NonFiniteColumns {
  std::vector<NonFinite> first;  // in the order the file reaches them, at most `most`
  std::size_t more = 0;          // further columns that hold one
};
// Reads the file as for_each_tidy_row does.
NonFiniteColumns non_finite_columns(const std::string& path, std::size_t most = 10);

// The numbers of one result file, all at once (for files known to be small).
std::vector<TidyRow> tidy_rows(const std::string& path);
// Every result file of every model found in dir, in catalogue order.
std::vector<TidyRow> tidy_rows_of_directory(const std::string& dir);

// The run set the inputs ask for: how many runs one call of the model makes
// and the parameter they vary (1 and empty for the models without a run set,
// and when the run-set header cannot be read).
struct RunSet {
  int runs = 1;
  std::string varied;
};
RunSet run_set_of(const ModelInfo& model, const Layout& layout);

}  // namespace tarvo::app::registry
