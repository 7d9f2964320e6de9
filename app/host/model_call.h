// One call of a model's entry point, made in a child process inside the
// working directory, the way every host of the library should make it: the
// library may end the process on bad input, and the models keep their state
// in static storage.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/host/catalogue.h"
#include "app/host/locations.h"

namespace tarvo::app {

struct CallOutcome {
  bool started = false;       // the child process ran
  std::string failure;        // why it could not start
  bool exited = false;        // ended by returning or exit(), not by a signal
  int exit_status = 0;        // exit status of the child
  int signal = 0;             // signal that ended it
  bool returned = false;      // the entry point returned (did not end the process)
  bool returning = false;     // made through tarvo_run: status is 0 (done), 1 (input refused)
                              // or 2 (a result file could not be written)
  int status = 0;             // what tarvo_run, or forsucc and river, returned
  std::string error_output;   // what the library wrote on standard error
  std::string handed_over;    // what the caller's work after the call handed over (ChildSteps::after)
  double seconds = 0;         // wall-clock time of the call (of the entry point alone once it returned)
};

// Calls model's entry point with dir as working directory. When show_progress
// is set, a progress line read from the result files is kept up to date on
// standard output while the call lasts more than a moment.
CallOutcome call_model(const Library& library, const ModelInfo& model, const std::string& dir,
                       bool show_progress);

// Work a caller adds around the call, done in the child process, so that
// callers running many calls at once share that work out among them.
struct ChildSteps {
  // Before entering dir; returns why the call cannot be made, empty to go on.
  std::function<std::string()> before;
  // After the entry point returned, in dir; returns why the call's results
  // are unusable, empty when they are fine, and puts into handover what the
  // calling process is to receive (CallOutcome::handed_over).
  std::function<std::string(std::string& handover)> after;
};

// A call under way in a child process, for callers that watch several.
class CallLauncher;

struct StartedCall {
  pid_t pid = -1;             // -1 too while the launcher that starts it has not said it
  CallLauncher* launcher = nullptr;  // the launcher that is to say the pid, until it has
  long long launch = 0;       // which of the launcher's calls it is
  int error_fd = -1;          // reading end of the child's standard error; -1 once it closed
  int status_fd = -1;         // reading end of the status the entry point returned and of what
                              // the work after the call hands over; -1 once it closed
  std::string status_bytes;   // read from status_fd so far
  int slots_fd = -1;          // the free slots it takes one of to make its call (see make_slots),
                              // the caller's, not the call's own
  int exit_fd = -1;           // readable once the child has ended (-1 where the system cannot
                              // tell: finish_call then waits)
  std::chrono::steady_clock::time_point start;
  CallOutcome outcome;        // failure when it could not start; error output so far
};

// Free slots that calls share, so that a caller can have the next calls
// ready for the moment a running one returns without being asked: a call
// started with slots does its preparation (ChildSteps::before, entering
// dir), takes one of the free slots, waiting while there is none, calls the
// model and gives the slot back the moment the model returns. finish_call
// gives back the slot of a call that ended holding one. make_slots returns
// -1 where the system has no such count; the caller closes it.
int make_slots(int count);
void add_slots(int slots, int count);

// Starts the call; outcome.started tells whether it did. The child never
// outlives this process: it is killed when the thread that started it ends
// (so a caller starts calls from a thread that lives until they have ended),
// and SIGINT, SIGTERM and SIGHUP end it whatever this process ignores. With
// slots (see make_slots), the call takes one of them to call the model.
StartedCall start_call(const Library& library, const ModelInfo& model, const std::string& dir,
                       const ChildSteps& steps, int slots = -1);
StartedCall start_call(const Library&, const ModelInfo&, const std::string&, const ChildSteps&, bool) = delete;
// Whether the entry point has returned, as read so far: the child is then
// on the work after the call (ChildSteps::after) or ending.
bool call_returned(const StartedCall& call);
// Reads what the child has written on fd, one of the call's two pipes (after
// poll found it readable); closes it and returns false once the child has.
bool read_output(StartedCall& call, int fd);
// Once the child has closed both pipes it is ending: it has nothing more to
// say, and once exit_fd is readable finish_call does not wait.
inline bool call_ending(const StartedCall& call) { return call.error_fd < 0 && call.status_fd < 0; }
// Waits for the child to end and completes the outcome.
CallOutcome finish_call(StartedCall& call);
// Learns the pid of a call a launcher started (waiting for the launcher if
// need be); afterwards pid is the child's, or outcome.started is false.
void settle(StartedCall& call);
// Kills the call's child with SIGKILL.
void kill_call(StartedCall& call);

// A small process that starts calls on behalf of the one that made it, so
// that what starting a call costs does not grow with that process: a fork
// copies the whole memory map of the process that forks, and the command's
// map (its optimisation libraries, its store) makes a fork several times
// dearer than the model's own. The launcher is best a program of its own
// (LauncherProgram), started once with nothing but the library and what
// it needs to prepare a call; without one it is forked from the caller.
// Either way it is made from the thread that will watch the calls; each
// call it starts is made a child of the launcher's parent (not of the
// launcher), so that the caller waits for it, is told when it ends and
// watches it exactly as a call of start_call, and the call is killed when
// that thread ends. Where the launcher cannot be used (it could not be
// made, or it has gone), start falls back to start_call.
class CallLauncher {
 public:
  // Turns a request into the work around its call in dir; runs in the
  // launcher (and in the caller when it falls back).
  using Prepare = std::function<ChildSteps(const std::string& dir, std::string_view request)>;

