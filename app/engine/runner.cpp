#include "app/engine/runner.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "app/host/model_call.h"
#include "app/engine/named_inputs.h"
#include "app/engine/run_steps.h"
#include "app/host/text.h"

namespace tarvo::app::engine {
namespace {

using Clock = std::chrono::steady_clock;

// The signal that asked the sweep to stop, 0 while none has.
volatile std::sig_atomic_t stop_signal = 0;
int signal_catchers = 0;  // StopSignals alive

extern "C" void ask_to_stop(int signal) { stop_signal = signal; }

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// No run starts while more ended runs than this, or than twice the jobs
// where there are more jobs, wait to be stored: the storer takes them in
// groups, and a group being stored must not hold the processors up.
constexpr std::size_t most_waiting = 4;

// Runs stored in one transaction at the most: a transaction costs more than
// most runs' rows, but one the disk refuses (it is full) loses all of its
// runs, to be redone.
constexpr std::size_t most_in_transaction = 16;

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

std::string folder_of(const SweepWork& work, int run) { return run_folder(work, run); }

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

// The ended runs, stored on a thread of their own, those that wait together
// in one transaction (up to most_in_transaction), so that no slot waits
// while the store is written.
class RunStorer {
 public:
  struct Tally {
    long long stored = 0;
    long long failed = 0;
    std::vector<int> failed_runs;
  };

  using Stored = std::function<void(const Store&, const RunRecord&, std::string_view)>;

  RunStorer(Store& store, bool summary, Stored stored)
      : store_(store), summary_(summary), stored_(std::move(stored)) {
    store_.copy_log_in_background();
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
      throw EngineError(std::string("cannot create a pipe: ") + std::strerror(errno));
    thread_ = std::thread([this] { work(); });
  }
  // What waits is stored before the thread ends.
  ~RunStorer() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  RunStorer(const RunStorer&) = delete;
  RunStorer& operator=(const RunStorer&) = delete;

  // Rethrows why the store failed, if it did.
  void add(RunRecord record, std::string handover) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (failure_) std::rethrow_exception(failure_);
      queue_.push_back({std::move(record), std::move(handover)});
    }
    changed_.notify_all();
  }
  std::size_t waiting() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + in_hand_;
  }
  // Readable when runs have been stored (or the store failed) since take.
  int wake_fd() const { return wake_[0]; }
  // The runs stored since the last take; rethrows why the store failed.
  Tally take() {
    char drained[64];
    while (::read(wake_[0], drained, sizeof drained) > 0) {
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    Tally taken = std::move(tally_);
    tally_ = {};
    return taken;
  }
  // Waits until every run added is stored.
  Tally finish() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return failure_ || (queue_.empty() && in_hand_ == 0); });
    }
    return take();
  }

 private:
  struct Waiting {
    RunRecord record;
    std::string handover;
  };

  void work() {
    // Named, so that a profile or a debugger tells it from the sweep's own thread.
    ::pthread_setname_np(::pthread_self(), "tarvo-store");
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty() || failure_) return;
      // The oldest, up to a group's worth.
      const std::size_t taken = std::min(queue_.size(), most_in_transaction);
      std::vector<Waiting> group(std::make_move_iterator(queue_.begin()),
                                 std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(taken)));
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));
      in_hand_ = group.size();
      lock.unlock();
      std::exception_ptr failure;
      const std::size_t stored = store_group(group, failure);
      lock.lock();
      in_hand_ = 0;
      if (failure) failure_ = failure;
      for (std::size_t i = 0; i < stored; ++i) {
        ++tally_.stored;
        if (!group[i].record.ok) {
          ++tally_.failed;
          tally_.failed_runs.push_back(group[i].record.run);
        }
      }
      changed_.notify_all();
      const char word = 1;
      (void)!::write(wake_[1], &word, 1);
    }
  }

  // Stores the group in one transaction; where the store refuses it (a full
  // disk refuses a large transaction before a small one), run by run, as
  // many as it takes. Returns how many of the group were stored, from the
  // first, with failure set when not all were.
  std::size_t store_group(const std::vector<Waiting>& group, std::exception_ptr& failure) {
    std::vector<Store::HandedRun> handed;
    handed.reserve(group.size());
    for (const Waiting& w : group)
      handed.push_back({&w.record, w.record.ok ? std::string_view(w.handover) : std::string_view()});
    std::size_t stored = 0;
    try {
      store_.store_runs(handed, summary_);
      stored = group.size();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && group.size() > 1) {
      failure = nullptr;
      for (; stored < group.size(); ++stored) {
        try {
          store_.store_runs({handed[stored]}, summary_);
        } catch (...) {
          failure = std::current_exception();
          break;
        }
      }
    }
    for (std::size_t i = 0; stored_ && i < stored; ++i) {
      try {
        stored_(store_, group[i].record, group[i].handover);
      } catch (const std::exception&) {
        // The reader does without it: the run is read from the store.
      }
    }
    return stored;
  }

  Store& store_;
  bool summary_;
  Stored stored_;
  int wake_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Waiting> queue_;
  std::size_t in_hand_ = 0;
  Tally tally_;
  std::exception_ptr failure_;
  bool closing_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// The job slots of the runs (see make_slots).
