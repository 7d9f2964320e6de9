// What the subcommands' messages share: the suggestion for a mistyped model
// name and the command's name as the user called it.
#include <limits.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>

#include "app/commands/commands.h"
#include "app/host/text.h"
#include "app/registry/registry.h"
#include "app/host/work_folders.h"

namespace tarvo::app {

std::string unknown_model(const std::string& name) {
  // The closest name or folder name, when it is a slip of a letter or two
  // rather than another word.
  const std::string wanted = lower(name);
  std::string_view closest;
  std::size_t best = 3;
  for (const ModelInfo& model : all_models()) {
    for (std::string_view known : {model.name, model.folder}) {
      const std::size_t distance = edit_distance(wanted, known);
      if (distance < best) {
        best = distance;
        closest = model.name;
      }
    }
  }
  std::string message = "unknown model \"" + name + "\"";
  if (!closest.empty()) message += " (did you mean " + std::string(closest) + "?)";
  return message + "; the models are " + std::string(model_names());
}

namespace {

// Whether `tarvo` typed at a shell prompt would run the program at path.
bool path_finds(const std::string& path) {
  const char* search = std::getenv("PATH");
  char wanted[PATH_MAX];
  if (search == nullptr || ::realpath(path.c_str(), wanted) == nullptr) return false;
  const std::string folders = search;
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = join_path(end > start ? folders.substr(start, end - start) : ".", "tarvo");
    char found[PATH_MAX];
    if (::realpath(candidate.c_str(), found) != nullptr) return std::string(found) == wanted;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string called_name() {
  // The checkout's ./tarvo script runs the built program and says how it
  // was called itself; otherwise the program's own first argument.
  if (const char* script = std::getenv("TARVO_CALLED_AS"); script != nullptr && *script != '\0')
    return shell_word(script);
  const std::string called = program_invocation_name != nullptr ? program_invocation_name : "";
  // Found through the PATH (no folder in it), it is called by its name.
  if (called.empty() || called.find('/') == std::string::npos || path_finds(called)) return "tarvo";
  return shell_word(called);
}

std::string default_folder(const ModelInfo& model) {
  return is_checkout_top(".") ? join_path("runs", model.name) : ".";
}

std::string run_set_note(const ModelInfo& model, const std::string& dir) {
  const registry::RunSet set = registry::run_set_of(model, registry::lay_out(model, registry::read_inputs(model, dir)));
  if (set.runs <= 1) return {};
  return "Every run is a run set of " + std::to_string(set.runs) + " runs of " + std::string(model.name) +
         (set.varied.empty() ? "" : " (the base inputs vary " + set.varied + ")") +
         ": the results hold each of them, told apart by set_run.\n";
}

}  // namespace tarvo::app
