/*
 * Gathers what identifies a result's origin into one map of strings. The compiler is fixed when
 * this code is built, while the system and the host are asked for at each call and become
 * "unknown" if the asking fails.
 */
#include "app/engine/provenance.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "app/host/text.h"
#include "tarvo_commit.h"

namespace tarvo::app::engine {

std::string build_commit() { return TARVO_COMMIT; }

namespace {

std::string compiler() {
#if defined(__clang__)
  // Clang defines __GNUC__ too, so it has to be tested first.
  return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("gcc ") + __VERSION__;
#else
  return "unknown";
#endif
}

std::string operating_system() {
  struct utsname name {};
  if (::uname(&name) != 0) return "unknown";
  return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

std::string host() {
  // The zeroed last byte is never offered to gethostname, so a cut-off name still ends.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

}  // namespace

std::map<std::string, std::string> provenance(const std::vector<std::string>& command_line) {
  std::string line;
  for (const std::string& word : command_line) {
    if (!line.empty()) line += ' ';
    line += shell_word(word);
  }
  return {{"tarvo_version", TARVO_VERSION}, {"commit", build_commit()}, {"compiler", compiler()},
          {"os", operating_system()},       {"host", host()},           {"command_line", line}};
}

}  // namespace tarvo::app::engine
