// Between the command and the search module (search_module.cpp): the module
// is the only part of tarvo that links pagmo2 and NLopt, and the command
// loads it only to calibrate.
#pragma once

#include "app/calibration/search.h"

namespace tarvo::app::calibration {

// Runs the search of a plan made by plan_search; throws as search does.
using RunSearch = void (*)(const SearchSettings& settings, const SearchPlan& plan, Evaluator& evaluator,
                           SearchOutcome& outcome);

// The module's file, found as the helper programs are, and its one entry
// point, which gives the search.
inline constexpr const char* search_module_file = "libtarvo_search.so";
inline constexpr const char* search_module_entry = "tarvo_search_entry";

}  // namespace tarvo::app::calibration
