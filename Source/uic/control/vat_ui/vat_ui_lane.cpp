/*
 * Runs the cook cycle of one fryer lane as a hierarchical state machine, from waiting for oil
 * temperature through cooking, shake and done to the hold. Key presses do not move the cook on by
 * themselves: they become requests, cancels or acknowledgements to the vat manager, and mostly its
 * answering events change the state. The states share one cook status record, the seconds left and
 * the cook's counters, so the steps that fill them must come before the transitions that read
 * them. Along the way the lane button, the tunes, the last-load parameters and the status sent to
 * the other boards are kept in step.
 */
#include "control/vat_ui/vat_ui_lane.h"

#include "control/audio/audio_ao.h"
#include "control/clock/clock_ao.h"
#include "control/control_signals.h"
#include "control/vat/cook_slots.h"
#include "control/keys/key_events.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_manager_internal.h"
#include "control/vat_ui/vat_ui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/byte_order.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/hold_timers.h"
#include "screens/cook/lanes/lane_products.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"

#include <algorithm>
#include <array>
#include <limits>

using namespace vat_internal;

namespace {

constexpr std::uint32_t PRODUCT_COUNT = 40;
constexpr std::uint16_t COOK_TIME_MAX = 5940;
// The lane counts as early while fewer than 30 cook seconds are counted. The shake state tests for
// more than 29, which is the same boundary: 29 is still early, 30 is not.
constexpr std::uint16_t COOK_SECONDS_CANCELLABLE = 30;
constexpr std::uint16_t COOK_SECONDS_SHAKE_LATE = 29;
constexpr std::uint8_t NO_PRODUCT = 0xFF;

// Fryer kinds (VAT_LIB_SIZE).
constexpr std::uint32_t ONE_VAT = 0;
constexpr std::uint32_t SPLIT = 1;

constexpr std::uint8_t LAST_LOAD_HEAT_ON_MAX = 0xFF;

// Cook status codes sent to the other boards.
constexpr std::uint8_t STATUS_STARTED = 0;
constexpr std::uint8_t STATUS_SHAKE = 2;
constexpr std::uint8_t STATUS_DONE = 3;
constexpr std::uint8_t STATUS_CANCELLED = 4;
constexpr std::uint8_t STATUS_DONE_ACK = 5;
// 7 goes out on entering the expired hold, 8 on leaving a hold that still has time on it, and 9 on
// leaving the expired hold.
constexpr std::uint8_t STATUS_HOLD_EXPIRED = 7;
constexpr std::uint8_t STATUS_HOLD_LEFT = 8;
constexpr std::uint8_t STATUS_HOLD_EXPIRED_LEFT = 9;

// Tunes by the TONE setting.
constexpr std::uint32_t TUNE_HOLD_EXPIRED = 6;
// A TONE setting outside 0..3 falls back to the tune of setting 0, so a bad parameter can't index
// past the table. Setting 2 gives tune 19 here and tune 17 in done_tune.
std::uint32_t shake_tune(std::uint32_t tone)
{
    constexpr std::array<std::uint32_t, 4> kByTone{0, 5, 19, 20};
    return tone < kByTone.size() ? kByTone[tone] : 0;
}
std::uint32_t done_tune(std::uint32_t tone)
{
    constexpr std::array<std::uint32_t, 4> kByTone{4, 4, 17, 18};
    return tone < kByTone.size() ? kByTone[tone] : 4;
}

// The product must already be checked as 0..39: the cast would turn the -1 of product() into 255.
std::uint16_t product_field(ProductFieldId field, std::int32_t product)
{
    return NVM_productFieldGetValue(static_cast<std::uint8_t>(field), static_cast<std::uint8_t>(product));
}

// Relies on the right vat's parameter id following directly after the left one's, so that set 0 is
// the left vat's value and set 1 the right's.
ParamId of_set(ParamId left, int set) { return static_cast<ParamId>(left + set); }

bool split() { return NVM_paramGetValue(VAT_LIB_SIZE) == SPLIT; }

}  // namespace

