/*
 * Runs one cook in a slot of a vat, from the start through countdown, shake alerts and done to an
 * optional hold of the product. COOK_START_SIG copies the request into params_, one-second ticks
 * then drive the states, and progress goes to the owning Vat as posted events. COOK_active
 * encloses the states other than COOK_stopped, so the stops they share and the count of cancelled
 * cooks sit in one place. COOK_stretchGet slows or speeds the countdown by the oil temperature.
 * setup() must run first, since it sets the owner and starts the machine.
 */
#include "control/vat/cook_slots.h"

#include "can/can_send.h"
#include "control/vat/cook_stats.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_manager_internal.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/hold_timers.h"
#include "screens/cook/lanes/lane_products.h"

#include <algorithm>
#include <limits>

using namespace vat_internal;

namespace {

constexpr int LOC_SHAKE_AFTER_END = 10;
constexpr int LOC_REMAINING_RANGE = 11;
constexpr int LOC_HOLD_RANGE = 12;

constexpr std::int32_t HUNDREDTHS = 100;
constexpr std::int32_t NO_SHAKE = std::numeric_limits<std::int32_t>::max();
constexpr std::uint8_t START_DELAY_BASKET_LIFT = 8;
constexpr std::uint8_t START_DELAY = 1;
// In hundredths of a second: 6553499 / 100 gives 65534 whole seconds, which still fits the 16-bit
// count sent to the owner.
constexpr std::int32_t REMAINING_MAX = 6553499;
constexpr std::int32_t HOLD_MAX = 65534;
constexpr std::uint8_t COOK_STATUS_HOLDING = 6;

// Stretch: the oil's distance from the set point counts up to 24 degrees
// below and 25 above; a corrupt flex above the product's largest would
// overflow the sum, so it is held there.
constexpr int STRETCH_COLD_LIMIT = 24;
constexpr int STRETCH_HOT_LIMIT = -25;
constexpr std::uint8_t FLEX_MAX = 9;
constexpr float STRETCH_DIVISOR = 29.0F;
constexpr std::uint32_t STRETCH_BASE = 983;
constexpr std::uint32_t STRETCH_COLD_MAX = 1966;
constexpr std::uint32_t STRETCH_HOT_OFFSET_MAX = 491;
constexpr std::uint32_t STRETCH_HOT_MIN = 492;
constexpr int ROUND_UP_TENTHS = 6;

}  // namespace

// Gives the hundredths of a second to put back on a tick: positive for oil below the set point,
// which lengthens the cook, negative for oil above it, which shortens the cook. The size follows
// the square of flex times distance. The result stays between -99 and 50, so a counting tick still
// takes off at least 50 hundredths and the cook comes to an end.
std::int32_t COOK_stretchGet(std::uint16_t temperature, std::uint16_t set_point, std::uint8_t flex)
{
    const std::int32_t tenths = board_temp_tenths(temperature);
    int whole = tenths / BOARD_TEMP_TENTHS_PER_DEGREE;
    // Rounds up only from six tenths: 3456 tenths become 346 degrees, but 3455 become 345.
    if (tenths % BOARD_TEMP_TENTHS_PER_DEGREE >= ROUND_UP_TENTHS)
        ++whole;
    int error = static_cast<std::int16_t>(set_point - whole);
    const int f = std::min(flex, FLEX_MAX);
    const int distance = error >= 0 ? std::min(error, STRETCH_COLD_LIMIT) : -std::max(error, STRETCH_HOT_LIMIT);
    // distance is not negative here, at most 24 for cold oil and 25 for hot. With flex held to 9,
    // x reaches 225 at most and the offset 1745, which fits 16 bits.
    const int x = f * distance;
    const auto offset = static_cast<std::uint16_t>(static_cast<float>(x * x) / STRETCH_DIVISOR);
    // With flex 5 and oil 10 degrees too cold, x is 50, offset 86 and a 1069; 100 * 983 / 1069
    // truncates to 91, so the stretch is 9. At 10 degrees too hot, a is 897 and the stretch is -9.
    std::uint32_t a = 0;
    if (error >= 0)
        a = offset <= STRETCH_BASE ? STRETCH_BASE + offset : STRETCH_COLD_MAX;
    else
        a = offset <= STRETCH_HOT_OFFSET_MAX ? STRETCH_BASE - offset : STRETCH_HOT_MIN;
    const float ratio = static_cast<float>(a) / static_cast<float>(STRETCH_BASE);
    const float inverse = 1.0F / ratio;
    const float scaled = static_cast<float>(HUNDREDTHS) * inverse;
    const std::int32_t stretch = HUNDREDTHS - static_cast<std::int32_t>(scaled);
    UIC_TRACE("\nKT1800 TemperatureError  = %d stretchTime = %d", error, static_cast<int>(stretch));
    return stretch;
}

