// The result files of the cladoceran model cannot be written: a link to a
// device that is always full (every write fails), or a directory of the file's
// name (opening fails; the tests run as root, so permission bits would not
// stop a write). The entry point and the writers report the file by name and
// end the process with exit status 2, like an input error: lost results are
// never a success.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "robustness/hostile.h"
#include "tarvo/cerio.h"

namespace {

using robustness::Blocker;
using robustness::blockers;

using robustness::bounded_call;
using robustness::describe;
using tarvo::test::Library;
using tarvo::test::WorkDir;

struct Writer {
  const char* name;
  const char* file;              // the file it writes
  std::function<void()> write;  // called after a successful run has loaded the model
};

void PrintTo(const Writer& w, std::ostream* out) { *out << w.name; }

void cerio() { Library::get().function<void()>("cerio_")(); }

// The row or block of run 1 at the start time: a new file with its header.
void print_first_row() {
  using Print = void(int32_t*, char*, float*, float*, float*, int32_t*, int32_t*, int32_t*, char*, float*,
                     tarvo_text_length, tarvo_text_length);
  int32_t run = 1, runs = 1, n = TARVO_CERIO_OUTPUTS, rows = 1;
  float value = 0, now = 0, start = 0;
  char name[17] = "Egg_mort", subtitle[17] = "Unwritable";
  auto* values = Library::get().data<tarvo_cerio_state>("state_")->values;
  Library::get().function<Print>("cerioprint_")(&run, name, &value, &now, &start, &runs, &n, &rows, subtitle, values,
                                                17, 17);
}

void write_first_block() {
  using Index = void(int32_t*, char*, float*, float*, float*, int32_t*, int32_t*, int32_t*, char*, float*, float*,
                     float*, float*, float*, float*, tarvo_text_length, tarvo_text_length);
  int32_t run = 1, runs = 1, n = TARVO_CERIO_OUTPUTS, rows = 1;
  float value = 0, now = 0, start = 0;
  char name[17] = "Egg_mort", subtitle[17] = "Unwritable";
  auto& index = *Library::get().data<tarvo_cerio_index>("index_");
  auto* values = Library::get().data<tarvo_cerio_state>("state_")->values;
  Library::get().function<Index>("cerioindex_")(&run, name, &value, &now, &start, &runs, &n, &rows, subtitle, values,
                                                index.idx_max, index.idx_min, index.idx_avg, index.idx_rms,
                                                index.idx_end, 17, 17);
}

const Writer writers[] = {
    {"cerio_out", "cerio_out.txt", cerio},
    {"cerio_dex", "cerio_dex.txt", cerio},
    {"cerioprint", "cerio_out.txt", print_first_row},
    {"cerioindex", "cerio_dex.txt", write_first_block},
};

class CerioUnwritable : public testing::TestWithParam<std::tuple<Blocker, Writer>> {};

TEST_P(CerioUnwritable, ReportsTheFileAndEndsWithStatus2) {
  const auto [blocker, writer] = GetParam();
  WorkDir dir;
  dir.write("cerio_inp.txt", robustness::source_file("examples/cerio/cerio_inp.txt"));
  robustness::expect_writer_refused(dir, blocker, writer.file, cerio, writer.write);
}

INSTANTIATE_TEST_SUITE_P(Cerio, CerioUnwritable, testing::Combine(testing::ValuesIn(blockers), testing::ValuesIn(writers)),
                         [](const testing::TestParamInfo<std::tuple<Blocker, Writer>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
