// SHA-256 of a text, as `sha256sum` prints it (64 lower-case hex digits), for
// recording which base inputs a sweep ran on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::app::engine {

std::string sha256_hex(std::string_view data);

// The same, of a text given a piece at a time.
class Sha256 {
 public:
  Sha256();
  void add(std::string_view data);
  std::string hex();  // once all is added

 private:
  std::array<std::uint32_t, 8> state_;
  unsigned char block_[64] = {};
  std::size_t held_ = 0;       // bytes in block_
  std::uint64_t length_ = 0;   // bytes added
};

}  // namespace tarvo::app::engine
