/* tarvo: five ecological simulation models in one shared library.

   A host writes a model's input file into the working directory, calls the
   model's entry point and reads the result files the call leaves there. Calls
   must not overlap: the models keep their state in the exported data blocks.
   tarvo_run (tarvo/run.h) calls any model the same way but returns a status
   instead of ending the process on a bad input; tarvo_check (tarvo/check.h)
   reports what a model refuses in its input files without running it. */
#ifndef TARVO_H
#define TARVO_H

#include "tarvo/common.h"
#include "tarvo/core.h"
#include "tarvo/semi.h"
#include "tarvo/forsucc.h"
#include "tarvo/river.h"
#include "tarvo/cerio.h"
#include "tarvo/morva.h"
#include "tarvo/run.h"
#include "tarvo/check.h"
#include "tarvo/version.h"

#endif
