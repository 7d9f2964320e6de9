// Between the command and the search module (search_module.cpp): the module
// is the only part of tarvo that links pagmo2 and NLopt, and the command
// loads it only to calibrate.
#pragma once

#include "app/calibration/search.h"

namespace tarvo::app::calibration {

// What the module does, for a plan made by plan_search; each throws as
// search does. island: the search of one island, its generations numbered
// from 0. polish: BOBYQA from start, its generations numbered on from the
// first island's.
struct SearchFunctions {
  void (*island)(const SearchSettings& settings, const SearchPlan& plan, int island, Evaluator& evaluator,
                 SearchOutcome& outcome);
  void (*polish)(const SearchSettings& settings, const SearchPlan& plan, const std::vector<double>& start,
                 Evaluator& evaluator, SearchOutcome& outcome);
};

// The module's file, found as the helper programs are, and its one entry
// point, which gives the search's functions.
inline constexpr const char* search_module_file = "libtarvo_search.so";
inline constexpr const char* search_module_entry = "tarvo_search_entry";

}  // namespace tarvo::app::calibration
