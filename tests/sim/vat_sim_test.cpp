// A vat manager on the real serial driver, the Modbus client and the board
// objects against the simulated heating-control and valve-interface boards
// behind the pseudo-terminal: the simulated oil melts and heats to the set
// point, the vat reports ready and a cook runs to done; faults injected into
// the simulated board fault the vat with their errors and alarms. The
// framework runs threaded on a fast tick; the oil model runs faster than
// real time.

#include "board_line_fixture.h"

#include "control/clock/clock_ao.h"
#include "control/vat/cook_stats.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/errors/error_slot.h"
#include "control/vat/vat_manager.h"
#include "params/param_ids.h"
#include "testkit/can_capture.h"
#include "ui/gui_app.h"
#include "uic/control/status_recorder.h"
#include "uic/control/vat_objects.h"

#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr unsigned TICKS_PER_SECOND = 100;
constexpr std::uint32_t LON_ALARM_ID = 0x241;  // node 0
constexpr auto LONG_WAIT = 60s;

class VatOnTheLine : public BoardsOnTheLine {
protected:
    void SetUp() override
    {
        oil_time_scale_ = 200.0;  // more than three minutes of oil in a second
        ticks_.period(1ms);
        ticks_.seconds(TICKS_PER_SECOND);
        BoardsOnTheLine::SetUp();
    }
    void start_more() override
    {
        setDemoMode(0);
        COOK_statsReset();
        RTC_init();
        // The clock stands still: reports come at one time.
        RtcTimeDate t{};
        t.hour = 10;
        t.day = 1;
        t.month = 3;
        t.year = 24;
        t.weekday = 6;
        RTC_getAO()->setClock(t);
        vat_test_settings();
        board(1).set_temperature(700);
        valve_board().set_oil_in_basin(1, vib::OIB_OIL);
        vat_objects_start(fw_, vat1_, vat0_, &ui1_, nullptr);
        VIB_start(&vib_, nullptr);
    }