void CookSlot::setup(Vat* owner, std::uint8_t vat, std::uint32_t index)
{
    owner_ = owner;
    vat_ = vat;
    index_ = index;
    init();
}

void CookSlot::send(QSignal sig) { QACTIVE_POST(owner_, qf::new_event<CookSlotEvent>(sig, index_)); }

void CookSlot::sendCount(QSignal sig, std::uint16_t seconds, std::uint8_t start_delay)
{
    QACTIVE_POST(owner_, qf::new_event<CookCountEvent>(sig, index_, seconds, start_delay));
}

// Counts a slot in any state but COOK_stopped, so another slot still cooking the product matches
// as well as one holding it.
bool CookSlot::productHeldElsewhere() const
{
    for (std::uint32_t i = 0; i < COOK_SLOT_COUNT; ++i) {
        const CookSlot& other = owner_->slot(i);
        if (i != index_ && !other.idle() && other.productId() == params_.productId)
            return true;
    }
    return false;
}

QState CookSlot::initial(QEvt const*) { return tran(&CookSlot::COOK_stopped); }

QState CookSlot::COOK_stopped(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        idle_.store(1);
        return handled();
    case QSIG_EXIT:
        idle_.store(0);
        return handled();
    case COOK_START_SIG:
        params_ = static_cast<const CookStartEvent*>(e)->request;
        // This only reports; the cook starts all the same.
        if (params_.firstShake >= params_.cookTimeSec)
            qf::assert_report_id("COOK_stopped", LOC_SHAKE_AFTER_END, static_cast<int>(index_));
        return tran(&CookSlot::COOK_cooking);
    }
    return super(&CookSlot::top);
}

QState CookSlot::COOK_active(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        send(COOK_ACTIVE_SIG);
        return handled();
    case QSIG_EXIT:
        send(COOK_INACTIVE_SIG);
        active_.store(0);
        // completed_ is set on entry to COOK_done, so leaving before that counts as a cancelled
        // cook, whether by COOK_CANCEL_SIG or by one of the vat signals below.
        if (completed_ == 0)
            COOK_statsCookCancelled();
        completed_ = 0;
        return handled();
    case COOK_CANCEL_SIG:
        // Posted before the transition, so the owner gets COOK_CANCELLED_SIG ahead of the
        // COOK_INACTIVE_SIG from the exit. The stops below post only the latter.
        send(COOK_CANCELLED_SIG);
        return tran(&CookSlot::COOK_stopped);
    case VAT_OFF_REQ_SIG:
    case VAT_STEP_TIMEOUT_SIG:
    case FIB_VAT_REQ_SIG:
    case VAT_FILTER_MODE_ENTER_SIG:
        return tran(&CookSlot::COOK_stopped);
    }
    return super(&CookSlot::top);
}

