// A vat manager on the real serial driver, the Modbus client and the board
// objects against the simulated heating-control and valve-interface boards
// behind the pseudo-terminal: the simulated oil melts and heats to the set
// point, the vat reports ready and a cook runs to done. The framework runs
// threaded on a fast tick; the oil model runs faster than real time.

#include "control/clock_ao.h"
#include "control/cook_stats.h"
#include "control/error_manager.h"
#include "control/modbus_client.h"
#include "control/sib_board.h"
#include "control/vat_manager.h"
#include "control/vat_ui.h"
#include "control/vib_board.h"
#include "modbus/serial_ports.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/platform_signals.h"
#include "platform/serial.h"
#include "qf/qf_test.h"
#include "line_run.h"
#include "testkit/temp_root.h"
#include "ui/gui_app.h"
#include "uic/control/board_objects.h"
#include "uic/control/vat_settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto TICK = 1ms;
constexpr auto WAIT_LIMIT = 20s;
constexpr unsigned TICKS_PER_SECOND = 100;

class VatOnTheLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        nvm_reset_memory();
        setDemoMode(0);
        COOK_statsReset();
        RTC_init();
        vat_test_settings();

        simbus::OilModel oil;
        oil.time_scale = 200.0;  // more than three minutes of oil in a second
        simbus::ValveModel valves;
        valves.time_scale = 10.0;
        ports_ = std::make_unique<simbus::SerialPorts>(root_.path(), oil, valves);
        board().set_temperature(700);
        ports_->valve_board().set_oil_in_basin(1, vib::OIB_OIL);

        run_ = std::make_unique<sim_line::Run>();
        start_client_and_boards(fw_, client_, sib0_, sib1_, tx_, rx_);
        fw_.start(vib_, 5, 60);
        fw_.start(vat1_, 7, 60);
        fw_.start(vat0_, 8, 60);
        fw_.start(ui1_, 9, 60);
        ERROR_init();
        fw_.start(*ERROR_getAO(), 13, 24);
        ERROR_enable(ERROR_getAO(), 1);
        VAT_uiAOSet(&vat1_, &ui1_);
        VIB_start(&vib_, nullptr);
        run_->start(ticks_);
    }
    void TearDown() override
    {
        run_.reset();
        ports_.reset();
    }

    static bool eventually(const std::function<bool()>& done) { return sim_line::eventually(done, WAIT_LIMIT); }
    simbus::HeatingBoard& board() { return ports_->heating_board(1); }

    TempRoot root_;
    std::unique_ptr<simbus::SerialPorts> ports_;
    std::unique_ptr<sim_line::Run> run_;
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> tx_{};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> rx_{};
    QpModbusClient client_;
    SibBoard sib0_{0, &client_};
    SibBoard sib1_{1, &client_};
    VibBoard vib_{&client_};
    Vat vat0_{VAT_ID_LEFT, &sib0_};
    Vat vat1_{VAT_ID_RIGHT, &sib1_};
    VatUi ui1_{VAT_ID_RIGHT};
    qf_test::Framework fw_{qf::Mode::threaded};
    sim_line::FastTicks ticks_{TICK, TICKS_PER_SECOND};
};

TEST_F(VatOnTheLine, TheOilMeltsAndHeatsTheVatIsReadyAndACookRunsToDone)
{
    VAT_enable(&vat1_, 1);
    ASSERT_TRUE(eventually([&] { return ui1_.count(VAT_STATUS_OFF) > 0; }));
    VAT_onRequest(&vat1_);

    ASSERT_TRUE(eventually([&] { return ui1_.count(VAT_STATUS_VALVE_CHECK) > 0; }));
    ASSERT_TRUE(eventually([&] { return ui1_.count(VAT_STATUS_MELT) > 0; })) << "cold shortening melts first";
    EXPECT_LT(board().temperature(), 1800.0);
    EXPECT_TRUE(board().configured());
    EXPECT_EQ(board().holding(sib::REG_SET_POINT), 3500);

    ASSERT_TRUE(eventually([&] { return VAT_stateGet(&vat1_) == VAT_STATE_READY; }));
    EXPECT_GE(board().temperature(), 3350.0) << "ready within 15 F of the set point";
    EXPECT_GE(SIB_actualTempGet(&sib1_), 3350);
    EXPECT_LT(board().temperature(), 3600.0) << "the board holds the set point";

    CookRequest cook;
    cook.cookTimeSec = 5;
    cook.setPoint = 350;
    cook.productId = 0;
    ASSERT_EQ(VAT_cook_RequestValidate(&vat1_, 0, &cook), COOK_RESULT_ACCEPTED);
    ASSERT_TRUE(eventually([&] { return ui1_.count(COOK_DONE_SIG) > 0; }));
    EXPECT_GE(ui1_.count(COOK_REMAINING_SIG), 5);
    VAT_cookDoneAck(&vat1_, 0);
    EXPECT_TRUE(eventually([&] { return VAT_stateGet(&vat1_) == VAT_STATE_READY; })) << "back to ready after the cook";
    EXPECT_EQ(ERROR_activeMaskGet(ERROR_getAO(), ERROR_KIND_RIGHT), 0u) << "no vat error on the way";
}

}  // namespace
