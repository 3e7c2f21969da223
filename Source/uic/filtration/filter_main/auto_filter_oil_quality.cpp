// The oil-quality reading at the end of an automatic filtration: the sensor
// samples while the vat refills, the result and what the operator does with
// it (discard soon, dispose now, the sensor's errors), and the rules that
// classify a reading.

#include "filtration/filter_main/auto_filter.h"

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "can/oqs_messages.h"
#include "control/vat/vat_signals.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_main/filter_main_internal.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"

using namespace filter_main_internal;

namespace {

constexpr std::uint8_t DISPOSE_REQUEST = 23;
// The tick handler compares before it increments, so the thirty ticks see 0 to 29 and the match
// falls on the thirtieth.
constexpr std::uint8_t TPM_IDLE_SECONDS = 29;
constexpr std::uint8_t ERROR_KIND_FILTRATION = 2;
// What the demo mode reads and judges by, in place of the sensor and the
// settings.
struct DemoOil {
    std::uint16_t tpm;
    std::uint16_t discardNow;
    std::uint16_t discardSoon;
};
// The limits are already in the scale tpmReading gives the settings, ten times the stored
// parameter. 200 lies between 180 and 250, so with the valid flag at 1 the demo reading classifies
// as discard soon.
constexpr DemoOil kDemo{200, 250, 180};

// These events are constant and carry no pool id, so QP does not recycle them and the same object
// can be posted again and again.
const QEvt kHandoff{FILTER_SERVICE_HANDOFF_SIG, 0, 0};
const QEvt kDiscardSoon{AF_DISCARD_SOON_SIG, 0, 0};
const QEvt kTpmValue{AF_TPM_VALUE_SIG, 0, 0};
const QEvt kOqsError{AF_OQS_ERROR_SIG, 0, 0};
const QEvt kWashHose{AF_WASH_HOSE_SIG, 0, 0};

// The oil-quality sensor's error bits in the order they are reported, with
// the panel step and the error-history id of each.
struct OqsErrorRow {
    std::uint8_t bit;
    std::uint8_t step;
    std::uint8_t error;
};
// The row order is the priority and is deliberately not numeric: a code of 0x09 has both 0x08 and
// 0x01 set and reports step 37 with error 73. Reordering the rows changes which error the operator
// sees.
constexpr std::array<OqsErrorRow, 6> kOqsErrors{{
    {0x08, 37, 73}, {0x01, 33, 70}, {0x20, 39, 75}, {0x02, 34, 71}, {0x04, 36, 72}, {0x10, 38, 74},
}};
// Bit 0 matches no code, so this row stays outside the table and serves as the default of
// oqsErrorShow.
constexpr OqsErrorRow kOqsNoReading{0, 40, 76};

// Decides whether the measured number or the badge level judges the oil. Once oilQuality has set
// it to 1, later readings see 1 as well.
std::atomic<std::uint8_t> g_tpmValid{0};
// Keeps the kind of filtration that a dispose replaced, because tpmConfirm overwrites
// whichFilter_.
std::atomic<std::uint32_t> g_suspendedFilterKind{WHICH_FILTER__NONE};

}  // namespace

std::uint8_t FILTER_tpmValidGet() { return g_tpmValid.load(); }
std::uint32_t FILTER_suspendedFilterKindGet() { return g_suspendedFilterKind.load(); }

// ---- oil quality --------------------------------------------------------------------------------------

std::uint8_t FILTER_oqsClassify(const TpmReading& r)
{
    // The branches reduce to two rules. With valid at 1 only the number counts, against now and
    // soon; with valid at 0 only the badge level counts, 2 being discard now and 1 discard soon. A
    // tpm of 260 against a limit of 250 is therefore still OIL_GOOD when valid is 0 and the level
    // is 0.
    if (r.tpm >= r.now) {
        if (r.valid == 1)
            return OIL_DISCARD_NOW;
        return r.level == 2 ? OIL_DISCARD_NOW : r.level == 1 ? OIL_DISCARD_SOON : OIL_GOOD;
    }
    // Level 2 condemns the oil only while valid is 0. With valid at 1 the number overrules it: 200
    // with soon at 180 gives discard soon, 150 gives good.
    if (r.level == 2) {
        if (r.valid == 0)
            return OIL_DISCARD_NOW;
        return r.tpm >= r.soon ? OIL_DISCARD_SOON : OIL_GOOD;
    }
    if (r.valid == 1 && r.tpm >= r.soon)
        return OIL_DISCARD_SOON;
    return r.level == 1 && r.valid == 0 ? OIL_DISCARD_SOON : OIL_GOOD;
}

