// The automatic filtration and the fill-error recovery of the filtration main
// machine in the deterministic framework: the board's statuses in, the
// panel steps, frames and states out; the count-down, the oil-quality
// decisions and the oil-return monitor as plain functions over their tables.

#include "filter_main_fixture.h"

#include "control/errors/error_codes.h"
#include "filtration/filter_main/auto_filter.h"
#include "testkit/trace_capture.h"
#include "ui/app_flags.h"

namespace {

using namespace filter_main_test;

constexpr std::uint32_t ID_FILTER_RESPONSE = 0x29;
constexpr std::uint32_t ID_SMART = 0x193;
constexpr std::uint32_t ID_CFP_RESET = 0x196;
constexpr std::uint32_t ID_MANUAL = 0x105;
constexpr ParamId FILTERS_DONE_RIGHT = 295;
constexpr ParamId SKIPPED_COUNTER = 586;
constexpr ParamId NIGHT_FILTER_STATE = 605;
constexpr ParamId FAIL_COUNT_RIGHT = 95;

struct Sensors {
    std::uint8_t low_oil = 0;
    std::uint8_t demo = 0;
    std::uint16_t aif = 3000;  // tenths
    std::int32_t ato = 300;
    std::uint16_t tpm = 150;
    std::uint8_t ten = 1;
    std::uint8_t reached = 1;
    std::uint8_t code = 0;
    std::uint8_t level = 0;
    std::vector<std::uint32_t> steps;
    std::vector<std::uint16_t> times;
};
Sensors s;

AutoFilterServices auto_services()
{
    AutoFilterServices a = FILTER_autoProgramServices();
    a.panel_show = [](std::uint32_t step, std::uint8_t) { s.steps.push_back(step); };
    a.panel_time = [](std::uint8_t, std::uint16_t t) { s.times.push_back(t); };
    a.panel_tpm = [](std::uint8_t, std::uint16_t t) { note("tpm " + n(t)); };
    a.maint_panel_close = [](std::uint8_t v) { note("maint panel closed " + n(v)); };
    a.filter_request_window_hide = [] {};
    a.filter_countdown_reset = [](std::uint8_t v) { note("countdown reset " + n(v)); };
    a.cc_exec = [](std::uint8_t c) { note("cc " + n(c)); };
    a.previous_view_set = [](std::uint8_t v, std::uint8_t st) { note("previous view " + n(v) + " " + n(st)); };
    a.redraw = [] {};
    a.low_oil = [] { return s.low_oil; };
    a.demo = [] { return s.demo; };
    a.aif_temp = [](std::uint8_t) { return s.aif; };
    a.ato_temp = [](std::uint8_t) { return s.ato; };
    a.oib_monitor_stop = [](std::uint8_t v) { note("oib monitor stop " + n(v)); };
    a.sib_duty = [](std::uint8_t v, std::uint16_t p) { note("duty " + n(v) + " " + n(p)); };
    a.e41_raise = [] { note("E41"); };
    a.idle_timer_reset = [] {};
    a.dispose_exit = [] { note("dispose exit"); };
    a.tpm_count = [](std::uint8_t on, std::uint8_t v) { note("tpm count " + n(on) + " " + n(v)); };
    a.tpm_clear = [] { note("tpm clear"); };
    a.oqs_state = [](std::uint8_t st) { note("oqs state " + n(st)); };
    a.tpm_average = [] { return s.tpm; };
    a.ten_samples = [] { return s.ten; };
    a.count_reached = [] { return s.reached; };
    a.oqs_error_code = [] { return s.code; };
    a.badge_level = [] { return s.level; };
    return a;
}
const AutoFilterServices kAuto = auto_services();

class AutoFilterTest : public FilterMainTest {
protected:
    AutoFilterTest()
    {
        s = Sensors{};
        fm.autoServicesSet(&kAuto);
        powerOffRequired.store(0);
        oilReturnDetected.store(0);
        FILTER_setPointRestoredClear();
        NVM_paramSetValue(SET_POINT_RIGHT, 350);
    }
    void tick() { publish(TICK_1S_SIG); }
    void confirm() { post(UI_BUTTON_CONFIRM); }
    void cancel() { post(UI_BUTTON_CANCEL); }
    void timeout(std::uint32_t seconds) { NVM_paramSetValue(FIB_STEP_TIMEOUT, seconds); }
    std::uint32_t step() const { return s.steps.empty() ? 999 : s.steps.back(); }
    // The answers relayed to the board (1 yes, 2 no).
    std::vector<std::uint16_t> answers() const
    {
        std::vector<std::uint16_t> out;
        for (const auto& f : frames(can, ID_FILTER_RESPONSE))
            out.push_back(static_cast<std::uint16_t>(f.at(1) | (f.at(2) << 8)));
        return out;
    }
    bool idle() const { return fm.whichFilter() == WHICH_FILTER__NONE && FILTER_mainIdle.load() == 1; }
    // An automatic filtration of the right vat, prompted by the board object
    // (option 0) and confirmed: the board asked to start.
    void started(std::uint32_t kind = WHICH_FILTER__AUTO, std::uint32_t option = 0)
    {
        accepted(kind, 1, option);
        confirm();
    }
    // ...then skimmed, and the operator confirmed the start.
    void draining()
    {
        started();
        publish(FIB_SKIM_SIG);
        publish(FIB_BUTTON_REQUEST_SIG);
        publish(FIB_START_FILTER_SIG);
        confirm();
    }
    TraceCapture trace;
};

// ---- count-down -----------------------------------------------------------------------------------------

TEST(StepCountDown, DecrementsUnlessNoneOrZeroAndTheBoardsValueWins)
{
    TempRoot root;
    nvm_reset_memory();
    struct Case {
        std::uint32_t before, after;
    };
    for (const Case c : {Case{5, 4}, Case{1, 0}, Case{0, 0}, Case{0x7FFF, 0x7FFF}, Case{0x7FFE, 0x7FFD}}) {
        NVM_paramSetValue(FIB_STEP_TIMEOUT, c.before);
        EXPECT_EQ(FILTER_stepTimeoutDecrement(), c.after) << c.before;
        EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), c.after) << c.before;
    }
    // The board's new step time arrives between the read and the store: it
    // is kept, not overwritten by the old value less one.
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 50);
    EXPECT_EQ(FILTER_stepTimeoutDecrement([] { NVM_paramSetValue(FIB_STEP_TIMEOUT, 240); }), 240);
    EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 240u);
    nvm_reset_memory();
}

