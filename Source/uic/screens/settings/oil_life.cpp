#include "screens/settings/oil_life.h"

// No oil-life notice exists yet.
void gCheckUpdateForOilLife() {}
