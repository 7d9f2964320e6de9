// The search for the parameter values that fit best, on pagmo2's
// population-based algorithms and NLopt's BOBYQA, behind a small interface:
// the search hands out generations, batches of points to evaluate at once,
// and gets one objective vector per point back.
//
// Given its settings and the objective values it is given back, the search
// is deterministic: the same seed and the same answers give the same
// generations, bit for bit. That is what resuming rests on: a resumed
// calibration drives the search again from the start and answers the
// generations already evaluated from the store, so no algorithm state needs
// to be saved beyond the points of each generation.
#pragma once

#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::app::calibration {

enum class Algorithm {
  pso_gen,  // particle swarm, a generation of the whole swarm at a time (the default)
  gaco,     // extended ant colony, a generation of the whole colony at a time
  nsga2,    // non-dominated sorting genetic algorithm, for several objectives
};
std::string_view algorithm_name(Algorithm algorithm);
std::optional<Algorithm> algorithm_named(std::string_view name);
bool is_multi_objective(Algorithm algorithm);

struct SearchSettings {
  Algorithm algorithm = Algorithm::pso_gen;
  std::vector<double> lower, upper;  // the box searched (log10 of the value for log-scale parameters)
  std::size_t objectives = 1;
  int budget = 1000;                 // the most evaluations, polish included
  unsigned seed = 1;
  int population = 0;                // points per generation of an island; 0: the default for the box
  bool polish = false;               // spend a fifth of the budget on BOBYQA from the best point
  int islands = 1;                   // populations evolving apart, each from a seed of its own
};

inline constexpr int most_islands = 64;
// The default number of islands for a budget: one per 500 runs, at most six,
// so that each island has generations enough for its own search, and a
// large calibration enough islands that one island's runs keep the
// processors busy while another scores its generation and makes the next.
int default_islands(int budget);

// Settings the search cannot work with, with the reason.
struct SearchError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// How the budget is spent: on each island, a first generation of
// population points, then generations more of the same size; then at most
// polish single evaluations.
struct SearchPlan {
  int islands = 1;
  int population = 0;
  int generations = 0;
  int polish = 0;
  int most_runs() const { return islands * population * (generations + 1) + polish; }
};
// Throws SearchError.
SearchPlan plan_search(const SearchSettings& settings);

// Which generation: of which island, and its number there (from 0). The
// polish follows the first island's generations.
struct GenerationId {
  int island = 0;
  int number = 0;
  auto operator<=>(const GenerationId&) const = default;
};

struct Generation {
  GenerationId id;
  bool polish = false;  // a point of the local polish
  std::vector<std::vector<double>> points;
};

class Evaluator {
 public:
  virtual ~Evaluator() = default;
  // One objective vector per point, in order; a failed evaluation answers
  // the worst value. May throw to stop the search (an interruption). The
  // islands of a search run together call it from threads of their own.
  virtual std::vector<std::vector<double>> evaluate(const Generation& generation) = 0;
};

// What decides the best point: the sum of its objectives.
inline double objective_sum(const std::vector<double>& objectives) {
  double sum = 0;
  for (const double value : objectives) sum += value;
  return sum;
}

struct SearchOutcome {
  std::vector<double> best;             // the point with the smallest sum of objectives, the first of equals
  std::vector<double> best_objectives;
  int evaluations = 0;
  int generations = 0;
};

// Runs the searches of the islands: one after another, or at once (each
// on a thread of its own, as the experiment engine's serve does).
using RunTogether = std::function<void(const std::vector<std::function<void()>>& searches)>;
void one_after_another(const std::vector<std::function<void()>>& searches);

// The islands' searches, then the polish from the best point of them all
// (the first island's of equals). Throws SearchError, and whatever the
// evaluator throws.
SearchOutcome search(const SearchSettings& settings, Evaluator& evaluator,
                     const RunTogether& together = one_after_another);
// Looks for the search (a module of its own, loaded by the first search)
// ahead of search, so that a missing one stops a calibration before
// anything is made. Throws SearchError.
void find_search();

// Where a calibration keeps its generations: each is stored before it is
// evaluated, and evaluated (what is missing of it run, every point scored)
// on request, so that a search cut off at any moment can be resumed.
// Used from the islands' threads at once.
class GenerationStore {
 public:
  using Points = std::vector<std::vector<double>>;
  virtual ~GenerationStore() = default;
  // The points of the generations stored so far, exactly as they were
  // appended.
  virtual std::map<GenerationId, Points> stored() const = 0;
  // Stores a new generation (the next of its island).
  virtual void append(const Generation& generation) = 0;
  // The objectives of the points of the stored generation, evaluating
  // whatever of it has not been yet.
  virtual std::vector<std::vector<double>> evaluate(const GenerationId& id) = 0;
};

// Drives a store: a generation already stored is checked against the
// stored points (bit for bit: the same seed and answers must give the same
// points) and evaluated from the store; a new one is stored, then evaluated.
class ResumingEvaluator : public Evaluator {
 public:
  explicit ResumingEvaluator(GenerationStore& store);
  std::vector<std::vector<double>> evaluate(const Generation& generation) override;
  int resumed() const { return static_cast<int>(stored_.size()); }  // generations found stored

 private:
  GenerationStore& store_;
  std::map<GenerationId, GenerationStore::Points> stored_;  // read only once made
};

// A point's coordinates as exact text ("%a" for each, comma-joined) and back,
// to store a generation's points with its batch.
std::string exact_text(const std::vector<double>& point);
std::vector<double> from_exact_text(std::string_view text);

}  // namespace tarvo::app::calibration
