#pragma once
// What the vat manager tests share: the settings they start from and the
// vat objects started as the bootstrap starts them.

#include "control/errors/error_manager.h"
#include "control/vat/vat_manager.h"
#include "params/param_catalogue.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "qf/qf_test.h"
#include "platform/byte_order.h"
#include "screens/cook/lanes/lane_layout.h"

#include <array>
#include <cstdint>

inline constexpr std::uint16_t VAT_TEST_SET_POINT = 350;  // whole degrees F
inline constexpr std::uint16_t VAT_TEST_MELT_EXIT = 180;
inline constexpr std::uint8_t VAT_TEST_PRODUCT = 0;

// A field of the vat-tuning record in use, written into the record itself
// (fields 9 and 10 cannot be set one by one).
inline void vat_test_tuning_set(std::uint8_t field, std::uint16_t value)
{
    const auto record = static_cast<ParamId>(VATLIB_RECORD_BASE + gAR_Base_GetVATTuningId());
    std::array<std::uint8_t, catalogue::VATLIB_RECORD_SIZE> r{};
    NVM_paramGet(record, r.data());
    put_le16(&r[catalogue::VATLIB_FIELDS[field].offset], value);
    NVM_paramSet(record, r.data());
}

// After the parameters were reset to zero: melt exit 180 F, set points
// 350 F, no valve owner, one return valve, product 0 (every lane's) cooking
// at 350 F, a tuning record with a 12 s in 36 s melt cycle (duty 33) and
// 145 s allowed from 250 F to 300 F, and the screen's lane maps of twelve
// lanes, each showing its own basket.
inline void vat_test_settings()
{
    gCook_SelectBasketMaps(BASKET_CONFIG_ALL);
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
    vat_test_tuning_set(9, 145);              // recovery limits, with and without the top-off delay
    vat_test_tuning_set(10, 145);
}

// Both vat managers (priorities 7 and 8), the status targets given (their
// per-vat UI machines or recorders in their place, 9 and 10), each manager
// linked to its own, and the error manager (13), enabled.
inline void vat_objects_start(qf_test::Framework& fw, Vat& vat1, Vat& vat0, QActive* ui1, QActive* ui0)
{
    fw.start(vat1, 7, 60);
    fw.start(vat0, 8, 60);
    if (ui1 != nullptr) {
        fw.start(*ui1, 9, 60);
        VAT_uiAOSet(&vat1, ui1);
    }
    if (ui0 != nullptr) {
        fw.start(*ui0, 10, 60);
        VAT_uiAOSet(&vat0, ui0);
    }
    ERROR_init();
    fw.start(*ERROR_getAO(), 13, 24);
    ERROR_enable(ERROR_getAO(), 1);
}