// Looks the current handler up in a table of member pointers. A new state needs its own row and a
// larger array size; a state without a row, such as the initial one, reads as "?".
const char* VatUiLane::stateName() const
{
    struct Name {
        QState (VatUiLane::*state)(QEvt const*);
        const char* name;
    };
    static constexpr std::array<Name, 18> kNames{{
        {&VatUiLane::LANE_idle, "LANE_idle"},
        {&VatUiLane::LANE_readyWait, "LANE_readyWait"},
        {&VatUiLane::LANE_ready, "LANE_ready"},
        {&VatUiLane::LANE_preheat, "LANE_preheat"},
        {&VatUiLane::LANE_melt, "LANE_melt"},
        {&VatUiLane::LANE_busy, "LANE_busy"},
        {&VatUiLane::LANE_active, "LANE_active"},
        {&VatUiLane::LANE_cookRun, "LANE_cookRun"},
        {&VatUiLane::LANE_cooking, "LANE_cooking"},
        {&VatUiLane::LANE_cookingLow, "LANE_cookingLow"},
        {&VatUiLane::LANE_shake, "LANE_shake"},
        {&VatUiLane::LANE_done, "LANE_done"},
        {&VatUiLane::LANE_holding, "LANE_holding"},
        {&VatUiLane::LANE_holdReady, "LANE_holdReady"},
        {&VatUiLane::LANE_holdLow, "LANE_holdLow"},
        {&VatUiLane::LANE_restart, "LANE_restart"},
        {&VatUiLane::LANE_holdExpired, "LANE_holdExpired"},
        {&VatUiLane::LANE_holdExpiredFilter, "LANE_holdExpiredFilter"},
    }};
    for (const Name& n : kNames)
        if (static_cast<Handler>(n.state) == state())
            return n.name;
    return "?";
}

// An index out of range falls back to lane 0, which keeps the key table lookups in bounds. The
// fields are filled before init() because starting the machine runs its first transition, and the
// states use these fields.
void VatUiLane::setup(std::uint32_t index, std::uint8_t vat, Vat* manager, VatUi* owner)
{
    index_ = index < LANE_COUNT ? index : 0;
    vat_ = vat;
    manager_ = manager;
    owner_ = owner;
    startKey_ = LANE_START_KEYS[index_];
    cancelKey_ = LANE_CANCEL_KEYS[index_];
    init();
}

// ---- helpers ------------------------------------------------------------------------------

std::int32_t VatUiLane::product() const
{
    // Starts at -1 so that the lane reads as having no product if the parameter call leaves the
    // variable alone. Stored values outside 0..39 also become -1, so callers need only test for a
    // negative result.
    std::int8_t p = -1;
    NVM_paramGet(static_cast<ParamId>(LANE_PRODUCT_BASE + index_), &p);
    return p >= 0 && static_cast<std::uint32_t>(p) < PRODUCT_COUNT ? p : -1;
}

const char* VatUiLane::side() const { return vat_ == VAT_ID_LEFT ? "LEFT" : "RIGHT"; }

std::uint32_t VatUiLane::eventKey(QEvt const* e) const { return static_cast<const KeyEvent*>(e)->key; }

// The reading is signed but the records hold 16 unsigned bits, so it is clamped first: a reading
// of -5 becomes 0 instead of wrapping to 65531.
std::uint16_t VatUiLane::vatTemperature() const
{
    const std::int32_t t = GUI_App_GetActualTemp(vat_);
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(t, 0, std::numeric_limits<std::uint16_t>::max()));
}

// Picks which vat's last-load parameters this lane writes. A one-vat fryer uses the right set
// whatever the lane, a split fryer the set of the lane's own vat. Any other size gives -1, and
// callers must then skip the write, since of_set would step to the parameter before the left one.
int VatUiLane::lastLoadSet() const
{
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
    if (size == ONE_VAT)
        return VAT_ID_RIGHT;
    if (size == SPLIT)
        return vat_ == VAT_ID_LEFT ? VAT_ID_LEFT : VAT_ID_RIGHT;
    return -1;
}

void VatUiLane::laneStateSet(std::uint32_t code)
{
    gCook_SetLaneState(index_, code);
    gCook_InvalidateLaneButton(index_);
}

void VatUiLane::statusSend() { CAN_Send_Cook_Status(&record_); }

// Fills a cook request from the lane's product and hands it to the vat manager. Nothing starts
// here: the lane stays in its state until COOK_ACTIVE_SIG or a refusal arrives. Without a product
// no request is made, and the remaining time and event count keep their old values.
void VatUiLane::requestCook()
{
    const std::int32_t p = product();
    if (p < 0) {
        UIC_TRACE("lane %u has no product: no cook", index_);
        return;
    }
    CookRequest r;
    r.cookTimeSec = product_field(ProductFieldId::CookTime, p);
    // A cook time above 5940 seconds is sent as 0, not cut down to the limit.
    if (r.cookTimeSec > COOK_TIME_MAX)
        r.cookTimeSec = 0;
    r.setPoint = product_field(ProductFieldId::CookTemp, p);
    r.flex = static_cast<std::uint8_t>(product_field(ProductFieldId::CookFlex, p));
    r.holdTime = product_field(ProductFieldId::HldTime, p);
    r.firstShake = product_field(ProductFieldId::AlertTime, p);
    r.productId = static_cast<std::uint8_t>(p);
    const std::uint16_t second = product_field(ProductFieldId::AlertTime2, p);
    // The second shake is passed as the time after the first one. With alerts at 60 and 150 the
    // request carries 60 and 90; a second alert smaller than the first, such as 0, is passed
    // unchanged.
    r.secondShake = second >= r.firstShake ? static_cast<std::uint16_t>(second - r.firstShake) : second;
    remaining_ = r.cookTimeSec;
    cookEvents_ = 0;
    VAT_cook_RequestValidate(manager_, static_cast<int>(index_), &r);
}

