// tarvo-launcher: started by an experiment of the tarvo command, with a
// socket to it, and never by hand. It loads the library once and forks each
// run the command asks for: a fork of this small program costs a fraction
// of a fork of the command.
#include "app/engine/run_steps.h"

int main(int argc, char** argv) { tarvo::app::engine::serve_runs(argc, argv); }
