// Titles, headers, rows and run statistics of "river_out.txt" and
// "river_dex.txt".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/format.h"
#include "river/params.h"
#include "river/step.h"

namespace tarvo::river {

inline constexpr const char* out_file_name = "river_out.txt";
inline constexpr const char* dex_file_name = "river_dex.txt";

// Longest axis title and column title, in characters.
inline constexpr std::size_t axis_title_limit = 99;
inline constexpr std::size_t column_title_limit = 19;

// A title joined from a fixed text and a word, cut to Limit characters.
template <std::size_t Limit>
struct BoundedText {
  std::array<char, Limit> text{};
  std::size_t size = 0;

  void append(std::string_view more) {
    for (char c : more) {
      if (size == Limit) return;
      text[size++] = c;
    }
  }
  std::string_view view() const { return {text.data(), size}; }
};

struct Titles {
  BoundedText<axis_title_limit> y_axis;
  BoundedText<axis_title_limit> time;
  std::array<BoundedText<column_title_limit>, column_count> columns;
};

Titles build_titles(const RiverInput& input);

// What both headers announce.
struct HeaderCounts {
  std::int32_t runs = 0;
  std::int32_t rows = 0;  // rows per run
};

void write_out_header(ResultFile& out, const HeaderCounts& counts, std::string_view subtitle, const Titles& titles);
void write_dex_header(ResultFile& dex, const HeaderCounts& counts, std::string_view subtitle, const Titles& titles);
void write_run_header(ResultFile& file, std::int64_t run, std::string_view sensitivity_name, float value);
void write_row(ResultFile& out, double time_label, const Values& state);

// Five statistics of every column over one run.
struct RunStatistics {
  Values maximum{};
  Values minimum{};
  Values average{};
  Values mean_square{};  // its root after finish()
  Values end{};

  void start(const Values& initial);
  // After a step of length dt that began at the elapsed time since the start.
  void update(const Values& state, float dt, float elapsed);
  void finish();
  void write(ResultFile& dex) const;
};

}  // namespace tarvo::river
