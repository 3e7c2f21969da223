// The heating-control board's status decoding: what a status read, an input
// read and the one-second tick turn into events and side effects.

#include "control/boards/sib_board.h"
#include "control/boards/board_temperature.h"
#include "control/vat/vat_manager.h"

#include "gui/gui.h"
#include "gui/wm.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_products.h"
#include "ui/gui_app.h"

namespace {

// Tenths of a degree F, compared with a strict greater-than, so the flag sets from 300.0 degrees
// on.
constexpr std::uint16_t HOT_REACHED_ABOVE = 2999;
// Status decodes from setting the restart flag to posting the failure, the decode that set it
// included.
constexpr std::uint8_t RESTART_READS = 5;
// The counter climbs from 0 to 30 before a fault is published, so a fault must stand for 30 ticks
// and goes out on the 31st.
constexpr std::uint8_t TOP_OFF_DEBOUNCE = 29;
constexpr std::uint8_t ATO_TYPE_SILENT = 1;

// Lane taps: only layouts without bits 1 and 3..7 (layouts 0, 1, 4 and 5),
// and lane 6 not with layout 4.
constexpr std::uint32_t TAP_LAYOUT_EXCLUDED = 0xFA;
constexpr std::uint32_t LAYOUT_NO_LANE_6 = 4;
constexpr int LANE_6 = 6;
constexpr int TAP_INSET = 20;
constexpr std::uint8_t TAP_PRESSED = 0x20;
constexpr int TAP_HOLD_MS = 100;

constexpr std::uint32_t bit(std::uint16_t n) { return 1u << n; }

// A rising error bit and what it publishes. Ignition lockout only on gas.
struct ErrorRise {
    // A mask, not a bit number; it is tested directly against the rising bits.
    std::uint16_t bit;
    QSignal sig;
    const char* trace;  // nullptr: none
    bool gas_only;
};
// Walked from top to bottom, so several errors rising in one read are published in this order.
constexpr ErrorRise kErrorRises[] = {
    {sib::ERR_IGNITION_LOCKOUT, SIB_STATUS_IGNITION_LOCKOUT, "SIB-----E28 Ignition Lock out", true},
    {sib::ERR_BLOWER_FAIL, SIB_STATUS_BLOWER_FAIL, "SIB-----E25 Blower Fail", false},
    {sib::ERR_PROBE_FAIL, SIB_STATUS_PROBE_FAIL, "SIB-----E13 Temperature Probe Fail", false},
    {sib::ERR_NOT_HEATING, SIB_STATUS_NOT_HEATING, "SIB-----E62 Temperature not raising", false},
    {sib::ERR_BLOWER_CFG_FAIL, SIB_STATUS_BLOWER_CFG_FAIL, "SIB-----Blower CFG fail", false},
    {sib::ERR_HEATING_FAIL, SIB_STATUS_HEATING_FAIL, nullptr, false},
};

}  // namespace

void SibBoard::publish(QSignal sig) { QF_publish_(qf::new_event<SibStatusEvent>(sig, std::uint32_t{vat_})); }

void SibBoard::publishValue(QSignal sig, std::uint32_t value)
{
    auto* e = qf::new_event<SibValueEvent>(sig);
    e->vat = vat_;
    e->value = value;
    QF_publish_(e);
}

void SibBoard::statusDecode()
{
    // The order matters: this stores the new word in lastStatus_, which blowerSwitchCheck then
    // reads back through lastStatusGet.
    statusWordDecode();
    errorWordDecode();
    blowerSwitchCheck();
    // In demo mode the getters put the faked temperatures into the image.
    const std::uint16_t temperature = SIB_actualTempGet(this);
    // The probe value is widened before the shift, because a 16-bit value would be promoted to
    // signed int. With 3500 and 3400 the event carries 3400 * 65536 + 3500 = 222825900.
    publishValue(SIB_STATUS_TEMPERATURE, temperature | std::uint32_t{SIB_probeTempGet(this)} << 16);
    // A latch: cooling down or switching the vat off does not reset it here; hotReachedClear does.
    if (SIB_services().vat_state(vat_) != VAT_STATE_OFF && board_temp_tenths(temperature) > HOT_REACHED_ABOVE)
        hotReached_[vat_].store(1);
    restartCheck();
    board_version_store(*this, sib::IN_VERSION, sib::VERSION_WORDS, SIB_VERSION_BASE);
}

