// A technician at the touch panel: into the service menu behind the
// technician's code and back, the gateway's database cleared from the
// tech modes with the commands recorded, and the filter board's first reset
// answered by the simulated board and then, with the board told not to
// answer, failing after its time-out.
#include "diagnostics_walk.h"

#include "filterboard/filter_board.h"

#include <filesystem>
#include <sstream>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint32_t kFibResetRequest = 0x109;
constexpr std::uint32_t kFibResetAnswer = 0x10A;
constexpr int kFibTimeOutMs = 30000;

class DiagnosticsSystemTest : public DiagnosticsWalk<SystemTest> {
protected:
    std::vector<std::string> commands() const
    {
        std::vector<std::string> lines;
        std::istringstream in(read(kBoard, "/tmp/uic-commands.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(DiagnosticsSystemTest, ServiceMenuGatewayDatabaseAndFibReset)
{
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    const Tap touch = [this](int x, int y) { tap(kBoard, x, y); };

    // In and back out.
    to_service_menu(kBoard, touch);
    ASSERT_TRUE(wait_until([&] { return program_mode_enters(bus, 4) == 1; }, WAIT_MS));
    // Back from the service menu leads to the diagnostics screen (CREW).
    tap(kBoard, HEADER_BACK_X, HEADER_BACK_Y);
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, text_in(LANGUAGE_ENGLISH, 545)); }, WAIT_MS));
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, 80)));

    // TECH MODES, CLEAR STATISTICS, TOBRIX DATABASE, YES. The gateway's
    // folder and database files come with the gateway installed.
    std::filesystem::create_directories(host(kBoard, "/opt/tobrix/can_app/fileUploadDownload"));
    std::filesystem::create_directories(host(kBoard, "/opt/tobrix/can_app/db"));
    write(kBoard, "/opt/tobrix/can_app/db/state.db", "x");
    write(kBoard, "/opt/tobrix/can_app/fryer.db", "x");
    write(kBoard, "/opt/tobrix/can_app/bkpmsRunTime1", "x");
    to_tech_modes(kBoard, touch);
    const std::size_t before = commands().size();
    tap(kBoard, MENU_DOWN_X, MENU_DOWN_Y);
    tap_row(kBoard, touch, "CLEAR STATISTICS", "TOBRIX DATABASE");
    tap_row(kBoard, touch, "TOBRIX DATABASE", "CONFIRM ?");
    tap(kBoard, CONFIRM_YES_X, CONFIRM_YES_Y);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, 62)));  // COMPLETED SUCCESSFULLY
    // The simulated fryer runs file tools inside its root, so the removals
    // show as files gone; the service commands are recorded in order.
    for (const char* gone : {"/opt/tobrix/can_app/db/state.db", "/opt/tobrix/can_app/fryer.db",
                             "/opt/tobrix/can_app/bkpmsRunTime1"})
        EXPECT_FALSE(std::filesystem::exists(host(kBoard, gone))) << gone;
    const std::vector<std::string> expected = {
        "systemctl stop tobrix",
        "systemctl stop iotagent",
        "sync",
        "systemctl start tobrix",
    };
    const std::vector<std::string> all = commands();
    ASSERT_GE(all.size(), before + expected.size()) << testing::PrintToString(all);
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before),
                                       all.begin() + static_cast<long>(before + expected.size())),
              expected);

    // FIB - RESET 1, answered by the filter board.
    to_service_menu(kBoard, touch);
    tap(kBoard, MENU_DOWN_X, MENU_DOWN_Y);
    tap_row(kBoard, touch, "FIB - RESET 1", "CONFIRM ?");
    tap(kBoard, CONFIRM_YES_X, CONFIRM_YES_Y);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, 455)));  // RESET COMPLETED SUCCESSFULLY.
    // The recorder is a member of the bus of its own: it may read the frames
    // a moment after the controller did.
    EXPECT_TRUE(wait_until([&] { return bus.count(kFibResetRequest) >= 1u; }, WAIT_MS));
    EXPECT_TRUE(wait_until([&] { return bus.count(kFibResetAnswer) >= 1u; }, WAIT_MS));

    // The board told not to answer: the progress screen fails after its time-out.
    fryer().filter_board()->remove_rule(simfib::RESET_RULE);
    const std::size_t answers = bus.count(kFibResetAnswer);
    tap(kBoard, DONE_OK_X, DONE_OK_Y);
    ASSERT_TRUE(wait_screen(kBoard, "FIB - RESET 2"));  // the service menu's second page
    tap_row(kBoard, touch, "FIB - RESET 1", "CONFIRM ?");
    tap(kBoard, CONFIRM_YES_X, CONFIRM_YES_Y);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, 213)));  // IN PROGRESS...
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, 1055), kFibTimeOutMs + WAIT_MS));  // FAILED
    EXPECT_EQ(bus.count(kFibResetAnswer), answers);
}

// The manager copies this fryer's settings onto a stick from the
// copy-settings screen.
TEST_F(DiagnosticsSystemTest, TheSettingsAreExportedToTheStickFromTheCopySettingsScreen)
{
    make_fryer({kBoard});
    const std::string stick = fryer().root() + "/stick";
    std::filesystem::create_directories(stick);
    ASSERT_TRUE(simfryer::insert_stick(fryer().board_root(kBoard), stick));
    start();
    ASSERT_TRUE(wait_home(kBoard));
    const auto touch = [this](int x, int y) { tap(kBoard, x, y); };
    to_copy_settings(kBoard, touch);
    export_settings(kBoard, touch);
    const std::string file = read(kBoard, "/media/usbstorage/stick/QX.ini");
    EXPECT_NE(file.find("FRYER_TYPE="), std::string::npos) << file.substr(0, 200);
    EXPECT_FALSE(exists(kBoard, "/opt/KT2600/QX.ini")) << "moved, not copied";
}

}  // namespace
}  // namespace system_test
