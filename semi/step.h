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

}  // namespace tarvo::semi
