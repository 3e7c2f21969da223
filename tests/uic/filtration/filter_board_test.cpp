// The filter-board object in the deterministic framework, its world recorded
// and its CAN frames captured: the start-up (the duplicate window, the poll
// and its repeats, the board found, not found, another board with this
// number), the AIF run with its checks and its end, the top-off run (refused,
// unanswered, accepted, its return valve, its pump periods, a board reset,
// the clock set back, the hour and day roll-over) and the dispose-valve
// messages.

#include "can/can_signals.h"
#include "can/fib_messages.h"
#include "control/boards/board_signals.h"
#include "filtration/devices/filter_board.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filtration_signals.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/platform_signals.h"
#include "qf/qf_test.h"
#include "signal_events.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Vat numbers, used both as index into the two-element arrays of World and as the vat argument of
// the services. A third value, 2, is what the active-vat getters give when no top-off is running.
constexpr std::uint8_t L = 0;
constexpr std::uint8_t R = 1;
constexpr unsigned SECOND = 100;  // ticks

// CAN ids the object sends.
constexpr std::uint32_t ID_SYSTEM_CONFIG = 0x01;  // node 0
// Four data bytes. In the top-off tests the second byte is 2 for the reservation and 10 for what
// follows it; the third byte is then 1 for the start, 2 for the end and 0 after an unanswered
// request. The left vat of a split fryer adds 0x40 to the first byte, so 0x01 becomes 0x41.
constexpr std::uint32_t ID_FILTER_REQUEST = 0x25;
constexpr std::uint32_t ID_VERSION_REQUEST = 0x2A;
constexpr std::uint32_t ID_DUPLICATE = 0x42;
constexpr std::uint32_t ID_OIP_SEQUENCE = 0x45;
constexpr std::uint32_t ID_RESET = 0x109;
constexpr std::uint32_t ID_OQS_SETTINGS = 0x14F;
constexpr std::uint32_t ID_DEMO = 0x151;
constexpr std::uint32_t ID_FILTER_TIMES = 0x167;
constexpr std::uint32_t ID_FILTER_TIMES_2 = 0x1A0;
constexpr std::uint32_t ID_SINCE_TOP_OFF = 0x341;

constexpr ParamId AIF_PROMPT_TIME = AUTO_FILTER_PROMPT_TIME;
// The two "last" counters receive the running hour and day counters (237 and 238) when a top-off
// ends in another hour or on another day than the one stored in 240 and 241.
constexpr ParamId ATO_LAST_HOUR_SECONDS = 234;
constexpr ParamId ATO_LAST_DAY_SECONDS = 235;
constexpr ParamId ATO_HOUR_SECONDS = 237;
constexpr ParamId ATO_DAY_SECONDS = 238;
constexpr ParamId ATO_DISPOSE_SECONDS = 239;
constexpr ParamId ATO_LAST_HOUR = 240;
constexpr ParamId ATO_LAST_DAY = 241;
// Goes to 1 when the 1800-second rule asks for a filtration; a request by the quick-filter rule
// leaves it at 0.
constexpr ParamId ATO_FILTER_NO = 745;

// The clock as a date and time that a test moves by seconds.
struct HandClock {
    RtcTimeDate t{0, 0, 12, 14, 3, 24, 5};  // 14 March 2024, 12:00:00

    void set(std::uint8_t day, std::uint8_t hour, std::uint8_t minute, std::uint8_t second)
    {
        t.day = day;
        t.hour = hour;
        t.minute = minute;
        t.second = second;
    }
    // Counts one second at a time, and each continue stops the carry at the first unit that has
    // not overflowed. From 12:00:00, advance(1801) gives 12:30:01.
    void advance(unsigned seconds)
    {
        for (unsigned i = 0; i < seconds; ++i) {
            if (++t.second < 60)
                continue;
            t.second = 0;
            if (++t.minute < 60)
                continue;
            t.minute = 0;
            if (++t.hour < 24)
                continue;
            t.hour = 0;
            // The last day of the month is still valid, hence <=: 31 March stays, and only a count
            // of 32 carries into day 1 of the next month.
            if (++t.day <= rtc_month_length(t.month, t.year))
                continue;
            t.day = 1;
            // The remainder takes December to January: 12 % 12 + 1 is 1, while 3 % 12 + 1 is 4.
            t.month = static_cast<std::uint8_t>(t.month % 12 + 1);
        }
    }
    std::int64_t seconds() const { return rtc_seconds_since_2000(t); }
};

// Everything the faked services answer from, plus the log of what the object asked of them. The
// defaults describe a fryer at rest on which an evaluation finds nothing to do, so a test changes
// only the field that matters to it.
struct World {
    HandClock clock;
    // State 3 lets an automatic filtration start, as does 14; the AIF check turns down 0, 7, 9 and
    // 15.
    std::array<std::uint8_t, 2> vat_state{3, 3};
    std::array<std::uint8_t, 2> filter_status{1, 1};
    std::array<std::int32_t, 2> set_point{350, 350};
    std::array<std::uint16_t, 2> actual{3500, 3500};
    // 3450 is warm enough that no top-off is asked for. Tests write 2000 to make the next
    // evaluation start one.
    std::array<std::uint16_t, 2> probe{3450, 3450};
    std::array<std::uint16_t, 2> alarm{0, 0};
    // Indexed by the output number that drives the valve: 1 for RV1, 3 for RV3. A top-off takes 2
    // as open and 1 as closed; 5 is neither, so it goes on waiting.
    std::array<std::uint16_t, 4> valve{1, 1, 1, 1};
    std::uint8_t home = 1;
    std::uint8_t off_time = 0;
    std::uint32_t filter_busy = 0;
    std::uint8_t vib_busy = 0;
    std::uint8_t glue_duplicate = 0;
    std::uint8_t quick_due = 0;
    std::uint8_t oqs_elapsed = 0;
    std::uint8_t low_temp = 0;
    std::uint32_t vat_error_type = 0;
    std::array<std::uint8_t, 2> previous_view{0, 0};
    // Service calls in the order they were made. CAN frames are not in here, they are captured by
    // CanCapture, so an empty log does not mean that nothing was sent.
    std::vector<std::string> log;
};
// Global because the service lambdas capture nothing and can reach the world only this way. The
// fixture assigns a new World before each test, so nothing carries over.
World g;

void note(std::string s) { g.log.push_back(std::move(s)); }
std::string n(unsigned v) { return std::to_string(v); }

