#include "morva/blocks.h"
extern "C" {
float tline_(int32_t*, float*, int32_t*, float*, float*) { return 0; }
float degdf_(float*, float*, float*) { return 0; }
void weathr_(void) {}
}
