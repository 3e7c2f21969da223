// Status and event messages.

#include "can/can_encode.h"
#include "can/can_send.h"
#include "can/can_services.h"
#include "control/boards/board_temperature.h"
#include "control/clock/clock_ao.h"
#include "control/vat/vat_states.h"
#include "control/boards/vib_registers.h"
#include "params/daily_stats.h"
#include "params/record_access.h"
#include "platform/byte_order.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "screens/cook/vat_views/vat_view_states.h"
#include "screens/settings/service/connectivity.h"
#include "ui/app_flags.h"

#include <array>
#include <atomic>
#include <cstring>

using namespace can_encode;

namespace {

// Vat state codes as the messages carry them.
constexpr std::uint8_t VIEW_BUSY = ngVAT_CookState;

// ---------------------------------------------------------------------------
// Readiness for an automatic filtration (frypot status byte 4)

constexpr std::uint8_t READINESS_LIMIT = 91;
constexpr int READY_MIN_TEMPERATURE = 300;
// The probe must read at least this many degrees below the set point: at a set point of 350 the
// vat qualifies at 295 but not at 296.
constexpr int READY_PROBE_MARGIN = 55;
constexpr int QUICK_FILTER_MIN_TEMPERATURE = 309;
constexpr std::uint8_t E41_SET = 1;
// Stands in for the cook count when filtering by cooks is off. Any value but 0 would do, since
// only a count of 0 makes a filtration due.
constexpr std::uint32_t COOK_COUNT_OFF = 255;
constexpr std::uint32_t WAIT_STATE_FREE = 10;
constexpr std::uint32_t WAIT_STATE_ALLOWED = 1;
constexpr std::uint32_t ENERGY_TYPE_NO_SENSOR = 1;

// One counter per vat, holding how many times in a row the vat was reported ready under the
// relaxed conditions. Only vat_ready changes it, and the frypot status message drives that once
// for each vat.
std::array<std::atomic<std::uint8_t>, 2> g_readiness{};

// The conditions every readiness of vat v needs.
bool ready_common(const CanServices& s, std::uint8_t v, bool e41)
{
    // A vat is not offered for automatic filtration while a quick filtration is due, because the
    // two would compete for the same oil.
    return s.vat_filter_status(v) != 0 && CAN_quickFilterDueGet() == 0 && !e41 && s.sib_alarm_value(v) == 0;
}

// Adds to the common conditions that the vat's top-off is enabled, the oil is at least 300 degrees
// and the probe lies well below the set point. The left vat has its own enable parameter; vat 1,
// which also stands for a full vat, uses the other.
bool ready_full(const CanServices& s, std::uint8_t v, bool e41)
{
    const ParamId ato = v == 0 ? ATO_ENABLE_LEFT : ATO_ENABLE;
    return ready_common(s, v, e41) && NVM_paramGetValue(ato) != 0 &&
           board_temp_degrees(s.sib_actual_temp(v)) >= READY_MIN_TEMPERATURE &&
           board_temp_degrees(s.sib_probe_temp(v)) + READY_PROBE_MARGIN <= s.set_point(v);
}

// Whether vat v is ready; keeps its counter.
bool vat_ready(const CanServices& s, std::uint8_t v, bool e41)
{
    std::atomic<std::uint8_t>& counter = g_readiness[v];
    // A vat the filter board is not serving must meet the full conditions, and its counter starts
    // afresh for the next time it is served.
    if (s.fib_active_vat() != v) {
        counter.store(0);
        return ready_full(s, v, e41);
    }
    // With no top-off in progress the served vat counts as ready without further checks, except
    // the left vat under E41. That exception leaves the counter as it was.
    if (NVM_paramGetValue(ATO_IN_PROGRESS) == 0) {
        if (v == 0 && e41)
            return false;
        counter.store(0);
        return true;
    }
    if (ready_full(s, v, e41)) {
        counter.store(0);
        return true;
    }
    // During a top-off the full conditions may fail for a while, so the common ones are enough for
    // 91 calls, counted from 0 to 90. The next call returns false until the counter is reset,
    // which stops a stuck vat from staying ready forever.
    if (counter.load() < READINESS_LIMIT && ready_common(s, v, e41)) {
        counter.fetch_add(1);
        return true;
    }
    return false;
}

bool oil_in_basin(const CanServices& s, std::uint8_t v)
{
    // With this energy type the valve board's oil reading is not consulted and the oil is taken to
    // be present. Otherwise a reading of air also passes, provided the vat's flag is 0.
    if (NVM_paramGetValue(ENERGY_TYPE) == ENERGY_TYPE_NO_SENSOR)
        return true;
    const std::uint8_t state = s.vib_oib_state(v);
    return state == vib::OIB_OIL || (state == vib::OIB_AIR && s.vib_vat_flag(v) == 0);
}

// ---------------------------------------------------------------------------

// A vat in its switch-on valve check is sent as off.
std::uint8_t state_byte(std::uint8_t state) { return state == VAT_STATE_VALVE_CHECK ? 0 : state; }
// Lets only the busy code through and turns every other state into 0, so the receivers get a plain
// cooking mark beside the full state.
std::uint8_t cooking_byte(std::uint8_t state) { return state == VAT_STATE_COOKING_BUSY ? VAT_STATE_COOKING_BUSY : 0; }

// The left and right alarm masks.
std::atomic<std::uint8_t> g_alarm_left{0};
// The masks outlive the calls and can be changed from several threads, which is why they are
// atomic and changed bit by bit.
std::atomic<std::uint8_t> g_alarm_right{0};
constexpr std::uint8_t ALARM_CLEAR = 0;
constexpr std::uint8_t ALARM_SEND_ONLY = 8;
constexpr std::uint8_t ALARM_FIRST_BIT_CODE = 4;
constexpr std::uint8_t ALARM_LAST_BIT_CODE = 7;
constexpr std::uint8_t ALARM_BIT_OFFSET = 3;

// Returns null for a vat other than 0 or 1, so both callers test the pointer before they use it.
std::atomic<std::uint8_t>* alarm_mask(std::uint8_t vat)
{
    return vat == 0 ? &g_alarm_left : vat == 1 ? &g_alarm_right : nullptr;
}

void CAN_lonAlarmMaskUpdate(std::uint8_t code, std::uint8_t vat, std::uint8_t on)
{
    if (std::atomic<std::uint8_t>* mask = alarm_mask(vat)) {
        // Code 0 wipes the whole mask and ignores the on argument.
        if (code == ALARM_CLEAR) {
            mask->store(0);
        } else {
            // Codes 4 to 7 map to bits 1 to 4, and any other code shares bit 0. Code 7 with on set
            // adds 0x10; with on clear it removes just that bit and leaves the others standing.
            const unsigned bit = code >= ALARM_FIRST_BIT_CODE && code <= ALARM_LAST_BIT_CODE ? code - ALARM_BIT_OFFSET : 0;
            const auto b = static_cast<std::uint8_t>(1u << bit);
            if (on != 0)
                mask->fetch_or(b);
            else
                mask->fetch_and(static_cast<std::uint8_t>(~b));
        }
    }
    debug_printf("Lon_Alarm_Status_Flag L = %d", g_alarm_left.load());
    debug_printf("Lon_Alarm_Status_Flag R = %d", g_alarm_right.load());
}

// Remote-monitoring vat byte.
constexpr std::uint8_t PLACE_LEFT = 0;
constexpr std::uint8_t PLACE_RIGHT = 1;
constexpr std::uint8_t PLACE_FRYER = 2;
constexpr std::uint8_t REMOTE_FRYER = 207;
constexpr std::uint8_t REMOTE_FULL_OTHER = 5;
constexpr std::uint8_t REMOTE_LEFT_FILTERING = 0x45;
constexpr std::uint8_t REMOTE_RIGHT_FILTERING = 0x85;
constexpr std::uint8_t REMOTE_LEFT = 0x40;
constexpr std::uint8_t REMOTE_RIGHT = 0x80;

// Folds the place and the vat's current mode into one byte. A split fryer marks the left vat with
// 0x40 and the right with 0x80, so mode 3 gives 0x43 or 0x83. While the filter board serves that
// vat, a fixed code replaces the mode.
std::uint8_t remote_vat_byte(const CanServices& s, std::uint8_t place)
{
    const std::uint32_t size = vat_lib_size();
    if (size == FULL_VAT) {
        // On a full-vat fryer only the right place can report a mode, and only while the filter
        // board is not serving vat 1. The remaining cases use fixed codes.
        if (place == PLACE_RIGHT && s.fib_active_vat() != 1)
            return s.vat_mode(1);
        return place == PLACE_FRYER ? REMOTE_FRYER : REMOTE_FULL_OTHER;
    }
    if (size != SPLIT_VAT)
        return 0;
    const std::uint8_t serving = s.fib_active_vat();
    if (place == PLACE_LEFT)
        return serving == 0 ? REMOTE_LEFT_FILTERING : static_cast<std::uint8_t>(s.vat_mode(0) | REMOTE_LEFT);
    if (place == PLACE_RIGHT)
        return serving == 1 ? REMOTE_RIGHT_FILTERING : static_cast<std::uint8_t>(REMOTE_RIGHT | (s.vat_mode(1) & 0x7F));
    return REMOTE_FRYER;
}

// Product names: 58 bytes in twelve frames of five, the last of three.
constexpr std::size_t NAME_BYTES = 58;
// Eleven frames of five bytes carry 55, which leaves three for the twelfth. With its three header
// bytes the last frame is 6 bytes long.
constexpr std::size_t NAME_FRAMES = 12;
constexpr std::size_t NAME_CHUNK = 5;
constexpr std::uint8_t NAME_LAST_DLC = 6;
constexpr std::uint8_t PRODUCT_NAME_FIELD = 0;

// Cook temperatures, four 9-bit fields from byte 3 on.
constexpr std::size_t COOK_TEMPERATURES_AT = 3;

// Oil-quality request.
constexpr std::uint8_t OQS_REQUEST_BYTES[] = {0, 0xFF, 0x2E, 0x14};

// The 16-bit field of the daily filter statistics record.
constexpr std::size_t FILTER_STATS_COOKS_LEFT = 4;
constexpr std::size_t FILTER_STATS_COOKS_RIGHT = 6;

}  // namespace