FibServices test_services()
{
    // Starts from the program's own table and replaces entries one by one; an entry that is not
    // assigned below keeps the program's function.
    FibServices s = FIB_programServices();
    s.clock_now = [](RtcTimeDate* out) { *out = g.clock.t; };
    s.filter_off_time = [] { return static_cast<int>(g.off_time); };
    s.filter_busy = [] { return g.filter_busy; };
    s.home_screen = [] { return static_cast<int>(g.home); };
    s.duplicate_unit = [] { return g.glue_duplicate; };
    s.duplicate_unit_set = [] { note("duplicate unit set"); };
    // The at() calls here and below throw for a number outside the array, so a call with vat 2 (no
    // vat) fails the test instead of reading past the end.
    s.vat_filter_status = [](std::uint8_t v) { return g.filter_status.at(v); };
    s.set_point = [](std::uint8_t v) { return g.set_point.at(v); };
    s.vib_vat_fault = [](std::uint8_t) -> std::uint8_t { return 0; };
    s.vib_busy = [] { return g.vib_busy; };
    s.vat_error_type = [](std::uint8_t) { return g.vat_error_type; };
    s.jib_error_clear = [](std::uint8_t v) { note("jib error cleared " + n(v)); };
    s.low_temp_popup_active = [] { return g.low_temp; };
    s.low_temp_popup_clear = [] { note("low temp cleared"); };
    s.ato_icon = [](bool show) { note(show ? "icon shown" : "icon hidden"); };
    // Stores as well as logs, because the object later reads the value back through
    // previous_view_get to restore the vat's view.
    s.previous_view_set = [](std::uint8_t v, std::uint8_t state) {
        g.previous_view.at(v) = state;
        note("previous view " + n(v) + " = " + n(state));
    };
    s.previous_view_get = [](std::uint8_t v) { return g.previous_view.at(v); };
    s.overlay_request = [](std::uint32_t step, std::uint32_t v, std::uint32_t mode) {
        note("overlay " + n(step) + " vat " + n(v) + " mode " + n(mode));
    };
    s.restore_request = [](std::uint32_t v, std::uint32_t mode) { note("restore vat " + n(v) + " mode " + n(mode)); };
    s.system_error_popup = [](std::uint8_t kind) { note("popup " + n(kind)); };
    s.main_error_shown = []() -> std::uint32_t { return 0; };
    s.error_shown_for_vat = [](std::uint8_t) -> std::uint8_t { return 0; };
    s.error_set = [](std::uint32_t id, std::uint32_t kind) { note("error " + n(id) + " kind " + n(kind)); };
    s.error_history_add = [](std::uint8_t id, std::uint8_t kind) { note("history " + n(id) + " kind " + n(kind)); };
    s.tune_play = [](std::uint32_t tune) { note("tune " + n(tune)); };
    s.oqs_interval_elapsed = [] { return g.oqs_elapsed; };
    s.quick_filter_due = [] { return g.quick_due; };
    s.vat_state = [](std::uint8_t v) { return g.vat_state.at(v); };
    s.vat_set_point_set = [](std::uint8_t v, std::uint16_t degrees) { note("set point " + n(v) + " = " + n(degrees)); };
    s.vat_instant_on = [] { note("instant on"); };
    s.sib_actual = [](std::uint8_t v) { return g.actual.at(v); };
    s.sib_probe = [](std::uint8_t v) { return g.probe.at(v); };
    s.sib_alarm = [](std::uint8_t v) { return g.alarm.at(v); };
    s.vib_oib_state = [](std::uint8_t) -> std::uint8_t { return 2; };
    s.vib_vat_flag = [](std::uint8_t) -> std::uint8_t { return 0; };
    // Only logs the command. The valve does not move by itself: a test must write g.valve and
    // publish VIB_INPUT_STATUS_SIG before the object sees a new position.
    s.vib_output_drive = [](std::uint8_t output, std::uint8_t on, QActive*) {
        note("output " + n(output) + " " + (on != 0 ? "on" : "off"));
    };
    s.vib_valve_status = [](std::uint8_t valve) { return g.valve.at(valve); };
    s.filter_request = [](std::uint32_t which, std::uint32_t v, std::uint32_t option) {
        note("filter request " + n(which) + " vat " + n(v) + " option " + n(option));
    };
    s.tpm_done_set = [] { note("oil-quality step done"); };
    return s;
}
// Built once and shared by the tests. Each FilterBoard is given its address, so it has to outlive
// every fixture; as a namespace-scope object it does.
const FibServices kServices = test_services();

// Counts the reset answer 1 (304) published.
class ResetListener : public QActive {
public:
    ResetListener() : QActive(&ResetListener::initial) {}
    int seen = 0;

private:
    // The subscription is made in the initial transition, so the listener sees only what is
    // published after the fixture has started it.
    QState initial(QEvt const*)
    {
        subscribe(FIB_RESET_REQ_SIG);
        return tran(&ResetListener::on);
    }
    QState on(QEvt const* e)
    {
        if (e->sig == FIB_RESET_REQ_SIG) {
            ++seen;
            return handled();
        }
        return super(&ResetListener::top);
    }
};

std::vector<std::uint8_t> bytes(const CanMsg& m) { return CanCapture::bytes(m); }

