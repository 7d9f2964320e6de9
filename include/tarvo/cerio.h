/* tarvo: public interface of the cerio model (filled in with the model). */
#ifndef TARVO_CERIO_H
#define TARVO_CERIO_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

/* Run control of the cladoceran model: nine 32-bit words. */
struct tarvo_cerio_control {
  float time_step;     /* length of one step, days */
  int32_t rows_every;  /* steps between two printed rows */
  float time_end;      /* end time, days */
  float time_now;      /* current model time, days */
  int32_t steps_done;  /* steps made since the last printed row */
  float time_start;    /* start time, days */
  int32_t n_stages;    /* number of life stages, always 3 */
  int32_t env_mode;    /* 0 seasonal, 1 supplied with ceilings, other: supplied */
  int32_t supply_mode; /* 1: sine-wave supply, other: constant rate */
};
TARVO_API extern struct tarvo_cerio_control control_;

TARVO_END_DECLS

#endif
