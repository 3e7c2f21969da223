#include "screens/cook/cook_lanes.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"

int gCook_GetLaneProduct(int lane)
{
    if (lane < 0 || lane >= COOK_LANE_COUNT)
        return -1;
    return static_cast<int>(NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane)));
}

// Until the cook screen exists there are no lane timers.
int gCook_FindLaneTimerWidget(int) { return -1; }

void gCook_SetLaneSelect(int lane, std::uint8_t on) { UIC_TRACE("lane %d select %u", lane, on); }
