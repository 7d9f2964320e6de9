// SHA-256 of a text, as `sha256sum` prints it (64 lower-case hex digits), for
// recording which base inputs a sweep ran on.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::app::engine {

std::string sha256_hex(std::string_view data);

}  // namespace tarvo::app::engine
