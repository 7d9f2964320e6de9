#include "app/host/model_call.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/host/progress.h"
#include "app/host/run_lock.h"

namespace tarvo::app {

namespace {

using Clock = std::chrono::steady_clock;
using ReturningCall = std::int32_t (*)(const char*, const char*, char*, std::size_t);

// What the child reports on the status pipe as soon as the entry point has
// returned: the status and the moments the call began and ended.
constexpr std::size_t report_size = sizeof(std::int32_t) + 2 * sizeof(std::int64_t);

// How often the progress line is redrawn while a call lasts.
constexpr int poll_interval_ms = 100;

// A descriptor that becomes readable when the child ends (Linux 5.3 and
// later), -1 where there is none.
int open_exit_fd(pid_t child) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#else
  (void)child;
  return -1;
#endif
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Right after fork, in the child: it must never outlive the process that
// started it, however that ends (SIGKILL included), and the signals a user
// sends to stop it must reach it. The kernel kills the child when the
// parent's thread that forked it ends; a parent that ended before the
// request was made is seen at once by getppid.
void tie_to_parent(pid_t parent) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(1);
  // A shell starts a background command with SIGINT ignored, and the child
  // would inherit that; Ctrl-C and kill must end the model's process. A
  // hangup ignored (nohup) stays ignored.
  for (int signal : {SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Runs in the child: do the caller's preparation, enter the directory, send
// standard error into the pipe, call the model, hand its result back through
// the status pipe and do the caller's work on the results. The library's
// returning call is used where it has one: its status tells a refused input
// from a result file that could not be written, for every model; otherwise
// the entry point itself.
[[noreturn]] void run_child(void* entry, void* returning, const ModelInfo& model, const std::string& dir,
                            int error_fd, int status_fd, int go_fd, const ChildSteps& steps) {
  if (::dup2(error_fd, STDERR_FILENO) < 0) ::_exit(127);
  if (steps.before) {
    const std::string why = steps.before();
    if (!why.empty()) {
      std::fprintf(stderr, "tarvo: %s\n", why.c_str());
      ::_exit(1);
    }
  }
  if (::chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "tarvo: cannot enter %s: %s\n", dir.c_str(), std::strerror(errno));
    ::_exit(1);
  }
  if (go_fd >= 0) {
    char go = 0;
    ssize_t got;
    while ((got = ::read(go_fd, &go, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1) ::_exit(1);  // the caller went away without letting it go
    ::close(go_fd);
  }
  const std::int64_t began = Clock::now().time_since_epoch().count();
  std::int32_t status = 0;
  if (returning != nullptr)
    status = reinterpret_cast<ReturningCall>(returning)(std::string(model.entry).c_str(), nullptr, nullptr, 0);
  else if (model.returns_status)
    status = reinterpret_cast<std::int32_t (*)()>(entry)();
  else
    reinterpret_cast<void (*)()>(entry)();
  // The status and the moments the call began and ended (the clock is the
  // system's, the same in every process), so that the call's time is the
  // model's alone, without the caller's work around it or a wait before the
  // caller looks.
  const std::int64_t ended = Clock::now().time_since_epoch().count();
  char report[report_size];
  std::memcpy(report, &status, sizeof status);
  std::memcpy(report + sizeof status, &began, sizeof began);
  std::memcpy(report + sizeof status + sizeof began, &ended, sizeof ended);
  int exit_status = write_all(status_fd, std::string_view(report, sizeof report)) ? 0 : 1;
  std::fflush(nullptr);
  if (steps.after && exit_status == 0) {
    std::string handover;
    const std::string why = steps.after(handover);
    if (!why.empty()) {
      std::fprintf(stderr, "tarvo: %s\n", why.c_str());
      std::fflush(nullptr);
      exit_status = 1;
    } else if (!write_all(status_fd, handover)) {
      exit_status = 1;
    }
  }
  // Closing the pipes tells the calling process at once that this one has
  // nothing more to say; it may start its next work while this one's memory
  // is given back.
  ::close(status_fd);
  ::close(error_fd);
  ::close(STDERR_FILENO);
  ::_exit(exit_status);
}


}  // namespace

StartedCall start_call(const Library& library, const ModelInfo& model, const std::string& dir,
                       const ChildSteps& steps, bool wait) {
  StartedCall call;
  CallOutcome& outcome = call.outcome;
  void* entry = ::dlsym(library.handle, std::string(model.entry).c_str());
  if (entry == nullptr) {
    outcome.failure = "the library " + library.path + " has no entry point " + std::string(model.entry) +
                      " (was it built without this model?)";
    return call;
  }
  void* returning = ::dlsym(library.handle, "tarvo_run");
  outcome.returning = returning != nullptr;
  int error_pipe[2] = {-1, -1};
  int status_pipe[2] = {-1, -1};
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
    outcome.failure = std::string("cannot create a pipe: ") + std::strerror(errno);
    return call;
  }
  int go_channel[2] = {-1, -1};
  // The word to go comes through a socket, which a write to a child that
  // has already ended cannot turn into SIGPIPE.
  if (::pipe2(status_pipe, O_CLOEXEC) != 0 ||
      (wait && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go_channel) != 0)) {
    outcome.failure = std::string("cannot create a pipe: ") + std::strerror(errno);
    for (int fd : {error_pipe[0], error_pipe[1], status_pipe[0], status_pipe[1]})
      if (fd >= 0) ::close(fd);
    return call;
  }
  std::fflush(nullptr);  // nothing buffered here may be written twice by the child
  call.start = Clock::now();
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    outcome.failure = std::string("cannot start a process: ") + std::strerror(errno);
    for (int fd : {error_pipe[0], error_pipe[1], status_pipe[0], status_pipe[1], go_channel[0], go_channel[1]})
      if (fd >= 0) ::close(fd);
    return call;
  }
  if (child == 0) {
    tie_to_parent(parent);
    ::close(error_pipe[0]);
    ::close(status_pipe[0]);
    if (wait) ::close(go_channel[1]);
    run_child(entry, returning, model, dir, error_pipe[1], status_pipe[1], go_channel[0], steps);
  }
  outcome.started = true;
  ::close(error_pipe[1]);
  ::close(status_pipe[1]);
  if (wait) ::close(go_channel[0]);
  call.go_fd = go_channel[1];
  call.exit_fd = open_exit_fd(child);
  call.pid = child;
  call.error_fd = error_pipe[0];
  call.status_fd = status_pipe[0];
  return call;
}

void let_go(StartedCall& call) {
  if (call.go_fd < 0) return;
  const char go = 1;
  // A child that ended before it was let go has closed its end: the word
  // is lost, and the end of its pipes tells the caller.
  (void)!::send(call.go_fd, &go, 1, MSG_NOSIGNAL);
  ::close(call.go_fd);
  call.go_fd = -1;
}

bool call_returned(const StartedCall& call) { return call.status_bytes.size() >= report_size; }

bool read_output(StartedCall& call, int fd) {
  const bool error = fd == call.error_fd;
  if (fd < 0 || (!error && fd != call.status_fd)) return false;
  std::string& into = error ? call.outcome.error_output : call.status_bytes;
  char buffer[65536];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  if (got < 0 && errno == EINTR) return true;
  ::close(fd);
  (error ? call.error_fd : call.status_fd) = -1;
  return false;
}

CallOutcome finish_call(StartedCall& call) {
  CallOutcome& outcome = call.outcome;
  if (!outcome.started) return outcome;
  if (call.go_fd >= 0) ::close(call.go_fd);
  call.go_fd = -1;
  int wait_status = 0;
  while (::waitpid(call.pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  if (call.exit_fd >= 0) ::close(call.exit_fd);
  call.exit_fd = -1;
  outcome.seconds = std::chrono::duration<double>(Clock::now() - call.start).count();
  // Whatever the child wrote that was not read yet (it has ended, so these
  // reads end too).
  while (read_output(call, call.error_fd)) {
  }
  while (read_output(call, call.status_fd)) {
  }
  std::int32_t status = 0;
  std::int64_t began = 0;
  std::int64_t ended = 0;
  const std::string& report = call.status_bytes;
  outcome.returned = report.size() >= report_size;
  if (outcome.returned) {
    std::memcpy(&status, report.data(), sizeof status);
    std::memcpy(&began, report.data() + sizeof status, sizeof began);
    std::memcpy(&ended, report.data() + sizeof status + sizeof began, sizeof ended);
    outcome.seconds = std::chrono::duration<double>(Clock::duration(ended - began)).count();
    outcome.handed_over = report.substr(report_size);
  }
  outcome.status = status;
  if (WIFEXITED(wait_status)) {
    outcome.exited = true;
    outcome.exit_status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    outcome.signal = WTERMSIG(wait_status);
  }
  return outcome;
}

CallOutcome call_model(const Library& library, const ModelInfo& model, const std::string& dir,
                       bool show_progress) {
  StartedCall call = start_call(library, model, dir, {});
  if (!call.outcome.started) return call.outcome;
  // Ctrl-C ends the model's process, and this one reports how it ended.
  const InterruptForwarding forwarding(call.pid);

  // Collect standard error while waiting, so that a long report cannot fill
  // the pipe and stall the child, and keep the progress line current. The
  // pipe ends when the child does.
  ProgressLine progress(model, dir, show_progress, progress_delay_seconds());
  progress.update(0);
  while (true) {
    pollfd watched{call.error_fd, POLLIN, 0};
    if (::poll(&watched, 1, poll_interval_ms) > 0 && !read_output(call, call.error_fd)) break;
    progress.update(std::chrono::duration<double>(Clock::now() - call.start).count());
  }
  progress.clear();
  return finish_call(call);
}

}  // namespace tarvo::app
