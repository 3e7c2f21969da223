// The vat manager on the real board objects: switching on through the valve
// check into heating, melt, low temperature and ready; the status codes and
// the board writes on the way; switching off; the queries and posting rules.

#include "vat_fixture.h"

#include "can/can_signals.h"
#include "control/errors/error_codes.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "ui/gui_app.h"

#include <algorithm>

namespace {

bool contains(const std::vector<std::uint16_t>& v, std::uint16_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The status events among what the recorder recorded, in order.
std::vector<QSignal> statuses(const StatusRecorder& ui)
{
    std::vector<QSignal> out;
    for (QSignal s : ui.signals())
        if ((s >= VAT_STATUS_MELT && s <= VAT_STATUS_HILIMIT_TEST) || s == VAT_STATUS_FILTER ||
            s == VAT_STATUS_VALVE_CHECK)
            out.push_back(s);
    // Only neighbouring repeats collapse: the two valve-check reports become one entry, while
    // ready, low, ready would stay three.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

TEST_F(VatTest, ABuiltVatIsOffAndDisabledUntilEnabled)
{
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_OFF);
    EXPECT_EQ(VAT_offStateGet(&vat1), 1);
    EXPECT_EQ(vat1.setPoint(), 3500);
    tick(200);
    EXPECT_TRUE(ui1.records().empty()) << "nothing is reported while disabled";
    // Frames to the other slaves are allowed here; only the address byte of vat 1's board counts.
    EXPECT_TRUE(line.sent().empty() || std::none_of(line.sent().begin(), line.sent().end(),
                                                     [](const Bytes& f) { return f[0] == sib::SLAVE_BASE + 1; }))
        << "the board is not polled before the vat is enabled";

    enable(1);
    EXPECT_EQ(board(1).block_writes, 1) << "enabling configures the board";
    EXPECT_TRUE(contains(register_writes(1, sib::REG_SET_POINT), 0)) << "off writes set point 0";
    EXPECT_EQ(coil_on_writes(1, sib::COIL_22), 1);
    EXPECT_EQ(VAT_modeGet(&vat1), VAT_MODE_OFF);
}

TEST_F(VatTest, SwitchOnChecksTheValvesThenMeltsHeatsAndBecomesReady)
{
    // 150.0 F lies under the 180 F melt exit, so the vat has to pass through melt.
    oil(1, 1500);
    enable(1);
    // Enabling has already recorded an off status and a set point write of 0; clearing leaves only
    // what the switch-on causes.
    clear_writes();
    ui1.clear();

    VAT_onRequest(&vat1);
    ASSERT_TRUE(run_until([&] { return status_seen(1, VAT_STATUS_VALVE_CHECK); }));
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_VALVE_CHECK);
    EXPECT_EQ(VAT_offStateGet(&vat1), 0);
    tick(5);
    EXPECT_EQ(writes_to(valves, vib::REG_CLOSE_ALL), std::vector<std::uint16_t>{1}) << "all valves asked to close";
    EXPECT_EQ(coil_on_writes(1, sib::COIL_BLOWER), 0) << "the blower is switched off";

    // Valves 0 and 1 are closed: one second each, then the boards are waited for.
    ASSERT_TRUE(run_until([&] { return VAT_modeGet(&vat1) == VAT_MODE_SWITCH_ON; }, 400));
    EXPECT_EQ(ui1.count(VAT_STATUS_VALVE_CHECK), 2) << "one valve-check status per valve tested";
    flush();
    EXPECT_EQ(writes_to(valves, vib::REG_OIB_MONITOR_RIGHT), std::vector<std::uint16_t>{1})
        << "the oil-in-basin monitor starts when the check ends";

    // Heating: the board is configured, the set point queued, the V relay
    // switched on at the first temperature report, then 10 s of settling.
    ASSERT_TRUE(run_until([&] { return coil_on_writes(1, sib::COIL_LATCH_SET) > 0; }, 400));
    EXPECT_TRUE(contains(register_writes(1, sib::REG_SET_POINT), 3500));
    EXPECT_TRUE(contains(register_writes(1, sib::REG_14), 4)) << "register 14 leaves the configuration at 4";
    EXPECT_FALSE(status_seen(1, VAT_STATUS_MELT));
    // Nine of the ten settling seconds pass here, and the next wait allows up to 4 s more for the
    // melt to be reported.
    seconds(9);
    EXPECT_FALSE(status_seen(1, VAT_STATUS_MELT)) << "still settling";

    // 150 F is below the melt exit (180 F): melt at the melt duty.
    ASSERT_TRUE(run_until([&] { return status_seen(1, VAT_STATUS_MELT); }, 400));
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_MELT);
    EXPECT_EQ(VAT_modeGet(&vat1), VAT_MODE_MELT);
    flush();
    // 12 * 100 / 36 is 33.3, cut to 33. back() takes the latest write, since earlier phases may
    // have written the same register.
    EXPECT_EQ(register_writes(1, sib::REG_DUTY_CYCLE).back(), 33) << "12 s on in a 36 s cycle";
    EXPECT_EQ(register_writes(1, sib::REG_14).back(), 4);
    std::uint8_t view = 0;
    // The stored view carries the same number as the state code: 1 for melt here, 3 for ready
    // further down.
    NVM_vatViewStateGet(1, &view);
    EXPECT_EQ(view, 1);

