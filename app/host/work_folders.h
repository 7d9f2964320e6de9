// Folders the command works in, and keeping a source checkout clean of them.
#pragma once

#include <string>

namespace tarvo::app {

// Whether dir is the top folder of a source checkout of tarvo.
bool is_checkout_top(const std::string& dir);

// Creates dir and its missing parents, as make_directories does. A folder it
// creates right under the top of a source checkout (`./tarvo run river
// trial` there) receives a .gitignore that ignores everything in it, so that
// what the command writes never shows as a change of the sources. False when
// dir cannot be created.
bool make_work_directory(const std::string& dir);

}  // namespace tarvo::app
