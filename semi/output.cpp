#include "core/boundary.h"
#include "semi/output.h"

#include <algorithm>
#include <string>

#include "core/error.h"
#include "core/format.h"
#include "semi/blocks.h"

namespace tarvo::semi {

namespace {

// Every number of the file: no separator, so 10 or more touches its neighbour.
constexpr const char* number = "%6.3f";

void write_header(ResultFile& file, std::int32_t n, int shown, float dt, float tsim, const float* xin,
                  const float* prob) {
  file.print("Number of states  %d\n", {n});
  file.print("Delta t  %6.3f\n", {dt});
  file.print("Simulation time (decades)  %6.3f\n", {tsim});
  file.print("Initial condition  \n", {});
  for (int i = 0; i < shown; ++i) file.print(number, {xin[i]});
  file.put("\n");
  file.print("Transition probabilities  \n", {});
  // One line per source state: the probabilities of going from it to each state.
  for (int s = 1; s <= shown; ++s) {
    for (int d = 1; d <= shown; ++d) file.print(number, {prob[(s - 1) * max_states + (d - 1)]});
    file.put("\n");
  }
  file.print("Time then states from 1 to %d and total\n", {n});
}

void write_values(ResultFile& file, int shown, float tnow, const float* xtot) {
  file.print(number, {tnow});
  float total = 0.0f;  // summed in single precision, in state order
  for (int i = 0; i < shown; ++i) {
    file.print(number, {xtot[i]});
    total += xtot[i];
  }
  file.print("%6.3f\n", {total});
}

}  // namespace

void write_row(std::int32_t n, float dt, float tsim, const float* xin, const float* prob, float tnow,
               const float* xtot) {
  // The rows of a file hold at most the states the model's arrays hold.
  if (n > max_states)
    throw OutputError(output_file_name, std::to_string(n) + " states are more than the " + std::to_string(max_states) +
                                            " a row can hold; nothing written");
  const int shown = std::max<std::int32_t>(n, 0);
  const bool fresh = tnow <= 0.0f;
  ResultFile file(output_file_name, fresh ? ResultFile::Mode::truncate : ResultFile::Mode::append);
  if (fresh) write_header(file, n, shown, dt, tsim, xin, prob);
  write_values(file, shown, tnow, xtot);
  file.close();
}

}  // namespace tarvo::semi

void semiprint_(int32_t* nstate, float* dt, float* tsim, float* xin, float* prob, float* tnow, float* xtot) {
  tarvo::exported([&] { tarvo::semi::write_row(*nstate, *dt, *tsim, xin, prob, *tnow, xtot); }, nstate, dt, tsim, xin,
                  prob, tnow, xtot);
}
