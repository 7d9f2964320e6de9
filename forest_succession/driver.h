// The whole-model call behind the entry point forsucc. It raises InputError
// and OutputError instead of reporting them.
#pragma once

namespace tarvo::forsucc {

// Reads and checks "forsucc_inp.txt", runs the run set and writes both result
// files; returns the status of closing the last one (0).
int run_call();

}  // namespace tarvo::forsucc
