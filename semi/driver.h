// The whole-model calls behind the entry points. They raise InputError and
// OutputError instead of reporting them; the entry points and the returning
// call decide what an error does to the process.
#pragma once

namespace tarvo::semi {

// Reads "semi_inp.txt" and runs the model from time 0 (what semi_ does).
void run_model();
// Continues a loaded model from where the last row left it (what simula_ does).
void continue_model();

}  // namespace tarvo::semi
