// A vat manager on the real serial driver, the Modbus client and the board
// objects against the simulated heating-control and valve-interface boards
// behind the pseudo-terminal: the simulated oil melts and heats to the set
// point, the vat reports ready and a cook runs to done. The framework runs
// threaded on a fast tick; the oil model runs faster than real time.

#include "board_line_fixture.h"

#include "control/clock_ao.h"
#include "control/cook_stats.h"
#include "control/error_manager.h"
#include "control/vat_manager.h"
#include "ui/gui_app.h"
#include "uic/control/status_recorder.h"
#include "uic/control/vat_objects.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned TICKS_PER_SECOND = 100;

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
        vat_test_settings();
        board(1).set_temperature(700);
        valve_board().set_oil_in_basin(1, vib::OIB_OIL);
        vat_objects_start(fw_, vat1_, vat0_, &ui1_, nullptr);
        VIB_start(&vib_, nullptr);
    }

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
    EXPECT_LT(board(1).temperature(), 1800.0);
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

}  // namespace
