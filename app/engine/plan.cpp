/*
 * Turns the sweep options into a Plan, refusing bad names and values with a PlanError before a
 * plan is returned. make_plan either hands over to plan_of_file, where each table row is one run,
 * or turns every --set into an Axis, lets add_hypercube append the --range columns, and then fills
 * the combinations with the factorial of the axes. Names and values share one column order, the
 * sets first and the ranges after them. Plan::point relies on that order when it joins a
 * combination to a hypercube row, whose coordinates become text only then.
 */
#include "app/engine/plan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <set>
#include <tuple>

#include "app/host/text.h"

namespace tarvo::app::engine {

namespace {

using Kind = PlanInputs::Kind;

// A finite number and nothing else, or nothing.
std::optional<double> number_of(std::string_view text) {
  // strtod needs text ended by NUL, which a string_view does not promise, hence the copy.
  const std::string piece(trim(text));
  if (piece.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(piece.c_str(), &end);
  // strtod stops at the first character it cannot use, so "3x" leaves end short of the piece and
  // is refused. The finite test refuses "inf" and "nan", and also "1e999", which overflows to
  // infinity.
  if (end != piece.c_str() + piece.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Empty pieces are kept, so there is at least one piece: "" gives one empty piece and "1,,2" gives
// "1", "" and "2". set_axis needs this to notice an empty value in a list.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    pieces.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

// One planned input: its name and its values, from an option.
struct Axis {
  std::string name;
  std::vector<std::string> values;
};

// "NAME=rest", with the name checked against the model's inputs.
std::pair<std::string, std::string> name_and_rest(const std::string& option, const std::string& text,
                                                  const PlanInputs& inputs) {
  const auto equals = text.find('=');
  // Only the first '=' divides name from values, so a value may itself hold one.
  if (equals == std::string::npos || equals == 0)
    throw PlanError(option + " " + text + ": expected NAME=VALUES");
  std::string name(trim(std::string_view(text).substr(0, equals)));
  if (const auto why = inputs.unknown(name)) throw PlanError(option + " " + text + ": " + *why);
  return {name, text.substr(equals + 1)};
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::string integer_text(double value) {
  return std::to_string(static_cast<long long>(std::llround(value)));
}

// The text of a computed value for the entry.
std::string value_text(const PlanInputs& inputs, const std::string& name, double value) {
  return inputs.kind(name) == Kind::integer ? integer_text(value) : inputs.fit(name, value);
}

void check_value(const PlanInputs& inputs, const std::string& where, const std::string& name,
                 const std::string& value) {
  if (const auto why = inputs.refusal(name, value))
    throw PlanError(where + ": " + name + " = \"" + value + "\": " + *why);
}

// --set NAME=V1,V2,... or NAME=FROM:TO:N.
Axis set_axis(const std::string& text, const PlanInputs& inputs) {
  const auto [name, rest] = name_and_rest("--set", text, inputs);
  const std::string where = "--set " + text;
  Axis axis{name, {}};
  const std::vector<std::string> range = split(rest, ':');
  const bool numeric = inputs.kind(name) != Kind::text;
  // A text input never takes the range form, so "a:b:c" stays one value of the list. For a number,
  // anything but three pieces without a comma is read as a list too, and "1:2" then goes to the
  // value check as it stands.
  if (numeric && range.size() == 3 && rest.find(',') == std::string::npos) {
    const auto from = number_of(range[0]);
    const auto to = number_of(range[1]);
    const auto count = parse_integer(trim(range[2]));
    if (!from || !to || !count) throw PlanError(where + ": expected FROM:TO:N with numbers FROM, TO and a count N");
    if (*count < 2) throw PlanError(where + ": N must be at least 2 (give one value as NAME=VALUE)");
    // For an integer input 1:4:3 computes 1, 2.5 and 4, which are written as 1, 3 and 4. Values
    // that round to the same text are kept, each as a run of its own.
    for (double value : evenly_spaced(*from, *to, *count)) axis.values.push_back(value_text(inputs, name, value));
  } else {
    for (const std::string& piece : split(rest, ',')) {
      const std::string value(trim(piece));
      if (value.empty()) throw PlanError(where + ": an empty value in the list");
      axis.values.push_back(value);
    }
  }
  // The check comes after rounding and fitting, so what is checked is the very text the run will
  // get.
  for (const std::string& value : axis.values) check_value(inputs, where, name, value);
  return axis;
}

// The hypercube of a request: one column per --range, in the order given,
// every value checked once here and written again when its point is asked.
void add_hypercube(const PlanRequest& request, const PlanInputs& inputs, Plan& plan) {
  if (request.lhs_runs < 1) throw PlanError("--lhs N: N must be at least 1");
  if (request.ranges.empty()) throw PlanError("--lhs needs at least one --range NAME=LO:HI");
  struct Bounds {
    std::string name;
    double low, high;
    bool integer;
  };
  std::vector<Bounds> bounds;
  for (const std::string& text : request.ranges) {
    const auto [name, rest] = name_and_rest("--range", text, inputs);
    const std::string where = "--range " + text;
    const Kind kind = inputs.kind(name);
    if (kind == Kind::text) throw PlanError(where + ": " + name + " is a text; give its values with --set");
    const std::vector<std::string> ends = split(rest, ':');
    // The count of pieces is tested before ends[1] is read; a wrong count ends in the same message
    // as a piece that is no number.
    const auto low = ends.size() == 2 ? number_of(ends[0]) : std::nullopt;
    const auto high = ends.size() == 2 ? number_of(ends[1]) : std::nullopt;
    if (!low || !high) throw PlanError(where + ": expected LO:HI with two numbers");
    if (!(*low < *high)) throw PlanError(where + ": LO must be below HI");
    const bool integer = kind == Kind::integer;
    if (integer && (std::floor(*low) != *low || std::floor(*high) != *high))
      throw PlanError(where + ": " + name + " is an integer; LO and HI must be whole numbers");
    // Both ends must be values the entry takes, so that every sample is.
    check_value(inputs, where, name, value_text(inputs, name, *low));
    check_value(inputs, where, name, value_text(inputs, name, *high));
    // One entry is pushed for each range, so bounds[d], request.ranges[d] and dimension d of the
    // cube belong together.
    bounds.push_back({name, *low, *high, integer});
  }
  for (const Bounds& b : bounds) plan.names.push_back(b.name);
  // Whole numbers LO..HI take each an equal share of the unit interval.
  plan.cube_text = [bounds, &inputs](std::size_t d, double u) {
    // The function keeps its own copy of bounds, since the local vector ends with this call while
    // the plan lives on.
    const Bounds& b = bounds[d];
    if (!b.integer) return inputs.fit(b.name, b.low + u * (b.high - b.low));
    // With LO 1 and HI 3 the unit interval is cut in three: u = 0.5 gives 1 + floor(1.5) = 2, and
    // u = 0.99 gives 1 + floor(2.97) = 3. The minimum keeps a product rounded up to the full width
    // from giving HI + 1.
    return integer_text(std::min(b.high, b.low + std::floor(u * (b.high - b.low + 1))));
  };
  plan.cube = latin_hypercube(request.lhs_runs, static_cast<int>(bounds.size()), request.lhs_seed);
  plan.cube_width = bounds.size();
  // at steps from row to row of the flat array; bounds is not empty here, so the step is never
  // zero.
  for (std::size_t at = 0; at < plan.cube.size(); at += bounds.size())
    for (std::size_t d = 0; d < bounds.size(); ++d)
      check_value(inputs, "--range " + request.ranges[d], bounds[d].name, plan.cube_text(d, plan.cube[at + d]));
}

// Only names and combinations are filled. cube_width stays 0, so each row of the file counts as
// exactly one run.
Plan plan_of_file(const PlanRequest& request, const PlanInputs& inputs) {
  const std::string& file = request.plan_file;
  const auto text = read_file(file);
  if (!text) throw PlanError("--plan " + file + ": cannot be read");
  const auto cells = parse_csv(*text, file);
  if (cells.empty()) throw PlanError(file + ": empty; the first line names the inputs");
  Plan plan;
  std::set<std::string> seen;
  for (std::size_t c = 0; c < cells[0].size(); ++c) {
    const std::string name(trim(cells[0][c]));
    const std::string where = file + ": line 1, column " + std::to_string(c + 1);
    if (name.empty()) throw PlanError(where + ": an empty input name");
    if (const auto why = inputs.unknown(name)) throw PlanError(where + ": " + *why);
    if (!seen.insert(name).second) throw PlanError(where + ": " + name + " is named twice");
    plan.names.push_back(name);
  }
  // The line of each row, for messages: parse_csv skips blank lines.
  std::vector<int> line_of;
  {
    int line = 0;
    for (std::string_view piece : split_lines(*text)) {
      ++line;
      if (!trim(piece).empty()) line_of.push_back(line);
    }
  }
  for (std::size_t r = 1; r < cells.size(); ++r) {
    const int line = r < line_of.size() ? line_of[r] : static_cast<int>(r + 1);
    // The loop below uses c to index plan.names as well, so the widths must agree first.
    if (cells[r].size() != plan.names.size())
      throw PlanError(file + ": line " + std::to_string(line) + ": " + std::to_string(cells[r].size()) +
                      " cells, the header names " + std::to_string(plan.names.size()));
    std::vector<std::string> row;
    for (std::size_t c = 0; c < cells[r].size(); ++c) {
      const std::string value(trim(cells[r][c]));
      check_value(inputs, file + ": line " + std::to_string(line) + ", column " + std::to_string(c + 1),
                  plan.names[c], value);
      row.push_back(value);
    }
    plan.combinations.push_back(std::move(row));
  }
  if (plan.combinations.empty()) throw PlanError(file + ": holds no runs, only the header");
  plan.given = "--plan " + file;
  return plan;
}

// splitmix64: a small generator whose output is fixed by its seed on every
// platform, unlike the standard library's distributions.
struct Generator {
  std::uint64_t state;
  // Unsigned arithmetic wraps modulo 2^64 by definition, which is what makes the sequence the same
  // everywhere.
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // The top 53 bits fill a double's precision exactly, so the largest result is 1 - 2^-53 and
  // never 1.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  // n must not be zero; the shuffle below asks with 2 or more.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
};

}  // namespace

std::vector<double> evenly_spaced(double from, double to, int count) {
  std::vector<double> values;
  if (count < 1) return values;
  // A single value would make the divisor count - 1 zero below.
  if (count == 1) return {from};
  // The last value is to itself, not computed, so rounding cannot miss the end. 0 to 1 in 5 gives
  // 0, 0.25, 0.5, 0.75 and 1.
  for (int i = 0; i < count; ++i)
    values.push_back(i == count - 1 ? to : from + (to - from) * static_cast<double>(i) / (count - 1));
  return values;
}

// Each dimension shuffles the strata 0..runs-1 and gives point i the stratum strata[i], at a
// random place inside it. With 4 runs, stratum 2 and a draw of 0.5 give 2.5 / 4 = 0.625. The order
// of the draws is part of the result: changing it changes the points every seed gives.
std::vector<double> latin_hypercube(int runs, int dimensions, std::uint64_t seed) {
  // A negative count is raised to 0 before the cast, which would otherwise make it a huge size.
  const auto count = static_cast<std::size_t>(std::max(runs, 0));
  const auto width = static_cast<std::size_t>(std::max(dimensions, 0));
  std::vector<double> points(count * width);
  Generator generator{seed};
  std::vector<std::size_t> strata(count);
  for (std::size_t d = 0; d < width; ++d) {
    std::iota(strata.begin(), strata.end(), std::size_t{0});
    // A Fisher-Yates shuffle from the end: each place swaps with one at or before it, so strata
    // stays a permutation and no stratum is lost or doubled.
    for (std::size_t i = strata.size(); i > 1; --i) std::swap(strata[i - 1], strata[generator.below(i)]);
    for (std::size_t i = 0; i < count; ++i)
      points[i * width + d] = (static_cast<double>(strata[i]) + generator.uniform()) / static_cast<double>(runs);
  }
  return points;
}

std::vector<std::vector<std::string>> parse_csv(const std::string& whole_text, const std::string& file_name) {
  // A byte-order mark, as spreadsheet programs write it, is not part of the first name.
  const std::string_view text =
      std::string_view(whole_text).starts_with("\xEF\xBB\xBF") ? std::string_view(whole_text).substr(3) : whole_text;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  // Set by a comma or a quote, so a line holding only "," is kept as a row of empty cells, while
  // one of spaces alone is dropped as blank.
  bool row_has_content = false;
  int line = 1;
  int quote_line = 0;
  auto end_row = [&] {
    row.push_back(cell);
    cell.clear();
    bool blank = !row_has_content;
    for (const std::string& piece : row)
      if (!trim(piece).empty()) blank = false;
    if (!blank) rows.push_back(row);
    row.clear();
    row_has_content = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one, and both characters are consumed here:
      // "a""b" reads as a"b. This must be tested before the closing quote.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        // A line break inside quotes belongs to the cell but still counts, so that quote_line
        // stays right for later quotes.
        if (c == '\n') ++line;
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
      quote_line = line;
      row_has_content = true;
    } else if (c == ',') {
      row.push_back(cell);
      cell.clear();
      row_has_content = true;
    } else if (c == '\n') {
      // The carriage return of a CRLF was gathered as part of the last cell.
      if (!cell.empty() && cell.back() == '\r') cell.pop_back();
      end_row();
      ++line;
    } else {
      cell += c;
    }
  }
  if (quoted) throw PlanError(file_name + ": line " + std::to_string(quote_line) + ": a quote that is never closed");
  // Ends a last line that has no line break. After a final line break both are empty, and no extra
  // row is made.
  if (!cell.empty() || !row.empty()) {
    if (!cell.empty() && cell.back() == '\r') cell.pop_back();
    end_row();
  }
  return rows;
}


// The 1 without a hypercube lets size() and point() multiply and divide by it with no special
// case.
std::size_t Plan::cube_rows() const { return cube_width == 0 ? 1 : cube.size() / cube_width; }

std::size_t Plan::size() const { return combinations.size() * cube_rows(); }

// The quotient picks the combination and the remainder the hypercube row. With 2 combinations and
// 3 rows, index 4 is combination 1 with row 1.
std::vector<std::string> Plan::point(std::size_t index) const {
  std::vector<std::string> values = combinations[index / cube_rows()];
  const std::size_t row = index % cube_rows();
  for (std::size_t d = 0; d < cube_width; ++d) values.push_back(cube_text(d, cube[row * cube_width + d]));
  return values;
}

std::vector<std::vector<std::string>> Plan::points() const {
  std::vector<std::vector<std::string>> all;
  all.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) all.push_back(point(i));
  return all;
}

Plan make_plan(const PlanRequest& request, const PlanInputs& inputs) {
  if (!request.plan_file.empty()) {
    if (!request.sets.empty() || request.lhs_runs != 0 || !request.ranges.empty())
      throw PlanError("--plan stands alone: give the runs either in the file or with --set/--lhs");
    return plan_of_file(request, inputs);
  }
  if (request.lhs_runs == 0 && !request.ranges.empty()) throw PlanError("--range needs --lhs N");
  // lhs_seed has a default, so only lhs_seed_given tells whether the option was used.
  if (request.lhs_seed_given && request.lhs_runs == 0) throw PlanError("--seed belongs to --lhs");

  Plan plan;
  std::vector<Axis> axes;
  for (const std::string& text : request.sets) axes.push_back(set_axis(text, inputs));
  // Must come before add_hypercube appends its names, as point() puts the set values first.
  for (const Axis& axis : axes) plan.names.push_back(axis.name);
  if (request.lhs_runs != 0) add_hypercube(request, inputs, plan);
  // Catches a repeat among the sets, among the ranges, or between the two.
  std::set<std::string> seen;
  for (const std::string& name : plan.names)
    if (!seen.insert(name).second) throw PlanError(name + " is planned twice");

  // The factorial, first axis slowest (one empty combination where nothing
  // is set).
  std::vector<std::size_t> index(axes.size(), 0);
  // index counts like an odometer whose last wheel turns fastest: axes of 2 and 3 values give 00,
  // 01, 02, 10, 11, 12. An axis has at least one value, so index 0 can be read.
  while (true) {
    std::vector<std::string> combination;
    for (std::size_t a = 0; a < axes.size(); ++a) combination.push_back(axes[a].values[index[a]]);
    plan.combinations.push_back(std::move(combination));
    // A wheel that reaches its end returns to 0 and carries to the one before. a reaches 0 when
    // the first wheel carries, or at once when there are no axes.
    std::size_t a = axes.size();
    while (a > 0 && ++index[a - 1] == axes[a - 1].values.size()) index[--a] = 0;
    if (a == 0) break;
  }

  for (const std::string& text : request.sets) plan.given += (plan.given.empty() ? "" : " ") + ("--set " + text);
  if (request.lhs_runs != 0) {
    plan.given += (plan.given.empty() ? "" : " ") + ("--lhs " + std::to_string(request.lhs_runs));
    for (const std::string& text : request.ranges) plan.given += " --range " + text;
    // Written even when the seed was not given, so the record also holds the default.
    plan.given += " --seed " + std::to_string(request.lhs_seed);
  }
  return plan;
}

}  // namespace tarvo::app::engine
