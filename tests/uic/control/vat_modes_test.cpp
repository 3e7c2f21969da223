// The vat lent out and taken back on the real board objects: filtration of a
// vat that is on and of one that is off, energy saving, boil-out, the
// operator's high-limit test, and the prompts between the switch-on and
// heating (vat full, the oil-quality sensor's screens, the menu upgrade).

#include "vat_fixture.h"
#include "vat_objects.h"

#include "control/errors/error_codes.h"
#include "control/errors/error_slot.h"
#include "filtration/filter_main/filter_main.h"
#include "params/param_ids.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"

#include <algorithm>

namespace {

// Constant events with pool id 0, which the QP framework treats as static: it does not recycle
// them, so the tests can post the same object by pointer as often as they like.
constexpr QEvt kConfirm{UI_BUTTON_CONFIRM, 0, 0};
constexpr QEvt kCancel{UI_BUTTON_CANCEL, 0, 0};
constexpr QEvt kFilterReq{FIB_VAT_REQ_SIG, 0, 0};
constexpr QEvt kOkToFilter{FIB_VAT_OK_TO_FILTER_SIG, 0, 0};
constexpr QEvt kValveErrorCleared{VAT_VALVE_ERROR_CLEARED_SIG, 0, 0};

bool contains(const std::vector<std::uint16_t>& v, std::uint16_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Reads through an out parameter, with 0 as the starting value. The prompt tests wait for 18 here
// and expect 0 once the vat is off again.
std::uint8_t view_state(std::uint8_t vat)
{
    std::uint8_t v = 0;
    NVM_vatViewStateGet(vat, &v);
    return v;
}

// The step number held in the deferred action is how the tests tell which prompt is up, since they
// have no screen to look at.
std::uint32_t common_step() { return UI_DeferredActionGet().common_step; }

}  // namespace

// Everything here works on vat 1, the right-hand one. `state()`, `mode()` and `post()` take no vat
// number, and only `error_active()` can ask about the other side.
class VatModeTest : public VatTest {
protected:
    VatModeTest()
    {
        // Both flags are globals that outlive the test object. A 1 left by an earlier test would
        // change how the next filtration ends, so every test starts from 0.
        cpfNackVatIdleFlag.store(0);
        FILTER_switchOffRequest.store(0);
    }
    // Done in the destructor so that it also happens when an ASSERT ends the test early. The last
    // case of the screens test leaves the flag at 1.
    ~VatModeTest() override { setOQSSensorFlag(0); }

    bool error_active(std::uint8_t id, std::uint32_t error)
    {
        // Id 0 selects the left slots and any other id the right ones. An error without a slot
        // counts as not active, so a false result does not prove that the slot exists.
        const ErrorSlot* s = ERROR_getAO()->slot(id == 0 ? ERROR_KIND_LEFT : ERROR_KIND_RIGHT, error);
        return s != nullptr && s->active();
    }
    std::uint8_t state() const { return VAT_stateGet(&vat1); }
    std::uint8_t mode() const { return VAT_modeGet(&vat1); }
    void post(QEvt const* e, unsigned ticks = 5)
    {
        // The event is only queued here. The ticks that follow let the vat manager handle it
        // before the caller checks the outcome.
        VAT_postStatic(1, e);
        tick(ticks);
    }
};

// ---- filtration ----------------------------------------------------------------------------

TEST_F(VatModeTest, AVatThatIsOnIsLentToTheFiltrationAndTakenBack)
{
    to_ready(1);
    // The two passes cross the ways in and out: first the enter call ended by the OK-to-filter
    // event, then the request event ended by the exit call. Each pass must end in ready, because
    // the next one starts from there.
    for (const bool by_request : {false, true}) {
        SCOPED_TRACE(by_request);
        ui1.clear();
        if (by_request)
            post(&kFilterReq);
        else
            VAT_filterModeEnter(1);
        tick(5);
        EXPECT_EQ(state(), VAT_STATE_FILTER);
        EXPECT_EQ(mode(), VAT_MODE_FILTER);
        EXPECT_EQ(ui1.count(VAT_STATUS_FILTER), 1);
        // 0 because the vat was heating when it was lent. The same flag reads 1 in the test that
        // lends a vat that is off.
        EXPECT_EQ(VAT_filterFromOffStateGet(&vat1), 0);
        tick(200);
        EXPECT_EQ(state(), VAT_STATE_FILTER) << "the temperature does not decide while filtering";

        // Either end of the filtration heats again.
        if (by_request)
            VAT_filterModeExit(1);
        else
            post(&kOkToFilter);
        ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_READY; }, 400));
    }
}