    // Melted: heat, then low temperature below the set point less 15 F.
    oil(1, 1850);
    ASSERT_TRUE(run_until([&] { return status_seen(1, VAT_STATUS_LOW_TEMP); }, 400));
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_LOW_TEMP);
    EXPECT_EQ(VAT_modeGet(&vat1), VAT_MODE_LOW_TEMP);
    EXPECT_EQ(register_writes(1, sib::REG_14).back(), 1) << "heating writes register 14 = 1";

    // The limit is 350 - 15 = 335.0 F, or 3350 in tenths. 3349 stays low for two seconds and 3350
    // turns ready, so the limit itself already counts as ready.
    oil(1, 3349);
    tick(200);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_LOW_TEMP) << "334.9 F is still low";
    oil(1, 3350);
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_READY; }, 400));
    EXPECT_EQ(VAT_modeGet(&vat1), VAT_MODE_READY);
    flush();
    EXPECT_EQ(register_writes(1, sib::REG_DUTY_CYCLE).back(), 100) << "ready runs at full duty";
    NVM_vatViewStateGet(1, &view);
    EXPECT_EQ(view, 3);

    // Holds the order of the whole run; the two valve-check reports show as one because statuses()
    // merges neighbours.
    EXPECT_EQ(statuses(ui1), (std::vector<QSignal>{VAT_STATUS_VALVE_CHECK, VAT_STATUS_MELT, VAT_STATUS_LOW_TEMP,
                                                   VAT_STATUS_READY}));
}

TEST_F(VatTest, SwitchingOffStopsTheHeatAndReportsOff)
{
    to_ready(1);
    clear_writes();
    // Without this the first recorded signal would be from the enabling in to_ready, and front()
    // below could not show that off is the first report after the switch-off.
    ui1.clear();
    VAT_turnOff(&vat1);
    tick(50);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_OFF);
    EXPECT_EQ(VAT_offStateGet(&vat1), 1);
    EXPECT_EQ(ui1.signals().front(), VAT_STATUS_OFF);
    EXPECT_EQ(coil_on_writes(1, sib::COIL_LATCH_RESET), 1) << "V relay off";
    EXPECT_TRUE(contains(register_writes(1, sib::REG_SET_POINT), 0));
    EXPECT_EQ(writes_to(valves, vib::REG_OIB_MONITOR_RIGHT), std::vector<std::uint16_t>{0});
}

