/*
 * Lists the models of the catalogue, either as text for a reader or as a tab-separated table. Both
 * forms look up each model's entry point in the loaded library to tell whether this build has it.
 * They differ when no library could be loaded: the table then says "no" for every model, while the
 * text leaves the models unmarked and reports the missing library once at the end.
 */
#include <dlfcn.h>

#include <cstdio>

#include "app/host/catalogue.h"
#include "app/commands/commands.h"
#include "app/host/locations.h"

namespace tarvo::app {

namespace {

constexpr const char* models_help =
    "Usage: tarvo models [--tsv]\n"
    "\n"
    "Lists the five models of the library: the names `tarvo run` accepts, what\n"
    "each simulates, its entry point, the input files it reads and the result\n"
    "files it writes, all in the working directory of the call.\n"
    "\n"
    "Options:\n"
    "  --tsv   a header line and one tab-separated line per model: name, folder,\n"
    "          title, entry, built (yes or no), inputs, results (file names\n"
    "          separated by spaces)\n";

std::string joined(const std::vector<std::string_view>& names, const char* separator = ", ") {
  std::string text;
  for (std::string_view name : names) {
    // The separator goes in front of every name but the first, so two names give "a, b" and an
    // empty list gives an empty string.
    if (!text.empty()) text += separator;
    text += name;
  }
  return text;
}

// One line per model for programs (the Python and R packages read it).
void print_table(const Library& library) {
  std::printf("name\tfolder\ttitle\tentry\tbuilt\tinputs\tresults\n");
  for (const ModelInfo& model : all_models()) {
    // Testing the handle first matters: dlsym with a null handle can search the symbols already
    // loaded in the program instead of failing. The name is copied into a std::string because a
    // string_view need not end in a null character, which dlsym requires.
    const bool present =
        library.handle != nullptr && ::dlsym(library.handle, std::string(model.entry).c_str()) != nullptr;
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", std::string(model.name).c_str(), std::string(model.folder).c_str(),
                std::string(model.title).c_str(), std::string(model.entry).c_str(), present ? "yes" : "no",
                joined(model.inputs, " ").c_str(), joined(model.results, " ").c_str());
  }
}

}  // namespace

int command_models(const Arguments& arguments) {
  bool table = false;
  for (const std::string& argument : arguments) {
    if (is_help(argument)) {
      std::fputs(models_help, stdout);
      return exit_ok;
    }
    if (argument == "--tsv") {
      table = true;
      continue;
    }
    return usage_error("models", "unexpected argument \"" + argument + "\"");
  }
  // Loaded after the arguments are read, so help and usage errors do not depend on a library.
  const Library library = load_library();
  if (table) {
    print_table(library);
    return exit_ok;
  }
  std::printf("The models of the tarvo library (name, or folder name, for `tarvo run`):\n");
  for (const ModelInfo& model : all_models()) {
    // Without a library nothing is known about its entry points, so no model is marked as absent
    // from the build.
    const bool present =
        library.handle == nullptr || ::dlsym(library.handle, std::string(model.entry).c_str()) != nullptr;
    std::printf("\n  %-8s %s\n", std::string(model.name).c_str(), std::string(model.title).c_str());
    // The second name is shown just where it differs, as find_model's callers may be given either.
    if (model.folder != model.name) std::printf("           also called: %s\n", std::string(model.folder).c_str());
    std::printf("           entry point: %s()%s%s\n", std::string(model.entry).c_str(),
                model.returns_status ? ", returns a status (0: done)" : "",
                present ? "" : "  [not in this build of the library]");
    std::printf("           input:   %s\n", joined(model.inputs).c_str());
    std::printf("           results: %s\n", joined(model.results).c_str());
  }
  if (library.handle != nullptr)
    std::printf("\nLibrary: %s\n", library.path.c_str());
  else
    std::printf("\nThe library was not found (%s); set TARVO_LIBRARY to its path.\n", library.error.c_str());
  const std::string tarvo = called_name();
  std::printf("Try `%s run MODEL DIR`, then `%s plot DIR`.\n", tarvo.c_str(), tarvo.c_str());
  return exit_ok;
}

}  // namespace tarvo::app
