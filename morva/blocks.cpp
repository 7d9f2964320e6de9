// The gap model's exported data blocks: its whole state between calls.
#include "morva/blocks.h"

struct tarvo_morva_run run_;
struct tarvo_morva_site site_;
struct tarvo_morva_plots plots_;
struct tarvo_morva_trees trees_;
struct tarvo_morva_spp spp_;
