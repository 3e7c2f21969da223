// The encoders whose bytes depend on what they remember or on several
// conditions: alarm masks, programming level, the settings-burst lock,
// frypot readiness, the quick-filtration rule and the valve report.
#include "can/can_send.h"
#include "can/settings_messages.h"
#include "can_world.h"
#include "control/clock/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Common ground for the encoder tests: a fresh parameter store, a fixed clock, and a capture of
// the frames sent. Encoders keep state between calls, so a test that depends on remembered values
// first brings them to a known start.
class EncoderRules : public ::testing::Test {
protected:
    EncoderRules()
    {
        // The reset comes first because it would wipe the node number and vat layout set below.
        // The clock is set to 12:30:00 on 10 March of year 24, the moment the top-off times are
        // measured against.
        nvm_reset_memory();
        RTC_init();
        RTC_getAO()->setClock(ClockRecord{0, 30, 12, 10, 3, 24, 1});
        node(0);
        full();
    }
    ~EncoderRules() override
    {
        CAN_txFailureCountReset();
        nvm_reset_memory();
    }
    // The node number and the vat layout are plain stored parameters, so a test can change them
    // between two calls and the next frame follows.
    static void node(std::uint8_t n) { NVM_paramSetValue(UI_NODE_ID, n); }
    static void full() { NVM_paramSetValue(VAT_LIB_SIZE, 0); }
    static void split() { NVM_paramSetValue(VAT_LIB_SIZE, 1); }
    // The one frame the call sent.
    template <class F>
    CanMsg one(F&& call)
    {
        sent.clear();
        call();
        const auto f = sent.frames();
        EXPECT_EQ(f.size(), 1u);
        return f.empty() ? CanMsg{} : f[0];
    }
    static Bytes bytes(const CanMsg& m) { return CanCapture::bytes(m); }

    TempRoot root;
    CanWorld w;
    CanCapture sent;
};

TEST_F(EncoderRules, AlarmMasksFollowTheAlarmCodesPerVat)
{
    node(3);
    // Both masks start from nothing.
    CAN_Send_Lon_Alarm_Status(0, 0, 0);
    CAN_Send_Lon_Alarm_Status(0, 1, 0);
    struct Step {
        std::uint8_t code, vat, on;
        Bytes full;
    };
    // The steps build on each other, so their order matters. For vat 1, code 5 sets 0x04, code 4
    // adds 0x02 to give 0x06, code 9 adds bit 0 to give 0x07, and clearing code 5 leaves 0x03.
    const Step steps[] = {
        {5, 1, 1, {2, 0x04}},  // codes 4..7 are bits 1..4
        {4, 1, 1, {2, 0x06}},
        {9, 1, 1, {2, 0x07}},  // any other code is bit 0
        {8, 1, 0, {2, 0x07}},  // 8 only sends
        {5, 1, 0, {2, 0x03}},
        {7, 0, 1, {2, 0x10}},  // the left mask is separate
        {0, 1, 0, {2, 0x00}},  // 0 clears the vat's mask
        {8, 0, 0, {2, 0x10}},
        {6, 2, 1, {2, 0x00}},  // no such vat: nothing kept
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "code " << int(s.code) << " vat " << int(s.vat) << " on " << int(s.on));
        const CanMsg m = one([&] { CAN_Send_Lon_Alarm_Status(s.code, s.vat, s.on); });
        EXPECT_EQ(m.id, 0x244u);
        EXPECT_EQ(bytes(m), s.full);
    }
    // On a split fryer the vat code is the vat (0 for any other vat).
    split();
    // The left mask still holds the 0x10 set by code 7 in the steps above; changing the layout
    // does not clear the masks.
    EXPECT_EQ(bytes(one([] { CAN_Send_Lon_Alarm_Status(8, 0, 0); })), (Bytes{0, 0x10}));
    EXPECT_EQ(bytes(one([] { CAN_Send_Lon_Alarm_Status(8, 1, 0); })), (Bytes{1, 0x00}));
    EXPECT_EQ(bytes(one([] { CAN_Send_Lon_Alarm_Status(8, 4, 0); })), (Bytes{0, 0x00}));
}

