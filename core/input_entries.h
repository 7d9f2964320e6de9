// How a model describes the entries of its input files: one table per model,
// in the model's folder, that its reader checks against and that the
// command's registry takes names, kinds and limits from. The registry adds
// only what a person reads (unit, description, the range that makes sense).
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace tarvo {

enum class ValueKind { real, integer, text };

// The values the model accepts for an entry: outside them its reader refuses
// the input. Bounds are inclusive unless open; an infinite bound is none;
// nonzero refuses 0 as well (a divisor).
struct Limits {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool min_open = false;
  bool max_open = false;
  bool nonzero = false;

  constexpr bool contains(double value) const {
    if (value != value) return false;  // not a number
    if (min_open ? !(value > min) : !(value >= min)) return false;
    if (max_open ? !(value < max) : !(value <= max)) return false;
    return !(nonzero && value == 0);
  }
};

constexpr Limits no_limits() { return {}; }
constexpr Limits limits_above(double low) { return {low, std::numeric_limits<double>::infinity(), true}; }
constexpr Limits limits_at_least(double low) { return {low}; }
constexpr Limits limits_at_most(double high) { return {-std::numeric_limits<double>::infinity(), high}; }
constexpr Limits limits_between(double low, double high) { return {low, high}; }
constexpr Limits limits_nonzero() {
  Limits limits;
  limits.nonzero = true;
  return limits;
}


// The limits as a message states them: "above 0", "at least 1", "1 to 10",
// "not 0".
std::string describe(const Limits& limits);

// One entry family of a model's input files, as the model's reader takes it.
struct EntryDescription {
  std::string_view name;        // the family, with index placeholders: "dbh_max[species]"
  std::string_view file;        // the input file it stands in
  ValueKind kind;
  Limits limits = {};           // what the reader accepts
  std::size_t text_limit = 0;   // a text: the most characters the model keeps (0: its field's width)
  bool shapes_file = false;     // a count: how many entries follow depends on it
};

// A table of entries made of two parts, the first one's lines first (the
// entries of a header that several models share, then a model's own).
template <std::size_t first, std::size_t second>
constexpr std::array<EntryDescription, first + second> joined_entries(const std::array<EntryDescription, first>& a,
                                                                       const std::array<EntryDescription, second>& b) {
  std::array<EntryDescription, first + second> all{};
  for (std::size_t i = 0; i < first; ++i) all[i] = a[i];
  for (std::size_t i = 0; i < second; ++i) all[first + i] = b[i];
  return all;
}

// "dbh_max[species]" -> "dbh_max".
constexpr std::string_view entry_family(std::string_view name) { return name.substr(0, name.find('[')); }

// Whether the table has the family ("dbh_max" or "dbh_max[species]").
// (No pointer is compared with null here: sanitizer builds cannot evaluate
// that at compile time.)
constexpr bool has_entry(std::span<const EntryDescription> entries, std::string_view family) {
  for (const EntryDescription& entry : entries)
    if (entry_family(entry.name) == entry_family(family)) return true;
  return false;
}

// The family's description, which the table must hold (a compile-time error
// when it does not, in a constant expression).
constexpr const EntryDescription& entry_named(std::span<const EntryDescription> entries, std::string_view family) {
  for (const EntryDescription& entry : entries)
    if (entry_family(entry.name) == entry_family(family)) return entry;
  throw "no such entry in the model's table";
}

// The limits of a family that the table must hold.
constexpr const Limits& limits_of(std::span<const EntryDescription> entries, std::string_view family) {
  return entry_named(entries, family).limits;
}

}  // namespace tarvo
