// The exported data blocks of the cladoceran model.
#include "cerio/blocks.h"

// Gives the sixteen global blocks their one definition; static storage zeroes them at process
// start, and what a run leaves in them stays until a later call writes over it.
struct tarvo_cerio_control control_;
struct tarvo_cerio_counter counter_;
struct tarvo_cerio_state1 state1_;
struct tarvo_cerio_state2 state2_;
struct tarvo_cerio_compu1 compu1_;
struct tarvo_cerio_compu2 compu2_;
struct tarvo_cerio_compu3 compu3_;
struct tarvo_cerio_compu4 compu4_;
struct tarvo_cerio_compu5 compu5_;
struct tarvo_cerio_compu6 compu6_;
struct tarvo_cerio_recru2 recru2_;
struct tarvo_cerio_morta2 morta2_;
struct tarvo_cerio_growth growth_;
struct tarvo_cerio_recru1 recru1_;
struct tarvo_cerio_state state_;
struct tarvo_cerio_index index_;
