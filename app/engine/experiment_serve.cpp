// Several clients of one experiment at once (the islands of a search): each
// on a thread of its own appends a batch and waits for it, while this
// thread runs the runs of every batch appended in one sweep.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "app/engine/experiment_state.h"
#include "app/engine/slurm.h"
#include "app/host/text.h"

namespace tarvo::app::engine {

ServedBatches::ServedBatches() {
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
    throw EngineError(std::string("cannot create a pipe: ") + std::strerror(errno));
}

ServedBatches::~ServedBatches() {
  ::close(wake[0]);
  ::close(wake[1]);
}

// The local sweep polls the pipe; the Slurm one waits on the condition.
void ServedBatches::wake_sweep() {
  const char word = 1;
  (void)!::write(wake[1], &word, 1);
  changed.notify_all();
}

ServedBatches::Awaited& ServedBatches::registered(const Store& store, int batch) {
  const auto found = batches.find(batch);
  if (found != batches.end()) return found->second;
  Awaited& awaited = batches[batch];
  awaited.runs = store.batch_runs(batch);
  if (awaited.runs.empty()) {
    batches.erase(batch);
    throw EngineError("no batch " + std::to_string(batch) + " in the store");
  }
  queue_runs(awaited, store.unstored(batch, 0, INT_MAX));
  return awaited;
}

void ServedBatches::appended(int batch, std::vector<PlannedRun> runs) {
  const std::lock_guard<std::mutex> lock(mutex);
  Awaited& awaited = batches[batch];
  for (const PlannedRun& run : runs) awaited.runs.push_back(run.run);
  queue_runs(awaited, std::move(runs));
}

void ServedBatches::queue_runs(Awaited& awaited, std::vector<PlannedRun> runs) {
  awaited.expected = runs.size();
  awaited.done = runs.empty();
  for (PlannedRun& run : runs) queue.push_back(std::move(run));
  if (!runs.empty()) wake_sweep();
}

namespace {

// The runs of the queue for the sweep, a share at a time.
std::vector<PlannedRun> queued_share(ServedBatches& served, int most) {
  const std::lock_guard<std::mutex> lock(served.mutex);
  std::vector<PlannedRun> share;
  while (!served.queue.empty() && static_cast<int>(share.size()) < most) {
    share.push_back(std::move(served.queue.front()));
    served.queue.pop_front();
  }
  return share;
}

bool closed(ServedBatches& served) {
  const std::lock_guard<std::mutex> lock(served.mutex);
  return served.closed;
}

// Each run as it ends (or, with summaries, as it is stored) goes to the
// batch waiting for it, as it was handed over: the client's thread reads it.
// Summaries are read from the store's series, which only the storing
// thread may ask.
void take_ended(ServedBatches& served, const RunRecord& record, std::string_view handover, const Store* summaries) {
  ServedStored stored;
  if (summaries != nullptr) {
    try {
      stored.read = outputs_of(summaries->handed_run(record, handover, true));
    } catch (const std::exception&) {
      stored.in_store = true;
    }
  } else {
    stored.record = record;
    stored.handover = handover;
  }
  const std::lock_guard<std::mutex> lock(served.mutex);
  const auto found = served.batches.find(record.batch);
  if (found == served.batches.end()) return;
  ServedBatches::Awaited& awaited = found->second;
  awaited.fresh[record.run] = std::move(stored);
  if (awaited.fresh.size() >= awaited.expected) {
    awaited.done = true;
    served.changed.notify_all();
  }
}

}  // namespace

// A run of a batch awaited: as it was handed over where it ended now (it
// may not be stored yet), else from the store.
RunOutputs Experiment::fresh_or_stored(std::map<int, ServedStored>& fresh, int run, bool summary) {
  const auto found = fresh.find(run);
  if (found == fresh.end() || found->second.in_store) return outputs_of(state_->store->stored_run(run, summary));
  ServedStored& ended = found->second;
  if (ended.read) return std::move(*ended.read);
  return outputs_of(state_->store->handed_run(ended.record, ended.handover, summary));
}

void Experiment::serve_locally(ServedBatches& served) {
  Store& store = *state_->store;
  SweepWork work = state_->work(0, 0, state_->setup.jobs);
  const bool summary = state_->filter.summary;
  // A client goes on as soon as its batch's runs have ended: summaries are
  // read once stored, the rows as they were handed over.
  if (summary)
    work.stored = [&served](const Store& from, const RunRecord& record, std::string_view handover) {
      take_ended(served, record, handover, &from);
    };
  else
    work.ended = [&served](const RunRecord& record, std::string_view handover) {
      take_ended(served, record, handover, nullptr);
    };
  if (!state_->setup.keep) work.runs_dir = state_->scratch_folder();
  make_directories(work.runs_dir);
  const SweepWork::OpenSource open{served.wake[0], [&served] { return closed(served); }};
  work.open = &open;
  const RunSource source = [&served](int, int most) { return queued_share(served, most); };
  const SweepTally tally = run_sweep(state_->loaded_library(), work, source, store, &state_->run_launchers());
  if (tally.interrupted)
    throw Interrupted("Interrupted: " + std::to_string(store.count_stored(0)) + " runs stored in " + store_path() +
                      ". Run the same command again to finish.");
}

// On Slurm a job array takes the batches of every client: it is sent once
// each is waiting (or has returned), since sending and collecting change
// the store in ways that no other thread may meet under way.
void Experiment::serve_on_slurm(ServedBatches& served) {
  while (true) {
    {
      std::unique_lock<std::mutex> lock(served.mutex);
      served.changed.wait(lock, [&served] {
        return served.closed || (!served.queue.empty() && served.waiting == served.clients);
      });
      if (served.closed) return;
      served.queue.clear();
    }
    run_on_slurm(0);
    const std::lock_guard<std::mutex> lock(served.mutex);
    for (auto& [batch, awaited] : served.batches)
      if (!awaited.done && state_->store->count_stored(batch) == state_->store->count_planned(batch))
        awaited.done = true;
    served.changed.notify_all();
  }
}

void Experiment::serve(const std::vector<std::function<void()>>& clients) {
  if (state_->clients != nullptr) throw EngineError("this experiment serves clients already");
  ServedBatches served;
  // The launchers are started from this thread, before the clients' threads.
  if (state_->setup.where == Where::local) state_->run_launchers();
  state_->clients = &served;
  served.clients = clients.size();
  const auto client_returned = [&](std::exception_ptr thrown) {
    const std::lock_guard<std::mutex> lock(served.mutex);
    if (thrown && !served.failure) served.failure = thrown;
    --served.clients;
    if (thrown || served.clients == 0) served.closed = true;
    served.wake_sweep();
  };
  std::vector<std::thread> threads;
  std::exception_ptr failure;
  try {
    for (const std::function<void()>& client : clients)
      threads.emplace_back([&client, &client_returned] {
        std::exception_ptr thrown;
        try {
          client();
        } catch (...) {
          thrown = std::current_exception();
        }
        client_returned(thrown);
      });
    if (state_->setup.where == Where::slurm)
      serve_on_slurm(served);
    else
      serve_locally(served);
  } catch (...) {
    failure = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> lock(served.mutex);
    if (failure && !served.failure) served.failure = failure;
    served.closed = true;
    served.abandoned = true;
    served.changed.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  state_->clients = nullptr;
  if (served.failure) std::rethrow_exception(served.failure);
}

std::vector<RunOutputs> Experiment::await(int batch) {
  ServedBatches* served = state_->clients;
  if (served == nullptr) return run_and_read(batch);
  std::map<int, ServedStored> fresh;
  std::vector<int> runs;
  {
    std::unique_lock<std::mutex> lock(served->mutex);
    ServedBatches::Awaited& awaited = served->registered(*state_->store, batch);
    if (!awaited.done) {
      // Counted while it cannot go on: the Slurm sweep waits for every client.
      ++served->waiting;
      served->changed.notify_all();
      served->changed.wait(lock, [&] { return awaited.done || served->abandoned; });
      --served->waiting;
    }
    if (!awaited.done) throw Abandoned("stopped: another part of the experiment failed");
    fresh = std::move(awaited.fresh);
    runs = std::move(awaited.runs);
    served->batches.erase(batch);
  }
  std::vector<RunOutputs> outputs;
  outputs.reserve(runs.size());
  const bool summary = state_->filter.summary;
  for (const int run : runs) outputs.push_back(fresh_or_stored(fresh, run, summary));
  return outputs;
}

}  // namespace tarvo::app::engine
