// Fixed-column record input: Fortran-style descriptor lists ("(a17,f17.0)",
// "(16F7.3)", "(a72,10(/i5))") walked over the records of a text file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace tarvo {

// One read target: a 32-bit integer, a single-precision real or a text field
// of fixed length, or `count` of them spaced `stride` elements apart (a row of
// a matrix stored first index fastest is a strided run).
struct Target {
  enum class Kind { integer, real, text };
  Kind kind;
  void* first;
  int count = 1;
  int stride = 1;        // in elements
  int text_length = 0;   // for text targets: characters per element

  Target(std::int32_t& value) : kind(Kind::integer), first(&value) {}
  Target(float& value) : kind(Kind::real), first(&value) {}
  Target(std::span<std::int32_t> values)
      : kind(Kind::integer), first(values.data()), count(static_cast<int>(values.size())) {}
  Target(std::span<float> values)
      : kind(Kind::real), first(values.data()), count(static_cast<int>(values.size())) {}

  // `count` integers or reals starting at `first`, `stride` elements apart.
  static Target strided(std::int32_t* first, int count, int stride);
  static Target strided(float* first, int count, int stride);
  // A text variable of `length` characters (blank padded, not terminated).
  static Target text(char* first, int length);

 private:
  Target(Kind kind, void* first, int count, int stride, int text_length)
      : kind(kind), first(first), count(count), stride(stride), text_length(text_length) {}
};

// How a file is opened: "old" requires it to exist; without a status a
// missing file is created empty (and the first read meets its end).
enum class OpenStatus { none, old };

// An input file read record by record. Holds the whole text; reads never
// allocate. Errors are raised as InputError naming the file, record and column.
class RecordFile {
 public:
  // Reads `name` (trailing blanks removed) from the working directory.
  static RecordFile open(std::string_view name, OpenStatus status);
  // As open, but a missing file opened without a status is read as an empty
  // one instead of being created: a check touches no file.
  static RecordFile open_to_check(std::string_view name, OpenStatus status);
  // A file whose text is already in memory (tests, fuzzers).
  RecordFile(std::string name, std::string text);

  // One read statement: starts at column 1 of the next record and fills the
  // targets in order as the descriptor list says.
  void read(std::string_view format, std::initializer_list<Target> targets);
  void read(std::string_view format, std::span<const Target> targets);

  const std::string& name() const { return name_; }
  // A check that reports every fault reads on past a malformed number: with
  // faults given, such a field reads as 0 and its error is kept there
  // instead of raised. Null (the default) raises it.
  void keep_field_faults(std::vector<InputError>* faults) { faults_ = faults; }
  // A value the model refuses that leaves the rest of the file readable (a
  // class beyond its table, a lag too long): raised, or, when the file keeps
  // faults, kept like a malformed number, and the reader goes on.
  void refuse(InputError error) const;
  // Number of records consumed so far (the last one read from, 1-based).
  int record_number() const { return record_; }
  // The current record of the last read, without its line end.
  std::string_view current_record() const;

 private:
  bool next_record();  // false at end of file

  std::string name_;
  std::string text_;
  std::size_t next_offset_ = 0;  // where the record after the current one starts
  std::size_t record_begin_ = 0;
  std::size_t record_end_ = 0;
  int record_ = 0;
  bool have_record_ = false;
  int pending_records_ = 0;  // records a slash has passed over but no field has read yet
  std::vector<InputError>* faults_ = nullptr;
};

// Field conversions, exposed for tests. `record` and `column` only label errors.
std::int32_t convert_integer_field(std::string_view field, const std::string& file, int record, int column);
float convert_real_field(std::string_view field, int implied_decimals, const std::string& file, int record, int column);

}  // namespace tarvo
