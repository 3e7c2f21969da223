#include "upgrade/swup_seq.h"

// No sequencer exists yet.
QActive* SWUP_SEQ_getAO() { return nullptr; }
