#include "upgrade/swup_seq.h"

#include "platform/trace.h"

// No sequencer exists yet.
QActive* SWUP_SEQ_getAO() { return nullptr; }

void SWUP_SEQ_post(QSignal sig) { UIC_TRACE("sequencer signal %u: no sequencer yet", sig); }
