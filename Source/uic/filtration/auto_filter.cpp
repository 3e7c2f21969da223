// Stand-in until the automatic filtration lands (its issue replaces this
// file with the compare-and-set count-down).
#include "filtration/auto_filter.h"

#include "params/param_db.h"
#include "params/param_ids.h"

std::uint16_t FILTER_stepTimeoutDecrement()
{
    const std::uint32_t v = NVM_paramGetValue(FIB_STEP_TIMEOUT);
    if (v == 0 || v == FIB_TIMEOUT_NONE)
        return static_cast<std::uint16_t>(v);
    NVM_paramSetValue(FIB_STEP_TIMEOUT, v - 1);
    return static_cast<std::uint16_t>(v - 1);
}
