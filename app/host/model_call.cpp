#include "app/host/model_call.h"

#include <dlfcn.h>
#include <sched.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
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
#include <string_view>
#include <vector>

#include "app/host/progress.h"
#include "app/host/run_lock.h"
#include "app/host/text.h"

namespace tarvo::app {

namespace {

using Clock = std::chrono::steady_clock;
using ReturningCall = std::int32_t (*)(const char*, const char*, char*, std::size_t);

// What the child reports on the status pipe as soon as the entry point has
// returned: the status and the moments the call began and ended.
constexpr std::size_t report_size = sizeof(std::int32_t) + 2 * sizeof(std::int64_t);

// How often the progress line is redrawn while a call lasts.
constexpr int poll_interval_ms = 100;

// What a call with slots says on the status pipe once it has taken one,
// before its report.
constexpr char slot_taken = 'S';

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
                            int error_fd, int status_fd, int slots_fd, const ChildSteps& steps) {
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
  if (slots_fd >= 0) {
    std::uint64_t slot = 0;
    ssize_t got;
    while ((got = ::read(slots_fd, &slot, sizeof slot)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof slot)) ::_exit(1);
    // Said at once, so that the caller gives the slot back should this
    // process end before it does.
    if (!write_all(status_fd, std::string_view(&slot_taken, 1))) ::_exit(1);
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
  if (slots_fd >= 0) {
    add_slots(slots_fd, 1);
    ::close(slots_fd);
  }
  char report[report_size];
  std::memcpy(report, &status, sizeof status);
  std::memcpy(report + sizeof status, &began, sizeof began);
  std::memcpy(report + sizeof status + sizeof began, &ended, sizeof ended);
  int exit_status = write_all(status_fd, std::string_view(report, sizeof report)) ? 0 : 1;
  std::fflush(nullptr);
  // The work after the call is for a call that did its work: a refused input
  // left no results to read.
  if (steps.after && exit_status == 0 && status == 0) {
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

namespace {

// The two channels between a call's child and the caller: standard error
// and the status pipe.
struct CallChannels {
  int error[2] = {-1, -1};
  int status[2] = {-1, -1};

  void close_all() {
    for (int* pair : {error, status})
      for (int i : {0, 1})
        if (pair[i] >= 0) ::close(pair[i]);
  }
  // The child's ends, once it has them.
  void close_childs() {
    for (int* fd : {&error[1], &status[1]})
      if (*fd >= 0) ::close(*fd), *fd = -1;
  }
};

// Makes the channels of a call; empty, or why they cannot be made.
std::string open_channels(CallChannels& channels) {
  if (::pipe2(channels.error, O_CLOEXEC) != 0 || ::pipe2(channels.status, O_CLOEXEC) != 0) {
    const std::string why = std::string("cannot create a pipe: ") + std::strerror(errno);
    channels.close_all();
    return why;
  }
  return {};
}

// The entry point to call, or why there is none.
std::string find_entry(const Library& library, const ModelInfo& model, void*& entry, void*& returning) {
  entry = ::dlsym(library.handle, std::string(model.entry).c_str());
  returning = ::dlsym(library.handle, "tarvo_run");
  if (entry != nullptr) return {};
  return "the library " + library.path + " has no entry point " + std::string(model.entry) +
         " (was it built without this model?)";
}

// The caller's side of a started child: its pid and the caller's ends.
void hand_to_caller(StartedCall& call, pid_t child, CallChannels& channels) {
  call.outcome.started = true;
  channels.close_childs();
  call.exit_fd = open_exit_fd(child);
  call.pid = child;
  call.error_fd = channels.error[0];
  call.status_fd = channels.status[0];
}

}  // namespace

StartedCall start_call(const Library& library, const ModelInfo& model, const std::string& dir,
                       const ChildSteps& steps, int slots) {
  StartedCall call;
  call.slots_fd = slots;
  CallOutcome& outcome = call.outcome;
  void* entry = nullptr;
  void* returning = nullptr;
  outcome.failure = find_entry(library, model, entry, returning);
  if (!outcome.failure.empty()) return call;
  outcome.returning = returning != nullptr;
  CallChannels channels;
  outcome.failure = open_channels(channels);
  if (!outcome.failure.empty()) return call;
  std::fflush(nullptr);  // nothing buffered here may be written twice by the child
  call.start = Clock::now();
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    outcome.failure = std::string("cannot start a process: ") + std::strerror(errno);
    channels.close_all();
    return call;
  }
  if (child == 0) {
    tie_to_parent(parent);
    ::close(channels.error[0]);
    ::close(channels.status[0]);
    run_child(entry, returning, model, dir, channels.error[1], channels.status[1], slots, steps);
  }
  hand_to_caller(call, child, channels);
  return call;
}

int make_slots(int count) {
  return ::eventfd(static_cast<unsigned>(count), EFD_SEMAPHORE | EFD_CLOEXEC);
}

void add_slots(int slots, int count) {
  const std::uint64_t added = static_cast<std::uint64_t>(count);
  while (::write(slots, &added, sizeof added) < 0 && errno == EINTR) {
  }
}

namespace {

// Where the report begins in what the status pipe said.
std::size_t report_offset(const StartedCall& call) { return call.slots_fd >= 0 ? 1 : 0; }

}  // namespace

bool call_returned(const StartedCall& call) {
  return call.status_bytes.size() >= report_offset(call) + report_size;
}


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

void settle(StartedCall& call) {
  if (call.launcher != nullptr) call.launcher->settle(call);
}

void kill_call(StartedCall& call) {
  settle(call);
  if (call.outcome.started && call.pid > 0) ::kill(call.pid, SIGKILL);
}

CallOutcome finish_call(StartedCall& call) {
  settle(call);
  CallOutcome& outcome = call.outcome;
  if (!outcome.started) {
    // A call the launcher could not start: its channels end here.
    for (int* fd : {&call.error_fd, &call.status_fd})
      if (*fd >= 0) ::close(*fd), *fd = -1;
    return outcome;
  }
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
  outcome.returned = call_returned(call);
  // A call that ended between taking its slot and the model's return (a
  // crash, a kill) gives it back here.
  if (call.slots_fd >= 0 && !call.status_bytes.empty() && !outcome.returned) add_slots(call.slots_fd, 1);
  if (outcome.returned) {
    const char* report = call.status_bytes.data() + report_offset(call);
    std::memcpy(&status, report, sizeof status);
    std::memcpy(&began, report + sizeof status, sizeof began);
    std::memcpy(&ended, report + sizeof status + sizeof began, sizeof ended);
    outcome.seconds = std::chrono::duration<double>(Clock::duration(ended - began)).count();
    outcome.handed_over = call.status_bytes.substr(report_offset(call) + report_size);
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


namespace {

// The most a request to the launcher may hold (the folder and the request).
constexpr std::size_t most_request = 60000;

// A process made a child of the caller's parent (the launcher's parent), on
// the caller's stack like fork. The launcher has one thread, so that no lock
// is held at the moment its memory is copied.
pid_t fork_beside() {
  return static_cast<pid_t>(::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

// A message of bytes with up to three descriptors beside them.
struct DescriptorMessage {
  DescriptorMessage(char* bytes, std::size_t size) : part{bytes, size} {
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;

  iovec part;
  alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
  msghdr header{};
};

bool send_request(int socket, const std::string& dir, std::string_view request, const int* fds, int count) {
  std::string payload = dir;
  payload += '\0';
  payload += request;
  DescriptorMessage sending(payload.data(), payload.size());
  msghdr& message = sending.header;
  message.msg_controllen = CMSG_SPACE(static_cast<std::size_t>(count) * sizeof(int));
  cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(static_cast<std::size_t>(count) * sizeof(int));
  std::memcpy(CMSG_DATA(rights), fds, static_cast<std::size_t>(count) * sizeof(int));
  ssize_t sent;
  while ((sent = ::sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return sent == static_cast<ssize_t>(payload.size());
}

// The launcher's answer: the child's pid, or minus the errno of the fork.
bool receive_answer(int socket, std::int64_t& answer) {
  ssize_t got;
  while ((got = ::recv(socket, &answer, sizeof answer, 0)) < 0 && errno == EINTR) {
  }
  return got == static_cast<ssize_t>(sizeof answer);
}

// One request as the launcher receives it: the folder, the request and the
// child's ends of its channels (standard error, status, and the free slots
// for a call that takes one).
struct Request {
  std::string dir;
  std::string text;
  int fds[3] = {-1, -1, -1};
  int count = 0;
};

// False once the caller has closed its end (or the request is damaged).
bool receive_request(int socket, std::vector<char>& buffer, Request& request) {
  DescriptorMessage receiving(buffer.data(), buffer.size());
  msghdr& message = receiving.header;
  ssize_t got;
  while ((got = ::recvmsg(socket, &message, 0)) < 0 && errno == EINTR) {
  }
  if (got <= 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) return false;
  const cmsghdr* rights = CMSG_FIRSTHDR(&message);
  if (rights == nullptr || rights->cmsg_type != SCM_RIGHTS) return false;
  request.count = static_cast<int>((rights->cmsg_len - CMSG_LEN(0)) / sizeof(int));
  if (request.count < 2 || request.count > 3) return false;
  std::memcpy(request.fds, CMSG_DATA(rights), static_cast<std::size_t>(request.count) * sizeof(int));
  const std::string_view payload(buffer.data(), static_cast<std::size_t>(got));
  const std::size_t end = payload.find('\0');
  request.dir = std::string(payload.substr(0, end));
  request.text = end == std::string_view::npos ? std::string() : std::string(payload.substr(end + 1));
  return true;
}

// The word a launcher sends once it is ready to start calls, in the place
// of a pid.
constexpr std::int64_t ready_word = 0;

// The launcher's life: a call started for each request, until the caller
// closes its end or ends. Stop signals wait (blocked) here: the launcher
// ends with its caller, and its calls find the signals as the caller's own
// calls do.
[[noreturn]] void serve(int socket, pid_t caller, const Library& library, const ModelInfo& model,
                        const CallLauncher::Prepare& prepare) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != caller) ::_exit(1);
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  ::sigprocmask(SIG_BLOCK, &stops, nullptr);
  void* entry = nullptr;
  void* returning = nullptr;
  if (!find_entry(library, model, entry, returning).empty()) ::_exit(1);
  // What the caller had freed need not be copied into every call.
  ::malloc_trim(0);
  if (::send(socket, &ready_word, sizeof ready_word, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof ready_word))
    ::_exit(1);
  std::vector<char> buffer(most_request + 1);
  Request request;
  while (receive_request(socket, buffer, request)) {
    const ChildSteps steps = prepare(request.dir, request.text);
    const pid_t child = fork_beside();
    if (child == 0) {
      ::close(socket);
      tie_to_parent(caller);
      run_child(entry, returning, model, request.dir, request.fds[0], request.fds[1],
                request.count == 3 ? request.fds[2] : -1, steps);
    }
    const std::int64_t answer = child < 0 ? -static_cast<std::int64_t>(errno) : child;
    for (int i = 0; i < request.count; ++i) ::close(request.fds[i]);
    if (::send(socket, &answer, sizeof answer, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof answer)) break;
  }
  ::_exit(0);
}

// The launcher program's command line, made before the fork: between fork
// and exec a child of a process with threads may not allocate.
struct ProgramLine {
  std::vector<std::string> words;
  std::vector<char*> argv;

  ProgramLine(const CallLauncher::Program& program, int socket, pid_t caller, const Library& library,
              const ModelInfo& model) {
    words = {program.path, std::to_string(socket), std::to_string(caller), library.path, std::string(model.name)};
    words.insert(words.end(), program.arguments.begin(), program.arguments.end());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
  }
};

}  // namespace

CallLauncher::CallLauncher(const Library& library, const ModelInfo& model, Prepare prepare)
    : library_(library), model_(model), prepare_(std::move(prepare)) {
  fork_launcher();
}

CallLauncher::CallLauncher(const Library& library, const ModelInfo& model, Prepare prepare, const Program& program,
                           bool wait)
    : library_(library), model_(model), prepare_(std::move(prepare)) {
  int pair[2] = {-1, -1};
  if (!program.path.empty() && ::access(program.path.c_str(), X_OK) == 0 &&
      ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
    const pid_t caller = ::getpid();
    const ProgramLine line(program, pair[1], caller, library, model);
    std::fflush(nullptr);
    const pid_t launcher = ::fork();
    if (launcher == 0) {
      ::close(pair[0]);
      if (::fcntl(pair[1], F_SETFD, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != caller)
        ::_exit(1);
      ::execv(line.argv[0], line.argv.data());
      ::_exit(127);
    }
    ::close(pair[1]);
    if (launcher < 0) {
      ::close(pair[0]);
    } else {
      pid_ = launcher;
      socket_ = pair[0];
      starting_ = true;
      if (wait) ready();
      return;
    }
  }
  fork_launcher();
}

void CallLauncher::ready() {
  if (!starting_) return;
  starting_ = false;
  program_ = wait_until_ready();
  if (!program_) fork_launcher();
}

void CallLauncher::fork_launcher() {
  int pair[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
  std::fflush(nullptr);
  const pid_t caller = ::getpid();
  const pid_t launcher = ::fork();
  if (launcher == 0) {
    ::close(pair[0]);
    serve(pair[1], caller, library_, model_, prepare_);
  }
  ::close(pair[1]);
  if (launcher < 0) {
    ::close(pair[0]);
    return;
  }
  pid_ = launcher;
  socket_ = pair[0];
  wait_until_ready();
}

// A launcher that ends before it is ready (a program that cannot load the
// library or read its work) is waited for and left.
bool CallLauncher::wait_until_ready() {
  std::int64_t word = -1;
  if (receive_answer(socket_, word) && word == ready_word) return true;
  stop();
  return false;
}

void CallLauncher::serve_program(std::vector<std::string> arguments, const MakePrepare& make_prepare) {
  if (arguments.size() < 4) ::_exit(64);
  int socket = -1;
  pid_t caller = -1;
  try {
    socket = std::stoi(arguments[0]);
    caller = static_cast<pid_t>(std::stoi(arguments[1]));
  } catch (const std::exception&) {
    ::_exit(64);
  }
  // Not handed on to the calls.
  if (::fcntl(socket, F_SETFD, FD_CLOEXEC) != 0) ::_exit(64);
  const Library library = load_library_file(arguments[2]);
  const ModelInfo* model = find_model(arguments[3]);
  if (library.handle == nullptr || model == nullptr) ::_exit(1);
  arguments.erase(arguments.begin(), arguments.begin() + 4);
  Prepare prepare;
  if (!make_prepare(library, *model, arguments, prepare).empty()) ::_exit(1);
  serve(socket, caller, library, *model, prepare);
}

CallLauncher::~CallLauncher() { stop(); }

void CallLauncher::settle(StartedCall& call) {
  while (answers_.count(call.launch) == 0) {
    std::int64_t answer = 0;
    // A launcher gone before it answered: the call is taken as not started.
    if (socket_ < 0 || !receive_answer(socket_, answer)) answer = -ECHILD;
    answers_[++answered_] = answer;
    if (socket_ < 0 || answer == -ECHILD) break;
  }
  const auto found = answers_.find(call.launch);
  const std::int64_t answer = found == answers_.end() ? -ECHILD : found->second;
  if (found != answers_.end()) answers_.erase(found);
  call.launcher = nullptr;
  if (answer < 0) {
    call.outcome.started = false;
    call.outcome.failure = answer == -ECHILD ? std::string("the launcher of runs ended before the run started")
                                             : std::string("cannot start a process: ") +
                                                   std::strerror(static_cast<int>(-answer));
    return;
  }
  call.pid = static_cast<pid_t>(answer);
  call.exit_fd = open_exit_fd(call.pid);
}

void CallLauncher::stop() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  if (pid_ > 0) {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

StartedCall CallLauncher::start(const std::string& dir, std::string_view request, int slots) {
  ready();
  if (socket_ < 0 || dir.size() + request.size() + 1 > most_request)
    return start_call(library_, model_, dir, prepare_(dir, request), slots);
  StartedCall call;
  void* entry = nullptr;
  void* returning = nullptr;
  call.outcome.failure = find_entry(library_, model_, entry, returning);
  if (!call.outcome.failure.empty()) return call;
  call.outcome.returning = returning != nullptr;
  CallChannels channels;
  call.outcome.failure = open_channels(channels);
  if (!call.outcome.failure.empty()) return call;
  call.slots_fd = slots;
  call.start = Clock::now();
  const int fds[3] = {channels.error[1], channels.status[1], slots};
  if (!send_request(socket_, dir, request, fds, slots >= 0 ? 3 : 2)) {
    // The launcher has gone: the calls are started from here from now on.
    channels.close_all();
    stop();
    return start_call(library_, model_, dir, prepare_(dir, request), slots);
  }
  // The pid comes later (settle): the caller does not wait for the fork.
  call.launcher = this;
  call.launch = ++sent_;
  call.outcome.started = true;
  channels.close_childs();
  call.error_fd = channels.error[0];
  call.status_fd = channels.status[0];
  return call;
}

}  // namespace tarvo::app