// Works on the difference to the last decoded word. With last 0x0001 and now 0x0011, changed is
// 0x0010, so only the drain event goes out. After lastStatus_ is zeroed, every set bit counts as
// changed.
void SibBoard::statusWordDecode()
{
    const std::uint16_t w = image_[sib::IN_STATUS_WORD].load();
    const std::uint16_t last = lastStatus_.load();
    if (w == last)
        return;
    const std::uint16_t changed = w ^ last;
    if ((changed & sib::ST_HEAT_RELAY) != 0) {
        // In demo mode the relay is reported off whatever the board says, so a change of the bit
        // then removes the indicator.
        const std::uint32_t on = getDemoMode() == 0 && (w & sib::ST_HEAT_RELAY) != 0 ? 1 : 0;
        publishValue(SIB_STATUS_HEAT_RELAY, on);
        if (on != 0) {
            UIC_TRACE("SIB-----HEAT RELAY ON");
            SIB_services().heat_indicator_show(vat_);
        } else {
            UIC_TRACE("SIB-----HEAT RELAY OFF");
            SIB_services().heat_indicator_remove(vat_);
        }
    }
    if ((changed & sib::ST_DRAIN_OPEN) != 0) {
        UIC_TRACE("SIB-----DRAIN VALVE OPEN");
        publishValue(SIB_STATUS_DRAIN, (w & sib::ST_DRAIN_OPEN) != 0 ? 1 : 0);
    }
    // Masking with the new word leaves rising edges only; the bit falling publishes nothing.
    if ((changed & w & sib::ST_RATE_OF_RISE) != 0)
        publish(SIB_STATUS_RATE_OF_RISE);
    // The three bits are decoded as one state, so a change in any of them gives exactly one event.
    // Bit 2 counts only when alone, and unconfigured outranks bit 3: 0x04 gives BIT2, 0x0C gives
    // BIT3, and 0x84 or 0x88 gives UNCONFIGURED.
    if ((changed & sib::ST_STATE_BITS) != 0) {
        const std::uint16_t state = w & sib::ST_STATE_BITS;
        if (state == 0) {
            publish(SIB_STATE_NONE);
        } else if (state == sib::ST_STATE_BIT2) {
            publish(SIB_STATE_BIT2);
        } else if ((state & sib::ST_UNCONFIGURED) != 0) {
            UIC_TRACE("SIB----- E19 UNCONFIGURED");
            publish(SIB_STATE_UNCONFIGURED);
        } else {
            publish(SIB_STATE_BIT3);
        }
    }
    lastStatus_.store(w);
}

void SibBoard::errorWordDecode()
{
    const std::uint16_t last = lastError_.load();
    // A configuration write forgets the last word so that standing errors are
    // reported afresh; a high limit 1 that cleared before the next read must
    // still be reported cleared.
    const std::uint16_t now = image_[sib::IN_ERROR_WORD].load();
    // An unchanged word still goes on when high limit 1 is clear but its latch is set. Example:
    // the limit was reported, the last word was zeroed, and the next read is 0; both words are 0,
    // yet the cleared event is still owed.
    if (now == last && ((now & sib::ERR_HOT_HI_1) != 0 || hotHigh1_[vat_].load() == 0))
        return;
    // Demo mode hides the board's errors.
    if (getDemoMode() != 0)
        image_[sib::IN_ERROR_WORD].store(0);
    const std::uint16_t e = image_[sib::IN_ERROR_WORD].load();
    // Bits set now and not before. Apart from high limit 1, a falling bit publishes nothing.
    const std::uint16_t rose = e & static_cast<std::uint16_t>(~last);
    if ((rose & sib::ERR_HOT_HI_3) != 0) {
        UIC_TRACE("SIB-----HOT HI 3");
        publish(SIB_STATUS_HOT_HI_3);
    }
    if ((rose & sib::ERR_HOT_HI_2) != 0) {
        UIC_TRACE("SIB-----E17 HOT HI 2");
        publish(SIB_STATUS_HOT_HI_2);
    }
    if ((rose & sib::ERR_HOT_HI_1) != 0) {
        hotHigh1_[vat_].store(1);
        UIC_TRACE("SIB-----E16 HOT HI 1");
        // The latch, not the last word, decides whether a clear is owed, so it survives the last
        // word being zeroed and each reported high limit is cleared once.
        publish(SIB_STATUS_HOT_HI_1);
    } else if ((e & sib::ERR_HOT_HI_1) == 0 && hotHigh1_[vat_].load() != 0) {
        hotHigh1_[vat_].store(0);
        UIC_TRACE("SIB-----E16 HOT HI 1 cleared");
        publish(SIB_STATUS_HOT_HI_1_CLEARED);
    }
    for (const auto& r : kErrorRises) {
        if ((rose & r.bit) == 0)
            continue;
        // The skipped bit is still stored in lastError_ below, so it is not looked at again until
        // it falls and rises or the last word is zeroed.
        if (r.gas_only && NVM_paramGetValue(ENERGY_TYPE) != ENERGY_GAS)
            continue;
        if (r.trace != nullptr)
            UIC_TRACE("%s", r.trace);
        publish(r.sig);
    }
    // Stores the word after demo masking. An error hidden in demo mode is remembered as 0 and
    // counts as rising in the first read after demo mode ends that still has it set.
    lastError_.store(e);
}

