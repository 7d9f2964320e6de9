#include "app/engine/runner.h"

#include <dlfcn.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <memory>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/host/model_call.h"
#include "app/engine/named_inputs.h"
#include "app/host/text.h"

namespace tarvo::app::engine {
namespace {

using Clock = std::chrono::steady_clock;

// The signal that asked the sweep to stop, 0 while none has.
volatile std::sig_atomic_t stop_signal = 0;
int signal_catchers = 0;  // StopSignals alive

extern "C" void ask_to_stop(int signal) { stop_signal = signal; }

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

void restore_defaults_in_child() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
}

// At most this many ended runs wait to be stored before the next run starts.
constexpr std::size_t most_waiting = 4;

// Runs are fetched from the plan this many at a time.
constexpr int share_size = 512;

}  // namespace

StopSignals::StopSignals() {
  outermost_ = signal_catchers++ == 0;
  if (!outermost_) return;
  stop_signal = 0;
  struct sigaction action {};
  action.sa_handler = ask_to_stop;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) ::sigaction(stop_signals[i], &action, &old_[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &old_[3]);
  // A file grown past the size limit fails its write (and the store says
  // so) instead of ending the process.
  ::sigaction(SIGXFSZ, &ignore, &old_[4]);
}

StopSignals::~StopSignals() {
  --signal_catchers;
  if (!outermost_) return;
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) ::sigaction(stop_signals[i], &old_[i], nullptr);
  ::sigaction(SIGPIPE, &old_[3], nullptr);
  ::sigaction(SIGXFSZ, &old_[4], nullptr);
}

bool StopSignals::stop_requested() { return stop_signal != 0; }

