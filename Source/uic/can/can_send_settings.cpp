// Settings and configuration messages.

#include "can/can_encode.h"
#include "can/can_send.h"
#include "can/settings_messages.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "platform/trace.h"

#include <array>
#include <atomic>

using namespace can_encode;

namespace {

// Counted settings burst: the step counter is only logged.
std::atomic<std::uint8_t> g_transfer_steps{0};

// At most this many digits of an access code are sent.
constexpr std::size_t ACCESS_CODE_MAX_DIGITS = 8;
// Sets the four high bits of byte 7 in the access-code frame, above the level that shares the
// byte. Level 2, for example, goes out as 0xF2.
constexpr std::uint8_t SELECTOR_MARK = 0xF0;


}  // namespace

int CAN_Send_Volume_Tone_Cmd(std::uint8_t volume, std::uint8_t tone)
{
    return send(frame(VOLUME_TONE_ID, 2, {volume, tone}));
}

int CAN_Send_Filter_Prompt_Cmd(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    return send(frame(FILTER_PROMPT_ID, 3, {a, b, c}));
}

int CAN_Send_Filter_Lockout_Setting_Cmd(std::uint8_t a, std::uint8_t b)
{
    return send(frame(FILTER_LOCKOUT_ID, 2, {a, b}));
}

int CAN_Send_Skipped_Filter_Type_Cmd(std::uint8_t a) { return send_byte(SKIPPED_FILTER_TYPE_ID, a); }

int CAN_Send_Filter_Off_Time_Cmd(std::uint8_t a) { return send_byte(FILTER_OFF_TIME_ID, a); }

// The slot number leads the frame so that one id can serve several off-time slots. The hours and
// minutes go out as given, with no range check here.
int CAN_Send_Filter_Off_Time_Slot_Cmd(std::uint8_t slot, std::uint8_t start_hours, std::uint8_t start_minutes,
                                      std::uint8_t end_hours, std::uint8_t end_minutes)
{
    debug_printf("T - whichOffTime=%d, startHrs=%d, startMin=%d,  endHrs=%d, endMin=%d\n", slot, start_hours,
                 start_minutes, end_hours, end_minutes);
    return send(frame(FILTER_OFF_SLOT_ID, 5, {slot, start_hours, start_minutes, end_hours, end_minutes}));
}

int CAN_Send_Nightly_Filter_Cmd(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    return send(frame(NIGHTLY_FILTER_ID, 3, {a, b, c}));
}

int CAN_Send_Energy_Saving_Cmd(std::uint8_t enable, std::uint16_t set_point, std::uint16_t idle_minutes)
{
    // Byte 0 is the enable flag, and the two 16-bit values follow with the high byte first. A set
    // point of 325 (0x0145) becomes 01 45 in bytes 1 and 2, and 30 idle minutes become 00 1E in
    // bytes 3 and 4.
    CanMsg m = frame(ENERGY_SAVING_ID, 5, {enable});
    put_be16(&m.data[1], set_point);
    put_be16(&m.data[3], idle_minutes);
    return send(m);
}

int CAN_Send_Lane_Assignment_Cmd(std::uint8_t a) { return send_byte(LANE_ASSIGNMENT_ID, a); }

int CAN_Send_Alarm_Settings_Cmd(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return send(frame(ALARM_SETTINGS_ID, 4, {a, b, c, d}));
}

int CAN_Send_Basket_Lift_Cmd(std::uint8_t a) { return send_byte(BASKET_LIFT_ID, a); }

int CAN_Send_Menu_Book_Cmd()
{
    // Takes no arguments: the three values are read from the parameters at the moment of sending,
    // so a caller must store a changed setting before it calls.
    return send(frame(MENU_BOOK_ID, 3, {byte_of(MENU_BOOK), byte_of(COOK_CANCEL), byte_of(DISPLAY_COOKS_REMAINING)}));
}

int CAN_Send_AutoMenu_Change_Cmd(std::uint8_t recipe, std::uint8_t on_off, std::uint8_t hours, std::uint8_t minutes)
{
    return send(frame(AUTOMENU_ID, 4, {recipe, on_off, hours, minutes}));
}