// Resets the cook's counters and opens a new last-load record for the vat. It must run before the
// transition to LANE_cookRun, whose initial step copies cookTime_ into the status record. On a vat
// size without a last-load set the counters are still reset, but no parameters are written.
void VatUiLane::cookStarted()
{
    const std::int32_t p = product();
    GUI_App_UpdateLastLoadedLane(index_, vat_);
    cookTime_ = p >= 0 ? product_field(ProductFieldId::CookTime, p) : 0;
    cookSeconds_ = 0;
    heatOnSeconds_ = 0;
    GUI_App_SetBasketLaneValue(index_, cookTime_);

    const int set = lastLoadSet();
    if (set < 0)
        return;
    ClockTime time{};
    ClockDate date{};
    RTC_timeGet(RTC_getAO(), &time);
    RTC_dateGet(RTC_getAO(), &date);
    const std::array<std::uint8_t, 7> start{time.second, time.minute, time.hour, date.day, date.month, date.year, 0};
    NVM_paramSet(of_set(LAST_LOAD_START, set), start.data());
    NVM_paramSetValue(of_set(LAST_LOAD_COOK_TIME, set), cookTime_);
    NVM_paramSetValue(of_set(LAST_LOAD_PRODUCT, set), p >= 0 ? static_cast<std::uint32_t>(p) : NO_PRODUCT);
    const std::uint16_t t = vatTemperature();
    // The highest, lowest and start temperatures all begin at the present reading, so LANE_active
    // only has to widen the range from there.
    NVM_paramSetValue(of_set(LAST_LOAD_MAX_TEMP, set), t);
    NVM_paramSetValue(of_set(LAST_LOAD_MIN_TEMP, set), t);
    NVM_paramSetValue(of_set(LAST_LOAD_START_TEMP, set), t);
}

// Writes the real cook time and heating time only while this lane is still the one last loaded in
// its vat. The parameter holds two little-endian words, the left vat's lane and then the right's.
// If lane 1 and then lane 0 were loaded in the left vat of a split fryer, the first word is 0 and
// lane 1 finishing writes nothing.
void VatUiLane::recordRealCookTime()
{
    std::array<std::uint8_t, 8> last{};
    NVM_paramGet(LAST_LOADED_LANE, last.data());
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
    int set = -1;
    if (size == SPLIT && vat_ == VAT_ID_LEFT && get_le32(&last[0]) == index_)
        set = VAT_ID_LEFT;
    else if ((size == ONE_VAT || vat_ == VAT_ID_RIGHT) && get_le32(&last[4]) == index_)
        set = VAT_ID_RIGHT;
    if (set < 0)
        return;
    // The real cook time is the number of COOK_REMAINING_SIG events taken since the request, not a
    // clock difference, so events that arrive during a shake count too.
    NVM_paramSetValue(of_set(LAST_LOAD_REAL_TIME, set), cookEvents_);
    // Held at the largest value the 8-bit statistic can show.
    NVM_paramSetValue(of_set(LAST_LOAD_HEAT_ON, set), std::min<std::uint16_t>(heatOnSeconds_, LAST_LOAD_HEAT_ON_MAX));
    UIC_TRACE(" ================   UPDATE  ======  real cook time, heat cook time");
}

// With COOK_CANCEL at 1 the count stands still, so a cook begun that way stays at 0 seconds and
// keeps showing the cancellable lane states. The upper limit stops the count from wrapping back to
// 0, which would make a long cook look early again.
void VatUiLane::countCookSeconds()
{
    if (NVM_paramGetValue(COOK_CANCEL) != 1 && cookSeconds_ < std::numeric_limits<std::uint16_t>::max())
        ++cookSeconds_;
}