TEST_F(EncoderRules, ProgrammingModeExitSendsTheRememberedLevelOnce)
{
    node(2);
    // The level outlives a single test, so it is cleared first, and any frame this call sends is
    // thrown away.
    CAN_Send_ProgramMode(0, 0);  // forget any level
    sent.clear();
    CAN_Send_ProgramMode(1, 3);  // exit with a level: nothing, but remembered
    EXPECT_TRUE(sent.frames().empty());
    EXPECT_EQ(bytes(one([] { CAN_Send_ProgramMode(1, 0); })), (Bytes{2, 1, 3}));
    sent.clear();
    // The level 3 was used up by the exit just sent, so a second exit has nothing to report. The
    // call with 2 and 1 must send nothing either.
    CAN_Send_ProgramMode(1, 0);
    CAN_Send_ProgramMode(2, 1);
    EXPECT_TRUE(sent.frames().empty());
    // A first argument of 0 with a level sends at once and also remembers the level, which is why
    // the next exit reports 6.
    EXPECT_EQ(bytes(one([] { CAN_Send_ProgramMode(0, 6); })), (Bytes{2, 0, 6}));
    EXPECT_EQ(bytes(one([] { CAN_Send_ProgramMode(1, 0); })), (Bytes{2, 1, 6}));
}

TEST_F(EncoderRules, ACountedSettingsBurstHoldsTheSettingsWriterUntilItsEnd)
{
    TraceCapture trace;
    EXPECT_EQ(bytes(one([] { CAN_Send_Settings_Transfer_Count(SETTINGS_TRANSFER_START); })), (Bytes{0}));
    // While this lock is above 0 the settings writer is held off. The calls in between must not
    // take it again, or the single end call would not bring it back to 0.
    EXPECT_EQ(NVM_flushLock.load(), 1);
    for (int i = 0; i < 3; ++i)
        CAN_Send_Settings_Transfer_Count(SETTINGS_TRANSFER_NEXT);
    EXPECT_EQ(NVM_flushLock.load(), 1);
    EXPECT_EQ(bytes(one([] { CAN_Send_Settings_Transfer_Count(SETTINGS_TRANSFER_END); })), (Bytes{2}));
    EXPECT_EQ(NVM_flushLock.load(), 0);
    EXPECT_TRUE(trace.contains("countloop=1"));
    // The counter covers the start and the end as well: 1 for the start, 2 to 4 for the three
    // calls between them, and 5 for the end.
    EXPECT_TRUE(trace.contains("countloop=5"));
}

TEST_F(EncoderRules, AShortProductNameStillTakesTwelveFramesTheLastOfSix)
{
    // The length of 4 includes the closing zero of the string.
    NVM_productFieldSet(0, 7, "FRY", 4);
    node(1);
    sent.clear();
    CAN_Send_Product_Name(7);
    const auto f = sent.frames(0x18D);
    ASSERT_EQ(f.size(), 12u);
    // Three bytes lead each frame, the third being the frame number from 0 to 11, and up to five
    // name bytes follow. Eleven full frames and a last one with three name bytes carry 58 bytes in
    // all, zeros where the name is shorter.
    EXPECT_EQ(bytes(f[0]), (Bytes{2, 7, 0, 'F', 'R', 'Y', 0, 0}));
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(f[i].dlc, 8) << i;
    EXPECT_EQ(bytes(f[11]), (Bytes{2, 7, 11, 0, 0, 0}));
}

TEST_F(EncoderRules, OnlyTheMasterOrABoardInTheOilTypeSelectionAsksTheSensor)
{
    node(2);
    sent.clear();
    CAN_Send_OQS_Request(1);
    EXPECT_TRUE(sent.frames().empty());
    // Node 2 stays silent until this value is set; the same request then goes out.
    w->oqs_lower_type = 1;
    EXPECT_EQ(one([] { CAN_Send_OQS_Request(1); }).id, 0x526u);
    node(3);
    EXPECT_EQ(one([] { CAN_Send_OQS_Request(2); }).id, 0x528u);
}

