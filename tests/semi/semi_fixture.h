// Writing semi-Markov input files for tests: a landscape described by its
// states and transitions, laid out in the model's fixed columns (seven columns
// a field, sixteen fields a record).
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/host.h"
#include "tarvo/semi.h"

namespace semi_test {

// One transition: probability per step, exponential stages, their mean
// holding time and the lag time (decades).
struct Move {
  double prob = 0;
  int stages = 0;
  double mean_time = 0;
  double lag_time = 0;
};

struct Landscape {
  int states = 1;
  double dt = 1.0;
  int nprint = 1;
  double tsim = 1.0;
  std::string tsim_text;                      // when set, the end time field as written
  std::vector<double> initial;                // initial amount of states 1 .. n
  std::map<std::pair<int, int>, Move> moves;  // keyed by (from, to); others are all zero

  Landscape& move(int from, int to, Move m) {
    moves[{from, to}] = m;
    return *this;
  }

  Move at(int from, int to) const {
    auto found = moves.find({from, to});
    return found == moves.end() ? Move{} : found->second;
  }

  // The input file text.
  std::string text() const {
    std::string out = field("%7d", states) + "\n";
    out += field("%7.2f", dt) + field("%7d", nprint) + (tsim_text.empty() ? field("%7.2f", tsim) : field("%7s", tsim_text)) + "\n";
    std::vector<double> amounts(initial);
    amounts.resize(states > 0 ? states : 0, 0.0);
    out += group("%7.3f", amounts);
    // Group r of each matrix lists the transitions into state r from 1 .. n.
    auto each_group = [&](const char* format, auto value_of) {
      for (int r = 1; r <= states; ++r) {
        std::vector<double> values;
        for (int c = 1; c <= states; ++c) values.push_back(value_of(at(c, r)));
        out += group(format, values);
      }
    };
    each_group("%7.3f", [](const Move& m) { return m.prob; });
    each_group("%7.0f", [](const Move& m) { return double(m.stages); });
    each_group("%7.2f", [](const Move& m) { return m.mean_time; });
    each_group("%7.2f", [](const Move& m) { return m.lag_time; });
    return out;
  }

  static std::string field(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
  }
  static std::string field(const char* format, const std::string& value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value.c_str());
    return text;
  }
  static std::string field(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
  }
  // Sixteen values a record; a group of no values is one empty record.
  static std::string group(const char* format, const std::vector<double>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
      out += field(format, values[i]);
      if (i % 16 == 15 && i + 1 < values.size()) out += "\n";
    }
    return out + "\n";
  }
};

// The header of "semi_out.txt" for states 1 .. n with the given initial
// amounts and probability lines, as the model lays it out.
inline std::string header(int n, const char* dt, const char* tsim, const std::string& initial,
                          const std::vector<std::string>& probability_lines) {
  std::string out = "Number of states  " + std::to_string(n) + "\n";
  out += std::string("Delta t  ") + dt + "\n";
  out += std::string("Simulation time (decades)  ") + tsim + "\n";
  out += "Initial condition  \n" + initial + "\n";
  out += "Transition probabilities  \n";
  for (const auto& line : probability_lines) out += line + "\n";
  out += "Time then states from 1 to " + std::to_string(n) + " and total\n";
  return out;
}

inline tarvo_semi_contro& contro() { return *tarvo::test::Library::get().data<tarvo_semi_contro>("contro_"); }
inline tarvo_semi_parame& parame() { return *tarvo::test::Library::get().data<tarvo_semi_parame>("parame_"); }
inline tarvo_semi_states& states() { return *tarvo::test::Library::get().data<tarvo_semi_states>("states_"); }

template <class F>
F* entry(const char* name) {
  return tarvo::test::Library::get().function<F>(name);
}

// What a call in a child process did, and the text its body reported.
struct Probe {
  tarvo::test::CallResult call;
  std::string text;
};

// Runs `body` in a child process working in `dir`; the text it returns (block
// values, say) comes back in `text`.
inline Probe probe(const tarvo::test::WorkDir& dir, const std::function<std::string()>& body) {
  Probe result;
  result.call = tarvo::test::call_in(dir, [&body] {
    std::string text = body();
    if (std::FILE* out = std::fopen(".probe", "wb")) {
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
    return 0;
  });
  result.text = dir.read(".probe");
  return result;
}

// Writes the landscape as "semi_inp.txt" into `dir` and runs semi_ there.
inline tarvo::test::CallResult run_semi(const tarvo::test::WorkDir& dir, const Landscape& landscape) {
  dir.write("semi_inp.txt", landscape.text());
  return tarvo::test::call_entry(dir, "semi_");
}

}  // namespace semi_test