// ---- the main road ----------------------------------------------------------------------------------------

// The board object's prompt with the vat cooking: step 0 with its tune and
// smart state 0; the confirm counts it, starts kind 3 on the board; skim,
// start, quick draining (counted once, on its first second), washing and
// the refill follow the board; filter complete closes the panel, restores
// the set point and brings idle back.
TEST_F(AutoFilterTest, TheMainRoadFollowsTheBoardToFilterComplete)
{
    g.vat_state = {3, 3};
    accepted(WHICH_FILTER__AUTO, 1, 0);
    EXPECT_EQ(step(), 0u);
    EXPECT_TRUE(fm.tunesHeld() & (1u << 2));
    EXPECT_EQ(frames(can, ID_SMART).back().at(2), 0);
    EXPECT_EQ(Filtration_State.load(), 1);

    confirm();
    EXPECT_FALSE(fm.tunesHeld() & (1u << 2)) << "the prompt's tune ends with the prompt";
    EXPECT_EQ(frames(can, ID_SMART).back().at(2), 1);
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_DONE_RIGHT), 1u);
    EXPECT_EQ(requests().back(), (std::vector<std::uint8_t>{0x01, 3, 1, 0}));

    publish(FIB_SKIM_SIG);
    EXPECT_EQ(step(), 2u);
    EXPECT_TRUE(logged("blower 1 1"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_EQ(step(), 3u);
    publish(FIB_START_FILTER_SIG);
    EXPECT_TRUE(logged("sib set point 1 0"));
    EXPECT_EQ(step(), 22u);
    NVM_paramSetValue(SKIPPED_COUNTER, 3);
    confirm();
    EXPECT_EQ(answers(), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(NVM_paramGetValue(SKIPPED_COUNTER), 0u);

    timeout(200);
    publish(FIB_DRAINING_SIG);
    EXPECT_EQ(step(), 4u);
    EXPECT_EQ(s.times.back(), 200);
    const std::uint32_t done = NVM_paramGetValue(FILTERS_DONE_RIGHT);
    tick();
    tick();
    EXPECT_EQ(NVM_paramGetValue(FILTERS_DONE_RIGHT), done + 1) << "counted once";
    EXPECT_EQ(count("countdown reset 1"), 1u);
    EXPECT_EQ(s.times.back(), 198);

    timeout(0x7FFF);
    publish(FIB_WASHING_SIG);
    EXPECT_EQ(step(), 5u);
    tick();
    EXPECT_EQ(s.times.back(), 0x7FFF) << "shown, never counted";
    EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 0x7FFFu);

    timeout(90);
    publish(FIB_FILLING_SIG);
    EXPECT_EQ(step(), 6u);
    EXPECT_TRUE(logged("blower 1 0"));
    publish(FIB_HEAT_ON_REQ_SIG);
    EXPECT_TRUE(logged("duty 1 100"));
    EXPECT_EQ(FILTER_heaterOnRequestGet(), 1);

    g.log.clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("aif stop"));
    EXPECT_TRUE(logged("set point 1 350"));
    EXPECT_TRUE(logged("auto panel closed 1"));
    EXPECT_FALSE(logged("turn off 1"));
    EXPECT_EQ(FILTER_setPointRestoredGet(1), 1);
    EXPECT_TRUE(idle());
    EXPECT_EQ(Filtration_State.load(), 0);
    EXPECT_EQ(fm.tunesHeld(), 0u);
}