TEST_F(EncoderRules, TheSystemConfigurationRemembersTheIdTheFilterBoardEchoes)
{
    node(4);
    CAN_Send_System_Config_Cmd();
    // Node 4 stores 5, which is also the id of the first frame sent, so the stored value and the
    // frame have to change together.
    EXPECT_EQ(NVM_paramGetValue(CONFIG_ID_SENT), 5u);
    ASSERT_EQ(sent.frames().size(), 2u);
    EXPECT_EQ(sent.frames()[0].id, 0x05u);
    EXPECT_EQ(bytes(sent.frames()[1]), (Bytes{0x10, 0}));
}

TEST_F(EncoderRules, TimeSinceTheLastTopOffIsZeroWhenTheStoredTimeLiesAhead)
{
    struct Case {
        const char* what;
        std::array<std::uint8_t, 7> last;  // second, minute, hour, day, month, year
        std::uint32_t minutes;
    };
    // Each time is compared with the fixture's clock, 12:30 on 10 March 24. The year before spans
    // 29 February, so it is 366 days of 1440 minutes, or 527040. Stored times ahead of the clock
    // must give 0 and not wrap round to a huge unsigned number. The seventh value is the weekday,
    // with Sunday as 1.
    const Case cases[] = {
        {"same day", {0, 30, 11, 10, 3, 24, 1}, 60},
        {"the day before", {0, 30, 12, 9, 3, 24, 7}, 1440},
        {"a leap year before", {0, 30, 12, 10, 3, 23, 6}, 527040},
        {"a minute ahead (clock set back)", {0, 31, 12, 10, 3, 24, 1}, 0},
        {"next year", {0, 0, 0, 1, 1, 25, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NVM_paramSet(ATO_LAST_TIME, c.last.data());
        const CanMsg m = one([] { CAN_Send_Time_SinceATO_Event(); });
        // The minutes are a 32-bit little-endian number that starts at the second data byte.
        EXPECT_EQ(get_le32(&m.data[1]), c.minutes);
    }
}

TEST_F(EncoderRules, RemoteMonitoringNamesAVatTheFilterBoardServes)
{
    const auto vat_byte = [&](std::uint8_t place) { return one([&] { CAN_Send_Remote_Mon_Error(1, place); }).data[7]; };
    w->vat_mode = {0x11, 0x22};
    w->fib_active_vat = 1;
    EXPECT_EQ(vat_byte(1), 5);  // full fryer: the served vat has no mode to report
    split();
    // On a split fryer the upper bits name the vat, 0x40 for vat 0 and 0x80 for vat 1. The served
    // vat adds 5, giving 0x85, and the other adds its own mode: 0x40 with 0x11 gives 0x51. When
    // vat 0 is served instead, the same rule gives 0x45 and 0xA2.
    EXPECT_EQ(vat_byte(1), 0x85);
    EXPECT_EQ(vat_byte(0), 0x51);
    w->fib_active_vat = 0;
    EXPECT_EQ(vat_byte(0), 0x45);
    EXPECT_EQ(vat_byte(1), 0xA2);
    EXPECT_EQ(vat_byte(7), 207);
    NVM_paramSetValue(VAT_LIB_SIZE, 2);
    // With a layout that is neither full nor split the byte is 0.
    EXPECT_EQ(vat_byte(1), 0);
}

TEST_F(EncoderRules, TheValveReportTellsTheValveControlWhatItSawOrAllThreesWithoutData)
{
    node(1);
    w->valve_status = {2, 1, 1, 2};  // drain open, return valve 1 closed, 4 closed, 3 open
    // A status of 2 is reported as 1 and a status of 1 as 0. The first byte is twice the argument
    // here, 2 for 1 and 6 for 3.
    EXPECT_EQ(bytes(one([] { CAN_Send_Valve_Status(1); })), (Bytes{2, 1, 0, 0, 1}));
    EXPECT_EQ(w->valve_commands, (std::vector<std::uint16_t>{341, 340, 335, 338}));
    // Emptied so that the check at the end shows that a report without data passes nothing on to
    // the valve control.
    w->valve_commands.clear();
    w->reg142 = 0;
    EXPECT_EQ(bytes(one([] { CAN_Send_Valve_Status(3); })), (Bytes{6, 3, 3, 3, 3}));
    EXPECT_TRUE(w->valve_commands.empty());
}

// ---------------------------------------------------------------------------
// Frypot readiness and the quick filtration

class Readiness : public EncoderRules {
protected:
    // Temperatures are in tenths of a degree while the set point is in whole degrees: 3500 is 350
    // degrees and a probe at 2900 is 60 below the set point. Only the missing top-off permission
    // keeps vat 0 from being ready.
    Readiness()
    {
        // Vat 1 hot, ready and allowed to top off; vat 0 not.
        w->filter_status = {1, 1};
        w->sib_actual = {3000, 3500};
        w->sib_probe = {2900, 2900};
        w->set_point = {350, 350};
        w->home_screen = 1;
        NVM_paramSetValue(ATO_ENABLE, 1);
    }
    // Bit 0 stands for vat 0 and bit 1 for vat 1, so 0x02 means that only vat 1 is ready.
    std::uint8_t ready_bits() { return one([] { CAN_Send_Frypot_Status(); }).data[4]; }
    // Writes all eight flags, so it also clears the other seven.
    static void e41(std::uint8_t on)
    {
        std::uint8_t f[8] = {on};
        NVM_paramSet(SYS_ERROR_FLAGS, f);
    }
};

TEST_F(Readiness, AVatNotServedByTheFilterBoardIsReadyOnlyUnderTheFullConditions)
{
    EXPECT_EQ(ready_bits(), 0x02);
    NVM_paramSetValue(ATO_ENABLE_LEFT, 1);
    EXPECT_EQ(ready_bits(), 0x03);
    // Each entry breaks one condition for both vats together, which is why the result must be 0
    // and not just one bit less. The probe at 2960 is 54 degrees below the set point, too close,
    // while 60 passes.
    const std::vector<std::pair<const char*, std::function<void()>>> spoilers = {
        {"not found idle", [&] { w->filter_status = {0, 0}; }},
        {"board alarm", [&] { w->sib_alarm = {1, 1}; }},
        {"E41", [] { e41(1); }},
        {"too cold", [&] { w->sib_actual = {2990, 2990}; }},
        {"probe too close to the set point", [&] { w->sib_probe = {2960, 2960}; }},
        {"top-off off", [] {
             NVM_paramSetValue(ATO_ENABLE, 0);
             NVM_paramSetValue(ATO_ENABLE_LEFT, 0);
         }},
    };
    for (const auto& [what, spoil] : spoilers) {
        SCOPED_TRACE(what);
        const World saved = *w;
        spoil();
        EXPECT_EQ(ready_bits(), 0);
        *w = saved;
        // Restoring the world does not touch stored parameters, so those a spoiler changes are put
        // back by hand. A new entry that sets another parameter needs its own line here.
        e41(0);
        NVM_paramSetValue(ATO_ENABLE, 1);
        NVM_paramSetValue(ATO_ENABLE_LEFT, 1);
    }
}

TEST_F(Readiness, AServedVatCountsNinetyOneSecondsOfCommonReadinessDuringATopOff)
{
    w->fib_active_vat = 1;
    w->sib_actual = {3000, 2000};  // too cold for the full conditions
    // No top-off running: the served vat is ready whatever its state.
    w->filter_status = {0, 0};
    EXPECT_EQ(ready_bits(), 0x02);
    w->filter_status = {1, 1};
    NVM_paramSetValue(ATO_IN_PROGRESS, 1);
    // The count goes up with each status frame, not with a clock: 91 calls still report ready and
    // the 92nd does not. Vat 1 is too cold for the full conditions, so only this allowance keeps
    // its bit set.
    for (int s = 0; s < 91; ++s)
        ASSERT_EQ(ready_bits(), 0x02) << s;
    EXPECT_EQ(ready_bits(), 0x00);
    // Hot again: ready, and the count starts over.
    w->sib_actual = {3000, 3500};
    EXPECT_EQ(ready_bits(), 0x02);
    // Cold again directly after one hot frame: the bit is still set, which it would not be if the
    // used-up count had been kept.
    w->sib_actual = {3000, 2000};
    EXPECT_EQ(ready_bits(), 0x02);
}

TEST_F(Readiness, TheLeftVatServedWithoutATopOffIsNotReadyUnderE41)
{
    split();
    w->fib_active_vat = 0;
    // Vat 0 is ready here without its top-off permission because the filter board serves it. The
    // mask leaves out vat 1, which is judged by other rules.
    EXPECT_EQ(ready_bits() & 0x01, 0x01);
    e41(1);
    EXPECT_EQ(ready_bits() & 0x01, 0x00);
    w->fib_active_vat = 1;
    // E41 is still set. Unlike vat 0, a served vat 1 keeps its bit.
    EXPECT_EQ(ready_bits() & 0x02, 0x02);
}

TEST_F(Readiness, TheHomeFlagNeedsTheHomeScreenNoBusyViewAndNoErrorFlag)
{
    const auto home_byte = [&] { return one([] { CAN_Send_Frypot_Status(); }).data[7]; };
    EXPECT_EQ(home_byte(), 1);
    w->any_view_busy = 1;
    EXPECT_EQ(home_byte(), 0);
    w->any_view_busy = 0;
    // Uses the third flag rather than the first, so it is not only E41 that takes the home flag
    // away.
    std::uint8_t flags[8] = {0, 0, 1};
    NVM_paramSet(SYS_ERROR_FLAGS, flags);
    EXPECT_EQ(home_byte(), 0);
    flags[2] = 0;
    NVM_paramSet(SYS_ERROR_FLAGS, flags);
    w->home_screen = 0;
    EXPECT_EQ(home_byte(), 0);
}

class QuickFilter : public EncoderRules {
protected:
    // Sets up a vat 1 that is due in the full layout: no cooks left, 320 degrees, and the prompt
    // due. Vat 0 has 3 cooks left, so it cannot make a split fryer due until a case changes that.
    QuickFilter()
    {
        NVM_paramSetValue(FILTER_SYSTEM_CODE, 10);
        NVM_paramSetValue(VAT_TUNING_ID, 0);
        NVM_vatLibFieldSetValue(24, 0, 8);  // filter after 8 cooks
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 0);
        NVM_paramSetValue(COOKS_TO_FILTER_LEFT, 3);
        w->quick_prompt_due = 1;
        w->filter_status = {1, 1};
        w->sib_actual = {3200, 3200};
        w->home_screen = 1;
        w->oib_state = {2, 2};
    }
};

TEST_F(QuickFilter, IsDueOnlyWhenEveryConditionHolds)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        std::uint8_t due;
    };
    // Except for the first, each case changes the due state above in one respect and gives the
    // expected answer. Several come in pairs that differ in a single value, such as sub-state 1
    // against 0, or time due with and without field 25 set, to show which value decides.
    const Case cases[] = {
        {"all hold", [] {}, 1},
        {"a filtration runs", [&] { w->filter_busy = 1; }, 0},
        {"wait state 1 with sub-state 1", [] {
             NVM_paramSetValue(FILTER_SYSTEM_CODE, 1);
             NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, 1);
         }, 0},
        {"wait state 1 with sub-state 0", [] { NVM_paramSetValue(FILTER_SYSTEM_CODE, 1); }, 1},
        {"wait state 5", [] { NVM_paramSetValue(FILTER_SYSTEM_CODE, 5); }, 0},
        {"a boil-out in progress", [] { NVM_paramSetValue(BOIL_OUT_STATUS, 1); }, 0},
        {"filter-off time", [&] { w->filter_off_time = 1; }, 0},
        {"prompt not due", [&] { w->quick_prompt_due = 0; }, 0},
        {"309 degrees", [&] { w->sib_actual = {3200, 3099}; }, 0},
        {"not on the home screen", [&] { w->home_screen = 0; }, 0},
        {"vat not found idle", [&] { w->filter_status = {1, 0}; }, 0},
        {"cooks left", [] { NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 2); }, 0},
        {"cooks left but time due", [] {
             NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 2);
             NVM_vatLibFieldSetValue(25, 0, 60);
             NVM_paramSetValue(FILTER_TIME_DUE_RIGHT, 1);
         }, 1},
        {"time due while filtering by time is off", [] {
             NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 2);
             NVM_paramSetValue(FILTER_TIME_DUE_RIGHT, 1);
         }, 0},
        {"filtering by cooks off", [] { NVM_vatLibFieldSetValue(24, 0, 0); }, 0},
        {"air, not confirmed", [&] { w->oib_state = {2, 1}; }, 1},
        {"air confirmed", [&] {
             w->oib_state = {2, 1};
             w->vib_vat_flag = {0, 1};
         }, 0},
        {"no sensor, energy type 1", [&] {
             w->oib_state = {0, 0};
             NVM_paramSetValue(ENERGY_TYPE, 1);
         }, 1},
        {"AIF probe fault", [&] { w->vib_fault = {0, 1}; }, 0},
        {"split, vat 1 cold but vat 0 due", [&] {
             split();
             w->sib_actual = {3200, 2000};
             NVM_paramSetValue(COOKS_TO_FILTER_LEFT, 0);
         }, 1},
        {"split, vat 0 has cooks left", [&] {
             split();
             w->sib_actual = {3200, 2000};
         }, 0},
        {"unknown vat layout", [] { NVM_paramSetValue(VAT_LIB_SIZE, 2); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const World saved = *w;
        // Read before the change so that it can be written back afterwards.
        const std::uint32_t cooks_right = NVM_paramGetValue(COOKS_TO_FILTER_RIGHT);
        c.change();
        EXPECT_EQ(CAN_quickFilterDueGet(), c.due);
        *w = saved;
        // The cases also change stored parameters, which the saved world does not hold, so each
        // one is set back to the fixture's value. Leaving one out would let a case spoil those
        // after it.
        full();
        NVM_paramSetValue(FILTER_SYSTEM_CODE, 10);
        NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, 0);
        NVM_paramSetValue(BOIL_OUT_STATUS, 0);
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, cooks_right);
        NVM_paramSetValue(COOKS_TO_FILTER_LEFT, 3);
        NVM_paramSetValue(FILTER_TIME_DUE_RIGHT, 0);
        NVM_paramSetValue(ENERGY_TYPE, 0);
        NVM_vatLibFieldSetValue(24, 0, 8);
        NVM_vatLibFieldSetValue(25, 0, 0);
    }
}

TEST_F(QuickFilter, ADueQuickFiltrationTakesAwayTheReadiness)
{
    // The quick-filter fixture lacks what readiness needs, so the top-off permission, probe and
    // set point are added. Readiness then depends on the prompt alone: 0 while the filtration is
    // due, 0x02 once it is not.
    NVM_paramSetValue(ATO_ENABLE, 1);
    w->sib_probe = {2900, 2900};
    w->set_point = {350, 350};
    ASSERT_EQ(CAN_quickFilterDueGet(), 1);
    EXPECT_EQ(one([] { CAN_Send_Frypot_Status(); }).data[4], 0);
    w->quick_prompt_due = 0;
    EXPECT_EQ(one([] { CAN_Send_Frypot_Status(); }).data[4], 0x02);
}

}  // namespace