// Builds a fresh world, parameter memory and framework for each test. The constructor sets the
// parameters before it starts the object, lets both active objects settle and then drops the
// captured frames, so a test's frame counts begin at zero with the object idle and waiting for
// FIB_start.
class FibTest : public ::testing::Test {
protected:
    FibTest()
    {
        nvm_reset_memory();
        g = World{};
        // A global of the filtration code that survives from test to test, so it is put back to
        // the right vat here.
        FILTER_currentVat.store(1);
        // A fryer set up for the automatic functions.
        NVM_paramSetValue(FILTER_SYSTEM_CODE, 10);
        NVM_vatLibFieldSetValue(24, gAR_Base_GetVATTuningId(), 12);
        NVM_vatLibFieldSetValue(25, gAR_Base_GetVATTuningId(), 4);
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 5);
        NVM_paramSetValue(COOKS_TO_FILTER_LEFT, 5);
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 1);
        NVM_paramSetValue(ATO_ENABLE, 1);
        NVM_paramSetValue(ATO_ALLOWED_RIGHT, 1);
        NVM_paramSetValue(ATO_ALLOWED_LEFT, 1);
        NVM_paramSetValue(SET_POINT_RIGHT, 350);
        NVM_paramSetValue(SET_POINT_LEFT, 345);
        // The prompt time equals the test's clock, so no time has passed since the last prompt.
        // Without this the 1800-second rule could ask for a filtration in tests about something
        // else.
        stamp(AIF_PROMPT_TIME, g.clock.t);
        fw.start(fib, 15, 24);
        fw.start(listener, 16, 8);
        fw.settle();
        can.clear();
    }
    ~FibTest() override { nvm_reset_memory(); }

    // Date and time parameters are stored as a packed byte array, so the value is converted first
    // and written through the raw setter, not through NVM_paramSetValue.
    static void stamp(ParamId id, const RtcTimeDate& t)
    {
        std::array<std::uint8_t, RTC_TIME_DATE_SIZE> b{};
        rtc_to_bytes(t, b.data());
        NVM_paramSet(id, b.data());
    }
    // Reaches every subscriber, so the listener sees a published signal too, while post() below
    // hands the signal to the filter board alone.
    void publish(QSignal sig) { filtration_test::publish_settled(fw, sig); }
    void post(QSignal sig) { filtration_test::post_settled(fw, fib, sig); }
    // Seconds on the clock, each with the framework's ticks and the
    // one-second tick.
    void seconds(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            // The clock moves before the tick is published, so the object's one-second handler
            // already reads the new time. The pump periods the tests expect depend on this order.
            g.clock.advance(1);
            fw.tick(SECOND);
            publish(TICK_1S_SIG);
        }
    }
    std::size_t sent(std::uint32_t id) const { return can.frames(id).size(); }
    std::vector<std::vector<std::uint8_t>> requests() const { return can.payloads(ID_FILTER_REQUEST); }
    bool logged(const std::string& s) const { return std::find(g.log.begin(), g.log.end(), s) != g.log.end(); }
    // Start-up with the board answering the poll at once.
    void found()
    {
        FIB_start();
        fw.settle();
        // The whole duplicate window has to pass first; only then does the object poll and take
        // the board's answer.
        fw.tick(FIB_DUPLICATE_WINDOW_TICKS);
        publish(FIB_PRESENT_SIG);
        // An ASSERT in a helper leaves only the helper. The calling test goes on, so a failure
        // here can be followed by more failures there.
        ASSERT_EQ(fib.present(), 1);
    }
    // The right vat's top-off probe cold: the next evaluation tops it off;
    // the reservation and the start are accepted.
    void top_off_started(std::uint8_t vat = R)
    {
        g.probe.at(vat) = 2000;
        found();
        // One tick more than the evaluation period: a filtration is checked at exactly
        // FIB_EVAL_TICKS, but the top-off's reservation is given one further tick.
        fw.tick(FIB_EVAL_TICKS + 1);
        ASSERT_EQ(fib.activeVat(), vat);
        // The first acceptance answers the reservation and makes the object send the start; the
        // second answers the start. ATO_REQUEST_STORED goes from 1 to 2 with it, which is checked
        // below.
        publish(FIB_REQUEST_ACCEPTED_SIG);
        publish(FIB_REQUEST_ACCEPTED_SIG);
        ASSERT_EQ(NVM_paramGetValue(ATO_REQUEST_STORED), 2U);
    }

    TempRoot root;
    CanCapture can;
    qf_test::Deterministic fw;
    FilterBoard fib{&kServices};
    ResetListener listener;
};

// ---- start-up ---------------------------------------------------------------------------------------

TEST_F(FibTest, TheStartAnnouncesTheNodeWaitsFiveSecondsThenPollsEveryTwoSecondsUntilTheBoardAnswers)
{
    EXPECT_EQ(NVM_paramGetValue(FIB_MISSING), 0U);
    EXPECT_EQ(FIB_GetAO(), &fib);
    FIB_start();
    fw.settle();
    ASSERT_EQ(sent(ID_DUPLICATE), 1U);
    EXPECT_EQ(bytes(can.frames(ID_DUPLICATE)[0]), std::vector<std::uint8_t>{63});
    // Stops one tick short of the window's end to show that the poll is not sent early; the single
    // tick that follows must bring it out. The same pair of steps checks other periods below.
    fw.tick(FIB_DUPLICATE_WINDOW_TICKS - 1);
    EXPECT_EQ(sent(ID_SYSTEM_CONFIG), 0U);
    fw.tick(1);
    EXPECT_EQ(sent(ID_SYSTEM_CONFIG), 1U);
    // The first send was counted above, so after the third repeat four frames have gone out, the
    // number still expected at the end of the test.
    for (unsigned repeat = 1; repeat <= 3; ++repeat) {
        fw.tick(FIB_POLL_TICKS - 1);
        EXPECT_EQ(sent(ID_SYSTEM_CONFIG), repeat);
        fw.tick(1);
        EXPECT_EQ(sent(ID_SYSTEM_CONFIG), repeat + 1);
    }
    EXPECT_EQ(fib.present(), 0);

    publish(FIB_PRESENT_SIG);
    EXPECT_EQ(fib.present(), 1);
    EXPECT_EQ(FIB_isPresent(&fib), 1);
    EXPECT_EQ(sent(ID_FILTER_TIMES), 1U);
    EXPECT_EQ(sent(ID_FILTER_TIMES_2), 1U);
    EXPECT_EQ(sent(ID_OQS_SETTINGS), 1U) << "node 0 sends the oil-quality settings";
    EXPECT_EQ(sent(ID_VERSION_REQUEST), 1U);
    ASSERT_EQ(sent(ID_DEMO), 1U);
    EXPECT_EQ(bytes(can.frames(ID_DEMO)[0])[0], 0);
    EXPECT_EQ(sent(ID_RESET), 0U);
    // 2 means that no vat is being topped off.
    EXPECT_EQ(FIB_activeVatGet(&fib), 2);
    // The poll has ended.
    fw.tick(10 * FIB_POLL_TICKS);
    EXPECT_EQ(sent(ID_SYSTEM_CONFIG), 4U);
    EXPECT_TRUE(g.log.empty());
}

TEST_F(FibTest, ABoardFoundAfterARestartEndsTheDeepCleanResetsAFiltrationAndAnswersABoilOut)
{
    NVM_paramSetValue(3, 1);  // a deep clean of the left vat was heating
    NVM_paramSetValue(FILTRATION_ACTIVE, 1);
    NVM_paramSetValue(DEMO_MODE, 1);
    // Any node other than 0 leaves the oil-quality settings to node 0; the check on
    // ID_OQS_SETTINGS below relies on this.
    NVM_paramSetValue(UI_NODE_ID, 1);
    g.vat_state[L] = 8;
    FIB_start();
    fw.settle();
    fw.tick(FIB_DUPLICATE_WINDOW_TICKS);
    // Drops the duplicate announcement and the first poll, so what remains is the answer to the
    // found board alone.
    can.clear();
    publish(FIB_PRESENT_SIG);
    EXPECT_EQ(requests(), (std::vector<std::vector<std::uint8_t>>{{0x02, 9, 3, 0}, {0x02, 9, 3, 0}}))
        << "both vats (one full vat: no left-vat bit)";
    // Parameter 3 was set above for the left vat; both 3 and 4 must read 0 once the board is
    // found.
    EXPECT_EQ(NVM_paramGetValue(3), 0U);
    EXPECT_EQ(NVM_paramGetValue(4), 0U);
    ASSERT_EQ(sent(ID_RESET), 1U);
    EXPECT_EQ(bytes(can.frames(ID_RESET)[0]), (std::vector<std::uint8_t>{0x02, 1}));
    // The object itself publishes the reset answer, once, in addition to sending the reset frame.
    // The listener exists to catch this.
    EXPECT_EQ(listener.seen, 1);
    EXPECT_EQ(sent(ID_OQS_SETTINGS), 0U) << "only node 0";
    ASSERT_EQ(sent(ID_DEMO), 1U);
    EXPECT_EQ(bytes(can.frames(ID_DEMO)[0])[0], 1);
}

