// Data blocks kept aside while a check reads input into them, and put back
// as they were when it ends, however it ends: a check leaves the state a
// later call depends on untouched.
#pragma once

#include <cstddef>
#include <memory>
#include <tuple>
#include <utility>

namespace tarvo {

template <class... Block>
class KeptBlocks {
 public:
  explicit KeptBlocks(Block&... blocks) : places_(&blocks...), copies_(std::make_unique<Block>(blocks)...) {}
  ~KeptBlocks() { put_back(std::index_sequence_for<Block...>{}); }
  KeptBlocks(const KeptBlocks&) = delete;
  KeptBlocks& operator=(const KeptBlocks&) = delete;

 private:
  template <std::size_t... i>
  void put_back(std::index_sequence<i...>) {
    ((*std::get<i>(places_) = *std::get<i>(copies_)), ...);
  }

  std::tuple<Block*...> places_;
  std::tuple<std::unique_ptr<Block>...> copies_;
};

}  // namespace tarvo