QState CookSlot::COOK_cooking(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        timeRemainingSec100_ = params_.cookTimeSec * HUNDREDTHS;
        startDelay_ = NVM_paramGetValue(BASKET_LIFT) == 1 ? START_DELAY_BASKET_LIFT : START_DELAY;
        firstShakeCountdown_ = params_.firstShake != 0 ? params_.firstShake : NO_SHAKE;
        // A second shake counts only together with a first, since its time runs from the end of
        // the first. NO_SHAKE keeps an unused countdown away from 0, the value that triggers an
        // alert.
        secondShakeCountdown_ =
            params_.firstShake != 0 && params_.secondShake != 0 ? params_.secondShake : NO_SHAKE;
        active_.store(1);
        firstShakeAlerted_ = 0;
        secondShakeAlerted_ = 0;
        COOK_statsCookStarted();
        return handled();
    case TICK_1S_SIG:
        return cookingTick();
    case COOK_SHAKE_ACK_SIG:
        if (params_.firstShake != 0 && firstShakeCountdown_ == 0)
            firstShakeAlerted_ = 1;
        if (params_.secondShake != 0 && secondShakeCountdown_ == 0)
            secondShakeAlerted_ = 1;
        return handled();
    }
    return super(&CookSlot::COOK_active);
}

QState CookSlot::cookingTick()
{
    // The delay ticks leave the cook time and shake countdowns alone but still report the
    // remaining time. A 10 s cook without flex and with a delay of 1 reports 10 on its first tick,
    // then 9, and is done on tick 11.
    if (startDelay_ != 0) {
        --startDelay_;
    } else {
        timeRemainingSec100_ -= HUNDREDTHS;
        if (params_.firstShake != 0) {
            // The second countdown starts on the tick on which the first ends.
            const bool first_was_running = firstShakeCountdown_ > 0;
            if (first_was_running)
                --firstShakeCountdown_;
            // With shakes of 30 and 20, the thirtieth counting tick brings the first to 0 and the
            // second to 19, so the second is due on counting tick 49. Shake countdowns move by
            // whole ticks and take no part in the stretch.
            const bool second_runs = !first_was_running || firstShakeCountdown_ == 0;
            if (second_runs && params_.secondShake != 0 && secondShakeCountdown_ > 0)
                --secondShakeCountdown_;
        }
        if (params_.flex != 0)
            timeRemainingSec100_ +=
                COOK_stretchGet(SIB_actualTempGet(owner_->board()), params_.setPoint, params_.flex);
    }
    // Less than one full second left ends the cook, so a remaining time of 0 is not sent; the
    // owner gets COOK_DONE_SIG instead.
    if (timeRemainingSec100_ < HUNDREDTHS) {
        send(COOK_DONE_SIG);
        active_.store(0);
        return tran(&CookSlot::COOK_done);
    }
    if (timeRemainingSec100_ > REMAINING_MAX)
        qf::assert_report_id("COOK_cooking", LOC_REMAINING_RANGE, static_cast<int>(index_));
    sendCount(COOK_REMAINING_SIG, static_cast<std::uint16_t>(timeRemainingSec100_ / HUNDREDTHS), startDelay_);
    shakeCheck();
    return handled();
}

// Posts the shake alerts that are due. With SHAKE_ALARM_MODE at 0 the alerted flag is set at once
// and an alert goes out a single time; otherwise the flag waits for COOK_SHAKE_ACK_SIG and the
// alert repeats on each tick. The local first_alerted lets the second alert follow in the same
// call even while the first is unacknowledged.
void CookSlot::shakeCheck()
{
    const bool repeat = NVM_paramGetValue(SHAKE_ALARM_MODE) != 0;
    bool first_alerted = firstShakeAlerted_ != 0;
    if (params_.firstShake != 0 && firstShakeCountdown_ == 0 && !first_alerted) {
        send(COOK_SHAKE_SIG);
        if (!repeat)
            firstShakeAlerted_ = 1;
        first_alerted = true;
    }
    if (first_alerted && params_.secondShake != 0 && secondShakeCountdown_ == 0 && secondShakeAlerted_ == 0) {
        send(COOK_SHAKE_SIG);
        if (!repeat)
            secondShakeAlerted_ = 1;
    }
}

