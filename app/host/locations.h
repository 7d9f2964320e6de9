// Where the tarvo command finds the shared library and the bundled examples,
// both in a build tree of a source checkout and after installation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/host/catalogue.h"

namespace tarvo::app {

// The library, opened with dlopen. `tried` lists what was looked at, for the
// message when nothing loads.
struct Library {
  void* handle = nullptr;
  std::string path;
  std::vector<std::string> tried;
  std::string error;  // dlerror of the last attempt
};

// Loads the library: the file named by the TARVO_LIBRARY environment
// variable when it is set; otherwise the installed copy beside this program
// (<prefix>/lib), then the copy in the build tree the program was built in,
// then the system's library search path.
Library load_library();

// Loads the library at path, as load_library loads the one it finds.
Library load_library_file(const std::string& path);

// A helper program of the command, by file name: beside this program (a
// build tree), in <prefix>/libexec/tarvo after installation, or in the
// build tree this program was built in. Empty when none is found.
std::string helper_program(std::string_view name);

// The folder holding the bundled example of a model: <prefix>/share/tarvo/
// examples/<folder> after installation, or the source tree's examples/<folder>.
// Empty when neither holds the model's input files.
std::string example_directory(const ModelInfo& model);

}  // namespace tarvo::app
