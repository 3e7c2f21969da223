#pragma once
// The view states of a vat's half of the home screen (ngVAT_State): what the
// machines set and read to say which view or panel a vat shows.

#include <cstdint>

enum ngVAT_State : std::uint32_t {
    ngVAT_PoweredOff = 0,
    ngVAT_MeltState = 1,
    ngVAT_ErrorState = 2,
    ngVAT_CookState = 3,
    ngVAT_EnergySavingState = 4,
    ngVAT_HoldState = 5,
    ngVAT_InitState = 6,
    ngVAT_AFState = 7,
    ngVAT_MFState = 8,
    ngVAT_DisposeState = 9,
    ngVAT_DTPState = 10,
    ngVAT_FillPanState = 11,
    ngVAT_FillBulkState = 12,
    ngVAT_BulkDisposeState = 13,
    ngVAT_DCState = 14,
    ngVAT_MTOState = 15,
    ngVAT_KeepView = 16,  // no view of its own: visibility is left as it was
    ngVAT_FiltrationErrorState = 17,
    ngVAT_CommonState = 18,
};
inline constexpr std::uint32_t ngVAT_STATE_COUNT = 19;