QState CookSlot::COOK_done(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        COOK_statsCookDone(static_cast<std::uint8_t>(vat_), index_, params_.productId);
        completed_ = 1;
        return handled();
    case QSIG_EXIT:
        active_.store(0);
        // Placed in the exit, so it is stored however the state is left, by acknowledgement,
        // cancel or vat off.
        NVM_paramSetValue(COOK_FINISHED_SINCE_FILTER, 1);
        return handled();
    case TICK_1S_SIG:
        send(COOK_DONE_SIG);
        return handled();
    case COOK_DONE_ACK_SIG: {
        // Without a hold time, or with the product already in another busy slot, the
        // acknowledgement frees this slot and no status record goes out.
        if (params_.holdTime == 0 || productHeldElsewhere())
            return tran(&CookSlot::COOK_stopped);
        CookStatusRecord record;
        record.vat = vat_;
        record.lane = static_cast<std::uint8_t>(index_);
        record.status = COOK_STATUS_HOLDING;
        record.product = params_.productId;
        record.time = params_.holdTime;
        const std::uint32_t layout = gLaneProducts_GetLaneLayout();
        // In these two layouts the hold timers take over the record and the slot is free for
        // another cook at once. In the others the slot counts the hold itself and stays busy until
        // it ends.
        if (layout == LANE_LAYOUT_HOLD_TIMERS_A || layout == LANE_LAYOUT_HOLD_TIMERS_B) {
            gHoldTimers_HandleEvent(&record);
            return tran(&CookSlot::COOK_stopped);
        }
        CAN_Send_Cook_Status(&record);
        return tran(&CookSlot::COOK_holding);
    }
    }
    return super(&CookSlot::COOK_active);
}

QState CookSlot::COOK_holding(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        send(COOK_HOLD_START_SIG);
        holdCountdown_.store(params_.holdTime);
        return handled();
    case TICK_1S_SIG: {
        // The decrement comes before the test: a hold time of 3 reports 2, then 1, and expires on
        // the third tick.
        const std::int32_t left = holdCountdown_.load() - 1;
        holdCountdown_.store(left);
        if (left <= 0) {
            send(COOK_HOLD_EXPIRED_SIG);
            return tran(&CookSlot::COOK_holdExpired);
        }
        if (left > HOLD_MAX)
            qf::assert_report_id("COOK_holding", LOC_HOLD_RANGE, static_cast<int>(index_));
        sendCount(COOK_HOLD_REMAINING_SIG, static_cast<std::uint16_t>(left), 0);
        return handled();
    }
    case GUI_COOK_REQUEST_SIG:
        // While the lane still shows the held product the request passes to COOK_active, which has
        // no case for it, and the hold goes on. A different product in the lane ends the hold.
        if (gCook_GetLaneProduct(static_cast<int>(index_)) == params_.productId)
            return unhandled();
        return tran(&CookSlot::COOK_stopped);
    case COOK_HOLD_STOP_SIG:
        send(COOK_HOLD_STOPPED_SIG);
        return tran(&CookSlot::COOK_stopped);
    }
    return super(&CookSlot::COOK_active);
}

QState CookSlot::COOK_holdExpired(QEvt const* e)
{
    switch (e->sig) {
    // COOK_holding posted the first expiry before it came here; this repeats it every second until
    // an acknowledgement, a changed lane product or a stop handled by COOK_active.
    case TICK_1S_SIG:
        send(COOK_HOLD_EXPIRED_SIG);
        return handled();
    case GUI_COOK_REQUEST_SIG:
        if (gCook_GetLaneProduct(static_cast<int>(index_)) == params_.productId)
            return unhandled();
        return tran(&CookSlot::COOK_stopped);
    case COOK_HOLD_ACK_SIG:
        return tran(&CookSlot::COOK_stopped);
    }
    return super(&CookSlot::COOK_active);
}
