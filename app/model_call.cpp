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

namespace tarvo::app {

namespace {

using Clock = std::chrono::steady_clock;

// A progress line appears only once a call has lasted this long, so quick
// runs print nothing but their summary.
constexpr double progress_delay_seconds = 0.4;
constexpr int poll_interval_ms = 100;

using ReturningCall = std::int32_t (*)(const char*, const char*, char*, std::size_t);

// Runs in the child: enter the directory, send standard error into the pipe,
// call the model and hand its result back through the status pipe. The
// library's returning call is used where it has one: its status tells a
// refused input from a result file that could not be written, for every
// model; otherwise the entry point itself.
[[noreturn]] void run_child(void* entry, void* returning, const ModelInfo& model, const std::string& dir,
                            int error_fd, int status_fd) {
  if (::dup2(error_fd, STDERR_FILENO) < 0) ::_exit(127);
  if (::chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "tarvo: cannot enter %s: %s\n", dir.c_str(), std::strerror(errno));
    ::_exit(1);
  }
  std::int32_t status = 0;
  if (returning != nullptr)
    status = reinterpret_cast<ReturningCall>(returning)(std::string(model.entry).c_str(), nullptr, nullptr, 0);
  else if (model.returns_status)
    status = reinterpret_cast<std::int32_t (*)()>(entry)();
  else
    reinterpret_cast<void (*)()>(entry)();
  (void)!::write(status_fd, &status, sizeof status);
  std::fflush(nullptr);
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

CallOutcome call_model(const Library& library, const ModelInfo& model, const std::string& dir,
                       bool show_progress) {
  CallOutcome outcome;
  void* entry = ::dlsym(library.handle, std::string(model.entry).c_str());
  if (entry == nullptr) {
    outcome.failure = "the library " + library.path + " has no entry point " + std::string(model.entry) +
                      " (was it built without this model?)";
    return outcome;
  }
  void* returning = ::dlsym(library.handle, "tarvo_run");
  outcome.returning = returning != nullptr;
  int error_pipe[2];
  int status_pipe[2];
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
    outcome.failure = std::string("cannot create a pipe: ") + std::strerror(errno);
    return outcome;
  }
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
    outcome.failure = std::string("cannot create a pipe: ") + std::strerror(errno);
    ::close(error_pipe[0]);
    ::close(error_pipe[1]);
    return outcome;
  }
  std::fflush(nullptr);  // nothing buffered here may be written twice by the child
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    outcome.failure = std::string("cannot start a process: ") + std::strerror(errno);
    for (int fd : {error_pipe[0], error_pipe[1], status_pipe[0], status_pipe[1]}) ::close(fd);
    return outcome;
  }
  if (child == 0) {
    ::close(error_pipe[0]);
    ::close(status_pipe[0]);
    run_child(entry, returning, model, dir, error_pipe[1], status_pipe[1]);
  }
  outcome.started = true;
  ::close(error_pipe[1]);
  ::close(status_pipe[1]);

  // Collect standard error while waiting, so that a long report cannot fill
  // the pipe and stall the child, and keep the progress line current.
  ProgressLine progress(model, dir, show_progress);
  int wait_status = 0;
  bool error_open = true;
  while (true) {
    if (error_open) {
      pollfd watched{error_pipe[0], POLLIN, 0};
      if (::poll(&watched, 1, poll_interval_ms) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(error_pipe[0], buffer, sizeof buffer);
        if (got > 0)
          outcome.error_output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0)
          error_open = false;
      }
    } else {
      ::usleep(poll_interval_ms * 1000);
    }
    const pid_t done = ::waitpid(child, &wait_status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) break;
    progress.update(std::chrono::duration<double>(Clock::now() - start).count());
  }
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  progress.clear();
  if (error_open) drain(error_pipe[0], outcome.error_output);
  ::close(error_pipe[0]);

  std::int32_t status = 0;
  outcome.returned = ::read(status_pipe[0], &status, sizeof status) == static_cast<ssize_t>(sizeof status);
  outcome.status = status;
  ::close(status_pipe[0]);

  if (WIFEXITED(wait_status)) {
    outcome.exited = true;
    outcome.exit_status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    outcome.signal = WTERMSIG(wait_status);
  }
  return outcome;
}

}  // namespace tarvo::app
