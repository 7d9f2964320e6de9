// Semi-Markov landscape model: semi_inp.txt and semi_out.txt.
#include <cmath>

#include "app/registry/tables.h"
#include "semi/inputs.h"
#include "tarvo/semi.h"

namespace tarvo::app::registry::detail {

namespace {

using enum Kind;

// Maps the fixed-column input of a landscape model to named entries and describes the columns of
// its result file. Everything is reached through semi_tables, which hands out the entry specs, the
// result specs, lay_out and cross_check together. lay_out reads the number of states first, since
// the place of each later list follows from it; cross_check then finds what it needs in the
// finished layout by entry name. The specs live in statics, so the spans handed out do not dangle.
constexpr const char* input_file = "semi_inp.txt";
constexpr int field_width = 7;
constexpr int values_per_record = 16;
// The most states the model holds, as its public header states it.
constexpr int most_states = TARVO_SEMI_MAX_STATES;

// Kept in the order of semi::input_entries: joined_specs pairs the two by position and throws
// std::logic_error on a mismatch, so an entry added to the model needs its line at the same place
// here.
const UserLine lines[] = {
    {"n_states", "", at_least(1), "number of states (cover types)"},
    {"time_step", "decade", any(), "length of one step (0.1 is one year)"},
    {"print_steps", "", at_least(0), "steps between two result rows (0 acts as 1)"},
    {"end_time", "decade", at_least(0), "time at which the run stops"},
    {"initial_amount[state]", "km²", at_least(0),
     "amount in the state at time 0 (any unit of area; km² in the bundled example)"},
    {"probability[from,to]", "1/step", fraction(),
     "fraction of the uncommitted amount of state `from` that starts towards state `to` each step"},
    {"stages[from,to]", "", any(),
     "exponential stages of the holding time of the transition (0: it never completes)"},
    {"holding_time[from,to]", "decade", at_least(0),
     "mean holding time of the transition over all its stages (0: it never completes)"},
    {"lag_time[from,to]", "decade", at_least(0), "fixed lag before the stages begin, cut to whole steps"},
};

// The model's own table of entries with what a person reads added.
std::span<const InputSpec> input_table() {
  static const std::vector<InputSpec> specs = joined_specs(semi::input_entries, lines);
  return specs;
}


// Looked up by file and by the name before the bracket: "amount" finds "amount[state]", whose unit
// and text then serve amount[1], amount[2] and so on.
const ResultSpec results[] = {
    {"semi_out.txt", "n_states", "Number of states", "", "number of states (header)"},
    {"semi_out.txt", "time_step", "Delta t", "decade", "length of one step (header)"},
    {"semi_out.txt", "end_time", "Simulation time (decades)", "decade", "end time of the run (header)"},
    {"semi_out.txt", "initial_amount[state]", "Initial condition", "km²", "amount in the state at time 0 (header)"},
    {"semi_out.txt", "probability[from,to]", "Transition probabilities", "1/step",
     "probability per step from state `from` to state `to` (header; one line per source state)"},
    {"semi_out.txt", "time", "first number of a row", "decade", "time of the row"},
    {"semi_out.txt", "amount[state]", "numbers 2 .. n+1 of a row", "km²",
     "amount in the state"},
    {"semi_out.txt", "total", "last number of a row", "km²", "sum of the amounts of all states"},
};

// A list of n values, 16 to a record: the record and column of value c
// (1-based) of a list beginning at record `first`.
int record_of(int first, int c) { return first + (c - 1) / values_per_record; }
// Value 16 starts in column 15 * 7 + 1 = 106, the last field of its record; value 17 is back in
// column 1, one record on.
int column_of(int c) { return ((c - 1) % values_per_record) * field_width + 1; }

void lay_out(const InputFiles& files, Layout& layout) {
  FixedFile file(files, input_file, input_table(), layout);
  const auto n = file.count("n_states", "n_states", 1, 1, field_width);
  file.add("time_step", "time_step", 2, 1, 7, 2);
  file.add("print_steps", "print_steps", 2, 8, 7);
  file.add("end_time", "end_time", 2, 15, 7, 2);
  // Record 2 has fixed places, so its entries are added even when the count is unusable; the
  // places of the lists below all depend on n.
  if (!n) return;
  // Rounded up, as each list starts on a new record: 16 states take 31 / 16 = 1 record, 17 take 32
  // / 16 = 2.
  const int records_per_list = (*n + values_per_record - 1) / values_per_record;
  int record = 3;
  for (int c = 1; c <= *n; ++c)
    file.add("initial_amount", indexed("initial_amount", {c}), record_of(record, c), column_of(c), field_width, 3);
  record += records_per_list;
  // The decimals apply to a number written without a point: 250 in a probability field stands for
  // 0.250.
  struct Matrix {
    const char* family;
    int decimals;
  };
  for (const Matrix matrix : {Matrix{"probability", 3}, Matrix{"stages", 0}, Matrix{"holding_time", 2},
                              Matrix{"lag_time", 2}}) {
    // List r holds the transitions into state r; its value c the one from state c.
    for (int r = 1; r <= *n; ++r) {
      for (int c = 1; c <= *n; ++c)
        file.add(matrix.family, indexed(matrix.family, {c, r}), record_of(record, c), column_of(c), field_width,
                 matrix.decimals);
      // With 2 states the amounts fill record 3, the probabilities 4 and 5, the stages 6 and 7,
      // the holding times 8 and 9, the lags 10 and 11.
      record += records_per_list;
    }
  }
}

double number(const InputEntry* entry) { return number_of(entry).value_or(0.0); }

// Probabilities leaving a state that add up to more than 1: the model runs
// them, creating amount out of nothing.
void cross_check(const Layout& layout, std::vector<Problem>& problems) {
  const InputEntry* n_entry = layout.find("n_states");
  if (n_entry == nullptr) return;
  const int n = static_cast<int>(number(n_entry));
  // A count that does not read as a number became 0 and stops here; the upper bound limits the n *
  // n lookups below.
  if (n < 1 || n > most_states) return;
  for (int from = 1; from <= n; ++from) {
    double sum = 0;
    for (int to = 1; to <= n; ++to) sum += number(layout.find(indexed("probability", {from, to})));
    // The margin lets pass a sum that exceeds 1 only through the binary rounding of decimal
    // fractions.
    if (sum > 1.0 + 1e-6) {
      const InputEntry* first = layout.find(indexed("probability", {from, 1}));
      if (first != nullptr)
        problems.push_back({first->file, first->record, 0, "probability[" + std::to_string(from) + ",*]", "",
                            "the probabilities of leaving state " + std::to_string(from) + " add up to more than 1"});
    }
  }
}

}  // namespace

const ModelTables& semi_tables() {
  static const ModelTables tables{input_table(), results, lay_out, cross_check};
  return tables;
}

}  // namespace tarvo::app::registry::detail