// Called once per second tick from the cooking and shake states, so the heat-relay count is in
// seconds. The minimum and maximum only make sense after cookCounted has set them to a real
// reading.
void VatUiLane::trackTemperature()
{
    if (SIB_heatRelayGet(SIB_getAO(vat_)) != 0 && heatOnSeconds_ < std::numeric_limits<std::uint16_t>::max())
        ++heatOnSeconds_;
    const std::uint16_t t = vatTemperature();
    record_.max_temp = std::max(record_.max_temp, t);
    record_.min_temp = std::min(record_.min_temp, t);
    record_.current_temp = t;
}

// Takes one count of the running cook; low picks the low-temperature variants of the lane state.
// The event count goes up on each call, also during a start delay.
void VatUiLane::cookCounted(QEvt const* e, bool low)
{
    const auto* c = static_cast<const CookCountEvent*>(e);
    // True for the first count once the start delay is over. record_.time still holds the full
    // cook time then: for a 180-second cook, the count of 180 with no delay left sets the
    // temperatures and sends the started status, while 179 no longer matches.
    if (c->startDelay == 0 && c->seconds == record_.time) {
        const std::uint16_t t = vatTemperature();
        record_.max_temp = t;
        record_.min_temp = t;
        record_.start_temp = t;
        record_.current_temp = t;
        const std::uint32_t layout = gLaneProducts_GetLaneLayout();
        if (layout == LANE_LAYOUT_HOLD_TIMERS_A || layout == LANE_LAYOUT_HOLD_TIMERS_B)
            gHoldTimers_HandleEvent(&record_);
        statusSend();
    }
    ++cookEvents_;
    remaining_ = c->seconds;
    const bool early = cookSeconds_ < COOK_SECONDS_CANCELLABLE;
    if (low)
        laneStateSet(early ? LANE_COOKING_LOW_CANCELLABLE : LANE_COOKING_LOW);
    else
        laneStateSet(early ? LANE_COOKING_CANCELLABLE : LANE_COOKING);
    gCook_SetLaneRemainingTime(index_, remaining_);
}

// Counts the cancel for the vat, lanes 0 and 1 of a split fryer going to the left counter and all
// others to the right. The cook times are recorded here because the callers go straight to
// LANE_idle, past the recording done in LANE_active.
void VatUiLane::cancelled()
{
    const ParamId count = split() && index_ < 2 ? COOKS_CANCELLED_LEFT : COOKS_CANCELLED_RIGHT;
    NVM_paramSetValue(count, NVM_paramGetValue(count) + 1);
    recordRealCookTime();
    record_.status = STATUS_CANCELLED;
    statusSend();
}

// ---- states --------------------------------------------------------------------------------

QState VatUiLane::initial(QEvt const*) { return tran(&VatUiLane::LANE_idle); }

// Superstate of the ready, preheat and melt states, which get these temperature and vat status
// transitions from it. LANE_busy and the active states sit outside it, so a ready or low status
// can't pull a lane out of a cook.
QState VatUiLane::LANE_idle(QEvt const* e)
{
    switch (e->sig) {
    case ENERGY_SAVER_EXIT_SIG:
    case VAT_STATUS_FILTER:
    case VAT_STATUS_VALVE_CHECK:
    case VAT_STATUS_OFF:
        return tran(&VatUiLane::LANE_idle);
    case VAT_STATUS_MELT:
        return tran(&VatUiLane::LANE_melt);
    case VAT_STATUS_LOW_TEMP:
    case LANE_TEMP_LOW_SIG:
        UIC_TRACE("Low temp from super state - %d - %d", static_cast<int>(index_), static_cast<int>(vat_));
        return tran(&VatUiLane::LANE_preheat);
    case VAT_STATUS_READY:
    case LANE_TEMP_OK_SIG:
        return tran(&VatUiLane::LANE_readyWait);
    case COOK_REQUEST_RESULT_SIG:
        // An accepted request changes nothing yet; the lane waits for COOK_ACTIVE_SIG before it
        // counts as cooking.
        if (static_cast<const CookResultEvent*>(e)->result != COOK_RESULT_ACCEPTED)
            return tran(&VatUiLane::LANE_busy);
        return handled();
    case COOK_ACTIVE_SIG:
        cookStarted();
        return tran(&VatUiLane::LANE_cookRun);
    }
    return super(&VatUiLane::top);
}

// Holds the lane back until the next one-second tick. A low-temperature event before that tick
// sends it to preheat through LANE_idle, so the button doesn't flash ready, and the start key has
// no effect yet.
QState VatUiLane::LANE_readyWait(QEvt const* e)
{
    if (e->sig == TICK_1S_SIG)
        return tran(&VatUiLane::LANE_ready);
    return super(&VatUiLane::LANE_idle);
}

