// The auto-filtration panel on the simulated fryer with the simulated filter
// board: the vat's cooks run out and the panel's prompt comes on the home
// screen in place of the vat's lanes.
#include "filterboard/filter_sequences.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <memory>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kRightVat = 1;
constexpr double kTimeScale = 20.0;
constexpr std::uint32_t kGatewayParamsId = 0x162;
constexpr std::uint8_t kFilterSystemAuto = 10;
constexpr const char* kProduct = "FRIES";

class FiltrationPanelsTest : public SystemTest {
protected:
    simfib::FilterBoard& board() { return *fryer().filter_board(); }
    std::string trace() const { return read(kBoard, "/trace.txt"); }
    std::size_t count_in_trace(const std::string& text) const
    {
        const std::string t = trace();
        std::size_t n = 0;
        for (std::size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
        return n;
    }
    // A one-vat fryer whose right vat is due an automatic filtration at its
    // next cook (no cooks left, no initial delay, no top-off), its peers
    // started and its controller not yet.
    void due_auto_filter()
    {
        make_fryer({kBoard}, kTimeScale);
        program_lane_product(kBoard, kProduct, 60, 350);
        load_settings(kBoard);
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 0);
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 0);
        NVM_paramSetValue(INITIAL_DELAY_TIMER, 0);
        NVM_paramSetValue(ATO_ENABLE, 0);
        NVM_flushDirtyGroups();
        start_peers();
    }
};

TEST_F(FiltrationPanelsTest, CooksRunOutAndThePanelsPromptTakesTheVatsHalf)
{
    due_auto_filter();
    board().set_rule(simfib::auto_filter_go_rule(kRightVat));
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    ASSERT_TRUE(bus.send(kGatewayParamsId, {0, 0, kFilterSystemAuto, 0, 0}));
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, kProduct, START_MS));
    fryer().serial_ports(kBoard).heating_board(1).set_temperature(3400.0);

    // The prompt on the home screen, its question and its answers.
    ASSERT_TRUE(wait_screen(kBoard, "FILTRATION REQUIRED", WAIT_MS * 3)) << trace();
    EXPECT_TRUE(shows(kBoard, "FILTER NOW ?"));
    EXPECT_TRUE(shows(kBoard, "YES"));
    EXPECT_TRUE(shows(kBoard, "NO"));
    EXPECT_FALSE(shows(kBoard, kProduct)) << "the panel takes the vat's half";
}

// The operator answers YES, skims and starts; the board's statuses walk the
// panel through draining and filling with its count-down, back to cooking
// with the cooks to filter reloaded and told to the other boards.
TEST_F(FiltrationPanelsTest, TheAnswerYesAndTheBoardWalkThePanelBackToCooking)
{
    constexpr std::uint8_t kBasicAuto = 19;  // the kind this fryer's settings ask for
    constexpr int kStartX = 300;             // the one-vat panel's start key
    constexpr int kStartY = 340;
    due_auto_filter();
    board().set_rule(simfib::auto_filter_start_rule(kBasicAuto, kRightVat));
    board().set_rule(simfib::auto_filter_go_rule(kRightVat));
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    ASSERT_TRUE(bus.send(kGatewayParamsId, {0, 0, kFilterSystemAuto, 0, 0}));
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, kProduct, START_MS));
    fryer().serial_ports(kBoard).heating_board(1).set_temperature(3400.0);

    // The board's steps are read from the screen's log, in order: each
    // may come and go between two looks at the screen.
    std::size_t mark = shown_mark(kBoard);
    ASSERT_TRUE(answer_yes(kBoard, "FILTER NOW ?")) << trace();
    // Skim (the board moves on to its start question by itself).
    ASSERT_TRUE(wait_shown(kBoard, mark, "SKIM DEBRIS FROM VAT")) << trace();
    ASSERT_TRUE(wait_screen(kBoard, "START FILTRATION", WAIT_MS)) << trace();
    const std::size_t sent_before = count_in_trace("cooks_to_Filter ");
    ASSERT_TRUE(tap_until(kBoard, kStartX, kStartY, [&] { return !shows(kBoard, "START FILTRATION"); }, WAIT_MS))
        << trace();
    // Draining: its title, or the drain-closing alert in its place when the
    // board's step time (short on this fast board) is under the alert's.
    ASSERT_TRUE(wait_shown(kBoard, mark, is_draining)) << trace();
    ASSERT_TRUE(wait_shown(kBoard, mark, "FILLING", WAIT_MS * 3)) << trace();
    ASSERT_TRUE(wait_screen(kBoard, kProduct, WAIT_MS * 4)) << trace();
    EXPECT_TRUE(wait_until([&] { return count_in_trace("cooks_to_Filter ") > sent_before; }, WAIT_MS)) << trace();
}

}  // namespace
}  // namespace system_test
