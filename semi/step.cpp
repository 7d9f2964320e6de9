// Initialisation, one time step and the aggregation of the semi-Markov model.
#include <algorithm>

#include "semi/blocks.h"
#include "semi/step.h"

namespace tarvo::semi {

Transition transition(int s, int d) {
  Transition t;
  t.stages = std::clamp<int>(nstage(d, s), 0, max_stages);
  t.line = lagno(s, d);
  const bool line_exists = t.line >= 1 && t.line <= max_lag_lines;
  t.lag = line_exists ? std::clamp<int>(nlag(d, s), 0, max_lag_steps) : 0;
  t.r = static_cast<double>(rate(d, s)) * static_cast<double>(contro_.dt);
  return t;
}

namespace {

// A per-transition amount of one step, element (d, s) like the parameters.
struct Flows {
  float at[max_states][max_states];
  float& operator()(int d, int s) { return at[s - 1][d - 1]; }
};

// What stage 1 of a transition holds: its pool without a lag, else the last
// slot of its delay line.
float first_stage(const Transition& t, int s, int d) { return t.lag == 0 ? pool(d, s) : lagline(t.line, t.lag); }

// Pass 1: every state sends its entered amount into the pools of its
// transitions, f(d, s) = prob(d, s) * xin(s).
void send_departures(int n, Flows& departing) {
  for (int s = 1; s <= n; ++s)
    for (int d = 1; d <= n; ++d) {
      departing(d, s) = static_cast<float>(static_cast<double>(prob(d, s)) * xin(s));
      pool(d, s) = static_cast<float>(static_cast<double>(pool(d, s)) + departing(d, s));
    }
}

// What the last stage of the transition from s to i releases into i this step.
double arrival(int s, int i) {
  const Transition t = transition(s, i);
  if (t.stages <= 0) return 0.0;
  if (t.stages == 1) return t.r * first_stage(t, s, i);
  return t.r * stage(s, i, t.stages - 1);
}

// Pass 2: each state loses what it sent and gains what arrives; what each pool
// passes on (all of it into a delay line, else the fraction r into the stages)
// is noted for pass 4.
void receive_arrivals(int n, Flows& departing, Flows& leaving_pool) {
  for (int i = 1; i <= n; ++i) {
    double out = 0.0;
    for (int d = 1; d <= n; ++d) out += departing(d, i);
    double in = 0.0;
    for (int s = 1; s <= n; ++s) in += arrival(s, i);
    for (int d = 1; d <= n; ++d) {
      const Transition t = transition(i, d);
      leaving_pool(d, i) = t.lag != 0 ? pool(d, i) : static_cast<float>(t.r * pool(d, i));
    }
    xin(i) = static_cast<float>((static_cast<double>(xin(i)) - out) + in);
  }
}

// Content after a step of a compartment that keeps 1 - r of what it holds and
// gains `inflow`.
float kept_plus(double r, float held, double inflow) {
  return static_cast<float>((1.0 - r) * held + inflow);
}

// Pass 3, one transition: the stages move on from the last one back, then the
// delay line shifts by one slot and takes in the pool.
void advance(int s, int d) {
  const Transition t = transition(s, d);
  for (int q = t.stages - 1; q >= 2; --q) stage(s, d, q) = kept_plus(t.r, stage(s, d, q), t.r * stage(s, d, q - 1));
  if (t.stages >= 2) stage(s, d, 1) = kept_plus(t.r, stage(s, d, 1), t.r * first_stage(t, s, d));
  if (t.lag == 1) {
    lagline(t.line, 1) = kept_plus(t.r, lagline(t.line, 1), pool(d, s));
  } else if (t.lag >= 2) {
    lagline(t.line, t.lag) = kept_plus(t.r, lagline(t.line, t.lag), lagline(t.line, t.lag - 1));
    for (int q = t.lag - 1; q >= 2; --q) lagline(t.line, q) = lagline(t.line, q - 1);
    lagline(t.line, 1) = pool(d, s);
  }
}

void advance_transits(int n) {
  for (int s = 1; s <= n; ++s)
    for (int d = 1; d <= n; ++d) advance(s, d);
}

// Pass 4: the pools give up what pass 2 noted.
void empty_pools(int n, Flows& leaving_pool) {
  for (int s = 1; s <= n; ++s)
    for (int d = 1; d <= n; ++d)
      pool(d, s) = static_cast<float>(static_cast<double>(pool(d, s)) - leaving_pool(d, s));
}

// The amount counted in state i: what has entered it, then everything on its
// way out of it (pools, delay lines and stages of the transitions from i, in
// that order, destination by destination).
double amount_in_state(int i) {
  const int n = state_count();
  double total = xin(i);
  for (int d = 1; d <= n; ++d) {
    const Transition t = transition(i, d);
    total += pool(d, i);
    for (int q = 1; q <= t.lag; ++q) total += lagline(t.line, q);
    for (int q = 1; q <= t.stages - 1; ++q) total += stage(i, d, q);
  }
  return total;
}

}  // namespace

}  // namespace tarvo::semi

void initialize_(void) {
  using namespace tarvo::semi;
  contro_.tnow = 0.0f;
  contro_.istep = 0;
  const int n = state_count();
  for (int i = 1; i <= n; ++i) xtot(i) = xin(i);
  for (int s = 1; s <= n; ++s)
    for (int d = 1; d <= n; ++d) {
      pool(d, s) = 0.0f;
      for (int q = 1; q <= max_stages - 1; ++q) stage(s, d, q) = 0.0f;
      const Transition t = transition(s, d);
      if (t.lag > 0)
        for (int q = 1; q <= max_lag_steps; ++q) lagline(t.line, q) = 0.0f;
    }
}

void calcul_(void) {
  using namespace tarvo::semi;
  const int n = state_count();
  Flows departing;
  Flows leaving_pool;
  send_departures(n, departing);
  receive_arrivals(n, departing, leaving_pool);
  advance_transits(n);
  empty_pools(n, leaving_pool);
}

void agrega_(void) {
  using namespace tarvo::semi;
  const int n = state_count();
  for (int i = 1; i <= n; ++i) xtot(i) = static_cast<float>(amount_in_state(i));
}
