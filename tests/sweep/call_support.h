// Watching a model call in a child process from a test: what it writes read
// as it comes, until a condition holds or the child has said all it will.
#pragma once

#include <poll.h>

#include <chrono>
#include <vector>

#include "app/host/model_call.h"

namespace tarvo::test {

// Reads what the child writes until pred holds or the child has closed both
// pipes (or a minute has passed); returns whether pred held.
template <class Pred>
bool read_until(app::StartedCall& call, Pred pred) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!pred()) {
    if (app::call_ending(call) || std::chrono::steady_clock::now() > give_up) return false;
    std::vector<pollfd> watched;
    for (int fd : {call.error_fd, call.status_fd})
      if (fd >= 0) watched.push_back({fd, POLLIN, 0});
    if (::poll(watched.data(), watched.size(), 50) > 0)
      for (const pollfd& w : watched)
        if (w.revents != 0) app::read_output(call, w.fd);
  }
  return true;
}

// Runs a started call to its end.
inline app::CallOutcome finished(app::StartedCall call) {
  read_until(call, [] { return false; });
  return app::finish_call(call);
}

}  // namespace tarvo::test
