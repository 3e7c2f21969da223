#include "control/sib_board.h"

// No heating-control board object exists yet: every reading is 0.
SibBoard* SIB_getAO(std::uint8_t /*vat*/) { return nullptr; }

std::uint16_t SIB_actualTempGet(SibBoard* /*sib*/) { return 0; }

std::uint16_t SIB_probeTempGet(SibBoard* /*sib*/) { return 0; }

std::uint16_t SIB_alarmValueGet(SibBoard* /*sib*/) { return 0; }

std::uint8_t SIB_heatRelayGet(SibBoard* /*sib*/) { return 0; }

std::uint16_t SIB_setPointGet(SibBoard* /*sib*/) { return 0; }