// The blower runs without its switch closing: on a one-vat fryer the vat-1
// board's words decide, on a split fryer any enabled board's.
void SibBoard::blowerSwitchCheck()
{
    bool fault = false;
    if (NVM_paramGetValue(VAT_LIB_SIZE) == 0) {
        const SibBoard* right = vat_ == VAT_ID_RIGHT ? this : SibBoard::find(VAT_ID_RIGHT);
        // A board that is not being polled keeps an old status word, which must not decide
        // anything.
        if (right != nullptr && right->enabledGet() != 0) {
            const std::uint16_t w = right->lastStatusGet();
            fault = (w & sib::ST_BLOWER_ON) != 0 && (w & sib::ST_BLOWER_SWITCH) == 0;
        }
    } else {
        bool blower_on = false;
        bool switch_closed = false;
        for (std::uint8_t v : {VAT_ID_LEFT, VAT_ID_RIGHT}) {
            const SibBoard* board = v == vat_ ? this : SibBoard::find(v);
            if (board == nullptr || board->enabledGet() == 0)
                continue;
            // The other board's word comes from its own last decode, so the two words can be from
            // different moments.
            const std::uint16_t w = board->lastStatusGet();
            blower_on = blower_on || (w & sib::ST_BLOWER_ON) != 0;
            switch_closed = switch_closed || (w & sib::ST_BLOWER_SWITCH) != 0;
        }
        // The bits are pooled over both boards: blower on from one (0x0100) and switch closed from
        // the other (0x0020) is no fault.
        fault = blower_on && !switch_closed;
    }
    // A single good decode restarts the full count, so only an unbroken run of faulty ones is
    // reported.
    if (!fault) {
        blowerCountdown_ = SIB_BLOWER_COUNTDOWN;
        return;
    }
    if (blowerCountdown_ > 0)
        --blowerCountdown_;
    // From 32 the count reaches 0 on the 32nd faulty decode in a row. It then stays at 0, so the
    // event is published again on each further faulty decode.
    if (blowerCountdown_ == 0) {
        UIC_TRACE("SIB-----E27 Blower switch fail");
        publish(SIB_STATUS_BLOWER_SWITCH_FAIL);
    }
}

// A board that lost its configuration echoes something else in register 16:
// configure it again; a vat that was off when it restarted is failed after
// a few more reads.
void SibBoard::restartCheck()
{
    const SibServices& sv = SIB_services();
    if (image_[sib::IN_CONFIG_ECHO].load() != SIB_expectedEcho()) {
        UIC_TRACE("SIB board is restarted");
        // Only posts a request to this same object, so the write happens after this decode has
        // returned. The object is its own requester.
        SIB_configWrite(this, this);
        UIC_TRACE("%s", vat_ == VAT_ID_RIGHT ? "sent config command right" : "sent config command left");
        const std::uint8_t state = sv.vat_state(vat_);
        if (state != VAT_STATE_OFF && state != VAT_STATE_FILTER)
            sv.switch_vat_off(vat_);
        if (sv.vat_off_flag(vat_) == 1) {
            restartError_ = 1;
            UIC_TRACE("%s", vat_ == VAT_ID_RIGHT ? "error flag set right" : "error flag set Left");
        }
    }
    // Stands outside the echo test on purpose of the count: once the flag is set, later decodes
    // keep counting even if the echo is right again.
    if (restartError_ == 1) {
        // The decode that sets the flag takes the counter from 0 to 1, the fourth takes it to 4,
        // and the fifth finds 4 + 1 >= 5 and posts.
        if (restartCounter_ + 1 >= RESTART_READS) {
            restartError_ = 0;
            restartCounter_ = 0;
            // Static because the queue holds only a pointer to it until it is handled; pool number
            // 0 tells the framework not to recycle it.
            static constexpr QEvt kCommFail{SIB_COMM_FAIL_SIG, 0, 0};
            QACTIVE_POST(this, &kCommFail);
            UIC_TRACE("sent communication fail error ");
        } else {
            ++restartCounter_;
        }
    }
}

