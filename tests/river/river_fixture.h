// A quiet river input to vary entry by entry, and a call of the model on it.
//
// In the quiet input every concentration, load, rate and forcing is 0, the
// divisors are 1 and the half-saturation values 1, so that every state value
// stays 0 and each test switches on only the terms it looks at. One entry
// stands on each line: entry n is on line n.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/host.h"

namespace river_test {

class RiverInputText {
 public:
  RiverInputText();
  // Replaces the value of the entry with this label.
  RiverInputText& set(const std::string& label, const std::string& value);
  // Replaces the label of an entry.
  RiverInputText& relabel(const std::string& label, const std::string& new_label);
  // Keeps the entries before the one with this label and drops the rest.
  RiverInputText& cut_before(const std::string& label);
  std::string text() const;

 private:
  std::size_t find(const std::string& label) const;
  std::vector<std::pair<std::string, std::string>> entries_;
};

struct RiverCall {
  tarvo::test::CallResult call;
  std::string out;
  std::string dex;
};

inline RiverInputText::RiverInputText()
    : entries_{
          {"sensitivity", "none"},   {"end_value", "0"},      {"start_value", "0"},   {"increment", "0"},
          {"subtitle", "quiet reach"}, {"start_time", "0"},   {"end_time", "2"},      {"time_step", "1"},
          {"print_interval", "1"},   {"text10", "x"},
          {"wt_mean", "0"},          {"wt_amp", "0"},         {"wt_floor", "0"},      {"temp_unit", "(C)"},
          {"wt_peak_day", "0"},      {"text16", "x"},
          {"rad_mean", "0"},         {"rad_amp", "0"},        {"rad_unit", "(W)"},    {"rad_peak_day", "0"},
          {"text21", "x"},
          {"flow_base", "0"},        {"flow_peak", "0"},      {"flow_unit", "(Q)"},   {"flood_start", "1000"},
          {"flood_length", "10"},    {"text27", "x"},
          {"volume", "1"},           {"spare", "0"},          {"depth", "1"},         {"ext_water", "0"},
          {"text32", "x"},
          {"n_init", "0"},           {"p_init", "0"},         {"n_inflow", "0"},      {"p_inflow", "0"},
          {"text37", "x"},
          {"n_load", "0"},           {"p_load", "0"},         {"text40", "x"},
          {"n_pulse_1", "0"},        {"n_pulse_2", "0"},      {"n_pulse_3", "0"},
          {"p_pulse_1", "0"},        {"p_pulse_2", "0"},      {"p_pulse_3", "0"},     {"text47", "x"},
          {"pulse_day_1", "1000"},   {"pulse_day_2", "1000"}, {"pulse_day_3", "1000"}, {"time_unit", "(d)"},
          {"n_per_c", "0"},          {"p_per_c", "0"},        {"text54", "x"},
          {"y_axis", "Y"},           {"carbon_unit", "(c)"},
          {"n_uptake", "0"},         {"n_limit", "0"},        {"p_uptake", "0"},      {"p_limit", "0"},
          {"text61", "x"},
          {"n_half", "1"},           {"p_half", "1"},         {"nutrient_unit", "(n)"}, {"smith_slope", "1"},
          {"text66", "x"},
          {"steele_opt", "1"},       {"text68", "x"},         {"light_model", "0"},   {"growth_max", "0"},
          {"text71", "x"},
          {"phyto_eff", "0"},        {"text73", "x"},         {"c_per_chl", "1"},     {"text75", "x"},
          {"growth_temp", "0"},      {"phyto_resp", "0"},     {"text78", "x"},
          {"phyto_mort", "0"},       {"text80", "x"},
          {"chl_init", "0"},         {"chl_inflow", "0"},     {"chl_unit", "(chl)"},  {"graze_max", "0"},
          {"text85", "x"},
          {"graze_half", "1"},       {"text87", "x"},         {"zoo_assim", "0"},     {"text89", "x"},
          {"zoo_eff", "0"},          {"text91", "x"},         {"c_per_zoo", "1"},     {"text93", "x"},
          {"graze_temp", "0"},       {"zoo_resp", "0"},       {"text96", "x"},
          {"zoo_mort", "0"},         {"text98", "x"},
          {"zoo_init", "0"},         {"zoo_inflow", "0"},     {"zoo_unit", "(z)"},
          {"pred_max", "0"},         {"text103", "x"},        {"pred_half", "1"},     {"text105", "x"},
          {"fish_assim", "0"},       {"text107", "x"},        {"fish_eff", "0"},      {"text109", "x"},
          {"c_per_fish", "1"},       {"text111", "x"},
          {"pred_temp", "0"},        {"fish_resp", "0"},      {"text114", "x"},
          {"fish_mort", "0"},        {"text116", "x"},
          {"fish_init", "0"},        {"fish_unit", "(f)"},
      } {}

inline std::size_t RiverInputText::find(const std::string& label) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first == label) return i;
  ADD_FAILURE() << "no entry labelled " << label;
  return entries_.size();
}