// ---------------------------------------------------------------------------

std::uint8_t CAN_quickFilterDueGet()
{
    const CanServices& s = CAN_services();
    // The checks run from fryer-wide to vat-specific, and any one that fails ends the search with
    // 0. A running filtration therefore hides a due one.
    if (s.filter_busy() != 0)
        return 0;
    const std::uint32_t code = NVM_paramGetValue(FILTER_SYSTEM_CODE);
    // Code 10 allows the prompt outright, while code 1 allows it only if the subcode is not 1.
    // Every other code blocks it.
    const bool wait_allows =
        code == WAIT_STATE_FREE || (code == WAIT_STATE_ALLOWED && NVM_paramGetValue(FILTER_SYSTEM_SUBCODE) != 1);
    if (!wait_allows || NVM_paramGetValue(BOIL_OUT_STATUS) == 1 || s.filter_off_time() != 0 ||
        s.quick_filter_prompt_due() != 1)
        return 0;

    const std::uint32_t tuning = gAR_Base_GetVATTuningId();
    const bool by_cooks = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, tuning) != 0;
    const bool by_time = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_TIME, tuning) != 0;
    // A vat qualifies when its cook countdown has reached 0 or its filter time is due, and it is
    // also hot enough, holds oil and has no valve fault. A trigger that is switched off gets a
    // value that can never match: 255 cooks, or a due flag of 0.
    auto qualifies = [&](std::uint8_t v) {
        const std::uint32_t cooks = by_cooks ? NVM_paramGetValue(v == 1 ? COOKS_TO_FILTER_RIGHT : COOKS_TO_FILTER_LEFT)
                                             : COOK_COUNT_OFF;
        const std::uint32_t due = by_time ? NVM_paramGetValue(v == 1 ? FILTER_TIME_DUE_RIGHT : FILTER_TIME_DUE_LEFT) : 0;
        return s.vat_filter_status(v) != 0 && board_temp_degrees(s.sib_actual_temp(v)) > QUICK_FILTER_MIN_TEMPERATURE &&
               s.home_screen() != 0 && (cooks == 0 || due == 1) && oil_in_basin(s, v) && s.vib_vat_fault(v) == 0;
    };
    const std::uint32_t size = vat_lib_size();
    // A full vat is kept as vat 1, so vat 0 is not examined. A vat size that is neither full nor
    // split reports nothing due.
    if (size == FULL_VAT)
        return qualifies(1) ? 1 : 0;
    if (size == SPLIT_VAT)
        return qualifies(1) || qualifies(0) ? 1 : 0;
    return 0;
}

