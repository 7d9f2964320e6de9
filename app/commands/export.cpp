// tarvo export: result files of any model as one tidy CSV table.
#include <cstdio>
#include <map>
#include <set>

#include "app/commands/commands.h"
#include "app/registry/registry.h"
#include "app/host/results.h"
#include "app/engine/export.h"
#include "app/engine/store.h"
#include "app/host/text.h"

namespace tarvo::app {

namespace {

constexpr const char* export_help =
    "Usage: tarvo export FILE...|DIR [-o OUT.csv] [--wide] [--comment]\n"
    "       tarvo export OUT/results.sqlite [-o OUT.csv]\n"
    "\n"
    "Writes the result files of any model as one CSV table (RFC 4180, a header\n"
    "line, `.` as decimal mark), on standard output or into OUT.csv. A DIR\n"
    "stands for every result file in it. One line per printed number:\n"
    "\n"
    "  model     semi, forsucc, river, cerio or morva\n"
    "  file      the result file's name\n"
    "  set_run   the run of a run set (1 where the model has none; 0 for the\n"
    "            numbers of a file's header)\n"
    "  row       the row within the run, from 1 (0 for the numbers of a file or\n"
    "            run header: number of runs, the run's parameter value, ...)\n"
    "  time      the row's time or year as printed (empty where it has none)\n"
    "  variable  the column's name, as `tarvo inputs --markdown` lists them\n"
    "  value     the number exactly as printed (NaN, Inf, -Inf when not finite)\n"
    "  unit      its unit (a run-set file's own unit word where it prints one)\n"
    "\n"
    "Every number of the files appears exactly once.\n"
    "\n"
    "The results.sqlite of a sweep gives the same columns with the run first\n"
    "and the columns of its runs table after them (the planned inputs, seed,\n"
    "status, message, seconds, host); a failed run is one line with the result\n"
    "columns empty. Numbers are written as stored, shortest first (12.5 for\n"
    "1.250e+001).\n"
    "\n"
    "  -o OUT.csv  write the table there instead of standard output\n"
    "  --wide      one line per file, run and row, one column per variable\n"
    "  --comment   begin with a line \"# tarvo VERSION\"\n";

std::string long_table(const std::vector<registry::TidyRow>& rows) {
  std::string csv = "model,file,set_run,row,time,variable,value,unit\r\n";
  for (const registry::TidyRow& row : rows) {
    csv += csv_field(row.model) + "," + csv_field(row.file) + "," + std::to_string(row.set_run) + "," +
           std::to_string(row.row) + "," + csv_field(row.time) + "," + csv_field(row.variable) + "," +
           csv_field(row.value) + "," + csv_field(row.unit) + "\r\n";
  }
  return csv;
}

// One line per (model, file, set_run, row); the variables as columns in the
// order they first appear.
std::string wide_table(const std::vector<registry::TidyRow>& rows) {
  std::vector<std::string> variables;
  std::set<std::string> seen;
  for (const registry::TidyRow& row : rows)
    if (seen.insert(row.variable).second) variables.push_back(row.variable);
  std::string csv = "model,file,set_run,row,time";
  for (const std::string& variable : variables) csv += "," + csv_field(variable);
  csv += "\r\n";
  std::size_t i = 0;
  while (i < rows.size()) {
    const registry::TidyRow& first = rows[i];
    std::map<std::string, std::string> values;
    std::size_t j = i;
    for (; j < rows.size() && rows[j].file == first.file && rows[j].model == first.model &&
           rows[j].set_run == first.set_run && rows[j].row == first.row;
         ++j)
      values[rows[j].variable] = rows[j].value;
    csv += csv_field(first.model) + "," + csv_field(first.file) + "," + std::to_string(first.set_run) + "," +
           std::to_string(first.row) + "," + csv_field(first.time);
    for (const std::string& variable : variables) {
      const auto found = values.find(variable);
      csv += "," + (found == values.end() ? std::string() : csv_field(found->second));
    }
    csv += "\r\n";
    i = j;
  }
  return csv;
}

// The results.sqlite of a sweep.
int export_sweep(const std::string& source, const std::string& output, bool comment) {
  if (!file_exists(source)) {
    complain(source + ": no such file");
    return exit_usage;
  }
  std::FILE* out = output.empty() ? stdout : std::fopen(output.c_str(), "wb");
  if (out == nullptr) {
    complain("cannot write " + output);
    return exit_failure;
  }
  int status = exit_ok;
  try {
    if (comment) std::fprintf(out, "# tarvo %s\r\n", TARVO_VERSION);
    engine::write_sweep_table(source, out);
  } catch (const engine::StoreError& error) {
    complain(error.what());
    status = exit_failure;
  }
  if (out != stdout && std::fclose(out) != 0) {
    complain("cannot write " + output);
    status = exit_failure;
  }
  return status;
}

}  // namespace

int command_export(const Arguments& arguments) {
  std::vector<std::string> sources;
  std::string output;
  bool wide = false, comment = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (is_help(argument)) {
      std::fputs(export_help, stdout);
      return exit_ok;
    }
    if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) return usage_error("export", argument + " needs a file name");
      output = arguments[++i];
    } else if (argument == "--wide") {
      wide = true;
    } else if (argument == "--comment") {
      comment = true;
    } else if (argument.starts_with("-") && argument != "-") {
      return usage_error("export", "unknown option \"" + argument + "\"");
    } else {
      sources.push_back(argument);
    }
  }
  if (sources.empty()) return usage_error("export", "which result files? Give files or a directory");
  for (const std::string& source : sources) {
    if (!source.ends_with(".sqlite")) continue;
    if (sources.size() != 1 || wide)
      return usage_error("export", "a sweep's " + source + " is exported alone, without --wide");
    return export_sweep(source, output, comment);
  }

  std::vector<registry::TidyRow> rows;
  try {
    for (const std::string& source : sources) {
      std::vector<registry::TidyRow> more;
      if (directory_exists(source)) {
        more = registry::tidy_rows_of_directory(source);
        if (more.empty()) {
          complain(source + " holds no result file of a model");
          return exit_usage;
        }
      } else if (!file_exists(source)) {
        complain(source + ": no such file or directory");
        return exit_usage;
      } else if (model_of_result_file(base_name(source)) == nullptr) {
        complain(source + ": not a result file of a model (those are named like river_out.txt)");
        return exit_usage;
      } else {
        more = registry::tidy_rows(source);
      }
      rows.insert(rows.end(), more.begin(), more.end());
    }
  } catch (const ResultFileError& error) {
    complain(error.what());
    return exit_failure;
  }

  std::string csv = comment ? std::string("# tarvo ") + TARVO_VERSION + "\r\n" : std::string();
  csv += wide ? wide_table(rows) : long_table(rows);
  if (output.empty()) {
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    return exit_ok;
  }
  if (!write_file(output, csv)) {
    complain("cannot write " + output);
    return exit_failure;
  }
  return exit_ok;
}

}  // namespace tarvo::app
