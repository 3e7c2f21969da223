// The bookkeeping around the automatic-filtration prompts: the cancel of an
// automatic filtration, the skipped-filter rule, the filtration counts and
// the time stamps the filter board object and the clock work from. Plain
// functions in their caller's thread; counters are changed in one locked
// read-change-write each, since the CAN side resets them from its thread.

#include "can/can_send.h"
#include "control/clock/clock_timers.h"
#include "control/vat/vat_manager.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_main/filter_main_internal.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/trace.h"
#include "ui/desktop.h"
#include "ui/header_bar.h"

#include <algorithm>

using namespace filter_main_internal;

namespace {

constexpr std::uint32_t OQS_TPM_FRESH = 10;  // the reading of fresh oil

constexpr std::uint8_t DAILY_PROMPTED_LEFT = 6;
constexpr std::uint8_t DAILY_PROMPTED_RIGHT = 7;
constexpr std::uint8_t DAILY_CONFIRMED_LEFT = 8;
constexpr std::uint8_t DAILY_CONFIRMED_RIGHT = 9;
constexpr std::uint8_t DAILY_OIL_STATUS_LEFT = 4;
constexpr std::uint8_t DAILY_OIL_STATUS_RIGHT = 5;

// FILTER_autoFilterCancel raises the smart state by one per skipped prompt while it is 1 to 5, so
// 6 is where it stops; state 0 is not raised.
constexpr std::uint8_t SMART_MAX = 6;
constexpr std::uint8_t SKIP_BY_COUNT = 1;    // SKIPPED_FILTER_TYPE
constexpr std::uint8_t SKIP_BY_PERCENT = 2;

bool automaticKind(std::uint32_t kind)
{
    switch (kind) {
    case 3: case 19: case 21: case 22: case 24: case 25:
        return true;
    default:
        return false;
    }
}

// Takes the clock of the running object's services, so that a replaced service table also governs
// the stamps, and the program's own table when no object exists. The time therefore can be stamped
// before the object is created.
RtcTimeDate programNow()
{
    RtcTimeDate now{};
    const FilterMain* me = FILTER_MAIN_getAO();
    (me != nullptr ? me->services() : FILTER_MAIN_programServices()).clock_now(&now);
    return now;
}

bool fullVat() { return NVM_paramGetValue(VAT_LIB_SIZE) == 0; }

// A count kept per vat: today's filter count and the lifetime counts.
struct VatCount {
    // The initialisers below give the lifetime totals in the order right, left. Swapping them
    // compiles without complaint and counts each vat under the other.
    DailyFilterCount day;
    ParamId totalRight;
    ParamId totalLeft;
};
constexpr VatCount kSkipped{DailyFilterCount::FiltrationSkipped, FILTERS_SKIPPED_RIGHT, FILTERS_SKIPPED_LEFT};
constexpr VatCount kDone{DailyFilterCount::FiltrationDone, FILTERS_DONE_RIGHT, FILTERS_DONE_LEFT};

// Vats other than 0 and 1 count nothing. Today's count goes through the
// daily records' own update: a cook counted at the same moment rewrites the
// same record, and would otherwise write this count away.
void vatCountAdd(std::uint8_t vat, const VatCount& count)
{
    if (vat != RIGHT && vat != LEFT)
        return;
    NVM_dailyFilterStatsCount(count.day, vat);
    NVM_paramAddValue(vat == RIGHT ? count.totalRight : count.totalLeft, 1);
}

}  // namespace

// With skipping by percentage, the next interval is a share of a base: the vat library's cook
// count while the smart state is below 2, the previous result from then on, so the shares
// compound. With 12 cooks and 50 percent, states 1, 2 and 3 give 6, 3 and 1. The lockout counter
// goes up on each call, whatever the skip type.
void checkForNextPrompt()
{
    if (u8(SKIPPED_FILTER_TYPE) == SKIP_BY_PERCENT && u8(FILTER_PROMPT_TYPE) == FILTER_PROMPT_BY_COOKS) {
        const std::uint32_t p = u8(SKIPPED_PERCENTAGE);
        const std::uint32_t base = u8(SYS_KT2600_SMART_FILTER_STATE) < 2
                                       ? NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, gAR_Base_GetVATTuningId())
                                       : u8(NEXT_PROMPT_COOKS);
        // Saturates: the low byte of a large product would prompt far too soon.
        NVM_paramSetValue(NEXT_PROMPT_COOKS, std::min<std::uint32_t>(base * p / 100, 255));
    }
    NVM_paramAddValue(SKIPPED_FILTERLOCKOUT_COUNTER, 1);
}

