// The semi-Markov model's exported blocks, pinned to the layout a host reads,
// and 1-based accessors that name matrix elements the way the model does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tarvo/semi.h"

namespace tarvo::semi {

inline constexpr int max_states = TARVO_SEMI_MAX_STATES;
inline constexpr int max_stages = TARVO_SEMI_MAX_STAGES;
inline constexpr int max_lag_lines = TARVO_SEMI_MAX_LAG_LINES;
inline constexpr int max_lag_steps = TARVO_SEMI_MAX_LAG_STEPS;

// Element (d, s): transition from source s to destination d.
inline float& prob(int d, int s) { return parame_.prob[s - 1][d - 1]; }
inline float& rate(int d, int s) { return parame_.rate[s - 1][d - 1]; }
inline std::int32_t& nstage(int d, int s) { return parame_.nstage[s - 1][d - 1]; }
inline float& tmean(int d, int s) { return parame_.tmean[s - 1][d - 1]; }
inline std::int32_t& nlag(int d, int s) { return parame_.nlag[s - 1][d - 1]; }
inline float& tlag(int d, int s) { return parame_.tlag[s - 1][d - 1]; }
inline float& pool(int d, int s) { return states_.pool[s - 1][d - 1]; }
// Element (s, d): the other way round, as the model stores these two.
inline std::int32_t& lagno(int s, int d) { return parame_.lagno[d - 1][s - 1]; }
inline float& stage(int s, int d, int q) { return states_.stage[q - 1][d - 1][s - 1]; }
// Slot q of delay line k.
inline float& lagline(int k, int q) { return states_.lagline[q - 1][k - 1]; }
inline float& xin(int i) { return states_.xin[i - 1]; }
inline float& xtot(int i) { return states_.xtot[i - 1]; }

// The number of states the loops run over: what the control block says, kept
// inside the arrays whatever a host has put there.
inline int state_count() { return std::clamp<std::int32_t>(contro_.nstate, 0, max_states); }

using contro = tarvo_semi_contro;
using parame = tarvo_semi_parame;
using states = tarvo_semi_states;

static_assert(sizeof(float) == 4 && sizeof(std::int32_t) == 4);

static_assert(offsetof(contro, nstate) == 0);
static_assert(offsetof(contro, dt) == 4);
static_assert(offsetof(contro, nprint) == 8);
static_assert(offsetof(contro, tsim) == 12);
static_assert(offsetof(contro, tnow) == 16);
static_assert(offsetof(contro, istep) == 20);
static_assert(sizeof(contro) == 24);

constexpr std::size_t matrix_bytes = 20 * 20 * 4;
static_assert(offsetof(parame, prob) == 0 * matrix_bytes);
static_assert(offsetof(parame, rate) == 1 * matrix_bytes);
static_assert(offsetof(parame, nstage) == 2 * matrix_bytes);
static_assert(offsetof(parame, tmean) == 3 * matrix_bytes);
static_assert(offsetof(parame, nlag) == 4 * matrix_bytes);
static_assert(offsetof(parame, tlag) == 5 * matrix_bytes);
static_assert(offsetof(parame, lagno) == 6 * matrix_bytes);
static_assert(sizeof(parame) == 7 * matrix_bytes);
// First index fastest: element (2, 1) follows (1, 1), element (1, 2) is 20 further.
static_assert(offsetof(parame, prob[0][1]) == 4);
static_assert(offsetof(parame, prob[1][0]) == 20 * 4);

static_assert(offsetof(states, stage) == 0);
static_assert(offsetof(states, stage[0][0][1]) == 4);
static_assert(offsetof(states, stage[0][1][0]) == 20 * 4);
static_assert(offsetof(states, stage[1][0][0]) == 20 * 20 * 4);
static_assert(offsetof(states, xin) == 20 * 20 * 10 * 4);
static_assert(offsetof(states, xtot) == offsetof(states, xin) + 20 * 4);
static_assert(offsetof(states, lagline) == offsetof(states, xtot) + 20 * 4);
static_assert(offsetof(states, lagline[0][1]) == offsetof(states, lagline) + 4);
static_assert(offsetof(states, lagline[1][0]) == offsetof(states, lagline) + 100 * 4);
static_assert(offsetof(states, pool) == offsetof(states, lagline) + 100 * 300 * 4);
static_assert(sizeof(states) == offsetof(states, pool) + matrix_bytes);

}  // namespace tarvo::semi
