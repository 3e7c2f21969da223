// The gateway's small requests on the block-transfer table: status,
// vat-library record and identify (the backlight blinks for a minute).

#include "can/blob_transfer.h"
#include "can/can_encode.h"
#include "can/can_send.h"
#include "can/gateway_messages.h"
#include "params/param_catalogue.h"
#include "params/record_access.h"
#include "platform/display.h"
#include "platform/soft_timer.h"
#include "platform/trace.h"

#include <algorithm>
#include <mutex>

using namespace can_encode;

namespace {

constexpr std::size_t VATLIB_ID_BYTES = 10;
// The id fills bytes 0 to 9 of the record and the name bytes 11 to 25; byte 10 between them stays
// zero.
constexpr std::size_t VATLIB_NAME_AT = 11;
constexpr std::size_t VATLIB_NAME_BYTES = 15;

constexpr std::uint8_t ALARM_RESEND = 8;
constexpr std::uint8_t ALARM_ON = 1;

constexpr std::uint32_t BLINK_PERIOD_TICKS = 100;  // one second
// The blink ends when the count passes this value, which is at the sixtieth callback.
constexpr std::uint32_t BLINK_LAST_COUNT = 59;
constexpr int BLINK_DIM_PERCENT = 50;
constexpr int BLINK_BRIGHT_PERCENT = 100;

// The blink: written by the receive thread (a request) and the GUI task (the
// timer), one at a time.
std::mutex g_blink_lock;
int g_blink_slot = 0;
std::uint32_t g_blink_count = 0;
std::uint32_t g_saved_brightness = 0;

void BlinkTimerCallback()
{
    std::lock_guard lock(g_blink_lock);
    // A callback may already be waiting for the lock while the timer is deleted; slot 0 then makes
    // it leave without touching the backlight.
    if (g_blink_slot <= 0)
        return;
    // Even counts are bright and odd ones dim. The sixtieth callback sees 59 and dims, then the
    // count becomes 60 and the saved brightness comes back below.
    HAL_setBacklightBrightness(g_blink_count % 2 == 1 ? BLINK_DIM_PERCENT : BLINK_BRIGHT_PERCENT);
    ++g_blink_count;
    debug_printf("BackLightCount %d", static_cast<int>(g_blink_count));
    if (g_blink_count > BLINK_LAST_COUNT) {
        TIMER_Delete(g_blink_slot);
        g_blink_slot = 0;
        g_blink_count = 0;
        HAL_setBacklightBrightness(static_cast<int>(g_saved_brightness));
    }
}

}  // namespace

void CAN_Receive_Blob_StatusRequest(const CanRxFrame* /*frame*/)
{
    CAN_Send_System_Config_Cmd();
    const std::uint32_t size = vat_lib_size();
    // A full vat is reported with 1 alone, a split one with 0 and 1; for other sizes only the
    // system configuration goes out.
    if (size == FULL_VAT) {
        CAN_Send_Vat_Statistics(1);
        CAN_Send_Lon_Alarm_Status(ALARM_RESEND, 1, ALARM_ON);
    } else if (size == SPLIT_VAT) {
        CAN_Send_Vat_Statistics(0);
        CAN_Send_Vat_Statistics(1);
        CAN_Send_Lon_Alarm_Status(ALARM_RESEND, 0, ALARM_ON);
        CAN_Send_Lon_Alarm_Status(ALARM_RESEND, 1, ALARM_ON);
    }
}

std::array<std::uint8_t, BLOB_VATLIB_RECORD_SIZE> BLOB_vatLibRecord()
{
    std::array<std::uint8_t, BLOB_VATLIB_RECORD_SIZE> r{};
    std::array<std::uint8_t, VATLIB_ID_BYTES + 1> id{};
    NVM_paramGet(VATLIB_ID_TEXT, id.data());
    std::copy_n(id.begin(), VATLIB_ID_BYTES, r.begin());
    // The record id is a parameter another board can write: only the four
    // records are read.
    const std::uint32_t record = gAR_Base_GetVATTuningId();
    // With an id out of range the name bytes stay zero, and the record still goes out with its id
    // text.
    if (record < VATLIB_RECORDS) {
        std::array<std::uint8_t, catalogue::VATLIB_RECORD_SIZE> lib{};
        NVM_paramGet(static_cast<ParamId>(VATLIB_RECORD_BASE + record), lib.data());
        const std::size_t name = catalogue::VATLIB_FIELDS[catalogue::VATLIB_NAME_FIELD].offset;
        std::copy_n(lib.begin() + static_cast<std::ptrdiff_t>(name), VATLIB_NAME_BYTES,
                    r.begin() + static_cast<std::ptrdiff_t>(VATLIB_NAME_AT));
    }
    return r;
}

void CAN_Receive_Blob_VatLibRequest(const CanRxFrame* f)
{
    if ((f->data[0] & node_bit()) == 0)
        return;
    const auto record = BLOB_vatLibRecord();
    for (std::uint8_t b : record)
        debug_printf("%d", b);
    // The bytes are copied into the request's event, so the local record may end with this
    // function.
    if (CAN_RemoteConfigModeGet() == 0)
        BLOB_sendRequest(static_cast<std::uint8_t>(record.size()), record.data(), BLOB_TYPE_VATLIB);
}

void CAN_Receive_Blob_Identify(const CanRxFrame* /*frame*/)
{
    std::lock_guard lock(g_blink_lock);
    // Read from the parameter and not from the backlight, so a request during a blink does not
    // save a blink level as the one to restore.
    g_saved_brightness = NVM_paramGetValue(BRIGHTNESS);
    // A repeated request replaces the running timer, so the minute starts again and one slot is in
    // use.
    if (g_blink_slot > 0)
        TIMER_Delete(g_blink_slot);
    g_blink_count = 0;
    // The lock is held until the timer is started, so its first callback finds the new slot and a
    // count of 0.
    g_blink_slot = TIMER_Create(TIMER_TYPE_PERIODIC, BLINK_PERIOD_TICKS, BlinkTimerCallback);
    if (g_blink_slot <= 0) {
        debug_printf("identify: no free soft timer");
        // A negative result is stored as 0 too, so readers see one value for no blink.
        g_blink_slot = 0;
        return;
    }
    TIMER_Start(g_blink_slot, TIMER_MODE_RELOAD, 0);
}

int BLOB_blinkTimerSlot()
{
    std::lock_guard lock(g_blink_lock);
    return g_blink_slot;
}

std::uint32_t BLOB_blinkCount()
{
    std::lock_guard lock(g_blink_lock);
    return g_blink_count;
}

void BLOB_blinkReset()
{
    std::lock_guard lock(g_blink_lock);
    if (g_blink_slot > 0)
        TIMER_Delete(g_blink_slot);
    g_blink_slot = 0;
    g_blink_count = 0;
}
