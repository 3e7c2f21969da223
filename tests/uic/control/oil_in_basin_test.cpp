// The oil-in-basin monitors: their start counts, the melt, preheat and ready
// phases counted down by the clock tick's one-second slots, the air and oil
// samples of the valve board's reads, and vat 1's oil-level watch.

#include "vib_fixture.h"

#include "params/record_access.h"
#include "platform/ao_bootstrap.h"
#include "platform/audio_output.h"
#include "testkit/trace_capture.h"
#include "ui/gui_app.h"

namespace {

using Calls = std::vector<std::string>;

constexpr int P = 180;
constexpr int COOK = 350;  // T = 335

class OilInBasin : public VibTest {
protected:
    OilInBasin()
    {
        mute_audio();  // the clock tick then leaves the audio task alone
        NVM_paramSetValue(MELT_BAND_TOP, P);
        vib_world().cook_temperature = {COOK, COOK};
    }
    ~OilInBasin() override { unmute_audio(); }

    // One second of the framework's clock tick, by hand.
    void seconds(unsigned n)
    {
        for (unsigned s = 0; s < n; ++s)
            for (unsigned t = 0; t < CLOCK_TICKS_PER_SECOND; ++t) {
                QF_onClockTick();
                fw.settle();
            }
    }
    void start(std::uint8_t vat, int temperature)
    {
        vib_world().temperature[vat] = temperature;
        VIB_OutputDrive(&vib, vat == 1 ? VIB_OUTPUT_OIB_RIGHT : VIB_OUTPUT_OIB_LEFT, 1, nullptr);
        fw.settle();
    }
    // Running, as the sensor getter shows it with oil under the sensor.
    bool running(std::uint8_t vat)
    {
        vib.imageSet(vat == 1 ? vib::REG_OIB_RIGHT : vib::REG_OIB_LEFT, vib::OIB_OIL);
        return VIB_oibSensorStateGet(&vib, vat) == vib::OIB_OIL;
    }
};

TEST_F(OilInBasin, TheStartCountFollowsTheTemperatureTheEnergyTypeAndTheOverrides)
{
    struct Case {
        const char* name;
        std::uint8_t vat;
        int temperature;
        int cook;
        std::uint32_t energy;
        std::uint32_t fryer_type;
        std::uint8_t quick;  // parameter 3 or 4
        std::uint8_t restored;
        std::int16_t count;
    };
    const Case cases[] = {
        {"cold: melt", 1, 150, COOK, 0, 0, 0, 0, 360},
        {"at the melt band's top", 0, 180, COOK, 0, 0, 0, 0, 360},
        {"cold but at a low product's ready threshold", 1, 150, 165, 0, 0, 0, 0, 40},
        {"the same on an electric fryer", 1, 150, 165, 1, 0, 0, 0, 360},
        {"warm: preheat", 1, 200, COOK, 0, 0, 0, 0, 180},
        {"warm after a filtration restored the set point", 0, 200, COOK, 0, 0, 0, 1, 40},
        {"hot: ready", 0, 340, COOK, 0, 0, 0, 0, 40},
        {"warm electric fryer", 1, 200, COOK, 1, 0, 0, 0, 40},
        {"cold electric fryer", 1, 150, COOK, 1, 0, 0, 0, 360},
        {"fryer type 1 on vat 1", 1, 150, COOK, 0, 1, 0, 0, 40},
        {"fryer type 1 leaves vat 0 alone", 0, 150, COOK, 0, 1, 0, 0, 360},
        {"parameter 4 on vat 1", 1, 150, COOK, 0, 0, 1, 0, 40},
        {"parameter 3 on vat 0", 0, 200, COOK, 0, 0, 1, 0, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NVM_paramSetValue(ENERGY_TYPE, c.energy);
        NVM_paramSetValue(FRYER_TYPE, c.fryer_type);
        NVM_paramSetValue(c.vat == 1 ? OIB_QUICK_RIGHT : OIB_QUICK_LEFT, c.quick);
        vib_world().set_point_restored = {c.restored, c.restored};
        vib_world().cook_temperature = {c.cook, c.cook};
        start(c.vat, c.temperature);
        EXPECT_EQ(VIB_oibTimeCountGet(c.vat), c.count);
        EXPECT_EQ(VIB_meltThresholdGet(c.vat), c.cook - 15);
        NVM_paramSetValue(c.vat == 1 ? OIB_QUICK_RIGHT : OIB_QUICK_LEFT, 0);
        oib_reset();
    }
}

TEST_F(OilInBasin, AColdVatCountsItsMeltAndIsDeclaredOnThe361stSecond)
{
    TraceCapture trace;
    start(1, 150);
    seconds(360);
    EXPECT_EQ(trace.count("VIB_timeCount Melt"), 360);
    EXPECT_EQ(VIB_oibTimeCountGet(1), 0);
    EXPECT_FALSE(running(1));
    seconds(1);
    EXPECT_TRUE(trace.contains("OIB declared In Melt"));
    EXPECT_TRUE(running(1));
    // The slot is empty now: further seconds change nothing.
    seconds(5);
    EXPECT_EQ(trace.count("VIB_timeCount Melt"), 360);
    EXPECT_EQ(trace.count("OIB declared In Melt"), 1);
    EXPECT_FALSE(running(0)) << "vat 0's monitor was never started";
}

TEST_F(OilInBasin, AVatLeavingTheMeltBandRecomputesItsCountAndGoesOnInPreheat)
{
    TraceCapture trace;
    start(1, 150);
    seconds(100);
    EXPECT_EQ(VIB_oibTimeCountGet(1), 260);
    vib_world().temperature[1] = 190;
    seconds(1);
    // 100 - 100 x 100 / 360 = 73 percent of 180 s, counted down in the same second.
    EXPECT_EQ(VIB_oibTimeCountGet(1), 130);
    EXPECT_TRUE(trace.contains("percent calc"));
    EXPECT_FALSE(trace.contains("Calc in Preheat")) << "recomputed from the melt phase";
    seconds(130);
    EXPECT_FALSE(running(1));
    EXPECT_EQ(VIB_preheatMonitorGet(1), 0);
    seconds(1);
    EXPECT_TRUE(trace.contains("Start OIB RIGHT Monitor In Preheat"));
    EXPECT_TRUE(running(1));
    EXPECT_EQ(VIB_preheatMonitorGet(1), 1);
}

TEST_F(OilInBasin, AHotVatIsDeclaredReadyOnThe41stSecondAndATuningDutyCycleFollowsThePreheatBand)
{
    TraceCapture trace;
    start(0, 340);
    EXPECT_EQ(VIB_oibTimeCountGet(0), 40);
    seconds(40);
    EXPECT_EQ(trace.count("VIB_timeCount_left Ready"), 40);
    EXPECT_FALSE(running(0));
    seconds(1);
    EXPECT_TRUE(trace.contains("OIB declared In Ready LEFT"));
    EXPECT_TRUE(running(0));
    EXPECT_EQ(trace.count("OIBLeftSensorReadValTimeUpdate"), 41);

    // Preheating vat 1 reaches its ready threshold: the vat-tuning duty cycle
    // goes to its board, and the ready phase counts on.
    const std::uint32_t tuning = gAR_Base_GetVATTuningId();
    NVM_vatLibFieldSetValue(18, tuning, 40);
    NVM_vatLibFieldSetValue(21, tuning, 10);
    vib_world().vat_state[1] = 3;
    start(1, 250);
    EXPECT_EQ(VIB_oibTimeCountGet(1), 180);
    seconds(10);
    vib_world().calls.clear();
    vib_world().temperature[1] = 336;
    seconds(1);
    EXPECT_EQ(vib_world().calls, (Calls{"duty_cycle_write 1 25"}));
    EXPECT_TRUE(trace.contains("cookerStateRight = 3"));
    EXPECT_EQ(VIB_oibTimeCountGet(1), 39) << "40 for the ready phase, counted in the same second";
}

TEST_F(OilInBasin, AGasFryersMonitorNeverRunsAndBasicAutoFilterLeavesTheOutputsAlone)
{
    NVM_paramSetValue(ENERGY_TYPE, 1);
    start(1, 200);
    seconds(100);
    EXPECT_EQ(VIB_oibTimeCountGet(1), 40) << "never counted";
    EXPECT_FALSE(running(1));
    EXPECT_EQ(VIB_oibSensorStateGet(&vib, 1), 0);
    NVM_paramSetValue(BASIC_AUTO_FILTER, 1);
    EXPECT_EQ(VIB_oibSensorStateGet(&vib, 1), vib::OIB_OIL);
    EXPECT_EQ(VIB_oibSensorStateGet(&vib, 5), vib::OIB_OIL);

    // While BASIC_AUTO_FILTER is set outputs 9 and 10 change nothing and
    // write nothing.
    NVM_paramSetValue(ENERGY_TYPE, 0);
    start_and_poll();
    board.writes.clear();
    start(0, 150);
    VIB_OutputDrive(&vib, VIB_OUTPUT_OIB_RIGHT, 0, nullptr);
    fw.settle();
    tick(20);
    EXPECT_TRUE(board.writes.empty());
    EXPECT_EQ(VIB_oibTimeCountGet(0), 0);
    EXPECT_EQ(VIB_oibTimeCountGet(1), 40);
    NVM_paramSetValue(BASIC_AUTO_FILTER, 0);
    start(0, 150);
    fw.settle();
    tick(20);
    EXPECT_EQ(board.writes, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{vib::REG_OIB_MONITOR_LEFT, 1}}));
    EXPECT_EQ(VIB_oibTimeCountGet(0), 360);
}