int CAN_Send_Frypot_Status()
{
    const CanServices& s = CAN_services();
    const auto errors = sys_error_flags();
    // Evaluated once, so the readiness of both vats and the flag in byte 7 rest on the same error
    // state within one message.
    const bool e41 = errors[E41_BYTE] == E41_SET;
    // Each state is read once, because two bytes are derived from it and they must describe the
    // same moment.
    const std::uint8_t s0 = s.vat_state(0);
    const std::uint8_t s1 = s.vat_state(1);
    CanMsg m = frame(FRYPOT_STATUS_BASE + node(), FULL_FRAME,
                     {cooking_byte(s0), state_byte(s0), cooking_byte(s1), state_byte(s1)});
    // Bit v of byte 4 stands for vat v, so both vats ready gives 3. The call also advances or
    // resets the vat's counter, so calling it a second time per message would shorten the grace
    // period.
    for (std::uint8_t v = 0; v < g_readiness.size(); ++v)
        if (vat_ready(s, v, e41))
            m.data[4] |= static_cast<std::uint8_t>(1u << v);
    const bool idle_home = s.home_screen() != 0 && s.any_vat_view_busy() == 0;
    // Byte 7 is 1 only on an idle home screen with neither of the two errors present.
    m.data[7] = idle_home && !e41 && errors[SYS_ERROR_BYTE2] != 1 ? 1 : 0;
    return send(m);
}

