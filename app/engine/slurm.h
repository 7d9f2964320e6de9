// Sending a sweep to a Slurm cluster: a job array whose task k runs its share
// of the plan with `tarvo sweep --worker OUT --task k`, each task storing into
// a file of its own.
#pragma once

#include <string>
#include <vector>

namespace tarvo::app::engine {

struct SlurmJob {
  std::string program;     // this tarvo command, absolute
  std::string library;     // the libtarvo.so it loaded, absolute
  std::string out;         // the sweep's folder, absolute
  int tasks = 1;
  int cpus = 0;            // CPUs of each task, 0: the cluster's default (one)
  std::string partition;   // empty: the cluster's default
  std::string time_limit;  // HH:MM:SS, empty: the partition's default
};

// Why a partition name or a time limit cannot be written into the script
// (they stand in its #SBATCH lines), or empty.
std::string slurm_option_problem(const std::string& partition, const std::string& time_limit);

// The text of OUT/sweep.sbatch.
std::string sbatch_script(const SlurmJob& job);

// Quoted for a POSIX shell: in single quotes, each quote written as '\''.
std::string shell_quote(const std::string& text);

// Runs `sbatch --parsable sweep.sbatch` in out; the job id, or throws
// std::runtime_error with what sbatch said.
std::string submit(const std::string& out);

// Whether Slurm still lists job id (queued or running), as squeue says.
// Throws std::runtime_error when squeue cannot be run.
bool job_listed(const std::string& id);

// The runs of task k (1..tasks) of a plan of `runs` runs: a contiguous share,
// as [first, last) indices into the plan.
std::pair<int, int> task_share(int runs, int tasks, int k);

}  // namespace tarvo::app::engine