void SibBoard::inputDecode()
{
    // Input n ends up as bit n: input 17 is bit 1 of the third byte, 0x020000 in the joined word.
    const std::uint32_t c = std::uint32_t{inputs_[2].load()} << 16 | std::uint32_t{inputs_[1].load()} << 8 |
                            inputs_[0].load();
    const std::uint32_t last = lastInputs_.load();
    if (c != last) {
        const std::uint32_t changed = c ^ last;
        if ((changed & bit(sib::INPUT_12)) != 0)
            publishValue(SIB_STATUS_INPUT_12, (c & bit(sib::INPUT_12)) != 0 ? 1 : 0);
        const std::uint32_t layout = NVM_paramGetValue(LANE_ASSIGNMENT);
        if (NVM_paramGetValue(VAT_LIB_SIZE) == 0 && (layout & TAP_LAYOUT_EXCLUDED) == 0 &&
            SIB_services().home_screen_shown() != 0 &&
            (changed & (bit(sib::INPUT_LANE_0) | bit(sib::INPUT_LANE_6))) != 0) {
            // A pressed button reads 0.
            if ((c & bit(sib::INPUT_LANE_0)) == 0)
                laneTap(COOK_LANE_TIMER_ID_BASE, LANE_PRODUCT_BUTTON_ID_BASE);
            if ((c & bit(sib::INPUT_LANE_6)) == 0 && layout != LAYOUT_NO_LANE_6)
                laneTap(COOK_LANE_TIMER_ID_BASE + LANE_6, LANE_PRODUCT_BUTTON_ID_BASE + LANE_6);
        }
        // Stored even when no tap was allowed, so a press made while the home screen was hidden is
        // not replayed when it returns.
        lastInputs_.store(c);
    }
    // Runs on every input read, changed or not. An answer alone is not enough: the mark stays
    // until the register image also shows the configured echo.
    if (image_[sib::IN_CONFIG_ECHO].load() == SIB_expectedEcho())
        commFail_[vat_].store(0);
}

// A press and release near the lane's lower right corner, as the touch
// panel would give them.
void SibBoard::laneTap(int timer_id, int button_id)
{
    const SibServices& sv = SIB_services();
    int target = sv.lane_timer_widget(timer_id);
    // Only a negative result falls back to the product button; 0 from either lookup counts as no
    // widget.
    if (target < 0)
        target = sv.lane_button(button_id);
    if (target <= 0) {
        UIC_TRACE("no lane widget %d", timer_id);
        return;
    }
    GUI_RECT r{};
    WM_GetWindowRect(target, &r);
    GUI_PID_STATE s{};
    s.x = r.x1 - TAP_INSET;
    s.y = r.y1 - TAP_INSET;
    s.Pressed = TAP_PRESSED;
    GUI_PID_StoreState(&s);
    sv.tap_wait(TAP_HOLD_MS);
    // The position is left as it was, so the release lands on the same point as the press.
    s.Pressed = 0;
    GUI_PID_StoreState(&s);
}

// Counts ticks with a standing fault, publishes it once, and publishes 0 when it ends. Demo mode
// returns early and leaves the count as it is.
void SibBoard::topOffTick()
{
    if (getDemoMode() != 0)
        return;
    const std::uint16_t v = image_[sib::IN_TOP_OFF_FAULT].load();
    const bool silent = NVM_paramGetValue(ATO_TYPE) == ATO_TYPE_SILENT;
    if (v != 0) {
        if (topOffCounter_.load() <= TOP_OFF_DEBOUNCE) {
            topOffReported_.store(0);
            topOffCounter_.store(static_cast<std::uint8_t>(topOffCounter_.load() + 1));
        } else if (topOffReported_.load() == 0) {
            if (!silent)
                publishValue(SIB_STATUS_ATO_PROBE, v);
            // Set for the silent type too, which ends the counting without an event.
            topOffReported_.store(1);
        }
        return;
    }
    // A fault that ended before it was reported leaves no event, so a 0 is not sent for something
    // nobody was told of.
    if (topOffReported_.load() != 0 && !silent)
        publishValue(SIB_STATUS_ATO_PROBE, 0);
    topOffCounter_.store(0);
    topOffReported_.store(0);
}