TEST_F(FibTest, ABoardThatNeverAnswersIsMissingAfter31RepeatsWithE64AndTheObjectWaitsForTheNextStart)
{
    FIB_start();
    fw.settle();
    fw.tick(FIB_DUPLICATE_WINDOW_TICKS);
    // The first send plus 31 repeats make the 32 frames expected. The error comes only when the
    // period after the last repeat has also run out, so the log is still empty here.
    fw.tick(31 * FIB_POLL_TICKS);
    EXPECT_EQ(sent(ID_SYSTEM_CONFIG), 32U);
    EXPECT_EQ(fib.pollCount(), 31);
    EXPECT_TRUE(g.log.empty());
    fw.tick(FIB_POLL_TICKS);  // 64 s after the first send
    EXPECT_EQ(sent(ID_SYSTEM_CONFIG), 32U);
    EXPECT_EQ(NVM_paramGetValue(FIB_MISSING), 1U);
    EXPECT_EQ(g.log, std::vector<std::string>{"error 6 kind 0"});

    // Not found: a start is not taken for 4 s, then the object is idle.
    FIB_start();
    fw.settle();
    EXPECT_EQ(sent(ID_DUPLICATE), 1U);
    fw.tick(FIB_NOT_FOUND_TICKS);
    FIB_start();
    fw.settle();
    EXPECT_EQ(sent(ID_DUPLICATE), 2U);
}

TEST_F(FibTest, WithTheValveBoardBusyTheObjectGoesIdleAtOnceWhenTheBoardIsMissing)
{
    // With this set the four-second wait of the test before is skipped: the start that follows the
    // error directly is taken, and a second duplicate announcement goes out.
    g.vib_busy = 1;
    FIB_start();
    fw.settle();
    fw.tick(FIB_DUPLICATE_WINDOW_TICKS + 32 * FIB_POLL_TICKS);
    EXPECT_EQ(NVM_paramGetValue(FIB_MISSING), 1U);
    FIB_start();
    fw.settle();
    EXPECT_EQ(sent(ID_DUPLICATE), 2U);
}

TEST_F(FibTest, AnotherBoardWithThisNumberMakesThisADuplicateUnitForGood)
{
    FIB_start();
    fw.settle();
    // Halfway through the window, the time in which a configuration message from elsewhere counts
    // as a second board with this number.
    fw.tick(FIB_DUPLICATE_WINDOW_TICKS / 2);
    can.clear();
    publish(SYSTEM_CONFIG_SIG);
    EXPECT_EQ(fib.duplicate(), 1);
    EXPECT_EQ(FIB_isDuplicateUnit(), 1);
    // The whole vector is compared, so the order of the four calls is checked as well as their
    // presence.
    EXPECT_EQ(g.log, (std::vector<std::string>{"duplicate unit set", "popup 22", "history 51 kind 2", "tune 7"}));
    EXPECT_EQ(sent(ID_SYSTEM_CONFIG), 1U);
    ASSERT_EQ(sent(ID_OIP_SEQUENCE), 1U);
    EXPECT_EQ(bytes(can.frames(ID_OIP_SEQUENCE)[0])[0], 0x01);

    // Nothing moves it on: no poll, no start, no evaluation.
    can.clear();
    g.log.clear();
    // Sixty seconds is far beyond the five-second window and many poll periods, so a timer left
    // running would show up as a frame.
    fw.tick(60 * SECOND);
    publish(FIB_PRESENT_SIG);
    FIB_start();
    fw.settle();
    fw.tick(60 * SECOND);
    EXPECT_TRUE(can.frames().empty());
    EXPECT_TRUE(g.log.empty());
    EXPECT_EQ(fib.present(), 0);
}

TEST_F(FibTest, TheBoardGoingMissingSendsTheObjectBackToIdle)
{
    found();
    post(FIB_BOARD_MISSING_SIG);
    EXPECT_EQ(fib.present(), 0);
    can.clear();
    // Ten periods without a frame show that the evaluation timer stopped with the board. The start
    // below then proves that the object is idle, since it is taken again.
    fw.tick(10 * FIB_EVAL_TICKS);
    EXPECT_TRUE(can.frames().empty());
    FIB_start();
    fw.settle();
    EXPECT_EQ(sent(ID_DUPLICATE), 1U);
}

// ---- AIF ----------------------------------------------------------------------------------------------

TEST_F(FibTest, TheQuickFilterRuleAsksAFiltrationWhichEndsWithTheDueFlagClearedAndTheSetPointAgain)
{
    found();
    g.quick_due = 1;
    // Set by hand so that the end of the filtration has something to clear.
    NVM_paramSetValue(FILTER_TIME_DUE_RIGHT, 1);
    fw.tick(FIB_EVAL_TICKS - 1);
    EXPECT_TRUE(g.log.empty());
    fw.tick(1);
    EXPECT_EQ(g.log, std::vector<std::string>{"filter request 3 vat 1 option 0"});
    EXPECT_EQ(FIB_aifByTimeGet(&fib), 1);
    EXPECT_EQ(NVM_paramGetValue(ATO_FILTER_NO), 0U);
    // No evaluation while the filtration runs.
    g.log.clear();
    fw.tick(20 * FIB_EVAL_TICKS);
    EXPECT_TRUE(g.log.empty());

    // Taken back before the stop, so the evaluation that resumes has no reason to ask and the log
    // holds only what the end of the filtration does.
    g.quick_due = 0;
    // The stop is only queued for the object; settle() lets it be handled before the checks.
    FIB_aifStop();
    fw.settle();
    EXPECT_EQ(NVM_paramGetValue(FILTER_TIME_DUE_RIGHT), 0U);
    EXPECT_EQ(g.log, std::vector<std::string>{"set point 1 = 350"});
    // The evaluation runs again (the quick rule is due again: asked again).
    g.quick_due = 1;
    g.log.clear();
    fw.tick(FIB_EVAL_TICKS);
    EXPECT_EQ(g.log, std::vector<std::string>{"filter request 3 vat 1 option 0"});
}

