/* tarvo: public interface of the river model.

   The model follows nitrogen, phosphorus, phytoplankton, zooplankton and fish
   in one well-mixed river reach with a through-flow. `river` reads
   "river_inp.txt" from the working directory, runs every run of its run set and
   writes "river_out.txt" (time series) and "river_dex.txt" (statistics of each
   run). Its 65 real parameters live in slots 0 to 64 of the shared `param`
   table (tarvo/core.h).

   The equation and statistics functions compute single terms of the model for
   a host: single-precision arguments by value, evaluated in double precision,
   single-precision result. */
#ifndef TARVO_RIVER_H
#define TARVO_RIVER_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

/* Runs the river model. Returns 0 when "river_dex.txt" closed properly and 1
   after an input or output error, which is reported on standard error; a
   rejected input leaves every result file as it was, and a result file that
   cannot be written leaves the earlier results of both files. */
TARVO_API int32_t river(void);

/* Saturation term a / (a + b). */
TARVO_API float monod(float a, float b);
/* Temperature multiplier a * b. */
TARVO_API float temp_mpy(float a, float b);
/* Yearly cosine cycle a + b cos(6.28 / 365 (e - d)), never below c. */
TARVO_API float per_year(float a, float b, float c, float d, float e);
/* Triangular pulse at time e: a outside [c, c + d], rising to b at its middle. */
TARVO_API float triang(float a, float b, float c, float d, float e);
/* Light extinction for chlorophyll a in water of extinction b, never below 0. */
TARVO_API float rad_ext(float a, float b);
/* Depth-averaged light response after Smith: surface light a, initial slope b,
   extinction c, depth d, response at saturation e. */
TARVO_API float smith(float a, float b, float c, float d, float e);
/* Depth-averaged light response after Steele: surface light a, optimal light
   b, extinction c, depth d. */
TARVO_API float steele(float a, float b, float c, float d);

/* Run statistics: new value v, running maximum or minimum m, running average
   a, running mean square q, time step dt, elapsed time t before the step. */
TARVO_API float EndMax(float v, float m);
TARVO_API float EndMin(float v, float m);
TARVO_API float EndAvg(float v, float a, float dt, float t);
TARVO_API float EndRMS(float v, float q, float a, float dt, float t);

TARVO_END_DECLS

#endif
