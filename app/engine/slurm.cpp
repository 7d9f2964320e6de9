/*
 * Writes a sweep as a Slurm job array script, hands it to sbatch and asks squeue whether the job
 * is still there. A partition and time limit should have passed slurm_option_problem, because
 * sbatch_script puts them into the #SBATCH lines as they stand, while paths are quoted for the
 * shell. submit expects sweep.sbatch to lie in the sweep's folder already. task_share is plain
 * arithmetic, so tasks find their runs without talking to each other.
 */
#include "app/engine/slurm.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tarvo::app::engine {

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string slurm_option_problem(const std::string& partition, const std::string& time_limit) {
  for (char c : partition)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != ',')
      return "--partition " + partition + ": a partition name holds letters, digits and _ - . , only";
  if (!time_limit.empty()) {
    // HH:MM:SS, with an optional leading D- for days.
    std::string rest = time_limit;
    // Text before the first dash counts days: 1-12:30:00 gives days 1 and rest 12:30:00. Hours may
    // be any two digits, while minutes and seconds stop at 59.
    const auto dash = rest.find('-');
    bool good = true;
    if (dash != std::string::npos) {
      const std::string days = rest.substr(0, dash);
      good = !days.empty() && days.find_first_not_of("0123456789") == std::string::npos;
      rest = rest.substr(dash + 1);
    }
    good = good && rest.size() == 8 && rest[2] == ':' && rest[5] == ':';
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) good = good && i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]));
    if (good && (std::stoi(rest.substr(3, 2)) > 59 || std::stoi(rest.substr(6, 2)) > 59)) good = false;
    if (!good) return "--time " + time_limit + ": expected HH:MM:SS (or D-HH:MM:SS)";
  }
  return {};
}

std::string sbatch_script(const SlurmJob& job) {
  std::string script = "#!/bin/sh\n";
  script += "# A tarvo sweep as a job array: task k runs its share of the plan and\n";
  script += "# stores it in parts/<k>.sqlite; `tarvo sweep --collect` merges the parts.\n";
  script += "#SBATCH --job-name=tarvo-sweep\n";
  script += "#SBATCH --array=1-" + std::to_string(job.tasks) + "\n";
  script += "#SBATCH --output=logs/task-%a.log\n";
  if (job.cpus > 0) script += "#SBATCH --cpus-per-task=" + std::to_string(job.cpus) + "\n";
  if (!job.partition.empty()) script += "#SBATCH --partition=" + job.partition + "\n";
  if (!job.time_limit.empty()) script += "#SBATCH --time=" + job.time_limit + "\n";
  // sbatch reads its directives up to the first command, so the #SBATCH lines have to stand above
  // this assignment.
  script += "TARVO_LIBRARY=" + shell_quote(job.library) + "\n";
  script += "export TARVO_LIBRARY\n";
  // exec puts the worker in the shell's place, so the task ends with the worker's own exit status.
  script += "exec " + shell_quote(job.program) + " sweep --worker " + shell_quote(job.out) +
            " --task \"$SLURM_ARRAY_TASK_ID\"\n";
  return script;
}

bool job_listed(const std::string& id) {
  // The id goes into a shell command unquoted, so anything but digits and underscores is turned
  // away first.
  if (id.empty() || id.find_first_not_of("0123456789_") != std::string::npos) return false;
  std::FILE* listing = ::popen(("squeue -h -j " + id + " 2>/dev/null").c_str(), "r");
  if (listing == nullptr) throw std::runtime_error(std::string("cannot run squeue: ") + std::strerror(errno));
  std::string said;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, listing)) > 0) said.append(buffer, got);
  const int status = ::pclose(listing);
  if (status != 0 && said.empty()) return false;  // squeue forgets a job soon after it ended
  return said.find_first_not_of(" \n") != std::string::npos;
}

// Neighbouring shares meet because task k ends at the quotient where task k + 1 begins. Ten runs
// over 3 tasks give [0, 3), [3, 6) and [6, 10); with more tasks than runs some shares are empty.
// The product is taken in long long so that it cannot overflow an int.
std::pair<int, int> task_share(int runs, int tasks, int k) {
  const long long first = static_cast<long long>(runs) * (k - 1) / tasks;
  const long long last = static_cast<long long>(runs) * k / tasks;
  return {static_cast<int>(first), static_cast<int>(last)};
}

std::string submit(const std::string& out) {
  int output[2];
  if (::pipe(output) != 0) throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error(std::string("cannot start sbatch: ") + std::strerror(errno));
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    ::close(output[0]);
    ::close(output[1]);
    if (::chdir(out.c_str()) != 0) ::_exit(126);
    char* const argv[] = {const_cast<char*>("sbatch"), const_cast<char*>("--parsable"),
                          const_cast<char*>("sweep.sbatch"), nullptr};
    ::execvp("sbatch", argv);
    std::fprintf(stderr, "cannot run sbatch: %s\n", std::strerror(errno));
    ::_exit(127);
  }
  ::close(output[1]);
  // The parent has closed its own write end, so read reports the end once the child is done.
  // Reading everything before waitpid keeps the child from blocking on a full pipe.
  std::string said;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(output[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
    if (got > 0) said.append(buffer, static_cast<std::size_t>(got));
  ::close(output[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("sbatch refused the job: " + (said.empty() ? std::string("no message") : said));
  // --parsable prints "jobid" or "jobid;cluster".
  const auto last_line = said.rfind('\n');
  // Warnings on stderr share the pipe and may come before the id, so only the last line counts;
  // 123;east gives 123.
  std::string id = last_line == std::string::npos ? said : said.substr(last_line + 1);
  const auto semicolon = id.find(';');
  return semicolon == std::string::npos ? id : id.substr(0, semicolon);
}

}  // namespace tarvo::app::engine