int CAN_Send_Vat_Statistics(std::uint8_t vat)
{
    const std::uint32_t size = vat_lib_size();
    CanMsg m = frame(VAT_STATISTICS_BASE + node(), 7);
    const bool full = size == FULL_VAT;
    // A split fryer asked for a vat above 1, or an unknown vat size, still sends the frame, but
    // with none of the values filled in.
    if (full || (size == SPLIT_VAT && vat <= 1)) {
        const std::uint8_t v = full ? 1 : vat;
        std::array<std::uint8_t, DAILY_FILTER_STATS_SIZE> stats{};
        NVM_paramGet(DAILY_FILTER_STATS_TODAY, stats.data());
        m.data[0] = full ? FULL_VAT_CODE : v;
        // The record stores the count low byte first and the message wants it high byte first:
        // stored 2C 01 is read as 300 and sent as 01 2C. Byte 3 is not filled.
        put_be16(&m.data[1], get_le16(&stats[v == 0 ? FILTER_STATS_COOKS_LEFT : FILTER_STATS_COOKS_RIGHT]));
        m.data[4] = stats[v];
        put_be16(&m.data[5],
                 static_cast<std::uint16_t>(NVM_paramGetValue(v == 0 ? LAST_RECOVERY_TIME_LEFT : LAST_RECOVERY_TIME_RIGHT)));
    }
    return send(m);
}

int CAN_Send_Lon_Alarm_Status(std::uint8_t alarm_code, std::uint8_t vat, std::uint8_t on)
{
    // Code 8 skips the update, so the current mask can be repeated without changing it.
    if (alarm_code != ALARM_SEND_ONLY)
        CAN_lonAlarmMaskUpdate(alarm_code, vat, on);
    const std::uint32_t size = vat_lib_size();
    const std::uint8_t code = size == FULL_VAT ? FULL_VAT_CODE : size == SPLIT_VAT && vat <= 1 ? vat : 0;
    const std::atomic<std::uint8_t>* mask = alarm_mask(vat);
    // A vat above 1 has no mask and is sent with mask 0 rather than dropped.
    return send(frame(LON_ALARM_BASE + node(), 2, {code, mask != nullptr ? mask->load() : std::uint8_t{0}}));
}

int CAN_Send_Remote_Mon_Error(std::uint8_t e_number, std::uint8_t place)
{
    ClockDate d{};
    ClockTime t{};
    ClockAo* clock = RTC_getAO();
    RTC_dateGet(clock, &d);
    RTC_timeGet(clock, &t);
    // The clock is read here and not by the caller, so the stamp is the time of reporting. Date,
    // time, error number and vat byte use up all eight bytes.
    return send(frame(REMOTE_MON_BASE + node(), FULL_FRAME,
                      {d.month, d.day, d.year, t.hour, t.minute, t.second, e_number,
                       remote_vat_byte(CAN_services(), place)}));
}

