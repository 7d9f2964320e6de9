// tarvo inputs: every named input of a model with its current value.
#include <cstdio>

#include "app/commands/commands.h"
#include "app/host/locations.h"
#include "app/registry/registry.h"
#include "app/host/text.h"

namespace tarvo::app {

namespace {

// The columns listed under --tsv repeat the header line of print_tsv, so a column added or moved
// there has to change here too.
constexpr const char* inputs_help =
    "Usage: tarvo inputs MODEL [DIR] [--tsv | --markdown]\n"
    "\n"
    "Lists every input entry of MODEL with its current value in DIR's input\n"
    "files (default: the current directory; the bundled example when DIR holds\n"
    "none of MODEL's input files): name, file, value, unit, range, where it\n"
    "stands and what it means. Entries that repeat per state, species, soil\n"
    "type, stage or month carry indices, as initial_amount[3] or\n"
    "probability[1,2]; how many there are follows the files.\n"
    "\n"
    "  --tsv       a header line and one tab-separated line per entry, with the\n"
    "              columns name, file, value, unit, description, kind, where,\n"
    "              min, max (empty: no limit), range (\"> 0\" when the\n"
    "              limit itself is refused) and changes_shape (yes: the\n"
    "              number of entries depends on it; `set` refuses it)\n"
    "  --markdown  the registry's tables of inputs and result columns of MODEL,\n"
    "              as docs/models.md shows them (no DIR)\n"
    "\n"
    "Change a value with `tarvo set DIR NAME=VALUE`; `tarvo check MODEL DIR`\n"
    "finds what is wrong in the files.\n";

// A missing bound gives an empty field, which keeps it apart from a bound of 0, printed as "0".
// Nine significant digits hide binary rounding: 0.1 prints as 0.1, and 1234567890 as
// 1.23456789e+09.
std::string bound_text(const std::optional<double>& bound) {
  if (!bound) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", *bound);
  return text;
}

// A value as one TSV field: tabs and line ends become blanks.
std::string tsv_field(std::string text) {
  // Each character is replaced one for one, so "a\r\nb" becomes "a", two blanks and "b". A tab
  // left in would shift every later column, and a line end would split the row.
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

void print_tsv(const registry::Layout& layout) {
  // The eleven names stand in the order of the eleven arguments printed below; programs that read
  // the table depend on the two staying in step.
  std::fputs("name\tfile\tvalue\tunit\tdescription\tkind\twhere\tmin\tmax\trange\tchanges_shape\n", stdout);
  for (const registry::InputEntry& entry : layout.entries) {
    const registry::Range& range = entry.spec->range;
    // The strings made by tsv_field, bound_text, where and text are temporaries; they last until
    // printf returns, so their c_str() pointers hold for this call and must not be kept beyond it.
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", entry.name.c_str(), entry.file.c_str(),
                tsv_field(entry.value).c_str(), entry.spec->unit, entry.spec->description,
                registry::kind_name(entry.kind()), entry.where().c_str(), bound_text(range.min).c_str(),
                bound_text(range.max).c_str(), range.text().c_str(), entry.spec->shapes_file ? "yes" : "no");
  }
}

// In UTF-8 every byte after a character's first has the form 10xxxxxx, and the mask skips those.
// "°C" is three bytes, C2 B0 43, and counts as 2.
std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++width;  // count UTF-8 characters, not bytes
  return width;
}

// Used instead of printf's own field width, which counts bytes and would leave columns with "°" or
// "µ" too narrow. Text already wider than width comes back whole. The test before the subtraction
// also matters because both numbers are unsigned and would wrap round.
std::string padded(std::string_view text, std::size_t width) {
  std::string result(text);
  const std::size_t have = display_width(text);
  if (have < width) result.append(width - have, ' ');
  return result;
}

// Goes over the entries twice: first to find the column widths, then to print, since the first row
// already needs the widest entry of all files.
void print_table(const ModelInfo& model, const registry::Layout& layout, const std::string& source) {
  std::printf("%s inputs in %s\n\n", std::string(model.name).c_str(), source.c_str());
  // The starting widths are the lengths of the headings "name", "value", "unit" and "range", so a
  // column of short entries still fits its heading.
  std::size_t name_width = 4, value_width = 5, unit_width = 4, range_width = 5;
  for (const registry::InputEntry& entry : layout.entries) {
    name_width = std::max(name_width, display_width(entry.name));
    // One long value must not push the later columns far to the right, so this column stops
    // growing at 24, the length to which longer values are cut below.
    value_width = std::max(value_width, std::min<std::size_t>(display_width(entry.value), 24));
    unit_width = std::max(unit_width, display_width(entry.spec->unit));
    range_width = std::max(range_width, display_width(entry.spec->range.text()));
  }
  std::string last_file;
  for (const registry::InputEntry& entry : layout.entries) {
    // A heading is printed whenever the file changes from one entry to the next, which relies on
    // the entries of a file standing together in the layout.
    if (entry.file != last_file) {
      if (!last_file.empty()) std::fputs("\n", stdout);
      std::printf("%s\n", entry.file.c_str());
      std::printf("  %s  %s  %s  %s  %s\n", padded("name", name_width).c_str(), padded("value", value_width).c_str(),
                  padded("unit", unit_width).c_str(), padded("range", range_width).c_str(), "description");
      last_file = entry.file;
    }
    std::string value = entry.value;
    // 21 characters and three dots make up the 24 of the column. The cut is made on a copy, so the
    // entry in the layout keeps its full value.
    if (display_width(value) > 24) value = value.substr(0, 21) + "...";
    std::printf("  %s  %s  %s  %s  %s\n", padded(entry.name, name_width).c_str(), padded(value, value_width).c_str(),
                padded(entry.spec->unit, unit_width).c_str(), padded(entry.spec->range.text(), range_width).c_str(),
                entry.spec->description);
  }
}

}  // namespace