TEST_F(OilInBasin, TheReadyThresholdOfALaneWithoutAProductOrAColdProductStaysSigned)
{
    VIB_setServices(nullptr);  // the lane product as the cook screens hold it
    NVM_productFieldSetValue(3, 7, 10);
    NVM_paramSetValue(LANE_PRODUCT_BASE, 7);
    EXPECT_EQ(VIB_meltThresholdGet(0), -5) << "10 - 15, not 65531";
    NVM_paramSetValue(LANE_PRODUCT_BASE, 255);  // no product on the lane
    EXPECT_EQ(VIB_meltThresholdGet(0), -15);
    NVM_productFieldSetValue(3, 7, 350);
    NVM_paramSetValue(LANE_PRODUCT_BASE, 7);
    EXPECT_EQ(VIB_meltThresholdGet(0), 335);
    VIB_setServices(&vib_test_services());
}

TEST_F(OilInBasin, ScriptedSamplesSetTheAirFlagOnThe21stAirReadingAndOilClearsItAtOnce)
{
    // The valve board runs; vat 1 is declared in melt, vat 0 ready.
    start_and_poll();
    start(1, 150);
    seconds(361);
    start(0, 340);
    seconds(41);
    ASSERT_TRUE(running(1) && running(0));
    vib_world().calls.clear();

    board.reg[vib::REG_OIB_RIGHT] = vib::OIB_AIR;
    board.reg[vib::REG_OIB_LEFT] = vib::OIB_OIL;
    for (int i = 0; i < 20; ++i) {
        next_poll();
        if (i == 10) {
            // A reading that is neither air nor oil neither counts nor resets.
            board.reg[vib::REG_OIB_RIGHT] = 0;
            next_poll();
            board.reg[vib::REG_OIB_RIGHT] = vib::OIB_AIR;
        }
    }
    EXPECT_EQ(VIB_vatFlagGet(&vib, 1), 0);
    EXPECT_EQ(VIB_oibMajorityGet(1), vib::OIB_AIR);
    EXPECT_EQ(VIB_oibMajorityGet(0), vib::OIB_OIL);
    next_poll();
    EXPECT_EQ(VIB_vatFlagGet(&vib, 1), 1);
    EXPECT_EQ(VIB_vatFlagGet(&vib, 0), 0);
    EXPECT_EQ(VIB_vatFlagGet(&vib, 2), 0);
    EXPECT_EQ(VIB_oibSensorStateGet(&vib, 1), vib::OIB_AIR);

    // Oil after the melt: the flag goes, the short melt cycle is asked for.
    EXPECT_EQ(VIB_shortMeltCycleGet(), 0);
    board.reg[vib::REG_OIB_RIGHT] = vib::OIB_OIL;
    next_poll();
    EXPECT_EQ(VIB_vatFlagGet(&vib, 1), 0);
    EXPECT_EQ(VIB_shortMeltCycleGet(), 1);
    EXPECT_EQ(VIB_meltOilFoundGet(1), 1);
    EXPECT_EQ(VIB_meltOilFoundGet(0), 0);
    VIB_shortMeltCycleSet(0);
    for (int i = 0; i < 5; ++i)
        next_poll();
    EXPECT_EQ(VIB_oibMajorityGet(1), vib::OIB_OIL) << "6 of the last 11 are oil";

    // A stopped monitor's air count starts again from nothing.
    VIB_oibMonitorStop(1);
    EXPECT_FALSE(running(1));
    EXPECT_EQ(VIB_oibSensorStateGet(&vib, 1), 0);
}

