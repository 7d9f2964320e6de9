// Where a result came from: the library version and the commit the program
// was built from, the compiler, the operating system and the host.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvo::app::engine {

// The commit this program was built from ("unknown" outside a checkout).
std::string build_commit();

// tarvo_version, commit, compiler, os, host and command_line (the words
// joined as a shell would read them), for the table meta.
std::map<std::string, std::string> provenance(const std::vector<std::string>& command_line);

}  // namespace tarvo::app::engine
