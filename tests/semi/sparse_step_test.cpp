// The step visits only the transitions that can change anything. These tests
// hold it to the step that visits every pair of states: after each call of
// calcul_, agrega_ and simula_ the blocks are the same bit for bit as those of
// a plain step over all pairs worked on copies of the blocks, also when a host
// adds a transition, leaves content, a negative zero or an infinity in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "semi/semi_fixture.h"

namespace {

using semi_test::contro;
using semi_test::parame;
using semi_test::states;
using tarvo::test::WorkDir;

void call(const char* name) { semi_test::entry<void()>(name)(); }

// The model's blocks as one copy.
struct Blocks {
  tarvo_semi_contro c;
  tarvo_semi_parame p;
  tarvo_semi_states x;
};

Blocks library_blocks() { return {contro(), parame(), states()}; }

// The step over every pair of states, written from the model's description
// (four passes over all n x n transitions), on a copy of the blocks.
struct PlainStep {
  Blocks& b;

  float& prob(int d, int s) { return b.p.prob[s - 1][d - 1]; }
  float& pool(int d, int s) { return b.x.pool[s - 1][d - 1]; }
  float& stage(int s, int d, int q) { return b.x.stage[q - 1][d - 1][s - 1]; }
  float& line(int k, int q) { return b.x.lagline[q - 1][k - 1]; }
  float& xin(int i) { return b.x.xin[i - 1]; }
  int states() { return std::clamp(b.c.nstate, 0, 20); }
  int stages(int s, int d) { return std::clamp(b.p.nstage[s - 1][d - 1], 0, 11); }
  int line_of(int s, int d) { return b.p.lagno[d - 1][s - 1]; }
  int lag(int s, int d) {
    int k = line_of(s, d);
    return k >= 1 && k <= 100 ? std::clamp(b.p.nlag[s - 1][d - 1], 0, 300) : 0;
  }
  double r(int s, int d) { return static_cast<double>(b.p.rate[s - 1][d - 1]) * b.c.dt; }
  float first(int s, int d) { return lag(s, d) == 0 ? pool(d, s) : line(line_of(s, d), lag(s, d)); }
  static float kept(double r, float held, double inflow) { return static_cast<float>((1.0 - r) * held + inflow); }

  void step() {
    const int n = states();
    float f[20][20], g[20][20];
    for (int s = 1; s <= n; ++s)
      for (int d = 1; d <= n; ++d) {
        f[s - 1][d - 1] = static_cast<float>(static_cast<double>(prob(d, s)) * xin(s));
        pool(d, s) = static_cast<float>(static_cast<double>(pool(d, s)) + f[s - 1][d - 1]);
      }
    for (int i = 1; i <= n; ++i) {
      double out = 0.0, in = 0.0;
      for (int d = 1; d <= n; ++d) out += f[i - 1][d - 1];
      for (int s = 1; s <= n; ++s) {
        int k = stages(s, i);
        if (k == 1) in += r(s, i) * first(s, i);
        if (k >= 2) in += r(s, i) * stage(s, i, k - 1);
      }
      for (int d = 1; d <= n; ++d)
        g[i - 1][d - 1] = lag(i, d) != 0 ? pool(d, i) : static_cast<float>(r(i, d) * pool(d, i));
      xin(i) = static_cast<float>((static_cast<double>(xin(i)) - out) + in);
    }
    for (int s = 1; s <= n; ++s)
      for (int d = 1; d <= n; ++d) {
        const int k = stages(s, d), l = lag(s, d), line_no = line_of(s, d);
        const double rate = r(s, d);
        for (int q = k - 1; q >= 2; --q) stage(s, d, q) = kept(rate, stage(s, d, q), rate * stage(s, d, q - 1));
        if (k >= 2) stage(s, d, 1) = kept(rate, stage(s, d, 1), rate * first(s, d));
        if (l == 1) line(line_no, 1) = kept(rate, line(line_no, 1), pool(d, s));
        if (l >= 2) {
          line(line_no, l) = kept(rate, line(line_no, l), line(line_no, l - 1));
          for (int q = l - 1; q >= 2; --q) line(line_no, q) = line(line_no, q - 1);
          line(line_no, 1) = pool(d, s);
        }
      }
    for (int s = 1; s <= n; ++s)
      for (int d = 1; d <= n; ++d) pool(d, s) = static_cast<float>(static_cast<double>(pool(d, s)) - g[s - 1][d - 1]);
  }

