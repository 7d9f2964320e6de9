// Reading "cerio_inp.txt": the records of every mode, the readers a host can
// call, and the input that is refused before any result file is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstring>

#include "cerio/cerio_host.h"

namespace cerio_test {
namespace {

TEST(CerioInput, EveryModeReadsItsRecordsAndNothingAfterTheLastSeparator) {
  struct Case {
    const char* file;
    int records;
  };
  const Case cases[] = {
      {"seasonal_lake.txt", 12 + 108},       // supply mode 1 does not matter here
      {"supplied_lake.txt", 12 + 89},
      {"supplied_wave_lake.txt", 12 + 95},
      {"constant_lake.txt", 12 + 90},        // reads the wave slots it does not use
  };
  for (const Case& c : cases) {
    const std::string input = fixture(c.file);
    ASSERT_EQ(record_count(input), c.records) << c.file;
    {
      WorkDir dir;
      CallResult result = run_cerio(dir, input + "anything after the last separator is not read\n");
      EXPECT_TRUE(result.returned && result.exit_status == 0) << c.file << ": " << result.error_output;
    }
    {
      WorkDir dir;
      CallResult result = run_cerio(dir, without_last_record(input));
      EXPECT_EQ(result.exit_status, 2) << c.file;
      EXPECT_NE(result.error_output.find("cerio_inp.txt"), std::string::npos) << result.error_output;
      EXPECT_NE(result.error_output.find("End of file"), std::string::npos) << result.error_output;
      EXPECT_FALSE(dir.exists("cerio_out.txt")) << c.file;
    }
  }
}

TEST(CerioInput, TheConstantModesUseConstantTemperatureAndPhotoperiodAndNoLight) {
  // Modes 1 and 2 read a temperature of 15 and a photoperiod of 14; mode 2
  // also reads the wave amplitudes and phases (10, 200, ...) but uses none.
  for (const char* file : {"supplied_lake.txt", "constant_lake.txt"}) {
    WorkDir dir;
    ASSERT_EQ(run_cerio(dir, fixture(file)).exit_status, 0);
    std::vector<std::string> out = lines_of(dir.read("cerio_out.txt"));
    ASSERT_GT(out.size(), 9u);
    for (std::size_t i = 8; i < out.size(); ++i) {
      EXPECT_EQ(out[i].substr(11 + 7 * 11), "1.500e+001 1.400e+001 0.000e+000 ") << file << " " << out[i];
    }
  }
}

TEST(CerioInput, SlotsTheModeDoesNotReadHoldZeroInEveryCall) {
  // A call in the supplied mode reads supply rates 2 and 1; the constant mode
  // reads none, so in the next call of the same process algae 1 stays at 4
  // even with a constant supply selected.
  WorkDir dir;
  const std::string supplied = fixture("supplied_lake.txt");
  const std::string constant = with_value(fixture("constant_lake.txt"), 12, "0");
  CallResult result = tarvo::test::call_in(dir, [&] {
    dir.write("cerio_inp.txt", supplied);
    model().cerio();
    dir.write("cerio_inp.txt", constant);
    model().cerio();
    return 0;
  });
  ASSERT_TRUE(result.returned) << result.error_output;
  std::vector<std::string> out = lines_of(dir.read("cerio_out.txt"));
  ASSERT_EQ(out.size(), 7u + 1u + 6u);
  for (std::size_t i = 8; i < out.size(); ++i) EXPECT_EQ(out[i].substr(11 + 4 * 11, 10), "4.000e+000") << out[i];
}

TEST(CerioInput, ZeroDivisorsGiveNaNsEvenWhenTheHostTrapsThem) {
  // Equal feeding temperature limits divide by a zero range: the response is
  // an infinity and the grazing of the (still empty) stages 0 x infinity, so
  // the algae become NaN, with or without the host's traps.
  WorkDir dir;
  std::string input = fixture("constant_lake.txt");
  input = with_value(input, record_of(input, "Zoo_temp_max"), "0");
  dir.write("cerio_inp.txt", input);
  constexpr int traps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
  CallResult result = tarvo::test::call_in(dir, [&] {
    feenableexcept(traps);
    model().cerio();
    bool traps_back = fegetexcept() == traps;
    fedisableexcept(traps);
    return traps_back ? 0 : 1;
  });
  ASSERT_TRUE(result.returned) << "signal " << result.signal;
  EXPECT_EQ(result.return_value, 0);
  std::vector<std::string> out = lines_of(dir.read("cerio_out.txt"));
  ASSERT_EQ(out.size(), 7u + 1u + 6u);
  EXPECT_EQ(out[8].substr(11 + 4 * 11, 10), "4.000e+000");  // the initial state
  EXPECT_NE(out[9].substr(11 + 4 * 11, 10).find("nan"), std::string::npos) << out[9];
}

TEST(CerioInput, MissingOrMalformedInputEndsTheProcessWithStatusTwo) {
  struct Case {
    const char* what;
    const char* input;  // nullptr: no input file at all
    const char* reason;
  };
  const std::string bad_step = with_value(fixture("constant_lake.txt"), 8, "0.5x");
  const std::string bad_mode = with_value(fixture("constant_lake.txt"), 11, "2.0");
  const Case cases[] = {
      {"no input file", nullptr, "End of file"},
      {"letters in a real field", bad_step.c_str(), "Bad value during floating point read"},
      {"a point in an integer field", bad_mode.c_str(), "Bad value during integer read"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    CallResult result = c.input == nullptr ? tarvo::test::call_entry(dir, "cerio_") : run_cerio(dir, c.input);
    EXPECT_EQ(result.exit_status, 2) << c.what;
    EXPECT_NE(result.error_output.find("cerio_inp.txt"), std::string::npos) << result.error_output;
    EXPECT_NE(result.error_output.find(c.reason), std::string::npos) << c.what << ": " << result.error_output;
    EXPECT_FALSE(dir.exists("cerio_out.txt")) << c.what;
  }
  // A missing input file is created empty, as a file opened without status.
  WorkDir dir;
  tarvo::test::call_entry(dir, "cerio_");
  EXPECT_TRUE(dir.exists("cerio_inp.txt"));
}

TEST(CerioInput, TimesThatCannotRunAreRefusedBeforeAnyResultFileIsWritten) {
  struct Case {
    const char* what;
    int record;
    const char* value;
    const char* expected;  // in the one error line
  };
  const std::string lake = fixture("constant_lake.txt");
  const int dur_max_2 = record_of(lake, "Dur_max_2");
  const Case cases[] = {
      {"zero time step", 8, "0.0", "cerio_inp.txt:8:18: time step must be above 0: \"0.0\""},
      {"negative time step", 8, "-0.25", "cerio_inp.txt:8:18: time step must be above 0: \"-0.25\""},
      // 1500.5 / 0.5 = 3001 rows of history.
      {"history of 3001 rows", dur_max_2, "1500.5", "longer than 3000 time steps: \"1500.5\""},
      {"print interval beyond 32 bits", 9, "3e9", "cerio_inp.txt:9:18: print interval does not fit"},
      {"end time beyond single precision", 7, "1e39", "cerio_inp.txt:7:18: end time is not a finite number"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    dir.write("cerio_dex.txt", "from an earlier call\n");
    CallResult result = run_cerio(dir, with_value(lake, c.record, c.value));
    EXPECT_EQ(result.exit_status, 2) << c.what;
    EXPECT_NE(result.error_output.find(c.expected), std::string::npos) << c.what << ": " << result.error_output;
    EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'), 1) << result.error_output;
    EXPECT_FALSE(dir.exists("cerio_out.txt")) << c.what;
    EXPECT_EQ(dir.read("cerio_dex.txt"), "from an earlier call\n") << c.what;
  }
  // A run set that varies a history length: its third run (0.5 + 2 x 750)
  // would keep 3001 rows.
  {
    WorkDir dir;
    std::string input = with_value(with_value(with_value(with_value(lake, 1, "dur_max_2"), 2, "2000"), 3, "0.5"), 4,
                                   "750");
    CallResult result = run_cerio(dir, input);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.error_output.find("cerio_inp.txt:" + std::to_string(dur_max_2) + ":18: history of stage 2"),
              std::string::npos)
        << result.error_output;
    EXPECT_NE(result.error_output.find("in run 3 of the run set: \"1.5005e+003\""), std::string::npos)
        << result.error_output;
    EXPECT_FALSE(dir.exists("cerio_out.txt"));
  }
  // 3000 rows exactly are the most a history holds.
  WorkDir dir;
  EXPECT_EQ(run_cerio(dir, with_value(lake, dur_max_2, "1500")).exit_status, 0);
}

TEST(CerioInput, AStepTooSmallForTheClockIsRefusedBeforeAnyResultFile) {
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    const char* step;
  };
  const Case cases[] = {
      // At 1e8 days the spacing of single-precision numbers is 8: a step of 1
      // leaves the time unchanged, so the end time 1e8 + 100 would never come.
      {"at the start", "1e8", "100000100", "1"},
      // A step of 1e-12 moves a clock at 0 but not at 0.001 past the end time
      // of 1 (spacing about 1.2e-7): millions of rows before the stall.
      {"before the end", "0", "1", "1e-12"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    dir.write("cerio_dex.txt", "from an earlier call\n");
    std::string input = with_value(with_value(with_value(fixture("constant_lake.txt"), 6, c.start), 7, c.end), 8,
                                   c.step);
    CallResult result = run_cerio(dir, input);
    EXPECT_EQ(result.exit_status, 2) << c.name;
    EXPECT_NE(result.error_output.find("cerio_inp.txt:8:18: time step is too small for the model time to reach the "
                                       "end time"),
              std::string::npos)
        << c.name << ": " << result.error_output;
    EXPECT_FALSE(dir.exists("cerio_out.txt")) << c.name;
    EXPECT_EQ(dir.read("cerio_dex.txt"), "from an earlier call\n") << c.name;
  }
}

TEST(CerioInput, TheExportedReadersShareTheInputFileRecordByRecord) {
  WorkDir dir;
  dir.write("cerio_inp.txt", fixture("supplied_lake.txt"));
  std::vector<float> seen = probe(dir, [] {
    Model& m = model();
    char name[17];
    char subtitle[20];
    float end = -1, start = -1, increment = -1;
    m.readin(name, &end, &start, &increment, subtitle, 17, 20);
    std::vector<float> v{end, start, increment, m.control->time_start, m.control->time_end, m.control->time_step,
                         static_cast<float>(m.control->rows_every), static_cast<float>(m.control->env_mode),
                         static_cast<float>(m.control->supply_mode),
                         std::memcmp(name, "             none", 17) == 0 ? 1.0f : 0.0f,
                         std::memcmp(subtitle, "        Test_lake   ", 20) == 0 ? 1.0f : 0.0f};
    // The stage guard: stage 4 reads nothing but is counted; then stage 1
    // reads the first parameter record, Gain_1 = 1.
    m.control->n_stages = 3;
    m.counter->records = 10;
    int32_t stage = 4;
    float value = -1;
    m.f_sen(&stage, &value);
    v.push_back(value);
    stage = 1;
    m.f_sen(&stage, &value);
    v.push_back(value);
    v.push_back(static_cast<float>(m.counter->records));
    return v;
  });
  EXPECT_EQ(seen, (std::vector<float>{0, 0, 0, 0, 10, 0.5f, 4, 1, 0, 1, 1, -1, 1, 12}));
}

}  // namespace
}  // namespace cerio_test