// Must agree with FILTER_oqsClassify for the same reading: discard now maps to Dispose, discard
// soon to DiscardSoon and good to Continue. If only one of the two is changed, the stored oil
// status and the step after the confirm drift apart.
TpmConfirm FILTER_tpmConfirmDecision(const TpmReading& r)
{
    // Used for badge level 2. Without the valid flag the badge alone is enough to dispose; with it
    // the number has to lie in the range from soon up to, but not including, now.
    const auto testX = [&r] {
        if (r.valid == 0)
            return TpmConfirm::Dispose;
        if (r.tpm < r.now && r.tpm >= r.soon && r.valid == 1)
            return TpmConfirm::DiscardSoon;
        return TpmConfirm::Continue;
    };
    // Used where the number does not decide: only badge level 1 with valid at 0 still leads to the
    // discard-soon page.
    const auto testY = [&r] { return r.level == 1 && r.valid == 0 ? TpmConfirm::DiscardSoon : TpmConfirm::Continue; };
    if (r.tpm >= r.now) {
        if (r.valid == 1)
            return TpmConfirm::Dispose;
        return r.level == 2 ? testX() : testY();
    }
    if (r.level == 2)
        return testX();
    if (r.tpm >= r.soon)
        return r.valid == 1 ? TpmConfirm::DiscardSoon : testY();
    return testY();
}

// Complete sampling is required only where the number decides; the badge half holds without it. A
// waste oil type other than 1 or 2 makes the result false however bad the oil is.
bool FILTER_tpmResultShown(const TpmReading& r, bool complete, std::uint32_t wasteOilType)
{
    const bool result = (r.tpm >= r.now && complete && r.valid == 1) || (r.level == 2 && r.valid == 0);
    return result && (wasteOilType == 1 || wasteOilType == 2);
}

// ---- the reading's states -------------------------------------------------------------------------------

std::uint16_t FilterMain::tpmNow() const { return auto_->demo() != 0 ? kDemo.tpm : auto_->tpm_average(); }

// Gathers what the two rule functions need, so both judge by the same inputs. Settings are
// multiplied by ten to match the reading, so a setting of 24 becomes 240. The caller passes the
// tpm, and in demo mode must pass the demo value itself, as only the limits are replaced here.
TpmReading FilterMain::tpmReading(std::uint16_t tpm) const
{
    const bool demo = auto_->demo() != 0;
    return TpmReading{
        tpm,
        static_cast<std::uint16_t>(demo ? kDemo.discardNow : NVM_paramGetValue(OQS_DISCARD_NOW) * 10),
        static_cast<std::uint16_t>(demo ? kDemo.discardSoon : NVM_paramGetValue(OQS_DISCARD_SOON) * 10),
        oqsBadgeLevel_,
        g_tpmValid.load(),
    };
}

