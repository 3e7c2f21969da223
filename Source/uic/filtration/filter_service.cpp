#include "filtration/filter_service.h"

// No filter service machine exists yet.
QActive* FILTER_SERVICE_getAO() { return nullptr; }
