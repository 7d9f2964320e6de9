// Builds "forsucc_inp.txt" texts for the tests: every entry in file order,
// one label and value per line, with defaults that tests override by name.
//
// The default is a still stand of two species in which nothing changes:
// temp_min equals temp_max (no temperature response, so no growth), no
// mortality, no regeneration (the first event would be at 1e30). Its numbers
// are easy to follow by hand:
//   species 1: dbh 10 cm, 100 stems: basal area 10 * 10 * 0.7854 * 100 = 7854
//   species 2: dbh 20 cm,  50 stems: basal area 20 * 20 * 0.7854 * 50 = 15708
//   totals: basal area 23562, stems 150.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/host.h"

namespace tarvo::test::forsucc {

class InputFile {
 public:
  InputFile() {
    add("sensitivity", {"none"});
    add("end_value", {"0"});
    add("start_value", {"0"});
    add("increment", {"0"});
    add("subtitle", {"still stand"});
    add("start_time", {"0"});
    add("end_time", {"2"});
    add("time_step", {"1"});
    add("print_interval", {"1"});
    add("time_unit", {"_yr"});
    add("n_species", {"2"});
    add("rel_output", {"0"});
    add("regen_mode", {"0"});
    add("rel_unit", {"_frac"});
    add_species("dbh_init", {"10", "20"});
    add_species("dbh_max", {"50", "50"});
    add_species("height_max", {"2000", "2000"});
    add("ba_unit", {"_cm2"});
    add_species("num_init", {"100", "50"});
    add("num_unit", {"_n"});
    add_species("age_init", {"0", "0"});
    add("text_22", {"light"});
    add_species("light_max", {"1", "1"});
    add_species("light_coef", {"1", "1"});
    add_species("light_comp", {"0", "0"});
    add("text_26", {"temperature"});
    add_species("temp_min", {"5", "5"});
    add_species("temp_max", {"5", "5"});
    add("text_29", {"growth"});
    add_species("growth_rate", {"1", "1"});
    add("text_31", {"leaves"});
    add_species("leaf_coef", {"1", "1"});
    add("text_33", {"mortality"});
    add_species("mort_prob", {"0", "0"});
    add("text_35", {"site"});
    add("light_full", {"1"});
    add("text_37", {"canopy"});
    add("light_ext", {"0"});
    add("text_39", {"climate"});
    add("site_temp", {"5"});
    add("text_41", {"crowding"});
    add("ba_max", {"0"});
    add("text_43", {"stress"});
    add("stress_prob", {"0"});
    add("text_45", {"slow"});
    add("growth_min", {"0"});
    add("text_47", {"regeneration"});
    add("regen_interval", {"1e30"});
    add("text_49", {"recruits"});
    add_species("recruits", {"0", "0"});
    add("text_51", {"end"});
  }

  // Sets the value of an entry.
  InputFile& set(std::string_view name, std::string value) { return set_species(name, {std::move(value)}); }
  // Sets the values of a per-species entry, one per species.
  InputFile& set_species(std::string_view name, std::vector<std::string> values) {
    find(name).values = std::move(values);
    return *this;
  }

  // n species: every per-species entry repeats its last value as needed.
  InputFile& species_count(std::size_t n) {
    for (Entry& entry : entries_)
      if (entry.per_species) entry.values.resize(n, entry.values.back());
    return set("n_species", std::to_string(n));
  }

  // A stand without species: n_species 0 and no per-species values.
  InputFile& no_species() {
    for (Entry& entry : entries_)
      if (entry.per_species) entry.values.clear();
    return set("n_species", "0");
  }

  // Replaces the label of value `index` of an entry.
  InputFile& label(std::string_view name, std::size_t index, std::string text) {
    Entry& entry = find(name);
    if (entry.labels.size() <= index) entry.labels.resize(index + 1);
    entry.labels[index] = std::move(text);
    return *this;
  }

  // The input text; per-species entries are labelled name_1, name_2, ...
  std::string text() const {
    std::string out;
    for (const Entry& entry : entries_) {
      for (std::size_t i = 0; i < entry.values.size(); ++i) {
        std::string label = i < entry.labels.size() && !entry.labels[i].empty() ? entry.labels[i]
                            : entry.per_species ? entry.name + "_" + std::to_string(i + 1)
                                                : entry.name;
        out += label + " " + entry.values[i] + "\n";
      }
    }
    return out;
  }

 private:
  struct Entry {
    std::string name;
    std::vector<std::string> values;
    bool per_species = false;
    std::vector<std::string> labels;
  };

  void add(std::string name, std::vector<std::string> values) { entries_.push_back({std::move(name), std::move(values), false, {}}); }
  void add_species(std::string name, std::vector<std::string> values) {
    entries_.push_back({std::move(name), std::move(values), true, {}});
  }
  Entry& find(std::string_view name) {
    for (Entry& entry : entries_)
      if (entry.name == name) return entry;
    throw std::invalid_argument("no entry " + std::string(name));
  }

  std::vector<Entry> entries_;
};

using tarvo::test::lines_of;

}  // namespace tarvo::test::forsucc
