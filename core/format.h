// Number formatting for result files: the printf conversions %d, %s, %W.Pf and
// %W.Pe, with every e-conversion carrying a sign and three exponent digits
// (1.00e+001), widths as minimum widths, infinities and NaNs as C writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarvo {

// One argument of a format: an integer, a real (float arguments are widened to
// double, as C does) or a text.
struct FormatArg {
  enum class Kind { integer, real, text };
  Kind kind;
  long long integer = 0;
  double real = 0;
  std::string_view text;

  FormatArg(int v) : kind(Kind::integer), integer(v) {}
  FormatArg(long v) : kind(Kind::integer), integer(v) {}
  FormatArg(long long v) : kind(Kind::integer), integer(v) {}
  FormatArg(unsigned v) : kind(Kind::integer), integer(v) {}
  FormatArg(float v) : kind(Kind::real), real(v) {}
  FormatArg(double v) : kind(Kind::real), real(v) {}
  FormatArg(std::string_view v) : kind(Kind::text), text(v) {}
  FormatArg(const char* v) : kind(Kind::text), text(v) {}
  FormatArg(const std::string& v) : kind(Kind::text), text(v) {}
};

// Appends formatted text to a caller's fixed buffer; never allocates. Text
// that does not fit is dropped and `overflowed` is set.
class TextSink {
 public:
  TextSink(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  // Appends `format` with its conversions filled from `args`, in order.
  // Conversions: %d (with width and '-' flag), %s, %W.Pf, %W.Pe, %%.
  void print(std::string_view format, std::initializer_list<FormatArg> args);

  void put_text(std::string_view text, int width = 0, bool left = false);
  void put_integer(long long value, int width = 0, bool left = false);
  void put_fixed(double value, int width, int precision, bool left = false);
  void put_exponent(double value, int width, int precision, bool left = false);

  std::string_view view() const { return {buffer_, size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  bool overflowed() const { return overflowed_; }

 private:
  void append(std::string_view text, int width, bool left);
  // `text` points into a scratch buffer at least 32 bytes long.
  void append_converted(const char* text, std::size_t length, int width, bool left);

  char* buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

// A formatted string, for tests and for the few places outside a run.
std::string format(std::string_view format, std::initializer_list<FormatArg> args);

// A result file written through a fixed buffer. Creating it truncates (or, in
// append mode, extends) the file; a failure to open, write or close raises
// OutputError naming the file.
class ResultFile {
 public:
  // truncate and append write the file itself. replace writes a file of the
  // name with ".partial" appended beside it (beside the file a link points
  // to), which commit() renames over the file: until then, and for good when
  // a write fails, the earlier results stay as they were. A file that is no
  // regular file (a device) has no results to keep and is written itself.
  enum class Mode { truncate, append, replace };
  // `name` must outlive the file (the models pass their fixed names); keeping
  // it as given means writing a row allocates nothing.
  ResultFile(const char* name, Mode mode);
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;
  ~ResultFile();  // closes without raising; an uncommitted replacement is removed

  void print(std::string_view format, std::initializer_list<FormatArg> args);
  void put(std::string_view text);
  void flush();
  // Flushes and closes; returns 0, or raises OutputError when the close failed.
  int close();
  // After close(): puts the replacement in place of the file (nothing to do
  // for the other modes). Raises OutputError when it cannot.
  void commit();

  const char* name() const { return name_; }

 private:
  void open_replacement();

  const char* name_;
  std::FILE* file_ = nullptr;
  std::string target_;       // the file a replacement is renamed over
  std::string replacement_;  // the replacement being written, empty for the other modes
  static constexpr std::size_t capacity = 16384;
  char buffer_[capacity];
  TextSink sink_{buffer_, capacity};
};

}  // namespace tarvo
