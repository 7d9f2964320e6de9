// tarvo_run: a model call that returns a status instead of ending the
// process. It knows the models built into the library and calls their
// whole-model functions, which raise errors rather than report them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/float_environment.h"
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

// A model as tarvo_run knows it: the names a host may give, and its
// whole-model function, which returns the status of its last close (0) or
// raises.
struct Callable {
  std::string_view name;
  std::string_view entry;
  int (*run)();  // null when the model is not built into this library
};

template <void (*Whole)()>
int returning_zero() {
  Whole();
  return 0;
}

constexpr Callable callables[] = {
#if defined(TARVO_WITH_SEMI)
    {"semi", "semi_", returning_zero<semi::run_model>},
    {"simula", "simula_", returning_zero<semi::continue_model>},
#else
    {"semi", "semi_", nullptr},
    {"simula", "simula_", nullptr},
#endif
#if defined(TARVO_WITH_FOREST_SUCCESSION)
    {"forsucc", "forsucc", forsucc::run_call},
#else
    {"forsucc", "forsucc", nullptr},
#endif
#if defined(TARVO_WITH_RIVER)
    {"river", "river", [] { return static_cast<int>(river::run_river_model()); }},
#else
    {"river", "river", nullptr},
#endif
#if defined(TARVO_WITH_CERIO)
    {"cerio", "cerio_", returning_zero<cerio::run_model>},
#else
    {"cerio", "cerio_", nullptr},
#endif
#if defined(TARVO_WITH_MORVA)
    {"morva", "morva_", returning_zero<morva::run_model>},
#else
    {"morva", "morva_", nullptr},
#endif
};

// "simula" is only a name of the continuation entry point, not a model.
constexpr std::string_view model_list = "semi, forsucc, river, cerio, morva";

const Callable* find_callable(std::string_view name) {
  for (const Callable& callable : callables)
    if ((name == callable.name && name != "simula") || name == callable.entry) return &callable;
  return nullptr;
}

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
    const Callable* callable = find_callable(name);
    if (callable == nullptr)
      return failure(TARVO_INPUT_ERROR,
                     "unknown model \"" + std::string(name) + "\"; the models are " + std::string(model_list),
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
    std::string text;
    try {
      text = current_exception_message();
    } catch (...) {
      text = "out of memory";
    }
    return failure(TARVO_INPUT_ERROR, text, message, size);
  }
  copy_message("", message, size);
  return TARVO_OK;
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
