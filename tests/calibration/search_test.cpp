// The search on cheap analytic functions, evaluated by a fake in place of
// model runs: it finds their minimum, hands out whole generations, and a
// search cut off at any moment and resumed from its stored generations ends
// exactly where an uninterrupted one ends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <vector>

#include "app/calibration/metrics.h"
#include "app/calibration/search.h"

namespace tarvo::app::calibration {
namespace {

// A bowl with its minimum 0 at (0.3, -1.2, 2.5).
double bowl(const std::vector<double>& x) {
  const double centre[] = {0.3, -1.2, 2.5};
  double sum = 0;
  for (std::size_t d = 0; d < x.size(); ++d) sum += (x[d] - centre[d]) * (x[d] - centre[d]);
  return sum;
}

// Two objectives in conflict between x = 0 and x = 1 (a Pareto front along the segment).
std::vector<double> two_bowls(const std::vector<double>& x) {
  return {x[0] * x[0] + x[1] * x[1], (x[0] - 1) * (x[0] - 1) + x[1] * x[1]};
}

std::vector<double> answer(const std::vector<double>& point, std::size_t objectives) {
  if (objectives == 2) return two_bowls(point);
  // A point in a corner "fails", as a run may.
  if (point[0] > 3.9) return {worst_objective};
  return {bowl(point)};
}

// Evaluates generations directly and notes their sizes.
struct Direct : Evaluator {
  std::size_t objectives = 1;
  std::vector<std::size_t> sizes;
  std::vector<std::vector<double>> evaluate(const Generation& generation) override {
    sizes.push_back(generation.points.size());
    std::vector<std::vector<double>> answers;
    for (const auto& point : generation.points) answers.push_back(answer(point, objectives));
    return answers;
  }
};

SearchSettings box(Algorithm algorithm, int budget, bool polish = false) {
  SearchSettings settings;
  settings.algorithm = algorithm;
  settings.lower = {-4, -4, -4};
  settings.upper = {4, 4, 4};
  settings.budget = budget;
  settings.seed = 7;
  settings.polish = polish;
  return settings;
}

TEST(CalibrationSearch, FindsTheMinimumOfABowlInGenerationsOfTheSwarm) {
  struct Case {
    const char* name;
    Algorithm algorithm;
    bool polish;
    double tolerance;
  };
  const Case cases[] = {
      {"particle swarm", Algorithm::pso_gen, false, 0.05},
      {"ant colony", Algorithm::gaco, false, 0.05},
      {"particle swarm and polish", Algorithm::pso_gen, true, 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Direct direct;
    const SearchSettings settings = box(c.algorithm, 2000, c.polish);
    const SearchPlan plan = plan_search(settings);
    const SearchOutcome outcome = search(settings, direct);
    ASSERT_EQ(outcome.best.size(), 3u);
    EXPECT_NEAR(outcome.best[0], 0.3, c.tolerance);
    EXPECT_NEAR(outcome.best[1], -1.2, c.tolerance);
    EXPECT_NEAR(outcome.best[2], 2.5, c.tolerance);
    EXPECT_LE(outcome.evaluations, settings.budget);
    // The global search comes as whole generations, the polish one point at a time.
    for (int g = 0; g <= plan.generations; ++g) EXPECT_EQ(direct.sizes[static_cast<std::size_t>(g)], 30u);
    for (std::size_t g = static_cast<std::size_t>(plan.generations) + 1; g < direct.sizes.size(); ++g)
      EXPECT_EQ(direct.sizes[g], 1u);
    EXPECT_EQ(static_cast<int>(direct.sizes.size()), outcome.generations);
  }
}

TEST(CalibrationSearch, KeepsSeveralObjectivesApart) {
  Direct direct;
  direct.objectives = 2;
  SearchSettings settings = box(Algorithm::nsga2, 800);
  settings.lower = {-2, -2};
  settings.upper = {2, 2};
  settings.objectives = 2;
  const SearchOutcome outcome = search(settings, direct);
  // The smallest sum of both lies in the middle of the front, at (0.5, 0).
  EXPECT_NEAR(outcome.best[0], 0.5, 0.1);
  EXPECT_NEAR(outcome.best[1], 0, 0.1);
  EXPECT_EQ(direct.sizes.front() % 4, 0u);
}

SearchSettings islands(int count, int budget = 100) {
  SearchSettings settings = box(Algorithm::pso_gen, budget);
  settings.islands = count;
  return settings;
}

// Records every generation by its island and number; safe for islands
// evaluated from threads of their own.
struct Recording : Evaluator {
  std::mutex mutex;
  std::map<GenerationId, std::vector<std::vector<double>>> points;
  std::vector<std::vector<double>> evaluate(const Generation& generation) override {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      EXPECT_TRUE(points.emplace(generation.id, generation.points).second) << "a generation made twice";
    }
    std::vector<std::vector<double>> answers;
    for (const auto& point : generation.points) answers.push_back(answer(point, 1));
    return answers;
  }
};

void on_threads(const std::vector<std::function<void()>>& searches) {
  std::vector<std::thread> threads;
  for (const auto& one : searches) threads.emplace_back(one);
  for (std::thread& thread : threads) thread.join();
}

// Islands evolve apart: run at once on threads or in turn, each makes the
// same generations, and the first is the search of one island.
TEST(CalibrationSearch, IslandsEvolveApartWhetherTheyRunAtOnceOrInTurn) {
  const SearchSettings four = islands(4, 2000);
  const SearchPlan plan = plan_search(four);
  EXPECT_EQ(plan.islands, 4);
  EXPECT_EQ(plan.population, 15);  // half a lone population's
  EXPECT_EQ(plan.most_runs(), 4 * 15 * (plan.generations + 1));
  EXPECT_LE(plan.most_runs(), 2000);
  Recording in_turn, at_once;
  const SearchOutcome turn = search(four, in_turn);
  const SearchOutcome once = search(four, at_once, on_threads);
  EXPECT_EQ(once.best, turn.best);
  EXPECT_EQ(once.best_objectives, turn.best_objectives);
  EXPECT_EQ(once.evaluations, plan.most_runs());
  EXPECT_EQ(once.generations, 4 * (plan.generations + 1));
  EXPECT_EQ(at_once.points, in_turn.points);
  EXPECT_NE(in_turn.points.at({0, 0}), in_turn.points.at({1, 0})) << "two islands from one seed";
  EXPECT_NEAR(turn.best[0], 0.3, 0.05);

  Recording alone;
  SearchSettings one = islands(1, 2000 / 4);
  one.population = plan.population;
  search(one, alone);
  for (int g = 0; g <= plan.generations; ++g) EXPECT_EQ(alone.points.at({0, g}), in_turn.points.at({0, g}));
}

TEST(CalibrationSearch, RefusesSettingsItCannotWorkWith) {
  struct Case {
    const char* name;
    SearchSettings settings;
    const char* message;
  };
  SearchSettings two = box(Algorithm::pso_gen, 100);
  two.objectives = 2;
  SearchSettings inverted = box(Algorithm::pso_gen, 100);
  inverted.lower[1] = 5;
  const Case cases[] = {
      {"budget below one generation", box(Algorithm::pso_gen, 1),
       "a budget of 1 runs is too small for pso_gen (at least 2 per generation)"},
      {"several objectives for a swarm", two, "several objectives need a multi-objective algorithm (nsga2)"},
      {"one objective for nsga2", box(Algorithm::nsga2, 100), "nsga2 needs two or more objectives"},
      {"inverted range", inverted, "a range's low end must lie below its high end"},
      {"too little left to polish", box(Algorithm::pso_gen, 30, true),
       "a budget of 30 leaves too few runs to polish 3 parameters (at least 40 runs)"},
      {"no island", islands(0), "the number of islands must lie between 1 and 64"},
      {"too many islands", islands(65), "the number of islands must lie between 1 and 64"},
      {"budget below a generation of each island", islands(64),
       "a budget of 100 runs is too small for pso_gen (at least 2 per generation of each of 64 islands)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      plan_search(c.settings);
      ADD_FAILURE() << "accepted";
    } catch (const SearchError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(CalibrationSearch, ExactTextGivesBackEveryBit) {
  const std::vector<double> point = {0.1, -1e-300, 3.0000000000000004, 12345.678};
  EXPECT_EQ(from_exact_text(exact_text(point)), point);
}

// Generations kept in memory as a store keeps them; a kill stops the
// evaluation after a given number of points, partway into a generation.
struct Killed : std::runtime_error {
  Killed() : std::runtime_error("killed") {}
};

struct MemoryStore : GenerationStore {
  struct Stored {
    std::vector<std::vector<double>> points;
    std::vector<std::vector<double>> answers;  // as far as evaluated
  };
  std::map<GenerationId, Stored> generations;
  std::size_t objectives = 1;
  int kill_after = -1;  // points evaluated before the kill; -1: never
  int evaluated = 0;    // points evaluated, over every attempt

  std::map<GenerationId, Points> stored() const override {
    std::map<GenerationId, Points> points;
    for (const auto& [id, generation] : generations) points[id] = generation.points;
    return points;
  }
  void append(const Generation& generation) override {
    EXPECT_EQ(generations.count(generation.id), 0u) << "a generation stored twice";
    generations[generation.id] = {generation.points, {}};
  }
  std::vector<std::vector<double>> evaluate(const GenerationId& id) override {
    Stored& generation = generations.at(id);
    while (generation.answers.size() < generation.points.size()) {
      if (kill_after == 0) throw Killed();
      if (kill_after > 0) --kill_after;
      generation.answers.push_back(answer(generation.points[generation.answers.size()], objectives));
      ++evaluated;
    }
    return generation.answers;
  }
};

SearchOutcome run_with_kills(const SearchSettings& settings, std::vector<int> kills, MemoryStore& store) {
  for (const int kill : kills) {
    store.kill_after = kill;
    ResumingEvaluator resuming(store);
    EXPECT_THROW(search(settings, resuming), Killed);
  }
  store.kill_after = -1;
  ResumingEvaluator resuming(store);
  return search(settings, resuming);
}

TEST(CalibrationSearch, ResumedAfterKillsEndsAsAnUninterruptedSearch) {
  struct Case {
    const char* name;
    Algorithm algorithm;
    bool polish;
    std::vector<int> kills;  // points evaluated before each kill, counted from each resume
    int islands = 1;
  };
  const Case cases[] = {
      {"swarm killed in its first generation", Algorithm::pso_gen, false, {7}},
      {"swarm killed at three moments", Algorithm::pso_gen, false, {95, 0, 301}},
      {"swarm killed at a generation's end", Algorithm::pso_gen, false, {60, 30}},
      {"ant colony killed twice", Algorithm::gaco, false, {44, 250}},
      {"polish killed twice", Algorithm::pso_gen, true, {470, 3}},
      {"several objectives killed three times", Algorithm::nsga2, false, {10, 130, 77}},
      {"three islands and the polish killed three times", Algorithm::pso_gen, true, {50, 200, 130}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchSettings settings = box(c.algorithm, 600, c.polish);
    settings.islands = c.islands;
    MemoryStore whole, cut;
    if (c.algorithm == Algorithm::nsga2) {
      settings.objectives = whole.objectives = cut.objectives = 2;
    }
    const SearchOutcome uninterrupted = run_with_kills(settings, {}, whole);
    const SearchOutcome resumed = run_with_kills(settings, c.kills, cut);
    EXPECT_EQ(resumed.best, uninterrupted.best);  // to the last bit
    EXPECT_EQ(resumed.best_objectives, uninterrupted.best_objectives);
    EXPECT_EQ(cut.evaluated, whole.evaluated);    // no point evaluated twice
    EXPECT_EQ(cut.stored(), whole.stored());
  }
}

TEST(CalibrationSearch, RefusesToResumeAStoreOfOtherPoints) {
  MemoryStore store;
  SearchSettings settings = box(Algorithm::pso_gen, 200);
  run_with_kills(settings, {45}, store);
  settings.seed = 8;
  ResumingEvaluator resuming(store);
  EXPECT_THROW(search(settings, resuming), SearchError);
}

}  // namespace
}  // namespace tarvo::app::calibration