    // Vat 1 switched on and ready.
    void to_ready()
    {
        VAT_enable(&vat1_, 1);
        ASSERT_TRUE(eventually([&] { return ui1_.count(VAT_STATUS_OFF) > 0; }));
        VAT_onRequest(&vat1_);
        ASSERT_TRUE(wait_for([&] { return VAT_stateGet(&vat1_) == VAT_STATE_READY; }));
    }
    static bool error_active(std::uint32_t error)
    {
        const ErrorSlot* s = ERROR_getAO()->slot(ERROR_KIND_RIGHT, error);
        return s != nullptr && s->active();
    }
    static bool wait_for(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + LONG_WAIT;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // The alarm mask of the last alarm message, -1 when none was sent.
    int alarm_mask() const
    {
        const auto frames = can_.frames(LON_ALARM_ID);
        return frames.empty() ? -1 : frames.back().data[1];
    }

    CanCapture can_;
    Vat vat0_{VAT_ID_LEFT, &sib0_};
    Vat vat1_{VAT_ID_RIGHT, &sib1_};
    StatusRecorder ui1_;
};

TEST_F(VatOnTheLine, TheOilMeltsAndHeatsTheVatIsReadyAndACookRunsToDone)
{
    VAT_enable(&vat1_, 1);
    ASSERT_TRUE(eventually([&] { return ui1_.count(VAT_STATUS_OFF) > 0; }));
    VAT_onRequest(&vat1_);

    ASSERT_TRUE(eventually([&] { return ui1_.count(VAT_STATUS_VALVE_CHECK) > 0; }));
    ASSERT_TRUE(eventually([&] { return ui1_.count(VAT_STATUS_MELT) > 0; })) << "cold shortening melts first";
    EXPECT_TRUE(board(1).configured());
    EXPECT_EQ(board(1).holding(sib::REG_SET_POINT), 3500);

    ASSERT_TRUE(eventually([&] { return VAT_stateGet(&vat1_) == VAT_STATE_READY; }));
    EXPECT_GE(board(1).temperature(), 3350.0) << "ready within 15 F of the set point";
    EXPECT_GE(SIB_actualTempGet(&sib1_), 3350);
    EXPECT_LT(board(1).temperature(), 3600.0) << "the board holds the set point";

    CookRequest cook;
    cook.cookTimeSec = 5;
    cook.setPoint = VAT_TEST_SET_POINT;
    cook.productId = VAT_TEST_PRODUCT;
    ASSERT_EQ(VAT_cook_RequestValidate(&vat1_, 0, &cook), COOK_RESULT_ACCEPTED);
    ASSERT_TRUE(eventually([&] { return ui1_.count(COOK_DONE_SIG) > 0; }));
    EXPECT_GE(ui1_.count(COOK_REMAINING_SIG), 5);
    VAT_cookDoneAck(&vat1_, 0);
    EXPECT_TRUE(eventually([&] { return VAT_stateGet(&vat1_) == VAT_STATE_READY; })) << "back to ready after the cook";
    EXPECT_EQ(ERROR_activeMaskGet(ERROR_getAO(), ERROR_KIND_RIGHT), 0u) << "no vat error on the way";
}

TEST_F(VatOnTheLine, AProbeFailureOfTheBoardFaultsTheVatWithE13AndItsAlarm)
{
    to_ready();
    can_.clear();
    board(1).set_error_word(sib::ERR_PROBE_FAIL);
    ASSERT_TRUE(eventually([&] { return VAT_stateGet(&vat1_) == VAT_STATE_FAULTED; }));
    ASSERT_TRUE(eventually([&] { return error_active(VAT_ERROR_E13); }));
    EXPECT_TRUE(eventually([&] { return alarm_mask() == 0x01; })) << "the probe's alarm to the other boards";
    EXPECT_TRUE(eventually([&] { return !board(1).relay(); })) << "no heat";

    board(1).set_error_word(0);
    VAT_turnOff(&vat1_);
    ASSERT_TRUE(eventually([&] { return VAT_stateGet(&vat1_) == VAT_STATE_OFF; }));
    EXPECT_TRUE(eventually([&] { return !error_active(VAT_ERROR_E13); }));
}

TEST_F(VatOnTheLine, HighLimit1HoldsTheVatUntilTheBoardClearsIt)
{
    to_ready();
    board(1).set_error_word(sib::ERR_HOT_HI_1);
    ASSERT_TRUE(eventually([&] { return error_active(VAT_ERROR_E16); }));
    EXPECT_EQ(VAT_stateGet(&vat1_), VAT_STATE_FAULTED);
    board(1).set_error_word(0);
    ASSERT_TRUE(wait_for([&] { return VAT_stateGet(&vat1_) == VAT_STATE_READY; }));
    // The clear is posted to the error manager, whose thread may take it
    // after the vat is ready again.
    EXPECT_TRUE(eventually([&] { return !error_active(VAT_ERROR_E16); }));
}

TEST_F(VatOnTheLine, ABoardThatStopsAnsweringFaultsTheVatWithE46)
{
    to_ready();
    board(1).set_silent(true);
    ASSERT_TRUE(wait_for([&] { return error_active(VAT_ERROR_E46); }));
    EXPECT_EQ(VAT_stateGet(&vat1_), VAT_STATE_FAULTED);
    board(1).set_silent(false);
    VAT_turnOff(&vat1_);
    ASSERT_TRUE(eventually([&] { return VAT_stateGet(&vat1_) == VAT_STATE_OFF; }));
    EXPECT_TRUE(wait_for([&] { return SIB_commFailRightGet(&sib1_) == 0; })) << "polled again";
}

TEST_F(VatOnTheLine, TwoRateOfRiseReportsWithinAMinuteStopTheVatForLowOil)
{
    to_ready();
    for (int report = 1; report <= 2; ++report) {
        board(1).set_status_bits(sib::ST_RATE_OF_RISE);
        ASSERT_TRUE(eventually([&] { return recorder_.count(SIB_STATUS_RATE_OF_RISE, 1) == report; }));
        board(1).set_status_bits(0);
        ASSERT_TRUE(eventually([&] { return (sib1_.lastStatusGet() & sib::ST_RATE_OF_RISE) == 0; }));
        if (report == 1) {
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(VAT_rorLowOilGet(), 0) << "one report is no low oil";
        }
    }
    ASSERT_TRUE(eventually([&] { return VAT_rorLowOilGet() == 1; }));
    EXPECT_TRUE(eventually([&] { return board(1).holding(sib::REG_SET_POINT) == 0; })) << "the vat stops heating";
}

TEST_F(VatOnTheLine, AWeakBurnerRecoversTooSlowly)
{
    // 300 F is due 3 s after 250 F (0.3 s of fast ticks). The burner at 2 %
    // takes some 10 s of real time from 250 F to 300 F; once the vat reads
    // 250 F, four seconds of its time pass at once (a burst of ticks), so
    // the rise is late however a loaded machine slows the vat's ticks
    // against the oil model's clock.
    vat_test_tuning_set(8, 1000);
    vat_test_tuning_set(10, 3);

    VAT_enable(&vat1_, 1);
    ASSERT_TRUE(eventually([&] { return ui1_.count(VAT_STATUS_OFF) > 0; }));
    VAT_onRequest(&vat1_);
    ASSERT_TRUE(wait_for([&] { return ui1_.count(VAT_STATUS_MELT) > 0; }));
    board(1).set_burner_power(0.02);
    board(1).set_temperature(2450);
    ASSERT_TRUE(wait_for([&] { return SIB_actualTempGet(&sib1_) >= 2500; }));
    ticks_.burst(4 * TICKS_PER_SECOND);
    ASSERT_TRUE(wait_for([&] { return error_active(VAT_ERROR_E44); }));
    EXPECT_GE(SIB_actualTempGet(&sib1_), 3000);
    EXPECT_EQ(NVM_paramGetValue(RECOVERY_FAULT_COUNT_RIGHT), 1u);
}

}  // namespace
