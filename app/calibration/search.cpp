// How a search spends its budget, resuming one, and the search loaded from
// its module (search_module.cpp, on pagmo2 and NLopt).
#include "app/calibration/search.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/calibration/search_module.h"
#include "app/host/locations.h"

namespace tarvo::app::calibration {

namespace {

// Ten points a parameter for a lone population; half as many for each of
// several islands, which search together.
int default_population(const SearchSettings& settings) {
  const int dimensions = static_cast<int>(settings.lower.size());
  // With several islands, 3 parameters give 15 points and 6 give 25, since 30 is over the top of
  // the clamp. A lone population of 1 parameter gives 20, because 10 is under the bottom.
  if (settings.islands > 1) return std::clamp(5 * dimensions, 10, 25);
  return std::clamp(10 * dimensions, 20, 50);
}

// The module's search, loaded the first time a search runs and kept.
const SearchFunctions& loaded_search() {
  // Kept without a lock: search() calls this on its own thread before it hands the islands to
  // together, so their threads do not come through here. It is set only after every check has
  // passed, so a call that throws leaves it null and the next one tries again.
  static const SearchFunctions* loaded = nullptr;
  if (loaded != nullptr) return *loaded;
  const std::string path = helper_program(search_module_file);
  if (path.empty())
    throw SearchError("the search module " + std::string(search_module_file) +
                      " is missing (looked beside the program, in <prefix>/libexec/tarvo and in the build tree)");
  // RTLD_NOW resolves the module's symbols here, so an unresolved function fails at loading and
  // not halfway through a search. The handle is not closed, because the functions returned live in
  // the module.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) throw SearchError("cannot load the search module " + path + ": " + ::dlerror());
  auto* entry = reinterpret_cast<const SearchFunctions* (*)()>(::dlsym(module, search_module_entry));
  if (entry == nullptr) throw SearchError("the search module " + path + " has no " + search_module_entry);
  loaded = entry();
  return *loaded;
}

// Adds what a search of the same calibration did to what others did: the
// best point stays the earlier one's unless the later's is strictly better.
void add_outcome(SearchOutcome& all, const SearchOutcome& more) {
  // An empty best marks an outcome without points. Its objectives would sum to 0 and could beat
  // real ones, so emptiness is tested on both sides before the sums are compared.
  if (!more.best.empty() &&
      (all.best.empty() || objective_sum(more.best_objectives) < objective_sum(all.best_objectives))) {
    all.best = more.best;
    all.best_objectives = more.best_objectives;
  }
  all.evaluations += more.evaluations;
  all.generations += more.generations;
}

}  // namespace

std::string_view algorithm_name(Algorithm algorithm) {
  switch (algorithm) {
    case Algorithm::pso_gen: return "pso_gen";
    case Algorithm::gaco: return "gaco";
    case Algorithm::nsga2: break;
  }
  return "nsga2";
}

std::optional<Algorithm> algorithm_named(std::string_view name) {
  // Names are compared through algorithm_name, so the spellings stand in one place. A new
  // algorithm must also join this list, or its name will not be recognised.
  for (const Algorithm algorithm : {Algorithm::pso_gen, Algorithm::gaco, Algorithm::nsga2})
    if (algorithm_name(algorithm) == name) return algorithm;
  return std::nullopt;
}

bool is_multi_objective(Algorithm algorithm) { return algorithm == Algorithm::nsga2; }

// Integer division, then the clamp: 499 runs give 0, raised to 1; 1000 give 2; 3000 and more give
// 6.
int default_islands(int budget) { return std::clamp(budget / 500, 1, 6); }

// Takes the polish off the budget, shares the rest among the islands and cuts each share into
// generations. With 1000 runs, 2 islands, 3 parameters and no polish, each island has 500 runs, a
// population of 15 and 500 / 15 - 1 = 32 generations after the first: 2 * 15 * 33 = 990 runs at
// most.
SearchPlan plan_search(const SearchSettings& settings) {
  if (settings.lower.empty() || settings.lower.size() != settings.upper.size())
    throw SearchError("nothing to search: no parameter ranges");
  // The comparison is negated so that a NaN end, which compares false with everything, is refused
  // too.
  for (std::size_t d = 0; d < settings.lower.size(); ++d)
    if (!(settings.lower[d] < settings.upper[d]) || !std::isfinite(settings.lower[d]) ||
        !std::isfinite(settings.upper[d]))
      throw SearchError("a range's low end must lie below its high end");
  if (is_multi_objective(settings.algorithm) != (settings.objectives > 1))
    throw SearchError(settings.objectives > 1
                          ? "several objectives need a multi-objective algorithm (nsga2)"
                          : std::string(algorithm_name(settings.algorithm)) + " needs two or more objectives");
  if (settings.polish && settings.objectives > 1) throw SearchError("--polish needs a single objective");
  if (settings.budget < 1) throw SearchError("the budget must allow one run or more");
  if (settings.islands < 1 || settings.islands > most_islands)
    throw SearchError("the number of islands must lie between 1 and " + std::to_string(most_islands));
  SearchPlan plan;
  plan.islands = settings.islands;
  const int dimensions = static_cast<int>(settings.lower.size());
  // BOBYQA's first model of the objective takes 2n + 1 points.
  plan.polish = settings.polish ? settings.budget / 5 : 0;
  // With 3 parameters the polish needs 8 runs, a fifth of 40, which is the 10 * 3 + 10 of the
  // message; a budget of 39 leaves 7 and is refused.
  if (settings.polish && plan.polish < 2 * dimensions + 2)
    throw SearchError("a budget of " + std::to_string(settings.budget) + " leaves too few runs to polish " +
                      std::to_string(dimensions) + " parameters (at least " + std::to_string(10 * dimensions + 10) +
                      " runs)");
  // Each island gets an equal share of what the polish leaves.
  const int global = (settings.budget - plan.polish) / plan.islands;
  plan.population = settings.population > 0 ? settings.population : default_population(settings);
  // A population larger than the island's share is cut to it, so that the first generation fits: a
  // share of 12 turns 15 points into 12, with no generations after it.
  plan.population = std::min(plan.population, global);
  // nsga2 breeds pairs of pairs: its population is a multiple of 4, 8 or more.
  if (settings.algorithm == Algorithm::nsga2) plan.population -= plan.population % 4;
  const int smallest = settings.algorithm == Algorithm::nsga2 ? 8 : 2;
  // This also stops a share of 0, when there are more islands than runs, before the division
  // below.
  if (plan.population < smallest)
    throw SearchError("a budget of " + std::to_string(settings.budget) + " runs is too small for " +
                      std::string(algorithm_name(settings.algorithm)) + " (at least " + std::to_string(smallest) +
                      " per generation" +
                      (plan.islands > 1 ? " of each of " + std::to_string(plan.islands) + " islands" : "") + ")");
  // One is taken off for the first generation, which the population itself makes. Runs left over
  // by the division are not spent.
  plan.generations = global / plan.population - 1;
  return plan;
}

void find_search() {
  if (helper_program(search_module_file).empty()) loaded_search();  // says where it looked
}

void one_after_another(const std::vector<std::function<void()>>& searches) {
  for (const std::function<void()>& search : searches) search();
}

SearchOutcome search(const SearchSettings& settings, Evaluator& evaluator, const RunTogether& together) {
  const SearchPlan plan = plan_search(settings);
  const SearchFunctions& module = loaded_search();
  // One slot per island, made up front and not resized, so islands running at once write their
  // outcomes without a lock.
  std::vector<SearchOutcome> islands(static_cast<std::size_t>(plan.islands));
  std::vector<std::function<void()>> searches;
  for (int island = 0; island < plan.islands; ++island)
    searches.emplace_back([&, island] {
      // The island number is captured by value because the loop changes it. The rest is captured
      // by reference, so together must not return before every search has ended.
      module.island(settings, plan, island, evaluator, islands[static_cast<std::size_t>(island)]);
    });
  together(searches);
  SearchOutcome outcome;
  // Added in island order, not in the order they finished, so that ties go the same way on every
  // run.
  for (const SearchOutcome& island : islands) add_outcome(outcome, island);
  if (plan.polish > 0) {
    SearchOutcome polished;
    module.polish(settings, plan, outcome.best, evaluator, polished);
    // A polish that finds nothing strictly better leaves the best point alone and only adds to the
    // counts.
    add_outcome(outcome, polished);
  }
  return outcome;
}

// The stored generations are read once, here. Those appended later are not added to the copy, so
// resumed() counts only earlier ones and the islands' threads can look in it without a lock.
ResumingEvaluator::ResumingEvaluator(GenerationStore& store) : store_(store), stored_(store.stored()) {}

std::vector<std::vector<double>> ResumingEvaluator::evaluate(const Generation& generation) {
  const auto found = stored_.find(generation.id);
  if (found != stored_.end()) {
    if (found->second != generation.points)
      throw SearchError("generation " + std::to_string(generation.id.number) +
                        (generation.id.island > 0 ? " of island " + std::to_string(generation.id.island) : "") +
                        " of the stored calibration holds other points than this search makes: it was made "
                        "by another version of the search");
  } else {
    // Stored ahead of its evaluation, so an interruption in between leaves a generation that the
    // next start finds and finishes.
    store_.append(generation);
  }
  return store_.evaluate(generation.id);
}

std::string exact_text(const std::vector<double>& point) {
  std::string text;
  for (const double value : point) {
    char field[40];
    // Hexadecimal floating point loses no bits, which the exact comparison on resuming needs: 0.5
    // is written 0x1p-1.
    std::snprintf(field, sizeof field, "%a", value);
    if (!text.empty()) text += ',';
    text += field;
  }
  return text;
}

std::vector<double> from_exact_text(std::string_view text) {
  std::vector<double> point;
  std::size_t start = 0;
  while (start < text.size()) {
    // Without another comma, find gives npos and min turns it into the end of the text, so the
    // last field is read like the others. Empty text gives an empty point.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string field(text.substr(start, comma - start));
    point.push_back(std::strtod(field.c_str(), nullptr));
    start = comma + 1;
  }
  return point;
}

}  // namespace tarvo::app::calibration
