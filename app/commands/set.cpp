// tarvo set and tarvo check: change named input values, and find every fault
// of a model's input files.
#include <cstdio>

#include "app/commands/commands.h"
#include "app/registry/registry.h"
#include "app/host/run_lock.h"
#include "app/host/text.h"
#include "app/host/work_estimate.h"

namespace tarvo::app {

namespace {

// command_set prints this text to stdout for a help word. It also states the exit statuses, so it
// has to follow the returns below: refused assignments give exit_input_error, a folder whose lock
// is not held gives exit_failure, and usage_error answers a bad command line.
constexpr const char* set_help =
    "Usage: tarvo set [DIR] [--model MODEL] NAME=VALUE...\n"
    "\n"
    "Changes named input values in the input files in DIR (default: the\n"
    "current directory). Exactly the named values change; every other byte of\n"
    "the files stays as it was. `tarvo inputs MODEL DIR` lists the names.\n"
    "\n"
    "A fixed-column value is written right-aligned in its own columns, with as\n"
    "many decimals as fit; a token value replaces its token. Every assignment is\n"
    "checked first, and when any is refused (an unknown name, a value that is not\n"
    "a number of its kind, outside its range, too long for its field, or one that\n"
    "would change how many entries the file holds) nothing is changed.\n"
    "\n"
    "  --model MODEL  the model whose inputs are meant, when DIR holds the input\n"
    "                 files of more than one; when DIR holds none of its input\n"
    "                 files, its bundled example is written there first\n"
    "\n"
    "Each change is printed as FILE: NAME OLD \u2192 NEW.\n"
    "\n"
    "A folder where a `tarvo run` is working is left alone until the run ends:\n"
    "its results would no longer belong to its inputs.\n"
    "\n"
    "Exit status: 0 when the files were changed, 2 when anything was refused,\n"
    "1 when a run works in DIR, 64 for a command line it cannot follow.\n";

// The bounds quoted here are the ones warn_of_work applies through a default WorkBounds, so a
// change of those defaults needs a change of this text.
constexpr const char* check_help =
    "Usage: tarvo check [MODEL] [DIR]\n"
    "\n"
    "Reads MODEL's input files in DIR (default: the current directory) as the\n"
    "model would (without MODEL: those of every model whose input files DIR\n"
    "holds) and reports every problem at once: missing files and lines,\n"
    "malformed fields, a token that is not wholly a number where the model\n"
    "needs one, values outside the ranges `tarvo inputs` lists, and values that\n"
    "clash with others (a lag longer than the model holds, a soil type the site\n"
    "does not have).\n"
    "\n"
    "Inputs that ask for more than 1 GB of results or 10^9 model steps earn a\n"
    "warning with the estimate: `tarvo run` refuses them without --max-output\n"
    "or --max-steps.\n"
    "\n"
    "Exit status: 0 when the files are clean, 2 when a problem was found, 64 for\n"
    "a command line it cannot follow.\n";

// One input file present is enough. A folder that has lost some of a model's files therefore still
// counts as that model's, and tarvo check can report the missing ones. A file name shared by two
// models makes the folder count for both.
bool holds_inputs_of(const ModelInfo& model, const std::string& dir) {
  for (std::string_view input : model.inputs)
    if (file_exists(join_path(dir, input))) return true;
  return false;
}

// Joins the names with ", " by putting the separator before every name but the first: river and
// cerio give "river, cerio", and an empty list gives an empty string.
std::string names_of(const std::vector<const ModelInfo*>& models) {
  std::string names;
  for (const ModelInfo* model : models) names += (names.empty() ? "" : ", ") + std::string(model->name);
  return names;
}

// "dir/file: name old → new" for every assignment, as the files read now (a
// value is written as its field holds it, so the new text may differ from
// the one given), and "(unchanged)" where it already held that value.
void print_changes(const registry::Layout& before, const registry::Layout& after,
                   const std::vector<registry::Assignment>& assignments, const std::string& dir) {
  // Going through the assignments rather than the layouts keeps the lines in the order of the
  // command line and leaves out values that were not named.
  for (const registry::Assignment& assignment : assignments) {
    const registry::InputEntry* old_entry = before.find(assignment.name);
    const registry::InputEntry* new_entry = after.find(assignment.name);
    // Both layouts must know the name, since the line needs an old and a new text; a name that
    // either lacks is passed over.
    if (old_entry == nullptr || new_entry == nullptr) continue;
    const std::string where = join_path(dir, new_entry->file);
    // The texts are compared, not the numbers: a field going from 1.0 to 1.00 is printed as a
    // change.
    if (old_entry->value == new_entry->value)
      std::printf("%s: %s %s (unchanged)\n", where.c_str(), new_entry->name.c_str(), new_entry->value.c_str());
    else
      std::printf("%s: %s %s \u2192 %s\n", where.c_str(), new_entry->name.c_str(), old_entry->value.c_str(),
                  new_entry->value.c_str());
  }
}

}  // namespace

// Gives the models in catalogue order, as pointers to the elements all_models() hands out, so
// those must outlive the result. command_set accepts exactly one model from this list, while
// command_check goes through all of them.
std::vector<const ModelInfo*> models_with_inputs_in(const std::string& dir) {
  std::vector<const ModelInfo*> present;
  for (const ModelInfo& model : all_models())
    if (holds_inputs_of(model, dir)) present.push_back(&model);
  return present;
}

// Reads the whole command line first, then takes the folder's lock, settles on one model, notes
// the old values, applies the assignments and prints the differences. The early returns up to the
// lock leave the folder's input files untouched.
int command_set(const Arguments& arguments) {
  std::vector<registry::Assignment> assignments;
  std::vector<std::string> positional;
  std::string model_name;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Arguments are read from left to right, so a help word wins over faults that come after it
    // but not over one before it.
    if (is_help(argument)) {
      std::fputs(set_help, stdout);
      return exit_ok;
    }
    if (argument == "--model") {
      // Without this test a trailing --model would make the next line read past the end of the
      // arguments.
      if (i + 1 == arguments.size()) return usage_error("set", "--model needs a model name");
      // The next word is taken whatever it looks like, and the increment keeps the loop from
      // reading it again. When --model is given twice, the last one counts.
      model_name = arguments[++i];
    } else if (argument.starts_with("-") && argument.find('=') == std::string::npos) {
      // A word with a dash and an "=" does not end here; it goes on to parse_assignment.
      return usage_error("set", "unknown option \"" + argument + "\"");
    } else if (auto assignment = registry::parse_assignment(argument)) {
      assignments.push_back(std::move(*assignment));
    } else if (assignments.empty() && positional.empty()) {
      // DIR is accepted once and before the first assignment: "data A=1" works, while in "A=1
      // data" the word data falls through to the error below.
      positional.push_back(argument);
    } else {
      return usage_error("set", "\"" + argument + "\" is not NAME=VALUE");
    }
  }
  if (assignments.empty()) return usage_error("set", "nothing to set: give NAME=VALUE");
  const std::string dir = positional.empty() ? "." : positional[0];
  // --model may fill an existing directory with the example, but a directory that does not exist
  // is refused here.
  if (!directory_exists(dir)) return usage_error("set", "no directory \"" + dir + "\"");

