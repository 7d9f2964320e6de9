/* tarvo: a model call that returns instead of ending the process.

   The entry points of the semi-Markov, cladoceran and gap models end the
   process with exit status 2 when their input is refused, as the models
   define. A host that must go on after a bad input (an interpreter, a
   notebook, a service) calls tarvo_run instead. */
#ifndef TARVO_RUN_H
#define TARVO_RUN_H

#include <stddef.h>

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

/* Runs one model with dir as its working directory and returns its status.

   model: "semi", "forsucc", "river", "cerio" or "morva", or the name of an
     entry point ("semi_", "simula_", "forsucc", "river", "cerio_",
     "morva_"). The call does what that entry point does: it reads the input
     files in dir and writes the result files there; the data blocks hold the
     model's state afterwards, as after the entry point.
   dir: the working directory of the run; NULL or "" runs in the current one.
     The process's working directory is restored before the call returns,
     whatever the outcome.
   message, message_size: a buffer for the report of a failure, or NULL (and
     any size) when none is wanted. On success it receives "". A report longer
     than the buffer is cut (at a character boundary of UTF-8 text) and always
     ends with a NUL; a size of 0 leaves the buffer alone.

   Returns
     TARVO_OK            the input was accepted and every result file written;
     TARVO_INPUT_ERROR   the input was refused: message holds the same line the
                         model writes on standard error ("tarvo: file:record:
                         column: reason: "field""); also for an unknown model, a
                         model not built into this library, a dir that cannot be
                         entered, and a call that could not run (out of memory);
     TARVO_OUTPUT_ERROR  a result file could not be written; message names it.

   Every failure is also reported on standard error, as the entry points report
   it. The call never ends the process, and after any return the next call
   works normally. It leaves signal handling to the host: Ctrl-C does what the
   host's handler does (a plain C program ends; Python and R note the
   interrupt and act on it when the call returns). A host that must stop a
   long run at once makes the call in a child process, as the Python and R
   packages do.

   One call at a time: the models keep their state in static storage, and the
   working directory belongs to the whole process. Calls of tarvo_run from
   several threads never overlap: a call waits until the one running has
   returned (one lock for the process, held from entering dir until the
   working directory is restored). No other thread may use relative paths
   while a call with a dir runs. The plain entry points (semi_, cerio_, ...)
   take no lock: a host calls them one at a time, and never while a tarvo_run
   call runs. */
TARVO_API int32_t tarvo_run(const char* model, const char* dir, char* message, size_t message_size);

/* As tarvo_run, but when another call of tarvo_run or tarvo_run_try is
   running in the process it returns at once with TARVO_BUSY and a message
   saying so, and runs nothing. */
TARVO_API int32_t tarvo_run_try(const char* model, const char* dir, char* message, size_t message_size);

TARVO_END_DECLS

#endif
