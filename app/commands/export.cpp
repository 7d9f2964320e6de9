// tarvo export: result files of any model as one tidy CSV table.
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "app/commands/commands.h"
#include "app/registry/registry.h"
#include "app/host/replacing_file.h"
#include "app/host/results.h"
#include "app/engine/export.h"
#include "app/engine/store.h"
#include "app/host/text.h"

namespace tarvo::app {

namespace {

// The column list mirrors the header line of write_long_table, so a change to one belongs in the
// other.
constexpr const char* export_help =
    "Usage: tarvo export FILE...|DIR [-o OUT.csv] [--wide] [--comment]\n"
    "       tarvo export OUT/results.sqlite [-o OUT.csv] [--table NAME]\n"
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
    "  --table NAME  of a results.sqlite: that table alone, as it stands, such as\n"
    "              the indices of `tarvo sensitivity` (--table sensitivity)\n"
    "  --wide      one line per file, run and row, one column per variable\n"
    "  --comment   begin with a line \"# tarvo VERSION\"\n";

// Where the table goes: standard output, or a file that replaces OUT.csv
// only once the whole table is written.
class TableOutput {
 public:
  // An empty path leaves file_ unset, which the other methods take to mean standard output.
  explicit TableOutput(const std::string& path) {
    if (path.empty()) return;
    file_.emplace(path);
  }
  // Whether the file could be opened; complains when not.
  bool opened() const {
    if (!file_ || file_->ok()) return true;
    complain(file_->error());
    return false;
  }
  std::FILE* stream() { return file_ ? file_->stream() : stdout; }
  // The count fwrite returns is not looked at here; on standard output a failed write sets the
  // stream's error flag, which finish reads.
  void put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream()); }
  // Puts the table in place; false, with the reason complained, when it
  // could not be written.
  bool finish() {
    // Both tests are needed: fflush reports a failure of the text still buffered, ferror one of an
    // earlier write that a later successful flush would hide.
    if (!file_) {
      if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
      complain("cannot write the table on standard output");
      return false;
    }
    // The one place where the file is committed, so a caller that returns early on an error never
    // puts a partial table in place.
    if (file_->commit()) return true;
    complain(file_->error());
    return false;
  }
 private:
  std::optional<ReplacingFile> file_;
};

// Every number of the sources, one at a time, in order.
void for_each_source_row(const std::vector<std::string>& sources, const registry::TidySink& emit) {
  // Sources keep the order of the command line, and a directory is expanded where it stands. The
  // wide table depends on two passes over the same sources giving the same rows.
  for (const std::string& source : sources) {
    if (directory_exists(source)) {
      for (const std::string& path : registry::result_files_in(source)) registry::for_each_tidy_row(path, emit);
    } else {
      registry::for_each_tidy_row(source, emit);
    }
  }
}

// Streams the rows as they are read, holding none back. The text fields go through csv_field;
// set_run and row are plain integers and need no quoting. Lines end in CR LF, as RFC 4180 has it.
void write_long_table(const std::vector<std::string>& sources, TableOutput& out) {
  out.put("model,file,set_run,row,time,variable,value,unit\r\n");
  for_each_source_row(sources, [&](const registry::TidyRow& row) {
    out.put(csv_field(row.model) + "," + csv_field(row.file) + "," + std::to_string(row.set_run) + "," +
            std::to_string(row.row) + "," + csv_field(row.time) + "," + csv_field(row.variable) + "," +
            csv_field(row.value) + "," + csv_field(row.unit) + "\r\n");
  });
}

// One line per (model, file, set_run, row); the variables as columns in the
// order they first appear. The sources are read twice: once for the
// variables, once for the lines, so that only one line is held at a time.
void write_wide_table(const std::vector<std::string>& sources, TableOutput& out) {
  std::vector<std::string> variables;
  // The set only answers whether a variable was met before; the vector keeps the order of first
  // appearance, which a set would lose to sorting.
  std::set<std::string> seen;
  for_each_source_row(sources, [&](const registry::TidyRow& row) {
    if (seen.insert(row.variable).second) variables.push_back(row.variable);
  });
  std::string header = "model,file,set_run,row,time";
  for (const std::string& variable : variables) header += "," + csv_field(variable);
  out.put(header + "\r\n");

  // The row that opened the current line, from which its key columns and its time are taken;
  // values gathers the variables of that line until the key changes.
  std::optional<registry::TidyRow> first;
  std::map<std::string, std::string> values;
  // Writes the gathered line. Before the first row there is nothing to write, so the call made
  // when that row arrives does nothing.
  auto put_line = [&] {
    if (!first) return;
    std::string line = csv_field(first->model) + "," + csv_field(first->file) + "," + std::to_string(first->set_run) +
                       "," + std::to_string(first->row) + "," + csv_field(first->time);
    for (const std::string& variable : variables) {
      const auto found = values.find(variable);
      // A variable the row lacks still takes up its column. With variables h and q, and only q = 2
      // present, a line ends in ",,2", which keeps the 2 under q.
      line += "," + (found == values.end() ? std::string() : csv_field(found->second));
    }
    out.put(line + "\r\n");
    // Without this, a variable missing from the next row would show the value of this one.
    values.clear();
  };
  // A line ends as soon as file, model, set_run or row changes, so the rows of one line have to
  // arrive next to each other; a key that came back later would start a second line.
  for_each_source_row(sources, [&](const registry::TidyRow& row) {
    if (!first || row.file != first->file || row.model != first->model || row.set_run != first->set_run ||
        row.row != first->row) {
      put_line();
      first = row;
    }
    values[row.variable] = row.value;
  });
  // No further row comes to close the last line, so it is written here; with no rows at all this
  // does nothing.
  put_line();
}