QState FilterMain::oilQuality(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Taken once for the whole reading: changes between the nested states do not leave this
        // state, so the level stays fixed while they sample, judge and confirm.
        oqsBadgeLevel_ = auto_->badge_level();
        // From here on levels 3 and 4 make the number count instead of the badge.
        if (oqsBadgeLevel_ == 3 || oqsBadgeLevel_ == 4)
            g_tpmValid.store(1);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::tpmSampling(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        show(29);
        auto_->tpm_count(1, v);
        if (oqsKind())
            fibStatusPollVat_ = 1;
        subscribe(TICK_1S_SIG);
        subscribe(FIB_TPM_SAMPLES_DONE_SIG);
        subscribe(FIB_WASH_HOSE_SIG);
        tpmIdleSeconds_ = 0;
        auto_->oqs_state(0);
        return handled();
    case TICK_1S_SIG:
        // The oil settles for 30 s before the sensor's readings count.
        if (tpmIdleSeconds_++ == TPM_IDLE_SECONDS) {
            auto_->tpm_clear();
            auto_->oqs_state(1);
            // With the subscription gone the counter stays at 30, so samples taken from now on are
            // not cleared again.
            unsubscribe(TICK_1S_SIG);
        }
        return handled();
    case FIB_TPM_SAMPLES_DONE_SIG:
        return tran(&FilterMain::tpmFillingOrDisplay);
    case FIB_WASH_HOSE_SIG:
        // Turned into an internal event that neither this state nor oilQuality handles, so it
        // climbs to autoFilter.
        postSelf(&kWashHose);
        return handled();
    case QSIG_EXIT: {
        auto_->tpm_count(0, v);
        if (oqsKind()) {
            fibStatusPollVat_ = 2;
            // Marks the reading as failed in advance. tpmStatusEntry sets the error back to 0 once
            // it has classified a result, so a reading that is broken off stays marked.
            NVM_dailyStatsSetValue(v == RIGHT ? DAILY_STATS_OQS_ERROR_RIGHT : DAILY_STATS_OQS_ERROR_LEFT, 1);
            NVM_dailyStatsSetValue(v == RIGHT ? DAILY_STATS_OQS_MEASURED_RIGHT : DAILY_STATS_OQS_MEASURED_LEFT, 1);
        }
        // Needed when the state is left before the thirtieth tick, while the tick subscription
        // still stands.
        unsubscribe(TICK_1S_SIG);
        unsubscribe(FIB_TPM_SAMPLES_DONE_SIG);
        unsubscribe(FIB_WASH_HOSE_SIG);
        tpmIdleSeconds_ = 0;
        auto_->oqs_state(0);
        const std::uint16_t avg = auto_->tpm_average();
        // An incomplete or zero average must not replace the last good value. The demo value is
        // left out here because tpmStatusEntry stores its own.
        if (auto_->ten_samples() != 0 && avg != 0 && auto_->demo() == 0) {
            NVM_paramSetValue(OQS_LAST_TPM, avg);
            CAN_Send_oqs_data();
        }
        auto_->redraw();
        return handled();
    }
    }
    return super(&FilterMain::oilQuality);
}

QState FilterMain::tpmFillingOrDisplay(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const std::uint16_t tpm = auto_->tpm_average();
        // True means the oil has to be dealt with, and the board gets the answer no; otherwise it
        // gets yes and the panel shows the average. Either way the state stays until
        // FIB_TPM_DISPLAY_SIG arrives.
        if (FILTER_tpmResultShown(tpmReading(tpm), auto_->ten_samples() != 0, NVM_paramGetValue(WASTE_OIL_TYPE))) {
            answer(ANSWER_NO);
        } else {
            answer(ANSWER_YES);
            FILTER_lastFilterTimeStamp();
            auto_->panel_tpm(vat(), tpm);
        }
        return handled();
    }
    case FIB_TPM_DISPLAY_SIG:
        return tran(&FilterMain::displayTpmStatus);
    }
    return super(&FilterMain::oilQuality);
}

