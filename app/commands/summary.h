// The short report that `tarvo run` prints after a call: what the result
// files hold, in the file's own digits.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/host/catalogue.h"

namespace tarvo::app {

// Reads model's result files in dir and describes them; throws
// ResultFileError when a file is missing or not laid out as expected. The
// files are read a line at a time: memory does not grow with their size.
void summarise_results(const ModelInfo& model, const std::string& dir, std::ostream& text);
std::string summarise_results(const ModelInfo& model, const std::string& dir);

// One line for each column of model's result files in dir that holds NaN or
// an infinity: the file, the column and where it first does. The model
// computes what its equations give; a run that reaches undefined arithmetic
// must not pass for a plain success. Throws ResultFileError as above.
std::vector<std::string> non_finite_warnings(const ModelInfo& model, const std::string& dir);

}  // namespace tarvo::app
