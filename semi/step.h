// One transition as the step functions see it.
#pragma once

#include "semi/blocks.h"

namespace tarvo::semi {

// The transition from s to d, with its stage count, lag and delay line kept
// inside the arrays whatever a host has left in the blocks: more than 11
// stages count as 11 and fewer than 0 as 0, a lag as 0 to 300 slots, and a
// lag whose delay line number is not 1 to 100 as no lag.
struct Transition {
  int stages;  // K, 0 to 11; 0: never completes
  int lag;     // L, slots of the delay line, 0 to 300
  int line;    // k, the delay line (1 to 100) when lag > 0
  double r;    // fraction of a stage's content that moves on in one step
};

Transition transition(int s, int d);

// The transitions a step has to visit, source by source and destination by
// destination within a source, with the ones arriving in each state listed
// source by source. A transition that sends nothing (probability 0), has no
// lag, holds nothing (pool and stages +0) and has a finite stage fraction
// stays empty through every step and only ever adds zeros to sums that start
// at +0, so a step that leaves it out computes the same bits, as long as
// every entered amount is finite (0 times an infinity would not be 0).
struct TransitionSet {
  struct Member {
    int s;
    int d;
    Transition t;
  };
  bool valid = false;  // false: list again before the next step
  int states = 0;
  int count = 0;
  Member at[max_states * max_states];
  int from_begin[max_states + 1];           // members from source s: from_begin[s-1] .. from_begin[s]-1
  int into[max_states * max_states];        // member indices by destination, sources ascending
  int into_begin[max_states + 1];
};

// Lists the transitions that can change anything, or every pair of states.
void list_transitions(TransitionSet& set, bool every_pair);

// One time step over the set, with every pair when an entered amount is not
// finite; the set is listed again after such a step.
void step_over(TransitionSet& set);

// xtot from the listed transitions.
void total_amounts(const TransitionSet& set);

// The start of a run (what initialize_ does): time 0, step counter 0, xtot
// from xin, every pool, stage and delay line in use empty.
void start_run();

// One time step over every pair of states (what calcul_ does).
void step_once();

// xtot from every pool, stage and delay line (what agrega_ does).
void sum_amounts();

}  // namespace tarvo::semi