TEST_F(VatTest, TheOperatorLeavesTheMeltEarly)
{
    for (const std::uint8_t energy : {0, 1}) {
        SCOPED_TRACE(energy);
        NVM_paramSetValue(ENERGY_TYPE, energy);
        oil(1, 1500);
        // The recorder is not cleared in this test, so the off status from the first pass is still
        // there and the second pass skips enabling.
        if (!status_seen(1, VAT_STATUS_OFF))
            enable(1);
        VAT_onRequest(&vat1);
        ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_MELT; }));
        VAT_meltExitPost(&vat1);
        tick(5);
        // State and mode part here: the state code follows the last reported status and changes at
        // once, while the mode shows the phase still running. With energy type 0 the mode is still
        // melt five seconds later, at 150 F.
        EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_LOW_TEMP) << "reported at once";
        EXPECT_EQ(VAT_meltSkippedGet(&vat1), 1);
        seconds(5);
        if (energy == 0) {
            // Below the melt exit the melt's count down goes on.
            EXPECT_EQ(VAT_modeGet(&vat1), VAT_MODE_MELT);
        } else {
            // An electric vat ends the melt on the next report, whatever the oil.
            EXPECT_EQ(VAT_modeGet(&vat1), VAT_MODE_LOW_TEMP);
        }
        // Each pass must end switched off, so that the next one goes through the valve check and
        // into melt again with a cleared skip flag.
        VAT_turnOff(&vat1);
        tick(10);
        EXPECT_EQ(VAT_meltSkippedGet(&vat1), 0) << "cleared when the vat is switched off";
    }
}

TEST_F(VatTest, MeltDutyIsHeldToFullWhenTheMeltOnTimeExceedsTheCycle)
{
    enable(1);
    struct Case {
        std::uint16_t on, cycle, duty;
    };
    // Fields 17 and 18 are bytes: 200 s in a 50 s cycle asks for 400 %, which
    // kept to 8 bits would be 144 %.
    for (const Case c : {Case{12, 36, 33}, Case{200, 50, 100}, Case{255, 1, 100}, Case{12, 0, 100}, Case{0, 36, 0}}) {
        const std::uint32_t tuning = gAR_Base_GetVATTuningId();
        NVM_vatLibFieldSetValue(17, tuning, c.on);
        NVM_vatLibFieldSetValue(18, tuning, c.cycle);
        oil(1, 1500);
        // back() below must see a duty from this case, not one left by the case before.
        clear_writes();
        VAT_onRequest(&vat1);
        ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_MELT; }));
        tick(100);
        EXPECT_EQ(register_writes(1, sib::REG_DUTY_CYCLE).back(), c.duty) << c.on << " s of " << c.cycle << " s";
        VAT_turnOff(&vat1);
        // The switch-off has to be handled before the next case; otherwise the state would still
        // read melt and the next wait would end at once.
        tick(20);
    }
}

TEST_F(VatTest, SetPointsAboveTheLimitBecome363)
{
    enable(1);
    clear_writes();
    ui1.clear();
    // 376 F is over the limit and becomes 363 F. The vat holds it in tenths, 3630, while the
    // parameter stores whole degrees, 363.
    VAT_setPointSet(&vat1, 376);
    flush();
    EXPECT_EQ(vat1.setPoint(), 3630);
    EXPECT_EQ(NVM_paramGetValue(SET_POINT_RIGHT), 363u);
    EXPECT_EQ(ui1.count(VAT_SET_POINT_CHANGED_SIG), 1);
    VAT_setPointSet(&vat1, 376);
    flush();
    EXPECT_EQ(ui1.count(VAT_SET_POINT_CHANGED_SIG), 1) << "no change, no report";
    // The second call changes nothing and reports nothing, yet still writes the register, hence
    // two equal entries.
    EXPECT_EQ(register_writes(1, sib::REG_SET_POINT), (std::vector<std::uint16_t>{3630, 3630})) << "queued each time";

    // 340 F is under the limit and is stored unchanged, in the left vat's own parameter.
    VAT_setPointSet(&vat0, 340);
    tick(20);
    EXPECT_EQ(NVM_paramGetValue(SET_POINT_LEFT), 340u);
}