TEST_F(VatModeTest, AVatLentFromEnergySavingGoesBackToEnergySaving)
{
    NVM_paramSetValue(ENERGY_SAVING_SETPONT_TEMP, 250);
    to_ready(1);
    VAT_energySavingRequest(&vat1, 1);
    tick(5);
    ASSERT_EQ(state(), VAT_STATE_ENERGY_SAVING);
    VAT_filterModeEnter(1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_FILTER);
    VAT_filterModeExit(1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_ENERGY_SAVING);
    EXPECT_EQ(mode(), VAT_MODE_ENERGY_SAVING);

    // Heating again clears the memory: the next filtration ends in heating.
    VAT_energySavingRequest(&vat1, 0);
    ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_READY; }, 400));
    VAT_filterModeEnter(1);
    tick(5);
    VAT_filterModeExit(1);
    ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_READY; }, 400));
}

TEST_F(VatModeTest, AVatThatIsOffIsFilteredAndStaysOff)
{
    enable(1);
    clear_writes();
    // Cleared before the filtration starts, so the check for no valve-check status further down
    // covers both the way in and the way back to off.
    ui1.clear();
    VAT_filterModeEnter(1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_FILTER);
    EXPECT_EQ(mode(), VAT_MODE_FILTER);
    EXPECT_EQ(VAT_filterFromOffStateGet(&vat1), 1);
    flush();
    // Compares the whole list, not just its contents: exactly one write, of 0, since
    // `clear_writes()`. A second write would fail even if it were 0 as well.
    EXPECT_EQ(register_writes(1, sib::REG_SET_POINT), std::vector<std::uint16_t>{0}) << "no heat while filtering";

    VAT_filterModeExit(1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_OFF);
    EXPECT_EQ(VAT_offStateGet(&vat1), 1);
    EXPECT_EQ(VAT_filterFromOffStateGet(&vat1), 0);
    EXPECT_EQ(ui1.count(VAT_STATUS_VALVE_CHECK), 0);

    // Switched off while the filtration runs.
    post(&kFilterReq);
    EXPECT_EQ(state(), VAT_STATE_FILTER);
    // Switching off ends the filtration directly, without the exit call or the OK-to-filter event.
    VAT_turnOff(&vat1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_OFF);
}

TEST_F(VatModeTest, AFiltrationOfAnOffVatMayEndWithTheVatHeating)
{
    // Registers carry tenths of a degree, so 3500 is the 350 F set point. With the oil already
    // there the vat can reach ready as soon as it heats.
    oil(1, 3500);
    enable(1);
    VAT_filterModeEnter(1);
    tick(5);
    // This flag decides the ending. At 0, as in the test before, the exit leads back to off; at 1
    // it leads to heating and the flag is used up, which the check for 0 below confirms.
    cpfNackVatIdleFlag.store(1);
    ui1.clear();
    VAT_filterModeExit(1);
    ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_READY; }));
    EXPECT_EQ(cpfNackVatIdleFlag.load(), 0);
    EXPECT_EQ(ui1.count(VAT_STATUS_VALVE_CHECK), 0) << "no switch-on check";
}

