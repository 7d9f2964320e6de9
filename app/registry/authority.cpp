// The library decides what is an error: its check runs the model's own
// readers on the files; the registry adds warnings about values that run
// but make little sense.
#include <dlfcn.h>

#include <algorithm>

#include "app/host/locations.h"
#include "app/host/text.h"
#include "app/registry/registry.h"
#include "tarvo/check.h"

namespace tarvo::app::registry {

namespace {

// The entry that stands where the library found the fault: in a fixed-column
// file the field holding the column, in a token file the value on the line
// (the one whose text is the field, when several share the line).
const InputEntry* entry_at(const Layout& layout, const std::string& file, int line, int column,
                           const std::string& field) {
  const InputEntry* on_line = nullptr;
  for (const InputEntry& entry : layout.entries) {
    if (entry.file != file || entry.record != line) continue;
    if (entry.fixed_columns()) {
      if (column >= entry.first_column && column < entry.first_column + entry.width) return &entry;
      continue;
    }
    if (trim(entry.value) == trim(field)) return &entry;
    if (on_line == nullptr) on_line = &entry;
  }
  return on_line;
}

// The reader's reason without the reader's name of the entry in front of it,
// which the registry's name replaces.
std::string bare_reason(const std::string& reason, const std::string& reader_entry, const std::string& entry) {
  if (entry.empty() || reader_entry.empty() || !reason.starts_with(reader_entry + " ")) return reason;
  return reason.substr(reader_entry.size() + 1);
}

using CheckFunction = int32_t (*)(const char*, const char*, tarvo_problem_fn, void*);

CheckFunction library_check(std::string& why) {
  static const Library library = load_library();
  if (library.handle == nullptr) {
    why = "cannot load the tarvo library to check the input (" + library.error +
          "); set TARVO_LIBRARY to the path of libtarvo.so";
    return nullptr;
  }
  void* found = ::dlsym(library.handle, "tarvo_check");
  if (found == nullptr) why = "the tarvo library " + library.path + " has no tarvo_check";
  return reinterpret_cast<CheckFunction>(found);
}

}  // namespace

bool library_can_check() {
  std::string why;
  return library_check(why) != nullptr;
}

std::vector<Problem> refusals(const ModelInfo& model, const std::string& dir, const Layout& layout) {
  std::string why;
  const CheckFunction check = library_check(why);
  if (check == nullptr) return {Problem{"", 0, 0, "", "", why}};
  struct Raw {
    const Layout* layout;
    std::vector<Problem> problems;
  } raw{&layout, {}};
  const auto take = [](void* context, const tarvo_problem* reported) {
    auto& raw = *static_cast<Raw*>(context);
    Problem problem{reported->file, reported->line, reported->column, "",
                    std::string(trim(reported->field)),  // a fixed-column field without its padding
                    ""};
    const InputEntry* named = entry_at(*raw.layout, problem.file, problem.line, problem.column, problem.field);
    problem.entry = named != nullptr ? named->name : "";
    problem.reason = bare_reason(reported->reason, reported->entry, problem.entry);
    raw.problems.push_back(std::move(problem));
  };
  const std::string model_name(model.name);
  check(model_name.c_str(), dir.c_str(), take, &raw);
  return std::move(raw.problems);
}

std::vector<Problem> check_directory(const ModelInfo& model, const std::string& dir) {
  const InputFiles files = read_inputs(model, dir);
  const Layout layout = lay_out(model, files);
  std::vector<Problem> problems = refusals(model, dir, layout);
  for (Problem& warning : warnings(model, files, layout)) {
    // Where the library refuses a value, a warning about it adds nothing.
    const bool refused_there = std::any_of(problems.begin(), problems.end(), [&](const Problem& error) {
      return !error.warning && error.file == warning.file && error.line == warning.line &&
             (error.entry == warning.entry || error.column == 0 || warning.column == 0);
    });
    if (!refused_there) problems.push_back(std::move(warning));
  }
  sort_problems(model, problems);
  return problems;
}

}  // namespace tarvo::app::registry
