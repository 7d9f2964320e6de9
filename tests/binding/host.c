/* A C host linked with -ltarvo that runs the forest succession and river
   examples in a folder and checks what it reads of `param` afterwards.

   Built twice: once plainly, and once defining `monod` and `height_dbh`
   itself, with other results, and exporting them as a program that loads
   plugins does. The library binds its calls of its own functions inside
   itself, so both programs must leave the same result files. `param` stays
   the host's to read: a C host reaches it through a copy relocation, so the
   library must write the host's copy.

   Usage: host EXAMPLES_DIR WORK_DIR */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <tarvo.h>

#if defined(TARVO_INTERPOSE)
float monod(float a, float b) {
  (void)a;
  (void)b;
  return 0.25f;
}

float height_dbh(float b2, float b3, float d) {
  (void)b2;
  (void)b3;
  (void)d;
  return 1.0f;
}
#endif

static int copy_file(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  if (in == NULL) return 0;
  FILE* out = fopen(to, "wb");
  if (out == NULL) {
    fclose(in);
    return 0;
  }
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, got, out);
  fclose(in);
  return fclose(out) == 0;
}

static int fail(const char* what) {
  fprintf(stderr, "host: %s\n", what);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: host EXAMPLES_DIR WORK_DIR");
  char path[4096];
  snprintf(path, sizeof path, "%s/forest_succession/forsucc_inp.txt", argv[1]);
  if (chdir(argv[2]) != 0) return fail("cannot enter the work folder");
  if (!copy_file(path, "forsucc_inp.txt")) return fail("cannot copy the forest succession example");
  snprintf(path, sizeof path, "%s/river/river_inp.txt", argv[1]);
  if (!copy_file(path, "river_inp.txt")) return fail("cannot copy the river example");

  if (forsucc() != 0) return fail("forsucc failed");
  /* The example's first initial diameter and first maximum diameter. */
  if (param[0] != 5.0f || param[12] != 45.0f) return fail("param does not hold the forest succession input");
  if (river() != 0) return fail("river failed");
  /* The example's mean water temperature and fish mortality. */
  if (param[0] != 12.0f || param[63] != 0.002f) return fail("param does not hold the river input");
  return 0;
}
