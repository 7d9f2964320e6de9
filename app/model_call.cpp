#include "app/model_call.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/progress.h"
#include "app/run_lock.h"

namespace tarvo::app {

namespace {

using Clock = std::chrono::steady_clock;
using ReturningCall = std::int32_t (*)(const char*, const char*, char*, std::size_t);

// A progress line appears only once a call has lasted this long, so quick
// runs print nothing but their summary.
constexpr double progress_delay_seconds = 0.4;
constexpr int poll_interval_ms = 100;

// Runs in the child: do the caller's preparation, enter the directory, send
// standard error into the pipe, call the model, hand its result back through
// the status pipe and do the caller's work on the results. The library's
// returning call is used where it has one: its status tells a refused input
// from a result file that could not be written, for every model; otherwise
// the entry point itself.
[[noreturn]] void run_child(void* entry, void* returning, const ModelInfo& model, const std::string& dir,
                            int error_fd, int status_fd, const ChildSteps& steps) {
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
  char report[sizeof status + 2 * sizeof ended];
  std::memcpy(report, &status, sizeof status);
  std::memcpy(report + sizeof status, &began, sizeof began);
  std::memcpy(report + sizeof status + sizeof began, &ended, sizeof ended);
  (void)!::write(status_fd, report, sizeof report);
  std::fflush(nullptr);
  if (steps.after) {
    const std::string why = steps.after();
    if (!why.empty()) {
      std::fprintf(stderr, "tarvo: %s\n", why.c_str());
      std::fflush(nullptr);
      ::_exit(1);
    }
  }
  ::_exit(0);
}

void drain(int fd, std::string& into) {
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<std::size_t>(got));
}

class ProgressLine {
 public:
  ProgressLine(const ModelInfo& model, const std::string& dir, bool enabled)
      : probe_(model, dir), model_(model), enabled_(enabled) {}
  void update(double seconds) {
    if (!enabled_ || seconds < progress_delay_seconds) return;
    const std::string status = probe_.status();
    std::printf("\r\033[Ktarvo: running %s: %s  %.1f s", std::string(model_.name).c_str(),
                status.empty() ? "starting" : status.c_str(), seconds);
    std::fflush(stdout);
    shown_ = true;
  }
  void clear() {
    if (!shown_) return;
    std::printf("\r\033[K");
    std::fflush(stdout);
  }

 private:
  ProgressProbe probe_;
  const ModelInfo& model_;
  bool enabled_;
  bool shown_ = false;
};

}  // namespace

StartedCall start_call(const Library& library, const ModelInfo& model, const std::string& dir,
                       const ChildSteps& steps) {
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
  int error_pipe[2];
  int status_pipe[2];
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
    outcome.failure = std::string("cannot create a pipe: ") + std::strerror(errno);
    return call;
  }
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
    outcome.failure = std::string("cannot create a pipe: ") + std::strerror(errno);
    ::close(error_pipe[0]);
    ::close(error_pipe[1]);
    return call;
  }
  std::fflush(nullptr);  // nothing buffered here may be written twice by the child
  call.start = Clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    outcome.failure = std::string("cannot start a process: ") + std::strerror(errno);
    for (int fd : {error_pipe[0], error_pipe[1], status_pipe[0], status_pipe[1]}) ::close(fd);
    return call;
  }
  if (child == 0) {
    ::close(error_pipe[0]);
    ::close(status_pipe[0]);
    run_child(entry, returning, model, dir, error_pipe[1], status_pipe[1], steps);
  }
  outcome.started = true;
  ::close(error_pipe[1]);
  ::close(status_pipe[1]);
  call.pid = child;
  call.error_fd = error_pipe[0];
  call.status_fd = status_pipe[0];
  return call;
}

bool read_error_output(StartedCall& call) {
  if (call.error_fd < 0) return false;
  char buffer[4096];
  const ssize_t got = ::read(call.error_fd, buffer, sizeof buffer);
  if (got > 0) {
    call.outcome.error_output.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  return got < 0 && errno == EINTR;
}

CallOutcome finish_call(StartedCall& call) {
  CallOutcome& outcome = call.outcome;
  if (!outcome.started) return outcome;
  int wait_status = 0;
  while (::waitpid(call.pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  outcome.seconds = std::chrono::duration<double>(Clock::now() - call.start).count();
  if (call.error_fd >= 0) {
    drain(call.error_fd, outcome.error_output);
    ::close(call.error_fd);
    call.error_fd = -1;
  }
  std::int32_t status = 0;
  std::int64_t began = 0;
  std::int64_t ended = 0;
  char report[sizeof status + sizeof began + sizeof ended];
  outcome.returned = ::read(call.status_fd, report, sizeof report) == static_cast<ssize_t>(sizeof report);
  if (outcome.returned) {
    std::memcpy(&status, report, sizeof status);
    std::memcpy(&began, report + sizeof status, sizeof began);
    std::memcpy(&ended, report + sizeof status + sizeof began, sizeof ended);
    outcome.seconds = std::chrono::duration<double>(Clock::duration(ended - began)).count();
  }
  outcome.status = status;
  ::close(call.status_fd);
  call.status_fd = -1;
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
  ProgressLine progress(model, dir, show_progress);
  while (true) {
    pollfd watched{call.error_fd, POLLIN, 0};
    if (::poll(&watched, 1, poll_interval_ms) > 0 && !read_error_output(call)) break;
    progress.update(std::chrono::duration<double>(Clock::now() - call.start).count());
  }
  progress.clear();
  return finish_call(call);
}

}  // namespace tarvo::app