// Ends an automatic filtration: stops the board in the way the vat's state calls for, applies the
// skip rule, restarts the last-filter time and posts the event that moves the state machine on.
// The skip rule is for the board's own prompts, those with trigger mode 0, and is left out when
// ATO_FILTER_NO is 1.
void FILTER_autoFilterCancel(FilterMain* me)
{
    if (me == nullptr)
        return;
    const FilterMainServices& s = me->services();
    const std::uint8_t vat = me->vatId();
    const std::uint32_t kind = me->whichFilter();
    const std::uint32_t mode = me->triggerMode();
    // Read once at the top, because the same value picks the stop branch here and the closing
    // event at the end, where the stored state moves on to 2.
    const std::uint8_t night = u8(NIGHT_FILTER_STATE);
    const std::uint8_t state = s.vat_state(vat);

    // A vat that is cooking or saving energy gets a board reset only; the automatic-filtration
    // panel is not closed on this branch.
    if (state == VAT_STATE_ENERGY_SAVING || state == VAT_STATE_COOKING_BUSY) {
        CAN_Send_FIB_Reset_Req(RESET_STOP);
    } else if (state == VAT_STATE_OFF && kind == WHICH_FILTER__AUTO) {
        CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__AUTO, ACTION_STOP, 0, vat);
        s.auto_filter_close(vat, mode);
    } else if (state == VAT_STATE_OFF && mode != 0 && night != 1) {
        CAN_Send_FIB_Reset_Req(RESET_STOP);
    } else {
        // Kinds outside automaticKind send no stop to the board; for them only the panel closes.
        if (automaticKind(kind))
            CAN_Send_FILTER_REQ_Cmd(static_cast<std::uint8_t>(kind), ACTION_STOP, 0, vat);
        s.auto_filter_close(vat, mode);
    }
    s.aif_stop();

    std::uint8_t smart = u8(SYS_KT2600_SMART_FILTER_STATE);
    // The skip is counted in state 0 and from state 3 on, judged by the state before this cancel
    // raises it. A cancel in state 2 is not counted, moves the state to 3, and the next one is
    // counted.
    if (mode == 0 && (smart == 0 || smart >= 3)) {
        FILTER_countFilterSkipped(vat);
    }

    if (u8(ATO_FILTER_NO) != 1 && mode == 0) {
        // Must run before the state is raised, since it picks its base from the stored state.
        // Raised first, state 1 would already read as 2 and take its share of NEXT_PROMPT_COOKS,
        // which FILTER_quickFilterReset leaves at 0.
        checkForNextPrompt();
        if (smart >= 1 && smart < SMART_MAX) {
            ++smart;
            NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, smart);
        }
        // Without a matching skip type the prompt returns after one cook. The percentage result is
        // lifted to at least 1, because repeated shares of a small count end at 0.
        std::uint32_t n = 1;
        if (u8(FILTER_PROMPT_TYPE) == FILTER_PROMPT_BY_COOKS && u8(SKIPPED_FILTER_TYPE) == SKIP_BY_COUNT)
            n = u8(SKIPPED_COOK_COUNT);
        else if (u8(FILTER_PROMPT_TYPE) == FILTER_PROMPT_BY_COOKS && u8(SKIPPED_FILTER_TYPE) == SKIP_BY_PERCENT)
            n = std::max<std::uint32_t>(u8(NEXT_PROMPT_COOKS), 1);
        // The next count goes to the right vat's counter whichever vat skipped.
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, n);
        CAN_Send_Cooks_To_Filter(static_cast<std::uint16_t>(n));
        NVM_paramSetValue(COOK_INCREMENT_COUNTER, 0);

        const bool byTime = s.aif_by_time() != 0;
        // In state 0 with counting by cooks, the vat's reload value is halved at each skip and
        // replaces the count set above for the right vat. A reload of 12 goes to 6, 3 and 1, and
        // stays at 1.
        if (!byTime && smart == 0) {
            if (vat == RIGHT) {
                std::uint32_t reload = NVM_paramGetValue(COOKS_TO_FILTER_RELOAD_RIGHT);
                if (reload > 1) {
                    reload >>= 1;
                    NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_RIGHT, reload);
                }
                NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, reload);
                CAN_Send_Cooks_To_Filter(static_cast<std::uint16_t>(reload));
            } else if (vat == LEFT) {
                std::uint32_t reload = NVM_paramGetValue(COOKS_TO_FILTER_RELOAD_LEFT);
                if (reload >= 2) {
                    reload >>= 1;
                    NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_LEFT, reload);
                }
                NVM_paramSetValue(COOKS_TO_FILTER_LEFT, reload);
            }
        }
        // The smart state has been raised by now, so a cancel that began in state 1 already
        // shortens the time: 240 minutes at 50 percent become 120. The product is formed in 64
        // bits so that a long time cannot overflow before the division.
        if (byTime && u8(SKIPPED_FILTER_TYPE) == SKIP_BY_PERCENT) {
            const ParamId id = vat == RIGHT ? TIME_TO_FILTER_RIGHT : TIME_TO_FILTER_LEFT;
            std::uint32_t t = NVM_paramGetValue(id);
            if (smart > 1)
                t = static_cast<std::uint32_t>(static_cast<std::uint64_t>(t) * u8(SKIPPED_PERCENTAGE) / 100);
            NVM_paramSetValue(id, t);
        }
        s.header_refresh();
    }

    RtcTimeDate now{};
    s.clock_now(&now);
    // A cancelled filtration restarts the last-filter time just as a completed one does, and drops
    // the due mark with it.
    if (vat == RIGHT || vat == LEFT) {
        NVM_paramSetStamp(vat == RIGHT ? LAST_FILTER_TIME_RIGHT : LAST_FILTER_TIME_LEFT, now);
        NVM_paramSetValue(vat == RIGHT ? FILTER_TIME_DUE_RIGHT : FILTER_TIME_DUE_LEFT, 0);
    }

    if (night == 1) {
        NVM_paramSetValue(NIGHT_FILTER_STATE, 2);
        QACTIVE_POST(me, &kPowerOff);
    } else {
        QACTIVE_POST(me, &kGotoIdle);
    }
}