int CAN_Send_Cook_Status(const CookStatusRecord* record)
{
    // Without a record there is nothing to send, and this counts as success.
    if (record == nullptr)
        return CAN_RESULT_OK;
    const std::uint8_t bit = node_bit();
    const std::uint8_t right = record->vat != 0 ? 1 : 0;
    const int first = send(frame(COOK_STATUS_ID, FULL_FRAME,
                                 {bit, right, record->lane, record->status, record->product,
                                  static_cast<std::uint8_t>(record->time >> 16), static_cast<std::uint8_t>(record->time >> 8),
                                  static_cast<std::uint8_t>(record->time)}));
    // Lane and side share one byte as lane * 2 + side: lane 3 of the right vat is 7, of the left
    // vat 6.
    CanMsg m = frame(COOK_TEMPERATURES_ID, FULL_FRAME,
                     {bit, static_cast<std::uint8_t>(record->lane * 2 + right), record->product});
    // Four 9-bit fields need 36 bits and so fit into the five bytes left after the header. Nine
    // bits hold values up to 511.
    pack9({record->max_temp, record->min_temp, record->start_temp, record->current_temp}, &m.data[COOK_TEMPERATURES_AT]);
    return first_failure({first, send(m)});
}

int CAN_Send_Product_Name(std::uint8_t product)
{
    const char* name = nullptr;
    std::array<std::uint8_t, NAME_BYTES> bytes{};
    // The lookup yields a pointer to the name, and a fixed 58 bytes are copied from it, so the
    // storage behind it must be at least that long. If the lookup fails, twelve frames of zeros
    // are still sent.
    if (NVM_productFieldGet(PRODUCT_NAME_FIELD, product, &name, sizeof name) > 0 && name != nullptr)
        std::memcpy(bytes.data(), name, bytes.size());
    const std::uint8_t bit = node_bit();
    int rc = CAN_RESULT_OK;
    for (std::size_t i = 0; i < NAME_FRAMES; ++i) {
        const bool last = i + 1 == NAME_FRAMES;
        CanMsg m = frame(PRODUCT_NAME_ID, last ? NAME_LAST_DLC : FULL_FRAME, {bit, product, static_cast<std::uint8_t>(i)});
        const std::size_t at = i * NAME_CHUNK;
        // For the last frame, i is 11 and at is 55, which leaves 3 bytes. Copying a full chunk
        // there would read past the end of the name.
        const std::size_t n = last ? NAME_BYTES - at : NAME_CHUNK;
        std::memcpy(&m.data[3], &bytes[at], n);
        // A failed frame does not stop the loop; the remaining parts still go out and the failure
        // is carried along in rc.
        rc = first_failure({rc, send(m)});
    }
    return rc;
}

int CAN_Send_Recipe_Change_Alert(std::uint8_t a, std::uint8_t b, std::uint16_t c, std::uint16_t d)
{
    const std::uint8_t n = node();
    debug_printf("RECIPE CHANGE ALERT SENT [%d] [%d] [%d] [%d] [%d]", n, a, b, c, d);
    CanMsg m = frame(RECIPE_CHANGE_ID, FULL_FRAME, {node_bit(), a, b});
    put_be16(&m.data[3], c);
    put_be16(&m.data[5], d);
    return send(m);
}

int CAN_Send_OilLife_Dates()
{
    std::uint8_t date[3] = {};  // day, month, year
    std::uint8_t time[3] = {};  // second, minute, hour
    NVM_paramGet(OIL_CHANGE_RESET_DATE, date);
    NVM_paramGet(OIL_CHANGE_RESET_TIME, time);
    // The stored order differs from the message order, hence the swapped indices: a stored day 24,
    // month 3 is sent as 3, 24, and the time is turned round to hour, minute, second.
    CanMsg m = frame(OIL_LIFE_DATES_BASE + node(), FULL_FRAME, {date[1], date[0], date[2], time[2], time[1], time[0]});
    put_le16(&m.data[6], static_cast<std::uint16_t>(NVM_paramGetValue(FRESH_OIL_COUNTER)));
    return send(m);
}

