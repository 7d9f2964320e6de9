/* A C host of tarvo_run, as a program that must go on after a bad input:
   every model is called on a refused input twice in one process, then on a
   good one, on a result file that cannot be written and on the refused input
   again; after every call the host's working directory must be where it was.
   Arguments: the folder of the bundled examples, then the model folders built
   into the library. Prints one line per failed check; exit status 0 when all
   passed. */
#define _XOPEN_SOURCE 700
#include <ftw.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tarvo.h>

static int failures = 0;

#define CHECK(condition, ...)                                   \
  do {                                                          \
    if (!(condition)) {                                         \
      ++failures;                                               \
      fprintf(stdout, "FAILED %s:%d: ", __FILE__, __LINE__);    \
      fprintf(stdout, __VA_ARGS__);                             \
      fputc('\n', stdout);                                      \
    }                                                           \
  } while (0)

struct model_case {
  const char* model;       /* name given to tarvo_run */
  const char* entry;       /* the entry point's name, also accepted */
  const char* folder;      /* source and example folder */
  const char* inputs[3];   /* input files of the bundled example */
  const char* broken;      /* input file replaced (or removed) */
  const char* broken_text; /* its new content; NULL: removed */
  const char* reported;    /* text the report must hold */
  const char* result;      /* a result file of every good run */
};

static const struct model_case cases[] = {
    /* Record 2 holds a time step that is no number. */
    {"semi", "semi_", "semi", {"semi_inp.txt"}, "semi_inp.txt", "      5\n   x.10     10  30.00\n",
     "semi_inp.txt:2", "semi_out.txt"},
    {"forsucc", "forsucc", "forest_succession", {"forsucc_inp.txt"}, "forsucc_inp.txt",
     "Sensitivity dbh_max\nEnd 40\n", "forsucc_inp.txt", "forsucc_out.txt"},
    {"river", "river", "river", {"river_inp.txt"}, "river_inp.txt", "Sensitivity p_load\nEnd 30000\n",
     "river_inp.txt", "river_dex.txt"},
    /* An empty file ends before the first record. */
    {"cerio", "cerio_", "cerio", {"cerio_inp.txt"}, "cerio_inp.txt", "", "cerio_inp.txt:1: End of file",
     "cerio_out.txt"},
    /* A file the gap model opens with status "old" is missing. */
    {"morva", "morva_", "morva", {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"},
     "m_species_inp.txt", NULL, "File 'm_species_inp.txt' does not exist", "m_print_out.txt"},
};

static char host_directory[PATH_MAX];

static void check_working_directory(const char* after) {
  char now[PATH_MAX];
  CHECK(getcwd(now, sizeof now) != NULL && strcmp(now, host_directory) == 0,
        "after %s the working directory is %s, not %s", after, now, host_directory);
}

/* dir/name, in a buffer of the caller's. */
static void join(char* path, size_t size, const char* dir, const char* name) {
  if ((size_t)snprintf(path, size, "%s/%s", dir, name) >= size) {
    fprintf(stderr, "path too long: %s/%s\n", dir, name);
    exit(99);
  }
}

static void write_file(const char* dir, const char* name, const char* text) {
  char path[2 * PATH_MAX];
  join(path, sizeof path, dir, name);
  FILE* file = fopen(path, "w");
  if (file == NULL || fputs(text, file) < 0 || fclose(file) != 0) {
    fprintf(stderr, "cannot write %s\n", path);
    exit(99);
  }
}

static void copy_file(const char* from_dir, const char* to_dir, const char* name) {
  char path[2 * PATH_MAX];
  join(path, sizeof path, from_dir, name);
  FILE* file = fopen(path, "rb");
  if (file == NULL) {
    fprintf(stderr, "cannot read %s\n", path);
    exit(99);
  }
  static char text[1 << 20];
  size_t size = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  text[size] = '\0';
  write_file(to_dir, name, text);
}

static long file_size(const char* dir, const char* name) {
  char path[2 * PATH_MAX];
  struct stat info;
  join(path, sizeof path, dir, name);
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) ? (long)info.st_size : -1;
}

/* A fresh folder holding the example of one model. */
static void example_folder(const char* examples, const struct model_case* c, char* dir) {
  strcpy(dir, "/tmp/tarvo-run-host-XXXXXX");
  if (mkdtemp(dir) == NULL) {
    perror("mkdtemp");
    exit(99);
  }
  char source[2 * PATH_MAX];
  join(source, sizeof source, examples, c->folder);
  for (int i = 0; i < 3 && c->inputs[i] != NULL; ++i) copy_file(source, dir, c->inputs[i]);
}

