#pragma once
// The board-upgrade sequencer. A stand-in with only what the upgrade task
// needs (the object, none yet); completed with the sequencer.

#include "qf/qf.h"

// The object; nullptr before it is built.
QActive* SWUP_SEQ_getAO();
