// Speed of the shared pieces every result row and input record goes through.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/fixed_reader.h"
#include "core/format.h"
#include "core/tokens.h"

namespace {

// The floats are scaled by 1 to 10, as in PrintfExponentRow, so both loops format the same ten
// values and their rates can be compared.
void FormatExponentRow(benchmark::State& state) {
  char buffer[256];
  float value = 1.2345e-3f;
  for (auto _ : state) {
    // Building the sink inside the loop makes its construction part of the measured time.
    tarvo::TextSink sink(buffer, sizeof buffer);
    for (int k = 0; k < 10; ++k) sink.print(" %10.2e", {value * static_cast<float>(k + 1)});
    benchmark::DoNotOptimize(sink.view().data());
  }
  // An item is one formatted number, not a row of ten.
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(FormatExponentRow);

void PrintfExponentRow(benchmark::State& state) {
  char buffer[256];
  float value = 1.2345e-3f;
  for (auto _ : state) {
    int at = 0;
    // Each field takes 11 characters, a blank and a width of 10, so `at` ends at 110 and the
    // remaining size, 256 - at, cannot wrap below zero.
    for (int k = 0; k < 10; ++k)
      at += std::snprintf(buffer + at, sizeof buffer - static_cast<std::size_t>(at), " %10.2e",
                          static_cast<double>(value * static_cast<float>(k + 1)));
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(PrintfExponentRow);

// The fixed-point conversions of the semi-Markov and cladoceran rows.
void FormatFixedRow(benchmark::State& state) {
  char buffer[256];
  float value = 0.7318f;
  for (auto _ : state) {
    tarvo::TextSink sink(buffer, sizeof buffer);
    // The values run from 0.7318 to 7.318, so each fits the width of 6 (" 0.732" to " 7.318").
    for (int k = 0; k < 10; ++k) sink.print("%6.3f", {value * static_cast<float>(k + 1)});
    benchmark::DoNotOptimize(sink.view().data());
  }
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(FormatFixedRow);

void PrintfFixedRow(benchmark::State& state) {
  char buffer[256];
  float value = 0.7318f;
  for (auto _ : state) {
    int at = 0;
    for (int k = 0; k < 10; ++k)
      at += std::snprintf(buffer + at, sizeof buffer - static_cast<std::size_t>(at), "%6.3f",
                          static_cast<double>(value * static_cast<float>(k + 1)));
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(PrintfFixedRow);

void ReadFixedColumnMatrix(benchmark::State& state) {
  std::string text;
  for (int r = 0; r < 40; ++r) {
    // "  0.125" is 7 characters long, matching F7.3, and 16 of them fill one record of the format.
    for (int k = 0; k < 16; ++k) text += "  0.125";
    text += "\n";
  }
  // 640 is 40 records of 16 numbers; change it together with the loops above and the item count
  // below.
  float values[640];
  for (auto _ : state) {
    tarvo::RecordFile file("bench.txt", text);
    file.read("(16F7.3)", {std::span<float>(values)});
    benchmark::DoNotOptimize(values);
  }
  state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(ReadFixedColumnMatrix);

void ReadTokens(benchmark::State& state) {
  std::string text;
  // std::to_string writes six decimals, so k = 2 gives the line "label_2 0.740000".
  for (int k = 0; k < 200; ++k) text += "label_" + std::to_string(k) + " " + std::to_string(k * 0.37) + "\n";
  for (auto _ : state) {
    tarvo::TokenReader in(text);
    float value;
    while (!in.at_end()) {
      in.word(19);
      if (in.real(value) != tarvo::NumberRead::number) in.word(39);
    }
    benchmark::DoNotOptimize(value);
  }
  // An item is one line, a label with its number, so 200 per pass.
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(ReadTokens);

}  // namespace
