/* A host of the tarvo library that goes on after a bad input.

   It writes a landscape input with a typo into a folder, runs the model with
   tarvo_run, shows the report and goes on: it corrects the typo and runs the
   model again, in the same process. Build it against an installed library
   with

       cc keep_going.c $(pkg-config --cflags --libs tarvo) -o keep_going

   and run it as ./keep_going FOLDER (the folder must exist). Its own working
   directory never changes. */
#include <stdio.h>
#include <string.h>

#include <tarvo.h>

/* Two cover types of 100 ha, 2 decades in steps of a year (see run_semi.c);
   the typo is an O for a 0 in the time step. */
static const char with_typo[] =
    "      2\n   O.10     10   2.00\n 60.000 40.000\n  0.000  0.100\n  0.200  0.000\n"
    "      1      1\n      1      1\n   1.00   1.00\n   1.00   1.00\n   0.00   0.00\n   0.00   0.00\n";

static int write_input(const char* folder, const char* text) {
  char path[4096];
  snprintf(path, sizeof path, "%s/semi_inp.txt", folder);
  FILE* file = fopen(path, "w");
  if (file == NULL) return 0;
  const int ok = fputs(text, file) >= 0;
  return fclose(file) == 0 && ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: keep_going FOLDER\n");
    return 2;
  }
  const char* folder = argv[1];
  char message[512];
  char corrected[sizeof with_typo];
  memcpy(corrected, with_typo, sizeof with_typo);
  *strchr(corrected, 'O') = '0';

  const char* inputs[] = {with_typo, corrected};
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!write_input(folder, inputs[attempt])) {
      fprintf(stderr, "keep_going: cannot write %s/semi_inp.txt\n", folder);
      return 1;
    }
    const int32_t status = tarvo_run("semi", folder, message, sizeof message);
    if (status == TARVO_OK)
      printf("run %d: done; %d states, stopped at %.3f decades\n", attempt + 1, (int)contro_.nstate,
             contro_.tnow);
    else if (status == TARVO_INPUT_ERROR)
      printf("run %d: input refused: %s\n", attempt + 1, message);
    else
      printf("run %d: results not written: %s\n", attempt + 1, message);
  }
  return 0;
}
