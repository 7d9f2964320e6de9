/* tarvo: public interface of the semi model (filled in with the model). */
#ifndef TARVO_SEMI_H
#define TARVO_SEMI_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

TARVO_END_DECLS

#endif