struct AifCheckCase {
    const char* name;
    // Applied on top of the ready state that the loop restores, so each case differs from "ready"
    // by one thing.
    std::function<void()> change;
    bool requested;
};

TEST_F(FibTest, TheAifCheckAsksOnlyForAVatThatMayBeFilteredNowAndEndsAtOnceOtherwise)
{
    const std::vector<AifCheckCase> cases{
        {"ready", [] {}, true},
        {"vat in state 7", [] { g.vat_state[R] = 7; }, false},
        {"vat in state 9", [] { g.vat_state[R] = 9; }, false},
        {"vat off", [] { g.vat_state[R] = 0; }, false},
        {"vat in state 14", [] { g.vat_state[R] = 14; }, true},
        {"vat in state 15", [] { g.vat_state[R] = 15; }, false},
        {"filter-off time", [] { g.off_time = 1; }, false},
        {"filter status 0", [] { g.filter_status[R] = 0; }, false},
    };
    found();
    for (const AifCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what an earlier case may have changed. A further field used by a new case must be
        // reset here too.
        g.vat_state = {3, 3};
        g.off_time = 0;
        g.filter_status = {1, 1};
        c.change();
        g.log.clear();
        FIB_aifRequest(R);
        fw.settle();
        EXPECT_EQ(logged("filter request 3 vat 1 option 0"), c.requested);
        // An accepted request runs until it is stopped, while a rejected one ends by itself. Both
        // ways lead to the same end step, which writes the set point again.
        if (c.requested)
            FIB_aifStop();
        fw.settle();
        EXPECT_TRUE(logged("set point 1 = 350")) << "the AIF ended";
    }
}

TEST_F(FibTest, AnOilQualityReadingAsksADisposalOfTheRightVat)
{
    found();
    // The disposal needs the pending flag and an elapsed interval. Error type 37 and the
    // low-temperature popup add the two clearing steps at the front of the log.
    NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
    g.oqs_elapsed = 1;
    g.vat_error_type = 37;
    g.low_temp = 1;
    fw.tick(FIB_EVAL_TICKS);
    // The order matters: the vat's error and the popup are cleared before the filtration is
    // requested, and the request, number 5 instead of 3, comes last.
    EXPECT_EQ(g.log, (std::vector<std::string>{"jib error cleared 1", "low temp cleared", "oil-quality step done",
                                               "filter request 5 vat 1 option 0"}));
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 0U);
    g.log.clear();
    FIB_aifStop();
    fw.settle();
    EXPECT_EQ(g.log, std::vector<std::string>{"set point 1 = 350"}) << "the due flag is kept";
}

TEST_F(FibTest, ABoardResetOrErrorDuringTheAifReturnsToTheEvaluationHalfASecondLater)
{
    for (QSignal sig : {FIB_RESET_REQ_SIG, FIB_RESET_ANSWER_2_SIG, FIB_ERROR_STATUS_SIG}) {
        SCOPED_TRACE(sig);
        found();
        // Stays set for the rest of the test, so the evaluation that resumes after the signal asks
        // again, and the time of that second request shows when it ran.
        g.quick_due = 1;
        fw.tick(FIB_EVAL_TICKS);
        ASSERT_TRUE(logged("filter request 3 vat 1 option 0"));
        g.log.clear();
        publish(sig);
        fw.tick(FIB_EVAL_SOON_TICKS - 1);
        EXPECT_TRUE(g.log.empty());
        fw.tick(1);
        EXPECT_EQ(g.log, std::vector<std::string>{"filter request 3 vat 1 option 0"});
        FIB_aifStop();
        // Takes the object back to idle, because found() in the next round needs a FIB_start that
        // is accepted.
        post(FIB_BOARD_MISSING_SIG);
        g.log.clear();
    }
}

TEST_F(FibTest, TheFirstConditionOnlyArmsThePrompt)
{
    NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 0);
    NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 0);
    found();
    fw.tick(FIB_EVAL_TICKS);
    // The first evaluation uses itself up moving the state from 0 to 1 and asks for nothing. From
    // the second one on, a due rule leads to a request.
    EXPECT_EQ(NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE), 1U);
    EXPECT_TRUE(g.log.empty());
    g.quick_due = 1;
    fw.tick(FIB_EVAL_TICKS);
    EXPECT_EQ(g.log, std::vector<std::string>{"filter request 3 vat 1 option 0"});
}

// ---- top-off ----------------------------------------------------------------------------------------------

