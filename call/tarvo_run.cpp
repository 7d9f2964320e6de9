// tarvo_run: a model call that returns a status instead of ending the
// process, and tarvo_check: the same model's readers and checks without the
// run. Both know the models built into the library and call their
// whole-model and check functions, which raise errors rather than report them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/float_environment.h"
#include "call/catalogue.h"
#include "tarvo/check.h"
#include "tarvo/run.h"

#if defined(TARVO_WITH_SEMI)
#include "semi/driver.h"
#endif
#if defined(TARVO_WITH_FOREST_SUCCESSION)
#include "forest_succession/driver.h"
#endif
#if defined(TARVO_WITH_RIVER)
#include "river/driver.h"
#endif
#if defined(TARVO_WITH_CERIO)
#include "cerio/driver.h"
#endif
#if defined(TARVO_WITH_MORVA)
#include "morva/driver.h"
#endif

namespace tarvo {
namespace {

// The calls of a model built into this library, in catalogue order; null
// where the model is not built in.
struct Calls {
  int (*run)();     // the whole model; returns the status of its last close (0) or raises
  int (*resume)();  // the continuation entry, where the model has one
  // Reads and checks the input as run would, raising the first refusal and
  // putting the faults it read on past into its argument.
  void (*check)(std::vector<InputError>&);
};

template <void (*Whole)()>
int returning_zero() {
  Whole();
  return 0;
}

constexpr Calls calls[] = {
#if defined(TARVO_WITH_SEMI)
    {returning_zero<semi::run_model>, returning_zero<semi::continue_model>, semi::check_model},
#else
    {nullptr, nullptr, nullptr},
#endif
#if defined(TARVO_WITH_FOREST_SUCCESSION)
    {forsucc::run_call, nullptr, forsucc::check_call},
#else
    {nullptr, nullptr, nullptr},
#endif
#if defined(TARVO_WITH_RIVER)
    {[] { return static_cast<int>(river::run_river_model()); }, nullptr, river::check_river_model},
#else
    {nullptr, nullptr, nullptr},
#endif
#if defined(TARVO_WITH_CERIO)
    {returning_zero<cerio::run_model>, nullptr, cerio::check_model},
#else
    {nullptr, nullptr, nullptr},
#endif
#if defined(TARVO_WITH_MORVA)
    {returning_zero<morva::run_model>, nullptr, morva::check_model},
#else
    {nullptr, nullptr, nullptr},
#endif
};
static_assert(std::size(calls) == model_count, "one line of calls per model of the catalogue");

// What a host's name means: a model by its name or entry point, or a model's
// continuation by the continuation's entry point (its short name, as
// "simula", is no model).
struct Callable {
  std::string_view name;
  std::string_view entry;
  int (*run)();
  void (*check)(std::vector<InputError>&);
};

std::optional<Callable> find_callable(std::string_view name) {
  for (std::size_t i = 0; i < model_count; ++i) {
    const CatalogueEntry& model = catalogue[i];
    if (name == model.name || name == model.entry) return Callable{model.name, model.entry, calls[i].run, calls[i].check};
    if (!model.continuation.empty() && name == model.continuation)
      return Callable{model.continuation, model.continuation, calls[i].resume, nullptr};
  }
  return std::nullopt;
}

const std::string_view model_names(model_list.data());

// The process's working directory, kept open while a call runs elsewhere and
// entered again when the guard ends, whatever happened in between.
class WorkingDirectory {
 public:
  WorkingDirectory() : saved_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~WorkingDirectory() {
    if (saved_ < 0) return;
    if (entered_) (void)!::fchdir(saved_);
    ::close(saved_);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  // Enters dir; raises InputError when it cannot be entered, or when the
  // present directory could not be kept to come back to.
  void enter(const char* dir) {
    if (saved_ < 0)
      throw InputError(dir, std::string("the present working directory cannot be kept to return to: ") +
                                std::strerror(errno));
    if (::chdir(dir) != 0) throw InputError(dir, std::string("cannot be entered: ") + std::strerror(errno));
    entered_ = true;
  }

 private:
  int saved_;
  bool entered_ = false;
};

// Copies text into the host's buffer, cut to fit with a NUL at the end. A cut
// never splits a UTF-8 sequence: continuation bytes at the cut go too.
void copy_message(std::string_view text, char* message, std::size_t size) noexcept {
  if (message == nullptr || size == 0) return;
  std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
  if (length < text.size())
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(message, text.data(), length);
  message[length] = '\0';
}

// What the exception being handled says; "out of memory" (short enough to
// need no allocation) when not even that can be had.
std::string handled_failure() noexcept {
  try {
    return current_exception_message();
  } catch (...) {
    return "out of memory";
  }
}

int32_t failure(int32_t status, const std::string& text, char* message, std::size_t size) noexcept {
  report_error(text);
  try {
    copy_message(report_line(text), message, size);
  } catch (...) {
    copy_message("tarvo: out of memory", message, size);
  }
  return status;
}

int32_t run_returning(const char* model, const char* dir, char* message, std::size_t size) noexcept {
  try {
    const std::string_view name = model == nullptr ? std::string_view() : std::string_view(model);
    const std::optional<Callable> callable = find_callable(name);
    if (!callable)
      return failure(TARVO_INPUT_ERROR,
                     "unknown model \"" + std::string(name) + "\"; the models are " + std::string(model_names),
                     message, size);
    if (callable->run == nullptr)
      return failure(TARVO_INPUT_ERROR,
                     "the model " + std::string(name) + " is not built into this library", message, size);

    WorkingDirectory working_directory;
    if (dir != nullptr && *dir != '\0') working_directory.enter(dir);
    DefaultFloatingPoint environment;
    if (callable->run() != 0)
      return failure(TARVO_OUTPUT_ERROR, std::string(callable->entry) + ": a result file could not be closed",
                     message, size);
  } catch (const OutputError& error) {
    return failure(TARVO_OUTPUT_ERROR, error.message(), message, size);
  } catch (...) {
    return failure(TARVO_INPUT_ERROR, handled_failure(), message, size);
  }
  copy_message("", message, size);
  return TARVO_OK;
}

// Hands one refusal to the host's callback. A report that cannot be made
// (memory running out for its text) is left out; the status still tells.
void hand_over(const InputError& error, tarvo_problem_fn report, void* context) noexcept {
  if (report == nullptr) return;
  try {
    const std::string message = report_line(error.message());
    const tarvo_problem problem{error.file.c_str(),  error.record,        error.column,   error.entry.c_str(),
                                error.has_field ? error.field.c_str() : "", error.reason.c_str(), message.c_str()};
    report(context, &problem);
  } catch (...) {
  }
}

// A refusal raised after faults were kept that only follows from one of them
// (a malformed number read as 0, then refused for being 0, in the same place)
// says nothing new.
bool follows_from_kept(const InputError& error, const std::vector<InputError>& kept) {
  for (const InputError& fault : kept)
    if (fault.file == error.file && fault.record == error.record && fault.column == error.column)
      return true;
  return false;
}

int32_t check_input(const char* model, const char* dir, tarvo_problem_fn report, void* context) noexcept {
  std::vector<InputError> faults;
  const auto refused = [&](const InputError& error) {
    for (const InputError& fault : faults) hand_over(fault, report, context);
    if (!follows_from_kept(error, faults)) hand_over(error, report, context);
    return TARVO_INPUT_ERROR;
  };
  try {
    const std::string_view name = model == nullptr ? std::string_view() : std::string_view(model);
    const std::optional<Callable> callable = find_callable(name);
    if (!callable || callable->check == nullptr) {
      std::string why = "unknown model \"" + std::string(name) + "\"; the models are " + std::string(model_names);
      if (callable && callable->run != nullptr)
        why = std::string(name) + " continues a loaded model and reads no input to check";
      else if (callable)
        why = "the model " + std::string(name) + " is not built into this library";
      return refused(InputError(std::string(name), why));
    }
    WorkingDirectory working_directory;
    if (dir != nullptr && *dir != '\0') working_directory.enter(dir);
    DefaultFloatingPoint environment;
    callable->check(faults);
  } catch (const InputError& error) {
    return refused(error);
  } catch (...) {
    const std::string text = handled_failure();
    try {
      return refused(InputError(model == nullptr ? "" : model, text));
    } catch (...) {
      return TARVO_INPUT_ERROR;  // not even the report could be made
    }
  }
  if (faults.empty()) return TARVO_OK;
  for (const InputError& fault : faults) hand_over(fault, report, context);
  return TARVO_INPUT_ERROR;
}

}  // namespace
}  // namespace tarvo

namespace {

// One call at a time in the process: the models keep their state in static
// storage, two of them share param, and the working directory belongs to the
// whole process. The lock is held from before the directory is entered until
// after it is restored, so no call can see another's directory.
std::mutex call_lock;

}  // namespace

int32_t tarvo_check(const char* model, const char* dir, tarvo_problem_fn report, void* context) {
  // A check enters the folder and reads into the models' blocks as a run does.
  const std::lock_guard<std::mutex> held(call_lock);
  return tarvo::check_input(model, dir, report, context);
}

int32_t tarvo_run(const char* model, const char* dir, char* message, size_t message_size) {
  const std::lock_guard<std::mutex> held(call_lock);
  return tarvo::run_returning(model, dir, message, message_size);
}

int32_t tarvo_run_try(const char* model, const char* dir, char* message, size_t message_size) {
  std::unique_lock<std::mutex> held(call_lock, std::try_to_lock);
  if (!held.owns_lock()) {
    tarvo::copy_message(tarvo::report_line("another call of the library is running in this process; the models run "
                                            "one call at a time"),
                        message, message_size);
    return TARVO_BUSY;
  }
  return tarvo::run_returning(model, dir, message, message_size);
}
