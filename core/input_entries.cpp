/*
 * Words an entry's limits for messages, as the text after "must be": two finite closed bounds
 * become a range, other bounds are named one by one.
 */
#include "core/input_entries.h"

#include <charconv>

namespace tarvo {
namespace {

std::string number(double value) {
  char text[32];
  // Writes the shortest digits that read back as the same double, so 0.1 stays "0.1" and 1.0
  // becomes "1".
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

}  // namespace

std::string describe(const Limits& limits) {
  constexpr double none = std::numeric_limits<double>::infinity();
  const bool low = limits.min > -none, high = limits.max < none;
  std::string text;
  if (low && high && !limits.min_open && !limits.max_open) {
    text = number(limits.min) + " to " + number(limits.max);
  } else {
    // An open minimum of 0 with a closed maximum of 5 gives "above 0 and at most 5".
    if (low) text = (limits.min_open ? "above " : "at least ") + number(limits.min);
    if (high) text += (text.empty() ? "" : " and ") + std::string(limits.max_open ? "below " : "at most ") + number(limits.max);
  }
  if (limits.nonzero) text += text.empty() ? "not 0" : " and not 0";
  return text.empty() ? "any number" : text;
}

}  // namespace tarvo