int CAN_Send_ATO_Enable_Cmd(std::uint8_t a) { return send_byte(ATO_ENABLE_ID, a); }

int CAN_Send_Low_Temp_Alarm_Cmd(std::uint8_t a) { return send_byte(LOW_TEMP_ALARM_ID, a); }

int CAN_Send_Sediment_Tray_Cmd(std::uint8_t a) { return send_byte(SEDIMENT_TRAY_ID, a); }

int CAN_Send_Temperature_Display_Cmd(std::uint8_t a, std::uint8_t b)
{
    return send(frame(TEMPERATURE_DISPLAY_ID, 2, {a, b}));
}

int CAN_Send_Customer_Type_Cmd(std::uint8_t a) { return send_byte(CUSTOMER_TYPE_ID, a); }

int CAN_Send_Bypass_Button_Cmd(std::uint8_t a) { return send_byte(BYPASS_BUTTON_ID, a); }

// A burst is bracketed by a start and an end step, with the settings in between. The lock stays
// set until the end step arrives, so a sender that starts a burst must also finish it. An unknown
// step changes neither the lock nor the counter but is still sent.
int CAN_Send_Settings_Transfer_Count(std::uint8_t step)
{
    if (step == SETTINGS_TRANSFER_START) {
        // The lock is taken before the start message leaves, so it already holds when a peer
        // learns of the burst.
        NVM_flushLock.store(1);
        g_transfer_steps.store(1);
    } else if (step == SETTINGS_TRANSFER_NEXT) {
        g_transfer_steps.fetch_add(1);
    } else if (step == SETTINGS_TRANSFER_END) {
        // The end step counts too: start, two next steps and end log 1, 2, 3 and 4. The frame
        // carries the step code, not this count.
        g_transfer_steps.fetch_add(1);
        NVM_flushLock.store(0);
    }
    debug_printf("countloop=%d\n", g_transfer_steps.load());
    return send_byte(TRANSFER_COUNT_ID, step);
}

int CAN_Send_Settings_Upgrade_Ack_Cmd()
{
    const std::uint8_t n = node();
    // The count travels in one byte, so only its low 8 bits are sent and logged.
    const auto count = static_cast<std::uint8_t>(CAN_SettingsRecCountGet());
    debug_printf("CAN_Send_Settings_Upgrade_Ack_Cmd sent vatid=%d, counter=%d \n", n, count);
    return send(frame(TRANSFER_ACK_ID, 2, {n, count}));
}

int CAN_Send_Settings_Sync_End() { return send_byte(SYNC_END_ID, node()); }

int CAN_Send_ODFlowRate_AIFDelayTimer()
{
    debug_printf("CAN_Send_ODFlowRate_AIFDelayTimer");
    const auto flow = static_cast<std::uint16_t>(NVM_paramGetValue(OIL_DRAGOUT_FLOW));
    const auto adjust = static_cast<std::uint16_t>(NVM_paramGetValue(OIL_DRAGOUT_FLOW_ADJUST));
    // Both flow values go high byte first in bytes 0 to 3, unlike the filter times below, which go
    // low byte first. The four single-byte parameters fill the rest of the frame.
    CanMsg m = frame(FLOW_RATE_ID, FULL_FRAME);
    put_be16(&m.data[0], flow);
    put_be16(&m.data[2], adjust);
    m.data[4] = byte_of(INITIAL_DELAY_TIMER);
    m.data[5] = byte_of(SKIPPED_DELAY_TIME);
    m.data[6] = byte_of(SKIPPED_COOK_COUNT);
    m.data[7] = byte_of(SKIPPED_PERCENTAGE);
    debug_printf("flowRate = %d flowAdjustRate = %d", flow, adjust);
    debug_printf("initialDelayTimer = %d skippedDelayTimer = %d", m.data[4], m.data[5]);
    return send(m);
}