namespace {

// Shared by the left and right counters, which differ only in base id and parameters. Both 32-bit
// values go low byte first, the cooks in bytes 0 to 3 and the disposals in bytes 4 to 7.
int send_oil_counters(std::uint32_t base, ParamId cooks, ParamId disposals)
{
    CanMsg m = frame(base + node(), FULL_FRAME);
    put_le32(&m.data[0], NVM_paramGetValue(cooks));
    put_le32(&m.data[4], NVM_paramGetValue(disposals));
    return send(m);
}

}  // namespace

int CAN_Send_OilLife_Counters_Right()
{
    return send_oil_counters(OIL_COUNTERS_RIGHT_BASE, FRESH_OIL_COOKS_RIGHT, FRESH_OIL_DISPOSES_RIGHT);
}

int CAN_Send_OilLife_Counters_Left()
{
    return send_oil_counters(OIL_COUNTERS_LEFT_BASE, FRESH_OIL_COOKS_LEFT, FRESH_OIL_DISPOSES_LEFT);
}

int CAN_Send_Misc_OnTime()
{
    // The order here is the message layout: right vat first, on time before use time.
    constexpr std::array<std::uint8_t, 4> fields = {DAILY_STATS_ON_SECONDS_RIGHT, DAILY_STATS_USE_SECONDS_RIGHT,
                                                    DAILY_STATS_ON_SECONDS_LEFT, DAILY_STATS_USE_SECONDS_LEFT};
    std::array<std::uint16_t, 4> minutes{};
    CanMsg m = frame(MISC_ON_TIME_BASE + node(), FULL_FRAME);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The division drops the remainder, so 119 seconds count as 1 minute.
        minutes[i] = static_cast<std::uint16_t>(NVM_dailyStatsGetValue(fields[i]) / SECONDS_PER_MINUTE);
        put_be16(&m.data[2 * i], minutes[i]);
    }
    debug_printf("MISC %d,%d,%d,%d\n", minutes[0], minutes[1], minutes[2], minutes[3]);
    return send(m);
}

int CAN_Send_oqs_data()
{
    constexpr std::uint8_t NO_READING = 10;
    const std::uint8_t n = node();
    UIC_TRACE("UI_Id %d", n);
    CanMsg m = frame(OQS_DATA_BASE + n, FULL_FRAME,
                     {NVM_reportCardOqsStateToday(0), 0, NO_READING, NVM_reportCardOqsStateToday(1)});
    // A split fryer sends the no-reading value here instead of the last measurement. Bytes 4 and 5
    // go high byte first.
    put_be16(&m.data[4], split_fryer() ? NO_READING : static_cast<std::uint16_t>(NVM_paramGetValue(OQS_LAST_TPM)));
    m.data[6] = NVM_reportCardOilStatusToday(0);
    m.data[7] = NVM_reportCardOilStatusToday(1);
    return send(m);
}

int CAN_Send_Recovery_Fault_Count(std::uint8_t vat)
{
    CanMsg m = frame(RECOVERY_COUNT_ID, 4);
    const bool split = split_fryer();
    // A full-vat fryer ignores the vat argument and uses the right-hand value. On a split fryer a
    // vat above 1 sends the frame without filling it.
    if (!split || vat <= 1) {
        const bool left = split && vat == 0;
        m.data[0] = node_bit();
        m.data[1] = split ? vat : FULL_VAT_CODE;
        put_be16(&m.data[2],
                 static_cast<std::uint16_t>(NVM_paramGetValue(left ? LAST_RECOVERY_TIME_LEFT : LAST_RECOVERY_TIME_RIGHT)));
    }
    return send(m);
}

int CAN_Send_Smart_Filter_State(std::uint8_t state)
{
    constexpr std::uint8_t BASIC = 19;
    constexpr std::uint8_t AUTOMATIC = 3;
    return send(frame(SMART_FILTER_ID, 4,
                      {node_bit(), static_cast<std::uint8_t>(vat_lib_size() == FULL_VAT ? 1 : 0), state,
                       NVM_paramGetValue(BASIC_AUTO_FILTER) != 0 ? BASIC : AUTOMATIC}));
}

