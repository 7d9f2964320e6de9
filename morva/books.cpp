#include "morva/blocks.h"
extern "C" {
float height_(float*, float*, float*, float*) { return 0; }
float aleaf_(float*, float*, float*, int32_t*) { return 0; }
float wood_(float*, int32_t*) { return 0; }
float dinco_(float*, float*, float*, float*, float*, float*, float*, float*) { return 0; }
float alf_(int32_t*, float*) { return 0; }
float fertf_(int32_t*, float*) { return 0; }
void books_(int32_t*, int32_t*) {}
}