int CAN_Send_DemoMode_Enable_Cmd(std::uint8_t enable)
{
    const int rc = send(frame(DEMO_MODE_ID, 2, {enable, byte_of(FRYER_TYPE)}));
    debug_printf("\nCAN_Send_DemoMode_Enable_Cmd sent");
    return rc;
}

int CAN_Send_BlowerType_Cmd()
{
    debug_printf("------IN CAN TX- SENDING Blower Type Message---------");
    return send_byte(BLOWER_TYPE_ID, byte_of(BLOWER_TYPE));
}

int CAN_Send_FilterTimeSettings_Cmd()
{
    CanMsg m = frame(FILTER_TIMES_ID, FULL_FRAME);
    // The order of this array is the layout of the frame: entry i lands in bytes 2i and 2i + 1,
    // low byte first. A boil-out time of 300 (0x012C) is therefore sent as 2C 01 in bytes 2 and 3.
    // Reordering the entries changes what the receivers read.
    constexpr std::array<ParamId, 4> times = {POLISH_TIME, BOILOUT_TIME, AUTO_FILTER_FLUSH_TIME,
                                              CLEAN_FILTER_FLUSH_TIME};
    for (std::size_t i = 0; i < times.size(); ++i)
        put_le16(&m.data[2 * i], static_cast<std::uint16_t>(NVM_paramGetValue(times[i])));
    return send(m);
}

int CAN_Send_ScreenSaverTimer_Cmd()
{
    const std::uint8_t minutes = byte_of(SCREEN_SAVER);
    const int rc = send_byte(SCREEN_SAVER_ID, minutes);
    debug_printf("Transmitting Screen saver timer value  = %d ", minutes);
    return rc;
}

int CAN_Send_OilRotationSettings()
{
    debug_printf("CAN_Send_OilRotationSettings");
    // Three bytes are filled although the frame is full length; the other five stay as frame()
    // leaves them.
    return send(frame(OIL_ROTATION_ID, FULL_FRAME,
                      {byte_of(AUTO_UPGRADE_ENABLE), byte_of(AUTO_UPGRADE_TIME_HR), byte_of(AUTO_UPGRADE_TIME_MIN)}));
}

int CAN_Send_FilterTimePart2Param_Cmd()
{
    const auto flush = static_cast<std::uint16_t>(NVM_paramGetValue(OQS_FILTER_FLUSH_TIME));
    const auto scrape_time = static_cast<std::uint16_t>(NVM_paramGetValue(SCRAPE_PAD_TIME));
    CanMsg m = frame(FILTER_TIMES_2_ID, FULL_FRAME);
    put_le16(&m.data[0], flush);
    m.data[2] = byte_of(RETURN_VALVES_NUMBER);
    m.data[3] = byte_of(SCRAPE_PAD_ON_OFF);
    put_le16(&m.data[4], scrape_time);
    m.data[6] = byte_of(WASH_DOWN_HOSE_ON_OFF);
    m.data[7] = byte_of(CLEANING_DISPOSAL_TYPE);
    debug_printf("%s hose: %u %u %u %u %u %u", "CAN_Send_FilterTimePart2Param_Cmd", flush, m.data[2], m.data[3],
                 scrape_time, m.data[6], m.data[7]);
    // All three messages go out even when an earlier one fails, because each result is kept and
    // judged only at the end. The cooks message carries the right-hand counter, which is also the
    // one a full vat uses.
    const int rc = send(m);
    const int cooks = CAN_Send_Cooks_To_Filter(static_cast<std::uint16_t>(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT)));
    return first_failure({rc, cooks, CAN_Send_Fryer_Type_Message()});
}

int CAN_Send_CleanScreenSettings_Cmd()
{
    const std::uint8_t hours = byte_of(CLEAN_SCREEN_TIME_HRS);
    debug_printf("CAN_Send_CleanScreenSettings_Cmd %d", hours);
    return send(frame(CLEAN_SCREEN_ID, FULL_FRAME, {hours}));
}

