// Reading a whole input file into memory before a model looks at it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

// The text of `name` in the working directory, or nothing when it cannot be
// opened or read.
std::optional<std::string> read_text_file(std::string_view name);

}  // namespace tarvo