// The board's prompt may come right behind its skim, before the machine has
// taken the skim: it is kept and leads to the skim-done step.
TEST_F(AutoFilterTest, ThePromptRightBehindTheSkimIsKept)
{
    started();
    QF_publish_(filtration_test::bare_event(FIB_SKIM_SIG));
    QF_publish_(filtration_test::bare_event(FIB_BUTTON_REQUEST_SIG));
    fw.settle();
    EXPECT_EQ(step(), 3u);
}

// The prompt's exit stops only a tune it started: a vat that was idle at the
// prompt leaves another machine's alert alone.
TEST_F(AutoFilterTest, ThePromptStopsOnlyTheTuneItStarted)
{
    struct Case {
        std::uint32_t vat_status;
        int stops;
    };
    for (const Case c : {Case{0, 0}, Case{3, 1}}) {
        g.vat_status = c.vat_status;
        trace.clear();
        accepted(WHICH_FILTER__AUTO, 1, 0);
        EXPECT_EQ(s.steps.empty() ? 0u : 1u, c.stops == 1 ? 1u : 0u);
        cancel();
        EXPECT_EQ(trace.count("Stop_Tune 2"), c.stops) << c.vat_status;
        EXPECT_TRUE(idle());
        s.steps.clear();
    }
}

// With BASIC_AUTO_FILTER the kinds run as their basic forms; polishing
// washes with step 24; the menu's prompt shows its kind's step.
TEST_F(AutoFilterTest, BasicKindsAndMenuPrompts)
{
    struct Case {
        std::uint32_t basic, kind, runs, prompt, wash;
    };
    const Case cases[] = {
        {0, 3, 3, 1, 5}, {1, 3, 19, 1, 5}, {1, 24, 25, 23, 24}, {0, 24, 24, 23, 24}, {1, 21, 22, 26, 5},
    };
    for (const Case& c : cases) {
        NVM_paramSetValue(BASIC_AUTO_FILTER, c.basic);
        accepted(c.kind, 1, 1);
        EXPECT_EQ(fm.whichFilter(), c.runs) << c.kind;
        EXPECT_EQ(step(), c.prompt) << c.kind;
        publish(FIB_WASHING_SIG);
        EXPECT_EQ(step(), c.wash) << c.kind;
        post(FILTER_GOTO_IDLE_SIG);
        ASSERT_TRUE(idle());
    }
    NVM_paramSetValue(BASIC_AUTO_FILTER, 0);
}

// Quick-filter draining: a time-out below 70 at entry sets the alert
// silently; a count-down reaching 70 sounds it once and shows step 4 again.
// The panel reads the alert through FILTER_nightFilterAlertGet.
TEST_F(AutoFilterTest, QuickDrainingAlertsAtSeventySeconds)
{
    draining();
    timeout(69);
    publish(FIB_DRAINING_SIG);
    tick();
    EXPECT_FALSE(fm.tunesHeld() & (1u << 2));
    EXPECT_EQ(FILTER_nightFilterAlertGet(), 1) << "the panel's hurry text shows";
    post(FILTER_GOTO_IDLE_SIG);
    EXPECT_EQ(FILTER_nightFilterAlertGet(), 0);

    draining();
    timeout(72);
    publish(FIB_DRAINING_SIG);
    const std::size_t shown = std::count(s.steps.begin(), s.steps.end(), 4u);
    tick();
    EXPECT_FALSE(fm.tunesHeld() & (1u << 2));
    EXPECT_EQ(FILTER_nightFilterAlertGet(), 0);
    tick();
    EXPECT_TRUE(fm.tunesHeld() & (1u << 2));
    EXPECT_EQ(FILTER_nightFilterAlertGet(), 1);
    EXPECT_EQ(static_cast<std::size_t>(std::count(s.steps.begin(), s.steps.end(), 4u)), shown + 1);
    tick();
    EXPECT_EQ(static_cast<std::size_t>(std::count(s.steps.begin(), s.steps.end(), 4u)), shown + 1);
    publish(FIB_WASHING_SIG);
    EXPECT_FALSE(fm.tunesHeld() & (1u << 2)) << "released on exit";
    EXPECT_EQ(FILTER_nightFilterAlertGet(), 0);
}