void FILTER_countFilterSkipped(std::uint8_t vat) { vatCountAdd(vat, kSkipped); }

// Puts back the full count from the vat library, which also undoes the halving that skipped
// prompts applied to the reload value. Only the right vat's count is sent over CAN. The time is
// stored in minutes: 4 library hours become 240.
void FILTER_filterCountsReload(std::uint8_t vat, bool time)
{
    if (vat != RIGHT && vat != LEFT)
        return;
    const std::uint32_t cooks = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, gAR_Base_GetVATTuningId());
    if (vat == RIGHT) {
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, cooks);
        NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_RIGHT, cooks);
        CAN_Send_Cooks_To_Filter(static_cast<std::uint16_t>(cooks));
    } else {
        NVM_paramSetValue(COOKS_TO_FILTER_LEFT, cooks);
        NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_LEFT, cooks);
    }
    if (time) {
        const std::uint32_t hours = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_TIME, gAR_Base_GetVATTuningId());
        NVM_paramSetValue(vat == RIGHT ? TIME_TO_FILTER_RIGHT : TIME_TO_FILTER_LEFT, hours * 60);
    }
}

void FILTER_countFilterDone(std::uint8_t vat) { vatCountAdd(vat, kDone); }

void FILTER_filterDoneTimeStamp(std::uint8_t vat)
{
    if (vat != RIGHT && vat != LEFT)
        return;
    NVM_paramSetStamp(vat == RIGHT ? LAST_FILTER_TIME_RIGHT : LAST_FILTER_TIME_LEFT, programNow());
    NVM_paramSetValue(vat == RIGHT ? FILTER_TIME_DUE_RIGHT : FILTER_TIME_DUE_LEFT, 0);
}