TEST_F(VatModeTest, AFiltrationOfAnOffVatEndingWithAValveErrorWaitsForItToBeCleared)
{
    enable(1);
    VAT_filterModeEnter(1);
    tick(5);
    // A return valve not closed (the valve board clears it again once the valve reports closed).
    std::array<std::uint8_t, 8> flags{};
    // Only the first byte is set; the other seven stay 0. The parameter is passed as a bare
    // pointer, so the array has to cover the whole record.
    flags[0] = 1;
    NVM_paramSet(VALVE_ERROR_FLAGS, flags.data());
    // Without a valve error this value ends the filtration in heating. Here it must still be 1
    // after the exit, which shows that the error is looked at first.
    cpfNackVatIdleFlag.store(1);
    post(&kOkToFilter);
    // The wait is visible only in the trace, because `state()` goes on reporting the filter state
    // during it.
    EXPECT_TRUE(trace.contains("Valve_Error_Clear_Wait entry "));
    EXPECT_EQ(cpfNackVatIdleFlag.load(), 1) << "not heating";
    tick(200);
    EXPECT_EQ(state(), VAT_STATE_FILTER);
    post(&kValveErrorCleared);
    EXPECT_EQ(state(), VAT_STATE_OFF);

    // The wait also ends when the vat is switched off.
    VAT_filterModeEnter(1);
    tick(5);
    // The error has to be set again for the second round, as it was cleared in the first. The
    // trace is not emptied in between, hence the expected count of 2.
    NVM_paramSet(VALVE_ERROR_FLAGS, flags.data());
    VAT_filterModeExit(1);
    tick(5);
    ASSERT_EQ(trace.count("Valve_Error_Clear_Wait entry "), 2);
    VAT_turnOff(&vat1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_OFF);
}

// ---- energy saving ----------------------------------------------------------------------------

TEST_F(VatModeTest, EnergySavingLowersTheSetPointAndCountsItsMinutes)
{
    // Whole degrees here, tenths in the board's register: 250 is looked for below as 2500, and the
    // product's 350 as 3500.
    NVM_paramSetValue(ENERGY_SAVING_SETPONT_TEMP, 250);
    to_ready(1);
    struct Case {
        unsigned seconds;
        std::uint32_t minutes_added;
    };
    // Only full minutes count and the rest is dropped, not carried over. 119 s gives 1 and leaves
    // 59 s; if those were kept, the later 30 s would make 89 s and add a minute, but that case
    // expects 0.
    for (const Case c : {Case{119, 1}, Case{120, 2}, Case{30, 0}}) {
        SCOPED_TRACE(c.seconds);
        clear_writes();
        ui1.clear();
        // The counter keeps adding up from case to case, so each case checks the difference from
        // this value.
        const std::uint32_t before = NVM_paramGetValue(ENERGY_SAVING_MINUTES_RIGHT);
        // Entered just after a one-second tick: `seconds` ticks pass before the exit.
        run_until([&] { return now % 100 == 1; });
        VAT_energySavingRequest(&vat1, 1);
        tick(1);
        ASSERT_EQ(state(), VAT_STATE_ENERGY_SAVING);
        EXPECT_EQ(mode(), VAT_MODE_ENERGY_SAVING);
        EXPECT_EQ(ui1.count(VAT_STATUS_ENERGY_SAVING), 1);
        // Together with the single tick above this makes exactly `seconds` * 100 ticks. For 119
        // that is 11900, starting and ending one tick after a full second, so exactly 119
        // one-second ticks fall inside the stay.
        tick(c.seconds * 100 - 1);
        VAT_energySavingRequest(&vat1, 0);
        tick(1);
        EXPECT_EQ(NVM_paramGetValue(ENERGY_SAVING_MINUTES_RIGHT) - before, c.minutes_added);
        ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_READY; }, 400));
        flush();
        EXPECT_TRUE(contains(register_writes(1, sib::REG_SET_POINT), 2500)) << "the energy-saving set point";
        EXPECT_EQ(register_writes(1, sib::REG_SET_POINT).back(), 3500) << "the product's again";
        EXPECT_EQ(coil_on_writes(1, sib::COIL_15), 1);
        // `coil_on_writes()` counts only the switching on, so the switching off is counted in the
        // raw list of coil and value pairs. One of each means the coil is not left on after the
        // exit.
        EXPECT_EQ(std::count(board(1).coil_writes.begin(), board(1).coil_writes.end(),
                             std::pair<std::uint16_t, std::uint16_t>{sib::COIL_15, 0}),
                  1);
    }
}