  // No input changes while a run works in the folder: its results would no
  // longer belong to its inputs.
  const EditLock lock(dir);
  // The lock is a local of the whole function, so it spans the example copy, both readings of the
  // files and the change between them. Moving it into a smaller scope would let a run start
  // halfway through.
  if (!lock.held()) {
    complain(lock.refusal() + "; nothing was changed");
    return exit_failure;
  }

  const ModelInfo* model = nullptr;
  if (!model_name.empty()) {
    model = find_model(model_name);
    if (model == nullptr) return usage_error("set", unknown_model(model_name));
    // With --model the folder may hold files of other models too, which is how a mixed folder is
    // told apart. The example is copied when not one of this model's input files is there; a
    // partly filled folder is left as it is.
    if (!holds_inputs_of(*model, dir)) {
      // As `tarvo run` does: start from the bundled example.
      const ExampleCopy copy = copy_example(*model, dir, false);
      if (!copy.ok) {
        complain(copy.error);
        return exit_failure;
      }
      // The copy comes before the assignments are checked, so the example stays in the folder even
      // when an assignment is refused further down.
      std::printf("%s held no input of %s: wrote the bundled example.\n",
                  dir == "." ? "The current directory" : dir.c_str(), std::string(model->name).c_str());
    }
  } else {
    const std::vector<const ModelInfo*> present = models_with_inputs_in(dir);
    if (present.empty()) {
      complain((dir == "." ? std::string("the current directory") : dir) +
               " holds no input file of a model: name the model with --model MODEL to start from its bundled "
               "example, or write it first with `tarvo example MODEL " + dir + "`");
      return exit_usage;
    }
    // Two models may share input names, so a guess could change the wrong file; the user has to
    // choose.
    if (present.size() > 1) {
      complain(dir + " holds input files of several models (" + names_of(present) + "): say which with --model MODEL");
      return exit_usage;
    }
    // The two tests above leave exactly one element, so front() is the model meant.
    model = present.front();
  }

