// Shared pieces of the robustness tests of the models that read label/value
// tokens (forest succession, river): an example input with one value changed
// or cut short, and what a refused input must leave as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "robustness/hostile.h"
#include "support/host.h"
#include "tarvo/core.h"

namespace robustness {

// A token model run on its bundled example.
struct TokenModel {
  const char* entry;
  const char* input_name;
  const char* example;  // relative to the source tree
  const char* out_name;
  const char* dex_name;
};

// One value of the example replaced (or the file cut before a label), and
// the one line of standard error the call must write.
struct TokenCase {
  const char* name;
  const char* label;  // first token of the line whose value is replaced
  const char* value;  // nullptr: the file is cut before that line
  const char* message;
};

inline void PrintTo(const TokenCase& c, std::ostream* out) { *out << c.name; }

// The example text with the value on the line labelled `label` replaced, or
// cut before that line when `value` is null.
inline std::string changed_example(const TokenModel& model, const TokenCase& c) {
  std::string text = source_file(model.example);
  // Searched with a line end in front, a match starts the line at its index.
  const std::size_t at = ('\n' + text).find('\n' + std::string(c.label) + ' ');
  if (at == std::string::npos) {
    ADD_FAILURE() << "the example has no line labelled " << c.label;
    return text;
  }
  if (c.value == nullptr) return text.substr(0, at);
  const std::size_t value_begin = text.find_first_not_of(' ', at + std::string(c.label).size());
  const std::size_t value_end = text.find_first_of(" \n", value_begin);
  return text.replace(value_begin, value_end - value_begin, c.value);
}

// The call refuses the input: status 1, exactly the expected report, and the
// earlier result files and the shared parameter table as they were.
inline void expect_token_input_refused(const TokenModel& model, const TokenCase& c) {
  tarvo::test::WorkDir dir;
  dir.write(model.input_name, changed_example(model, c));
  dir.write(model.out_name, "earlier results\n");
  dir.write(model.dex_name, "earlier statistics\n");
  auto run = bounded_call(dir, [&model] {
    float* param = tarvo::test::Library::get().data<float>("param");
    for (std::size_t s = 0; s < TARVO_PARAM_SLOTS; ++s) param[s] = 0.5f;
    const int status = tarvo::test::Library::get().function<int()>(model.entry)();
    for (std::size_t s = 0; s < TARVO_PARAM_SLOTS; ++s)
      if (param[s] != 0.5f) return 100 + status;
    return status;
  });
  ASSERT_TRUE(run.returned) << describe(run);
  EXPECT_EQ(run.return_value, 1) << "(10x: the parameter table changed)";
  EXPECT_EQ(run.error_output, c.message);
  EXPECT_EQ(dir.read(model.out_name), "earlier results\n");
  EXPECT_EQ(dir.read(model.dex_name), "earlier statistics\n");
}

}  // namespace robustness