TEST_F(VatModeTest, TheOilInBasinSensorFailingInEnergySavingFaultsTheVat)
{
    to_ready(1);
    VAT_energySavingRequest(&vat1, 1);
    tick(5);
    VAT_oibSensorFailPost(1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_FAULTED);
    EXPECT_TRUE(error_active(1, VAT_ERROR_E65));
}

// ---- boil-out ----------------------------------------------------------------------------------

TEST_F(VatModeTest, BoilOutFromOffConfiguresTheBoardAndHeatsTheWaterAfter25Seconds)
{
    enable(1);
    clear_writes();
    ui1.clear();
    // A baseline for the block writes that configure the board. From off the count must grow; the
    // boil-out entered from heating expects it unchanged.
    const int configurations = board(1).block_writes;
    // Despite its name, this call is what starts the boil-out in these tests, from off as well as
    // from heating.
    VAT_reinit(&vat1);
    ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_BOIL_OUT; }, 200));
    EXPECT_EQ(mode(), VAT_MODE_BOIL_OUT);
    EXPECT_EQ(ui1.count(VAT_STATUS_BOIL_OUT), 1) << "told to the vat's UI machine";
    EXPECT_EQ(ui1.count(VAT_STATUS_VALVE_CHECK), 0) << "no valve check";
    flush();
    EXPECT_GT(board(1).block_writes, configurations);
    EXPECT_EQ(writes_to(valves, vib::REG_OIB_MONITOR_RIGHT).back(), 1);
    // 1950 is 195 F in tenths. It must not be written yet, or the check after the 25 seconds would
    // prove nothing about the delay.
    EXPECT_FALSE(contains(register_writes(1, sib::REG_SET_POINT), 1950));

    seconds(25);
    flush();
    EXPECT_TRUE(contains(register_writes(1, sib::REG_SET_POINT), 1950));
    EXPECT_TRUE(contains(register_writes(1, sib::REG_DUTY_CYCLE), 100));
    EXPECT_TRUE(contains(register_writes(1, sib::REG_MODE), sib::MODE_KEY));
    EXPECT_GT(coil_on_writes(1, sib::COIL_LATCH_SET), 0);

    // Vat 0 is not switched on while vat 1 boils out.
    enable(0);
    VAT_onRequest(&vat0);
    // Checked without a tick in between: the request is turned down before an event is posted, not
    // queued and then ignored by vat 0.
    EXPECT_EQ(vat0.queueLength(), 0u);

    VAT_turnOff(&vat1);
    tick(10);
    EXPECT_EQ(state(), VAT_STATE_OFF);
    EXPECT_EQ(writes_to(valves, vib::REG_OIB_MONITOR_RIGHT).back(), 0);
}

TEST_F(VatModeTest, BoilOutWithAnotherCleaningTypeLeavesTheHeatToTheDeepClean)
{
    NVM_paramSetValue(CLEAN_TYPE, 1);
    enable(1);
    VAT_reinit(&vat1);
    ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_BOIL_OUT; }, 200));
    clear_writes();
    // Longer than the 25 seconds after which cleaning type 0 writes the boil-out set point, so its
    // absence is not just a matter of time.
    seconds(30);
    EXPECT_FALSE(contains(register_writes(1, sib::REG_SET_POINT), 1950));

    // The oil-in-basin sensor failing is only noted.
    VAT_oibSensorFailPost(1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_BOIL_OUT);
    // The failure is kept in a flag instead of faulting the vat, and switching off clears it. With
    // type 0, tried next, the same failure does fault the vat.
    EXPECT_EQ(VAT_boilOutE65FlagGet(), 1);
    VAT_turnOff(&vat1);
    tick(10);
    EXPECT_EQ(VAT_boilOutE65FlagGet(), 0);

    NVM_paramSetValue(CLEAN_TYPE, 0);
    VAT_reinit(&vat1);
    ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_BOIL_OUT; }, 200));
    VAT_oibSensorFailPost(1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_FAULTED);
    EXPECT_TRUE(error_active(1, VAT_ERROR_E65));
}

