// Calls the forest succession entry point of the shared library in a fresh
// working directory and collects what it left behind.
#pragma once

#include <string>

#include "forest_succession/input_file.h"
#include "support/host.h"

namespace tarvo::test::forsucc {

struct Outcome {
  CallResult call;
  std::string out;  // forsucc_out.txt
  std::string dex;  // forsucc_dex.txt
  bool out_exists = false;
  bool dex_exists = false;
};

inline Outcome collect(const WorkDir& dir, const CallResult& call) {
  return {call, dir.read("forsucc_out.txt"), dir.read("forsucc_dex.txt"), dir.exists("forsucc_out.txt"),
          dir.exists("forsucc_dex.txt")};
}

inline Outcome run_text(const std::string& text) {
  WorkDir dir;
  dir.write("forsucc_inp.txt", text);
  return collect(dir, call_entry(dir, "forsucc", true));
}

inline Outcome run(const InputFile& input) { return run_text(input.text()); }

// The slot of `param` after a call, as a whole number; the child process can
// pass back only integers from -64 to 63, and -1 when the call failed.
inline int param_slot_after(const InputFile& input, int slot) {
  WorkDir dir;
  dir.write("forsucc_inp.txt", input.text());
  auto* forsucc = Library::get().function<int()>("forsucc");
  float* param = Library::get().data<float>("param");
  CallResult call = call_in(dir, [&] {
    if (forsucc() != 0) return -1;
    return static_cast<int>(param[slot]);
  });
  return call.returned ? call.return_value : -2;
}

}  // namespace tarvo::test::forsucc