int CAN_Send_Filter_Response(std::uint8_t status, std::uint16_t value)
{
    constexpr std::uint8_t SENDER_BASE = 29;
    // Byte 1 identifies the sender as node + 29, so node 2 appears as 31.
    CanMsg m = frame(FILTER_RESPONSE_ID, 5, {node_bit(), static_cast<std::uint8_t>(node() + SENDER_BASE), status});
    put_le16(&m.data[3], value);
    return send(m);
}

namespace {

constexpr std::uint8_t OIP_NO_SENDER = 7;

// Error flags with any value other than 0 or 1 are sent as 0, so the receiver sees a plain flag.
std::uint8_t zero_or_one(std::uint8_t b) { return b <= 1 ? b : 0; }

int send_oip(std::uint8_t vat, std::uint8_t value)
{
    return send(frame(OIP_ID, 6, {vat_mask(vat), 0, 0, 0, OIP_NO_SENDER, value}));
}

}  // namespace

int CAN_Send_OIP_Seq_Cmd(std::uint8_t vat_flag)
{
    const auto errors = sys_error_flags();
    const bool duplicate = GUI_App_IsDuplicateUnit() != 0;
    const std::uint8_t n = node();
    // Byte 4 carries this board's node only if it is a duplicate unit. Otherwise it holds 7, which
    // lies above the node numbers 0 to 5 covered by the duplicate-unit mask below.
    const int rc = send(frame(OIP_ID, 6,
                              {vat_mask(vat_flag), zero_or_one(errors[E41_BYTE]), zero_or_one(errors[SYS_ERROR_BYTE2]),
                               static_cast<std::uint8_t>(duplicate ? 1 : 0), duplicate ? n : OIP_NO_SENDER, 0}));
    debug_printf("OIL IN PAN SEQ IS SENT TO FIB");
    return rc;
}

int CAN_Send_OIP_Clear(std::uint8_t vat)
{
    const int rc = send_oip(vat, 0);
    debug_printf("OIP CANCEL SENT TO FIB FROM CAN_Send_OIP_Clear for VAT_ID = %d", vat);
    return rc;
}

// Uses the same frame as the clear message; only the last byte differs, so a value of 0 here is
// identical to a clear.
int CAN_Send_Solution_Removed(std::uint8_t vat, std::uint8_t value)
{
    debug_printf("IS_Solution_Removed for VAT_ID = %d", vat);
    return send_oip(vat, value);
}

int CAN_Send_Duplicate_Unit_Cmd()
{
    // Binary 111111, one bit for each of the nodes 0 to 5.
    constexpr std::uint8_t ALL_NODES = 63;
    return send_byte(DUPLICATE_UNIT_ID, ALL_NODES);
}

int CAN_Send_FIB_Status_Request(std::uint8_t value) { return send_byte(FIB_STATUS_REQUEST_ID, value); }

int CAN_Send_E64_Error_Clear(std::uint8_t value)
{
    debug_printf("Sending E64 error clear CAN message  = %d", value);
    return send_byte(E64_CLEAR_ID, value);
}

int CAN_Send_E83_Reset_Request()
{
    debug_printf("\nCAN_Send_E83 Reset Request Command");
    return send_byte(E83_RESET_ID, 1);
}

int CAN_Send_CFP_Reset_Cmd() { return send_byte(CFP_RESET_ID, 1); }

int CAN_Send_AF_CFP_Reset_Req(std::uint8_t value)
{
    debug_printf("AF CFP RESET REQUEST SENT = %d", value);
    return send_byte(AF_CFP_RESET_ID, value);
}

int CAN_Send_OQS_Sensor_Reset(std::uint8_t value) { return send_byte(OQS_SENSOR_RESET_ID, value); }

int CAN_Send_OQS_Request(std::uint8_t command)
{
    const std::uint8_t n = node();
    // Node 0 sends at any time. A skipped request returns the success code, so a caller cannot
    // tell it from one that was sent.
    if (n != 0 && CAN_services().oqs_lower_type() != 1)
        return CAN_RESULT_OK;
    // The ids are two apart, so node 3 uses 0x528. The command is byte 0 and the fixed bytes
    // follow in 1 to 4.
    CanMsg m = frame(OQS_REQUEST_BASE + 2u * n, FULL_FRAME, {command});
    std::memcpy(&m.data[1], OQS_REQUEST_BYTES, sizeof OQS_REQUEST_BYTES);
    return send(m);
}

