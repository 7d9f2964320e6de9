// Storage of the semi-Markov model: its whole state, exported by name.
#include "semi/blocks.h"

struct tarvo_semi_contro contro_;
struct tarvo_semi_parame parame_;
struct tarvo_semi_states states_;
