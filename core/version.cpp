// The library's version, from the project's version in the build.
#include "tarvo/version.h"

const char* tarvo_version(void) { return TARVO_LIBRARY_VERSION; }
