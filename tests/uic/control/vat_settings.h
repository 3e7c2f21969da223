#pragma once
// The settings a vat manager test starts from (after the parameters were
// reset to zero): melt exit 180 F, set points 350 F, no valve owner, one
// return valve, product 0 (every lane's) cooking at 350 F, and a tuning
// record with a 12 s in 36 s melt cycle (duty 33).

#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"

#include <cstdint>

inline constexpr std::uint16_t VAT_TEST_SET_POINT = 350;  // whole degrees F
inline constexpr std::uint16_t VAT_TEST_MELT_EXIT = 180;
inline constexpr std::uint8_t VAT_TEST_PRODUCT = 0;

inline void vat_test_settings()
{
    NVM_paramSetValue(MELT_BAND_TOP, VAT_TEST_MELT_EXIT);
    NVM_paramSetValue(SET_POINT_LEFT, VAT_TEST_SET_POINT);
    NVM_paramSetValue(SET_POINT_RIGHT, VAT_TEST_SET_POINT);
    NVM_paramSetValue(VALVE_OWNER_NODE, 7);
    NVM_paramSetValue(RETURN_VALVES_NUMBER, 1);
    NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::CookTemp), VAT_TEST_PRODUCT,
                             VAT_TEST_SET_POINT);
    const std::uint32_t tuning = gAR_Base_GetVATTuningId();
    NVM_vatLibFieldSetValue(8, tuning, 20);   // instant-on time
    NVM_vatLibFieldSetValue(11, tuning, 10);  // instant-on band
    NVM_vatLibFieldSetValue(14, tuning, 2);   // instant-on margin at a cook start
    NVM_vatLibFieldSetValue(17, tuning, 12);  // melt on, seconds
    NVM_vatLibFieldSetValue(18, tuning, 36);  // melt cycle, seconds
    NVM_vatLibFieldSetValue(26, tuning, 30);  // instant-on time of a cook
}
