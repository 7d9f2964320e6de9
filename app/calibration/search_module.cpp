// The search itself, on pagmo2 and NLopt, built as a module of its own that
// the command loads only when it calibrates: pagmo's start-up work (it fills
// tables of its algorithms as it is loaded) would otherwise lengthen every
// command, a sweep's included. pagmo evaluates a whole generation through a
// batch fitness evaluator (bfe), which here hands the generation to the
// Evaluator; NLopt's BOBYQA asks for one point at a time, each a generation
// of its own.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <nlopt.hpp>
#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/gaco.hpp>
#include <pagmo/algorithms/nsga2.hpp>
#include <pagmo/algorithms/pso_gen.hpp>
#include <pagmo/bfe.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/types.hpp>
#include <tbb/global_control.h>

#include "app/calibration/search_module.h"

namespace tarvo::app::calibration {

namespace {

// Hands an island's generations (or the polish's) to the evaluator and
// remembers the best point seen.
class Generations {
 public:
  Generations(Evaluator& evaluator, std::size_t objectives, GenerationId first)
      : evaluator_(evaluator), objectives_(objectives), next_(first) {}

  std::vector<std::vector<double>> evaluate(std::vector<std::vector<double>> points, bool polish) {
    Generation generation;
    generation.id = next_;
    ++next_.number;
    ++count_;
    generation.polish = polish;
    generation.points = std::move(points);
    std::vector<std::vector<double>> answers = evaluator_.evaluate(generation);
    if (answers.size() != generation.points.size()) throw SearchError("the evaluator answered another number of points");
    for (std::size_t i = 0; i < answers.size(); ++i) {
      if (answers[i].size() != objectives_) throw SearchError("the evaluator answered another number of objectives");
      for (double& value : answers[i])
        if (!std::isfinite(value)) value = std::numeric_limits<double>::max();
      remember(generation.points[i], answers[i]);
    }
    evaluations_ += static_cast<int>(answers.size());
    return answers;
  }

  SearchOutcome outcome() const { return {best_, best_objectives_, evaluations_, count_}; }
  const std::vector<double>& best() const { return best_; }
  int evaluations() const { return evaluations_; }

 private:
  void remember(const std::vector<double>& point, const std::vector<double>& objectives) {
    const double sum = objective_sum(objectives);
    if (!best_.empty() && !(sum < best_sum_)) return;
    best_ = point;
    best_objectives_ = objectives;
    best_sum_ = sum;
  }

  Evaluator& evaluator_;
  std::size_t objectives_;
  GenerationId next_;
  int count_ = 0;
  int evaluations_ = 0;
  std::vector<double> best_;
  std::vector<double> best_objectives_;
  double best_sum_ = 0;
};

// The problem as pagmo sees it: the box and the number of objectives. A
// single fitness call (which the algorithms used here do not make once a
// bfe is set) is a generation of one point.
struct BoxProblem {
  std::vector<double> lower, upper;
  std::size_t objectives = 1;
  Generations* generations = nullptr;

  pagmo::vector_double fitness(const pagmo::vector_double& x) const { return generations->evaluate({x}, false)[0]; }
  std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const { return {lower, upper}; }
  pagmo::vector_double::size_type get_nobj() const { return objectives; }
};

// pagmo's batch fitness evaluation: the decision vectors of a generation,
// laid end to end, in; their fitness vectors, laid end to end, out.
struct GenerationEvaluation {
  Generations* generations = nullptr;