TEST_F(FibTest, ATopOffReservesStartsOpensTheReturnValveTimesThePumpAndCountsItsSecondsAtTheEnd)
{
    // Day and hour equal the test's clock, so the end of the top-off adds to the counters without
    // rolling them over.
    NVM_paramSetValue(ATO_LAST_DAY, 14);
    NVM_paramSetValue(ATO_LAST_HOUR, 12);
    NVM_paramSetValue(ATO_HOUR_SECONDS, 100);
    NVM_paramSetValue(ATO_DAY_SECONDS, 1000);
    // Above 65535, so the expected 70012 also shows that this counter is not cut to 16 bits.
    NVM_paramSetValue(ATO_DISPOSE_SECONDS, 70000);
    g.probe[R] = 2000;
    found();
    can.clear();
    fw.tick(FIB_EVAL_TICKS + 1);
    EXPECT_EQ(requests(), (std::vector<std::vector<std::uint8_t>>{{0x01, 2, 1, 0}}));
    EXPECT_EQ(NVM_paramGetValue(ATO_REQUEST_STORED), 1U);
    EXPECT_EQ(FIB_activeVatGet(&fib), R);
    publish(FIB_REQUEST_ACCEPTED_SIG);
    EXPECT_EQ(requests().back(), (std::vector<std::uint8_t>{0x01, 10, 1, 0}));
    publish(FIB_REQUEST_ACCEPTED_SIG);
    EXPECT_EQ(NVM_paramGetValue(FILTRATION_ACTIVE), 1U);
    EXPECT_EQ(NVM_paramGetValue(ATO_REQUEST_STORED), 2U);

    // The board asks for the right return valve: RV1 opens.
    publish(FIB_RV3_OPEN_SIG);  // not this vat's
    EXPECT_TRUE(g.log.empty());
    publish(FIB_RV1_OPEN_SIG);
    EXPECT_EQ(g.log, std::vector<std::string>{"output 1 on"});
    // Neither open nor closed yet: the return is already marked as done, but the top-off counts as
    // in progress only once the valve reports 2.
    g.valve[1] = 5;
    publish(VIB_INPUT_STATUS_SIG);
    EXPECT_EQ(FIB_returnDoneGet(R), 1);
    EXPECT_EQ(NVM_paramGetValue(ATO_IN_PROGRESS), 0U);
    g.valve[1] = 2;
    publish(VIB_INPUT_STATUS_SIG);
    EXPECT_EQ(NVM_paramGetValue(ATO_IN_PROGRESS), 1U);
    EXPECT_TRUE(logged("icon shown"));

    // Two pump periods of 7 and 5 s.
    seconds(2);
    NVM_paramSetValue(ATO_PUMP_ON, 1);
    seconds(7);
    NVM_paramSetValue(ATO_PUMP_ON, 0);
    seconds(3);
    NVM_paramSetValue(ATO_PUMP_ON, 1);
    seconds(5);
    NVM_paramSetValue(ATO_PUMP_ON, 0);
    // The object notices the pump's switch-off only at a one-second tick, so without this second
    // the last period would not yet be closed.
    seconds(1);
    EXPECT_EQ(fib.atoSecond(), 12);

    // The board asks it closed: RV1 closes and the top-off ends.
    g.log.clear();
    can.clear();
    publish(FIB_RV1_CLOSE_SIG);
    EXPECT_EQ(g.log, std::vector<std::string>{"output 1 off"});
    // Still moving, so the top-off must go on. The seconds are counted and the end is sent only
    // when the valve reports 1.
    g.valve[1] = 5;
    publish(VIB_INPUT_STATUS_SIG);
    EXPECT_EQ(NVM_paramGetValue(ATO_IN_PROGRESS), 1U);
    g.valve[1] = 1;
    publish(VIB_INPUT_STATUS_SIG);
    EXPECT_EQ(NVM_paramGetValue(ATO_IN_PROGRESS), 0U);
    // 100 + 12 for the hour and 1000 + 12 for the day.
    EXPECT_EQ(NVM_paramGetValue(ATO_HOUR_SECONDS), 112U);
    EXPECT_EQ(NVM_paramGetValue(ATO_DAY_SECONDS), 1012U);
    EXPECT_EQ(NVM_paramGetValue(ATO_DISPOSE_SECONDS), 70012U);
    EXPECT_EQ(sent(ID_SINCE_TOP_OFF), 1U);
    // The time stored for the last top-off is the clock at its end, compared in the packed byte
    // form the parameter uses.
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> last{};
    NVM_paramGet(ATO_LAST_TIME, last.data());
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> now{};
    rtc_to_bytes(g.clock.t, now.data());
    EXPECT_EQ(last, now);
    EXPECT_EQ(requests(), (std::vector<std::vector<std::uint8_t>>{{0x01, 10, 2, 0}}));
    EXPECT_EQ(FIB_activeVatGet(&fib), 2);
    EXPECT_EQ(FIB_returnDoneGet(R), 0);
    EXPECT_EQ(NVM_paramGetValue(FILTRATION_ACTIVE), 0U);
    EXPECT_EQ(g.log.back(), "icon hidden");
    EXPECT_EQ(NVM_paramGetValue(ATO_LAST_DAY_SECONDS), 0U) << "same day and hour: nothing rolled over";
}

TEST_F(FibTest, ATopOffOfTheLeftVatDrivesReturnValve3)
{
    // Makes it a split fryer, which has a left vat. The left vat also has its own top-off enable.
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    NVM_paramSetValue(ATO_ENABLE_LEFT, 1);
    top_off_started(L);
    EXPECT_EQ(requests().back(), (std::vector<std::uint8_t>{0x41, 10, 1, 0}));
    publish(FIB_RV1_OPEN_SIG);
    EXPECT_TRUE(g.log.empty()) << "the right vat's valve is not this top-off's";
    publish(FIB_RV3_OPEN_SIG);
    EXPECT_EQ(g.log, std::vector<std::string>{"output 3 on"});
    // Goes straight to open with no position between, so a single status message both marks the
    // return as done and sets the top-off in progress.
    g.valve[3] = 2;
    publish(VIB_INPUT_STATUS_SIG);
    EXPECT_EQ(FIB_returnDoneGet(L), 1);
    EXPECT_EQ(NVM_paramGetValue(ATO_IN_PROGRESS), 1U);
    publish(FIB_RV3_CLOSE_SIG);
    g.valve[3] = 1;
    publish(VIB_INPUT_STATUS_SIG);
    EXPECT_EQ(requests().back(), (std::vector<std::uint8_t>{0x41, 10, 2, 0}));
    EXPECT_EQ(FIB_activeVatGet(&fib), 2);
}

// One way in which a top-off fails before it runs; frames lists all requests from the reservation
// to the end message.
struct RefusalCase {
    const char* name;
    int accepted_before;  // acceptances before the refusal or silence
    bool silent;
    std::vector<std::vector<std::uint8_t>> frames;
};

TEST_F(FibTest, ARefusedOrUnansweredTopOffEndsAndTheEvaluationResumes)
{
    // Silence differs from a refusal by one extra frame, the one with third byte 0, sent before
    // the usual end with 2.
    const std::vector<RefusalCase> cases{
        {"reservation refused", 0, false, {{0x01, 2, 1, 0}, {0x01, 10, 2, 0}}},
        {"reservation unanswered", 0, true, {{0x01, 2, 1, 0}, {0x01, 10, 0, 0}, {0x01, 10, 2, 0}}},
        {"start refused", 1, false, {{0x01, 2, 1, 0}, {0x01, 10, 1, 0}, {0x01, 10, 2, 0}}},
        {"start unanswered", 1, true, {{0x01, 2, 1, 0}, {0x01, 10, 1, 0}, {0x01, 10, 0, 0}, {0x01, 10, 2, 0}}},
    };
    g.probe[R] = 2000;
    found();
    NVM_paramSetValue(ATO_DAY_SECONDS, 40);
    can.clear();
    // Sends the reservation of the first case. Each round ends by letting the evaluation run
    // again, which sends the reservation of the next, so the captured frames are cleared before
    // that point and not at the top of the loop.
    fw.tick(FIB_EVAL_TICKS + 1);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fib.activeVat(), R);
        for (int i = 0; i < c.accepted_before; ++i)
            publish(FIB_REQUEST_ACCEPTED_SIG);
        if (c.silent)
            fw.tick(FIB_ANSWER_TICKS);
        else
            publish(FIB_REQUEST_REFUSED_SIG);
        EXPECT_EQ(requests(), c.frames);
        EXPECT_EQ(fib.activeVat(), 2);
        EXPECT_EQ(NVM_paramGetValue(FILTRATION_ACTIVE), 0U);
        EXPECT_EQ(NVM_paramGetValue(ATO_DAY_SECONDS), 40U) << "nothing pumped, nothing counted";
        // The evaluation runs again 2 s later and asks again (the next case).
        can.clear();
        fw.tick(FIB_EVAL_TICKS - 1);
        EXPECT_TRUE(requests().empty());
        // With the ticks above this makes FIB_EVAL_TICKS + 1, the time after which a new
        // reservation is out.
        fw.tick(2);
    }
}

