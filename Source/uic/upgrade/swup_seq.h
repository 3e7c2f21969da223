#pragma once
// The board-upgrade sequencer. A stand-in with only what the upgrade task
// and the upgrade HMI need (the object, none yet, and the hand-over post);
// completed with the sequencer.

#include "qf/qf.h"

// The object; nullptr before it is built.
QActive* SWUP_SEQ_getAO();
// Posts a bare signal to the sequencer; traced while there is none.
void SWUP_SEQ_post(QSignal sig);