TEST_F(VatModeTest, TheTopOffProbeIsIgnoredDuringABoilOut)
{
    enable(1);
    VAT_reinit(&vat1);
    ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_BOIL_OUT; }, 200));
    board(1).input[sib::IN_TOP_OFF_FAULT] = 1;
    // 40 seconds reach past the 25-second delay, so the probe's fault is present both before and
    // after the water starts to be heated.
    seconds(40);
    EXPECT_FALSE(error_active(1, VAT_ERROR_E29));
    EXPECT_EQ(state(), VAT_STATE_BOIL_OUT);
}

TEST_F(VatModeTest, BoilOutFromHeatingHeatsWithoutAnotherConfiguration)
{
    to_ready(1);
    flush();
    ui1.clear();
    const int configurations = board(1).block_writes;
    VAT_reinit(&vat1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_BOIL_OUT);
    EXPECT_EQ(mode(), VAT_MODE_BOIL_OUT);
    EXPECT_EQ(ui1.count(VAT_STATUS_BOIL_OUT), 1);
    clear_writes();
    seconds(26);
    EXPECT_EQ(board(1).block_writes, configurations);
    EXPECT_TRUE(contains(register_writes(1, sib::REG_SET_POINT), 1950));

    // Boil-out ends when the vat is handed to the filtration.
    VAT_filterModeEnter(1);
    tick(5);
    EXPECT_EQ(state(), VAT_STATE_FILTER);
}

// ---- high-limit test ---------------------------------------------------------------------------

class HiLimitTest : public VatModeTest {
protected:
    // Switches the test on; true once it waits for the button, `start` then
    // being the tick it began.
    bool start_test()
    {
        enable(1);
        ui1.clear();
        clear_writes();
        VAT_hiLimitTestPost(&vat1);
        // The status sent to the UI marks the beginning of the test. The 0 set point awaited
        // afterwards shows that it has got as far as waiting for the button.
        if (!run_until([&] { return ui1.count(VAT_STATUS_HILIMIT_TEST) > 0; }))
            return false;
        start = now;
        return run_until([&] { return contains(register_writes(1, sib::REG_SET_POINT), 0); }, 400);
    }
    // Counts the writes of one value, where `contains()` could not tell a single write from one
    // repeated at every poll.
    std::size_t writes_of(std::uint16_t set_point) const
    {
        const auto w = register_writes(1, sib::REG_SET_POINT);
        return static_cast<std::size_t>(std::count(w.begin(), w.end(), set_point));
    }
    unsigned start = 0;
};

TEST_F(HiLimitTest, HoldingTheButtonHeatsPastTheLimitsOnlyFromThe21stSecond)
{
    ASSERT_TRUE(start_test());
    EXPECT_EQ(state(), VAT_STATE_HILIMIT_TEST);
    EXPECT_EQ(mode(), VAT_MODE_HILIMIT_TEST);
    EXPECT_EQ(ui1.count(VAT_STATUS_VALVE_CHECK), 0) << "the valve check shows on the vat view instead";

    // Held in its 10th second: polled every half second, 500 F from the 21st.
    run_until([&] { return now >= start + 950; });
    // 950 ticks are 9.5 seconds, inside the 10th second. The button is held from here on, so the
    // delay until heating comes from the test's own count.
    VAT_hiLimitHeatPost(&vat1, 1);
    ASSERT_TRUE(run_until([&] { return writes_of(5000) > 0; }, 3000));
    // The count misses the second the relay step takes: 21 counted seconds
    // are 22 seconds of the test.
    EXPECT_GE(now, start + 2150);
    // 22 seconds are 2200 ticks. The window from 2150 to 2300 leaves room for the half-second
    // polling around that point.
    EXPECT_LE(now, start + 2300);
    // Six more half-second polls with the button still held, none of which may write the set point
    // again.
    seconds(3);
    flush();
    EXPECT_EQ(writes_of(5000), 1u) << "written once";
    EXPECT_TRUE(contains(register_writes(1, sib::REG_MODE), sib::MODE_KEY));

    // Released: no heat. Held again later: 500 F at once.
    clear_writes();
    VAT_hiLimitHeatPost(&vat1, 0);
    flush();
    EXPECT_EQ(register_writes(1, sib::REG_SET_POINT), std::vector<std::uint16_t>{0});
    clear_writes();
    VAT_hiLimitHeatPost(&vat1, 1);
    flush();
    EXPECT_EQ(register_writes(1, sib::REG_SET_POINT), std::vector<std::uint16_t>{5000});

    VAT_turnOff(&vat1);
    tick(10);
    EXPECT_EQ(state(), VAT_STATE_OFF);
    flush();
    EXPECT_TRUE(contains(register_writes(1, sib::REG_MODE), 0)) << "the board's mode off";
}

