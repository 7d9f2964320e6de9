// One step of the population dynamics, driven through the exported step
// functions on blocks set up by the test: hatching, deposition, the hatching
// sums, durations and development ratios, the lags' bounds, the algae, the
// history shift, the output vector and the statistics.
#include <gtest/gtest.h>

#include <cmath>

#include "cerio/cerio_host.h"

namespace cerio_test {
namespace {

// Slots of the parameter table (from 1); a per-stage slot is the stage-1 slot
// plus s - 1.
enum Slot : int {
  gain = 1, dur_min = 5, dur_max = 9, ingest_max = 14, half_sat = 18, zoo_temp_max = 22, zoo_temp_min = 23,
  zoo_photo_max = 24, zoo_photo_min = 25, modifier_mid = 26, modifier_width = 30, mort_base = 44, egg_mort = 48,
  mating_half_sat = 40, starve_mid = 53, starve_width = 57, dd_base = 61, deposit_temp = 62, hatch_dd = 63, photo_base = 64,
  hatch_photo = 65, supply_1 = 66, supply_2 = 67, ceiling_1 = 68, ceiling_2 = 69, period_factor_1 = 70,
  period_factor_2 = 71, supply_period = 72, supply_lag_2 = 73, quality_1 = 74, quality_2 = 75, growth_1 = 76,
  growth_2 = 77, temp_mean = 78, temp_amp = 79, light_mean = 80, light_amp = 81, temp_phase = 82, light_phase = 83,
  latitude = 84, photo_const = 85, chl_divisor = 87, chl_factor = 88, light_sat = 89, ext_background = 90,
  mix_depth = 91, algae_tmax_1 = 92, algae_tmax_2 = 93, algae_tmin_1 = 94, algae_tmin_2 = 95, algae_init_1 = 96,
  algae_init_2 = 97, resting_init = 98,
};

struct Lake {
  float p[98] = {};
  float& operator[](int slot) { return p[slot - 1]; }
};

// A lake without animals: durations 2 days, histories of 10 days, background
// mortality 0.1, eggs lost at 0.01 per day; constant temperature 15 and
// photoperiod 14; algae 4 and 1.
Lake quiet_lake() {
  Lake p;
  for (int s = 0; s < 3; ++s) {
    p[gain + s] = 1;
    p[dur_min + s] = 2;
    p[dur_max + s] = 10;
    p[ingest_max + s] = 1;
    p[half_sat + s] = 1;
    p[modifier_mid + s] = 10;
    p[modifier_width + s] = 1;
    p[mort_base + s] = 0.1f;
    p[starve_mid + s] = 1;
    p[starve_width + s] = 1;
  }
  p[zoo_temp_max] = 30;
  p[zoo_photo_max] = 24;
  p[egg_mort] = 0.01f;
  p[mating_half_sat] = 0.2f;  // 0 would make the mating success 0 / 0
  p[dd_base] = 5;
  p[deposit_temp] = 4;
  p[hatch_dd] = 50;
  p[photo_base] = 12;
  p[hatch_photo] = 10;
  p[quality_1] = 1;
  p[quality_2] = 0.5f;
  p[temp_mean] = 15;
  p[photo_const] = 14;
  p[algae_init_1] = 4;
  p[algae_init_2] = 1;
  return p;
}

// The same lake in the seasonal mode at latitude 52, without algae growth.
Lake seasonal_lake() {
  Lake p = quiet_lake();
  p[temp_amp] = 10;
  p[temp_phase] = 110;
  p[light_mean] = 300;
  p[light_amp] = 200;
  p[light_phase] = 80;
  p[latitude] = 52;
  p[chl_divisor] = 1;
  p[chl_factor] = 0.02f;
  p[light_sat] = 300;
  p[ext_background] = 0.3f;
  p[mix_depth] = 5;
  p[algae_tmax_1] = 30;
  p[algae_tmax_2] = 25;
  p[algae_tmin_2] = 2;
  return p;
}

// Control values, preparation and initialisation of a run at `time`.
void start_run(Lake& p, int env_mode, float dt, float time_start, float time) {
  Model& m = model();
  *m.control = {};
  m.control->time_step = dt;
  m.control->time_start = time_start;
  m.control->time_now = time_start;
  m.control->n_stages = 3;
  m.control->env_mode = env_mode;
  m.calcpar(p.p);
  m.initial(p.p);
  m.control->time_now = time;
}

TEST(CerioStep, RestingEggsHatchWhenBothSumsHaveReachedTheirThresholds) {
  struct Case {
    float degree_days, photo_sum;
    std::vector<float> expected;  // R, F_1, M_1, inF_1, DD, PS after the step
  };
  // Temperature 15 over a base of 5 adds 10 x 0.5 degree days; photoperiod
  // 14 over 12 adds 2 x 0.5 hour days. Hatching sends R = 100 per day into
  // stage-1 females for the step of 0.5 days and empties the bank; otherwise
  // the bank loses 0.01 x 0.5 of its eggs.
  const Case cases[] = {
      {50, 10, {0, 50, 0, 100, 55, 11}},
      {49.9f, 10, {99.5f, 0, 0, 0, 54.9f, 11}},
      {50, 9.9f, {99.5f, 0, 0, 0, 55, 10.9f}},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    std::vector<float> after = probe(dir, [&] {
      Model& m = model();
      Lake p = quiet_lake();
      p[resting_init] = 100;
      start_run(p, 2, 0.5f, 0, 0);
      m.state2->degree_days = c.degree_days;
      m.state2->photo_sum = c.photo_sum;
      m.calcu(p.p);
      return std::vector<float>{m.state1->resting_eggs, m.state1->stage_females[0], m.state1->stage_males[0],
                                m.recru2->inflow_f[0], m.state2->degree_days, m.state2->photo_sum};
    });
    EXPECT_EQ(after, c.expected) << c.degree_days << " " << c.photo_sum;
  }
}

TEST(CerioStep, HatchingSumsAndDepositionFollowTemperatureAndPhotoperiod) {
  struct Case {
    const char* what;
    float temperature, photoperiod;
    std::vector<float> expected;  // DD, PS, E, R after the step
  };
  // Before the step: DD 20, PS 7, sexual eggs E = 10, no resting eggs. No
  // adult females, so no new eggs; eggs are lost at 0.01 x 0.5 per step:
  // 10 x (1 - 0.005) = 9.95.
  const Case cases[] = {
      {"cold resets DD; short days leave PS", 3, 10, {0, 7, 0, 9.95f}},
      {"at the deposit temperature E moves to R", 4, 12, {0, 7, 0, 9.95f}},
      {"at the base temperature DD stays", 5, 12, {20, 7, 9.95f, 0}},
      {"warm and long days add up", 15, 14, {25, 8, 9.95f, 0}},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    std::vector<float> after = probe(dir, [&] {
      Model& m = model();
      Lake p = quiet_lake();
      p[temp_mean] = c.temperature;
      p[photo_const] = c.photoperiod;
      start_run(p, 2, 0.5f, 0, 0);
      m.state2->degree_days = 20;
      m.state2->photo_sum = 7;
      m.state1->sexual_eggs = 10;
      m.calcu(p.p);
      return std::vector<float>{m.state2->degree_days, m.state2->photo_sum, m.state1->sexual_eggs,
                                m.state1->resting_eggs};
    });
    EXPECT_EQ(after, c.expected) << c.what;
  }
}

TEST(CerioStep, DevelopmentRatioComparesTheNewestRateWithTheRateOneDurationAgo) {
  struct Case {
    const char* what;
    float duration;        // D_2 before the step (dur_min 2, step 0.5)
    float previous_ratio;  // g_2 of the previous step
    float animals;         // females of stage 2
    std::vector<std::pair<int, float>> rates;  // history rows of stage 2 set
    float ratio, new_duration;
  };
  const Case cases[] = {
      // c = 4 steps: the rate 4 rows back.
      {"equal rates", 2, 1, 1, {{1, 0.5f}, {4, 0.5f}}, 1, 2},
      {"falling rate lengthens the stage", 2, 1, 1, {{1, 0.25f}, {4, 0.5f}}, 0.5f, 2.25f},
      {"rising rate shortens it", 2.2f, 1, 1, {{1, 0.5f}, {4, 0.25f}}, 2, 2},
      {"never below the minimum duration, ratio at most 2", 2, 1, 1, {{1, 1}, {4, 0.25f}}, 2, 2},
      {"an empty stage keeps ratio 1", 2, 1, 0, {{1, 0.25f}, {4, 0.5f}}, 1, 2},
      {"a zero rate then gives ratio 1", 2, 1, 1, {{1, 0.25f}, {4, 0}}, 1, 2},
      // x = c - (1 - g) = 5 > c: the lag reaches one row further.
      {"a faster development reaches further back", 2, 2, 1, {{1, 0.25f}, {4, 0.5f}, {5, 0.125f}}, 2, 2},
      // c = 10000 steps: the lag reads the last of the 3000 rows.
      {"a duration beyond the history reads row 3000", 5000, 1, 1, {{1, 0.25f}, {3000, 0.125f}}, 2, 4999.5f},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    std::vector<float> after = probe(dir, [&] {
      Model& m = model();
      Lake p = quiet_lake();
      start_run(p, 2, 0.5f, 0, 0);
      m.compu1->duration[1] = c.duration;
      m.compu2->dev_ratio[1] = c.previous_ratio;
      m.state1->stage_females[1] = c.animals;
      m.state1->stage_total[1] = c.animals;
      for (auto [row, rate] : c.rates) m.growth->dev_history[1][row - 1] = rate;
      m.calcu(p.p);
      return std::vector<float>{m.compu2->dev_ratio[1], m.compu1->duration[1]};
    });
    EXPECT_EQ(after, (std::vector<float>{c.ratio, c.new_duration})) << c.what;
  }
}

TEST(CerioStep, WithoutAlgaeNothingIsEatenAndNothingDevelops) {
  // Total algae 0: the food shares are 0 and 1 (not 0 / 0), ingestion and
  // development rates of stages 2 and 3 are 0.
  WorkDir dir;
  std::vector<float> after = probe(dir, [] {
    Model& m = model();
    Lake p = quiet_lake();
    p[algae_init_1] = 0;
    p[algae_init_2] = 0;
    start_run(p, 2, 0.5f, 0, 0);
    for (int s = 1; s < 3; ++s) {
      m.state1->stage_females[s] = 3;
      m.state1->stage_total[s] = 3;
    }
    m.calcu(p.p);
    return std::vector<float>{m.compu2->ingestion[1], m.compu2->ingestion[2], m.compu2->dev_rate[1],
                              m.compu2->dev_rate[2], m.state2->algae_1, m.state2->algae_2};
  });
  EXPECT_EQ(after, (std::vector<float>{0, 0, 0, 0, 0, 0}));
}

TEST(CerioStep, ADurationBelowOneStepReadsTheNewestRow) {
  // Minimum duration 0.2 days with steps of 0.5: c = 0.4 steps, INT gives 0;
  // the lag reads row 1. Females that entered stage 2 at 8 per day leave it
  // at 8 x g x S_2 per day, entering the adults.
  WorkDir dir;
  std::vector<float> after = probe(dir, [] {
    Model& m = model();
    Lake p = quiet_lake();
    p[dur_min + 1] = 0.2f;
    start_run(p, 2, 0.5f, 0, 0);
    m.recru1->inflow_history[12 + 1][0] = 8;  // female inflow of stage 2, row 1
    float survival = m.compu1->survival[1];
    m.calcu(p.p);
    return std::vector<float>{m.compu6->mature_f[2], m.recru2->inflow_f[2], 8 * survival};
  });
  ASSERT_EQ(after.size(), 3u);
  // exp(-0.1 x 0.2) = 0.98020
  EXPECT_NEAR(after[0], 8 * 0.98019867f, 1e-5);
  EXPECT_EQ(after[0], after[2]);
  EXPECT_EQ(after[1], after[0]);
}

TEST(CerioStep, SeasonalAlgaeAreResetWithinATenthOfADayOfOneYearAfterTheStart) {
  struct Case {
    float time_start, time;
    bool reset;
  };
  const Case cases[] = {
      {0, 364.85f, false},
      {0, 364.9f, false},  // 364.9 in single precision lies 0.100006 before 365
      {0, 364.95f, true},
      {0, 365, true},
      {0, 365.05f, true},
      {0, 365.1f, false},
      {0, 730, false},
      {10, 365, false},
      {10, 375, true},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    std::vector<float> after = probe(dir, [&] {
      Model& m = model();
      Lake p = seasonal_lake();  // no algae growth, no animals
      start_run(p, 0, 0.1f, c.time_start, c.time);
      m.state2->algae_1 = 99;
      m.state2->algae_2 = 98;
      m.state2->algae_prev = 0;
      m.calcu(p.p);
      return std::vector<float>{m.state2->algae_1, m.state2->algae_2, m.state2->algae_prev};
    });
    std::vector<float> expected = c.reset ? std::vector<float>{4, 1, 5} : std::vector<float>{99, 98, 197};
    EXPECT_EQ(after, expected) << c.time_start << " " << c.time;
  }
}

TEST(CerioStep, SeasonalPhotoperiodIsTwentyFourOrZeroHoursInPolarDayAndNight) {
  struct Case {
    float latitude_degrees, day, low, high;
  };
  const Case cases[] = {
      {80, 172, 23.99f, 24.0f},  // 7.639 x acos(-1) = 23.9986
      {80, 355, 0, 0},
      // At 52 degrees in midsummer: 7.639 acos(-0.7406) = 18.38 hours.
      {52, 172, 18.3f, 18.5f},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    std::vector<float> after = probe(dir, [&] {
      Model& m = model();
      Lake p = seasonal_lake();
      p[latitude] = c.latitude_degrees;
      start_run(p, 0, 1, 0, c.day);
      m.calcu(p.p);
      return std::vector<float>{m.compu3->photoperiod};
    });
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GE(after[0], c.low) << c.latitude_degrees << " " << c.day;
    EXPECT_LE(after[0], c.high) << c.latitude_degrees << " " << c.day;
  }
}

TEST(CerioStep, SuppliedAlgaeStopAtTheirCeilingsAndFollowTheSupplyWave) {
  struct Case {
    const char* what;
    int supply_mode;
    float time, algae_1, algae_2;
    float expected_1, expected_2;
  };
  // Supply 2 and 1 per day for steps of 0.5; ceilings 10 and 100. The wave:
  // 2 sin(3.14 x 50 / 100) = 2.0000 and sin(3.14 x 40 / 200) = 0.58753.
  const Case cases[] = {
      {"below the ceilings", 0, 0, 9, 1, 10, 1.5f},
      {"at the ceiling of algae 1", 0, 0, 10, 1, 10, 1.5f},
      {"above the ceiling of algae 2", 0, 0, 4, 101, 5, 101},
      {"supply wave", 1, 50, 4, 1, 5, 1.293765f},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    std::vector<float> after = probe(dir, [&] {
      Model& m = model();
      Lake p = quiet_lake();
      p[supply_1] = 2;
      p[supply_2] = 1;
      p[ceiling_1] = 10;
      p[ceiling_2] = 100;
      p[period_factor_1] = 1;
      p[period_factor_2] = 2;
      p[supply_period] = 100;
      p[supply_lag_2] = 10;
      start_run(p, 1, 0.5f, 0, c.time);
      m.control->supply_mode = c.supply_mode;
      m.state2->algae_1 = c.algae_1;
      m.state2->algae_2 = c.algae_2;
      m.calcu(p.p);
      return std::vector<float>{m.state2->algae_1, m.state2->algae_2};
    });
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(after[0], c.expected_1, 2e-6) << c.what;
    EXPECT_NEAR(after[1], c.expected_2, 2e-6) << c.what;
  }
}

TEST(CerioStep, HistoryShiftMovesEveryColumnDownThroughItsBuffer) {
  struct Case {
    float history_len;
    std::vector<float> column;  // rows 1 to 4 of stage 1's mortality column after the shift
    std::vector<float> buffer;  // rows 1 to 4 of its buffer column
  };
  // Rows before: 1, 2, 3, 4; buffer 0. This step's mortality of stage 1: 0.1.
  const Case cases[] = {
      {3.9f, {0.1f, 1, 2, 4}, {0, 1, 2, 0}},
      {1, {0.1f, 2, 3, 4}, {0, 0, 0, 0}},
      {0.5f, {0.1f, 2, 3, 4}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    std::vector<float> after = probe(dir, [&] {
      Model& m = model();
      Lake p = quiet_lake();
      start_run(p, 2, 0.5f, 0, 0);
      m.calcu(p.p);
      m.compu1->history_len[0] = c.history_len;
      for (int row = 1; row <= 4; ++row) {
        m.compu5->mort_history[0][row - 1] = static_cast<float>(row);
        m.compu5->mort_history[4][row - 1] = 0;
      }
      m.update();
      std::vector<float> v;
      for (int row = 1; row <= 4; ++row) v.push_back(m.compu5->mort_history[0][row - 1]);
      for (int row = 1; row <= 4; ++row) v.push_back(m.compu5->mort_history[4][row - 1]);
      return v;
    });
    std::vector<float> expected = c.column;
    expected.insert(expected.end(), c.buffer.begin(), c.buffer.end());
    EXPECT_EQ(after, expected) << c.history_len;
  }
}

TEST(CerioStep, StepFunctionsStayWithinTheBlocksWhateverAHostLeavesThere) {
  // Stage counts beyond the blocks, histories longer than 3000 rows, durations
  // that are no number and a zero time step: the functions must neither write
  // nor read outside their arrays (checked by the sanitizer build).
  for (int32_t stages : {-5, 0, 1, 2, 99}) {
    WorkDir dir;
    std::vector<float> after = probe(dir, [&] {
      Model& m = model();
      Lake p = quiet_lake();
      start_run(p, 2, 0.5f, 0, 0);
      m.control->n_stages = stages;
      for (int s = 0; s < 4; ++s) {
        m.compu1->history_len[s] = 1e9f;
        m.compu1->duration[s] = std::nanf("");
      }
      m.calcu(p.p);
      m.update();
      m.control->time_step = 0;
      m.calcu(p.p);
      m.update();
      m.assign_state();
      int32_t n = 99;
      m.calc_index(&n);
      return std::vector<float>{m.compu5->mort_history[0][2999]};
    });
    EXPECT_EQ(after.size(), 1u) << stages;
  }
}

TEST(CerioStep, PiecesLoopOverTheStagesThatControlNames) {
  // A host driving the pieces itself: the preparation takes the adult
  // ingestion from slot 13 + n_stages and rescales the starvation responses
  // of stages 2 to n_stages only; the total sums stages 1 to n_stages. In a
  // fresh process n_stages is 0 until the host sets it.
  struct Case {
    int32_t stages;
    std::vector<float> expected;  // slots 36-39, 54, 55, 58, 59, then the total
  };
  // ingest_max 2, 3, 4 (slots 14-16), slot 13 holds 0.5, food_mid 0.5:
  // thresholds 36, 38 become a x 0.5 and widths 37, 39 become a. Stage 2:
  // C = 3 / (2 x 3), C x ingest_max = 1.5; stage 3: C = 8 / (4 x 4), x 4 = 2.
  // X = 1, 10, 5 and E = 2: each stage adds X_s + 2.
  const Case cases[] = {
      {3, {2, 4, 2, 4, 1.5f, 2, 1.5f, 2, 3 + 12 + 7}},
      {2, {1.5f, 3, 1.5f, 3, 1.5f, 1, 1.5f, 1, 3 + 12}},
      {0, {0.25f, 0.5f, 0.25f, 0.5f, 1, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    std::vector<float> after = probe(dir, [&] {
      Model& m = model();
      m.control->n_stages = c.stages;
      Lake p;
      p[13] = 0.5f;
      const float gains[3] = {1, 3, 8}, minima[3] = {1, 2, 4}, maxima[3] = {2, 3, 4};
      for (int s = 0; s < 3; ++s) {
        p[gain + s] = gains[s];
        p[dur_min + s] = minima[s];
        p[ingest_max + s] = maxima[s];
        p[starve_mid + s] = 1;
        p[starve_width + s] = 1;
      }
      p[42] = 0.5f;
      for (int k = 36; k <= 39; ++k) p[k] = 1;
      m.calcpar(p.p);
      const float animals[3] = {1, 10, 5};
      for (int s = 0; s < 3; ++s) m.state1->stage_total[s] = animals[s];
      m.state1->sexual_eggs = 2;
      m.assign_state();
      return std::vector<float>{p[36], p[37], p[38], p[39], p[54], p[55], p[58], p[59], m.state->values[6]};
    });
    EXPECT_EQ(after, c.expected) << c.stages << " stages";
  }
}

TEST(CerioOutputs, TotalCountsTheEggsOncePerStage) {
  WorkDir dir;
  std::vector<float> after = probe(dir, [] {
    Model& m = model();
    Lake p = quiet_lake();
    start_run(p, 2, 0.5f, 0, 0);
    float females[3] = {0, 6, 5}, males[3] = {0, 4, 0};
    for (int s = 0; s < 3; ++s) {
      m.state1->stage_females[s] = females[s];
      m.state1->stage_males[s] = males[s];
      m.state1->stage_total[s] = females[s] + males[s];
    }
    m.state1->sexual_eggs = 2;
    m.assign_state();
    return std::vector<float>(m.state->values, m.state->values + 10);
  });
  // X = 0, 10, 5 and E = 2: (0 + 2) + (10 + 2) + (5 + 2) = 21.
  EXPECT_EQ(after, (std::vector<float>{2, 6, 5, 4, 4, 1, 21, 15, 14, 0}));
}

TEST(CerioOutputs, StatisticsRestartAtTheStartTimeAndCarryNaNsInTheMeans) {
  WorkDir dir;
  std::vector<float> after = probe(dir, [] {
    Model& m = model();
    m.control->time_start = 0;
    m.control->time_step = 0.5f;
    int32_t n = 10;
    auto update = [&](float time, float v0, float v1) {
      m.control->time_now = time;
      m.state->values[0] = v0;
      m.state->values[1] = v1;
      m.calc_index(&n);
    };
    update(0, 7, 7);               // the initial state
    update(0, 1, 1);               // the first step restarts the statistics
    update(0.5f, 3, std::nanf(""));
    update(1, 3, 5);
    std::vector<float> v;
    for (int i : {0, 1}) {
      v.push_back(m.index->idx_max[i]);
      v.push_back(m.index->idx_min[i]);
      v.push_back(m.index->idx_avg[i]);
      v.push_back(m.index->idx_rms[i]);
      v.push_back(m.index->idx_end[i]);
    }
    return v;
  });
  ASSERT_EQ(after.size(), 10u);
  // Values 1, 3, 3: mean (1 + 3) x 1/2 = 2, then (2 x 2 + 3) x float(1/3);
  // mean square ((3 - 2)^2 + 0) / 2 = 0.5, then ((3 - 7/3)^2 + 0.5 x 2) / 3.
  EXPECT_EQ(after[0], 3);
  EXPECT_EQ(after[1], 1);
  EXPECT_FLOAT_EQ(after[2], 7.0f / 3);
  EXPECT_FLOAT_EQ(after[3], (4.0f / 9 + 1) / 3);
  EXPECT_EQ(after[4], 3);
  // A NaN leaves the extremes as they were and the means NaN from then on.
  EXPECT_EQ(after[5], 5);
  EXPECT_EQ(after[6], 1);
  EXPECT_TRUE(std::isnan(after[7]));
  EXPECT_TRUE(std::isnan(after[8]));
  EXPECT_EQ(after[9], 5);
}

}  // namespace
}  // namespace cerio_test
