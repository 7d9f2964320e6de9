/* Times one whole-model call as a host makes it, or the floor of that call:
   writing the same result files the way the model must (a file reopened for
   every row or report where the model reopens it, kept open where the model
   keeps it open).

     model_runner LIBRARY ENTRY          calls ENTRY in the working directory
     model_runner floor MODEL            rewrites MODEL's result files found there

   Prints "seconds <wall> peak_kib <resident>" on standard output. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static long peak_kib(void) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

static char* slurp(const char* name, size_t* length) {
  FILE* in = fopen(name, "rb");
  if (in == NULL) return NULL;
  fseek(in, 0, SEEK_END);
  long size = ftell(in);
  fseek(in, 0, SEEK_SET);
  char* text = malloc((size_t)size + 1);
  *length = fread(text, 1, (size_t)size, in);
  text[*length] = '\0';
  fclose(in);
  return text;
}

/* How a model writes one result file: kept open for the whole call, or opened
   for every line, or for every group of lines that begins with `group_mark`. */
enum way { kept_open, per_line, per_group };

struct result_file {
  const char* name;
  enum way way;
  const char* group_mark;
};

struct model {
  const char* name;
  struct result_file files[2];
};

static const struct model models[] = {
    {"semi", {{"semi_out.txt", per_line, NULL}, {NULL, kept_open, NULL}}},
    {"forsucc", {{"forsucc_out.txt", kept_open, NULL}, {"forsucc_dex.txt", kept_open, NULL}}},
    {"river", {{"river_out.txt", kept_open, NULL}, {"river_dex.txt", kept_open, NULL}}},
    {"cerio", {{"cerio_out.txt", per_line, NULL}, {"cerio_dex.txt", kept_open, NULL}}},
    {"morva", {{"m_print_out.txt", per_group, "Simulation year:"}, {"m_tracer_out.txt", per_line, NULL}}},
};

static void write_piece(const char* name, const char* mode, const char* begin, size_t length) {
  FILE* out = fopen(name, mode);
  if (out == NULL || fwrite(begin, 1, length, out) != length || fclose(out) != 0) {
    fprintf(stderr, "cannot write %s\n", name);
    exit(1);
  }
}

/* Rewrites `text` to `name` the way `file` says; returns nothing. */
static void rewrite(const struct result_file* file, const char* name, const char* text, size_t length) {
  if (file->way == kept_open) {
    FILE* out = fopen(name, "wb");
    const char* at = text;
    while (at < text + length) {
      const char* end = memchr(at, '\n', (size_t)(text + length - at));
      end = end == NULL ? text + length : end + 1;
      fwrite(at, 1, (size_t)(end - at), out);
      at = end;
    }
    fclose(out);
    return;
  }
  const char* at = text;
  const char* mode = "wb";
  while (at < text + length) {
    const char* end = at;
    do {
      const char* line_end = memchr(end, '\n', (size_t)(text + length - end));
      end = line_end == NULL ? text + length : line_end + 1;
    } while (file->way == per_group && end < text + length &&
             strncmp(end, file->group_mark, strlen(file->group_mark)) != 0);
    write_piece(name, mode, at, (size_t)(end - at));
    mode = "ab";
    at = end;
  }
}

static int run_floor(const char* model_name) {
  const struct model* model = NULL;
  for (size_t k = 0; k < sizeof models / sizeof models[0]; ++k)
    if (strcmp(models[k].name, model_name) == 0) model = &models[k];
  if (model == NULL) {
    fprintf(stderr, "unknown model %s\n", model_name);
    return 1;
  }
  char* texts[2] = {NULL, NULL};
  size_t lengths[2] = {0, 0};
  for (int f = 0; f < 2; ++f)
    if (model->files[f].name != NULL && (texts[f] = slurp(model->files[f].name, &lengths[f])) == NULL) {
      fprintf(stderr, "no %s: run the model first\n", model->files[f].name);
      return 1;
    }
  char names[2][64];
  double start = now();
  for (int f = 0; f < 2; ++f) {
    if (texts[f] == NULL) continue;
    snprintf(names[f], sizeof names[f], "floor_%s", model->files[f].name);
    rewrite(&model->files[f], names[f], texts[f], lengths[f]);
  }
  double seconds = now() - start;
  for (int f = 0; f < 2; ++f)
    if (texts[f] != NULL) remove(names[f]);
  printf("seconds %.6f peak_kib %ld\n", seconds, peak_kib());
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: model_runner LIBRARY ENTRY | model_runner floor MODEL\n");
    return 1;
  }
  if (strcmp(argv[1], "floor") == 0) return run_floor(argv[2]);
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  void* symbol = dlsym(library, argv[2]);
  if (symbol == NULL) {
    fprintf(stderr, "no entry point %s\n", argv[2]);
    return 1;
  }
  /* forsucc and river return a status; the other entry points return nothing. */
  const int returns_status = strcmp(argv[2], "forsucc") == 0 || strcmp(argv[2], "river") == 0;
  double start = now();
  if (returns_status)
    ((int (*)(void))symbol)();
  else
    ((void (*)(void))symbol)();
  double seconds = now() - start;
  printf("seconds %.6f peak_kib %ld\n", seconds, peak_kib());
  return 0;
}
