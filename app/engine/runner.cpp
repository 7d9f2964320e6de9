#include "app/engine/runner.h"

#include <dlfcn.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/host/model_call.h"
#include "app/engine/named_inputs.h"
#include "app/host/text.h"

namespace tarvo::app::sweep {
namespace {

using Clock = std::chrono::steady_clock;

// The signal that asked the sweep to stop, 0 while none has.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void ask_to_stop(int signal) { stop_signal = signal; }

// Catches Ctrl-C, TERM and HUP while the sweep runs (without restarting
// system calls, so that the wait for the children ends at once) and gives
// the old handlers back afterwards.
class StopSignals {
 public:
  StopSignals() {
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = ask_to_stop;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(signals_); ++i) ::sigaction(signals_[i], &action, &old_[i]);
    // A reader of the progress lines that goes away (`| head`) must not end
    // the sweep half way.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old_pipe_);
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < std::size(signals_); ++i) ::sigaction(signals_[i], &old_[i], nullptr);
    ::sigaction(SIGPIPE, &old_pipe_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  static void restore_defaults_in_child() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
  }

 private:
  static constexpr int signals_[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction old_[3] {};
  struct sigaction old_pipe_ {};
};

std::string folder_of(const SweepWork& work, int run) { return join_path(work.runs_dir, std::to_string(run)); }

// The work of a run's child around the model call: make the run's folder
// from the base inputs and the run's values, set the seed; afterwards hand
// over the tidy rows of the results (and remove the folder unless the
// folders are kept).
ChildSteps steps_of(const Library& library, const SweepWork& work, const PlannedRun& run) {
  const std::string dir = folder_of(work, run.run);
  const pid_t parent = ::getpid();
  ChildSteps steps;
  steps.before = [&library, &work, &run, dir, parent]() -> std::string {
    StopSignals::restore_defaults_in_child();
    // A run must not outlive its sweep: a sweep started again would redo it
    // in the same folder.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    // A run is a batch job: when this process wakes to start the next run
    // it goes first, and no core waits while it would queue behind runs.
    const sched_param batch{};
    ::sched_setscheduler(0, SCHED_BATCH, &batch);
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    if (!std::filesystem::create_directories(dir, error) || error)
      return "cannot create the run folder " + dir + ": " + error.message();
    std::map<std::string, std::string> changed;
    const std::string refused = work.inputs->changed_texts(work.names, run.values, changed);
    if (!refused.empty()) return "the run's values cannot be set: " + refused;
    for (const auto& [name, base_text] : work.base) {
      const auto found = changed.find(name);
      const std::string& text = found != changed.end() ? found->second : base_text;
      if (!write_file(join_path(dir, name), text)) return "cannot write " + join_path(dir, name);
    }
    if (run.seed) {
      auto* seed = reinterpret_cast<void (*)(std::int32_t)>(::dlsym(library.handle, "tarvo_morva_seed"));
      if (seed == nullptr) return "the library " + library.path + " has no tarvo_morva_seed";
      seed(*run.seed);
    }
    return {};
  };
  steps.after = [&work, dir](std::string& handover) -> std::string {
    try {
      handover = rows_text(result_rows(*work.model, dir));
    } catch (const std::exception& error) {
      return std::string("the results cannot be read: ") + error.what();
    }
    // Unless the folders are kept, this run's process removes its own, so
    // that the one storing process has less to do; should its results not
    // be stored, the run is redone from scratch.
    if (!work.keep) {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
    return {};
  };
  return steps;
}

std::string without_final_line_end(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// What a finished call means for its run: ok, or the message of its failure.
RunRecord record_of(const PlannedRun& run, const CallOutcome& outcome, const std::string& host) {
  RunRecord record;
  record.run = run.run;
  record.values = run.values;
  record.seed = run.seed;
  record.seconds = outcome.seconds;
  record.host = host;
  const std::string said = without_final_line_end(outcome.error_output);
  auto with_output = [&](const std::string& what) { return said.empty() ? what : said; };
  if (!outcome.started) {
    record.message = outcome.failure;
  } else if (outcome.signal != 0) {
    record.message = "ended by signal " + std::to_string(outcome.signal) + " (" + strsignal(outcome.signal) + ")" +
                     (said.empty() ? "" : ": " + said);
  } else if (!outcome.returned) {
    record.message = with_output("ended with exit status " + std::to_string(outcome.exit_status));
  } else if (outcome.status != 0) {
    record.message = with_output("the model returned status " + std::to_string(outcome.status));
  } else if (outcome.exit_status != 0) {
    record.message = with_output("the run's results could not be handed over");
  } else {
    record.ok = true;
  }
  return record;
}

class Progress {
 public:
  Progress(const SweepWork& work, int todo)
      : total_(work.total), already_(work.already), todo_(todo), terminal_(::isatty(STDOUT_FILENO) != 0),
        start_(Clock::now()) {}

  void count(bool ok) {
    ++done_;
    if (!ok) ++failed_;
    if (!terminal_ && todo_ > 0) {
      // One line per tenth of the runs to do.
      const int tenth = done_ * 10 / todo_;
      if (tenth > tenths_shown_) {
        tenths_shown_ = tenth;
        std::printf("tarvo sweep: %s\n", status().c_str());
        std::fflush(stdout);
      }
    }
  }
  void show() {
    if (!terminal_) return;
    const auto now = Clock::now();
    if (shown_ && now - last_shown_ < std::chrono::milliseconds(200)) return;
    last_shown_ = now;
    shown_ = true;
    std::printf("\r\033[Ktarvo sweep: %s", status().c_str());
    std::fflush(stdout);
  }
  void clear() {
    if (!terminal_ || !shown_) return;
    std::printf("\r\033[K");
    std::fflush(stdout);
  }

 private:
  std::string status() const {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double rate = seconds > 0 ? done_ / seconds : 0;
    char text[256];
    std::snprintf(text, sizeof text, "%d/%d runs stored, %d failed, %.1f runs/s", already_ + done_, total_,
                  failed_, rate);
    std::string line = text;
    if (done_ > 0 && done_ < todo_) {
      const double left = (todo_ - done_) / rate;
      std::snprintf(text, sizeof text, ", %.0f s left", left);
      line += text;
    }
    return line;
  }

  int total_;
  int already_;
  int todo_;
  bool terminal_;
  Clock::time_point start_;
  Clock::time_point last_shown_;
  bool shown_ = false;
  int done_ = 0;
  int failed_ = 0;
  int tenths_shown_ = 0;
};

struct Active {
  const PlannedRun* run;
  StartedCall call;
};

// A run ended by Ctrl-C (the terminal sends it to the runs too) or by a stop
// signal is cut off, not failed: nothing of it is stored, and the sweep stops
// as if it had been asked to.
bool cut_off(const CallOutcome& outcome) {
  const bool cut = outcome.signal == SIGINT || outcome.signal == SIGTERM || outcome.signal == SIGHUP;
  if (cut && stop_signal == 0) stop_signal = outcome.signal;
  return cut;
}

}  // namespace

int usable_processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

SweepTally run_sweep(const Library& library, const SweepWork& work, const std::vector<PlannedRun>& todo,
                     Store& store) {
  StopSignals signals;
  SweepTally tally;
  Progress progress(work, static_cast<int>(todo.size()));
  const std::string host = host_name();
  const std::string model(work.model->name);
  std::vector<Active> active;  // runs ready, under way or handing over their results
  std::vector<Active> ending;  // runs whose child has said all it will and is ending
  std::vector<Active> ended;   // runs whose child has ended, to be stored
  std::size_t next = 0;

  auto store_outcome = [&](const PlannedRun& run, const CallOutcome& outcome) {
    const std::string dir = folder_of(work, run.run);
    if (cut_off(outcome)) {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
      return;
    }
    const RunRecord record = record_of(run, outcome, host);
    store.store_run(model, record, record.ok ? std::string_view(outcome.handed_over) : std::string_view());
    ++tally.stored;
    if (!record.ok) ++tally.failed;
    progress.count(record.ok);
    if (!work.keep) {  // a run that failed before it could remove its folder
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  };

  auto stop_all = [&] {
    for (std::vector<Active>* calls : {&active, &ending, &ended})
      for (Active& a : *calls) {
        ::kill(a.call.pid, SIGKILL);
        finish_call(a.call);
        std::error_code ignored;
        std::filesystem::remove_all(folder_of(work, a.run->run), ignored);
      }
    active.clear();
    ending.clear();
    ended.clear();
  };

  // A run is under way from the moment it is let go until its model call
  // returns; its parsing of the results and its ending no longer hold a job
  // slot. Each slot has the next run ready beside it (its folder made, its
  // values set), which goes the moment a slot frees.
  auto start_runs = [&] {
    if (stop_signal != 0) return;
    const auto jobs = static_cast<std::size_t>(work.jobs);
    std::size_t under_way = 0;
    std::size_t ready = 0;
    for (const Active& a : active) {
      if (a.call.go_fd >= 0)
        ++ready;
      else if (!call_returned(a.call) && !call_ending(a.call))
        ++under_way;
    }
    for (Active& a : active) {
      if (under_way >= jobs) break;
      if (a.call.go_fd < 0) continue;
      let_go(a.call);
      --ready;
      ++under_way;
    }
    while (next < todo.size() && (under_way < jobs || ready < jobs)) {
      const PlannedRun& run = todo[next++];
      const bool go_now = under_way < jobs;
      StartedCall call = start_call(library, *work.model, folder_of(work, run.run), steps_of(library, work, run),
                                    /*wait=*/!go_now);
      if (!call.outcome.started) {
        store_outcome(run, call.outcome);
        continue;
      }
      ++(go_now ? under_way : ready);
      active.push_back({&run, std::move(call)});
    }
  };

  // Reads what the runs under way have written, waiting up to timeout_ms
  // for something to happen; a run whose child has closed its pipes moves
  // to ending, and one whose child has ended moves on to ended.
  std::vector<pollfd> watched;
  struct Watcher {
    std::vector<Active>* runs;
    std::size_t index;
  };
  std::vector<Watcher> watcher;  // the run each watched descriptor belongs to
  auto take_output = [&](int timeout_ms) {
    watched.clear();
    watcher.clear();
    for (std::size_t i = 0; i < active.size(); ++i)
      for (int fd : {active[i].call.error_fd, active[i].call.status_fd})
        if (fd >= 0) {
          watched.push_back({fd, POLLIN, 0});
          watcher.push_back({&active, i});
        }
    for (std::size_t i = 0; i < ending.size(); ++i) {
      watched.push_back({ending[i].call.exit_fd, POLLIN, 0});
      watcher.push_back({&ending, i});
    }
    std::vector<bool> exited(ending.size(), false);
    if (::poll(watched.data(), watched.size(), timeout_ms) > 0)
      for (std::size_t w = 0; w < watched.size(); ++w) {
        if (watched[w].revents == 0) continue;
        if (watcher[w].runs == &ending)
          exited[watcher[w].index] = true;
        else
          read_output(active[watcher[w].index].call, watched[w].fd);
      }
    // Where the system cannot tell when a child has ended, the wait for it
    // is short: it has closed its pipes on its way out.
    for (std::size_t i = ending.size(); i-- > 0;)
      if (exited[i] || ending[i].call.exit_fd < 0) {
        ended.push_back(std::move(ending[i]));
        ending.erase(ending.begin() + static_cast<std::ptrdiff_t>(i));
      }
    for (std::size_t i = active.size(); i-- > 0;)
      if (call_ending(active[i].call)) {
        ending.push_back(std::move(active[i]));
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
      }
  };

  try {
    while (stop_signal == 0) {
      start_runs();
      if (active.empty() && ending.empty() && ended.empty()) break;
      take_output(250);
      // A slot goes to the next run as soon as a model call returns; the
      // ended runs are stored one by one, with the output of the others
      // taken and their slots refilled in between, so that no slot waits
      // while this process writes the store.
      start_runs();
      while (!ended.empty()) {
        Active run = std::move(ended.back());
        ended.pop_back();
        store_outcome(*run.run, finish_call(run.call));
        take_output(0);
        start_runs();
      }
      progress.show();
    }
  } catch (...) {
    progress.clear();
    stop_all();
    throw;
  }
  progress.clear();
  if (stop_signal != 0) {
    tally.interrupted = true;
    stop_all();
  }
  return tally;
}

}  // namespace tarvo::app::sweep
