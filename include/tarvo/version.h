/* tarvo: the library's version. */
#ifndef TARVO_VERSION_H
#define TARVO_VERSION_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

/* The library's version, as "1.0.0": the same as `tarvo --version` prints. */
TARVO_API const char* tarvo_version(void);

TARVO_END_DECLS

#endif