// A night filtration counts on its first draining second: the done time is
// stamped and the vat is to be switched off after the fill.
TEST_F(AutoFilterTest, NightFilterMarksPowerOffAfterFill)
{
    NVM_paramSetValue(NIGHT_FILTER_STATE, 3);
    draining();
    timeout(100);
    publish(FIB_DRAINING_SIG);
    EXPECT_EQ(NVM_paramGetValue(NIGHT_FILTER_STATE), 1u);
    tick();
    EXPECT_EQ(NVM_paramGetValue(NIGHT_FILTER_STATE), 0u);
    EXPECT_EQ(powerOffAfterFill.load(), 1);
    publish(FIB_FILLING_SIG);
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("maint panel closed 1"));
    EXPECT_TRUE(logged("turn off 1"));
    EXPECT_TRUE(idle());
}

// Drain-clear questions: the board's clear-drain step, then the question;
// a split fryer asks twice before the tools question.
TEST_F(AutoFilterTest, DrainClearNeedsTwoConfirmsOnFryerType1)
{
    for (std::uint32_t type : {0u, 1u}) {
        NVM_paramSetValue(FRYER_TYPE, type);
        draining();
        can.clear();
        publish(FIB_DRAIN_NOT_CLEAR_SIG);
        EXPECT_EQ(step(), 7u);
        EXPECT_EQ(fm.filterStep(), 9);
        publish(FIB_BUTTON_REQUEST_SIG);
        EXPECT_EQ(step(), 8u);
        confirm();
        EXPECT_EQ(answers().size(), 1u);
        confirm();
        if (type == 1) {
            EXPECT_EQ(step(), 60u);
            EXPECT_EQ(answers().size(), 1u);
        } else {
            EXPECT_EQ(answers().size(), 2u);
        }
        publish(FIB_DRAINING_SIG);
        EXPECT_EQ(fm.filterStep(), 2) << "back to draining";
        post(FILTER_GOTO_IDLE_SIG);
    }
    NVM_paramSetValue(FRYER_TYPE, 0);
}

// Oil-sensor failures count from one filtration to the next; the sixth ends
// in service required: E43 logged, the vat off after the confirm and 15 s,
// its set point back 2 s later.
TEST_F(AutoFilterTest, OilSensorFailuresCarryToServiceRequired)
{
    NVM_paramSetValue(FAIL_COUNT_RIGHT, 4);
    draining();
    timeout(5);
    publish(FIB_OIL_SENSOR_FAIL_SIG);
    EXPECT_EQ(step(), 11u);
    fw.tick(500);
    EXPECT_EQ(step(), 12u);
    g.log.clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("vat off 1"));
    EXPECT_TRUE(logged("set point 1 350"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(NVM_paramGetValue(FAIL_COUNT_RIGHT), 5u);
    EXPECT_EQ(NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_RIGHT), 0u);

    draining();
    timeout(0);
    publish(FIB_OIL_SENSOR_FAIL_SIG);
    EXPECT_EQ(step(), 12u);
    EXPECT_EQ(NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_RIGHT), 1u);
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_EQ(step(), 19u);
    EXPECT_TRUE(fm.tunesHeld() & (1u << 9));
    confirm();
    EXPECT_EQ(step(), 20u);
    EXPECT_FALSE(fm.tunesHeld() & (1u << 9));
    g.log.clear();
    fw.tick(1500);
    EXPECT_TRUE(logged("vat off 1"));
    EXPECT_FALSE(logged("aif stop"));
    fw.tick(200);
    EXPECT_TRUE(logged("aif stop"));
    EXPECT_TRUE(idle());
}

// A clogged drain: E42 in the history; at the board's end the vat is off and
// its stored set point 0.
TEST_F(AutoFilterTest, CloggedDrainSwitchesTheVatOffWithSetPointZero)
{
    draining();
    publish(FIB_CLOGGED_DRAIN_SIG);
    EXPECT_EQ(step(), 18u);
    EXPECT_TRUE(fm.tunesHeld() & (1u << 2));
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("vat off 1"));
    EXPECT_EQ(NVM_paramGetValue(SET_POINT_RIGHT), 0u);
    EXPECT_TRUE(idle());
    EXPECT_EQ(fm.tunesHeld(), 0u);
}

