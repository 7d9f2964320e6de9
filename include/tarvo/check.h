/* tarvo: checking a model's input files without running the model.

   The library is the authority on what a model refuses: tarvo_check runs the
   model's own readers and checks on the input files in a folder and reports
   every refusal, the way tarvo_run would refuse the same files, without
   running the model. */
#ifndef TARVO_CHECK_H
#define TARVO_CHECK_H

#include <stdint.h>

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

/* One refusal of tarvo_check. The texts are valid during the callback only.
   file: the input file's name as the model opens it ("cerio_inp.txt"), or
     the folder when it cannot be entered;
   line, column: 1-based record and column, 0 where the refusal is not tied to one;
   entry: the model's name of the entry ("entry 8 (time_step)") where the
     reader knows it, else "";
   field: the offending text as it stands in the file, or "";
   reason: what is wrong ("Bad value during floating point read");
   message: the report line the model writes for it ("tarvo: file:line:column:
     reason: "field""). */
struct tarvo_problem {
  const char* file;
  int32_t line;
  int32_t column;
  const char* entry;
  const char* field;
  const char* reason;
  const char* message;
};

/* Receives each refusal, with the context given to tarvo_check. */
typedef void (*tarvo_problem_fn)(void* context, const struct tarvo_problem* problem);

/* Reads and checks the input files of model in dir as the model's call would,
   and reports each refusal through report (which may be NULL).

   model and dir as for tarvo_run. Where the file format allows reading on (a
   malformed number in a fixed-column field, a value token that is not a
   number, a value beyond a model's tables that leaves the file readable: a
   class, a lag, a stage count, a soil type) the check reports the fault and
   reads on, so a file with several such faults gets them all; a refusal that
   leaves the rest of the file unreadable or the run undefined (a missing
   record, a count beyond the model's limits, a time step the model cannot
   run with) ends the check after it is reported.

   The check writes nothing: no result file is created or changed, no missing
   input file is created, nothing is written on standard error, the process
   goes on, its working directory is the same afterwards, and the data blocks
   and `param` hold what they held before.

   Returns TARVO_OK when the model accepts the input, TARVO_INPUT_ERROR when
   it refuses it (also for an unknown model, a model not built into this
   library and a dir that cannot be entered). One call at a time, as for
   every entry point. */
TARVO_API int32_t tarvo_check(const char* model, const char* dir, tarvo_problem_fn report, void* context);

TARVO_END_DECLS

#endif
