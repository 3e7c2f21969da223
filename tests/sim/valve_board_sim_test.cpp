// The valve-interface board object against the simulated valve board:
// valves driven open and closed, valves left open, the board falling silent.

#include "board_line_fixture.h"

#include "control/vat/vat_manager.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "ui/gui_app.h"

namespace {

std::atomic<int> g_drain_errors{0};
std::atomic<int> g_reopens{0};

// The program's services, with the drain valve error and the port's reopen
// counted on their way.
VibServices counting_services()
{
    VIB_setServices(nullptr);
    VibServices s = VIB_services();
    s.drain_valve_open_error = [](std::uint8_t vat) {
        ++g_drain_errors;
        VAT_drainValveOpenErrorPost(vat);
    };
    s.port_reopen = [] {
        ++g_reopens;
        UART_Reinit_PBUS();
    };
    return s;
}

class ValveBoardOnTheLine : public BoardsOnTheLine {
protected:
    void SetUp() override
    {
        BoardsOnTheLine::SetUp();
        g_drain_errors = 0;
        g_reopens = 0;
        services_ = counting_services();
        VIB_setServices(&services_);
    }
    void TearDown() override
    {
        BoardsOnTheLine::TearDown();
        VIB_setServices(nullptr);
        VAT_stateSet(VAT_getAO(1), 0);
    }
    // Started, configured and read once.
    void start_valve_board()
    {
        VIB_start(&vib_, nullptr);
        ASSERT_TRUE(eventually([&] { return valve_board().configured(); }));
        ASSERT_TRUE(eventually([&] { return VIB_valveStatusGet(&vib_, 0) == vib::VALVE_CLOSED; }));
    }
    bool valve_reads(std::uint8_t valve, std::uint16_t status)
    {
        return eventually([&] { return VIB_valveStatusGet(&vib_, valve) == status; });
    }

    // Vat 1's manager, which the object asks for the vat's state and tells of
    // a drain valve left open; it stays disabled.
    void start_more() override { fw_.start(vat1_, 7, 60); }

