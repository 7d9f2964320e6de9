#include "core/input_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "core/error.h"

namespace tarvo {
namespace {

// What a file that is not a regular one is, for the message.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

[[noreturn]] void refuse_kind(const std::string& path, mode_t mode) {
  throw InputError(path, std::string("is ") + kind_of(mode) +
                             ", not a regular file: an input is read only from a regular file");
}

[[noreturn]] void refuse_size(const std::string& path) {
  throw InputError(path, "is larger than 64 MiB, the most an input file may hold");
}

[[noreturn]] void refuse_unreadable(const std::string& path, const char* what) {
  throw InputError(path, std::string(what) + ": " + std::strerror(errno));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads the whole file, at most one byte beyond the limit (a file may grow
// while it is read, or say nothing of its size).
std::string read_all(const std::string& path, int fd, off_t size_hint) {
  std::string text;
  text.reserve(static_cast<std::size_t>(size_hint));
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      refuse_unreadable(path, "cannot be read");
    }
    text.append(chunk, static_cast<std::size_t>(got));
    if (text.size() > input_size_limit) refuse_size(path);
  }
  return text;
}

}  // namespace

std::optional<std::string> read_text_file(std::string_view name) {
  return working_on(name, [&]() -> std::optional<std::string> {
    const std::string path(name);
    // Looked at before opening, since opening a FIFO or a device may block
    // or act on the device; and again after, in case it was replaced.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
      if (errno == ENOENT) return std::nullopt;
      refuse_unreadable(path, "cannot be opened");
    }
    if (!S_ISREG(before.st_mode)) refuse_kind(path, before.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return std::nullopt;
      refuse_unreadable(path, "cannot be opened");
    }
    Descriptor file(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) refuse_unreadable(path, "cannot be read");
    if (!S_ISREG(opened.st_mode)) refuse_kind(path, opened.st_mode);
    if (opened.st_size > static_cast<off_t>(input_size_limit)) refuse_size(path);
    return read_all(path, fd, opened.st_size);
  });
}

}  // namespace tarvo