inline RiverInputText& RiverInputText::set(const std::string& label, const std::string& value) {
  std::size_t i = find(label);
  if (i < entries_.size()) entries_[i].second = value;
  return *this;
}

inline RiverInputText& RiverInputText::relabel(const std::string& label, const std::string& new_label) {
  std::size_t i = find(label);
  if (i < entries_.size()) entries_[i].first = new_label;
  return *this;
}

inline RiverInputText& RiverInputText::cut_before(const std::string& label) {
  std::size_t i = find(label);
  if (i < entries_.size()) entries_.resize(i);
  return *this;
}

inline std::string RiverInputText::text() const {
  std::string text;
  for (const auto& [label, value] : entries_) text += label + " " + value + "\n";
  return text;
}

// Writes the input into a fresh directory, calls `river` there in a child
// process and reads both result files (empty when missing).
inline RiverCall run_river(const std::string& input_text) {
  tarvo::test::WorkDir dir;
  dir.write("river_inp.txt", input_text);
  RiverCall result;
  result.call = tarvo::test::call_entry(dir, "river", true);
  result.out = dir.read("river_out.txt");
  result.dex = dir.read("river_dex.txt");
  return result;
}

using tarvo::test::lines_of;

// The whitespace-separated fields of a line.
inline std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (in >> field) fields.push_back(field);
  return fields;
}

namespace detail {

// The lines after the header of run `run` up to the next run header.
inline std::vector<std::vector<std::string>> lines_of_run(const std::string& text, int run) {
  const std::string mark = " Simulation run number=" + std::to_string(run) + ":";
  std::vector<std::vector<std::string>> result;
  bool inside = false;
  for (const std::string& line : lines_of(text)) {
    if (line.rfind(" Simulation run number=", 0) == 0) {
      inside = line.rfind(mark, 0) == 0;
      continue;
    }
    if (inside) result.push_back(fields_of(line));
  }
  return result;
}

}  // namespace detail

// Rows of run `run` (from 1) in "river_out.txt", split into fields: field 0
// is the time label, fields 1 to 11 the state values in column order.
inline std::vector<std::vector<std::string>> rows_of_run(const std::string& out, int run) {
  return detail::lines_of_run(out, run);
}

// The five statistics lines of a run in "river_dex.txt", split into fields.
inline std::vector<std::vector<std::string>> statistics_of_run(const std::string& dex, int run) {
  return detail::lines_of_run(dex, run);
}

namespace detail {

inline std::string header_head(int runs, int rows, const std::string& subtitle) {
  return " Number_of_runs: " + std::to_string(runs) + "\n Number_of_states: 11\n Number_of_data: " +
         std::to_string(rows) + "\n Title: Aquatic Nutrient/Production\n Sub_Title: " + subtitle +
         "\n Y_axis_title_(default):  Y\n";
}

inline const char* const column_titles =
    " Nitrog(n) Phosph(n) Chlo(chl) Zoop(z) Fish(f) Phyto_C(c) Zoop_C(c) Fish_C(c) Temp(C) Rad(W) Flow(Q)\n";

}  // namespace detail

// Headers of both files for the quiet input's words and titles.
inline std::string out_header(int runs, int rows, const std::string& subtitle = "quiet reach") {
  return detail::header_head(runs, rows, subtitle) + " Time(d)" + detail::column_titles;
}

inline std::string dex_header(int runs, int rows, const std::string& subtitle = "quiet reach") {
  return detail::header_head(runs, rows, subtitle) + " Index" + detail::column_titles;
}

}  // namespace river_test