QState VatUiLane::LANE_ready(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        laneStateSet(LANE_READY);
        return handled();
    case LANE_KEY_LEFT_SIG:
    case LANE_KEY_RIGHT_SIG:
        if (eventKey(e) != startKey_)
            return unhandled();
        if (vat_ == VAT_ID_LEFT)
            UIC_TRACE(" COOK of %d LEFT  :  Started ", static_cast<int>(index_));
        else
            UIC_TRACE(" COOK of %d RIGHT  :  Started ", static_cast<int>(index_));
        requestCook();
        return handled();
    // Taken here without effect, because LANE_idle would answer the repeated status by going back
    // to LANE_readyWait and the start key would be dead until the next tick.
    case VAT_STATUS_READY:
    case LANE_TEMP_OK_SIG:
        return handled();
    }
    return super(&VatUiLane::LANE_idle);
}

QState VatUiLane::LANE_preheat(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
    // The screen's request runs the same code as entry, so the button follows a change of the
    // low-temperature alarm flag while the lane stays in preheat.
    case VAT_UI_GUI_REQ_SIG:
        laneStateSet(VAT_UI_lowTempAlarmArmedGet(owner_) != 0 ? LANE_PREHEAT_LOW_ALARM : LANE_PREHEAT);
        return handled();
    case VAT_STATUS_LOW_TEMP:
    case LANE_TEMP_LOW_SIG:
        return handled();
    }
    return super(&VatUiLane::LANE_idle);
}

QState VatUiLane::LANE_melt(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        if (vat_ == VAT_ID_LEFT)
            UIC_TRACE(" COOK time of %d LEFT  Meltcycle ", static_cast<int>(index_));
        else
            UIC_TRACE(" COOK time of %d RIGHT  :  Meltcycle", static_cast<int>(index_));
        return handled();
    }
    return super(&VatUiLane::LANE_idle);
}

// A refused request parks the lane here until the next tick. Then it goes to LANE_idle, not
// LANE_ready, and needs a new temperature or status event before it can start a cook.
QState VatUiLane::LANE_busy(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (vat_ == VAT_ID_LEFT)
            UIC_TRACE(" COOK of %d LEFT  : BUSY ", static_cast<int>(index_));
        else
            UIC_TRACE(" COOK of %d RIGHT  :  BUSY", static_cast<int>(index_));
        return handled();
    case TICK_1S_SIG:
        return tran(&VatUiLane::LANE_idle);
    }
    return super(&VatUiLane::top);
}

// Superstate of the whole cook, from the first count to the expired hold. It holds the ways out
// that apply in all those phases, so a vat that goes off or faults ends a cook, a shake or a hold
// alike.
QState VatUiLane::LANE_active(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        doneRecorded_ = 0;
        return handled();
    case SIB_STATUS_TEMPERATURE: {
        const int set = lastLoadSet();
        // Temperatures are only added while the last load's product is this lane's product. Once a
        // lane with another product is loaded in the same vat, this cook stops changing the
        // figures.
        if (set < 0 || static_cast<std::int32_t>(NVM_paramGetValue(of_set(LAST_LOAD_PRODUCT, set))) != product())
            return handled();
        const std::uint16_t t = vatTemperature();
        const ParamId max = of_set(LAST_LOAD_MAX_TEMP, set);
        const ParamId min = of_set(LAST_LOAD_MIN_TEMP, set);
        if (t > NVM_paramGetValue(max))
            NVM_paramSetValue(max, t);
        if (t < NVM_paramGetValue(min))
            NVM_paramSetValue(min, t);
        return handled();
    }
    case COOK_INACTIVE_SIG:
    case VAT_COOKING_EXIT_SIG:
    case VAT_STATUS_OFF:
    case VAT_STATUS_FAULTED:
        // The done key may have recorded the times already. The flag is cleared only on entering
        // LANE_active, so it lasts from LANE_done into the hold and the times aren't written
        // twice.
        if (doneRecorded_ == 0)
            recordRealCookTime();
        return tran(&VatUiLane::LANE_idle);
    case COOK_DONE_SIG:
        // Only the left vat of a split fryer uses the left parameter; in all other cases the right
        // one is written.
        NVM_paramSetValue(split() && vat_ == VAT_ID_LEFT ? LAST_LOAD_END_TEMP : of_set(LAST_LOAD_END_TEMP, 1),
                          vatTemperature());
        record_.time = 0;
        record_.status = STATUS_DONE;
        statusSend();
        UIC_TRACE("COOK_DONE_ALERT");
        return tran(&VatUiLane::LANE_done);
    case COOK_HOLD_START_SIG:
        return tran(&VatUiLane::LANE_holding);
    }
    return super(&VatUiLane::top);
}