TEST_F(OilInBasin, AirConfirmedAtARunningMonitorsSensorHoldsTheValveBoardBusyUntilOilOrTheMonitorStops)
{
    start_and_poll();
    start(0, 340);
    seconds(41);
    ASSERT_TRUE(running(0));
    board.reg[vib::REG_OIB_LEFT] = vib::OIB_AIR;
    board.reg[vib::REG_OIB_RIGHT] = vib::OIB_AIR;  // vat 1's monitor does not run: not counted
    for (int i = 0; i < 20; ++i)
        next_poll();
    EXPECT_EQ(VIB_airDetectedGet(), 0);
    next_poll();
    EXPECT_EQ(VIB_airDetectedGet(), 1);
    EXPECT_EQ(GUI_App_GetVibBusyFlag(), 1);
    EXPECT_EQ(VIB_boardMissingGet(), 0) << "busy is the air, not the board";

    board.reg[vib::REG_OIB_LEFT] = vib::OIB_OIL;
    next_poll();
    EXPECT_EQ(VIB_airDetectedGet(), 0);
    EXPECT_EQ(GUI_App_GetVibBusyFlag(), 0);

    // Air again, then the vat is switched off: its flag is left standing
    // while vat 1's monitor is stopped too, but a stopped sensor reports
    // nothing, so the other vat is not held back by it.
    board.reg[vib::REG_OIB_LEFT] = vib::OIB_AIR;
    for (int i = 0; i < 21; ++i)
        next_poll();
    ASSERT_EQ(VIB_airDetectedGet(), 1);
    VIB_OutputDrive(&vib, VIB_OUTPUT_OIB_LEFT, 0, nullptr);
    fw.settle();
    next_poll();
    EXPECT_EQ(VIB_vatFlagGet(&vib, 0), 1);
    EXPECT_EQ(VIB_airDetectedGet(), 0);
    EXPECT_EQ(GUI_App_GetVibBusyFlag(), 0);
}