int CAN_Send_FrypotStatusRequest(std::uint8_t frypot)
{
    debug_printf("CAN_Send_FrypotStatusRequest %d", frypot);
    return send(frame(FRYPOT_REQUEST_ID, FULL_FRAME, {node(), frypot}));
}

int CAN_Send_FrypotResponse(std::uint8_t frypot)
{
    const CanServices& s = CAN_services();
    // Only vat 1 is examined, and either source showing a cook is enough to answer 0. The frypot
    // number is returned unchanged so the asker can match the answer.
    const bool busy = s.vat_state(1) == VAT_STATE_COOKING_BUSY || s.vat_view_state(1) == VIEW_BUSY;
    return send(frame(FRYPOT_RESPONSE_ID, FULL_FRAME, {node(), frypot, static_cast<std::uint8_t>(busy ? 0 : 1)}));
}

int CAN_Send_RotateOilValveRequest(std::uint8_t type, std::uint8_t a, std::uint8_t b)
{
    constexpr std::uint8_t TYPE_VALUES = 1;
    CanMsg m = frame(ROTATE_OIL_ID, FULL_FRAME, {node_bit(), type});
    // Type 1 puts the two arguments in bytes 3 and 4. Any other type ignores them and sends the
    // stored shortening parameter in byte 2.
    if (type == TYPE_VALUES) {
        m.data[3] = a;
        m.data[4] = b;
    } else {
        m.data[2] = byte_of(ROTATE_SHORTENING);
    }
    return send(m);
}

int CAN_Send_Access_Level_Login() { return send(frame(ACCESS_LEVEL_LOGIN_ID, 0)); }

int CAN_Send_Lane_Assignment_Status()
{
    return send(frame(LANE_ASSIGNMENT_STATUS_ID, 2, {node(), byte_of(LANE_ASSIGNMENT)}));
}

int CAN_Send_NTP_Status() { return send(frame(NTP_STATUS_ID, 2, {node_bit(), gConnectivity_GetNtpStatus()})); }

int CAN_Send_Gateway_Data_Request()
{
    const int rc = send_byte(GATEWAY_DATA_REQUEST_ID, 0);
    debug_printf("GATEWAY DATA REQUEST SENT");
    return rc;
}

int CAN_Send_Probe_Temp_Response(std::uint8_t vat)
{
    CanMsg m = frame(PROBE_TEMP_ID, 4, {node_bit(), vat});
    // The range check protects the getter from a bad vat. The answer still goes out with the vat
    // echoed, only without a temperature.
    if (vat <= 1)
        put_be16(&m.data[2], static_cast<std::uint16_t>(board_temp_degrees(CAN_services().sib_probe_temp(vat))));
    return send(m);
}

int CAN_Send_AIF_Temp_Response(std::uint8_t vat)
{
    CanMsg m = frame(AIF_TEMP_ID, 4, {node_bit(), vat});
    if (vat <= 1)
        put_be16(&m.data[2], static_cast<std::uint16_t>(board_temp_degrees(CAN_services().vib_aif_temp(vat))));
    return send(m);
}

int CAN_Send_Data_Request_Ack() { return send_byte(DATA_REQUEST_ACK_ID, node_bit()); }

int CAN_Send_VIB_Status_Byte(std::uint8_t n)
{
    // Guards both the id table and the getter; an index past the end sends nothing and counts as
    // success.
    if (n >= std::size(VIB_STATUS_BYTE_IDS))
        return CAN_RESULT_OK;
    const std::uint8_t value = CAN_services().vib_status_byte(n);
    debug_printf("Message.data[1] = %d", value);
    return send(frame(VIB_STATUS_BYTE_IDS[n], 2, {node_bit(), value}));
}

int CAN_Send_Energy_Saver_Ack(std::uint8_t vat, std::uint8_t value)
{
    return send(frame(ENERGY_SAVER_ACK_ID, 3, {node_bit(), vat, value}));
}

int CAN_Send_Vat_Off_Ack(std::uint8_t vat, std::uint8_t value)
{
    return send(frame(VAT_OFF_ACK_ID, 3, {node_bit(), vat, value}));
}

int CAN_Send_Query_18A_Ack()
{
    constexpr std::uint8_t ANSWER = 40;
    return send(frame(QUERY_18A_ACK_ID, 2, {node_bit(), ANSWER}));
}