// The docs tables of a model, as docs/models.md holds them.
std::string markdown_tables(const ModelInfo& model) {
  std::string text = "| name | file | kind | unit | range | description |\n|---|---|---|---|---|---|\n";
  // Works from the registry's specs and not from a layout, so no input files are needed and an
  // entry that repeats per state or species has one row, without indices.
  for (const registry::InputSpec& spec : registry::input_specs(model)) {
    text += "| `" + std::string(spec.name) + "` | " + spec.file + " | " + registry::kind_name(spec.kind) + " | " +
            spec.unit + " | " + spec.range.text() + " | " + spec.description + " |\n";
  }
  // The empty line made by the leading line end closes the first Markdown table; without it the
  // second header would be read as another row.
  text += "\n| result file | name | printed as | unit | description |\n|---|---|---|---|---|\n";
  for (const registry::ResultSpec& spec : registry::result_specs(model)) {
    text += std::string("| ") + spec.file + " | `" + spec.name + "` | " + spec.title + " | " + spec.unit + " | " +
            spec.description + " |\n";
  }
  return text;
}

int command_inputs(const Arguments& arguments) {
  std::vector<std::string> positional;
  bool tsv = false, markdown = false;
  for (const std::string& argument : arguments) {
    if (is_help(argument)) {
      std::fputs(inputs_help, stdout);
      return exit_ok;
    }
    if (argument == "--tsv") {
      tsv = true;
    } else if (argument == "--markdown") {
      markdown = true;
    } else if (argument.starts_with("-") && argument != "-") {
      return usage_error("inputs", "unknown option \"" + argument + "\"");
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.empty()) return usage_error("inputs", "which model? One of " + std::string(model_names()));
  if (positional.size() > 2) return usage_error("inputs", "too many arguments");
  // These tests come before the model is looked up, so a wrong combination of arguments is
  // reported without reading any file.
  if (tsv && markdown) return usage_error("inputs", "--tsv and --markdown exclude each other");
  const ModelInfo* model = find_model(positional[0]);
  if (model == nullptr)
    return usage_error("inputs", unknown_model(positional[0]));
  // Handled before DIR is looked at, because the tables depend on the model alone.
  if (markdown) {
    if (positional.size() == 2) return usage_error("inputs", "--markdown takes no DIR");
    std::fputs(markdown_tables(*model).c_str(), stdout);
    return exit_ok;
  }
  std::string dir = positional.size() == 2 ? positional[1] : ".";
  if (!directory_exists(dir)) return usage_error("inputs", "no directory \"" + dir + "\"");
  registry::InputFiles files = registry::read_inputs(*model, dir);
  std::string source = dir;
  // No text at all means that DIR holds none of the model's input files, and the bundled example
  // takes their place. If even one file was read, DIR is used as it is.
  if (files.text.empty()) {
    const std::string example = example_directory(*model);
    if (example.empty()) {
      complain(dir + " holds no input of " + std::string(model->name) + " and no bundled example was found");
      return exit_failure;
    }
    files = registry::read_inputs(*model, example);
    // The table's title then says that the values are not those of DIR, and gives the command that
    // would put them there.
    source = example + " (the bundled example: " + dir + " holds no input of " + std::string(model->name) +
             "; `tarvo example " + std::string(model->name) + " " + dir + "` writes it there to change it)";
  }
  // Laid out after the possible switch to the example, so the entries and the problems both belong
  // to the files finally chosen.
  const registry::Layout layout = registry::lay_out(*model, files);
  if (tsv) {
    print_tsv(layout);
  } else {
    print_table(*model, layout, source);
  }
  // Problems do not hold back the listing: what could be laid out is printed first, then each
  // problem, and the exit status tells a script that the input was not in order.
  for (const registry::Problem& problem : layout.problems) complain(problem.message());
  return layout.problems.empty() ? exit_ok : exit_input_error;
}

}  // namespace tarvo::app
