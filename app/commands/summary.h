// The short report that `tarvo run` prints after a call: what the result
// files hold, in the file's own digits.
#pragma once

#include <string>

#include "app/host/catalogue.h"

namespace tarvo::app {

// Reads model's result files in dir and describes them; throws
// ResultFileError when a file is missing or not laid out as expected.
std::string summarise_results(const ModelInfo& model, const std::string& dir);

}  // namespace tarvo::app
