// `tarvo run` and `tarvo check` with an input that is no regular file: a named
// pipe held the command in open() for ever (it even tried to write the
// example into it), /dev/zero through a link never ended. Both commands end
// at once with status 2 and a message naming the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;
  const char* model;
  const char* folder;
  const char* file;     // the input replaced
  bool pipe;            // a named pipe; otherwise a link to /dev/zero
  const char* message;  // a line of the standard error
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    {"run_pipe", {"run", "forsucc"}, "forsucc", "forest_succession", "forsucc_inp.txt", true,
     "forsucc_inp.txt: is a named pipe (FIFO), not a regular file: an input is read only from a regular file"},
    {"run_unchecked_pipe", {"run", "forsucc", "--no-check"}, "forsucc", "forest_succession", "forsucc_inp.txt", true,
     "tarvo: forsucc_inp.txt: is a named pipe (FIFO), not a regular file: an input is read only from a regular "
     "file"},
    {"run_unchecked_dev_zero", {"run", "morva", "--no-check"}, "morva", "morva", "m_site_inp.txt", false,
     "tarvo: m_site_inp.txt: is a character device, not a regular file: an input is read only from a regular file"},
    {"check_pipe", {"check", "morva"}, "morva", "morva", "m_species_inp.txt", true,
     "m_species_inp.txt: is a named pipe (FIFO), not a regular file: an input is read only from a regular file"},
    {"check_dev_zero", {"check", "river"}, "river", "river", "river_inp.txt", false,
     "river_inp.txt: is a character device, not a regular file: an input is read only from a regular file"},
};

class NoPlainInput : public testing::TestWithParam<Case> {};

TEST_P(NoPlainInput, EndsAtOnceNamingTheFile) {
  const Case& c = GetParam();
  const ModelCase* model = model_case_named(c.model);
  ASSERT_NE(model, nullptr);
  if (!model_built(*model)) GTEST_SKIP() << c.model << " is not in this build";
  WorkDir dir;
  for (const std::string& input : model->inputs)
    if (input != c.file) dir.write(input, file_text(example_folder(c.folder) + "/" + input));
  if (c.pipe)
    ASSERT_EQ(::mkfifo(dir.file(c.file).c_str(), 0644), 0);
  else
    ASSERT_EQ(::symlink("/dev/zero", dir.file(c.file).c_str()), 0);
  const AppResult result = run_tarvo(c.args, dir.path());
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  for (const std::string& name : model->results) EXPECT_FALSE(dir.exists(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Models, NoPlainInput, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