struct Slots {
  explicit Slots(int jobs) : fd(make_slots(jobs)) {
    if (fd < 0) throw EngineError(std::string("cannot make the job slots: ") + std::strerror(errno));
  }
  ~Slots() { ::close(fd); }
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;
  int fd;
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

void remove_folder(const std::string& dir) { remove_run_folder(dir); }

// The runs of a sweep under way: ready (made, waiting for a job slot),
// calling the model, handing over their results, ending, ended (to go to
// the storer). Each job slot has the next run ready beside it, which takes
// the slot the moment it frees; a run's parsing of its results holds no
// slot. No run starts while more than a few ended runs wait to be stored.
class SweepLoop {
 public:
  SweepLoop(const Library& library, const SweepWork& work, const RunSource& source, Store& store,
            RunLaunchers* launchers)
      : library_(library), work_(work), source_(source), store_(store), progress_(work), host_(host_name()),
        own_launchers_(launchers == nullptr ? std::make_unique<RunLaunchers>(library, work) : nullptr),
        launchers_(launchers != nullptr ? *launchers : *own_launchers_),
        slots_(work.jobs), storer_(store, work.outputs.summary, work.stored) {}

  SweepTally run();

 private:
  struct Ended {
    const PlannedRun* run = nullptr;
    CallOutcome outcome;
  };
  void store_outcome(const PlannedRun& run, const CallOutcome& outcome);
  void store_outcomes(std::vector<Ended>& ended);
  void store_ended();
  void count_stored(const RunStorer::Tally& stored);
  void stop_all();
  std::shared_ptr<const PlannedRun> next_run();
  std::size_t waiting() const;
  bool open_closed() const { return work_.open != nullptr && work_.open->closed(); }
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
  std::unique_ptr<RunLaunchers> own_launchers_;  // when the caller brought none
  RunLaunchers& launchers_;
  Slots slots_;
  RunStorer storer_;  // last: its thread starts once the launchers are made
};

void SweepLoop::store_outcome(const PlannedRun& run, const CallOutcome& outcome) {
  std::vector<Ended> ended(1);
  ended[0].run = &run;
  ended[0].outcome = outcome;
  store_outcomes(ended);
}

// The runs go to the storer; a run cut off is not stored.
void SweepLoop::store_outcomes(std::vector<Ended>& ended) {
  for (Ended& e : ended) {
    if (cut_off(e.outcome)) {
      remove_folder(folder_of(work_, e.run->run));
      continue;
    }
    RunRecord record = record_of(*e.run, e.outcome, host_);
    std::string handover = record.ok ? std::move(e.outcome.handed_over) : std::string();
    if (work_.ended) work_.ended(record, handover);
    storer_.add(std::move(record), std::move(handover));
  }
}

// Counts the runs the storer has stored.
void SweepLoop::count_stored(const RunStorer::Tally& stored) {
  tally_.stored += stored.stored;
  tally_.failed += stored.failed;
  for (long long i = 0; i < stored.stored - stored.failed; ++i) progress_.count(true);
  for (int run : stored.failed_runs) {
    progress_.count(false);
    // A run that did its work removed its own folder; one that failed
    // before it could has it removed here.
    if (!work_.keep) remove_folder(folder_of(work_, run));
  }
}

// The runs that have ended so far, stored together.
void SweepLoop::store_ended() {
  std::vector<Active> runs = std::move(ended_);
  ended_.clear();
  std::vector<Ended> ended(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ended[i].run = runs[i].run.get();
    ended[i].outcome = finish_call(runs[i].call);
  }
  store_outcomes(ended);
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
std::size_t SweepLoop::waiting() const { return ending_.size() + ended_.size() + storer_.waiting(); }

// Each job slot has the next run ready beside it: made, and waiting for
// the slot, which it takes the moment the run in it returns, without this
// process in between.
void SweepLoop::start_runs() {
  const auto jobs = static_cast<std::size_t>(work_.jobs);
  if (stop_signal != 0 || waiting() > std::max(most_waiting, 2 * jobs) || open_closed()) return;
  std::size_t before_return = 0;
  for (const Active& a : active_)
    if (!call_returned(a.call) && !call_ending(a.call)) ++before_return;
  // (Runs reading their results hold no slot, but their processes count:
  // at most two more a job than those before their model's return.)
  while (before_return < 2 * jobs && active_.size() < 4 * jobs) {
    std::shared_ptr<const PlannedRun> run = next_run();
    if (run == nullptr) return;
    StartedCall call = launchers_.next().start(folder_of(work_, run->run), request_of(*run), slots_.fd);
    if (!call.outcome.started) {
      store_outcome(*run, call.outcome);
      continue;
    }
    ++before_return;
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
  // Runs appended may start.
  const std::size_t own = work_.open != nullptr ? 2 : 1;
  if (work_.open != nullptr) watched_.push_back({work_.open->wake_fd, POLLIN, 0});
  // The storer says when it has stored runs, which may let more start.
  watched_.push_back({storer_.wake_fd(), POLLIN, 0});
  std::vector<bool> exited(ending_.size(), false);
  if (::poll(watched_.data(), watched_.size(), timeout_ms) > 0) {
    if (work_.open != nullptr && watched_[watched_.size() - 2].revents != 0) {
      char drained[64];
      while (::read(work_.open->wake_fd, drained, sizeof drained) > 0) {
      }
      source_empty_ = false;
    }
    for (std::size_t w = 0; w + own < watched_.size(); ++w) {
      if (watched_[w].revents == 0) continue;
      if (watcher_[w].runs == &ending_)
        exited[watcher_[w].index] = true;
      else
        read_output(active_[watcher_[w].index].call, watched_[w].fd);
    }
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
      if (active_.empty() && ending_.empty() && ended_.empty() && storer_.waiting() == 0 &&
          (work_.open == nullptr || open_closed()))
        break;
      take_output(250);
      // A slot goes to the next run as soon as a model call returns; the
      // ended runs go to the storer, which writes them while the others run.
      start_runs();
      if (!ended_.empty()) store_ended();
      count_stored(storer_.take());
      progress_.show();
    }
    if (stop_signal != 0) {
      // What ended before the stop is kept; what was under way is not.
      take_output(0);
      store_ended();
      stop_all();
    }
    count_stored(storer_.finish());
  } catch (...) {
    progress_.clear();
    stop_all();
    throw;
  }
  progress_.clear();
  tally_.interrupted = stop_signal != 0;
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

SweepTally run_sweep(const Library& library, const SweepWork& work, const RunSource& source, Store& store,
                     RunLaunchers* launchers) {
  StopSignals signals;
  SweepLoop loop(library, work, source, store, launchers);
  return loop.run();
}

}  // namespace tarvo::app::engine
