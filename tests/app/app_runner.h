// Running the tarvo command as a user does: a child process with arguments,
// a working directory and, where a test needs it, a changed environment; its
// standard output, standard error and exit status come back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/host.h"

namespace tarvo::test {

struct AppResult {
  int status = -1;  // exit status, or -1 when ended by a signal
  std::string out;
  std::string err;
};

inline void read_both(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// A program started in the background: its process and the reading ends of
// its standard output and error.
struct Started {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Starts `program args...` in dir; prepare runs in the child just before
// the program replaces it (to set the environment, signals, a group).
inline Started start_program(const std::string& program, const std::vector<std::string>& args,
                             const std::string& dir, const std::function<void()>& prepare = {}) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (prepare) prepare();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  return {child, out_pipe[0], err_pipe[0]};
}

// Waits for a started program to end: its output and exit status.
inline AppResult finish(const Started& started) {
  AppResult result;
  read_both(started.out, started.err, result.out, result.err);
  int status = 0;
  ::waitpid(started.pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs `program args...` in dir; env entries are set ("NAME=value"), and an
// entry "NAME=" with nothing after it removes the variable.
inline AppResult run_program(const std::string& program, const std::vector<std::string>& args,
                             const std::string& dir, const std::vector<std::string>& env = {}) {
  const Started started = start_program(program, args, dir, [&] {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, STDIN_FILENO);
    for (const std::string& entry : env) {
      const auto equals = entry.find('=');
      const std::string name = entry.substr(0, equals);
      if (equals + 1 == entry.size())
        ::unsetenv(name.c_str());
      else
        ::setenv(name.c_str(), entry.substr(equals + 1).c_str(), 1);
    }
  });
  if (started.pid <= 0) return {};
  return finish(started);
}

#ifdef TARVO_APP_PATH
// The tarvo command, with the library of this build.
inline AppResult run_tarvo(const std::vector<std::string>& args, const std::string& dir,
                           std::vector<std::string> env = {}) {
  env.push_back(std::string("TARVO_LIBRARY=") + TARVO_LIBRARY_PATH);
  // Hints name the command as a user on the PATH calls it, unless a test
  // says otherwise (a later setting of a name replaces an earlier one).
  env.insert(env.begin(), "TARVO_CALLED_AS=tarvo");
  return run_program(TARVO_APP_PATH, args, dir, env);
}
#endif

// The bundled example folder of a model in the source tree.
inline std::string example_folder(const std::string& folder) {
  return std::string(TARVO_SOURCE_DIR) + "/examples/" + folder;
}

inline bool file_there(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

inline std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// Numbers with a fixed count of decimals, however they touch one another:
// " 0.00012.500" holds 0.000 and 12.500.
inline std::vector<std::string> fixed_numbers(const std::string& line, int decimals) {
  auto digit = [&](std::size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
  std::vector<std::string> numbers;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t start = i;
    std::size_t j = line[i] == '-' ? i + 1 : i;
    if (!digit(j)) {
      ++i;
      continue;
    }
    while (digit(j)) ++j;
    bool whole = j < line.size() && line[j] == '.';
    for (int d = 1; whole && d <= decimals; ++d) whole = digit(j + static_cast<std::size_t>(d));
    if (!whole) {
      i = j;
      continue;
    }
    i = j + 1 + static_cast<std::size_t>(decimals);
    numbers.push_back(line.substr(start, i - start));
  }
  return numbers;
}

// Whether text, from position at, matches pattern, in which '#' stands for
// one or more digits, '@' for exactly one digit and every other character for
// itself.
inline bool matches_at(const std::string& text, std::size_t at, const std::string& pattern) {
  std::size_t i = at;
  for (char p : pattern) {
    if (p == '#') {
      const std::size_t start = i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      if (i == start) return false;
    } else if (p == '@') {
      if (i == text.size() || text[i] < '0' || text[i] > '9') return false;
      ++i;
    } else {
      if (i == text.size() || text[i] != p) return false;
      ++i;
    }
  }
  return true;
}

// Whether the whole of a one-line text matches pattern.
inline bool matches(const std::string& line, const std::string& pattern) {
  return matches_at(line + '\n', 0, pattern + '\n');
}

inline bool contains_match(const std::string& text, const std::string& pattern) {
  for (std::size_t at = 0; at < text.size(); ++at)
    if (matches_at(text, at, pattern)) return true;
  return false;
}

// Models as the tests know them: the name the command takes, the folder of
// its example, its input files and the symbol that tells it was built.
struct ModelCase {
  const char* name;
  const char* folder;
  const char* entry;
  std::vector<std::string> inputs;
  std::vector<std::string> results;
};

inline void PrintTo(const ModelCase& model, std::ostream* out) { *out << model.name; }

inline const std::vector<ModelCase>& model_cases() {
  static const std::vector<ModelCase> cases = {
      {"semi", "semi", "semi_", {"semi_inp.txt"}, {"semi_out.txt"}},
      {"forsucc", "forest_succession", "forsucc", {"forsucc_inp.txt"}, {"forsucc_out.txt", "forsucc_dex.txt"}},
      {"river", "river", "river", {"river_inp.txt"}, {"river_out.txt", "river_dex.txt"}},
      {"cerio", "cerio", "cerio_", {"cerio_inp.txt"}, {"cerio_out.txt", "cerio_dex.txt"}},
      {"morva", "morva", "morva_",
       {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"}, {"m_print_out.txt", "m_tracer_out.txt"}},
  };
  return cases;
}

// The model of this name (compared as text, not by where it is stored), or null.
inline const ModelCase* model_case_named(std::string_view name) {
  for (const ModelCase& model : model_cases())
    if (name == model.name) return &model;
  return nullptr;
}

// Whether the library of this build holds the model (a build may hold only
// some of them).
inline bool model_built(const ModelCase& model) {
  const std::string parts = std::string(",") + TARVO_PARTS + ",";
  return parts.find(std::string(",") + model.folder + ",") != std::string::npos;
}

// Whether a model's example has landed: every input file is in examples/.
inline bool example_present(const ModelCase& model) {
  for (const std::string& input : model.inputs)
    if (!file_there(example_folder(model.folder) + "/" + input)) return false;
  return true;
}

}  // namespace tarvo::test
