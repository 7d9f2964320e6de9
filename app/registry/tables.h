// Inside the registry: what each model's table provides, and the tools with
// which a model's layout finds its entries in the text of its input files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/registry/registry.h"
#include "core/tokens.h"

namespace tarvo::app::registry::detail {

// Range shorthands for the tables.
inline Range any() { return {}; }
inline Range between(double low, double high) { return {low, high}; }
inline Range at_least(double low) { return {low, std::nullopt}; }
inline Range above(double low) { return {low, std::nullopt, true}; }
inline Range fraction() { return between(0, 1); }

// What the registry adds to a line of the model's table of entries.
struct UserLine {
  const char* name;  // the model's name of the family, in the model's order
  const char* unit;
  Range range;       // what makes sense
  const char* description;
};

// The model's entries with the registry's lines joined to them, line by line
// in the same order; a line that does not match the model's is a fault of
// the program (std::logic_error).
std::vector<InputSpec> joined_specs(std::span<const EntryDescription> model, std::span<const UserLine> lines);

// The model's limits written as a range ("0 to 20", "> 0").
Range range_of(const Limits& limits);

// Each model's part of the registry.
struct ModelTables {
  std::span<const InputSpec> inputs;
  std::span<const ResultSpec> results;
  // Finds the entries in the model's input files.
  void (*lay_out)(const InputFiles& files, Layout& layout);
  // Faults that involve several entries (a lag longer than the model holds);
  // may be null.
  void (*cross_check)(const Layout& layout, std::vector<Problem>& problems);
};

const ModelTables& semi_tables();
const ModelTables& forsucc_tables();
const ModelTables& river_tables();
const ModelTables& cerio_tables();
const ModelTables& morva_tables();
const ModelTables& tables_of(const ModelInfo& model);

// The table line of a family name ("probability" finds "probability[from,to]").
const InputSpec& spec_named(std::span<const InputSpec> specs, std::string_view family);
// "probability" with {1, 2}: "probability[1,2]".
std::string indexed(std::string_view family, std::initializer_list<int> indices);
std::string family_of(std::string_view name);  // "probability[1,2]" -> "probability"

// Line structure of a text: where each record begins and ends (without its
// line end; LF, CR LF and CR all end a record).
struct Lines {
  explicit Lines(std::string_view text);
  std::size_t count() const { return begin.size(); }
  std::string_view record(int number) const;  // 1-based
  int line_at(std::size_t offset) const;      // 1-based line holding offset
  std::string_view text;
  std::vector<std::size_t> begin, end;
};

// A fixed-column input file as a layout walks it.
class FixedFile {
 public:
  FixedFile(const InputFiles& files, std::string name, std::span<const InputSpec> specs, Layout& layout);
  bool present() const { return text_ != nullptr; }
  const std::string& name() const { return name_; }
  int records() const { return static_cast<int>(lines_.count()); }
  // Reports a missing record once (the first needed past the end) and
  // returns false; true when the record exists.
  bool need(int record, std::string_view what);
  // Adds the entry `name` of the family's spec, standing in record, columns
  // first .. first + width - 1.
  void add(std::string_view family, std::string name, int record, int first, int width, int decimals = 0);
  // Reads an integer count the layout depends on (as the model reads it) and
  // checks it against its spec's range; nothing, with the fault reported, when
  // it is not usable.
  std::optional<int> count(std::string_view family, std::string name, int record, int first, int width);
  bool ended() const { return ended_; }

 private:
  const std::string* text_ = nullptr;
  std::string name_;
  std::span<const InputSpec> specs_;
  Layout& layout_;
  Lines lines_;
  bool ended_ = false;
};

// A label/value token file as a layout walks it, with the token reader the
// models use.
class TokenFile {
 public:
  TokenFile(const InputFiles& files, std::string name, std::span<const InputSpec> specs, Layout& layout);
  bool present() const { return text_ != nullptr; }
  // Reads the next label/value pair as the entry `name` of the family; false
  // at the end of the file (reported once).
  bool pair(std::string_view family, std::string name);
  // A pair whose value the model reads and ignores.
  bool ignored_pair();
  // The last pair's value as an integer count the layout depends on.
  std::optional<int> count_of_last();
  bool ended() const { return ended_; }

 private:
  bool next(std::string_view what, bool subtitle, std::size_t& offset, std::size_t& length);

  const std::string* text_ = nullptr;
  std::string name_;
  std::span<const InputSpec> specs_;
  Layout& layout_;
  Lines lines_;
  std::optional<TokenReader> reader_;
  int pairs_ = 0;
  bool ended_ = false;
};

// The entry's value read as the model reads it; nothing when it is not a number.
std::optional<double> number_of(const InputEntry* entry);

// Whether a whole token reads as a number of the kind with the models' token
// reader, and why not.
NumberRead read_token_number(std::string_view token, Kind kind, double* value = nullptr);
bool token_is_number(std::string_view token, Kind kind, double* value = nullptr);

}  // namespace tarvo::app::registry::detail