void FILTER_aifPromptTimeStore()
{
    // The kinds that automaticKind lists, and 5, 26 and 27 besides. For another kind the stored
    // prompt time and the prompted mark stay as they are.
    switch (FILTER_MAIN_stateGet(FILTER_MAIN_getAO())) {
    case 3: case 5: case 19: case 21: case 22: case 24: case 25: case 26: case 27:
        NVM_paramSetStamp(AUTO_FILTER_PROMPT_TIME, programNow());
        NVM_paramSetValue(AUTO_FILTER_PROMPTED, 0);
        break;
    default:
        break;
    }
}

// The mode becomes the smart state the skip rule starts from: 0 keeps it from stepping, 1 starts
// it. States 0 and 1 take their base from the vat library, so the cleared NEXT_PROMPT_COOKS does
// not affect their first share.
void FILTER_quickFilterReset(std::uint8_t mode)
{
    NVM_paramSetValue(SKIPPED_FILTERLOCKOUT_COUNTER, 0);
    NVM_paramSetValue(NEXT_PROMPT_COOKS, 0);
    NVM_paramSetValue(COOK_INCREMENT_COUNTER, 0);
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, mode);
    UI_HeaderBarRefresh();
    RTC_idleTimerReset();
}

// The oil-quality reading time restarts after a disposal; the badge is
// hidden and may show again today.
void FILTER_lastFilterTimeStamp()
{
    NVM_paramSetStamp(OQS_READING_TIME, programNow());
    UI_SetOqsBadgeVisible(0);
    UI_SetOqsShownToday(0);
}

// For a vat id other than 0 or 1 the filter time stamp is left out, but the oil reading and the
// skip counters are still reset, as they are not kept per vat.
void FILTER_oilLifeReset(std::uint8_t vat)
{
    NVM_paramSetValue(OQS_LAST_TPM, OQS_TPM_FRESH);
    CAN_Send_oqs_data();
    NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);
    UI_HeaderBarRefresh();
    FILTER_filterDoneTimeStamp(vat);
    FILTER_quickFilterReset(0);
    FILTER_lastFilterTimeStamp();
}

// A full vat is counted under the right vat's index whatever id is passed. On a split vat an id
// other than RIGHT counts as left.
void FILTER_countFilterPromptedOf(std::uint8_t vatId)
{
    NVM_dailyStatsAddValue(vatId == RIGHT || fullVat() ? DAILY_PROMPTED_RIGHT : DAILY_PROMPTED_LEFT, 1);
}

void FILTER_countFilterPrompted(FilterMain* me)
{
    if (me != nullptr)
        FILTER_countFilterPromptedOf(me->vatId());
}

void FILTER_countFilterConfirmedOf(std::uint8_t vatId)
{
    NVM_dailyStatsAddValue(vatId == RIGHT || fullVat() ? DAILY_CONFIRMED_RIGHT : DAILY_CONFIRMED_LEFT, 1);
}

void FILTER_countFilterConfirmed(FilterMain* me)
{
    if (me != nullptr)
        FILTER_countFilterConfirmedOf(me->vatId());
}

// Sets the mark and does not add to it, so repeated calls leave the value at 3.
void FILTER_oilStatusMark(std::uint8_t vat)
{
    if (vat == RIGHT)
        NVM_dailyStatsSetValue(DAILY_OIL_STATUS_RIGHT, 3);
    else if (vat == LEFT)
        NVM_dailyStatsSetValue(DAILY_OIL_STATUS_LEFT, 3);
}

void FILTER_oqsTimeStamp() { NVM_paramSetStamp(OQS_LAST_MEASUREMENT, programNow()); }
