/* tarvo: run-set count rule and the reserved zero-filled data objects. */
#ifndef TARVO_CORE_H
#define TARVO_CORE_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

/* Number of runs of a run set, or of printed rows of a run: with q = (a - b) / c,
   round(q) + 1 with halves going up; 1 when c is 0. */
TARVO_API int32_t in_as_round(float a, float b, float c);
TARVO_API int32_t in_as_round1(float a, float b, float c);

/* Reserved data objects: zero-filled, read and written by no entry point. */
#define TARVO_RESERVED_SIZE 256
TARVO_API extern float yd[TARVO_RESERVED_SIZE];
TARVO_API extern float x_avg[TARVO_RESERVED_SIZE];
TARVO_API extern float x_end[TARVO_RESERVED_SIZE];
TARVO_API extern float x_min[TARVO_RESERVED_SIZE];
TARVO_API extern float x_rms[TARVO_RESERVED_SIZE];
TARVO_API extern float x_max[TARVO_RESERVED_SIZE];
TARVO_API extern float freq[TARVO_RESERVED_SIZE];
TARVO_API extern float rsd[TARVO_RESERVED_SIZE];
TARVO_API extern float dc[TARVO_RESERVED_SIZE];
TARVO_API extern float ba[TARVO_RESERVED_SIZE];
TARVO_API extern float rba[TARVO_RESERVED_SIZE];
TARVO_API extern float riv[TARVO_RESERVED_SIZE];
TARVO_API extern float sd[TARVO_RESERVED_SIZE];
TARVO_API extern float p[TARVO_RESERVED_SIZE];
TARVO_API extern float xf[TARVO_RESERVED_SIZE];
TARVO_API extern float x[TARVO_RESERVED_SIZE];
TARVO_API extern float sdc[TARVO_RESERVED_SIZE];
TARVO_API extern float cp1[TARVO_RESERVED_SIZE];
TARVO_API extern float xba[TARVO_RESERVED_SIZE];

/* Parameter table shared by the forest succession and river models: after a
   call it holds the parameters of whichever of the two ran last. */
#define TARVO_PARAM_SLOTS 80
TARVO_API extern float param[TARVO_PARAM_SLOTS];

TARVO_END_DECLS

#endif