QState VatUiLane::LANE_cookRun(QEvt const* e)
{
    switch (e->sig) {
    // Runs only when LANE_cookRun itself is the target, as it is from LANE_idle. Coming back from
    // a shake goes directly to LANE_cooking, so the record keeps its temperatures and product
    // across the shake.
    case QSIG_INIT: {
        const std::int32_t p = product();
        record_ = CookStatusRecord{};
        record_.vat = vat_;
        record_.lane = static_cast<std::uint8_t>(index_);
        record_.status = STATUS_STARTED;
        record_.product = p >= 0 ? static_cast<std::uint8_t>(p) : NO_PRODUCT;
        record_.time = cookTime_;
        return tran(&VatUiLane::LANE_cooking);
    }
    // Reached from the hold and restart states only, since LANE_cooking and LANE_cookingLow take
    // this event themselves.
    case COOK_REMAINING_SIG:
        remaining_ = static_cast<const CookCountEvent*>(e)->seconds;
        ++cookEvents_;
        return handled();
    case COOK_HOLD_REMAINING_SIG:
        remaining_ = static_cast<const CookCountEvent*>(e)->seconds;
        return handled();
    case LANE_KEY_LEFT_SIG:
    case LANE_KEY_RIGHT_SIG:
        if (eventKey(e) != cancelKey_)
            return unhandled();
        // Only asks the vat manager to cancel. The lane stays where it is until COOK_CANCELLED_SIG
        // arrives, and LANE_cooking and LANE_holding answer that differently.
        VAT_cookCancel(manager_, index_);
        return handled();
    }
    return super(&VatUiLane::LANE_active);
}

QState VatUiLane::LANE_cooking(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (vat_ == VAT_ID_LEFT)
            UIC_TRACE(" COOK time of %d LEFT  :   %d ", static_cast<int>(index_), static_cast<int>(remaining_));
        else
            UIC_TRACE(" COOK time of %d RIGHT  :  %d ", static_cast<int>(index_), static_cast<int>(remaining_));
        return handled();
    case TICK_1S_SIG:
        countCookSeconds();
        trackTemperature();
        return handled();
    case COOK_REMAINING_SIG:
        cookCounted(e, false);
        return handled();
    case COOK_SHAKE_SIG:
        return tran(&VatUiLane::LANE_shake);
    case VAT_STATUS_MELT:
    case VAT_STATUS_LOW_TEMP:
    case LANE_TEMP_LOW_SIG:
        return tran(&VatUiLane::LANE_cookingLow);
    case COOK_CANCELLED_SIG:
        cancelled();
        return tran(&VatUiLane::LANE_idle);
    }
    return super(&VatUiLane::LANE_cookRun);
}

// Differs from LANE_cooking only in the lane states it shows. As its substate it inherits the
// second tick, the shake and the cancel, so the cook runs on while the oil is too cold.
QState VatUiLane::LANE_cookingLow(QEvt const* e)
{
    switch (e->sig) {
    case COOK_REMAINING_SIG:
        cookCounted(e, true);
        return handled();
    case VAT_STATUS_READY:
    case LANE_TEMP_OK_SIG:
        return tran(&VatUiLane::LANE_cooking);
    }
    return super(&VatUiLane::LANE_cooking);
}

// Sits directly under LANE_active, so ready and low-temperature events don't move the lane during
// a shake. It ends on the start key, on the timer or on a cancelled cook.
QState VatUiLane::LANE_shake(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (vat_ == VAT_ID_LEFT)
            UIC_TRACE(" LEFT  %d :   SHAKE", static_cast<int>(index_));
        else
            UIC_TRACE(" RIGHT %d :  shake", static_cast<int>(index_));
        // The tune number is kept so that exit stops the tune that was started, even if TONE is
        // changed in the meantime.
        shakeTune_ = shake_tune(NVM_paramGetValue(TONE));
        tunes_.play(shakeTune_);
        shakeAlarmMode_ = static_cast<std::uint8_t>(NVM_paramGetValue(SHAKE_ALARM_MODE));
        shakeCountdown_ = static_cast<std::int32_t>(NVM_paramGetValue(SHAKE_TIMER));
        return handled();
    case QSIG_EXIT:
        tunes_.stop(shakeTune_);
        return handled();
    case TICK_1S_SIG: {
        countCookSeconds();
        laneStateSet(cookSeconds_ > COOK_SECONDS_SHAKE_LATE ? LANE_SHAKE : LANE_SHAKE_CANCELLABLE);
        trackTemperature();
        // A nonzero alarm mode means the shake waits for the key. The mode read on entry and the
        // present setting must both be 0 for the timer to acknowledge it.
        if (shakeAlarmMode_ != 0)
            return handled();
        // Tests the value before the decrement: a timer of 3 acknowledges on the third tick, and a
        // timer of 0 or 1 on the first.
        const std::int32_t was = shakeCountdown_--;
        if (was <= 1 && NVM_paramGetValue(SHAKE_ALARM_MODE) == 0) {
            VAT_shakeAck(manager_, index_);
            return tran(&VatUiLane::LANE_cooking);
        }
        return handled();
    }
    case LANE_KEY_LEFT_SIG:
    case LANE_KEY_RIGHT_SIG:
        if (eventKey(e) == startKey_) {
            VAT_shakeAck(manager_, index_);
            return tran(&VatUiLane::LANE_cooking);
        }
        if (eventKey(e) == cancelKey_) {
            VAT_cookCancel(manager_, index_);
            return handled();
        }
        return unhandled();
    case COOK_REMAINING_SIG:
        ++cookEvents_;
        remaining_ = static_cast<const CookCountEvent*>(e)->seconds;
        gCook_SetLaneRemainingTime(index_, remaining_);
        record_.time = remaining_;
        record_.status = STATUS_SHAKE;
        statusSend();
        return handled();
    case COOK_CANCELLED_SIG:
        cancelled();
        return tran(&VatUiLane::LANE_idle);
    }
    return super(&VatUiLane::LANE_active);
}

