#include "morva/blocks.h"
extern "C" void morva_(void) {}
extern "C" void initl_(void) {}