TEST_F(FibTest, ARefusedTopOffAfterAPumpedOneCountsNothingAgain)
{
    top_off_started();
    NVM_paramSetValue(ATO_PUMP_ON, 1);
    seconds(10);
    NVM_paramSetValue(ATO_PUMP_ON, 0);
    seconds(1);
    publish(FIB_RV1_CLOSE_SIG);
    g.valve[1] = 1;
    publish(VIB_INPUT_STATUS_SIG);
    ASSERT_EQ(NVM_paramGetValue(ATO_DAY_SECONDS), 10U);
    // The probe is still cold, so the next evaluation starts another top-off, this time refused.
    // The 10 s of the first must not be added a second time, which would give 20.
    fw.tick(FIB_EVAL_TICKS + 1);
    ASSERT_EQ(fib.activeVat(), R);
    publish(FIB_REQUEST_REFUSED_SIG);
    EXPECT_EQ(NVM_paramGetValue(ATO_DAY_SECONDS), 10U);
}

TEST_F(FibTest, ABoardResetDuringATopOffSwitchesTheReturnValveOffAndWaits15Seconds)
{
    top_off_started();
    publish(FIB_RV1_OPEN_SIG);
    g.log.clear();
    can.clear();
    // The valve is switched off at once, but the vat stays active and the end message is held back
    // until the wait is over.
    publish(FIB_RESET_REQ_SIG);
    EXPECT_EQ(g.log, std::vector<std::string>{"output 1 off"});
    fw.tick(FIB_RESET_FINISH_TICKS - 1);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(fib.activeVat(), R);
    fw.tick(1);
    EXPECT_EQ(requests(), (std::vector<std::vector<std::uint8_t>>{{0x01, 10, 2, 0}}));
    EXPECT_EQ(fib.activeVat(), 2);
    // The evaluation half a second later: the probe is still cold.
    can.clear();
    fw.tick(FIB_EVAL_SOON_TICKS + 1);
    EXPECT_EQ(requests(), (std::vector<std::vector<std::uint8_t>>{{0x01, 2, 1, 0}}));
}

TEST_F(FibTest, APumpPeriodAcrossAClockSetBackCountsNothingInsteadOfWrapping)
{
    top_off_started();
    NVM_paramSetValue(ATO_PUMP_ON, 1);
    seconds(4);
    // The pump was seen on at 12:00:01 and is now seen off at 11:00:01. The end lies before the
    // start, so the period counts as 0; an unsigned difference would give a huge number.
    g.clock.set(14, 11, 0, 0);  // an hour back
    NVM_paramSetValue(ATO_PUMP_ON, 0);
    seconds(1);
    EXPECT_EQ(fib.atoSecond(), 0);
    // A later period, measured wholly on the new clock, counts normally: on from 11:00:02 to
    // 11:00:08 is 6 s.
    NVM_paramSetValue(ATO_PUMP_ON, 1);
    seconds(6);
    NVM_paramSetValue(ATO_PUMP_ON, 0);
    seconds(1);
    EXPECT_EQ(fib.atoSecond(), 6);
}

// The stored day and hour before the top-off, the clock at its end, and the four counters and two
// stored values expected afterwards.
struct RollOverCase {
    const char* name;
    std::uint8_t last_day;
    std::uint8_t last_hour;
    std::array<std::uint8_t, 2> end;  // day, hour at the end
    std::uint32_t hour, day, last_hour_seconds, last_day_seconds;
    std::uint8_t day_after, hour_after;
};

TEST_F(FibTest, TheTopOffsEndRollsTheHourAndDayCountersOverOnceTheyChanged)
{
    // Before: 100 s this hour, 1000 s today, 7 and 77 in the last ones; the
    // top-off pumps 10 s.
    const std::vector<RollOverCase> cases{
        {"same hour", 14, 12, {14, 12}, 110, 1010, 7, 77, 14, 12},
        {"next hour", 14, 11, {14, 12}, 0, 1010, 110, 77, 14, 12},
        {"next day", 13, 23, {14, 0}, 0, 0, 110, 1010, 14, 0},
        {"first top-off", 0, 0, {14, 12}, 110, 1010, 7, 77, 14, 12},
        {"the day before (clock set back)", 15, 12, {14, 12}, 110, 0, 7, 1010, 14, 12},
    };
    for (const RollOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        NVM_paramSetValue(ATO_LAST_DAY, c.last_day);
        NVM_paramSetValue(ATO_LAST_HOUR, c.last_hour);
        NVM_paramSetValue(ATO_HOUR_SECONDS, 100);
        NVM_paramSetValue(ATO_DAY_SECONDS, 1000);
        NVM_paramSetValue(ATO_LAST_HOUR_SECONDS, 7);
        NVM_paramSetValue(ATO_LAST_DAY_SECONDS, 77);
        top_off_started();
        // Minute 30 keeps the 11 s that follow inside the chosen hour, so only the stored day and
        // hour decide whether anything rolls over.
        g.clock.set(c.end[0], c.end[1], 30, 0);
        NVM_paramSetValue(ATO_PUMP_ON, 1);
        seconds(10);
        NVM_paramSetValue(ATO_PUMP_ON, 0);
        seconds(1);
        publish(FIB_RV1_CLOSE_SIG);
        g.valve[1] = 1;
        publish(VIB_INPUT_STATUS_SIG);
        ASSERT_EQ(fib.activeVat(), 2);
        EXPECT_EQ(NVM_paramGetValue(ATO_HOUR_SECONDS), c.hour);
        EXPECT_EQ(NVM_paramGetValue(ATO_DAY_SECONDS), c.day);
        EXPECT_EQ(NVM_paramGetValue(ATO_LAST_HOUR_SECONDS), c.last_hour_seconds);
        EXPECT_EQ(NVM_paramGetValue(ATO_LAST_DAY_SECONDS), c.last_day_seconds);
        EXPECT_EQ(NVM_paramGetValue(ATO_LAST_DAY), c.day_after);
        EXPECT_EQ(NVM_paramGetValue(ATO_LAST_HOUR), c.hour_after);
        post(FIB_BOARD_MISSING_SIG);
        // Needed for the next round: at 12:30:11 more than 1800 s would have passed since the
        // stored prompt time, and a filtration would come before the top-off.
        g.clock.set(14, 12, 0, 0);
        g.probe[R] = 3450;
    }
}