// The alert sounds until the state is left. The start key acknowledges the cook but doesn't leave
// the state; the manager's next event does, to the hold or to idle.
QState VatUiLane::LANE_done(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (vat_ == VAT_ID_LEFT)
            UIC_TRACE(" LEFT  %d :   cook DONE", static_cast<int>(index_));
        else
            UIC_TRACE(" RIGHT %d :  cook DONE", static_cast<int>(index_));
        laneStateSet(LANE_DONE);
        doneTune_ = done_tune(NVM_paramGetValue(TONE));
        tunes_.play(doneTune_);
        return handled();
    case QSIG_EXIT:
        tunes_.stop(doneTune_);
        return handled();
    case LANE_KEY_LEFT_SIG:
    case LANE_KEY_RIGHT_SIG:
        if (eventKey(e) != startKey_)
            return unhandled();
        // Recorded at the key press, and flagged so that the later exit through LANE_active skips
        // it.
        recordRealCookTime();
        doneRecorded_ = 1;
        record_.status = STATUS_DONE_ACK;
        record_.time = 0;
        statusSend();
        VAT_cookDoneAck(manager_, index_);
        return handled();
    case COOK_DONE_SIG:
        laneStateSet(LANE_DONE);
        return handled();
    }
    return super(&VatUiLane::LANE_active);
}

// Common part of the hold. The lane stays here, only updating the seconds left, until a
// temperature event picks LANE_holdReady or LANE_holdLow, which show the count on the button.
QState VatUiLane::LANE_holding(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        UIC_TRACE(" 1- HOLD time of %d LEFT  :   %d ", static_cast<int>(index_), static_cast<int>(remaining_));
        return handled();
    case QSIG_EXIT:
        // Time left means the hold ended early, and that is reported. Exit runs before the entry
        // of LANE_restart, where requestCook overwrites remaining_ with the new cook time.
        if (remaining_ != 0) {
            record_.time = remaining_;
            record_.status = STATUS_HOLD_LEFT;
            statusSend();
        }
        return handled();
    case COOK_CANCELLED_SIG:
        // A cancel during a hold starts the same product again, where a cancel during cooking
        // returns the lane to idle.
        return tran(&VatUiLane::LANE_restart);
    case COOK_HOLD_EXPIRED_SIG:
        // Must be cleared before the transition, or the exit step would also report the expired
        // hold as one left early.
        remaining_ = 0;
        gCook_SetLaneRemainingTime(index_, 0);
        laneStateSet(LANE_HOLD);
        return tran(&VatUiLane::LANE_holdExpired);
    case VAT_STATUS_LOW_TEMP:
    case LANE_TEMP_LOW_SIG:
        return tran(&VatUiLane::LANE_holdLow);
    case VAT_STATUS_READY:
    case LANE_TEMP_OK_SIG:
        return tran(&VatUiLane::LANE_holdReady);
    }
    return super(&VatUiLane::LANE_cookRun);
}