  void totals() {
    const int n = states();
    for (int i = 1; i <= n; ++i) {
      double total = xin(i);
      for (int d = 1; d <= n; ++d) {
        total += pool(d, i);
        for (int q = 1; q <= lag(i, d); ++q) total += line(line_of(i, d), q);
        for (int q = 1; q <= stages(i, d) - 1; ++q) total += stage(i, d, q);
      }
      b.x.xtot[i - 1] = static_cast<float>(total);
    }
  }
};

// Where the library's blocks first differ from the expected ones, or "".
std::string first_difference(const Blocks& expected, const char* after) {
  const Blocks got = library_blocks();
  if (std::memcmp(&got.c, &expected.c, sizeof got.c) != 0) return std::string("control block after ") + after;
  if (std::memcmp(&got.p, &expected.p, sizeof got.p) != 0) return std::string("parameters after ") + after;
  const auto* a = reinterpret_cast<const unsigned char*>(&got.x);
  const auto* e = reinterpret_cast<const unsigned char*>(&expected.x);
  for (std::size_t at = 0; at < sizeof got.x; ++at)
    if (a[at] != e[at]) return std::string("state block byte ") + std::to_string(at) + " after " + after;
  return "";
}

// A ring of `n` states, each sending everything on to the next one through
// three stages, every third transition with a lag of its own.
void ring(int n) {
  contro().nstate = n;
  contro().dt = 0.1f;
  contro().nprint = 4;
  contro().tsim = 1.0f;
  for (int s = 1; s <= n; ++s) {
    int d = s % n + 1;
    parame().prob[s - 1][d - 1] = 1.0f;
    parame().nstage[s - 1][d - 1] = 3;
    parame().rate[s - 1][d - 1] = 6.0f;
    if (s % 3 == 0) parame().nlag[s - 1][d - 1] = s;
    states().xin[s - 1] = static_cast<float>(s) * 0.25f;
  }
}

struct Case {
  const char* name;
  std::function<void()> set_up;  // on top of a 20-state ring, before select_
  std::function<void()> change;  // by the host between two steps, on both copies alike
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

void nothing() {}

const Case cases[] = {
    {"RingOnly", nothing, nothing},
    // A pair that held nothing gains a probability, stages and a rate.
    {"HostAddsATransition", nothing,
     [] {
       parame().prob[4][11] = 0.5f;
       parame().nstage[4][11] = 2;
       parame().rate[4][11] = 3.0f;
     }},
    // Content in the stages and pool of a pair with probability 0 still
    // counts in its source and flows on.
    {"HostLeavesContentInAnEmptyTransition", nothing,
     [] {
       parame().nstage[6][2] = 4;
       parame().rate[6][2] = 2.0f;
       states().stage[1][2][6] = 0.75f;
       states().pool[6][2] = 0.5f;
     }},
    {"NegativeZeroInAnEmptyPool", nothing, [] { states().pool[8][14] = -0.0f; }},
    {"NegativeZeroEntered", nothing, [] { states().xin[9] = -0.0f; }},
    // 0 times an infinity is not 0: every pair takes part.
    {"InfiniteAmountEntered", nothing, [] { states().xin[2] = std::numeric_limits<float>::infinity(); }},
    {"NotANumberInAnEmptyStage", nothing,
     [] {
       parame().nstage[0][7] = 3;
       states().stage[0][7][0] = std::numeric_limits<float>::quiet_NaN();
     }},
    // Fractions beyond 1 and infinite rates on pairs that hold nothing.
    {"RatesBeyondOneAndInfinite",
     [] {
       parame().nstage[3][9] = 5;
       parame().rate[3][9] = 40.0f;
       parame().nstage[10][1] = 2;
       parame().rate[10][1] = std::numeric_limits<float>::infinity();
     },
     nothing},
    {"NegativeRateOnAnEmptyPair",
     [] {
       parame().nstage[13][5] = 3;
       parame().rate[13][5] = -2.0f;
     },
     nothing},
};

class SparseStep : public testing::TestWithParam<Case> {};

TEST_P(SparseStep, BlocksMatchTheStepOverEveryPairAfterEveryCall) {
  WorkDir dir;
  const Case& c = GetParam();
  auto probe = semi_test::probe(dir, [&c]() -> std::string {
    ring(20);
    c.set_up();
    call("select_");
    call("initialize_");
    Blocks expected = library_blocks();
    PlainStep plain{expected};
    for (int step = 1; step <= 12; ++step) {
      if (step == 5) {
        c.change();
        Blocks changed = library_blocks();
        expected.p = changed.p;
        expected.x = changed.x;
      }
      call("calcul_");
      plain.step();
      if (std::string d = first_difference(expected, "calcul_"); !d.empty()) return d + " " + std::to_string(step);
    }
    call("agrega_");
    plain.totals();
    if (std::string d = first_difference(expected, "agrega_"); !d.empty()) return d;
    // simula_ lists the transitions once and keeps them through its blocks:
    // from the clock at 0 (calcul_ does not move it) to 0.8 in blocks of four
    // steps of 0.1 are three blocks, the last one after the row at 0.8.
    contro().tsim = 0.8f;
    expected.c.tsim = 0.8f;
    call("simula_");
    for (int block = 0; block < 3; ++block) {
      for (int step = 0; step < 4; ++step) {
        plain.step();
        expected.c.tnow += expected.c.dt;
      }
      plain.totals();
    }
    return first_difference(expected, "simula_");
  });
  ASSERT_TRUE(probe.call.returned) << probe.call.error_output;
  EXPECT_EQ(probe.text, "");
}

INSTANTIATE_TEST_SUITE_P(Semi, SparseStep, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