  pagmo::vector_double operator()(const pagmo::problem& problem, const pagmo::vector_double& decisions) const {
    const std::size_t dimension = problem.get_nx();
    std::vector<std::vector<double>> points;
    for (std::size_t start = 0; start < decisions.size(); start += dimension)
      points.emplace_back(decisions.begin() + static_cast<std::ptrdiff_t>(start),
                          decisions.begin() + static_cast<std::ptrdiff_t>(start + dimension));
    pagmo::vector_double fitness;
    for (const std::vector<double>& answer : generations->evaluate(std::move(points), false))
      fitness.insert(fitness.end(), answer.begin(), answer.end());
    return fitness;
  }
};

// The seed of an island's population and algorithm: the first island's is
// the calibration's own.
unsigned island_seed(unsigned seed, int island) { return seed + 1000003u * static_cast<unsigned>(island); }

pagmo::algorithm global_algorithm(const SearchSettings& settings, const SearchPlan& plan, unsigned seed,
                                  const pagmo::bfe& batch) {
  const unsigned generations = static_cast<unsigned>(plan.generations);
  switch (settings.algorithm) {
    case Algorithm::pso_gen: {
      pagmo::pso_gen swarm(generations, 0.7298, 2.05, 2.05, 0.5, 5u, 2u, 4u, false, seed);
      swarm.set_bfe(batch);
      return pagmo::algorithm(swarm);
    }
    case Algorithm::gaco: {
      const unsigned kernel = static_cast<unsigned>(std::min(plan.population, 63));
      pagmo::gaco colony(generations, kernel, 1.0, 0., 0.01, 1u, 7u, 100000u, 100000u, 0., false, seed);
      colony.set_bfe(batch);
      return pagmo::algorithm(colony);
    }
    case Algorithm::nsga2: break;
  }
  const double mutation = 1.0 / static_cast<double>(settings.lower.size());
  pagmo::nsga2 genetic(generations, 0.95, 10., mutation, 50., seed);
  genetic.set_bfe(batch);
  return pagmo::algorithm(genetic);
}

// BOBYQA from start, one evaluation at a time, at most budget.
void polish_from(const SearchSettings& settings, int budget, std::vector<double> start, Generations& generations) {
  const std::size_t dimensions = settings.lower.size();
  nlopt::opt local(nlopt::LN_BOBYQA, static_cast<unsigned>(dimensions));
  local.set_lower_bounds(settings.lower);
  local.set_upper_bounds(settings.upper);
  std::vector<double> step(dimensions);
  for (std::size_t d = 0; d < dimensions; ++d) step[d] = 0.05 * (settings.upper[d] - settings.lower[d]);
  local.set_initial_step(step);
  local.set_maxeval(budget);
  local.set_xtol_rel(1e-10);
  // NLopt swallows what an objective throws; it is kept and thrown again.
  struct Call {
    Generations* generations;
    nlopt::opt* local;
    std::exception_ptr thrown;
    int left;
  } call{&generations, &local, nullptr, budget};
  local.set_min_objective(
      [](unsigned n, const double* x, double*, void* data) -> double {
        auto& call = *static_cast<Call*>(data);
        if (call.left <= 0) {
          call.local->force_stop();
          return std::numeric_limits<double>::max();
        }
        --call.left;
        try {
          return call.generations->evaluate({std::vector<double>(x, x + n)}, true)[0][0];
        } catch (...) {
          call.thrown = std::current_exception();
          call.local->force_stop();
          return std::numeric_limits<double>::max();
        }
      },
      &call);
  double value = 0;
  try {
    local.optimize(start, value);
  } catch (const nlopt::forced_stop&) {
  } catch (const nlopt::roundoff_limited&) {
  }
  if (call.thrown) std::rethrow_exception(call.thrown);
}

// pagmo checks a generation's vectors in parallel with TBB, whose worker
// threads would then live beside the evaluations; but a run of the best
// values is a child process forked from this one, and a fork while another
// thread holds a lock (of the allocator, say) leaves the child waiting on
// it for ever. The checks are cheap: TBB does them on the calling thread
// alone, for as long as the process lives (a limit lifted when the search
// ends would let TBB start its workers before that fork).
void limit_to_one_thread() {
  static const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
}

void run_island(const SearchSettings& settings, const SearchPlan& plan, int island, Evaluator& evaluator,
                SearchOutcome& outcome) {
  limit_to_one_thread();
  Generations generations(evaluator, settings.objectives, {island, 0});
  BoxProblem box{settings.lower, settings.upper, settings.objectives, &generations};
  const pagmo::problem problem(box);
  const pagmo::bfe batch(GenerationEvaluation{&generations});
  const unsigned seed = island_seed(settings.seed, island);
  pagmo::population population(problem, batch, static_cast<pagmo::population::size_type>(plan.population), seed);
  if (plan.generations > 0) global_algorithm(settings, plan, seed, batch).evolve(population);
  outcome = generations.outcome();
}

void run_polish(const SearchSettings& settings, const SearchPlan& plan, const std::vector<double>& start,
                Evaluator& evaluator, SearchOutcome& outcome) {
  limit_to_one_thread();
  Generations generations(evaluator, settings.objectives, {0, plan.generations + 1});
  polish_from(settings, plan.polish, start, generations);
  outcome = generations.outcome();
}

const SearchFunctions functions = {&run_island, &run_polish};

}  // namespace

}  // namespace tarvo::app::calibration

extern "C" __attribute__((visibility("default"))) const tarvo::app::calibration::SearchFunctions* tarvo_search_entry() {
  return &tarvo::app::calibration::functions;
}