// Low oil at the start: the prompt stays until the board ends; then the
// cancel's bookkeeping (a skipped filtration) and idle.
TEST_F(AutoFilterTest, LowOilEndsInTheCancelBookkeeping)
{
    started();
    publish(FIB_LOW_OIL_SIG);
    EXPECT_EQ(step(), 9u);
    confirm();
    EXPECT_EQ(answers(), (std::vector<std::uint16_t>{1}));
    const std::uint32_t skipped = NVM_paramGetValue(SKIPPED_COUNTER);
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_EQ(NVM_paramGetValue(SKIPPED_COUNTER), skipped + 1);
    EXPECT_EQ(frames(can, ID_SMART).back().at(2), 3);
    EXPECT_TRUE(idle());
}

// Each refill end: the board's end after a fill (power off after fill, an
// oil-quality maintenance kind, a disposal pending).
TEST_F(AutoFilterTest, RefillEnds)
{
    struct Case {
        const char* name;
        std::uint8_t power_off, dispose;
        bool turned_off;
    };
    const Case cases[] = {
        {"plain", 0, 0, false},
        {"power off after fill", 1, 0, true},
        {"disposal pending", 0, 1, false},
    };
    for (const Case& c : cases) {
        draining();
        publish(FIB_FILLING_SIG);
        powerOffAfterFill.store(c.power_off);
        tpmDisplayPending.store(c.dispose);
        g.log.clear();
        publish(FIB_FILTER_COMPLETE_SIG);
        EXPECT_EQ(logged("turn off 1"), c.turned_off) << c.name;
        EXPECT_EQ(logged("auto panel closed 1"), !c.turned_off) << c.name;
        EXPECT_EQ(logged("dispose exit"), c.dispose == 1) << c.name;
        EXPECT_EQ(tpmDisplayPending.load(), 0) << c.name;
        EXPECT_TRUE(idle()) << c.name;
    }
    // The fryer-full question after the board's prompt; a yes also turns
    // the vat off once filled.
    draining();
    publish(FIB_FILLING_SIG);
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_EQ(step(), 17u);
    confirm();
    EXPECT_EQ(powerOffAfterFill.load(), 1);
    // With low oil reported the refill ignores the board's results.
    s.low_oil = 1;
    publish(FIB_TPM_DISPLAY_SIG);
    EXPECT_EQ(step(), 17u);
    s.low_oil = 0;
}

// The pad scrape after a satisfied fill: the pan out for more than 30 s
// counts as the pad changed and sends one reset per second from then on.
TEST_F(AutoFilterTest, PadScrapePanOutRule)
{
    draining();
    publish(FIB_AIF_SATISFIED_FILL_SIG);
    EXPECT_EQ(step(), 32u);
    NVM_paramSetValue(AF_CHANGE_FILTER_PAD_FLAG, 1);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(100);
    EXPECT_EQ(step(), 54u);
    fw.tick(30 * 100);
    EXPECT_TRUE(can.frames(ID_CFP_RESET).empty());
    fw.tick(100);
    EXPECT_EQ(can.frames(ID_CFP_RESET).size(), 1u);
    fw.tick(200);
    EXPECT_EQ(can.frames(ID_CFP_RESET).size(), 3u);
    confirm();
    EXPECT_EQ(step(), 15u) << "pad changed: insert the pan";
    EXPECT_EQ(NVM_paramGetValue(AF_CHANGE_FILTER_PAD_FLAG), 0u);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    can.clear();
    fw.tick(100);
    EXPECT_EQ(answers(), (std::vector<std::uint16_t>{1}));
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(idle());
    EXPECT_EQ(FILTER_setPointRestoredGet(1), 0) << "a satisfied fill does not mark the set point";
}

// ---- oil quality ------------------------------------------------------------------------------------------

