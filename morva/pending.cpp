// Placeholders for the soil water balance, demography, grid and report
// functions until their own files replace them: each does nothing, so the
// library links and the rest of the model can run.
#include "morva/blocks.h"

namespace tarvo::morva {
SeedlingQueue seedling_queue;
}

extern "C" {

void solwat_(int32_t*, int32_t*) {}
float drtf_(int32_t*, float*) { return 1.0f; }
void mortal_(int32_t*, int32_t*) {}
void grow_(int32_t*, int32_t*) {}
void regen_(int32_t*, int32_t*) {}
int32_t amort_(float*, int32_t*) { return 0; }
int32_t smort_(int32_t*, int32_t*) { return 0; }
float ran2_(int32_t*) { return 0.5f; }
float ran3_(int32_t*) { return 0.5f; }
float gauss2_(int32_t*) { return 0.0f; }
void grid_(void) {}
float dla_(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) { return 0.0f; }
void printing_(void) {}
void mprint_(int32_t*, char*, int32_t*, float*, float*, float*, float*, float*, float*, float*,
             float*, float*, float*, float*, float*, float*, float*, float*, float*, float*,
             tarvo_text_length) {}
void mtracer_(int32_t*, int32_t*, float*, float*, float*, float*, float*, float*, float*) {}

}
