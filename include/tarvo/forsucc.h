/* tarvo: public interface of the forsucc model (filled in with the model). */
#ifndef TARVO_FORSUCC_H
#define TARVO_FORSUCC_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

TARVO_END_DECLS

#endif