TEST(OilQuality, ClassificationConfirmAndDisplayTables)
{
    struct Case {
        std::uint16_t tpm;
        std::uint8_t level, valid;
        std::uint8_t result;
        TpmConfirm confirm;
        bool shown;  // complete, waste oil type 1
    };
    const Case cases[] = {
        {250, 0, 1, OIL_DISCARD_NOW, TpmConfirm::Dispose, true},   // at the threshold counts as above
        {300, 2, 0, OIL_DISCARD_NOW, TpmConfirm::Dispose, true},
        {300, 1, 0, OIL_DISCARD_SOON, TpmConfirm::DiscardSoon, false},
        {300, 0, 0, OIL_GOOD, TpmConfirm::Continue, false},
        {200, 2, 0, OIL_DISCARD_NOW, TpmConfirm::Dispose, true},
        {200, 2, 1, OIL_DISCARD_SOON, TpmConfirm::DiscardSoon, false},
        {100, 2, 1, OIL_GOOD, TpmConfirm::Continue, false},
        {200, 0, 1, OIL_DISCARD_SOON, TpmConfirm::DiscardSoon, false},
        {200, 1, 0, OIL_DISCARD_SOON, TpmConfirm::DiscardSoon, false},
        {100, 1, 0, OIL_DISCARD_SOON, TpmConfirm::DiscardSoon, false},
        {100, 0, 1, OIL_GOOD, TpmConfirm::Continue, false},
        {179, 4, 1, OIL_GOOD, TpmConfirm::Continue, false},
    };
    for (const Case& c : cases) {
        const TpmReading r{c.tpm, 250, 180, c.level, c.valid};
        EXPECT_EQ(FILTER_oqsClassify(r), c.result) << c.tpm << " " << int(c.level) << " " << int(c.valid);
        EXPECT_EQ(FILTER_tpmConfirmDecision(r), c.confirm) << c.tpm << " " << int(c.level) << " " << int(c.valid);
        EXPECT_EQ(FILTER_tpmResultShown(r, true, 1), c.shown) << c.tpm << " " << int(c.level);
        EXPECT_FALSE(FILTER_tpmResultShown(r, true, 0)) << "no waste oil handling";
    }
    EXPECT_FALSE(FILTER_tpmResultShown(TpmReading{300, 250, 180, 0, 1}, false, 1)) << "incomplete";
}

// Sampling: 30 s of settling, then the samples counted; the board's samples
// done, the result asked and shown; the operator's confirm of a discard-now
// value hands the vat to the disposal.
TEST_F(AutoFilterTest, OilQualitySamplingAndDisposal)
{
    s.level = 3;
    NVM_paramSetValue(OQS_DISCARD_NOW, 25);
    NVM_paramSetValue(OQS_DISCARD_SOON, 18);
    NVM_paramSetValue(WASTE_OIL_TYPE, 1);
    accepted(WHICH_FILTER__OQS, 1, 1);
    confirm();
    publish(FIB_TPM_SAMPLING_SIG);
    EXPECT_EQ(step(), 29u);
    EXPECT_EQ(FILTER_tpmValidGet(), 1);
    EXPECT_TRUE(logged("tpm count 1 1"));
    for (int i = 0; i < 29; ++i)
        tick();
    EXPECT_FALSE(logged("oqs state 1"));
    tick();
    EXPECT_TRUE(logged("oqs state 1"));
    s.tpm = 270;
    can.clear();
    publish(FIB_TPM_SAMPLES_DONE_SIG);
    EXPECT_EQ(answers(), (std::vector<std::uint16_t>{2})) << "the board shows the result";
    EXPECT_EQ(NVM_paramGetValue(OQS_LAST_TPM), 270u);
    publish(FIB_TPM_DISPLAY_SIG);
    EXPECT_EQ(step(), 31u);
    EXPECT_TRUE(logged("tpm 270"));
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_OIL_STATUS_RIGHT), OIL_DISCARD_NOW);
    EXPECT_EQ(fm.tpmDone(), 1);
    confirm();
    EXPECT_EQ(fm.whichFilter(), WHICH_FILTER__DISPOSE);
    EXPECT_EQ(FILTER_suspendedFilterKindGet(), WHICH_FILTER__OQS);
    EXPECT_EQ(tpmDisplayPending.load(), 1);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 1u);
    EXPECT_TRUE(logged("service 5 vat 1"));
    EXPECT_EQ(requests().back(), (std::vector<std::uint8_t>{0x01, 23, 2, 0}));
}

// Without ten samples a valid reading is a sensor error: the E-code step and
// its history id by the first error bit.
TEST_F(AutoFilterTest, OilQualitySensorErrorSteps)
{
    struct Case {
        std::uint8_t reached, code;
        std::uint32_t step;
    };
    const Case cases[] = {{0, 8, 40}, {1, 0, 40}, {1, 8 | 1, 37}, {1, 1, 33}, {1, 0x20, 39},
                          {1, 2, 34}, {1, 4, 36},  {1, 0x10, 38}};
    s.level = 4;
    for (const Case& c : cases) {
        s.reached = c.reached;
        s.code = c.code;
        s.ten = 0;
        accepted(WHICH_FILTER__OQS, 1, 1);
        publish(FIB_TPM_DISPLAY_SIG);
        EXPECT_EQ(step(), c.step) << int(c.code);
        EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_LAST_READING_RIGHT), 0u);
        publish(FIB_FILTER_COMPLETE_SIG);
        ASSERT_TRUE(idle());
    }
}