TEST_F(HiLimitTest, TheLimitsTrippingAreReportedNotFaults)
{
    ASSERT_TRUE(start_test());
    ui1.clear();
    struct Case {
        std::uint16_t bit;
        QSignal reported;
    };
    // A `reported` of 0 means that no signal is expected. The ignition lockout is there for the
    // checks after the loop: it must neither end the test nor raise an error.
    for (const Case c : {Case{sib::ERR_HOT_HI_1, VAT_HILIMIT_TRIP_1_SIG}, Case{sib::ERR_HOT_HI_2, VAT_HILIMIT_TRIP_2_SIG},
                         Case{sib::ERR_HOT_HI_3, VAT_HILIMIT_TRIP_3_SIG},
                         Case{sib::ERR_IGNITION_LOCKOUT, 0}}) {
        // Each bit is held for a second and then cleared for a second. The count of 1 thus shows
        // that a trip is reported once, not for as long as the bit stays set.
        board(1).input[sib::IN_ERROR_WORD] = c.bit;
        tick(100);
        board(1).input[sib::IN_ERROR_WORD] = 0;
        tick(100);
        if (c.reported != 0) {
            EXPECT_EQ(ui1.count(c.reported), 1) << c.reported;
        }
    }
    EXPECT_EQ(state(), VAT_STATE_HILIMIT_TEST);
    EXPECT_EQ(ERROR_activeMaskGet(ERROR_getAO(), ERROR_KIND_RIGHT), 0u);
    EXPECT_EQ(VAT_alertFlagGet(&vat1), 1) << "high limit 3 sets the alert";
}

// ---- prompts -----------------------------------------------------------------------------------

class PromptTest : public VatModeTest {
protected:
    // Switches the vat on and waits for the first prompt.
    void to_prompt()
    {
        oil(1, 3500);
        enable(1);
        // Drops the step left by an earlier prompt. Tests call this helper more than once and read
        // `common_step()` right after it.
        UI_DeferredActionReset();
        VAT_onRequest(&vat1);
        ASSERT_TRUE(run_until([&] { return view_state(1) == 18; }));
    }
};

TEST_F(PromptTest, AFryerWithAutomaticFiltrationAsksWhetherTheVatIsFull)
{
    NVM_paramSetValue(BASIC_AUTO_FILTER, 1);
    // Set to 1 beforehand because the constructor clears it; otherwise the check that the
    // confirmation resets it would pass without anything happening.
    FILTER_switchOffRequest.store(1);
    to_prompt();
    EXPECT_EQ(common_step(), 0u);
    tick(200);
    // The oil is already at its set point, so only the unanswered prompt keeps the vat from being
    // ready.
    EXPECT_NE(state(), VAT_STATE_READY) << "waits for the answer";
    clear_writes();
    post(&kConfirm);
    EXPECT_EQ(FILTER_switchOffRequest.load(), 0);
    ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_READY; }, 400));
    flush();
    EXPECT_TRUE(contains(register_writes(1, sib::REG_SET_POINT), 3500));
    EXPECT_GT(coil_on_writes(1, sib::COIL_LATCH_SET), 0);

    // Not full: the vat is switched off again.
    VAT_turnOff(&vat1);
    tick(10);
    to_prompt();
    post(&kCancel);
    EXPECT_EQ(state(), VAT_STATE_OFF);
}

