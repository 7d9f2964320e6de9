/*
 * Copies a model's bundled example inputs into a work folder without replacing files that differ
 * unless told to. command_example reads the arguments, settles the model and the folder, and
 * passes both to copy_example, which reads the sources, compares them with the folder, creates the
 * folder and writes, in that order. The outcome travels back in an ExampleCopy, so that the
 * printing and the exit status are left to command_example.
 */
#include <algorithm>
#include <cstdio>

#include "app/host/catalogue.h"
#include "app/commands/commands.h"
#include "app/host/locations.h"
#include "app/host/text.h"
#include "app/host/work_folders.h"

namespace tarvo::app {

namespace {

// The model names are spelled out here, while the usage error below takes them from model_names(),
// so a new model needs this text edited too.
constexpr const char* example_help =
    "Usage: tarvo example MODEL [DIR] [--force]\n"
    "\n"
    "Writes the bundled example input file(s) of MODEL into DIR (default: the\n"
    "current directory; at the top of a source checkout, runs/MODEL; created\n"
    "when missing). Input files that DIR holds\n"
    "already are left as they are when they are the example's own (so the\n"
    "same command may run twice); when one differs nothing is written unless\n"
    "--force is given. MODEL is one of semi, forsucc, river, cerio, morva (or\n"
    "a model's folder name, such as forest_succession).\n"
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
  // Read first, so that nothing is written when one of them is missing.
  std::vector<std::pair<std::string, std::string>> texts;
  for (std::string_view input : model.inputs) {
    const auto text = read_file(join_path(source, input));
    if (!text) {
      copy.error = "cannot read " + join_path(source, input);
      return copy;
    }
    texts.emplace_back(std::string(input), *text);
  }
  std::string differing;
  // Sorts the inputs before anything is written: a missing target goes on neither list and is
  // written below, an identical one goes on unchanged, and a differing one either blocks the call
  // or, under force, is written like a missing one.
  for (const auto& [input, text] : texts) {
    const std::string target = join_path(dir, input);
    if (!file_exists(target)) continue;
    // read_file gives an optional, and an empty one equals no text, so a target that exists but
    // cannot be read counts as differing.
    if (read_file(target) == text) {
      copy.unchanged.push_back(target);
    } else if (!force) {
      differing += (differing.empty() ? "" : ", ") + input;
    }
  }
  if (!differing.empty()) {
    copy.error = (dir == "." ? std::string("the current directory") : dir) + " already holds " + differing +
                 ", which differs from the bundled example; use --force to replace it";
    // A refused call reports no files, even if some matched.
    copy.unchanged.clear();
    return copy;
  }
  if (!make_work_directory(dir)) {
    copy.error = "cannot create the directory " + dir;
    return copy;
  }
  for (const auto& [input, text] : texts) {
    const std::string target = join_path(dir, input);
    // Both loops build the target with the same join_path call, so comparing the strings is enough
    // to recognise a file.
    if (std::find(copy.unchanged.begin(), copy.unchanged.end(), target) != copy.unchanged.end()) continue;
    // A failure here leaves the earlier files in place; written names them while ok stays false.
    if (!write_file(target, text)) {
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
    // Arguments are judged from left to right: "-h --bad" prints the help, "--bad -h" is a usage
    // error.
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
    return usage_error("example", unknown_model(positional[0]));
  // The default folder depends on the model, so the model has to be found first.
  const std::string dir = positional.size() == 2 ? positional[1] : default_folder(*model);
  const ExampleCopy copy = copy_example(*model, dir, force);
  if (!copy.ok) {
    complain(copy.error);
    return exit_failure;
  }
  // Nothing written on a successful copy means that the folder held each input already.
  std::printf("%s the example input of %s (from %s):\n", copy.written.empty() ? "Already holding" : "Wrote",
              std::string(model->name).c_str(), copy.source.c_str());
  for (const std::string& file : copy.written) std::printf("  %s\n", file.c_str());
  for (const std::string& file : copy.unchanged) std::printf("  %s (already there, the same)\n", file.c_str());
  std::printf("Edit it, then run `%s run %s%s%s`.\n", called_name().c_str(), std::string(model->name).c_str(),
              dir == "." ? "" : " ", dir == "." ? "" : shell_word(dir).c_str());
  return exit_ok;
}

}  // namespace tarvo::app