// ---- fill errors ------------------------------------------------------------------------------------------

// The monitor: a rise of 10 degrees for four seconds that drops back starts
// its count again; five seconds in a row detect the oil.
TEST(OilReturn, ARiseThatDropsBackRestartsItsCount)
{
    OilReturnMonitor m;
    m.seed(3000, 300);
    const std::int32_t ato[] = {310, 310, 310, 310, 305, 310, 310, 310, 310};
    for (std::int32_t a : ato)
        EXPECT_FALSE(m.feed(3000, a)) << a;
    EXPECT_EQ(m.atoSeconds(), 4);
    EXPECT_TRUE(m.feed(3000, 311));
    // The probe's lowest reading is where the rise is measured from.
    m.seed(3000, 300);
    EXPECT_FALSE(m.feed(2800, 300));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(m.feed(2900, 300));
    EXPECT_TRUE(m.feed(2900, 300));
}

class FillErrorTest : public AutoFilterTest {
protected:
    // A filtration refilling when the board reports the fill error and asks on.
    void fillError(std::uint32_t kind = WHICH_FILTER__AUTO)
    {
        accepted(kind, 1, 1);
        publish(FIB_FILLING_SIG);
        publish(FIB_FILL_ERROR_SIG);
        publish(FIB_BUTTON_REQUEST_SIG);
    }
    std::vector<std::vector<std::uint8_t>> pump() const { return frames(can, ID_MANUAL); }
};

// The first pumping with flat temperatures runs its 270 s and offers the
// second fill; the second's 120 s end at the pan check; the pan checks lead
// to the return valve closing with the E41 record cleared.
TEST_F(FillErrorTest, SecondFillAndPanChecks)
{
    NVM_paramSetValue(ENERGY_TYPE, 0);
    fillError();
    EXPECT_EQ(step(), 44u);
    EXPECT_EQ(powerOffRequired.load(), 1);
    can.clear();
    confirm();
    EXPECT_EQ(step(), 45u);
    EXPECT_EQ(s.times.back(), 270);
    EXPECT_EQ(pump().back(), (std::vector<std::uint8_t>{0x01, 0x44, 1, 4}));
    for (int i = 0; i < 269; ++i)
        tick();
    EXPECT_EQ(step(), 45u);
    tick();
    EXPECT_EQ(step(), 46u);
    EXPECT_EQ(fillErrorSecondFill.load(), 1);
    confirm();
    EXPECT_EQ(s.times.back(), 120);
    s.ato = 400;  // ignored during the second filling
    can.clear();
    for (int i = 0; i < 120; ++i)
        tick();
    EXPECT_EQ(step(), 47u);
    EXPECT_EQ(answers(), (std::vector<std::uint16_t>{2}));
    EXPECT_EQ(pump().back().at(2), 0);
    confirm();
    EXPECT_EQ(step(), 48u);
    confirm();
    EXPECT_EQ(step(), 49u);
    g.log.clear();
    confirm();
    EXPECT_TRUE(logged("e41 032"));
    EXPECT_EQ(step(), 42u);
    EXPECT_EQ(answers().back(), 1);
    // Kind 3 after a second fill: the right power key closes the valves.
    publish(FILTER_POWER_KEY_RIGHT_SIG);
    EXPECT_EQ(answers().back(), 1);
    g.log.clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("auto panel closed 1"));
    EXPECT_TRUE(logged("countdown reset 1"));
    EXPECT_TRUE(logged("turn off 1")) << "a second fill ends with the vat off";
    fw.tick(FILTER_START_DELAY_TICKS);
    EXPECT_TRUE(idle());
}