// The results.sqlite of a sweep: the runs and results joined, or one table.
int export_sweep(const std::string& source, const std::string& output, bool comment, const std::string& table) {
  // Checked before the output is opened, so a mistyped name gives exit_input_error, whereas a
  // store that exists but cannot be exported gives exit_failure.
  if (!file_exists(source)) {
    complain(source + ": no such file");
    return exit_input_error;
  }
  TableOutput out(output);
  if (!out.opened()) return exit_failure;
  try {
    // Goes to the same stream as the table that follows, so the comment line comes first.
    if (comment) std::fprintf(out.stream(), "# tarvo %s\r\n", TARVO_VERSION);
    if (table.empty())
      engine::write_sweep_table(source, out.stream());
    else
      engine::write_store_table(source, table, out.stream());
  } catch (const engine::StoreError& error) {
    const std::string what = error.what();
    // The path is put in front only when the message does not name the store itself, so that it is
    // not shown twice.
    complain(what.find(source) == std::string::npos ? "cannot export the store " + source + ": " + what : what);
    // Holds because finish, and with it the commit, is not reached on this path.
    if (!output.empty()) complain(output + " was left as it was");
    return exit_failure;
  }
  return out.finish() ? exit_ok : exit_failure;
}

}  // namespace

int command_export(const Arguments& arguments) {
  std::vector<std::string> sources;
  std::string output, table;
  bool wide = false, comment = false;
  // Walks by index because -o and --table take the following argument by advancing i. When one of
  // them is given twice, the last value counts.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (is_help(argument)) {
      std::fputs(export_help, stdout);
      return exit_ok;
    }
    if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) return usage_error("export", argument + " needs a file name");
      output = arguments[++i];
    } else if (argument == "--table") {
      if (i + 1 == arguments.size()) return usage_error("export", argument + " needs a table name");
      table = arguments[++i];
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
    // The ending of the name alone marks a sweep's store. The first such source settles the call,
    // since both ways out of the loop body return: "results.sqlite river_out.txt" is two sources
    // and is refused, "results.sqlite" alone is exported.
    if (!source.ends_with(".sqlite")) continue;
    if (sources.size() != 1 || wide)
      return usage_error("export", "a sweep's " + source + " is exported alone, without --wide");
    return export_sweep(source, output, comment, table);
  }
  // Reached only when no source ends in .sqlite, so a table name has nothing to refer to.
  if (!table.empty()) return usage_error("export", "--table is for a results.sqlite");

  // All sources are checked before the output is opened and the first line is put, so a wrong name
  // in last place does not leave half a table on standard output.
  for (const std::string& source : sources) {
    if (directory_exists(source)) {
      if (registry::result_files_in(source).empty()) {
        complain(source + " holds no result file of a model");
        return exit_input_error;
      }
    } else if (!file_exists(source)) {
      complain(source + ": no such file or directory");
      // Judged by the file's name without its folder: runs/river_out.txt is looked up as
      // river_out.txt. The contents are not read until the table is written.
      return exit_input_error;
    } else if (model_of_result_file(base_name(source)) == nullptr) {
      complain(source + ": not a result file of a model (those are named like river_out.txt)");
      return exit_input_error;
    }
  }

  TableOutput out(output);
  if (!out.opened()) return exit_failure;
  try {
    if (comment) out.put(std::string("# tarvo ") + TARVO_VERSION + "\r\n");
    if (wide)
      write_wide_table(sources, out);
    else
      write_long_table(sources, out);
  } catch (const ResultFileError& error) {
    // A file that fails while being read ends the export. On standard output the lines already put
    // stay there; a named output is not committed.
    complain(error.what());
    if (!output.empty()) complain(output + " was left as it was");
    return exit_failure;
  }
  return out.finish() ? exit_ok : exit_failure;
}

}  // namespace tarvo::app
