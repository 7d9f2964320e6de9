// Initialisation, one time step and the aggregation of the semi-Markov model.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/boundary.h"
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

// What stage 1 of a transition holds: its pool without a lag, else the last
// slot of its delay line.
float first_stage(const Transition& t, int s, int d) { return t.lag == 0 ? pool(d, s) : lagline(t.line, t.lag); }

bool holds_positive_zero(float value) { return std::bit_cast<std::uint32_t>(value) == 0; }

// Whether the transition from s to d can change anything in a step (see
// TransitionSet).
bool can_change_anything(const Transition& t, int s, int d) {
  if (prob(d, s) != 0.0f || t.lag != 0 || !std::isfinite(t.r) || !holds_positive_zero(pool(d, s))) return true;
  for (int q = 1; q <= t.stages - 1; ++q)
    if (!holds_positive_zero(stage(s, d, q))) return true;
  return false;
}

bool entered_amounts_finite(int n) {
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(xin(i))) return false;
  return true;
}

// Pass 1: every state sends its entered amount into the pools of its
// transitions, f(d, s) = prob(d, s) * xin(s).
void send_departures(const TransitionSet& set, float* departing) {
  for (int k = 0; k < set.count; ++k) {
    const TransitionSet::Member& m = set.at[k];
    departing[k] = static_cast<float>(static_cast<double>(prob(m.d, m.s)) * xin(m.s));
    pool(m.d, m.s) = static_cast<float>(static_cast<double>(pool(m.d, m.s)) + departing[k]);
  }
}

// What the last stage of the transition from s to i releases into i this step.
double arrival(const TransitionSet::Member& m) {
  const Transition& t = m.t;
  if (t.stages <= 0) return 0.0;
  if (t.stages == 1) return t.r * first_stage(t, m.s, m.d);
  return t.r * stage(m.s, m.d, t.stages - 1);
}

// Pass 2: each state loses what it sent and gains what arrives; what each pool
// passes on (all of it into a delay line, else the fraction r into the stages)
// is noted for pass 4.
void receive_arrivals(const TransitionSet& set, const float* departing, float* leaving_pool) {
  for (int i = 1; i <= set.states; ++i) {
    double out = 0.0;
    for (int k = set.from_begin[i - 1]; k < set.from_begin[i]; ++k) out += departing[k];
    double in = 0.0;
    for (int j = set.into_begin[i - 1]; j < set.into_begin[i]; ++j) in += arrival(set.at[set.into[j]]);
    for (int k = set.from_begin[i - 1]; k < set.from_begin[i]; ++k) {
      const TransitionSet::Member& m = set.at[k];
      leaving_pool[k] = m.t.lag != 0 ? pool(m.d, i) : static_cast<float>(m.t.r * pool(m.d, i));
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
void advance(const Transition& t, int s, int d) {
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

void advance_transits(const TransitionSet& set) {
  for (int k = 0; k < set.count; ++k) advance(set.at[k].t, set.at[k].s, set.at[k].d);
}

// Pass 4: the pools give up what pass 2 noted.
void empty_pools(const TransitionSet& set, const float* leaving_pool) {
  for (int k = 0; k < set.count; ++k) {
    const TransitionSet::Member& m = set.at[k];
    pool(m.d, m.s) = static_cast<float>(static_cast<double>(pool(m.d, m.s)) - leaving_pool[k]);
  }
}

void take_step(const TransitionSet& set) {
  float departing[max_states * max_states];
  float leaving_pool[max_states * max_states];
  send_departures(set, departing);
  receive_arrivals(set, departing, leaving_pool);
  advance_transits(set);
  empty_pools(set, leaving_pool);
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

// The amount counted in the state a run of listed transitions leaves: as
// amount_in_state, with the left-out transitions' zeros (at least one, the
// first pool, which turns an entered -0 into +0) added once.
double listed_amount_in_state(const TransitionSet& set, int i) {
  double total = static_cast<double>(xin(i)) + 0.0;
  for (int k = set.from_begin[i - 1]; k < set.from_begin[i]; ++k) {
    const TransitionSet::Member& m = set.at[k];
    total += pool(m.d, i);
    for (int q = 1; q <= m.t.lag; ++q) total += lagline(m.t.line, q);
    for (int q = 1; q <= m.t.stages - 1; ++q) total += stage(i, m.d, q);
  }
  return total;
}

}  // namespace

void list_transitions(TransitionSet& set, bool every_pair) {
  const int n = state_count();
  set.states = n;
  set.count = 0;
  int arriving[max_states] = {};
  for (int s = 1; s <= n; ++s) {
    set.from_begin[s - 1] = set.count;
    for (int d = 1; d <= n; ++d) {
      const Transition t = transition(s, d);
      if (!every_pair && !can_change_anything(t, s, d)) continue;
      set.at[set.count++] = {s, d, t};
      ++arriving[d - 1];
    }
  }
  set.from_begin[n] = set.count;
  // Counting sort by destination keeps the sources ascending within each.
  int next[max_states];
  set.into_begin[0] = 0;
  for (int d = 1; d <= n; ++d) {
    set.into_begin[d] = set.into_begin[d - 1] + arriving[d - 1];
    next[d - 1] = set.into_begin[d - 1];
  }
  for (int k = 0; k < set.count; ++k) set.into[next[set.at[k].d - 1]++] = k;
  set.valid = !every_pair;
}

void step_over(TransitionSet& set) {
  if (!entered_amounts_finite(state_count())) {
    list_transitions(set, true);
    take_step(set);
    set.valid = false;
    return;
  }
  if (!set.valid) list_transitions(set, false);
  take_step(set);
}

void total_amounts(const TransitionSet& set) {
  for (int i = 1; i <= set.states; ++i) xtot(i) = static_cast<float>(listed_amount_in_state(set, i));
}

void start_run() {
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

void step_once() {
  TransitionSet set;
  step_over(set);
}

void sum_amounts() {
  const int n = state_count();
  for (int i = 1; i <= n; ++i) xtot(i) = static_cast<float>(amount_in_state(i));
}

}  // namespace tarvo::semi

void initialize_(void) { tarvo::exported(tarvo::semi::start_run); }

void calcul_(void) { tarvo::exported(tarvo::semi::step_once); }

void agrega_(void) { tarvo::exported(tarvo::semi::sum_amounts); }