QState VatUiLane::LANE_holdReady(QEvt const* e)
{
    switch (e->sig) {
    case COOK_HOLD_REMAINING_SIG:
        remaining_ = static_cast<const CookCountEvent*>(e)->seconds;
        laneStateSet(LANE_HOLD);
        gCook_SetLaneRemainingTime(index_, remaining_);
        return handled();
    case LANE_KEY_LEFT_SIG:
    case LANE_KEY_RIGHT_SIG:
        // In this state the start key cancels the hold, and the resulting COOK_CANCELLED_SIG leads
        // to LANE_restart and a new cook. LANE_holdLow has no such case, so the start key can't
        // begin a new cook in oil that is too cold.
        if (eventKey(e) != startKey_)
            return unhandled();
        VAT_cookCancel(manager_, index_);
        return handled();
    }
    return super(&VatUiLane::LANE_holding);
}

QState VatUiLane::LANE_holdLow(QEvt const* e)
{
    if (e->sig == COOK_HOLD_REMAINING_SIG) {
        remaining_ = static_cast<const CookCountEvent*>(e)->seconds;
        laneStateSet(VAT_UI_lowTempAlarmArmedGet(owner_) != 0 ? LANE_HOLD_LOW_ALARM : LANE_HOLD_PREHEAT);
        gCook_SetLaneRemainingTime(index_, remaining_);
        return handled();
    }
    return super(&VatUiLane::LANE_holding);
}

QState VatUiLane::LANE_restart(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        requestCook();
        return handled();
    }
    return super(&VatUiLane::LANE_cookRun);
}

// Sounds the expired-hold tune until the manager ends the cook. Neither the start key nor the
// timer changes the state: both call VAT_holdAck, and the lane leaves on the event that follows.
QState VatUiLane::LANE_holdExpired(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        if (vat_ == VAT_ID_LEFT)
            UIC_TRACE(" LEFT  %d :   HOLD EXPIRED ", static_cast<int>(index_));
        else
            UIC_TRACE(" RIGHT %d : HOLD EXPIRED ", static_cast<int>(index_));
        holdAlarmMode_ = static_cast<std::uint8_t>(NVM_paramGetValue(HOLD_ALARM_MODE));
        holdCountdown_ = static_cast<std::int16_t>(NVM_paramGetValue(HOLD_TIMER));
        const std::int32_t p = product();
        record_.vat = vat_;
        record_.lane = static_cast<std::uint8_t>(index_);
        record_.status = STATUS_HOLD_EXPIRED;
        record_.product = p >= 0 ? static_cast<std::uint8_t>(p) : NO_PRODUCT;
        record_.time = 0;
        statusSend();
        return handled();
    }
    case QSIG_EXIT:
        if (holdTuneOn_ != 0) {
            tunes_.stop(TUNE_HOLD_EXPIRED);
            holdTuneOn_ = 0;
        }
        record_.status = STATUS_HOLD_EXPIRED_LEFT;
        record_.time = remaining_;
        statusSend();
        return handled();
    case TICK_1S_SIG: {
        laneStateSet(LANE_HOLD_EXPIRED);
        // The tune is silent while the lane is selected on the screen and comes back when it is
        // deselected. holdTuneOn_ makes play and stop happen only on a change, not on each tick.
        const bool selected = gLaneProducts_GetSelectedLane(gLaneProducts_SlotOf(index_)) != 0;
        if (!selected && holdTuneOn_ == 0) {
            tunes_.play(TUNE_HOLD_EXPIRED);
            holdTuneOn_ = 1;
        } else if (selected && holdTuneOn_ != 0) {
            tunes_.stop(TUNE_HOLD_EXPIRED);
            holdTuneOn_ = 0;
        }
        // Mode 0 lets the timer acknowledge the hold: with a timer of 3 the count goes 2, 1, 0 and
        // VAT_holdAck is called on the third tick. Other modes wait for the key.
        if (holdAlarmMode_ == 0) {
            holdCountdown_ = static_cast<std::int16_t>(holdCountdown_ - 1);
            if (holdCountdown_ == 0)
                VAT_holdAck(manager_, index_);
        }
        return handled();
    }
    case LANE_KEY_LEFT_SIG:
    case LANE_KEY_RIGHT_SIG:
        if (eventKey(e) != startKey_)
            return unhandled();
        VAT_holdAck(manager_, index_);
        return handled();
    case VAT_STATUS_FILTER:
        return tran(&VatUiLane::LANE_holdExpiredFilter);
    }
    return super(&VatUiLane::LANE_active);
}

// Marks that the vat went to filtering with an expired hold open. Being a substate, it keeps the
// tune, the timer and the start key of LANE_holdExpired working, and the cooking status leads
// back.
QState VatUiLane::LANE_holdExpiredFilter(QEvt const* e)
{
    if (e->sig == VAT_STATUS_COOKING)
        return tran(&VatUiLane::LANE_holdExpired);
    return super(&VatUiLane::LANE_holdExpired);
}
