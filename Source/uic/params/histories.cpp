/*
 * Carries out fixed sequences of parameter writes for disposals, errors and resets, reading the
 * clock where a date is stored and calling the CAN senders where other nodes are to be told.
 * Oil-life and recovery work is driven by tables of parameter ids, so both vats run the same code.
 * Order matters in places: a value is read before it is cleared, and counters are updated before
 * the CAN call that reports them.
 */
#include "params/histories.h"

#include "can/can_send.h"
#include "control/clock/clock_ao.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/trace.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/information/oil_life.h"

#include <array>

namespace {

// The stored values of one vat that a disposal or an oil-life reset touches.
struct OilLifeParams {
    ParamId total;              // oil life accumulated over the disposals
    ParamId disposals;          // disposals counted
    ParamId since_disposal;     // oil life since the last disposal (16 bits)
    ParamId history;            // the last three oil lives
    ParamId disposal_date;      // day, month, year
    ParamId cleared_a;          // per-vat counters a disposal clears
    ParamId cleared_b;
    ParamId reset_stamp;        // date and time of the last oil-life reset
    ParamId reset_cleared[3];   // counters the oil-life reset clears
    int (*send_counters)();
};
constexpr std::uint8_t VAT_RIGHT = 1;
// Row 0 is the left vat and row 1 the right. Ids are matched to fields by position, so a new field
// must go into both rows at the same place.
constexpr std::array<OilLifeParams, 2> OIL_LIFE = {{
    {440, 442, 292, 298, 290, 294, 296, 432, {307, 344, 309}, CAN_Send_OilLife_Counters_Left},
    {439, 441, 293, 299, 291, 295, 297, 433, {308, 345, 310}, CAN_Send_OilLife_Counters_Right},
}};
// The right vat's disposal also moves this value into the one before it.
constexpr ParamId RIGHT_DISPOSAL_CARRY_TO = ATO_OIL_LIFE_SECONDS;
constexpr ParamId RIGHT_DISPOSAL_CARRY_FROM = ATO_DISPOSE_SECONDS;

// Oil-life history: byte 0 the slot written next, byte 1 filler, three
// 16-bit values from byte 2.
constexpr std::size_t HISTORY_SIZE = 8;
constexpr std::size_t HISTORY_FIRST_VALUE = 2;
constexpr std::uint8_t HISTORY_SLOTS = 3;

constexpr std::size_t ACCESS_CODE_SIZE = 15;
using AccessCode = std::array<std::uint8_t, ACCESS_CODE_SIZE>;
// Gives four digits followed by zeros up to 15 bytes. The five characters of the parameter include
// the terminator, so a literal of another length does not compile.
constexpr AccessCode access_code(const char (&digits)[5])
{
    AccessCode code{};
    for (std::size_t i = 0; i < 4; ++i)
        code[i] = static_cast<std::uint8_t>(digits[i]);
    return code;
}
constexpr AccessCode CODE_A = access_code("8739");
constexpr AccessCode CODE_B = access_code("5913");
constexpr AccessCode CODE_C = access_code("8247");
constexpr ParamId CODE_68 = 68, CODE_69 = 69, CODE_70 = 70, CODE_71 = 71, CODE_72 = 72, CODE_78 = 78;

// The recovery-fault values of one vat.
struct RecoveryParams {
    ParamId counter;  // 16 bits, sent on CAN
    ParamId count;    // the count the clock re-raises the fault from
    ParamId raised;   // date and time the fault was raised
};
constexpr RecoveryParams RECOVERY_LEFT{366, 368, 370};
constexpr RecoveryParams RECOVERY_RIGHT{367, 369, 371};
constexpr std::uint8_t ALARM_OFF = 0;

// A parameter longer than the zero buffer is left unchanged, because setting it would read past
// the buffer's end.
void set_zero(ParamId id)
{
    const std::array<std::uint8_t, RTC_TIME_DATE_SIZE> zero{};
    if (NVM_paramLength(id) <= zero.size())
        NVM_paramSet(id, zero.data());
}

void add_to(ParamId id, std::uint32_t amount) { NVM_paramSetValue(id, NVM_paramGetValue(id) + amount); }

void clear_recovery(const RecoveryParams& p, std::uint8_t vat)
{
    // The CAN call is given just the vat number, so the counter has to be zero before it.
    NVM_paramSetValue(p.counter, 0);
    CAN_Send_Recovery_Fault_Count(vat);
    NVM_paramSetValue(p.count, 0);
    set_zero(p.raised);
}

}  // namespace