namespace {

std::string folder_of(const SweepWork& work, int run) { return join_path(work.runs_dir, std::to_string(run)); }

// The work of a run's child around the model call: make the run's folder
// from the base inputs and the run's values, set the seed; afterwards hand
// over the tidy rows of the results (and remove the folder unless the
// folders are kept).
ChildSteps steps_of(const Library& library, const SweepWork& work, std::shared_ptr<const PlannedRun> planned) {
  const std::string dir = folder_of(work, planned->run);
  ChildSteps steps;
  steps.before = [&library, &work, planned, dir]() -> std::string {
    const PlannedRun& run = *planned;
    restore_defaults_in_child();
    // (The run's process is tied to the sweep's life as it starts: a run
    // must not outlive its sweep, since a sweep started again would redo it
    // in the same folder.)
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
      auto* seed = reinterpret_cast<void (*)(std::int32_t)>(::dlsym(library.handle, work.seed_function.c_str()));
      if (seed == nullptr) return "the library " + library.path + " has no " + work.seed_function;
      seed(*run.seed);
    }
    return {};
  };
  steps.after = [&work, dir](std::string& handover) -> std::string {
    try {
      handover = handover_text(run_series(*work.model, dir, work.outputs));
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

// A planned run as the launcher of runs receives it: fields ended by NUL
// (a planned value is text of a file, never holding one).
std::string request_of(const PlannedRun& run) {
  std::string text;
  for (const std::string& field : {std::to_string(run.run), std::to_string(run.batch),
                                   run.seed ? std::to_string(*run.seed) : std::string()})
    text.append(field).push_back('\0');
  for (const std::string& value : run.values) text.append(value).push_back('\0');
  return text;
}

PlannedRun run_of_request(std::string_view text) {
  std::vector<std::string> fields;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    fields.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  PlannedRun run;
  if (fields.size() < 3) return run;
  run.run = std::stoi(fields[0]);
  run.batch = std::stoi(fields[1]);
  if (!fields[2].empty()) run.seed = std::stoi(fields[2]);
  run.values.assign(fields.begin() + 3, fields.end());
  return run;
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
  record.batch = run.batch;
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
  explicit Progress(const SweepWork& work)
      : total_(work.total), already_(work.already), todo_(work.total - work.already),
        terminal_(!work.quiet && ::isatty(STDOUT_FILENO) != 0), quiet_(work.quiet),
        prefix_("tarvo " + work.method + ": "), start_(Clock::now()) {}

  void count(bool ok) {
    ++done_;
    if (!ok) ++failed_;
    if (!terminal_ && !quiet_ && todo_ > 0) {
      // One line per tenth of the runs to do.
      const long long tenth = done_ * 10 / todo_;
      if (tenth > tenths_shown_) {
        tenths_shown_ = tenth;
        std::printf("%s%s\n", prefix_.c_str(), status().c_str());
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
    std::printf("\r\033[K%s%s", prefix_.c_str(), status().c_str());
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
    const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    char text[256];
    std::snprintf(text, sizeof text, "%lld/%lld runs stored, %lld failed, %.1f runs/s", already_ + done_, total_,
                  failed_, rate);
    std::string line = text;
    if (done_ > 0 && done_ < todo_) {
      const double left = static_cast<double>(todo_ - done_) / rate;
      std::snprintf(text, sizeof text, ", %.0f s left", left);
      line += text;
    }
    return line;
  }

  long long total_;
  long long already_;
  long long todo_;
  bool terminal_;
  bool quiet_;
  std::string prefix_;  // "tarvo sweep: ", "tarvo sensitivity: "
  Clock::time_point start_;
  Clock::time_point last_shown_;
  bool shown_ = false;
  long long done_ = 0;
  long long failed_ = 0;
  long long tenths_shown_ = 0;
};

struct Active {
  std::shared_ptr<const PlannedRun> run;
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

void remove_folder(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// The runs of a sweep under way: ready (made, waiting to be let go), under
// way (calling the model), handing over their results, ending, ended (to be
// stored). Each job slot has the next run ready beside it, which goes the
// moment a slot frees; a run's parsing of its results no longer holds a
// slot. No run starts while more than a few ended runs wait to be stored.
class SweepLoop {
 public:
  SweepLoop(const Library& library, const SweepWork& work, const RunSource& source, Store& store)
      : library_(library), work_(work), source_(source), store_(store), progress_(work), host_(host_name()),
        launcher_(library, *work.model, [&library, &work](std::string_view request) {
          return steps_of(library, work, std::make_shared<const PlannedRun>(run_of_request(request)));
        }) {}

  SweepTally run();

 private:
  void store_outcome(const PlannedRun& run, const CallOutcome& outcome);
  void stop_all();
  std::shared_ptr<const PlannedRun> next_run();
  std::size_t waiting() const;
  void start_runs();
  void take_output(int timeout_ms);

  const Library& library_;
  const SweepWork& work_;
  const RunSource& source_;
  Store& store_;
  Progress progress_;
  std::string host_;
  SweepTally tally_;
  std::deque<PlannedRun> share_;  // runs fetched from the plan, not started
  int last_fetched_ = 0;
  bool source_empty_ = false;
  std::vector<Active> active_;  // runs ready, under way or handing over their results
  std::vector<Active> ending_;  // runs whose child has said all it will and is ending
  std::vector<Active> ended_;   // runs whose child has ended, to be stored
  std::vector<pollfd> watched_;
  struct Watcher {
    std::vector<Active>* runs;
    std::size_t index;
  };
  std::vector<Watcher> watcher_;  // the run each watched descriptor belongs to
  // Made last, when the plan's share and the lists above are still empty.
  CallLauncher launcher_;
};

void SweepLoop::store_outcome(const PlannedRun& run, const CallOutcome& outcome) {
  const std::string dir = folder_of(work_, run.run);
  if (cut_off(outcome)) return remove_folder(dir);
  const RunRecord record = record_of(run, outcome, host_);
  store_.store_run(record, record.ok ? std::string_view(outcome.handed_over) : std::string_view(),
                   work_.outputs.summary);
  ++tally_.stored;
  if (!record.ok) ++tally_.failed;
  progress_.count(record.ok);
  if (!work_.keep) remove_folder(dir);  // a run that failed before it could remove its folder
}

void SweepLoop::stop_all() {
  for (std::vector<Active>* calls : {&active_, &ending_, &ended_})
    for (Active& a : *calls) {
      kill_call(a.call);
      finish_call(a.call);
      remove_folder(folder_of(work_, a.run->run));
    }
  active_.clear();
  ending_.clear();
  ended_.clear();
}

std::shared_ptr<const PlannedRun> SweepLoop::next_run() {
  if (share_.empty() && !source_empty_) {
    for (PlannedRun& run : source_(last_fetched_, share_size)) share_.push_back(std::move(run));
    source_empty_ = share_.empty();
    if (!share_.empty()) last_fetched_ = share_.back().run;
  }
  if (share_.empty()) return nullptr;
  auto run = std::make_shared<const PlannedRun>(std::move(share_.front()));
  share_.pop_front();
  return run;
}

// Runs whose results have been handed over and wait to be stored (a run
// still reading its result files holds them in its own process).
std::size_t SweepLoop::waiting() const { return ending_.size() + ended_.size(); }

void SweepLoop::start_runs() {
  if (stop_signal != 0 || waiting() > most_waiting) return;
  const auto jobs = static_cast<std::size_t>(work_.jobs);
  std::size_t under_way = 0;
  std::size_t ready = 0;
  for (const Active& a : active_) {
    if (a.call.go_fd >= 0)
      ++ready;
    else if (!call_returned(a.call) && !call_ending(a.call))
      ++under_way;
  }
  for (Active& a : active_) {
    if (under_way >= jobs) break;
    if (a.call.go_fd < 0) continue;
    let_go(a.call);
    --ready;
    ++under_way;
  }
  while (under_way < jobs || ready < jobs) {
    std::shared_ptr<const PlannedRun> run = next_run();
    if (run == nullptr) return;
    const bool go_now = under_way < jobs;
    StartedCall call = launcher_.start(folder_of(work_, run->run), request_of(*run), /*wait=*/!go_now);
    if (!call.outcome.started) {
      store_outcome(*run, call.outcome);
      continue;
    }
    ++(go_now ? under_way : ready);
    active_.push_back({std::move(run), std::move(call)});
  }
}

// Reads what the runs under way have written, waiting up to timeout_ms for
// something to happen; a run whose child has closed its pipes moves to
// ending, and one whose child has ended moves on to ended.
void SweepLoop::take_output(int timeout_ms) {
  watched_.clear();
  watcher_.clear();
  for (std::size_t i = 0; i < active_.size(); ++i)
    for (int fd : {active_[i].call.error_fd, active_[i].call.status_fd})
      if (fd >= 0) {
        watched_.push_back({fd, POLLIN, 0});
        watcher_.push_back({&active_, i});
      }
  for (std::size_t i = 0; i < ending_.size(); ++i) {
    watched_.push_back({ending_[i].call.exit_fd, POLLIN, 0});
    watcher_.push_back({&ending_, i});
  }
  std::vector<bool> exited(ending_.size(), false);
  if (::poll(watched_.data(), watched_.size(), timeout_ms) > 0)
    for (std::size_t w = 0; w < watched_.size(); ++w) {
      if (watched_[w].revents == 0) continue;
      if (watcher_[w].runs == &ending_)
        exited[watcher_[w].index] = true;
      else
        read_output(active_[watcher_[w].index].call, watched_[w].fd);
    }
  // Where the system cannot tell when a child has ended, the wait for it
  // is short: it has closed its pipes on its way out.
  for (std::size_t i = ending_.size(); i-- > 0;)
    if (exited[i] || ending_[i].call.exit_fd < 0) {
      ended_.push_back(std::move(ending_[i]));
      ending_.erase(ending_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  for (std::size_t i = active_.size(); i-- > 0;)
    if (call_ending(active_[i].call)) {
      settle(active_[i].call);
      ending_.push_back(std::move(active_[i]));
      active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

SweepTally SweepLoop::run() {
  try {
    while (stop_signal == 0) {
      start_runs();
      if (active_.empty() && ending_.empty() && ended_.empty()) break;
      take_output(250);
      // A slot goes to the next run as soon as a model call returns; the
      // ended runs are stored one by one, with the output of the others
      // taken and their slots refilled in between, so that no slot waits
      // while this process writes the store.
      start_runs();
      while (!ended_.empty()) {
        Active run = std::move(ended_.back());
        ended_.pop_back();
        store_outcome(*run.run, finish_call(run.call));
        take_output(0);
        start_runs();
      }
      progress_.show();
    }
  } catch (...) {
    progress_.clear();
    stop_all();
    throw;
  }
  progress_.clear();
  if (stop_signal != 0) {
    tally_.interrupted = true;
    stop_all();
  }
  return tally_;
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

SweepTally run_sweep(const Library& library, const SweepWork& work, const RunSource& source, Store& store) {
  StopSignals signals;
  SweepLoop loop(library, work, source, store);
  return loop.run();
}

}  // namespace tarvo::app::engine