// Judges the reading, records it and chooses the page. It runs inside an entry action, where QP
// allows no transition, so the choice is posted to the machine itself and displayTpmStatus makes
// the change.
void FilterMain::tpmStatusEntry()
{
    const std::uint8_t v = vat();
    const bool demo = auto_->demo() != 0;
    const bool complete = auto_->ten_samples() != 0;
    std::uint16_t tpm = auto_->tpm_average();
    if (demo) {
        // The demo value replaces the average before anything is recorded or classified.
        tpm = kDemo.tpm;
        NVM_paramSetValue(OQS_LAST_TPM, tpm);
        CAN_Send_oqs_data();
        FILTER_lastFilterTimeStamp();
    } else if (complete) {
        FILTER_lastFilterTimeStamp();
    }
    const std::uint8_t lastField = v == RIGHT ? DAILY_STATS_LAST_READING_RIGHT : DAILY_STATS_LAST_READING_LEFT;
    NVM_dailyStatsSetValue(lastField, tpm);
    const TpmReading r = tpmReading(tpm);
    // Missing samples are an error only when the number has to decide. With valid at 0 the badge
    // is enough, and the reading is classified although the sampling is incomplete.
    if (!complete && !demo && r.valid == 1) {
        postSelf(&kOqsError);
        // The zero also keeps the block further down from overwriting OQS_LAST_TPM with a failed
        // reading.
        tpm = 0;
        NVM_dailyStatsSetValue(lastField, 0);
    } else {
        const std::uint8_t result = FILTER_oqsClassify(r);
        if (result == OIL_DISCARD_NOW)
            services_->auto_filter_close(v, triggerMode_.load());
        NVM_dailyStatsSetValue(v == RIGHT ? DAILY_STATS_OIL_STATUS_RIGHT : DAILY_STATS_OIL_STATUS_LEFT, result);
        NVM_dailyStatsSetValue(v == RIGHT ? DAILY_STATS_OQS_ERROR_RIGHT : DAILY_STATS_OQS_ERROR_LEFT, 0);
        // Posted for good, discard-soon and discard-now oil alike: the value page comes first, and
        // its confirm decides what follows.
        postSelf(&kTpmValue);
        if (result == OIL_DISCARD_NOW)
            tpmDone_.store(1);
    }
    if (tpm != 0) {
        NVM_paramSetValue(OQS_LAST_TPM, tpm);
        CAN_Send_oqs_data();
    }
    // Reached after an error as well, so the vat's filtration is stamped done without a usable
    // reading.
    FILTER_filterDoneTimeStamp(v);
}

QState FilterMain::displayTpmStatus(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        tpmStatusEntry();
        subscribe(FILTER_POWER_KEY_RIGHT_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FILTER_POWER_KEY_RIGHT_SIG);
        return handled();
    case FIB_FILTER_COMPLETE_SIG: {
        // Read before the closing calls, so the test below uses the kind that was running.
        const std::uint32_t kind = whichFilter_.load();
        services_->auto_filter_close(vat(), triggerMode_.load());
        idleOrPowerOff();
        disposeExitIfPending();
        if (kind == WHICH_FILTER__MAINT_OQS || kind == WHICH_FILTER__MAINT_OQS_BASIC)
            return tran(&FilterMain::tpmVatOff);
        return handled();
    }
    case FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG: {
        const std::uint8_t v = vat();
        const std::uint32_t kind = whichFilter_.load();
        // The maintenance kinds have their own panel, and the vat is switched off with it; the
        // other kinds go through the ordinary close.
        if (kind == WHICH_FILTER__MAINT_OQS || kind == WHICH_FILTER__MAINT_OQS_BASIC) {
            auto_->maint_panel_close(v);
            services_->view_state_set(v, ngVAT_PoweredOff);
            services_->vat_turn_off(v);
        } else {
            services_->auto_filter_close(v, triggerMode_.load());
        }
        services_->aif_stop();
        storedSetPointApply();
        // Set only after auto_filter_close has been given the previous mode.
        triggerMode_.store(1);
        // The pad change is started by this event, not by a transition here.
        postSelf(&kPadChange);
        disposeExitIfPending();
        return handled();
    }
    case FILTER_POWER_KEY_RIGHT_SIG:
        answer(ANSWER_YES);
        return handled();
    case AF_DISCARD_SOON_SIG:
        // The pages are nested in this state, so moving to one does not leave it and
        // tpmStatusEntry does not judge or record a second time.
        return tran(&FilterMain::discardSoon);
    case AF_TPM_VALUE_SIG:
        return tran(&FilterMain::displayTpmValue);
    case AF_OQS_ERROR_SIG:
        return tran(&FilterMain::oqsError);
    }
    return super(&FilterMain::oilQuality);
}

