/*
 * Recognises a source checkout by its contents and marks new work folders made directly under its
 * top.
 */
#include "app/host/work_folders.h"

#include "app/host/text.h"

namespace tarvo::app {

bool is_checkout_top(const std::string& dir) {
  return file_exists(join_path(dir, "CMakeLists.txt")) && file_exists(join_path(dir, "app/main.cpp")) &&
         file_exists(join_path(dir, "tarvo")) && directory_exists(join_path(dir, "examples"));
}

bool make_work_directory(const std::string& dir) {
  // The outermost folder of dir that does not exist yet: the one to mark.
  std::string created;
  // Must run before make_directories, after which nothing is missing. If only /src exists,
  // /src/a/b leaves created at /src/a. A root is its own parent, hence the break.
  for (std::string folder = absolute_path(dir); !folder.empty() && !directory_exists(folder);) {
    created = folder;
    const std::string parent = directory_of(folder);
    if (parent == folder) break;
    folder = parent;
  }
  if (!make_directories(dir)) return false;
  if (!created.empty() && is_checkout_top(directory_of(created)))
    write_file(join_path(created, ".gitignore"), "# Written by the tarvo command: nothing here is a source.\n*\n");
  return true;
}

}  // namespace tarvo::app
