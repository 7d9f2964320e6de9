/* A host of the tarvo library in C.

   It writes the landscape model's input file into the working directory,
   calls the model's entry point and then reads what the call left behind:
   the model's exported blocks and its result file. Build it against an
   installed library with

       cc run_semi.c $(pkg-config --cflags --libs tarvo) -o run_semi

   and run it in a directory of its own: ./run_semi. A malformed input file
   makes the library report the fault on standard error and end the process
   with exit status 2; a host that must survive bad input calls tarvo_run
   instead (keep_going.c, docs/models.md). */
#include <stdio.h>

#include <tarvo.h>

/* Two cover types of 100 ha in all, followed for 2 decades in steps of a
   year (0.1 decade), a result row every 10 steps. Every year a tenth of the
   uncommitted area of type 2 starts towards type 1 and a fifth of type 1
   towards type 2; each transition has one stage with a mean time of one
   decade and no lag. Fixed columns of seven characters, 16 to a record. */
static const char input[] =
    "      2\n"          /* number of states */
    "   0.10     10   2.00\n" /* time step (decades), steps per row, end time */
    " 60.000 40.000\n"   /* initial area of states 1 and 2 */
    "  0.000  0.100\n"   /* probabilities into state 1: from state 1, from state 2 */
    "  0.200  0.000\n"   /* probabilities into state 2 */
    "      1      1\n"   /* stages of the transitions into state 1 */
    "      1      1\n"   /* ... into state 2 */
    "   1.00   1.00\n"   /* mean holding times into state 1, decades */
    "   1.00   1.00\n"   /* ... into state 2 */
    "   0.00   0.00\n"   /* lags into state 1, decades */
    "   0.00   0.00\n";  /* ... into state 2 */

static int write_input(void) {
  FILE* file = fopen("semi_inp.txt", "w");
  if (file == NULL) return 0;
  const int ok = fputs(input, file) >= 0;
  return fclose(file) == 0 && ok;
}

/* The last row of the result file: the time, every state and their sum. */
static int last_row(char* row, size_t size) {
  FILE* file = fopen("semi_out.txt", "r");
  if (file == NULL) return 0;
  char line[512];
  row[0] = '\0';
  while (fgets(line, sizeof line, file) != NULL) snprintf(row, size, "%s", line);
  fclose(file);
  return row[0] != '\0';
}

int main(void) {
  if (!write_input()) {
    fprintf(stderr, "run_semi: cannot write semi_inp.txt\n");
    return 1;
  }
  semi_();

  /* The exported blocks hold the model's state after the call. */
  printf("states: %d, time step: %.3f decades, stopped at: %.3f decades\n", (int)contro_.nstate, contro_.dt,
         contro_.tnow);
  float total = 0.0f;
  for (int s = 0; s < contro_.nstate; ++s) {
    printf("state %d: %.3f\n", s + 1, states_.xtot[s]);
    total += states_.xtot[s];
  }
  printf("total: %.3f\n", total);

  char row[512];
  if (!last_row(row, sizeof row)) {
    fprintf(stderr, "run_semi: semi_out.txt holds no rows\n");
    return 1;
  }
  printf("last row of semi_out.txt: %s", row);
  return 0;
}
