#include "app/host/locations.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "app/host/text.h"

namespace tarvo::app {

namespace {

std::string program_directory() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return directory_of(std::string(path, static_cast<std::size_t>(length)));
}

// The installation prefix when this program lies in <prefix>/<bindir>.
std::string install_prefix() {
  const std::string dir = program_directory();
  const std::string bindir = TARVO_INSTALL_BINDIR;
  if (dir.size() > bindir.size() && dir.compare(dir.size() - bindir.size(), bindir.size(), bindir) == 0 &&
      dir[dir.size() - bindir.size() - 1] == '/')
    return dir.substr(0, dir.size() - bindir.size() - 1);
  return directory_of(dir);
}

// The library's data blocks (param, run_, ...) are global names. Loaded
// with RTLD_DEEPBIND, the library's references reach its own blocks even when
// a plug-in loaded earlier with RTLD_GLOBAL defines the same names; without
// it the models would write into the plug-in's data. The sanitizers refuse
// RTLD_DEEPBIND, so a sanitizer build loads the library without it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int own_names_first = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int own_names_first = 0;
#else
constexpr int own_names_first = RTLD_DEEPBIND;
#endif
#else
constexpr int own_names_first = RTLD_DEEPBIND;
#endif

bool try_open(Library& library, const std::string& path) {
  library.tried.push_back(path);
  library.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | own_names_first);
  if (library.handle == nullptr) {
    const char* message = ::dlerror();
    library.error = message != nullptr ? message : "cannot be loaded";
    return false;
  }
  library.path = path;
  return true;
}

bool has_inputs(const std::string& dir, const ModelInfo& model) {
  for (std::string_view input : model.inputs)
    if (!file_exists(join_path(dir, input))) return false;
  return true;
}

}  // namespace

Library load_library() {
  Library library;
  if (const char* chosen = std::getenv("TARVO_LIBRARY"); chosen != nullptr && *chosen != '\0') {
    try_open(library, chosen);
    return library;
  }
  const std::string installed = join_path(join_path(install_prefix(), TARVO_INSTALL_LIBDIR), TARVO_SONAME);
  if (file_exists(installed) && try_open(library, installed)) return library;
  if (file_exists(TARVO_BUILD_LIBRARY) && try_open(library, TARVO_BUILD_LIBRARY)) return library;
  try_open(library, TARVO_SONAME);
  return library;
}

Library load_library_file(const std::string& path) {
  Library library;
  try_open(library, path);
  return library;
}

std::string helper_program(std::string_view name) {
  for (const std::string& dir : {program_directory(),
                                 join_path(join_path(install_prefix(), TARVO_INSTALL_LIBEXECDIR), "tarvo"),
                                 std::string(TARVO_BUILD_HELPERS)}) {
    const std::string path = join_path(dir, name);
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

std::string example_directory(const ModelInfo& model) {
  const std::string installed =
      join_path(join_path(join_path(install_prefix(), TARVO_INSTALL_DATADIR), "tarvo/examples"), model.folder);
  if (has_inputs(installed, model)) return installed;
  const std::string source = join_path(TARVO_SOURCE_EXAMPLES, model.folder);
  if (has_inputs(source, model)) return source;
  return {};
}

}  // namespace tarvo::app
