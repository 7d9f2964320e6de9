#include "morva/blocks.h"