TEST_F(VatTest, HeatingSuspendAndResumeActOnVatOnesBoard)
{
    // Both boards are running, so an empty list for board 0 means the write went elsewhere, not
    // that the board was idle.
    enable(1);
    enable(0);
    clear_writes();
    VAT_heatingSuspend(&vat0);
    flush();
    EXPECT_EQ(vat0.setPoint(), 0);
    EXPECT_EQ(register_writes(1, sib::REG_SET_POINT), std::vector<std::uint16_t>{0});
    EXPECT_TRUE(register_writes(0, sib::REG_SET_POINT).empty());
    VAT_heatingResume(&vat0);
    flush();
    EXPECT_EQ(vat0.setPoint(), 3500);
    // The log was not cleared after the suspend, so it holds both writes in order: 0, then 350.0
    // F.
    EXPECT_EQ(register_writes(1, sib::REG_SET_POINT), (std::vector<std::uint16_t>{0, 3500}));
}

TEST_F(VatTest, StateCodesFollowTheLastStatus)
{
    struct Case {
        QSignal status;
        std::uint8_t busy;
        std::uint8_t code;
    };
    // The busy flag matters for cooking alone: set it gives 9, clear it gives 12. The last two
    // rows are signals that are no vat status, and they read as 0, the off code.
    for (const Case c : {Case{VAT_STATUS_OFF, 0, 0}, Case{VAT_STATUS_MELT, 0, 1}, Case{VAT_STATUS_LOW_TEMP, 0, 2},
                         Case{VAT_STATUS_READY, 0, 3}, Case{VAT_STATUS_COOKING, 1, 9}, Case{VAT_STATUS_COOKING, 0, 12},
                         Case{VAT_STATUS_ENERGY_SAVING, 0, 7}, Case{VAT_STATUS_BOIL_OUT, 0, 8},
                         Case{VAT_STATUS_FAULTED, 0, 10}, Case{VAT_STATUS_HILIMIT_TEST, 0, 11},
                         Case{VAT_STATUS_FILTER, 0, 6}, Case{VAT_STATUS_VALVE_CHECK, 0, 13},
                         Case{UI_BUTTON_CONFIRM, 0, 0}, Case{VAT_SET_POINT_CHANGED_SIG, 0, 0}}) {
        GUI_App_SetBusyFlag(0, c.busy);  // a one-vat fryer's vat 1 asks kind 0
        vat1.lastStatusSet(c.status);
        EXPECT_EQ(VAT_stateGet(&vat1), c.code) << c.status;
    }
    // From here vat 1 looks at flag 1 instead of flag 0. Setting flag 0 therefore leaves the code
    // at 12, and setting flag 1 turns it to 9.
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    vat1.lastStatusSet(VAT_STATUS_COOKING);
    GUI_App_SetBusyFlag(0, 1);
    EXPECT_EQ(VAT_stateGet(&vat1), 12) << "a split fryer's vat 1 asks kind 1";
    GUI_App_SetBusyFlag(1, 1);
    EXPECT_EQ(VAT_stateGet(&vat1), 9);
    vat0.lastStatusSet(VAT_STATUS_COOKING);
    GUI_App_SetBusyFlag(2, 1);
    EXPECT_EQ(VAT_stateGet(&vat0), 9) << "vat 0 asks kind 2";
    EXPECT_EQ(VAT_stateGet(nullptr), 0);
}

TEST_F(VatTest, AStateCodeSetReadsBack)
{
    // Both cooking codes set the cooking status; the busy flag tells them apart.
    for (std::uint8_t code : {1, 2, 3, 6, 7, 8, 10, 11, 13}) {
        VAT_stateSet(&vat1, code);
        EXPECT_EQ(VAT_stateGet(&vat1), code);
    }
    GUI_App_SetBusyFlag(0, 0);
    VAT_stateSet(&vat1, VAT_STATE_COOKING);
    EXPECT_EQ(vat1.lastStatus(), VAT_STATUS_COOKING);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_COOKING);
    GUI_App_SetBusyFlag(0, 1);
    VAT_stateSet(&vat1, VAT_STATE_COOKING_BUSY);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_COOKING_BUSY);
    // 14 is one past the highest code, 13; it falls back to off instead of keeping the cooking
    // state set just before.
    VAT_stateSet(&vat1, 14);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_OFF) << "an unknown code";
}

