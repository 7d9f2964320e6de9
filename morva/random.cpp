#include "morva/blocks.h"
extern "C" {
float ran1_(int32_t*) { return 0; }
float gauss1_(int32_t*) { return 0; }
float gamma_(int32_t*, int32_t*) { return 0; }
}