TEST_F(FibTest, OutsideTopOffMode0TheEndCountsNothingAndKeepsTheLastTime)
{
    // In any mode but 0 the pump still runs and the end is still sent to the board, but the
    // counters, the since-top-off frame and the stored time are left alone.
    NVM_paramSetValue(TOP_OFF_MODE, 1);
    top_off_started();
    NVM_paramSetValue(ATO_PUMP_ON, 1);
    seconds(10);
    NVM_paramSetValue(ATO_PUMP_ON, 0);
    seconds(1);
    can.clear();
    publish(FIB_RV1_CLOSE_SIG);
    g.valve[1] = 1;
    publish(VIB_INPUT_STATUS_SIG);
    EXPECT_EQ(NVM_paramGetValue(ATO_DAY_SECONDS), 0U);
    EXPECT_EQ(sent(ID_SINCE_TOP_OFF), 0U);
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> last{};
    NVM_paramGet(ATO_LAST_TIME, last.data());
    // All zero is what the parameter holds after the memory reset, so this shows that it was never
    // written.
    EXPECT_EQ(last, (std::array<std::uint8_t, RTC_TIME_DATE_SIZE>{}));
    EXPECT_EQ(requests(), (std::vector<std::vector<std::uint8_t>>{{0x01, 10, 2, 0}}));
}

TEST_F(FibTest, AFiltrationAfter1800SecondsComesBeforeTheTopOffAndIsAskedOnce)
{
    // One second past the limit. The cold probe set below makes a top-off due as well, so the test
    // shows which of the two comes first.
    g.clock.advance(1801);
    g.probe[R] = 2000;
    found();
    fw.tick(FIB_EVAL_TICKS);
    EXPECT_EQ(g.log, std::vector<std::string>{"filter request 3 vat 1 option 0"});
    EXPECT_EQ(NVM_paramGetValue(AUTO_FILTER_PROMPTED), 1U);
    EXPECT_EQ(NVM_paramGetValue(ATO_FILTER_NO), 1U);
    FIB_aifStop();
    fw.settle();
    g.log.clear();
    fw.tick(10 * FIB_EVAL_TICKS);
    // Covers filtration requests only. A top-off for the cold probe would go out as CAN frames,
    // which this log does not hold.
    EXPECT_TRUE(g.log.empty()) << "asked once";
}

// ---- dispose valve ---------------------------------------------------------------------------------------

TEST_F(FibTest, TheDisposeValveMessagesShowTheOverlayOnTheTopOffsVatAndRestoreItsView)
{
    top_off_started();
    // Any value other than the overlay's 17 will do; it must be saved when the valve message
    // arrives and come back when the valve may open.
    std::uint8_t view = 5;
    NVM_vatViewStateSet(R, &view);
    g.log.clear();
    post(FIB_CLOSE_DISPOSE_VALVE_SIG);
    EXPECT_EQ(g.log, (std::vector<std::string>{"previous view 1 = 5", "overlay 10 vat 1 mode 0"}));
    NVM_vatViewStateGet(R, &view);
    EXPECT_EQ(view, 17);
    EXPECT_EQ(FIB_disposeValveClosedGet(&fib), 1);
    g.log.clear();
    post(FIB_OPEN_DISPOSE_VALVE_SIG);
    EXPECT_EQ(g.log, std::vector<std::string>{"restore vat 1 mode 0"});
    NVM_vatViewStateGet(R, &view);
    EXPECT_EQ(view, 5);
    EXPECT_EQ(FIB_disposeValveClosedGet(&fib), 0);
}

TEST_F(FibTest, AnOffOrFaultedVatKeepsItsViewWhenTheDisposeValveMayOpen)
{
    found();
    // In these two states the vat's view is not restored, yet the closed flag is cleared all the
    // same, so the object does not stay stuck holding the valve.
    for (std::uint8_t state : {0, 10}) {
        g.vat_state[R] = state;
        post(FIB_CLOSE_DISPOSE_VALVE_SIG);
        g.log.clear();
        post(FIB_OPEN_DISPOSE_VALVE_SIG);
        EXPECT_TRUE(g.log.empty());
        EXPECT_EQ(FIB_disposeValveClosedGet(&fib), 0);
    }
}

TEST_F(FibTest, OutsideATopOffTheDisposeValveMessagesTakeTheVatOfTheBoardMessageAndIgnoreNone)
{
    found();
    // A split fryer: the left vat named by the board message.
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    // Without a running top-off the object takes the vat from this global; during a top-off it
    // uses the active vat.
    FILTER_currentVat.store(L);
    post(FIB_CLOSE_DISPOSE_VALVE_SIG);
    EXPECT_EQ(g.log, (std::vector<std::string>{"previous view 0 = 0", "overlay 10 vat 0 mode 0"}));
    std::uint8_t view = 0;
    NVM_vatViewStateGet(L, &view);
    EXPECT_EQ(view, 17);
    g.log.clear();
    post(FIB_OPEN_DISPOSE_VALVE_SIG);
    EXPECT_EQ(g.log, std::vector<std::string>{"restore vat 0 mode 0"});

    // A one-vat fryer has no left vat: nothing is shown or restored.
    NVM_paramSetValue(VAT_LIB_SIZE, 0);
    g.log.clear();
    post(FIB_CLOSE_DISPOSE_VALVE_SIG);
    post(FIB_OPEN_DISPOSE_VALVE_SIG);
    EXPECT_TRUE(g.log.empty());
    EXPECT_EQ(FIB_disposeValveClosedGet(&fib), 0);
    // Its only vat is vat 1.
    FILTER_currentVat.store(R);
    post(FIB_CLOSE_DISPOSE_VALVE_SIG);
    EXPECT_EQ(g.log, (std::vector<std::string>{"previous view 1 = 0", "overlay 10 vat 1 mode 0"}));
}

TEST_F(FibTest, TheEndOfATopOffRestoresAViewTheDisposeValveStillHolds)
{
    top_off_started();
    std::uint8_t view = 5;
    NVM_vatViewStateSet(R, &view);
    post(FIB_CLOSE_DISPOSE_VALVE_SIG);
    g.log.clear();
    // Ends the top-off while the dispose valve is still marked as closed. No open message follows,
    // so the end has to restore the view itself or the vat would keep showing 17.
    post(FIB_ATO_STOP_SIG);
    // Looks for the one entry and does not compare the whole log, because the end of a top-off
    // makes other calls too.
    EXPECT_TRUE(logged("restore vat 1 mode 0"));
    NVM_vatViewStateGet(R, &view);
    EXPECT_EQ(view, 5);
}

}  // namespace
