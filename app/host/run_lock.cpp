/*
 * Guards a run folder with an flock on its record file and keeps one line there on how the last
 * run went. RunLock takes the lock, saves the old line, writes "running", and record_end replaces
 * that; EditLock takes the same lock but leaves the line alone. unfinished_run needs both: the
 * line gives the state, the lock tells a live run from a dead one. InterruptForwarding is separate
 * and shares process-wide variables with its signal handler.
 */
#include "app/host/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "app/host/text.h"

namespace tarvo::app {
namespace {

std::string record_path(const std::string& dir) { return join_path(dir, std::string(run_record_name)); }

// The record's first line: "<model> running", "<model> finished" or
// "<model> unfinished: <how>".
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string read_all(int fd) {
  // pread leaves the descriptor's offset alone, so the record can be read and rewritten in any
  // order. A read error ends the loop as the end of the file does, leaving what was read so far.
  std::string text;
  char buffer[512];
  ssize_t got;
  off_t at = 0;
  while ((got = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

// The handler may run between any two instructions, hence a volatile sig_atomic_t.
volatile std::sig_atomic_t forwarded_child = 0;
constexpr int forwarded_signals[] = {SIGINT, SIGTERM, SIGHUP};
// One slot per signal for the whole process, so one InterruptForwarding may live at a time: a
// second would overwrite the saved actions with the first one's handler.
struct sigaction previous_actions[std::size(forwarded_signals)];

extern "C" void forward_to_child(int signal) {
  // The test matters because kill with pid 0 would signal the whole process group.
  if (forwarded_child > 0) ::kill(static_cast<pid_t>(forwarded_child), signal);
}

// Takes the lock of dir: its descriptor, or -1 with refusal saying why.
// busy(what the record says) words the refusal when another holds it.
template <class Busy>
int take_lock(const std::string& dir, std::string& refusal, Busy busy) {
  const std::string path = record_path(dir);
  // There is no O_TRUNC because the old line is still needed, for before_ and for the refusal.
  // O_CLOEXEC keeps a program started during the run from inheriting the descriptor and holding
  // the lock after this process closes it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    refusal = "cannot open the lock file " + path + ": " + std::strerror(errno);
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, since reading the record and closing can change errno.
    const int error = errno;
    const std::string other = first_line(read_all(fd));
    ::close(fd);
    refusal = error == EWOULDBLOCK ? busy(other.empty() ? std::string("its lock file ") + path : other)
                                   : "cannot lock " + path + ": " + std::strerror(error);
    return -1;
  }
  return fd;
}

}  // namespace

RunLock::RunLock(const std::string& dir, std::string_view model) : model_(model) {
  fd_ = take_lock(dir, refusal_, [&](const std::string& other) {
    return "another tarvo run is working in " + dir + " (" + other +
           "); two runs in one folder would mix their result files. Wait for it to end, or run in another folder";
  });
  if (fd_ < 0) return;
  // Must come before write_record, which overwrites the line.
  before_ = first_line(read_all(fd_));
  write_record(model_ + " running");
}

EditLock::EditLock(const std::string& dir) {
  fd_ = take_lock(dir, refusal_, [&](const std::string& other) {
    return "a tarvo run is working in " + dir + " (" + other +
           "); changing its inputs now would leave results that do not belong to them. Wait for it to end";
  });
}

EditLock::~EditLock() {
  if (fd_ >= 0) ::close(fd_);
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void RunLock::write_record(const std::string& line) {
  if (fd_ < 0) return;
  const std::string text = line.empty() ? std::string() : line + "\n";
  // Emptied first, or a shorter line would leave the tail of a longer one behind it. An empty line
  // leaves an empty file.
  if (::ftruncate(fd_, 0) != 0) return;
  (void)!::pwrite(fd_, text.data(), text.size(), 0);
}

void RunLock::record_end(RunEnd end, const std::string& how) {
  switch (end) {
    case RunEnd::finished:
      write_record(model_ + " finished");
      break;
    case RunEnd::unchanged:
      write_record(before_);
      break;
    case RunEnd::unfinished:
      write_record(model_ + " unfinished: " + how);
      break;
  }
}

std::optional<std::string> unfinished_run(const std::string& dir, std::string_view model) {
  const std::string path = record_path(dir);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // A shared lock is refused only while another holds the exclusive one.
  const bool busy = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  const std::string line = first_line(read_all(fd));
  ::close(fd);
  // The space keeps a model from matching another whose name merely begins with its own.
  const std::string prefix = std::string(model) + " ";
  if (line.rfind(prefix, 0) != 0) return std::nullopt;  // the last run was of another model
  const std::string state = line.substr(prefix.size());
  if (busy) return "a run of " + std::string(model) + " is under way in " + dir;
  if (state == "finished") return std::nullopt;
  // The kernel drops the lock when its holder dies, so "running" with the lock free means the run
  // ended without reaching record_end.
  if (state == "running")
    return "the last run of " + std::string(model) + " in " + dir + " was stopped before it could record its end";
  const std::string unfinished = "unfinished: ";
  if (state.rfind(unfinished, 0) == 0)
    return "the last run of " + std::string(model) + " in " + dir + " did not finish (" +
           state.substr(unfinished.size()) + ")";
  return std::nullopt;
}

InterruptForwarding::InterruptForwarding(pid_t child) {
  // Set before the handlers go in and cleared after they are taken out, so the handler never lacks
  // a child to signal.
  forwarded_child = child;
  struct sigaction action {};
  action.sa_handler = forward_to_child;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(forwarded_signals); ++i)
    ::sigaction(forwarded_signals[i], &action, &previous_actions[i]);
}

InterruptForwarding::~InterruptForwarding() {
  for (std::size_t i = 0; i < std::size(forwarded_signals); ++i)
    ::sigaction(forwarded_signals[i], &previous_actions[i], nullptr);
  forwarded_child = 0;
}

}  // namespace tarvo::app