int CAN_Send_OQS_Settings_Cmd()
{
    // Eight parameters fill the eight bytes, so the order of this list is the message layout and
    // there is no room for a ninth.
    const int rc = send(frame(OQS_SETTINGS_ID, FULL_FRAME,
                              {byte_of(OQS_ENABLE), byte_of(OQS_OIL_TYPE), byte_of(OQS_DISPLAY_TYPE),
                               byte_of(OQS_DISCARD_NOW), byte_of(OQS_DISCARD_SOON), byte_of(OQS_DISPOSE_DELAY_TIME_HRS),
                               byte_of(OQS_DISPOSE_DELAY_TIME_MIN), byte_of(OQS_ADVANCE_OIL_NOTICE)}));
    debug_printf("TX - oqsSensorStatus is sent true");
    return rc;
}

int CAN_Send_DST_Settings()
{
    debug_printf("-------------------IN CAN TX- SENDING dst parameters------------------");
    return send(frame(DST_ID, 5,
                      {byte_of(DST_START_MONTH), byte_of(DST_START_SUNDAY), byte_of(DST_END_MONTH),
                       byte_of(DST_END_SUNDAY), byte_of(DST_ON_OFF)}));
}

// Packs two digits into a byte, the first in the high four bits. The code "1234" gives 12 34 in
// bytes 0 and 1, FF in bytes 2 to 6, and the level in byte 7.
int CAN_Send_Access_Code(std::uint8_t level)
{
    debug_printf("-------------------IN CAN TX- PASSWORD SETUP BLOCK-------------------");
    CanMsg m = frame(ACCESS_CODE_ID, FULL_FRAME);
    // Positions without a digit must read as 0xFF, so the whole frame is filled first. A level
    // outside the table leaves it that way and goes out with only byte 7 set.
    m.data.fill(0xFF);
    if (level < access_code::PARAMS.size()) {
        std::array<char, access_code::TEXT_SIZE> code{};
        NVM_paramGet(access_code::PARAMS[level], code.data());
        // Stops at the first character that is not a digit, which includes the terminating zero.
        // Eight digits at most use bytes 0 to 3, so the loop cannot reach the level in byte 7.
        for (std::size_t i = 0; i < ACCESS_CODE_MAX_DIGITS && code[i] >= '0' && code[i] <= '9'; ++i) {
            const auto digit = static_cast<std::uint8_t>(code[i] - '0');
            std::uint8_t& b = m.data[i / 2];
            // An even position writes the whole byte, with the filler in its low half, and the
            // following odd position replaces only that half. A code of odd length thus ends in a
            // digit followed by the filler.
            b = (i % 2 == 0) ? static_cast<std::uint8_t>((digit << 4) | access_code::NO_DIGIT)
                             : static_cast<std::uint8_t>((b & 0xF0) | digit);
        }
        code.fill(0);
    }
    m.data[7] = static_cast<std::uint8_t>(SELECTOR_MARK | (level & access_code::SELECTOR_MASK));
    debug_printf("-------------------IN CAN TX- SENDING PASSWORD------------------");
    return send(m);
}

int CAN_Send_Cooks_To_Filter(std::uint16_t count)
{
    // The message has one byte for the count, so only the low 8 bits are sent: 12 goes as 12, but
    // 300 (0x12C) would go as 44.
    const auto low = static_cast<std::uint8_t>(count);
    UIC_TRACE("cooks_to_Filter %d", low);
    return send(frame(COOKS_TO_FILTER_ID, 2, {node(), low}));
}

int CAN_Send_Setting_Changed(std::uint16_t setting_id, std::uint16_t new_value, std::uint16_t old_value)
{
    UIC_TRACE("setting %d newValue %d oldValue %d", setting_id, new_value, old_value);
    // Only the low byte of the setting id fits into byte 1. The new value comes before the old
    // one, each high byte first, in bytes 2 to 5.
    CanMsg m = frame(SETTING_CHANGED_ID, FULL_FRAME, {node(), static_cast<std::uint8_t>(setting_id)});
    put_be16(&m.data[2], new_value);
    put_be16(&m.data[4], old_value);
    return send(m);
}