    VibServices services_{};
    Vat vat1_{VAT_ID_RIGHT, &sib1_};
};

TEST_F(ValveBoardOnTheLine, EveryValveDrivenOpenAndClosedIsReportedInItsEndState)
{
    start_valve_board();
    recorder_.clear();
    for (std::uint8_t valve = 0; valve < vib::VALVE_COUNT; ++valve)
        VIB_OutputDrive(&vib_, valve, 1, nullptr);
    for (std::uint8_t valve = 0; valve < vib::VALVE_COUNT; ++valve) {
        EXPECT_TRUE(valve_reads(valve, vib::VALVE_OPEN)) << static_cast<int>(valve);
        EXPECT_TRUE(valve_board().valve_commanded_open(valve));
    }
    EXPECT_EQ(get_VIB_in_all_valve_close(), 0);
    for (std::uint8_t valve = 0; valve < vib::VALVE_COUNT; ++valve)
        VIB_OutputDrive(&vib_, valve, 0, nullptr);
    for (std::uint8_t valve = 0; valve < vib::VALVE_COUNT; ++valve)
        EXPECT_TRUE(valve_reads(valve, vib::VALVE_CLOSED)) << static_cast<int>(valve);
    // The board's thread publishes right after the reading the test saw.
    EXPECT_TRUE(eventually([&] { return recorder_.count(VIB_VALVE_STATUS_SIG) >= 2; })) << "the drain valve moved";
    EXPECT_TRUE(eventually([&] { return recorder_.count(VIB_INPUT_STATUS_SIG) >= 2; })) << "the return valves moved";

    // The other outputs open them too, and close-all shuts every one.
    for (std::uint8_t valve = 0; valve < vib::VALVE_COUNT; ++valve)
        VIB_OutputDrive(&vib_, static_cast<std::uint8_t>(VIB_OUTPUT_OTHER_FIRST + valve), 1, nullptr);
    for (std::uint8_t valve = 0; valve < vib::VALVE_COUNT; ++valve)
        EXPECT_TRUE(valve_reads(valve, vib::VALVE_OPEN)) << static_cast<int>(valve);
    VIB_OutputDrive(&vib_, VIB_OUTPUT_CLOSE_ALL, 1, nullptr);
    for (std::uint8_t valve = 0; valve < vib::VALVE_COUNT; ++valve)
        EXPECT_TRUE(valve_reads(valve, vib::VALVE_CLOSED)) << static_cast<int>(valve);
    EXPECT_TRUE(eventually([] { return get_VIB_in_all_valve_close() == 1; }));

    // A valve that lost its command is driven again with the last one.
    VIB_OutputDrive(&vib_, vib::VALVE_RV3, 1, nullptr);
    ASSERT_TRUE(valve_reads(vib::VALVE_RV3, vib::VALVE_OPEN));
    const int writes = valve_board().output_writes();
    valve_board().lose_command(vib::VALVE_RV3);
    EXPECT_TRUE(eventually([&] { return valve_board().output_writes() > writes; }));
    EXPECT_TRUE(valve_reads(vib::VALVE_RV3, vib::VALVE_OPEN));
}

// The board reports its valves' positions (register 142) once configured,
// and again once configured after a restart; a value set by hand is held
// over the board's own, as a board without the positions to report.
TEST_F(ValveBoardOnTheLine, TheBoardReportsItsValvesPositionsOnceConfiguredUnlessHeldOtherwise)
{
    EXPECT_EQ(valve_board().holding(vib::REG_142), 0) << "not configured yet";
    start_valve_board();
    EXPECT_TRUE(eventually([] { return VIB_reg142Get() == 1; }));

    valve_board().restart();
    EXPECT_TRUE(eventually([&] { return valve_board().configured(); })) << "configured again";
    EXPECT_TRUE(eventually([] { return VIB_reg142Get() == 1; }));

    valve_board().set_register(vib::REG_142, 0);
    valve_board().restart();
    EXPECT_TRUE(eventually([&] { return valve_board().configured(); }));
    EXPECT_TRUE(eventually([] { return VIB_reg142Get() == 0; }));
    VIB_OutputDrive(&vib_, vib::VALVE_DV2, 1, nullptr);
    EXPECT_TRUE(valve_reads(vib::VALVE_DV2, vib::VALVE_OPEN));
    EXPECT_EQ(valve_board().holding(vib::REG_142), 0) << "held through the restart and the valve's travel";
}

TEST_F(ValveBoardOnTheLine, AValveLeftOpenRaisesItsValveError)
{
    NVM_paramSetValue(RETURN_VALVES_NUMBER, 3);
    VAT_stateSet(VAT_getAO(1), 3);
    start_valve_board();

    // The drain valve left open while the vat heats: the vat manager is told.
    VIB_OutputDrive(&vib_, vib::VALVE_DV2, 1, nullptr);
    EXPECT_TRUE(eventually([] { return g_drain_errors.load() == 1; }));
    VIB_OutputDrive(&vib_, vib::VALVE_DV2, 0, nullptr);
    ASSERT_TRUE(valve_reads(vib::VALVE_DV2, vib::VALVE_CLOSED));

    // A return valve stuck open: its valve error stays until it closes.
    valve_board().stick_valve(vib::VALVE_RV1, false);
    VIB_OutputDrive(&vib_, vib::VALVE_RV1, 1, nullptr);
    ASSERT_TRUE(eventually([] { return GUI_App_IsAnyValveErrorSetVIB() == 1; }));
    std::array<std::uint8_t, 8> flags{};
    NVM_paramGet(VALVE_ERROR_FLAGS, flags.data());
    EXPECT_EQ(flags, (std::array<std::uint8_t, 8>{1, 0, 0, 0, 0, 0, 0, 0})) << "return valve 1 not closed";
    valve_board().stick_valve(vib::VALVE_RV1, true);
    VIB_OutputDrive(&vib_, vib::VALVE_RV1, 0, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // two reads
    EXPECT_EQ(GUI_App_IsAnyValveErrorSetVIB(), 1);
    valve_board().stick_valve(vib::VALVE_RV1, false);
    EXPECT_TRUE(eventually([] { return GUI_App_IsAnyValveErrorSetVIB() == 0; }));
    EXPECT_EQ(g_drain_errors.load(), 1);
}

TEST_F(ValveBoardOnTheLine, ASilentBoardFailsBothVatsOnceThePortIsReopenedAndAStartBringsItBack)
{
    start_valve_board();
    recorder_.clear();
    valve_board().set_silent(true);
    ticks_.burst(2000);  // nothing answers: the reply time-outs may run fast
    ASSERT_TRUE(eventually([&] { return recorder_.count(VIB_STATUS_COMM_FAIL, 1) == 1; }));
    EXPECT_EQ(recorder_.count(VIB_STATUS_COMM_FAIL, 0), 1);
    EXPECT_EQ(g_reopens.load(), 1);
    EXPECT_EQ(VIB_boardMissingGet(), 1);
    EXPECT_EQ(VIB_valveStatusGet(&vib_, 0), 0) << "the image is cleared";

    // Started again on the reopened port, the board answers.
    valve_board().set_silent(false);
    ticks_.burst(0);
    VIB_start(&vib_, nullptr);
    EXPECT_TRUE(valve_reads(0, vib::VALVE_CLOSED));
    VIB_OutputDrive(&vib_, vib::VALVE_RV4, 1, nullptr);
    EXPECT_TRUE(valve_reads(vib::VALVE_RV4, vib::VALVE_OPEN));
    EXPECT_EQ(recorder_.count(VIB_STATUS_COMM_FAIL, 0), 1);
    EXPECT_EQ(g_reopens.load(), 1);
}

}  // namespace