  // The old values have to be read before apply rewrites the files, or print_changes would have
  // nothing to compare with.
  const registry::Layout before = registry::lay_out(*model, registry::read_inputs(*model, dir));
  const registry::ApplyResult result = registry::apply(*model, dir, assignments);
  // One refused assignment stops the whole command, and all the refusals are printed so that they
  // can be mended in one go.
  if (!result.refused.empty()) {
    for (const registry::Problem& problem : result.refused) complain(problem.message());
    complain("nothing was changed");
    return exit_input_error;
  }
  // The files are read again instead of echoing the command line, so the report shows the text the
  // fields now hold.
  print_changes(before, registry::lay_out(*model, registry::read_inputs(*model, dir)), assignments, dir);
  return exit_ok;
}

// Work that `tarvo run` would refuse without a larger bound.
void warn_of_work(const ModelInfo& model, const std::string& dir) {
  // Silent in two cases: when no estimate can be made, and when the estimate stays within the
  // default bounds, for which work_refusal returns an empty string. The warning does not touch the
  // exit status of tarvo check.
  if (const auto work = estimate_work(model, dir))
    if (const std::string refusal = work_refusal(*work, WorkBounds{}); !refusal.empty())
      complain("warning: " + refusal);
}

// Both arguments are optional, so a single word is tried as a model name first and as a directory
// second. Problems go to stderr and the line for a clean model to stdout.
int command_check(const Arguments& arguments) {
  std::vector<std::string> positional;
  for (const std::string& argument : arguments) {
    if (is_help(argument)) {
      std::fputs(check_help, stdout);
      return exit_ok;
    }
    // A lone "-" is let through as a positional argument.
    if (argument.starts_with("-") && argument != "-") return usage_error("check", "unknown option \"" + argument + "\"");
    positional.push_back(argument);
  }
  if (positional.size() > 2) return usage_error("check", "too many arguments");
  const ModelInfo* named = positional.empty() ? nullptr : find_model(positional[0]);
  // With two arguments the first has to be a model. With one, an unknown name may still be a
  // directory, so the decision waits for the directory test below.
  if (named == nullptr && positional.size() == 2)
    return usage_error("check", unknown_model(positional[0]));
  // The four cases: "river data" checks data, "river" checks the current directory, "data" checks
  // data for whichever models it holds, and no argument does the same for the current directory.
  const std::string dir = named != nullptr ? (positional.size() == 2 ? positional[1] : ".")
                                           : (positional.empty() ? "." : positional[0]);
  if (!directory_exists(dir))
    return usage_error("check", "\"" + dir + "\" is neither a model (" + std::string(model_names()) +
                                    ") nor a directory");
  // When no model was named this list starts with a null pointer, which the branch below replaces
  // before the loop dereferences anything.
  std::vector<const ModelInfo*> models = {named};
  if (named == nullptr) {
    models = models_with_inputs_in(dir);
    if (models.empty())
      return usage_error("check", (dir == "." ? std::string("the current directory") : dir) +
                                      " holds no input file of a model; name the model: one of " +
                                      std::string(model_names()));
  }
  // One faulty model settles the status for the whole command: a clean model later in the loop
  // does not set it back.
  int status = exit_ok;
  for (const ModelInfo* model : models) {
    const std::vector<registry::Problem> problems = check_inputs(*model, dir);
    for (const registry::Problem& problem : problems) std::fprintf(stderr, "%s\n", problem.message().c_str());
    warn_of_work(*model, dir);
    if (!problems.empty()) {
      complain(std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems") +
               " in the input of " + std::string(model->name) + " in " + dir);
      status = exit_input_error;
    } else {
      std::printf("The input of %s in %s is clean.\n", std::string(model->name).c_str(), dir.c_str());
    }
  }
  return status;
}

// The registry's problems carry the file name without the folder, so dir is put in front for the
// messages. A problem that belongs to no file keeps its empty name, since joining would turn it
// into a path to the folder. An empty result means the check found nothing.
std::vector<registry::Problem> check_inputs(const ModelInfo& model, const std::string& dir) {
  std::vector<registry::Problem> problems = registry::check(model, registry::read_inputs(model, dir));
  for (registry::Problem& problem : problems)
    if (!problem.file.empty()) problem.file = join_path(dir, problem.file);
  return problems;
}

}  // namespace tarvo::app