TEST_F(PromptTest, TheOilQualitySensorsScreensFollowItsFlowStatus)
{
    NVM_paramSetValue(BASIC_AUTO_FILTER, 1);
    // `flow` is stored in OQS_SENSOR_DAYS and `sensor` is the flag that says whether the sensor
    // counts. There is one answer more than there are screens, as the first one answers the
    // vat-full prompt.
    struct Case {
        std::uint8_t flow;
        std::uint8_t sensor;
        std::vector<std::uint32_t> screens;  // the common states shown after the vat-full prompt
        std::vector<QSignal> answers;         // the buttons pressed, the last one on the last screen
    };
    // The first five cases go straight to heating: flows 0, 1 and 33 even with the sensor, 2 and
    // 20 because it is absent. In the case {3, 4, 6}, confirming the vat-full prompt shows 3,
    // confirming shows 4, cancelling shows 6, and the last confirmation starts the heating.
    const Case cases[] = {
        {0, 1, {}, {UI_BUTTON_CONFIRM}},
        {1, 1, {}, {UI_BUTTON_CONFIRM}},
        {33, 1, {}, {UI_BUTTON_CONFIRM}},
        {2, 0, {}, {UI_BUTTON_CONFIRM}},
        {20, 0, {}, {UI_BUTTON_CONFIRM}},
        {2, 1, {3, 4, 5}, {UI_BUTTON_CONFIRM, UI_BUTTON_CONFIRM, UI_BUTTON_CONFIRM, UI_BUTTON_CONFIRM}},
        {2, 1, {3, 4, 6}, {UI_BUTTON_CONFIRM, UI_BUTTON_CONFIRM, UI_BUTTON_CANCEL, UI_BUTTON_CONFIRM}},
        {5, 1, {7, 9}, {UI_BUTTON_CONFIRM, UI_BUTTON_CANCEL, UI_BUTTON_CONFIRM}},
        {20, 1, {10, 8}, {UI_BUTTON_CONFIRM, UI_BUTTON_CONFIRM, UI_BUTTON_CONFIRM}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flow " << int{c.flow} << " sensor " << int{c.sensor});
        NVM_paramSetValue(OQS_SENSOR_DAYS, c.flow);
        to_prompt();
        // Set while the vat-full prompt is up, before the first answer, because that answer
        // decides whether a sensor screen follows.
        setOQSSensorFlag(c.sensor);
        std::vector<std::uint32_t> shown;
        std::uint32_t last = common_step();
        for (QSignal answer : c.answers) {
            post(answer == UI_BUTTON_CONFIRM ? &kConfirm : &kCancel);
            // Only a change of step is recorded. The last answer must therefore leave the step as
            // it is, or the list would hold one screen too many.
            if (common_step() != last)
                shown.push_back(last = common_step());
        }
        EXPECT_EQ(shown, c.screens);
        ASSERT_TRUE(run_until([&] { return state() == VAT_STATE_READY; }, 400)) << "heating after the last screen";
        // The next case switches the vat on again, so it has to start from off.
        VAT_turnOff(&vat1);
        tick(10);
    }
}

TEST_F(PromptTest, APendingMenuUpgradeOnAnotherBoardStopsTheSwitchOn)
{
    NVM_paramSetValue(MENU_UPGRADE_PENDING, 1);
    NVM_paramSetValue(UI_NODE_ID, 1);
    to_prompt();
    // Automatic filtration is not turned on yet, so the pending upgrade alone brings up this
    // prompt.
    EXPECT_EQ(common_step(), 14u);
    tick(200);
    // The answers work differently from the vat-full prompt: there cancelling switches the vat
    // off, here it does nothing and confirming switches it off.
    post(&kCancel);
    EXPECT_NE(state(), VAT_STATE_OFF) << "only confirmed";
    post(&kConfirm);
    EXPECT_EQ(state(), VAT_STATE_OFF);
    EXPECT_EQ(view_state(1), 0);

    // With automatic filtration the vat-full prompt shows the same.
    NVM_paramSetValue(BASIC_AUTO_FILTER, 1);
    to_prompt();
    EXPECT_EQ(common_step(), 14u);
    // The same button that starts the heating at the vat-full prompt switches the vat off here, as
    // the pending upgrade takes precedence over automatic filtration.
    post(&kConfirm);
    EXPECT_EQ(state(), VAT_STATE_OFF);
}