  // The program that serves as launcher: it is started as
  // PATH SOCKET CALLER LIBRARY MODEL ARGUMENTS... and calls serve.
  struct Program {
    std::string path;
    std::vector<std::string> arguments;
  };

  // Forks the launcher from this process.
  CallLauncher(const Library& library, const ModelInfo& model, Prepare prepare);
  // Starts program as the launcher; forks one where it cannot be started.
  // Without wait, the program starts while the caller goes on (starting
  // several at once), until ready or start is called.
  CallLauncher(const Library& library, const ModelInfo& model, Prepare prepare, const Program& program,
               bool wait = true);
  // Waits for a launcher made without waiting to be ready; forks one from
  // this process when the program could not serve.
  void ready();
  ~CallLauncher();
  CallLauncher(const CallLauncher&) = delete;
  CallLauncher& operator=(const CallLauncher&) = delete;

  // Starts the call in dir for the request, as start_call does, without
  // waiting for the launcher to fork: the call's pid is known once settle
  // (or finish_call or kill_call) has asked for it, which is to happen
  // while the launcher lives.
  StartedCall start(const std::string& dir, std::string_view request, int slots = -1);
  StartedCall start(const std::string&, std::string_view, bool) = delete;
  // Whether calls are still started by the launcher (once it is ready).
  bool running() const { return socket_ >= 0; }
  // Whether the launcher is the program of its own (not a fork of the
  // caller), once it is ready.
  bool started_program() const { return program_; }
  // The launcher's own process (-1 when there is none).
  pid_t launcher_pid() const { return pid_; }
  // The pid of the call (see settle).
  void settle(StartedCall& call);

  // The launcher program's side: reads SOCKET CALLER LIBRARY MODEL from
  // arguments (removing them, so that the rest are the program's own),
  // loads the library, lets make_prepare turn the rest into the work around
  // each call and serves the caller until it goes. make_prepare returns
  // why it cannot, which ends the program and leaves the caller to fork.
  using MakePrepare = std::function<std::string(const Library& library, const ModelInfo& model,
                                                const std::vector<std::string>& arguments, Prepare& prepare)>;
  [[noreturn]] static void serve_program(std::vector<std::string> arguments, const MakePrepare& make_prepare);

 private:
  void fork_launcher();
  bool wait_until_ready();
  void stop();

  const Library& library_;
  const ModelInfo& model_;
  Prepare prepare_;
  pid_t pid_ = -1;
  int socket_ = -1;
  bool program_ = false;
  bool starting_ = false;  // the program was started and has not said it is ready
  long long sent_ = 0;      // calls asked for
  long long answered_ = 0;  // of them, answered (in the order they were asked for)
  std::map<long long, std::int64_t> answers_;  // answers read before their call asked
};

}  // namespace tarvo::app