static void spoil(const struct model_case* c, const char* dir) {
  char path[2 * PATH_MAX];
  join(path, sizeof path, dir, c->broken);
  if (c->broken_text == NULL)
    unlink(path);
  else
    write_file(dir, c->broken, c->broken_text);
}

static int remove_entry(const char* path, const struct stat* info, int type, struct FTW* walk) {
  (void)info;
  (void)type;
  (void)walk;
  return remove(path);
}

static void remove_folder(const char* dir) { nftw(dir, remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

/* A call with standard error caught in a file, so that the report the call
   writes there can be compared with its message. */
struct outcome {
  int32_t status;
  char message[1024];
  char error_output[2048];
};

static struct outcome call(const char* model, const char* dir) {
  struct outcome out;
  memset(&out, 0, sizeof out);
  fflush(stderr);
  FILE* caught = tmpfile();
  int saved = dup(STDERR_FILENO);
  dup2(fileno(caught), STDERR_FILENO);
  out.status = tarvo_run(model, dir, out.message, sizeof out.message);
  fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  rewind(caught);
  size_t size = fread(out.error_output, 1, sizeof out.error_output - 1, caught);
  out.error_output[size] = '\0';
  fclose(caught);
  return out;
}

static void check_refused(const struct model_case* c, const struct outcome* out, const char* when) {
  char line[1100];
  snprintf(line, sizeof line, "%s\n", out->message);
  CHECK(out->status == TARVO_INPUT_ERROR, "%s %s: status %d, not TARVO_INPUT_ERROR", c->model, when,
        (int)out->status);
  CHECK(strstr(out->message, c->reported) != NULL, "%s %s: message \"%s\" lacks \"%s\"", c->model, when,
        out->message, c->reported);
  CHECK(strcmp(out->error_output, line) == 0, "%s %s: standard error held \"%s\", the message \"%s\"", c->model,
        when, out->error_output, out->message);
  check_working_directory(when);
}

static void check_model(const char* examples, const struct model_case* c) {
  char bad[PATH_MAX], good[PATH_MAX], blocked[PATH_MAX];
  example_folder(examples, c, bad);
  spoil(c, bad);
  example_folder(examples, c, good);
  example_folder(examples, c, blocked);

  struct outcome first = call(c->model, bad);
  check_refused(c, &first, "first refused call");
  struct outcome second = call(c->model, bad);
  check_refused(c, &second, "second refused call");
  CHECK(strcmp(first.message, second.message) == 0, "%s: the second refusal says \"%s\", the first \"%s\"",
        c->model, second.message, first.message);

  struct outcome ran = call(c->entry, good);
  CHECK(ran.status == TARVO_OK, "%s on its example: status %d (%s)", c->entry, (int)ran.status, ran.message);
  CHECK(ran.message[0] == '\0', "%s on its example: message \"%s\"", c->entry, ran.message);
  CHECK(file_size(good, c->result) > 0, "%s on its example wrote no %s", c->entry, c->result);
  check_working_directory("a good run");
#if defined(TARVO_WITH_SEMI)
  /* The call runs in the host's process: the data blocks hold the state of
     the run, as after semi_. */
  if (strcmp(c->model, "semi") == 0)
    CHECK(contro_.nstate > 0 && contro_.tnow > 0.0f, "after semi_ the control block holds %d states at %g",
          (int)contro_.nstate, (double)contro_.tnow);
#endif

  /* A folder in place of a result file: it cannot be written. */
  char path[2 * PATH_MAX];
  join(path, sizeof path, blocked, c->result);
  mkdir(path, 0755);
  struct outcome unwritable = call(c->model, blocked);
  CHECK(unwritable.status == TARVO_OUTPUT_ERROR, "%s with %s unwritable: status %d (%s)", c->model, c->result,
        (int)unwritable.status, unwritable.message);
  CHECK(strstr(unwritable.message, c->result) != NULL, "%s: the message \"%s\" does not name %s", c->model,
        unwritable.message, c->result);
  check_working_directory("an unwritable result file");

  struct outcome third = call(c->model, bad);
  check_refused(c, &third, "refused call after a good one");

  /* NULL and "" run in the host's own working directory. */
  if (chdir(good) != 0) exit(99);
  if (getcwd(host_directory, sizeof host_directory) == NULL) exit(99);
  CHECK(tarvo_run(c->model, NULL, NULL, 0) == TARVO_OK, "%s with no folder did not run", c->model);
  CHECK(tarvo_run(c->model, "", NULL, 0) == TARVO_OK, "%s with folder \"\" did not run", c->model);
  check_working_directory("a run in the working directory");
  if (chdir("/") != 0 || getcwd(host_directory, sizeof host_directory) == NULL) exit(99);

  remove_folder(bad);
  remove_folder(good);
  remove_folder(blocked);
}

static void check_model_not_built(const struct model_case* c) {
  struct outcome out = call(c->model, NULL);
  CHECK(out.status == TARVO_INPUT_ERROR && strstr(out.message, "not built") != NULL,
        "%s, not built into the library: status %d, \"%s\"", c->model, (int)out.status, out.message);
}

static void check_calls_that_cannot_start(void) {
  struct outcome unknown = call("forest", NULL);
  CHECK(unknown.status == TARVO_INPUT_ERROR, "an unknown model: status %d", (int)unknown.status);
  CHECK(strcmp(unknown.message,
               "tarvo: unknown model \"forest\"; the models are semi, forsucc, river, cerio, morva") == 0,
        "an unknown model: \"%s\"", unknown.message);
  CHECK(tarvo_run(NULL, NULL, NULL, 0) == TARVO_INPUT_ERROR, "a null model name was accepted");

  struct outcome missing = call("semi", "/nonexistent/tarvo-run-host");
  CHECK(missing.status == TARVO_INPUT_ERROR, "a missing folder: status %d", (int)missing.status);
  CHECK(strstr(missing.message, "/nonexistent/tarvo-run-host") != NULL, "a missing folder: \"%s\"",
        missing.message);
  check_working_directory("a missing folder");
}

static void check_message_buffers(void) {
  /* A size of 0 leaves the buffer alone; a null buffer is allowed. */
  char untouched[4] = "XYZ";
  CHECK(tarvo_run("forest", NULL, untouched, 0) == TARVO_INPUT_ERROR, "size 0: wrong status");
  CHECK(strcmp(untouched, "XYZ") == 0, "size 0: the buffer became \"%s\"", untouched);
  CHECK(tarvo_run("forest", NULL, NULL, 100) == TARVO_INPUT_ERROR, "null buffer: wrong status");

  struct {
    const char* model;
    size_t size;
    const char* expected;
  } cuts[] = {
      {"forest", 1, ""},
      {"forest", 6, "tarvo"},
      {"forest", 23, "tarvo: unknown model \""},
      /* "tarvo: unknown model \"" is 22 bytes; each é is two. A cut inside
         the second é leaves the first whole; one inside the first drops it. */
      {"\xc3\xa9\xc3\xa9", 23, "tarvo: unknown model \""},
      {"\xc3\xa9\xc3\xa9", 24, "tarvo: unknown model \""},
      {"\xc3\xa9\xc3\xa9", 25, "tarvo: unknown model \"\xc3\xa9"},
      {"\xc3\xa9\xc3\xa9", 26, "tarvo: unknown model \"\xc3\xa9"},
      {"\xc3\xa9\xc3\xa9", 27, "tarvo: unknown model \"\xc3\xa9\xc3\xa9"},
  };
  for (size_t i = 0; i < sizeof cuts / sizeof cuts[0]; ++i) {
    char buffer[64];
    memset(buffer, 'X', sizeof buffer);
    tarvo_run(cuts[i].model, NULL, buffer, cuts[i].size);
    CHECK(strcmp(buffer, cuts[i].expected) == 0, "a buffer of %zu bytes holds \"%s\", not \"%s\"", cuts[i].size,
          buffer, cuts[i].expected);
    CHECK(buffer[cuts[i].size] == 'X', "a buffer of %zu bytes was written beyond its end", cuts[i].size);
  }
}

static int is_built(const char* folder, int argc, char** argv) {
  for (int i = 2; i < argc; ++i)
    if (strcmp(argv[i], folder) == 0) return 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s EXAMPLES_DIR [MODEL_FOLDER...]\n", argv[0]);
    return 2;
  }
  if (chdir("/") != 0 || getcwd(host_directory, sizeof host_directory) == NULL) return 99;
  check_calls_that_cannot_start();
  check_message_buffers();
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    if (is_built(cases[i].folder, argc, argv))
      check_model(argv[1], &cases[i]);
    else
      check_model_not_built(&cases[i]);
  }
  printf("%s: %d failed checks\n", argv[0], failures);
  return failures == 0 ? 0 : 1;
}