void NVM_oilDisposeRecord(std::uint8_t vat)
{
    const bool right = vat == VAT_RIGHT;
    const OilLifeParams& p = OIL_LIFE[right ? 1 : 0];
    // Read once up front, because the same figure goes into the total and the history, and the
    // parameter is zeroed further down.
    const std::uint32_t oil_life = NVM_paramGetValue(p.since_disposal);

    add_to(p.total, oil_life);
    add_to(p.disposals, 1);
    CAN_Send_OilLife_Dates();
    p.send_counters();

    std::array<std::uint8_t, HISTORY_SIZE> history{};
    NVM_paramGet(p.history, history.data());
    // With slot 2 the value goes to bytes 6 and 7 and the next slot becomes 0. A stored slot of 3
    // or more is taken as 0.
    const std::uint8_t slot = history[0] < HISTORY_SLOTS ? history[0] : 0;
    put_le16(&history[HISTORY_FIRST_VALUE + 2 * slot], static_cast<std::uint16_t>(oil_life));
    history[0] = static_cast<std::uint8_t>((slot + 1) % HISTORY_SLOTS);
    NVM_paramSet(p.history, history.data());

    ClockDate today{};
    RTC_dateGet(RTC_getAO(), &today);
    const std::uint8_t date[3] = {today.day, today.month, today.year};
    NVM_paramSet(p.disposal_date, date);

    set_zero(p.since_disposal);
    set_zero(p.cleared_a);
    set_zero(p.cleared_b);
    if (right) {
        // The value has to be moved before its source is cleared.
        NVM_paramSetValue(RIGHT_DISPOSAL_CARRY_TO, NVM_paramGetValue(RIGHT_DISPOSAL_CARRY_FROM));
        set_zero(RIGHT_DISPOSAL_CARRY_FROM);
    }
    // Runs last so that the notice is worked out after the counters are cleared.
    gUpdateOilLifeAfterDispose();
}

void NVM_errorHistoryAdd(std::uint8_t e_number, std::uint8_t place)
{
    CAN_Send_Remote_Mon_Error(e_number, place);
    debug_log("After Remote Mon System error_id - %d", e_number);

    ClockDate date{};
    ClockTime time{};
    RTC_dateGet(RTC_getAO(), &date);
    RTC_timeGet(RTC_getAO(), &time);
    const std::array<std::uint8_t, ERROR_HISTORY_ENTRY_SIZE> entry{e_number,  place,       date.day,    date.month,
                                                                   date.year, time.second, time.minute, time.hour};

    // At index 9 the entry goes into the last slot and the stored index returns to 0. The index
    // moves on before the entry is written.
    std::uint32_t i = NVM_paramGetValue(ERROR_HISTORY_INDEX);
    if (i >= ERROR_HISTORY_ENTRIES)
        i = 0;
    NVM_paramSetValue(ERROR_HISTORY_INDEX, i + 1 == ERROR_HISTORY_ENTRIES ? 0 : i + 1);
    NVM_paramSet(static_cast<ParamId>(ERROR_HISTORY_BASE + i), entry.data());
}

// Leaves CODE_69 and CODE_72 as they are; NVM_resetPasswords sets those as well.
void NVM_resetPasscodes()
{
    NVM_paramSet(CODE_68, CODE_A.data());
    NVM_paramSet(CODE_78, CODE_A.data());
    NVM_paramSet(CODE_70, CODE_C.data());
    NVM_paramSet(CODE_71, CODE_C.data());
}

void NVM_resetPasswords()
{
    NVM_paramSet(CODE_68, CODE_A.data());
    NVM_paramSet(CODE_69, CODE_B.data());
    NVM_paramSet(CODE_70, CODE_C.data());
    NVM_paramSet(CODE_71, CODE_C.data());
    NVM_paramSet(CODE_78, CODE_A.data());
    NVM_paramSet(CODE_72, CODE_A.data());
}

void NVM_clearRecoveryFault()
{
    clear_recovery(RECOVERY_RIGHT, 1);
    // The left vat's values are cleared only when VAT_LIB_SIZE is nonzero, but the alarm is
    // switched off for both vats in either case.
    if (NVM_paramGetValue(VAT_LIB_SIZE) != 0)
        clear_recovery(RECOVERY_LEFT, 0);
    CAN_Send_Lon_Alarm_Status(ALARM_RECOVERY_FAULT, 1, ALARM_OFF);
    CAN_Send_Lon_Alarm_Status(ALARM_RECOVERY_FAULT, 0, ALARM_OFF);
}

void NVM_clearDailyFilterStats()
{
    NVM_dailyFilterStatsModify([](DailyFilterDays& days) { days = DailyFilterDays{}; });
}

void NVM_clearErrorHistory()
{
    const std::array<std::uint8_t, ERROR_HISTORY_ENTRY_SIZE> zero{};
    for (unsigned i = 0; i < ERROR_HISTORY_ENTRIES; ++i)
        NVM_paramSet(static_cast<ParamId>(ERROR_HISTORY_BASE + i), zero.data());
    // With the index at 0 the next error goes into the first slot.
    NVM_paramSetValue(ERROR_HISTORY_INDEX, 0);
}

void NVM_oilLifeReset(std::uint8_t vat)
{
    // Unlike a disposal, which takes an unknown vat as the left one, a reset ignores it.
    if (vat >= OIL_LIFE.size())
        return;
    RtcTimeDate now{};
    gDate_GetCurrentDateTime(&now);
    const OilLifeParams& p = OIL_LIFE[vat];
    NVM_paramSetStamp(p.reset_stamp, now);
    for (ParamId id : p.reset_cleared)
        set_zero(id);
}
