// Reading "forsucc_inp.txt": a stream of label/value entries in a fixed order.
#include "forest_succession/params.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/tokens.h"

namespace tarvo::forsucc {
namespace {

// The parameter entries after the species count, in file order. Per-species
// entries hold one value per species in use, the others one value.
enum class Kind { species_real, site_real, word, ignored_word };

struct ParameterEntry {
  int number;
  const char* name;
  Kind kind;
  int slot;                       // first slot of the group, or no_slot
  std::string Input::*word;       // destination of a word entry, or nullptr
};

constexpr ParameterEntry parameter_entries[] = {
    {15, "dbh_init", Kind::species_real, slot::dbh_init, nullptr},
    {16, "dbh_max", Kind::species_real, slot::dbh_max, nullptr},
    {17, "height_max", Kind::species_real, slot::height_max, nullptr},
    {18, "ba_unit", Kind::word, no_slot, &Input::ba_unit},
    {19, "num_init", Kind::species_real, slot::num_init, nullptr},
    {20, "num_unit", Kind::word, no_slot, &Input::num_unit},
    {21, "age_init", Kind::species_real, slot::age_init, nullptr},
    {22, "text", Kind::ignored_word, no_slot, nullptr},
    {23, "light_max", Kind::species_real, slot::light_max, nullptr},
    {24, "light_coef", Kind::species_real, slot::light_coef, nullptr},
    {25, "light_comp", Kind::species_real, slot::light_comp, nullptr},
    {26, "text", Kind::ignored_word, no_slot, nullptr},
    {27, "temp_min", Kind::species_real, slot::temp_min, nullptr},
    {28, "temp_max", Kind::species_real, slot::temp_max, nullptr},
    {29, "text", Kind::ignored_word, no_slot, nullptr},
    {30, "growth_rate", Kind::species_real, slot::growth_rate, nullptr},
    {31, "text", Kind::ignored_word, no_slot, nullptr},
    {32, "leaf_coef", Kind::species_real, slot::leaf_coef, nullptr},
    {33, "text", Kind::ignored_word, no_slot, nullptr},
    {34, "mort_prob", Kind::species_real, slot::mort_prob, nullptr},
    {35, "text", Kind::ignored_word, no_slot, nullptr},
    {36, "light_full", Kind::site_real, slot::light_full, nullptr},
    {37, "text", Kind::ignored_word, no_slot, nullptr},
    {38, "light_ext", Kind::site_real, slot::light_ext, nullptr},
    {39, "text", Kind::ignored_word, no_slot, nullptr},
    {40, "site_temp", Kind::site_real, slot::site_temp, nullptr},
    {41, "text", Kind::ignored_word, no_slot, nullptr},
    {42, "ba_max", Kind::site_real, slot::ba_max, nullptr},
    {43, "text", Kind::ignored_word, no_slot, nullptr},
    {44, "stress_prob", Kind::site_real, slot::stress_prob, nullptr},
    {45, "text", Kind::ignored_word, no_slot, nullptr},
    {46, "growth_min", Kind::site_real, slot::growth_min, nullptr},
    {47, "text", Kind::ignored_word, no_slot, nullptr},
    {48, "regen_interval", Kind::site_real, slot::regen_interval, nullptr},
    {49, "text", Kind::ignored_word, no_slot, nullptr},
    {50, "recruits", Kind::species_real, slot::recruits, nullptr},
    {51, "text", Kind::ignored_word, no_slot, nullptr},
};

bool same_label(std::string_view label, std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return label.size() == name.size() &&
         std::equal(label.begin(), label.end(), name.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

std::string entry_text(int number, const char* name) {
  return "entry " + std::to_string(number) + " (" + name + ")";
}

// Reads the entries one after the other and knows where it stands. Every
// entry must be there and every value wholly a number of its kind: a value
// that is not would shift the rest of the file and give results that look
// valid, so it ends the reading with an error naming the entry and its token.
class EntryReader {
 public:
  explicit EntryReader(std::string_view text) : tokens_(text) {}

  // Where the next token stands.
  Source here() {
    std::string_view token = tokens_.peek_token();
    return {tokens_.line(), std::string(token)};
  }

  // The label of an entry: the file must go on.
  std::string label(const std::string& entry) {
    require_more(entry);
    return std::string(tokens_.word(label_limit));
  }

  std::string word(const std::string& entry, std::size_t limit) {
    label(entry);
    require_more(entry);
    return std::string(tokens_.word(limit));
  }

  std::string subtitle(const std::string& entry) {
    label(entry);
    require_more(entry);
    return std::string(tokens_.rest_of_line(subtitle_limit));
  }

  // The value of an entry whose label has been read.
  float real_value(const std::string& entry, Source* source = nullptr) {
    require_more(entry);
    Source at = here();
    float value = 0;
    NumberRead read = tokens_.real(value);
    if (read != NumberRead::number)
      throw InputError(input_file_name, at.line, 0, at.token, entry + " " + std::string(real_problem(read)));
    if (source != nullptr) *source = at;
    return value;
  }

  float real(const std::string& entry, Source* source = nullptr) {
    label(entry);
    return real_value(entry, source);
  }

  std::int32_t integer(const std::string& entry, Source* source = nullptr) {
    label(entry);
    require_more(entry);
    Source at = here();
    std::int32_t value = 0;
    NumberRead read = tokens_.integer(value);
    if (read != NumberRead::number)
      throw InputError(input_file_name, at.line, 0, at.token, entry + " " + std::string(integer_problem(read)));
    if (source != nullptr) *source = at;
    return value;
  }

 private:
  void require_more(const std::string& entry) {
    if (tokens_.at_end()) throw InputError(input_file_name, tokens_.line(), 0, "end of file before " + entry);
  }

  TokenReader tokens_;
};

std::string species_entry_text(const ParameterEntry& entry, int species) {
  std::string text = entry_text(entry.number, entry.name);
  if (entry.kind == Kind::species_real) text += " of species " + std::to_string(species + 1);
  return text;
}

void read_parameter_entries(EntryReader& reader, Input& input) {
  for (const ParameterEntry& entry : parameter_entries) {
    switch (entry.kind) {
      case Kind::species_real:
      case Kind::site_real: {
        int values = entry.kind == Kind::species_real ? input.species : 1;
        for (int i = 0; i < values; ++i) {
          const std::string what = species_entry_text(entry, i);
          std::string label = reader.label(what);
          int target = entry.slot + i;
          Source source;
          input.table[target] = reader.real_value(what, &source);
          if (entry.slot == slot::dbh_max) input.dbh_max_source[i] = source;
          if (same_label(label, input.sensitivity_name)) input.sensitivity_slot = target;
        }
        break;
      }
      case Kind::word:
        input.*entry.word = reader.word(entry_text(entry.number, entry.name), word_limit);
        break;
      case Kind::ignored_word:
        reader.word(entry_text(entry.number, entry.name), word_limit);
        break;
    }
  }
}

}  // namespace

Input read_input(std::string_view text, const float (&table)[TARVO_PARAM_SLOTS]) {
  Input input;
  std::copy(std::begin(table), std::end(table), std::begin(input.table));
  EntryReader reader(text);
  input.sensitivity_name = reader.word(entry_text(1, "sensitivity name"), label_limit);
  input.end_value = reader.real(entry_text(2, "end value"));
  input.start_value = reader.real(entry_text(3, "start value"), &input.start_source);
  input.increment = reader.real(entry_text(4, "increment"), &input.increment_source);
  input.subtitle = reader.subtitle(entry_text(5, "subtitle"));
  input.time_start = reader.real(entry_text(6, "start time"));
  input.time_end = reader.real(entry_text(7, "end time"));
  // A step of 0 or below would never carry the clock towards the end time.
  Source step_source;
  input.time_step = reader.real(entry_text(8, "time step"), &step_source);
  if (!(input.time_step > 0.0f))
    throw InputError(input_file_name, step_source.line, 0, step_source.token,
                     entry_text(8, "time step") + " must be above 0");
  // Every printed row follows at least one step.
  Source interval_source;
  const std::int32_t interval = reader.integer(entry_text(9, "print interval"), &interval_source);
  if (interval < 1)
    throw InputError(input_file_name, interval_source.line, 0, interval_source.token,
                     entry_text(9, "print interval") + " must be at least 1");
  input.print_interval = static_cast<std::uint32_t>(interval);
  input.time_unit = reader.word(entry_text(10, "time_unit"), word_limit);
  Source species_source;
  input.species = reader.integer(entry_text(11, "n_species"), &species_source);
  if (input.species < 0 || input.species > max_species)
    throw InputError(input_file_name, species_source.line, 0, species_source.token,
                     entry_text(11, "n_species") + " must be a whole number from 0 to " +
                         std::to_string(max_species));
  input.shares = reader.integer(entry_text(12, "rel_output")) != 0;
  input.proportional_recruits = reader.integer(entry_text(13, "regen_mode")) == 1;
  input.rel_unit = reader.word(entry_text(14, "rel_unit"), word_limit);
  read_parameter_entries(reader, input);
  return input;
}

namespace {

std::string dbh_max_text(int species) {
  return entry_text(16, "dbh_max") + " of species " + std::to_string(species + 1);
}

// The sensitivity slot takes the start value in the first run and gains the
// increment, in single precision, before every further run.
void check_stepped_dbh_max(const Input& input, int species, std::int32_t runs) {
  float value = input.start_value;
  for (std::int64_t run = 1; run <= runs; ++run) {
    if (value == 0.0f) {
      const Source& source = run == 1 ? input.start_source : input.increment_source;
      std::string cause = run == 1 ? entry_text(3, "start value") + " sets "
                                   : entry_text(4, "increment") + " steps ";
      throw InputError(input_file_name, source.line, 0, source.token,
                       cause + dbh_max_text(species) + " to 0 in run " + std::to_string(run) +
                           ", which leaves its height curve undefined");
    }
    float next = value + input.increment;
    if (next == value || std::isnan(next)) return;  // the value stays where it is for the remaining runs
    value = next;
  }
}

}  // namespace

void check_input(const Input& input, std::int32_t runs) {
  for (int i = 0; i < input.species; ++i) {
    int target = slot::dbh_max + i;
    if (target == input.sensitivity_slot) {
      check_stepped_dbh_max(input, i, runs);
    } else if (input.table[target] == 0.0f) {
      const Source& source = input.dbh_max_source[i];
      throw InputError(input_file_name, source.line, 0, source.token,
                       dbh_max_text(i) + " is 0, which leaves its height curve undefined");
    }
  }
}

Parameters parameters_from(const float* table, int species, bool proportional_recruits) {
  Parameters p;
  p.species = species;
  p.proportional_recruits = proportional_recruits;
  for (int i = 0; i < max_species; ++i) {
    p.dbh_init[i] = table[slot::dbh_init + i];
    p.num_init[i] = table[slot::num_init + i];
    p.age_init[i] = table[slot::age_init + i];
    p.dbh_max[i] = table[slot::dbh_max + i];
    p.height_max[i] = table[slot::height_max + i];
    p.light_max[i] = table[slot::light_max + i];
    p.light_coef[i] = table[slot::light_coef + i];
    p.light_comp[i] = table[slot::light_comp + i];
    p.temp_min[i] = table[slot::temp_min + i];
    p.temp_max[i] = table[slot::temp_max + i];
    p.growth_rate[i] = table[slot::growth_rate + i];
    p.leaf_coef[i] = table[slot::leaf_coef + i];
    p.mort_prob[i] = table[slot::mort_prob + i];
    p.recruits[i] = table[slot::recruits + i];
  }
  p.light_full = table[slot::light_full];
  p.light_ext = table[slot::light_ext];
  p.site_temp = table[slot::site_temp];
  p.ba_max = table[slot::ba_max];
  p.stress_prob = table[slot::stress_prob];
  p.growth_min = table[slot::growth_min];
  p.regen_interval = table[slot::regen_interval];
  return p;
}

}  // namespace tarvo::forsucc
