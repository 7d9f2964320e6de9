// A file the command writes: written beside its target and renamed over it
// only when the whole of it is written, so that a failure (a full disk, a
// corrupt source, an interrupted command) leaves the earlier file as it was.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarvo::app {

class ReplacingFile {
 public:
  // Opens a file beside target (beside the file it points to, for a link).
  // A target that exists and is not a regular file (a device such as
  // /dev/null) is written in place; a named pipe is refused, since it would
  // hold the command until some process reads it.
  explicit ReplacingFile(const std::string& target);
  ~ReplacingFile();  // an uncommitted file is removed; the target is untouched
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool ok() const { return stream_ != nullptr; }
  std::FILE* stream() { return stream_; }
  // Why the file could not be opened or put in place ("cannot write PATH:
  // reason").
  const std::string& error() const { return error_; }

  bool write(std::string_view text);
  // Writes out what is buffered and renames the file over the target;
  // false (and error()) when any write failed.
  bool commit();

 private:
  void fail(const std::string& path, int error);

  std::string target_;     // where the file ends up
  std::string temporary_;  // empty when written in place
  std::FILE* stream_ = nullptr;
  std::string error_;
};

}  // namespace tarvo::app
