// The river model run through the shared library on small inputs whose rows
// can be worked out by hand: the nutrient pulses, the forcing, the light
// responses and nutrient limitation, the Runge-Kutta step with non-negative
// stage values and the limits of the integrated values.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "river/river_fixture.h"

namespace {

using river_test::RiverInputText;
using river_test::rows_of_run;
using river_test::run_river;
using river_test::statistics_of_run;

// Columns of a row: 0 time label, then the state values.
enum Field { time_label, n, p, chl, zoo, fish, pc, zc, fc, temp, rad, flow };

// " %10.2e" of 0, and of several zeros.
const std::string zero = "  0.00e+000";
std::string zeros(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += zero;
  return text;
}

std::vector<std::string> column(const std::vector<std::vector<std::string>>& rows, Field field) {
  std::vector<std::string> values;
  for (const auto& row : rows) values.push_back(row.size() > static_cast<std::size_t>(field) ? row[field] : "?");
  return values;
}

TEST(RiverDynamics, SameDayPulsesFireOneStepAfterAnotherWithStatistics) {
  // Three events on day 0, the start day: the first fires in the first step,
  // the second in the next; two steps leave the third pending. N goes
  // 0, 1, 3 and P 0, 0.5, 0.75 (the loads and rates are 0).
  // Statistics with time step 1: N average 1 then (3 + 1 x 1) / 2 = 2, mean
  // square ((3 - 2)^2 + 0) / 2 = 0.5, rms sqrt(0.5) = 0.7071; P average 0.5
  // then (0.75 + 0.5) / 2 = 0.625, mean square (0.125^2) / 2 = 0.0078125,
  // rms 0.08839 (python3: 0.08838834764831845).
  RiverInputText input;
  input.set("n_pulse_1", "1").set("n_pulse_2", "2").set("n_pulse_3", "4");
  input.set("p_pulse_1", "0.5").set("p_pulse_2", "0.25").set("p_pulse_3", "8");
  input.set("pulse_day_1", "0").set("pulse_day_2", "0").set("pulse_day_3", "0");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  EXPECT_EQ(result.call.return_value, 0);
  EXPECT_EQ(result.call.error_output, "");

  const std::string run_header = " Simulation run number=1:   none=0.00e+000\n";
  EXPECT_EQ(result.out, river_test::out_header(1, 3) + run_header +
                            "   0.00" + zeros(11) + "\n" +
                            "   1.00  1.00e+000  5.00e-001" + zeros(9) + "\n" +
                            "   2.00  3.00e+000  7.50e-001" + zeros(9) + "\n");
  EXPECT_EQ(result.dex, river_test::dex_header(1, 3) + run_header +
                            " max  3.00e+000  7.50e-001" + zeros(9) + "\n" +
                            " min" + zeros(11) + "\n" +
                            " avg  2.00e+000  6.25e-001" + zeros(9) + "\n" +
                            " rms  7.07e-001  8.84e-002" + zeros(9) + "\n" +
                            " end  3.00e+000  7.50e-001" + zeros(9) + "\n");
}

TEST(RiverDynamics, PulsesFireInEntryOrderAgainInEveryRun) {
  // Event 1 on day 2, events 2 and 3 on day 0: event 2 waits for event 1,
  // which fires in the step at the clock 2 (row 3); event 2 follows in the
  // step at the clock 3 (row 4), event 3 never within four steps. The second
  // run starts from the first event again.
  RiverInputText input;
  input.set("sensitivity", "spare").set("end_value", "1").set("start_value", "0").set("increment", "1");
  input.set("end_time", "4");
  input.set("n_pulse_1", "1").set("n_pulse_2", "10").set("n_pulse_3", "100");
  input.set("pulse_day_1", "2").set("pulse_day_2", "0").set("pulse_day_3", "0");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  const std::vector<std::string> expected = {"0.00e+000", "0.00e+000", "0.00e+000", "1.00e+000", "1.10e+001"};
  for (int run = 1; run <= 2; ++run) EXPECT_EQ(column(rows_of_run(result.out, run), n), expected) << "run " << run;
  EXPECT_NE(result.out.find(" Simulation run number=1:   spare=0.00e+000\n"), std::string::npos);
  EXPECT_NE(result.out.find(" Simulation run number=2:   spare=1.00e+000\n"), std::string::npos);
}

TEST(RiverDynamics, FloodPulseAppearsOneStepLate) {
  // Base 10, peak 30, from day 1 for 4 days: Q(t) = 10, 10, 20, 30, 20, 10, 10
  // for t = 0 to 6. Row 0 holds Q(0); a step from the clock t leaves Q(t), so
  // the row labelled t holds Q(t - 1) and the peak appears in row 4.
  RiverInputText input;
  input.set("end_time", "6");
  input.set("flow_base", "10").set("flow_peak", "30").set("flood_start", "1").set("flood_length", "4");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  const auto rows = rows_of_run(result.out, 1);
  EXPECT_EQ(column(rows, time_label),
            (std::vector<std::string>{"0.00", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00"}));
  EXPECT_EQ(column(rows, flow), (std::vector<std::string>{"1.00e+001", "1.00e+001", "1.00e+001", "2.00e+001",
                                                          "3.00e+001", "2.00e+001", "1.00e+001"}));
}

TEST(RiverDynamics, TemperatureFloorAndRadiationCutOff) {
  // Steps of half a year from day 0: T(0) = 10 + 15 = 25, I(0) = 100 + 200 =
  // 300; at day 182.5 the cosine is cos(3.14) = -0.9999987, T = -4.99998
  // gives way to the floor 3 and I = -99.9997 to 0. With the one-step lag
  // the rows hold 25, 25, 3 and 300, 300, 0.
  // Statistics (step 182.5): T average 25, then 182.5 (3 + 25) / 365 = 14,
  // mean square (3 - 14)^2 / 2 = 60.5, rms 7.778 (python3: 7.7781745930520225);
  // I average 150, mean square 150^2 / 2, rms 106.07.
  RiverInputText input;
  input.set("end_time", "365").set("time_step", "182.5");
  input.set("wt_mean", "10").set("wt_amp", "15").set("wt_floor", "3").set("wt_peak_day", "0");
  input.set("rad_mean", "100").set("rad_amp", "200").set("rad_peak_day", "0");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  const auto rows = rows_of_run(result.out, 1);
  EXPECT_EQ(column(rows, time_label), (std::vector<std::string>{"0.00", "182.50", "365.00"}));
  EXPECT_EQ(column(rows, temp), (std::vector<std::string>{"2.50e+001", "2.50e+001", "3.00e+000"}));
  EXPECT_EQ(column(rows, rad), (std::vector<std::string>{"3.00e+002", "3.00e+002", "0.00e+000"}));
  const auto statistics = statistics_of_run(result.dex, 1);
  EXPECT_EQ(column(statistics, temp), (std::vector<std::string>{"2.50e+001", "3.00e+000", "1.40e+001",
                                                                "7.78e+000", "3.00e+000"}));
  EXPECT_EQ(column(statistics, rad), (std::vector<std::string>{"3.00e+002", "0.00e+000", "1.50e+002",
                                                               "1.06e+002", "0.00e+000"}));
}

TEST(RiverDynamics, AtTemperatureZeroOnlyMortalityActs) {
  // Light, growth, grazing, predation and respiration are all switched on but
  // scale with the temperature, which is 0. Each carbon pool then decays at
  // its mortality m alone; one fourth-order step of length 1 multiplies it by
  // 1 - m + m^2/2 - m^3/6 + m^4/24: 0.6067708 for m = 0.5, 0.7788086 for
  // m = 0.25, 0.8824972 for m = 0.125. Nitrogen and phosphorus are not taken
  // up. Derived values are the carbon divided by 1.
  RiverInputText input;
  input.set("rad_mean", "100").set("growth_max", "1").set("growth_temp", "1").set("phyto_eff", "1");
  input.set("phyto_resp", "1").set("graze_max", "1").set("graze_temp", "1").set("zoo_assim", "1");
  input.set("zoo_eff", "1").set("zoo_resp", "1").set("pred_max", "1").set("pred_temp", "1");
  input.set("fish_assim", "1").set("fish_eff", "1").set("fish_resp", "1");
  input.set("n_init", "1").set("n_uptake", "1").set("n_per_c", "1").set("n_limit", "1");
  input.set("p_init", "1").set("p_uptake", "1").set("p_per_c", "1");
  input.set("phyto_mort", "0.5").set("zoo_mort", "0.25").set("fish_mort", "0.125");
  input.set("chl_init", "100").set("zoo_init", "100").set("fish_init", "100");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  const auto rows = rows_of_run(result.out, 1);
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::string> after_one = {"1.00",      "1.00e+000", "1.00e+000", "6.07e+001",
                                              "7.79e+001", "8.82e+001", "6.07e+001", "7.79e+001",
                                              "8.82e+001", "0.00e+000", "1.00e+002", "0.00e+000"};
  EXPECT_EQ(rows[1], after_one);
  // Two steps: 100 x 0.6067708^2 = 36.82, 100 x 0.7788086^2 = 60.65,
  // 100 x 0.8824972^2 = 77.88.
  EXPECT_EQ(rows[2][pc], "3.68e+001");
  EXPECT_EQ(rows[2][zc], "6.07e+001");
  EXPECT_EQ(rows[2][fc], "7.79e+001");
}

TEST(RiverDynamics, StageValuesAndResultsNeverNegativeAndCapped) {
  RiverInputText input;
  // Phytoplankton mortality 1.5 over a step of 1 from PC = 100: stage rates
  // -150, -37.5 (at 25), -121.875 (at 81.25); the fourth stage 100 - 121.875
  // is held at 0 with rate 0, so PC = 100 - (150 + 75 + 243.75) / 6 = 21.875,
  // then 21.875 x 0.21875 = 4.785. Without the hold it would be 27.34.
  input.set("chl_init", "100").set("phyto_mort", "1.5");
  // Zooplankton mortality 3: the step would give -50; it is held at 0.
  input.set("zoo_init", "100").set("zoo_mort", "3");
  // A nitrogen load of -10000 per day in a volume of 1000 takes 10 a day
  // from N = 1: held at 0.
  input.set("n_init", "1").set("n_load", "-10000");
  // A phosphorus load of 4e15 per day in 1000 adds 4e12 a day: capped at
  // 1e12.
  input.set("p_load", "4e15");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  const auto rows = rows_of_run(result.out, 1);
  EXPECT_EQ(column(rows, pc), (std::vector<std::string>{"1.00e+002", "2.19e+001", "4.79e+000"}));
  EXPECT_EQ(column(rows, chl), (std::vector<std::string>{"1.00e+002", "2.19e+001", "4.79e+000"}));
  EXPECT_EQ(column(rows, zc), (std::vector<std::string>{"1.00e+002", "0.00e+000", "0.00e+000"}));
  EXPECT_EQ(column(rows, n), (std::vector<std::string>{"1.00e+000", "0.00e+000", "0.00e+000"}));
  EXPECT_EQ(column(rows, p), (std::vector<std::string>{"0.00e+000", "1.00e+012", "1.00e+012"}));
}

TEST(RiverDynamics, FirstStageTakesTheValuesAsTheyAreLaterStagesNoneBelowZero) {
  // One step of length 1 (h = 0.5, 0.5, 1 for stages 2 to 4). The first
  // stage evaluates the rates from the values as they stand, negative ones
  // included; stages 2 to 4 hold the forcing and every integrated stage value
  // at 0 or above.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    Field field;
    const char* expected;
  };
  const Case cases[] = {
      // T = -2 throughout (the floor -5 lies below the cycle). Only
      // respiration acts: dPC = -phyto_resp x T x phyto_eff x PC = 2 PC in
      // stage 1, 0 in stages 2 to 4 where T counts as 0. PC = 1 + (2 x 1) / 6
      // = 1.333. Negative T in every stage would give exp(2)-like growth
      // (7.0), T held at 0 in stage 1 too would leave 1.
      {"negative temperature",
       {{"wt_mean", "-2"}, {"wt_floor", "-5"}, {"chl_init", "1"}, {"phyto_resp", "1"}, {"phyto_eff", "1"}},
       pc, "1.33e+000"},
      // Q = -1 with a volume of 86.4 gives D = -1 per day in stage 1 and 0
      // in the later stages: dN = (0 - N) x D = 1 from N = 1, then 0.
      // N = 1 + 1 / 6 = 1.167 (2.71 if the negative flow acted in every
      // stage).
      {"negative discharge", {{"volume", "86.4"}, {"flow_base", "-1"}, {"n_init", "1"}}, n, "1.17e+000"},
      // N starts at -1; a load of 259200 per day in 86400 adds 3 a day and
      // Q = 1 dilutes at D = 1 towards 0: dN = 3 - N. Stage 1 from -1:
      // r1 = 4; stage 2 from max(0, -1 + 4 x 0.5) = 1: r2 = 2; stage 3 from
      // max(0, -1 + 2 x 0.5) = 0: r3 = 3; stage 4 from -1 + 3 = 2: r4 = 1.
      // N = (4 + 2 x 2 + 2 x 3 + 1) / 6 - 1 = 1.5. (Starting stage 1 from
      // 0 instead would give 14.75 / 6 - 1 = 1.458.)
      {"negative initial nitrogen",
       {{"volume", "86.4"}, {"flow_base", "1"}, {"n_init", "-1"}, {"n_load", "259200"}},
       n, "1.50e+000"},
      // CHL = -1 with c_per_chl -1 (PC = 1), Steele's light at 100 with
      // optimal light 100 (x = 1), T = 10 and growth_temp 0.1: dPC = L PC.
      // Stage 1 sees CHL -1, whose extinction (not a number) counts as 0:
      // L = e x exp(-1) = 1, r1 = 1. Stages 2 to 4 see CHL 0, extinction 0.5
      // over depth 2 (kz = 1): L = e (exp(-exp(-1)) - exp(-1)) = 0.88160;
      // r2 = 0.8816 x 1.5 = 1.3224, r3 = 0.8816 x 1.6612 = 1.4645,
      // r4 = 0.8816 x 2.4645 = 2.1727; PC = 1 + 8.7466 / 6 = 2.458. (Stage
      // 1's light in every stage would give 2.71, stage 2's in every stage
      // 2.41.)
      {"negative chlorophyll",
       {{"light_model", "1"}, {"chl_init", "-1"}, {"c_per_chl", "-1"}, {"ext_water", "0.5"}, {"depth", "2"},
        {"rad_mean", "100"}, {"steele_opt", "100"}, {"wt_mean", "10"}, {"growth_max", "1"},
        {"growth_temp", "0.1"}, {"phyto_eff", "1"}},
       pc, "2.46e+000"},
  };
  for (const Case& c : cases) {
    RiverInputText input;
    input.set("end_time", "1");
    for (const auto& [label, value] : c.settings) input.set(label, value);
    const auto result = run_river(input.text());
    ASSERT_TRUE(result.call.returned) << c.name << ": " << result.call.error_output;
    const auto rows = rows_of_run(result.out, 1);
    ASSERT_EQ(rows.size(), 2u) << c.name;
    EXPECT_EQ(rows[1][c.field], c.expected) << c.name;
  }
}

TEST(RiverDynamics, PulseIsAddedBeforeTheLimitAtZero) {
  // A load of -6000 per day in a volume of 1000 takes 6 a day from N, and
  // -3000 takes 3 a day from P; both pulses fire in the first step (day 0).
  // N = (-6 + 10) + 1 = 5; P = (-3 + 2) + 0 = -1, limited to 0. Limiting
  // before the addition would give 10 and 2.
  RiverInputText input;
  input.set("end_time", "1").set("n_init", "1").set("n_load", "-6000").set("p_load", "-3000");
  input.set("n_pulse_1", "10").set("p_pulse_1", "2").set("pulse_day_1", "0");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  const auto rows = rows_of_run(result.out, 1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][n], "5.00e+000");
  EXPECT_EQ(rows[1][p], "0.00e+000");
}

TEST(RiverDynamics, LightModelsAndNutrientLimitation) {
  // PC = CHL = 1, temperature 1, growth_max and growth_temp 1, no losses:
  // dPC = G PC with G = L x limitation. N = P = 1 = the half-saturation
  // values, so each limitation that is on halves G. One fourth-order step of
  // length 1 multiplies PC by 1 + G + G^2/2 + G^3/6 + G^4/24: 2.7083 for
  // G = 1, 1.6484 for G = 0.5, 1.2840 for G = 0.25, 1 for G = 0.
  // Light 100. Steele with optimal light 100 and depth 0 takes the limit
  // e x exp(-x) at x = 1: L = 1. Smith at depth 0 or without light gives
  // L = 0; Smith with slope 0 gives L = CHL = 1.
  struct Case {
    const char* name;
    const char* light_model;
    const char* depth;
    const char* smith_slope;
    const char* radiation;
    const char* n_limit;
    const char* p_limit;
    const char* expected_pc;
  };
  const Case cases[] = {
      {"Steele, depth 0, no limitation", "1", "0", "1", "100", "0", "0", "2.71e+000"},
      {"n_limit 1 limits", "1", "0", "1", "100", "1", "0", "1.65e+000"},
      {"n_limit 2 does not limit", "1", "0", "1", "100", "2", "0", "2.71e+000"},
      {"n_limit -1 does not limit", "1", "0", "1", "100", "-1", "0", "2.71e+000"},
      {"p_limit 1 limits", "1", "0", "1", "100", "0", "1", "1.65e+000"},
      {"p_limit 2 does not limit", "1", "0", "1", "100", "0", "2", "2.71e+000"},
      {"both limit", "1", "0", "1", "100", "1", "1", "1.28e+000"},
      {"any light_model but 0 is Steele", "7", "0", "1", "100", "0", "0", "2.71e+000"},
      {"Smith, depth 0", "0", "0", "1", "100", "0", "0", "1.00e+000"},
      {"Smith, no radiation", "0", "1", "1", "0", "0", "0", "1.00e+000"},
      {"Smith, slope 0", "0", "1", "0", "100", "0", "0", "2.71e+000"},
  };
  for (const Case& c : cases) {
    RiverInputText input;
    input.set("end_time", "1").set("wt_mean", "1").set("ext_water", "0.5");
    input.set("chl_init", "1").set("n_init", "1").set("p_init", "1");
    input.set("growth_max", "1").set("growth_temp", "1").set("phyto_eff", "1").set("steele_opt", "100");
    input.set("light_model", c.light_model).set("depth", c.depth).set("smith_slope", c.smith_slope);
    input.set("rad_mean", c.radiation).set("n_limit", c.n_limit).set("p_limit", c.p_limit);
    const auto result = run_river(input.text());
    ASSERT_TRUE(result.call.returned) << c.name << ": " << result.call.error_output;
    const auto rows = rows_of_run(result.out, 1);
    ASSERT_EQ(rows.size(), 2u) << c.name;
    EXPECT_EQ(rows[1][pc], c.expected_pc) << c.name;
  }
}

TEST(RiverDynamics, DilutionTowardsTheInflow) {
  // A volume of 86.4 makes the dilution rate D = Q x 86400 / 86400 = Q per
  // day. With Q = 0.5 and only dilution acting, every integrated value x
  // moves to its inflow value x_in: x_in + (x - x_in) x 0.6067708 after one
  // step of length 1 (the factor of a decay at rate 0.5). From 0 towards
  // N_in = 2: 0.786; P from 1 towards 0: 0.607; PC from 0 towards
  // chl_inflow x c_per_chl = 3 x 2 = 6: 2.36 (CHL = PC / 2 = 1.18); ZC from
  // 0 towards zoo_inflow x c_per_zoo = 4 x 5 = 20: 7.86 (ZOO 1.57). Fish
  // carbon has no dilution term: it stays 10 x 0.5 = 5 (FISH 10). The
  // forcing row 0 shows Q = 0.5 as well.
  RiverInputText input;
  input.set("end_time", "1").set("volume", "86.4").set("flow_base", "0.5");
  input.set("n_inflow", "2").set("p_init", "1");
  input.set("chl_inflow", "3").set("c_per_chl", "2").set("zoo_inflow", "4").set("c_per_zoo", "5");
  input.set("fish_init", "10").set("c_per_fish", "0.5");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  const auto rows = rows_of_run(result.out, 1);
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::string> initial = {"0.00",      "0.00e+000", "1.00e+000", "0.00e+000",
                                            "0.00e+000", "1.00e+001", "0.00e+000", "0.00e+000",
                                            "5.00e+000", "0.00e+000", "0.00e+000", "5.00e-001"};
  const std::vector<std::string> after_one = {"1.00",      "7.86e-001", "6.07e-001", "1.18e+000",
                                              "1.57e+000", "1.00e+001", "2.36e+000", "7.86e+000",
                                              "5.00e+000", "0.00e+000", "0.00e+000", "5.00e-001"};
  EXPECT_EQ(rows[0], initial);
  EXPECT_EQ(rows[1], after_one);
}

TEST(RiverDynamics, EveryTermTogetherAgreesWithAnIndependentCalculation) {
  // Light, growth limited by both nutrients, grazing, predation, respiration,
  // mortality, loads, inflow, dilution and the rising flood, two steps of
  // half a day. The expected rows come from a short python3 script that
  // integrates the written equations in plain double precision (no rounding
  // to single precision on the way); none of its values lies near a rounding
  // boundary of the printed three digits. Its results:
  //   row 1: 1.380283 0.02711380 9.196672 5.518239 0.2013477 367.8669
  //          44.14591 10.06738 10.22258 100.8281 20
  //   row 2: 1.373753 0.007870666 9.116693 5.107950 0.2026082 364.6677
  //          40.86360 10.13041 10.21007 100.9079 50
  RiverInputText input;
  input.set("end_time", "1").set("time_step", "0.5");
  input.set("wt_mean", "15").set("wt_amp", "5").set("wt_floor", "2").set("wt_peak_day", "200");
  input.set("rad_mean", "150").set("rad_amp", "50").set("rad_peak_day", "172");
  input.set("flow_base", "20").set("flow_peak", "80").set("flood_start", "0").set("flood_length", "2");
  input.set("volume", "5000").set("depth", "2").set("ext_water", "0.4");
  input.set("n_init", "1.5").set("p_init", "0.08").set("n_inflow", "2.0").set("p_inflow", "0.1");
  input.set("n_load", "100000").set("p_load", "8000").set("n_per_c", "0.176").set("p_per_c", "0.024");
  input.set("n_uptake", "0.01").set("n_limit", "1").set("p_uptake", "0.02").set("p_limit", "1");
  input.set("n_half", "0.1").set("p_half", "0.02").set("smith_slope", "0.3").set("growth_max", "0.2");
  input.set("phyto_eff", "0.8").set("c_per_chl", "40").set("growth_temp", "0.08").set("phyto_resp", "0.004");
  input.set("phyto_mort", "0.05").set("chl_init", "8").set("chl_inflow", "4");
  input.set("graze_max", "1.2").set("graze_half", "200").set("zoo_assim", "0.6").set("zoo_eff", "0.7");
  input.set("c_per_zoo", "8").set("graze_temp", "0.05").set("zoo_resp", "0.006").set("zoo_mort", "0.03");
  input.set("zoo_init", "6").set("zoo_inflow", "2");
  input.set("pred_max", "0.6").set("pred_half", "30").set("fish_assim", "0.5").set("fish_eff", "0.4");
  input.set("c_per_fish", "50").set("pred_temp", "0.04").set("fish_resp", "0.003").set("fish_mort", "0.004");
  input.set("fish_init", "0.2");
  const auto result = run_river(input.text());
  ASSERT_TRUE(result.call.returned) << result.call.error_output;
  const auto lines = river_test::lines_of(result.out);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[8], "   0.00  1.50e+000  8.00e-002  8.00e+000  6.00e+000  2.00e-001  3.20e+002  4.80e+001"
                      "  1.00e+001  1.02e+001  1.01e+002  2.00e+001");
  EXPECT_EQ(lines[9], "   0.50  1.38e+000  2.71e-002  9.20e+000  5.52e+000  2.01e-001  3.68e+002  4.41e+001"
                      "  1.01e+001  1.02e+001  1.01e+002  2.00e+001");
  EXPECT_EQ(lines[10], "   1.00  1.37e+000  7.87e-003  9.12e+000  5.11e+000  2.03e-001  3.65e+002  4.09e+001"
                       "  1.01e+001  1.02e+001  1.01e+002  5.00e+001");
}

}  // namespace
