// The result file of the semi-Markov model cannot be written: a link to a
// device that is always full (every write fails), or a directory of its name
// (opening fails; the tests run as root, so permission bits would not stop a
// write). Every function that writes it reports the file by name and ends
// the process with exit status 2, like an input error: lost results are never
// a success.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "robustness/hostile.h"
#include "tarvo/semi.h"

namespace {

using robustness::Blocker;
using robustness::blockers;

using robustness::bounded_call;
using robustness::describe;
using tarvo::test::Library;
using tarvo::test::WorkDir;

void call(const char* name) { Library::get().function<void()>(name)(); }

struct Writer {
  const char* name;
  std::function<void()> write;  // called after a successful run has loaded the model
};

void PrintTo(const Writer& w, std::ostream* out) { *out << w.name; }

const Writer writers[] = {
    {"semi", [] { call("semi_"); }},
    {"simula", [] {
       // Back to the start, so that the loop has rows to write.
       call("initialize_");
       call("simula_");
     }},
    {"semiprint", [] {
       auto& c = *Library::get().data<tarvo_semi_contro>("contro_");
       auto& p = *Library::get().data<tarvo_semi_parame>("parame_");
       auto& s = *Library::get().data<tarvo_semi_states>("states_");
       float fresh = 0.0f;  // a header first
       float later = 1.0f;  // a row appended
       using Print = void(int32_t*, float*, float*, float*, float*, float*, float*);
       Library::get().function<Print>("semiprint_")(&c.nstate, &c.dt, &c.tsim, s.xin, &p.prob[0][0], &fresh,
                                                   s.xtot);
       Library::get().function<Print>("semiprint_")(&c.nstate, &c.dt, &c.tsim, s.xin, &p.prob[0][0], &later,
                                                   s.xtot);
     }},
};

class SemiUnwritable : public testing::TestWithParam<std::tuple<Blocker, Writer>> {};

TEST_P(SemiUnwritable, ReportsTheFileAndEndsWithStatus2) {
  const auto [blocker, writer] = GetParam();
  WorkDir dir;
  dir.write("semi_inp.txt", robustness::source_file("examples/semi/semi_inp.txt"));
  robustness::expect_writer_refused(dir, blocker, "semi_out.txt", [] { call("semi_"); }, writer.write);
}

INSTANTIATE_TEST_SUITE_P(Semi, SemiUnwritable, testing::Combine(testing::ValuesIn(blockers), testing::ValuesIn(writers)),
                         [](const testing::TestParamInfo<std::tuple<Blocker, Writer>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
