// Reading a whole input file into memory before a model looks at it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

// Input files are small by nature (the largest bundled one has a few
// kilobytes); a larger file is refused rather than read into memory.
inline constexpr std::size_t input_size_limit = std::size_t{64} << 20;  // 64 MiB

// The text of `name` in the working directory, or nothing when no file of
// that name exists. Raises InputError naming the file when it is not a
// regular file (a FIFO would block the call for ever, a device such as
// /dev/zero never ends), when it is larger than input_size_limit, or when it
// cannot be opened or read; OutOfMemory naming it when memory runs out.
std::optional<std::string> read_text_file(std::string_view name);

}  // namespace tarvo
