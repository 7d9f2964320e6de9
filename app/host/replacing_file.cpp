#include "app/host/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/host/text.h"

namespace tarvo::app {

namespace {

// The file a link points to, so that the link stays a link; the path itself
// otherwise, or when the link leads nowhere yet.
std::string resolved(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) != nullptr) return real;
  return path;
}

// The permissions a new file gets: those of the file it replaces, else what
// the umask leaves of rw-rw-rw-.
mode_t new_file_mode(const struct stat* existing) {
  if (existing != nullptr) return existing->st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target) : target_(resolved(target)) {
  struct stat status {};
  const bool exists = ::stat(target_.c_str(), &status) == 0;
  if (exists && S_ISFIFO(status.st_mode)) {
    error_ = "cannot write " + target + ": it is a named pipe";
    return;
  }
  if (exists && S_ISDIR(status.st_mode)) {
    error_ = "cannot write " + target + ": it is a directory";
    return;
  }
  if (exists && !S_ISREG(status.st_mode)) {
    stream_ = std::fopen(target_.c_str(), "wb");
    if (stream_ == nullptr) fail(target, errno);
    return;
  }
  std::string pattern = join_path(directory_of(target_), "." + base_name(target_) + ".partial-XXXXXX");
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    fail(target, errno);
    return;
  }
  temporary_ = pattern;
  (void)!::fchmod(fd, new_file_mode(exists ? &status : nullptr));
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    fail(target, errno);
    ::close(fd);
  }
}

ReplacingFile::~ReplacingFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!temporary_.empty()) std::remove(temporary_.c_str());
}

void ReplacingFile::fail(const std::string& path, int error) {
  if (error_.empty()) error_ = "cannot write " + path + ": " + std::strerror(error);
}

bool ReplacingFile::write(std::string_view text) {
  if (stream_ == nullptr) return false;
  if (std::fwrite(text.data(), 1, text.size(), stream_) == text.size()) return true;
  fail(target_, errno);
  return false;
}

bool ReplacingFile::commit() {
  if (stream_ == nullptr) return false;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  // No fsync: the point is that a failure leaves the earlier file, not
  // durability against a power cut, and sweeps write many small files.
  const bool written = std::fflush(stream) == 0 && !std::ferror(stream);
  const int write_error = errno;
  const bool closed = std::fclose(stream) == 0;
  if (!written || !closed) {
    fail(target_, written ? errno : write_error);
    return false;
  }
  if (temporary_.empty()) return true;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    fail(target_, errno);
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace tarvo::app