TEST_F(VatTest, PostingRulesBetweenTheVats)
{
    enable(0);
    to_ready(1);
    // Vat 0 is not switched on while vat 1 boils out.
    vat1.lastStatusSet(VAT_STATUS_BOIL_OUT);
    VAT_onRequest(&vat0);
    // The queue is read before any tick or settle, so 0 means the request was never posted, not
    // that it was posted and already handled.
    EXPECT_EQ(vat0.queueLength(), 0u);
    vat1.lastStatusSet(VAT_STATUS_READY);

    // Energy saving of vat 0 looks only at vat 1's cooks.
    ui0.clear();
    vat0.lastStatusSet(VAT_STATUS_READY);
    VAT_energySavingRequest(&vat0, 1);
    EXPECT_EQ(vat0.queueLength(), 1u) << "posted: no slot of vat 1 is active";
    // Empties the queue, so that the 0 expected after the second request shows a refusal.
    fw.settle();
    const CookRequest cook = request(60);
    ASSERT_EQ(VAT_cook_RequestValidate(&vat1, 0, &cook), COOK_RESULT_ACCEPTED);
    // Acceptance alone is not relied on: the framework runs until idle, and the next check
    // confirms that a cook is active before the energy saving rule is tried again.
    fw.settle();
    ASSERT_EQ(VAT_anyCookActive(&vat1), 1);
    VAT_energySavingRequest(&vat0, 1);
    EXPECT_EQ(vat0.queueLength(), 0u) << "vat 1 is cooking";

    // With this parameter at 1 the sensor failure is dropped before it reaches vat 1's queue.
    NVM_paramSetValue(BASIC_AUTO_FILTER, 1);
    VAT_oibSensorFailPost(1);
    EXPECT_EQ(vat1.queueLength(), 0u);
}

TEST_F(VatTest, TheOilLevelSensorCheckRaisesE43ForTheVatItNames)
{
    // Set before the vats are enabled, so the failure is already present when the check runs
    // within the 11 seconds below.
    NVM_paramSetValue(OIL_LEVEL_SENSOR_FAILED_LEFT, 1);
    enable(0);
    enable(1);
    seconds(11);
    // Each error is one bit in a mask kept per vat: the left kind for vat 0, the right kind for
    // vat 1. The same bit is tested in both, to show that the error stays with its vat.
    EXPECT_NE(active_errors(0) & (1u << VAT_ERROR_E43), 0u);
    EXPECT_EQ(active_errors(1) & (1u << VAT_ERROR_E43), 0u) << "vat 1 looks at parameter 97 only";
}

TEST_F(VatTest, ASystemConfigurationFaultsAnEnabledVatUntilItIsSwitchedOff)
{
    enable(1);
    // Static storage keeps the event alive after the publish call, since the vats handle it later,
    // during the ticks.
    static constexpr QEvt kConfig{SYSTEM_CONFIG_SIG, 0, 0};
    QF_publish_(&kConfig);
    tick(5);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_FAULTED);
    EXPECT_EQ(coil_on_writes(1, sib::COIL_LATCH_RESET) > 0, true);
    // Two seconds pass after the request, long enough for a switch-on to show; the vat must still
    // read faulted.
    VAT_onRequest(&vat1);
    tick(200);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_FAULTED) << "only a switch-off leaves";
    VAT_turnOff(&vat1);
    tick(5);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_OFF);
}

TEST_F(VatTest, AMissingManagerIsReportedAndIgnored)
{
    // Valid ids are 0 and 1, so 2 is the first one out of range. The failed assertion is written
    // to the trace and the call returns null, which lets the test go on.
    EXPECT_EQ(VAT_getAO(2), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: VAT_getAO"));
    // Each call with a null vat must return without touching it and leave a trace line with its
    // own function name, so the three can be told apart.
    VAT_turnOff(nullptr);
    VAT_cookCancel(nullptr, 0);
    VAT_setPointSet(nullptr, 350);
    EXPECT_TRUE(trace.contains("QP ASSERT !: VAT_turnOff"));
    EXPECT_TRUE(trace.contains("QP ASSERT !: VAT_cookCancel"));
    EXPECT_TRUE(trace.contains("QP ASSERT !: VAT_setPointSet"));
}
