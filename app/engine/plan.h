// The plan of a sweep: which named inputs it varies and the values of every
// run, from listed values, evenly spaced ranges, a Latin hypercube or a table
// of runs. Every name and value is checked against the model's named inputs
// before anything runs; a plan with one bad cell is refused whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvo::app::engine {

// A plan that cannot be made, with the first offending option or cell.
struct PlanError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a plan needs to know of the model's named inputs in the base
// directory. The command answers from the registry; the tests may answer
// from a small table.
class PlanInputs {
 public:
  virtual ~PlanInputs() = default;
  // Why name is not an input of the model (with the closest names), or nothing.
  virtual std::optional<std::string> unknown(const std::string& name) const = 0;
  enum class Kind { real, integer, text };
  virtual Kind kind(const std::string& name) const = 0;
  // Why the entry cannot take this value, or nothing when it can.
  virtual std::optional<std::string> refusal(const std::string& name, const std::string& value) const = 0;
  // Why a value the model takes makes little sense (outside the range worth
  // a warning), or nothing.
  virtual std::optional<std::string> warning(const std::string&, const std::string&) const { return std::nullopt; }
  // The text of a computed value as the entry's field can hold it: rounded to
  // as many significant digits as fit, at most as many as single precision has.
  virtual std::string fit(const std::string& name, double value) const = 0;
};

// The plan options as the user gave them.
struct PlanRequest {
  std::vector<std::string> sets;    // "NAME=V1,V2,..." or "NAME=FROM:TO:N"
  int lhs_runs = 0;                 // --lhs N (0: none)
  std::vector<std::string> ranges;  // "NAME=LO:HI", for the hypercube
  std::uint64_t lhs_seed = 1;       // --seed S
  bool lhs_seed_given = false;
  std::string plan_file;            // --plan FILE.csv
};

// The points of a plan: every combination of the --set values (the first
// option slowest), each crossed with every row of the hypercube (the row
// fastest); or the rows of a plan file. A hypercube's rows are kept as their
// coordinates and written as text only when a point is asked for, so that
// a plan of a million runs costs a double a planned value, not a string.
struct Plan {
  std::vector<std::string> names;                        // the planned inputs, in column order
  std::vector<std::vector<std::string>> combinations;    // the values before the hypercube's, a row each
  std::vector<double> cube;                              // the hypercube's coordinates, a row after another
  std::size_t cube_width = 0;                            // coordinates a row; 0: no hypercube
  // The text of coordinate u of the hypercube's dimension d; it refers to
  // the inputs the plan was made with, which must outlive the plan.
  std::function<std::string(std::size_t d, double u)> cube_text;
  std::string given;                                     // the options that made it, for the record

  std::size_t size() const;
  std::vector<std::string> point(std::size_t index) const;  // index < size()
  std::vector<std::vector<std::string>> points() const;     // all of them, for a small plan
  std::size_t cube_rows() const;                            // 1 where there is no hypercube
};

// The plan of a request. Several --set options give their full factorial, the
// first option varying slowest; a hypercube is crossed with them the same way
// (each set combination takes every hypercube row). A plan file stands alone.
// Throws PlanError.
Plan make_plan(const PlanRequest& request, const PlanInputs& inputs);

// The pieces, for the tests.

// "FROM:TO:N": N values evenly spaced from FROM to TO, both included.
std::vector<double> evenly_spaced(double from, double to, int count);

// A Latin hypercube of runs points in the unit cube of dimensions
// dimensions: in every dimension each of the runs strata [k/runs, (k+1)/runs)
// holds exactly one point. The same seed gives the same points. Point by
// point in one array: point i's coordinate d is at i * dimensions + d.
std::vector<double> latin_hypercube(int runs, int dimensions, std::uint64_t seed);

// The cells of a CSV text (RFC 4180: quoted fields, doubled quotes, CRLF or
// LF line ends, a UTF-8 byte-order mark at the start ignored); blank lines
// are skipped. Throws PlanError naming the line of
// an unterminated quote.
std::vector<std::vector<std::string>> parse_csv(const std::string& text, const std::string& file_name);

}  // namespace tarvo::app::engine
