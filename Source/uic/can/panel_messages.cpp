/*
 * Handles frames from the other panel boards: each handler unpacks the data bytes and passes them
 * on to stored parameters, the clock, the error list or the screen. What the boards report about
 * themselves stays here in atomic bytes: presence, four status bytes per frypot, and the last
 * response. The status handler fills the table, the two busy queries scan it along with the local
 * vats, and a regular clear empties it. The atomics keep single bytes whole, but a reader can
 * still see a mix of old and new bytes from one frame.
 */
#include "can/panel_messages.h"

#include "can/can_encode.h"
#include "can/can_send.h"
#include "can/can_services.h"
#include "can/can_signals.h"
#include "control/clock/clock_ao.h"
#include "control/clock/clock_timers.h"
#include "control/errors/error_manager.h"
#include "control/vat/vat_states.h"
#include "params/record_access.h"
#include "platform/display.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "screens/settings/information/oil_life.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/header_bar.h"
#include "ui/screen_router.h"
#include "ui/status_bar.h"
#include "ui/ui_text.h"
#include "upgrade/upgrade_state.h"

#include <algorithm>
#include <atomic>

using namespace can_encode;
using namespace can_encode::system_settings;

namespace {

// Frypot tables.
std::array<std::atomic<std::uint8_t>, CAN_FRYPOTS> g_present{};
// One flat table: byte i of node n is at n * 4 + i, so byte 3 of node 2 is at index 11.
std::array<std::atomic<std::uint8_t>, CAN_FRYPOTS * CAN_FRYPOT_STATUS_BYTES> g_status{};
std::atomic<std::uint8_t> g_frypot_response{0};

// Published by address, so it needs static storage to outlive the handler; pool id 0 tells the
// framework that it is not a pool event to recycle.
constexpr QEvt kSystemConfig{SYSTEM_CONFIG_SIG, 0, 0};


constexpr std::uint8_t E64_SHOWN = SYSTEM_ERROR_E64;
constexpr std::uint8_t E64_CLEAR = 1;

// Languages above this index are taken as it.
constexpr std::uint8_t LAST_LANGUAGE = 9;

constexpr std::uint8_t ROTATE_SETTINGS_TYPE = 0;

// Presence is marked for whichever node the message belongs to, but the event is published just on
// the board whose own number is n. A null frame marks presence without publishing. n is used as an
// index unchecked; the handlers below pass 0 to 5.
void system_config_received(const CanRxFrame* frame, std::uint8_t n, const char* name)
{
    debug_printf("%s", name);
    g_present[n].store(1);
    if (frame != nullptr && node() == n)
        QF_publish_(&kSystemConfig);
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries

int CAN_isFryerBusy()
{
    if (node() != MASTER)
        return 0;
    const bool remote = std::any_of(g_status.begin(), g_status.end(), [](const auto& b) { return b.load() != 0; });
    const CanServices& s = CAN_services();
    return remote || s.vat_state(0) != 0 || s.vat_state(1) != 0 ? 1 : 0;
}

int CAN_anyFrypotBlocking()
{
    const bool remote = std::any_of(g_status.begin(), g_status.end(), [](const auto& b) {
        const std::uint8_t v = b.load();
        return v == VAT_STATE_FILTER || v == VAT_STATE_BOIL_OUT || v == VAT_STATE_COOKING_BUSY;
    });
    const CanServices& s = CAN_services();
    // Unlike the remote test, this one leaves out VAT_STATE_FILTER: filtration on this board is
    // covered by filter_busy() in the result.
    const auto local = [&](std::uint8_t vat) {
        const std::uint8_t v = s.vat_state(vat);
        return v == VAT_STATE_BOIL_OUT || v == VAT_STATE_COOKING_BUSY;
    };
    return remote || local(0) || local(1) || s.filter_busy() != 0 ? 1 : 0;
}

void CAN_FrypotStatusClear()
{
    for (auto& b : g_status)
        b.store(0);
}

std::uint8_t CAN_FryerActiveFrypotGet(std::uint8_t frypot)
{
    // A frypot above 5 reads as absent instead of indexing past the table.
    const std::uint8_t present = frypot < CAN_FRYPOTS ? g_present[frypot].load() : 0;
    debug_printf("gFryerActiveFrypots frypot - %d, status - %d", frypot, present);
    return present;
}

void CAN_FryerActiveFrypotSet(std::uint8_t frypot, std::uint8_t present)
{
    if (frypot < CAN_FRYPOTS)
        g_present[frypot].store(present);
}

std::array<std::uint8_t, CAN_FRYPOT_STATUS_BYTES> CAN_FrypotStatusGet(std::uint8_t node)
{
    std::array<std::uint8_t, CAN_FRYPOT_STATUS_BYTES> out{};
    if (node < CAN_FRYPOTS)
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = g_status[node * CAN_FRYPOT_STATUS_BYTES + i].load();
    return out;
}

std::uint8_t CAN_FrypotResponseGet() { return g_frypot_response.load(); }

void CAN_FrypotResponseClear() { g_frypot_response.store(0); }

void CAN_panelMessagesReset()
{
    for (auto& b : g_present)
        b.store(0);
    CAN_FrypotStatusClear();
    CAN_FrypotResponseClear();
}

// ---------------------------------------------------------------------------
// Handlers

void CAN_Received_SYSTEM_CNFG1(const CanRxFrame* f) { system_config_received(f, 0, "CAN_Received_SYSTEM_CNFG1"); }
void CAN_Received_SYSTEM_CNFG2(const CanRxFrame* f) { system_config_received(f, 1, "CAN_Received_SYSTEM_CNFG2"); }
void CAN_Received_SYSTEM_CNFG3(const CanRxFrame* f) { system_config_received(f, 2, "CAN_Received_SYSTEM_CNFG3"); }
void CAN_Received_SYSTEM_CNFG4(const CanRxFrame* f) { system_config_received(f, 3, "CAN_Received_SYSTEM_CNFG4"); }
void CAN_Received_SYSTEM_CNFG5(const CanRxFrame* f) { system_config_received(f, 4, "CAN_Received_SYSTEM_CNFG5"); }
void CAN_Received_SYSTEM_CNFG6(const CanRxFrame* f) { system_config_received(f, 5, "CAN_Received_SYSTEM_CNFG6"); }

void CAN_Receive_Frypot_Status(const CanRxFrame* f)
{
    // The subtraction is unsigned, so an id below the base wraps to a huge number and the one
    // comparison rejects ids on both sides. With base 0x1B, id 0x1D gives node 2 and fills table
    // bytes 8 to 11.
    const std::uint32_t n = f->id - FRYPOT_STATUS_BASE;
    if (n >= CAN_FRYPOTS)
        return;
    for (std::size_t i = 0; i < CAN_FRYPOT_STATUS_BYTES; ++i)
        g_status[n * CAN_FRYPOT_STATUS_BYTES + i].store(f->data[i]);
}

void CAN_Received_Date_Time_Status_Cmd(const CanRxFrame* f)
{
    const std::uint8_t month = f->data[0];
    const std::uint8_t day = f->data[1];
    const std::uint8_t year = f->data[2];
    const std::uint8_t hours = f->data[3];
    const std::uint8_t minutes = f->data[4];
    const std::uint8_t seconds = f->data[5];
    // Stored before the year is checked, so the daylight-saving flag is taken even from a frame
    // whose date and time are rejected.
    NVM_paramSetValue(DST_APPLIED, f->data[6]);
    debug_printf("%s, %u.%u.%u %u:%u:%u", "CAN_Received_Date_Time_Status_Cmd", day, month, year, hours, minutes,
                 seconds);
    RtcTimeDate probe{};
    probe.year = year;
    // A year that fails this check leaves both date and time as they were; the steps after it run
    // either way.
    if (HAL_isYearValid(&probe) != 0) {
        ClockAo* clock = RTC_getAO();
        // The frame carries month before day and hours before seconds, while ClockDate starts with
        // the day and ClockTime with the seconds. Keep the reordering when changing either side.
        RTC_dateSet(clock, ClockDate{day, month, year});
        RTC_timeSet(clock, ClockTime{seconds, minutes, hours});
    }
    oqssensortime();
    // While the flag is 1 the status bar is not redrawn and the flag is left alone; with another
    // value the bar is redrawn and the flag becomes 0.
    if (upgradeFlag.load() == 1) {
        debug_printf("upgradeFlag in RX:%d", upgradeFlag.load());
    } else {
        UI_DrawStatusBarDateTime(1);
        upgradeFlag.store(0);
        debug_printf("upgradeFlag in RX 1:%d", upgradeFlag.load());
    }
    gCheckUpdateForOilLife();
}

// Unpacks what CAN_Send_System_Settings_Cmd packs, so the two must change together. Byte 3 holds
// the temperature mode and two error bits, byte 4 the locale, energy type and brightness, and byte
// 7 three two-bit fields.
void CAN_Receive_System_Settings_Cmd(const CanRxFrame* f)
{
    const auto& d = f->data;
    NVM_paramSetValue(WASTE_OIL_TYPE, d[0]);
    NVM_paramSetValue(TIME_FORMAT, d[1]);
    NVM_paramSetValue(DATE_FORMAT, d[2]);
    NVM_paramSetValue(TEMPERATURE_MODE, d[3] & BIT0);
    const std::uint8_t locale = d[4] & BIT0;
    // Called while LOCALE_TYPE still holds the previous locale; the new one is stored just after.
    GUI_App_CheckLocaleBlower(locale);
    NVM_paramSetValue(LOCALE_TYPE, locale);
    NVM_paramSetValue(OIL_SYSTEM_TYPE, d[5]);
    NVM_paramSetValue(ENERGY_TYPE, (d[4] & BIT1) != 0 ? 1 : 0);
    NVM_vatTuningIdUpdate();
    // The field counts whole brightness steps. The sender's division drops the remainder, so the
    // value here can be lower than the sender's by less than one step.
    const auto brightness = static_cast<std::uint8_t>((d[4] >> BRIGHTNESS_SHIFT) * BRIGHTNESS_STEP);
    NVM_paramSetValue(BRIGHTNESS, brightness);
    NVM_paramSetValue(ATO_DELAY_TIME, d[6]);
    NVM_paramSetValue(BASIC_AUTO_FILTER, d[7] & TWO_BITS);
    NVM_paramSetValue(CLEAN_TYPE, (d[7] >> CLEAN_TYPE_SHIFT) & TWO_BITS);
    const std::uint8_t ato_type = (d[7] >> ATO_TYPE_SHIFT) & TWO_BITS;
    NVM_paramSetValue(ATO_TYPE, ato_type);
    debug_printf("atoSelection in RX = %d\n", ato_type);
    const std::uint8_t e41 = (d[3] & BIT1) != 0 ? 1 : 0;
    // A zero bit clears the error here; a set bit is just recorded in the flags below and raises
    // nothing in this handler.
    if (e41 == 0)
        ERROR_clear(ERROR_getAO(), SYSTEM_ERROR_E41, ERROR_KIND_SYSTEM);
    // Reads the whole flag array, changes two bytes and writes it back, so the other flags keep
    // their values.
    auto flags = sys_error_flags();
    flags[E41_BYTE] = e41;
    flags[SYS_ERROR_BYTE2] = (d[3] & BIT2) != 0 ? 1 : 0;
    NVM_paramSet(SYS_ERROR_FLAGS, flags.data());
    GUI_App_ApplyTimeFormat(d[1]);
    // The new brightness is already stored; the backlight itself is left alone while the screen
    // saver is active.
    if (CAN_services().screen_saver_active() == 0)
        HAL_setBacklightBrightness(brightness);
}

void CAN_Receive_UI_Startup_Cmd(const CanRxFrame* f)
{
    // Byte 0 is a mask of addressed nodes; a board whose bit is not set ignores the command.
    if ((f->data[0] & node_bit()) == 0)
        return;
    HAL_requestTimeDateRead();
    NVM_paramSetValue(DATE_MESSAGES_PENDING, 1);
}

void CAN_Receive_Language_Cmd(const CanRxFrame* f)
{
    // An index past the last language is lowered to it: 12 becomes 9.
    const std::uint8_t primary = std::min(f->data[0], LAST_LANGUAGE);
    const std::uint8_t secondary = std::min(f->data[1], LAST_LANGUAGE);
    NVM_paramSetValue(PRIMARY_LANGUAGE, primary);
    // The current language follows the primary, so a board that was showing its secondary language
    // switches back. The parameters are stored before the language is loaded and the screen
    // redrawn.
    NVM_paramSetValue(CURRENT_LANGUAGE, primary);
    NVM_paramSetValue(SECONDARY_LANGUAGE, secondary);
    UI_LoadLanguage();
    UI_UpdateLanguageToggle();
    UI_InvalidateScreen(0, 0);
}

void CAN_Receive_VIB_E36_ERROR(const CanRxFrame* f)
{
    // A report of 1 is never answered, which keeps two boards from replying to each other without
    // end. A report of 0 gets an answer just when this board's own valve board is missing.
    if (f->data[0] == 1)
        GUI_App_SetDuplicateUnit();
    else if (CAN_services().vib_board_missing() != 0)
        CAN_Send_VIB_E36_ERROR();
    else
        GUI_App_ClearDuplicateUnit();
}

void CAN_Receive_Access_Code(const CanRxFrame* f)
{
    debug_printf("-------------------IN CAN RX- PASSWORD SETUP BLOCK-------------------");
    std::array<char, access_code::TEXT_SIZE> code{};
    std::size_t n = 0;
    // Digits are packed two to a byte, high nibble first: bytes 0x12 0x34 followed by a NO_DIGIT
    // nibble give "1234". The array starts zeroed, so positions after the last digit stay zero.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const std::uint8_t b = f->data[i / 2];
        const auto nibble = static_cast<std::uint8_t>(i % 2 == 0 ? b >> 4 : b & 0x0F);
        if (nibble == access_code::NO_DIGIT)
            break;
        // A passcode is digits: a nibble 10 to 14 is no digit, and the code
        // it would make ("1:;") is not taken.
        if (nibble > access_code::LAST_DIGIT) {
            debug_printf("-------------------IN CAN RX- PASSWORD REFUSED------------------");
            // Leaves before anything is stored, so the previous code stays in force.
            return;
        }
        code[n++] = static_cast<char>('0' + nibble);
    }
    const std::uint8_t selector = f->data[7] & access_code::SELECTOR_MASK;
    // A selector outside the parameter table is ignored.
    if (selector < access_code::PARAMS.size()) {
        debug_printf("-------------------IN CAN RX- UPDATING PASSWORD------------------");
        NVM_paramSet(access_code::PARAMS[selector], code.data());
    }
    code.fill(0);
}

void CAN_Receive_DST_Settings(const CanRxFrame* f)
{
    // Stores the rules alone; the clock is not changed here, and DST_APPLIED arrives with the date
    // and time message.
    debug_printf("-------------------IN CAN RX- UPDATING DST-----------------");
    NVM_paramSetValue(DST_START_MONTH, f->data[0]);
    NVM_paramSetValue(DST_START_SUNDAY, f->data[1]);
    NVM_paramSetValue(DST_END_MONTH, f->data[2]);
    NVM_paramSetValue(DST_END_SUNDAY, f->data[3]);
    NVM_paramSetValue(DST_ON_OFF, f->data[4]);
}

void CAN_Receive_E64_Error_Clear(const CanRxFrame* f)
{
    const CanServices& s = CAN_services();
    // The message counts just while E64 is the main error shown. The signal to the main screen is
    // then posted even if byte 0 does not ask for a clear.
    if (s.main_error_shown() == E64_SHOWN) {
        if (f->data[0] == E64_CLEAR) {
            s.fib_start();
            ERROR_clear(ERROR_getAO(), SYSTEM_ERROR_E64, ERROR_KIND_SYSTEM);
        }
        GUI_App_MainPostSig802();
    }
    debug_printf("E64 error clear message  recieved  = %d ", f->data[0]);
}

void CAN_Receive_FrypotStatusRequest(const CanRxFrame* f)
{
    // Byte 1 names the board being asked; byte 0 is handed on to the response.
    if (f->data[1] != node())
        return;
    debug_printf("reqFrypotId %d", f->data[0]);
    CAN_Send_FrypotResponse(f->data[0]);
}

void CAN_Receive_FrypotResponseMessage(const CanRxFrame* f)
{
    if (f->data[1] != node())
        return;
    // Just the latest response is kept. After CAN_FrypotResponseClear the value is 0, so a
    // response of 0 looks the same as none.
    g_frypot_response.store(f->data[2]);
    debug_printf("CAN_Receive_FrypotResponseMessage %d", g_frypot_response.load());
}

void CAN_Receive_RotateOilValveRequest(const CanRxFrame* f)
{
    // Other message types change nothing and are just logged.
    if (f->data[1] == ROTATE_SETTINGS_TYPE)
        NVM_paramSetValue(ROTATE_SHORTENING, f->data[2]);
    debug_printf("CAN_Receive_RotateOilValveRequest settings %d msgtype %d", f->data[2], f->data[1]);
}

void CAN_Receive_AF_CFP_Reset_Req(const CanRxFrame* f) { NVM_paramSetValue(AF_CHANGE_FILTER_PAD_FLAG, f->data[0]); }