// Oil detected: the count-down is cut to 40 s, heat comes back only on an
// electric fryer of type 1, and its end goes to the pan check.
TEST_F(FillErrorTest, OilDetectedCutsTheCountDownAndHeatsOnlyElectricType1)
{
    struct Case {
        std::uint32_t fryer, energy;
        bool heat;
    };
    for (const Case c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0, false}}) {
        NVM_paramSetValue(FRYER_TYPE, c.fryer);
        NVM_paramSetValue(ENERGY_TYPE, c.energy);
        oilReturnDetected.store(0);
        fillError();
        confirm();
        s.aif = 3200;  // 20 degrees above its lowest
        g.log.clear();
        for (int i = 0; i < 5; ++i)
            tick();
        EXPECT_EQ(oilReturnDetected.load(), 1);
        EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 39u) << "40, then this second's count";
        EXPECT_EQ(logged("duty 1 100"), c.heat) << c.fryer << c.energy;
        for (int i = 0; i < 39; ++i)
            tick();
        EXPECT_EQ(step(), 47u);
        EXPECT_EQ(oilReturnDetected.load(), 0) << "the pan check clears it";
        post(FILTER_GOTO_IDLE_SIG);
        s.aif = 3000;
    }
    NVM_paramSetValue(FRYER_TYPE, 0);
}

// The count-down end waits while a vat reports low oil; maintenance kinds
// wait at 0 for the board's next step.
TEST_F(FillErrorTest, CountDownEndWaitsForLowOilAndMaintenanceKinds)
{
    fillError();
    confirm();
    timeout(1);
    s.low_oil = 1;
    tick();
    tick();
    EXPECT_EQ(step(), 45u);
    s.low_oil = 0;
    tick();
    EXPECT_EQ(step(), 46u);
    post(FILTER_GOTO_IDLE_SIG);

    // Kind 4 goes to the full question on the board's prompt; heat asked
    // for by the board is honoured while pumping.
    accepted(WHICH_FILTER__MAINT, 1, 1);
    publish(FIB_FILL_ERROR_SIG);
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_EQ(step(), 17u);
    post(FIB_FILLING_AFTER_E41_SIG);
    EXPECT_EQ(step(), 6u);
    timeout(1);
    tick();
    tick();
    EXPECT_EQ(step(), 6u);
    publish(FIB_HEAT_ON_REQ_SIG);
    EXPECT_TRUE(logged("duty 1 100"));
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_EQ(step(), 17u);
    fw.tick(1000);
    EXPECT_TRUE(fm.tunesHeld() & (1u << 2)) << "the 10 s reminder";
    tick();
    EXPECT_FALSE(fm.tunesHeld() & (1u << 2));
}

// E41: the board says the pump does not fill; the record is set with the
// vat, the error raised, the vat's counts reloaded for an automatic kind,
// and the machine goes idle. A later "is the vat full" (status 57) takes the
// recorded vat; the confirm clears the record and the end powers the vat off.
TEST_F(FillErrorTest, E41RaisedWithItsRecordAndCleared)
{
    fillError();
    confirm();
    post(FIB_IS_VAT_FULL_AFTER_E41_SIG);
    EXPECT_EQ(step(), 30u);
    g.log.clear();
    publish(FIB_PUMP_NOT_FILLING_SIG);
    EXPECT_TRUE(logged("e41 021"));
    EXPECT_TRUE(logged("E41"));
    EXPECT_TRUE(logged("aif stop"));
    EXPECT_TRUE(idle());

    // The record as the error's owner keeps it (the machine's is recorded).
    GUI_APP_NVM_Update_E41_Error_Flag(0, 2, 1);
    post(FIB_IS_VAT_FULL_SIG);
    EXPECT_EQ(fm.vatId(), 1);
    EXPECT_EQ(fm.pumpErrorFill(), 1);
    EXPECT_EQ(step(), 30u);
    g.log.clear();
    confirm();
    EXPECT_TRUE(logged("e41 032"));
    EXPECT_EQ(answers().back(), 1);
    confirm();
    EXPECT_EQ(answers().size(), 1u) << "the wait consumes a second confirm";
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("previous view 1 0"));
    fw.tick(FILTER_START_DELAY_TICKS);
    EXPECT_TRUE(logged("turn off 1"));
    EXPECT_TRUE(idle());
}

// The return-valve closing without the oil-in-basin sensor in oil: the check
// is left pending and the sensor switched on.
TEST_F(FillErrorTest, ReturnValveClosingLeavesTheOilCheckPending)
{
    NVM_paramSetValue(ENERGY_TYPE, 0);
    g.oib = 1;
    s.demo = 1;
    fillError();
    EXPECT_EQ(step(), 17u);
    confirm();
    EXPECT_EQ(step(), 42u);
    EXPECT_EQ(FILTER_oibCheckPendingGet(1), 1);
    EXPECT_TRUE(logged("cc 23"));
    EXPECT_EQ(cpfNackVatIdleFlag.load(), 1);
    FILTER_oibCheckPendingClear(1);
}

}  // namespace