TEST_F(OilInBasin, OilSeenAfterAPreheatDeclarationGivesTheBoardFullDuty)
{
    start_and_poll();
    start(0, 200);
    seconds(181);
    ASSERT_EQ(VIB_preheatMonitorGet(0), 1);
    vib_world().calls.clear();
    board.reg[vib::REG_OIB_LEFT] = vib::OIB_OIL;
    next_poll();
    EXPECT_EQ(vib_world().calls, (Calls{"duty_cycle_write 0 100"}));
    EXPECT_EQ(VIB_preheatMonitorGet(0), 0);
    next_poll();
    EXPECT_EQ(vib_world().count("duty_cycle_write 0 100"), 1);
}

TEST_F(OilInBasin, VatOnesOilLevelWatchDeclaresE65AfterThreeMinutesOfPreheatAndTwentyOneAirReadings)
{
    vib_world().vat_state = {0, 3};
    start_and_poll();
    start(1, 200);
    seconds(181);
    ASSERT_EQ(VIB_preheatMonitorGet(1), 1);
    board.reg[vib::REG_OIB_RIGHT] = vib::OIB_AIR;

    // Within the three minutes the watch is armed and looks no further.
    vib_world().e65_delay = 100;
    for (int i = 0; i < 30; ++i)
        next_poll();
    EXPECT_EQ(vib_world().count("oib_sensor_fail 1"), 0);

    // At 180 s the preheat watch ends and the air readings are counted.
    TraceCapture trace;
    vib_world().e65_delay = 180;
    next_poll();
    EXPECT_TRUE(trace.contains("3mins declared"));
    EXPECT_EQ(VIB_preheatMonitorGet(1), 0);
    for (int i = 0; i < 19; ++i)
        next_poll();
    EXPECT_EQ(vib_world().count("oib_sensor_fail 1"), 0);
    vib_world().calls.clear();
    next_poll();
    EXPECT_EQ(vib_world().calls, (Calls{"oib_sensor_fail 1", "oil_level_fault_set 1", "e65_delay_reset 1"}));
    // Declared: the count starts again.
    for (int i = 0; i < 20; ++i)
        next_poll();
    EXPECT_EQ(vib_world().count("oib_sensor_fail 1"), 1);
}

TEST_F(OilInBasin, TheOilLevelWatchIsOffWhileTheVatIsServicedAndOilStartsItsCountAgain)
{
    vib_world().vat_state = {0, 11};
    start_and_poll();
    start(1, 150);
    seconds(361);
    board.reg[vib::REG_OIB_RIGHT] = vib::OIB_AIR;
    for (int i = 0; i < 25; ++i)
        next_poll();
    EXPECT_EQ(vib_world().count("oib_sensor_fail 1"), 0) << "state 11";

    // Melt declared, no preheat flag: only the air readings count, and an
    // oil reading in between starts them again.
    vib_world().vat_state = {0, 3};
    for (int i = 0; i < 15; ++i)
        next_poll();
    board.reg[vib::REG_OIB_RIGHT] = vib::OIB_OIL;
    next_poll();
    board.reg[vib::REG_OIB_RIGHT] = vib::OIB_AIR;
    for (int i = 0; i < 20; ++i)
        next_poll();
    EXPECT_EQ(vib_world().count("oib_sensor_fail 1"), 0);
    next_poll();
    EXPECT_EQ(vib_world().count("oib_sensor_fail 1"), 1);
}

}  // namespace
