/* tarvo: public interface of the morva model (filled in with the model). */
#ifndef TARVO_MORVA_H
#define TARVO_MORVA_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

TARVO_END_DECLS

#endif
