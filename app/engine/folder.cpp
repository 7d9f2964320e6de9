/*
 * Manages an experiment's folder on disk: where its files are, who may work in it and what is
 * handed to Slurm tasks. Paths are derived from the one absolute folder name. A lock file guards
 * the folder for the life of a FolderLock. Runs that are not kept go to a scratch folder
 * elsewhere, whose name carries the process ID so that later processes can tell when its owner is
 * gone. The task record is a settings file and a CSV table of runs; the functions that write and
 * read them must agree on keys, type letters and column order.
 */
#include "app/engine/folder.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/engine/plan.h"
#include "app/host/text.h"

namespace tarvo::app::engine {

std::string Folder::store() const { return join_path(out, "results.sqlite"); }
std::string Folder::base() const { return join_path(out, "base"); }
std::string Folder::runs() const { return join_path(out, "runs"); }
std::string Folder::parts() const { return join_path(out, "parts"); }
std::string Folder::part(int task) const { return join_path(parts(), std::to_string(task) + ".sqlite"); }
std::string Folder::tasks() const { return join_path(out, "plan.csv"); }
std::string Folder::settings() const { return join_path(out, "sweep.conf"); }
std::string Folder::script() const { return join_path(out, "sweep.sbatch"); }
std::string Folder::logs() const { return join_path(out, "logs"); }

// Works on the text alone, so the folder may be missing and symbolic links are not followed. From
// /home, "x/../runs/" becomes "/home/runs". Trailing slashes go so that one folder has one
// spelling; the length test keeps "/" itself.
std::string absolute_folder(const std::string& path) {
  std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return absolute;
}

FolderLock::FolderLock(const std::string& out) {
  const std::string path = join_path(out, ".lock");
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw EngineError("cannot create " + path + ": " + std::strerror(errno));
  // Zeroed start and length, counted from SEEK_SET, cover the whole file however long it is.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // F_SETLK returns at once when another process holds the lock, where F_SETLKW would wait.
  if (::fcntl(fd_, F_SETLK, &whole) != 0)
    throw EngineError("another tarvo sweep is working in " + out + "; wait for it to end");
}

FolderLock::~FolderLock() {
  // Closing gives up the lock; the .lock file itself stays. POSIX drops a process's record locks
  // when it closes any descriptor of the file, so nothing else in this process may open and close
  // .lock while the lock is needed.
  if (fd_ >= 0) ::close(fd_);
}

namespace {

constexpr std::string_view scratch_prefix = "tarvo-runs-";

}  // namespace

void remove_stale_scratch_folders(const std::string& base) {
  std::error_code error;
  // With the error code, a base that cannot be opened gives an empty walk instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(scratch_prefix)) continue;
    // tarvo-runs-PID-XXXXXX (tarvo-runs-PID before experiments made one each).
    std::string_view owner = std::string_view(name).substr(scratch_prefix.size());
    // Cuts "4711-Ab12Cd" down to "4711". A name without a second dash is taken whole.
    owner = owner.substr(0, owner.find('-'));
    // A text that is no number leaves the folder alone. Zero and negative numbers are ruled out
    // before kill, which would take them for process groups. Signal 0 sends nothing and only asks
    // whether the process exists.
    const auto pid = parse_integer(owner);
    // Only a process that is surely gone: a live one, or one of another
    // user (EPERM), keeps its folder.
    if (!pid || *pid <= 0 || ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::string scratch_runs_folder() {
  // Memory comes first, and $TMPDIR is tried only if no folder could be made there.
  std::vector<std::string> bases = {"/dev/shm"};
  if (const char* dir = std::getenv("TMPDIR"); dir != nullptr && *dir != '\0') bases.emplace_back(dir);
  for (const std::string& base : bases) {
    if (!directory_exists(base) || ::access(base.c_str(), W_OK) != 0) continue;
    remove_stale_scratch_folders(base);
    // One for each experiment: a process may hold several at once.
    std::string folder = join_path(base, std::string(scratch_prefix) + std::to_string(::getpid()) + "-XXXXXX");
    // mkdtemp fills in the X's in place, so folder holds the final name afterwards. It creates the
    // folder for this user only, and a failure moves on to the next base.
    if (::mkdtemp(folder.data()) != nullptr) return folder;
  }
  return {};
}

std::string write_refusal(const std::string& out) {
  if (::access(out.c_str(), W_OK) == 0) return {};
  // Saved at once, since building the message may itself change errno.
  const int error = errno;
  if (error == EROFS) return out + " is on read-only storage";
  if (error == EACCES || error == EPERM) return out + " cannot be written by this user (permission denied)";
  return out + ": " + std::strerror(error);
}

bool write_whole(const std::string& path, const std::string& text) {
  // The temporary file lies beside its target because rename replaces a file in one step only
  // within a file system. Its name is fixed, so two writers must not write the same path at once.
  const std::string temporary = path + ".tmp";
  if (!write_file(temporary, text)) {
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// Takes the listed paths only: OUT itself, its .lock and files put there by others stay. The -wal,
// -shm and -journal files must go with the store, since SQLite could otherwise apply an old
// journal to a new database of the same name. Paths that do not exist are no error.
void remove_experiment(const Folder& folder) {
  std::error_code ignored;
  for (const std::string& path :
       {folder.store(), folder.store() + "-wal", folder.store() + "-shm", folder.store() + "-journal", folder.runs(),
        folder.parts(), folder.logs(), folder.base(), folder.tasks(), folder.settings(), folder.script()})
    std::filesystem::remove_all(path, ignored);
}

namespace {

char type_letter(PlannedColumn::Type type) {
  return type == PlannedColumn::Type::real ? 'r' : type == PlannedColumn::Type::integer ? 'i' : 't';
}

// Reverses type_letter; a letter it does not know counts as real.
PlannedColumn::Type type_of_letter(char letter) {
  return letter == 'i' ? PlannedColumn::Type::integer
                       : letter == 't' ? PlannedColumn::Type::text : PlannedColumn::Type::real;
}

// One key=value line per setting, read back by settings_of. The column types are packed one letter
// each in column order, so a real, an integer and a text column give "types=rit".
std::string settings_text(const TaskRecord& record) {
  std::string types;
  for (const PlannedColumn& column : record.columns) types += type_letter(column.type);
  std::string outputs;
  for (const std::string& name : record.outputs) outputs += (outputs.empty() ? "" : ",") + name;
  return "model=" + std::string(record.model->name) + "\nreplicates=" + (record.with_seed ? "1" : "0") +
         "\ntasks=" + std::to_string(record.tasks) + "\njobs=" + std::to_string(record.jobs) +
         "\nkeep=" + (record.keep ? "1" : "0") + "\ntypes=" + types + "\noutputs=" + outputs +
         "\nsummary=" + (record.summary ? "1" : "0") + "\n";
}

// The seed column exists only when with_seed is set, and the reader relies on that flag to find
// the first planned column. A run without a seed then leaves its cell empty, so the columns still
// line up.
std::string runs_text(const TaskRecord& record) {
  std::string text = "run,batch";
  if (record.with_seed) text += ",seed";
  for (const PlannedColumn& column : record.columns) text += "," + csv_field(column.name);
  text += "\n";
  for (const PlannedRun& run : record.runs) {
    text += std::to_string(run.run) + "," + std::to_string(run.batch);
    if (record.with_seed) text += "," + (run.seed ? std::to_string(*run.seed) : std::string());
    for (const std::string& value : run.values) text += "," + csv_field(value);
    text += "\n";
  }
  return text;
}

std::map<std::string, std::string> settings_of(const std::string& text) {
  std::map<std::string, std::string> values;
  for (std::string_view line : split_lines(text)) {
    const auto equals = line.find('=');
    // Splits at the first equals sign, so a value may contain more of them. Lines without one are
    // passed over, and a repeated key keeps its last value.
    if (equals != std::string_view::npos) values[std::string(line.substr(0, equals))] = line.substr(equals + 1);
  }
  return values;
}

// "a,b" gives two pieces and empty text gives none. A comma at the very end adds no empty piece.
std::vector<std::string> comma_list(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t comma = text.find(',', start);
    pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pieces;
}

}  // namespace

void write_task_record(const Folder& folder, const TaskRecord& record) {
  if (!write_whole(folder.tasks(), runs_text(record))) throw EngineError("cannot write " + folder.tasks());
  if (!write_whole(folder.settings(), settings_text(record))) throw EngineError("cannot write " + folder.settings());
}

TaskRecord read_task_record(const Folder& folder) {
  const auto settings = read_file(folder.settings());
  const auto table = read_file(folder.tasks());
  if (!settings || !table)
    throw EngineError(folder.out + " holds no runs for Slurm tasks (" + folder.settings() + " or " + folder.tasks() +
                      " is missing)");
  auto values = settings_of(*settings);
  TaskRecord record;
  record.model = find_model(values["model"]);
  if (record.model == nullptr) throw EngineError(folder.settings() + ": unknown model");
  // A missing key reads as empty text: with_seed and summary are then false, while keep is true,
  // because only "0" turns it off.
  record.with_seed = values["replicates"] == "1";
  record.tasks = parse_integer(values["tasks"]).value_or(0);
  record.jobs = parse_integer(values["jobs"]).value_or(0);
  record.keep = values["keep"] != "0";
  record.outputs = comma_list(values["outputs"]);
  record.summary = values["summary"] == "1";
  const auto cells = parse_csv(*table, folder.tasks());
  if (cells.empty()) throw EngineError(folder.tasks() + " is empty");
  // Planned columns follow run and batch, and seed if there is one. With a seed, cell 3 is the
  // first planned column and takes types[0]. Columns beyond the end of the types are read as real.
  const std::size_t first_name = record.with_seed ? 3 : 2;
  const std::string& types = values["types"];
  for (std::size_t c = first_name; c < cells[0].size(); ++c)
    record.columns.push_back({cells[0][c], type_of_letter(c - first_name < types.size() ? types[c - first_name] : 'r')});
  for (std::size_t r = 1; r < cells.size(); ++r) {
    // Every row must be as wide as the header, because the cells below are taken by position.
    if (cells[r].size() != cells[0].size()) throw EngineError(folder.tasks() + ": a damaged row");
    PlannedRun run;
    run.run = parse_integer(cells[r][0]).value_or(0);
    run.batch = parse_integer(cells[r][1]).value_or(1);
    if (record.with_seed) run.seed = parse_integer(cells[r][2]);
    run.values.assign(cells[r].begin() + static_cast<std::ptrdiff_t>(first_name), cells[r].end());
    record.runs.push_back(std::move(run));
  }
  return record;
}

}  // namespace tarvo::app::engine