QState FilterMain::tpmVatOff(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Gives the vat switch-off one second before the machine goes idle; the exit disarms the
        // timer in case another event leaves the state first.
        stepEvt_.armX(SECOND_TICKS);
        vatTurnOff(vat());
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        postSelf(&kGotoIdle);
        return handled();
    }
    return super(&FilterMain::displayTpmStatus);
}

// The pages of the reading's result: each shows its step on entry and acts
// on the operator's confirm; the pad change the board may start meanwhile is
// taken while one stands.
QState FilterMain::oqsResultPage(QEvt const* e, const OqsResultPage& page)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        page.shown(*this);
        subscribe(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        page.confirmed(*this);
        return handled();
    }
    return super(&FilterMain::displayTpmStatus);
}

QState FilterMain::discardSoon(QEvt const* e)
{
    // Built once and shared: the functions capture nothing and get the machine as a parameter.
    static const OqsResultPage page{[](FilterMain& me) { me.show(27); },
                                    [](FilterMain& me) {
                                        // Discarding soon is not a dispose, so the pending mark
                                        // that tpmConfirm may have set is dropped before the
                                        // header is redrawn.
                                        NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);
                                        me.answer(ANSWER_YES);
                                        me.services_->header_refresh();
                                    }};
    return oqsResultPage(e, page);
}

// The first error bit the sensor reports (none counted: no reading) picks
// the step shown and the error recorded.
void FilterMain::oqsErrorShow()
{
    // Stays in force when no count was reached, and also when the code has none of the listed
    // bits.
    OqsErrorRow row = kOqsNoReading;
    if (auto_->count_reached() != 0) {
        const std::uint8_t code = auto_->oqs_error_code();
        for (const OqsErrorRow& r : kOqsErrors) {
            if ((code & r.bit) != 0) {
                row = r;
                break;
            }
        }
    }
    show(row.step);
    services_->error_history_add(row.error, ERROR_KIND_FILTRATION);
}

QState FilterMain::oqsError(QEvt const* e)
{
    // The confirm only answers the board; the page stays up until a further signal moves the
    // machine on.
    static const OqsResultPage page{[](FilterMain& me) { me.oqsErrorShow(); },
                                    [](FilterMain& me) { me.answer(ANSWER_YES); }};
    return oqsResultPage(e, page);
}

// Works the decision out again from the current reading instead of using the stored oil status.
void FilterMain::tpmConfirm()
{
    const std::uint16_t tpm = tpmNow();
    switch (FILTER_tpmConfirmDecision(tpmReading(tpm))) {
    case TpmConfirm::Dispose:
        // Has to come before whichFilter_ is overwritten, or the kind to go back to is lost.
        g_suspendedFilterKind.store(whichFilter_.load());
        tpmDisplayPending.store(1);
        whichFilter_.store(WHICH_FILTER__DISPOSE);
        // Posted after whichFilter_ has changed, so whoever handles the handoff finds the dispose
        // kind.
        postSelf(&kHandoff);
        CAN_Send_FILTER_REQ_Cmd(DISPOSE_REQUEST, ACTION_STOP, 0, vat());
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
        services_->header_refresh();
        break;
    case TpmConfirm::DiscardSoon:
        // A page callback returns nothing and cannot make a transition, so the change goes through
        // an event to displayTpmStatus.
        postSelf(&kDiscardSoon);
        break;
    case TpmConfirm::Continue:
        answer(ANSWER_YES);
        break;
    }
}

QState FilterMain::displayTpmValue(QEvt const* e)
{
    static const OqsResultPage page{[](FilterMain& me) {
                                        // Same source as in tpmConfirm, so in demo mode the
                                        // operator confirms the 200 that the panel shows.
                                        const std::uint16_t tpm = me.tpmNow();
                                        me.show(31);
                                        me.auto_->panel_tpm(me.vat(), tpm);
                                    },
                                    [](FilterMain& me) { me.tpmConfirm(); }};
    return oqsResultPage(e, page);
}
