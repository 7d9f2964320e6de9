#include <cstdio>

#include "app/host/catalogue.h"
#include "app/commands/commands.h"
#include "app/host/locations.h"
#include "app/host/text.h"

namespace tarvo::app {

namespace {

constexpr const char* example_help =
    "Usage: tarvo example MODEL [DIR] [--force]\n"
    "\n"
    "Writes the bundled example input file(s) of MODEL into DIR (default: the\n"
    "current directory, created when missing). Existing input files are not\n"
    "replaced unless --force is given. MODEL is one of semi, forsucc, river,\n"
    "cerio, morva (or a model's folder name, such as forest_succession).\n"
    "\n"
    "Options:\n"
    "  -f, --force   replace input files that DIR already holds\n"
    "  -h, --help    show this help\n";

}  // namespace

ExampleCopy copy_example(const ModelInfo& model, const std::string& dir, bool force) {
  ExampleCopy copy;
  const std::string source = example_directory(model);
  copy.source = source;
  if (source.empty()) {
    copy.error = "no bundled example of " + std::string(model.name) +
                 " was found (neither installed nor in the source tree's examples/" + std::string(model.folder) + ")";
    return copy;
  }
  if (!force) {
    std::string present;
    for (std::string_view input : model.inputs)
      if (file_exists(join_path(dir, input))) present += (present.empty() ? "" : ", ") + std::string(input);
    if (!present.empty()) {
      copy.error = (dir == "." ? std::string("the current directory") : dir) + " already holds " + present +
                   "; use --force to replace it";
      return copy;
    }
  }
  if (!make_directories(dir)) {
    copy.error = "cannot create the directory " + dir;
    return copy;
  }
  for (std::string_view input : model.inputs) {
    const auto text = read_file(join_path(source, input));
    const std::string target = join_path(dir, input);
    if (!text || !write_file(target, *text)) {
      copy.error = "cannot write " + target;
      return copy;
    }
    copy.written.push_back(target);
  }
  copy.ok = true;
  return copy;
}

int command_example(const Arguments& arguments) {
  std::vector<std::string> positional;
  bool force = false;
  for (const std::string& argument : arguments) {
    if (is_help(argument)) {
      std::fputs(example_help, stdout);
      return exit_ok;
    }
    if (argument == "--force" || argument == "-f")
      force = true;
    else if (argument.starts_with("-") && argument != "-")
      return usage_error("example", "unknown option \"" + argument + "\"");
    else
      positional.push_back(argument);
  }
  if (positional.empty()) return usage_error("example", "which model? One of " + std::string(model_names()));
  if (positional.size() > 2) return usage_error("example", "too many arguments");
  const ModelInfo* model = find_model(positional[0]);
  if (model == nullptr)
    return usage_error("example", "unknown model \"" + positional[0] + "\"; the models are " + std::string(model_names()));
  const std::string dir = positional.size() == 2 ? positional[1] : ".";
  const ExampleCopy copy = copy_example(*model, dir, force);
  if (!copy.ok) {
    complain(copy.error);
    return exit_failure;
  }
  std::printf("Wrote the example input of %s (from %s):\n", std::string(model->name).c_str(), copy.source.c_str());
  for (const std::string& file : copy.written) std::printf("  %s\n", file.c_str());
  std::printf("Edit it, then run `tarvo run %s%s%s`.\n", std::string(model->name).c_str(), dir == "." ? "" : " ",
              dir == "." ? "" : shell_word(dir).c_str());
  return exit_ok;
}

}  // namespace tarvo::app
