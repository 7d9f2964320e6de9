// Exported objects and functions that belong to no single model: the count
// rule, the parameter table shared by two models, and the reserved
// zero-filled objects.
#include "core/boundary.h"
#include "core/count_rule.h"
#include "tarvo/core.h"

float yd[TARVO_RESERVED_SIZE];
float x_avg[TARVO_RESERVED_SIZE];
float x_end[TARVO_RESERVED_SIZE];
float x_min[TARVO_RESERVED_SIZE];
float x_rms[TARVO_RESERVED_SIZE];
float x_max[TARVO_RESERVED_SIZE];
float freq[TARVO_RESERVED_SIZE];
float rsd[TARVO_RESERVED_SIZE];
float dc[TARVO_RESERVED_SIZE];
float ba[TARVO_RESERVED_SIZE];
float rba[TARVO_RESERVED_SIZE];
float riv[TARVO_RESERVED_SIZE];
float sd[TARVO_RESERVED_SIZE];
float p[TARVO_RESERVED_SIZE];
float xf[TARVO_RESERVED_SIZE];
float x[TARVO_RESERVED_SIZE];
float sdc[TARVO_RESERVED_SIZE];
float cp1[TARVO_RESERVED_SIZE];
float xba[TARVO_RESERVED_SIZE];

float param[TARVO_PARAM_SLOTS];

int32_t in_as_round(float a, float b, float c) {
  return tarvo::exported_value(0, [&] { return tarvo::count_of(a, b, c); });
}

int32_t in_as_round1(float a, float b, float c) {
  return tarvo::exported_value(0, [&] { return tarvo::count_of(a, b, c); });
}
