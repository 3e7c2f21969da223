// The upgrade screens with a USB stick on the simulated fryer, reached from
// the front panel's menus: a menu file copied from the stick and installed,
// the logs exported onto the stick, a stick without a usable image, and a
// stick pulled in the middle of a menu upgrade; and a stick of board images
// that upgrades two boards, their heating-control and valve boards, the
// filter board and the sensor.
#include "diagnostics_walk.h"
#include "upgrade_walk.h"

#include "control/boards/board_bootloader.h"
#include "control/vat/vat_manager.h"
#include "fryer/simulated_fryer.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/settings_files.h"
#include "upgrade/image_integrity.h"
#include "upgrade/log_export.h"
#include "upgrade/program_image.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;

inline constexpr int DIAG_MANAGER_X = 150;  // the diagnostics entry's MANAGER picture
inline constexpr int DIAG_MANAGER_Y = 195;

constexpr std::uint16_t kTextUsbMenuOperation = 1085;
constexpr std::uint16_t kTextCopyMenu = 78;
constexpr std::uint16_t kTextExportLogs = 1272;
constexpr std::uint16_t kTextSoftwareUpgrade = 516;
constexpr std::uint16_t kTextInsertUsb = 290;
constexpr std::uint16_t kTextUsbInserted = 582;
constexpr std::uint16_t kTextExportCompleted = 1275;
constexpr std::uint16_t kTextFileNotFound = 217;
constexpr std::uint16_t kTextReadingCompleted = 441;
constexpr std::uint16_t kTextUsbUpgradeFailed = 1117;
constexpr std::uint16_t kTextYes = 606;
constexpr std::uint16_t kTextCanCommunicationFailed = 194;
constexpr std::uint16_t kTextSoftwareUpgradeCompleted = 514;
constexpr std::uint32_t kCompletionAckId = 0x156;  // a board's upgrade acknowledgement to the gateway

// The prompt "INSERT USB..." stands 10 s before the question.
constexpr int kPromptMs = 15000;
constexpr int kCompletionWaitMs = 30000;  // the completion screen's "WAIT FOR 30 SECONDS"

std::string english(std::uint16_t id) { return text_in(LANGUAGE_ENGLISH, id); }

class UsbUpgradeTest : public UpgradeWalk<DiagnosticsWalk<SystemTest>> {
protected:
    using Tap = DiagnosticsWalk<SystemTest>::Tap;

    void SetUp() override { touch_ = [this](int x, int y) { tap(kBoard, x, y); }; }

    // A stick the maker writes, mounted on the board.
    simstick::StickContents insert(const simstick::StickOptions& options)
    {
        const std::string folder = fryer().root() + "/stick-made";
        simstick::StickContents made = simstick::write_stick(folder, options);
        EXPECT_TRUE(simfryer::insert_stick(fryer().board_root(kBoard), folder));
        return made;
    }
    std::filesystem::path stick() const { return host(kBoard, "/media/usbstorage/stick"); }
    void pull() const { std::filesystem::remove_all(stick()); }

    // The header's home key, SERVICE, MANAGER and the manager's code: the
    // manager's diagnostics menu.
    void to_manager_menu()
    {
        tap(kBoard, HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(wait_screen(kBoard, english(81)));
        tap(kBoard, MAIN_SERVICE_X, MAIN_SERVICE_Y);
        ASSERT_TRUE(wait_screen(kBoard, english(80), 20000)) << screen_dump(kBoard);  // CREW
        tap(kBoard, DIAG_MANAGER_X, DIAG_MANAGER_Y);
        ASSERT_TRUE(wait_until([&] { return keypad_shown(kBoard); }, WAIT_MS)) << screen_dump(kBoard);
        type_code(kBoard, touch_, FACTORY_MANAGER_CODE);
        tap(kBoard, KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(wait_screen(kBoard, english(kTextUsbMenuOperation))) << screen_dump(kBoard);
    }

    // From "INSERT USB..." to the stick confirmed on "IS USB INSERTED?".
    void confirm_stick(const std::function<void()>& before_yes = {})
    {
        ASSERT_TRUE(wait_screen(kBoard, english(kTextUsbInserted), kPromptMs)) << screen_dump(kBoard);
        if (before_yes) before_yes();
        tap_text(english(kTextYes));
    }

    // SOFTWARE UPGRADE from the technician's modes, the stick confirmed.
    void stick_upgrade_from_tech_modes()
    {
        to_tech_modes(kBoard, touch_);
        tap(kBoard, MENU_DOWN_X, MENU_DOWN_Y);
        tap_row(kBoard, touch_, english(kTextSoftwareUpgrade), english(kTextInsertUsb));
        confirm_stick();
    }

    void tap_text(const std::string& text)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(wait_screen(kBoard, text)) << text << ": " << screen_dump(kBoard);
        ASSERT_TRUE(centre_of(kBoard, text, x, y)) << text;
        tap(kBoard, x, y);
    }

    // The manager's USB menu operation up to the stick's menu-file list.
    void to_menu_file_list()
    {
        to_manager_menu();
        tap_row(kBoard, touch_, english(kTextUsbMenuOperation), english(kTextCopyMenu));
        tap_row(kBoard, touch_, english(kTextCopyMenu), english(kTextInsertUsb));
        confirm_stick();
        ASSERT_TRUE(wait_screen(kBoard, "FRYMENU.cbr", 20000)) << screen_dump(kBoard);
    }

    // The service menu's log export onto the stick, to its end.
    void export_logs()
    {
        to_service_menu(kBoard, touch_);
        tap(kBoard, MENU_DOWN_X, MENU_DOWN_Y);
        tap_row(kBoard, touch_, english(kTextExportLogs), english(kTextInsertUsb));
        confirm_stick();
        ASSERT_TRUE(wait_screen(kBoard, english(kTextExportCompleted), 30000)) << screen_dump(kBoard);
    }

    Tap touch_;
};

simstick::StickOptions menu_only()
{
    simstick::StickOptions o;
    o.menu = simstick::sample_menu();
    for (const simstick::StickImageInfo& i : simstick::kStickImages)
        if (i.image != simstick::StickImage::Menu) o.left_out.push_back(i.image);
    return o;
}

TEST_F(UsbUpgradeTest, AMenuFileFromTheStickIsChosenInstalledAndOnTheLanesAfterTheRestart)
{
    make_fryer({kBoard});
    program_lane_product(kBoard, "CHICKEN", 20, 350);
    insert(menu_only());
    start();
    ASSERT_TRUE(wait_home(kBoard));

    to_menu_file_list();
    tap_text("FRYMENU.cbr");
    ASSERT_TRUE(tap_for(kBoard, UPGRADE_GATEWAY_YES_X, UPGRADE_GATEWAY_YES_Y, english(TEXT_SELECT_VATS)))
        << screen_dump(kBoard);
    choose_first_board(kBoard);

    // The upgrade ends on its completion wait and stays there; the crew waits
    // the 30 seconds it asks for and switches the fryer off and on.
    ASSERT_TRUE(wait_screen(kBoard, english(TEXT_COMPLETION_WAIT), WAIT_MS)) << screen_dump(kBoard);
    pass_fryer_time(kCompletionWaitMs);
    EXPECT_TRUE(shows(kBoard, english(TEXT_COMPLETION_WAIT))) << screen_dump(kBoard);
    ASSERT_TRUE(fryer().power_cycle(kBoard));
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    EXPECT_TRUE(wait_screen(kBoard, "FRIES"));
    EXPECT_TRUE(wait_screen(kBoard, "NUGGETS"));  // the lanes may still be drawing
    EXPECT_FALSE(shows(kBoard, "CHICKEN"));
}

TEST_F(UsbUpgradeTest, TheServiceMenuExportsTheLogsOntoTheStick)
{
    make_fryer({kBoard});
    insert(menu_only());
    start();
    ASSERT_TRUE(wait_home(kBoard));

    ASSERT_NO_FATAL_FAILURE(export_logs());
    EXPECT_TRUE(std::filesystem::is_directory(stick() / LOG_EXPORT_FOLDER));
    EXPECT_FALSE(std::filesystem::is_empty(stick() / LOG_EXPORT_FOLDER));
}

// Beside the menu file a file whose name is as long as a file system
// allows: the list of the stick's menus shows each file once.
TEST_F(UsbUpgradeTest, TheMenuListShowsEachFileOnceBesideANameTooLongToOpen)
{
    make_fryer({kBoard});
    insert(menu_only());
    std::ofstream(stick() / (std::string(251, 'm') + ".cbr")) << "not a menu";
    start();
    ASSERT_TRUE(wait_home(kBoard));

    to_menu_file_list();
    const std::vector<ScreenText> list = screen(kBoard);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const ScreenText& t) { return t.text == "FRYMENU.cbr"; }), 1)
        << screen_dump(kBoard);
}

// An export folder whose sub-folders link to a folder outside the board's
// root: the export completes and nothing is written through the links.
TEST_F(UsbUpgradeTest, ALogExportOntoAStickWithLinksWritesNothingOutsideTheBoard)
{
    namespace fs = std::filesystem;
    make_fryer({kBoard});
    insert(menu_only());
    const fs::path outside = fs::path(fryer().root()) / "outside-the-board";
    fs::create_directories(outside);
    fs::create_directories(stick() / LOG_EXPORT_FOLDER);
    for (const char* name : {"config", "certs", "log"})
        fs::create_directory_symlink(outside, stick() / LOG_EXPORT_FOLDER / name);
    start();
    ASSERT_TRUE(wait_home(kBoard));

    ASSERT_NO_FATAL_FAILURE(export_logs());
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_regular_file(stick() / LOG_EXPORT_FOLDER / "nmcli.log"));
}

TEST_F(UsbUpgradeTest, AStickWithoutAUsableImageShowsFileNotFoundAndInstallsNothing)
{
    make_fryer({kBoard});
    simstick::StickOptions o = menu_only();
    std::erase(o.left_out, simstick::StickImage::Sib);
    o.fault = std::make_pair(simstick::StickImage::Sib, simstick::Fault::Corrupt);
    insert(o);
    start();
    ASSERT_TRUE(wait_home(kBoard));

    ASSERT_NO_FATAL_FAILURE(stick_upgrade_from_tech_modes());
    ASSERT_TRUE(wait_screen(kBoard, english(kTextFileNotFound), 30000)) << screen_dump(kBoard);
    tap_text(english(kTextYes));
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, english(kTextFileNotFound)); }, WAIT_MS)) << screen_dump(kBoard);
    EXPECT_FALSE(shows(kBoard, english(kTextInsertUsb)));
    EXPECT_EQ(seen(kBoard).count(english(kTextReadingCompleted)), 0u) << "no upgrade was offered";
}

TEST_F(UsbUpgradeTest, AStickPulledBeforeTheMenuIsReadFailsTheUpgradeAndKeepsTheMenu)
{
    make_fryer({kBoard});
    program_lane_product(kBoard, "CHICKEN", 20, 350);
    insert(menu_only());
    start();
    ASSERT_TRUE(wait_home(kBoard));
    const std::string library = read(kBoard, PLIB_PAR_PATH);
    const std::string menu = read(kBoard, PLIB_MENU_PATH);

    to_menu_file_list();
    tap_text("FRYMENU.cbr");
    ASSERT_TRUE(tap_for(kBoard, UPGRADE_GATEWAY_YES_X, UPGRADE_GATEWAY_YES_Y, english(TEXT_SELECT_VATS)))
        << screen_dump(kBoard);
    pull();
    touch(kBoard, UPGRADE_BOARD_ONE_X, UPGRADE_BOARD_ONE_Y, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    touch(kBoard, UPGRADE_BOARD_CONFIRM_X, UPGRADE_BOARD_CONFIRM_Y, {});
    ASSERT_TRUE(wait_screen(kBoard, english(kTextUsbUpgradeFailed), 30000)) << screen_dump(kBoard);
    tap_text(english(kTextYes));
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, english(kTextUsbUpgradeFailed)); }, WAIT_MS))
        << screen_dump(kBoard);
    EXPECT_EQ(read(kBoard, PLIB_PAR_PATH), library) << "the products are kept";
    EXPECT_EQ(read(kBoard, PLIB_MENU_PATH), menu) << "the menu file is kept";
}

// A small stick for the boards: the UIX program, the heating-control,
// valve, filter-board and sensor images.
simstick::StickOptions board_images()
{
    simstick::StickOptions o;
    o.ui_program_size = 1024;
    o.board_image_size = 600;
    o.left_out = {simstick::StickImage::UiB, simstick::StickImage::UiC, simstick::StickImage::Iob,
                  simstick::StickImage::OqsOc, simstick::StickImage::Menu};
    return o;
}

// The bytes a board's bootloader took are the image's, but for the fourth
// byte of each word, which is never sent (the last block is padded).
bool flashed_with(const std::vector<std::uint8_t>& got, const simstick::Bytes& image)
{
    if (got.size() < image.size()) return false;
    for (std::size_t i = 0; i < image.size(); ++i)
        if (got[i] != (boot::byte_sent(static_cast<std::uint32_t>(i)) ? image[i] : 0)) return false;
    return true;
}

// A node's completion acknowledgements to the gateway, {image, error} in
// the order sent (the boards' own orders interleave by timing).
std::vector<std::pair<int, int>> acks_of(const std::vector<can_frame>& frames, std::uint8_t node_bit)
{
    std::vector<std::pair<int, int>> acks;
    for (const can_frame& f : frames)
        if (f.data[0] == node_bit) acks.emplace_back(f.data[1], f.data[2]);
    return acks;
}

TEST_F(UsbUpgradeTest, AStickUpgradesBothBoardsTheFilterBoardAndTheSensor)
{
    make_fryer({kBoard, 1});
    const simstick::StickContents made = insert(board_images());
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_home(1));

    ASSERT_NO_FATAL_FAILURE(stick_upgrade_from_tech_modes());
    ASSERT_TRUE(wait_screen(kBoard, english(kTextReadingCompleted), 30000)) << screen_dump(kBoard);
    tap_text(english(kTextYes));
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, english(kTextReadingCompleted)); }, WAIT_MS))
        << screen_dump(kBoard);
    tap_text(english(kTextYes));  // ALLOW 30 MINUTES ... UPDATE NOW?

    // The copy to the others, then each board's own chain.
    ASSERT_TRUE(wait_until([&] { return fryer().filter_board()->firmware_complete(); }, WAIT_MS))
        << screen_dump(kBoard);
    EXPECT_EQ(fryer().filter_board()->firmware_image(), made.images.at(simstick::StickImage::Fib));
    ASSERT_TRUE(fryer().oqs_sensor()->wait_image(simoqs::SELECT_FIRST, WAIT_MS)) << screen_dump(kBoard);
    EXPECT_EQ(fryer().oqs_sensor()->image(simoqs::SELECT_FIRST).bytes, made.images.at(simstick::StickImage::Oqs));
    EXPECT_TRUE(wait_screen(1, english(kTextSoftwareUpgradeCompleted), WAIT_MS)) << screen_dump(1);
    EXPECT_TRUE(wait_screen(kBoard, english(TEXT_COMPLETION_WAIT), WAIT_MS)) << screen_dump(kBoard);

    const simstick::Bytes& ui = made.images.at(simstick::StickImage::UiX);
    const std::string program(ui.begin() + UI_IMAGE_HEADER_SIZE, ui.end());
    for (std::uint8_t b : {kBoard, std::uint8_t{1}}) {
        SCOPED_TRACE(int(b));
        EXPECT_EQ(read(b, SWUP_PROGRAM_PATH), program);
        EXPECT_FALSE(read(b, SWUP_UPDATE_SCRIPT_PATH).empty());
        EXPECT_FALSE(read(b, SWUP_BACKUP_SCRIPT_PATH).empty());
        simbus::SerialPorts& line = fryer().serial_ports(b);
        EXPECT_TRUE(flashed_with(line.heating_board(VAT_ID_RIGHT).received_image(),
                                 made.images.at(simstick::StickImage::Sib)));
        EXPECT_TRUE(flashed_with(line.valve_board().received_image(), made.images.at(simstick::StickImage::Vib)));
    }

    // Heating-control, valve, filter board and own program on board 0; the
    // sensor (which board 1 watched), heating-control, valve and own
    // program on board 1.
    const std::vector<can_frame> acks = fryer().gateway().bus().received(kCompletionAckId);
    using Acks = std::vector<std::pair<int, int>>;
    EXPECT_EQ(acks_of(acks, 1), (Acks{{2, 0}, {3, 0}, {4, 0}, {9, 0}}));
    EXPECT_EQ(acks_of(acks, 2), (Acks{{6, 0}, {2, 0}, {3, 0}, {9, 0}}));

    // The screens stay; the crew switches both boards off and on, and each
    // comes back to its home screen (the program started is this build).
    pass_fryer_time(kCompletionWaitMs);
    EXPECT_TRUE(shows(kBoard, english(TEXT_COMPLETION_WAIT))) << screen_dump(kBoard);
    for (std::uint8_t b : {kBoard, std::uint8_t{1}})
        ASSERT_TRUE(fryer().power_cycle(b)) << int(b);
    EXPECT_TRUE(wait_home(kBoard)) << screen_dump(kBoard);
    EXPECT_TRUE(wait_home(1)) << screen_dump(1);
}

// With the wash-down hose on, the IO board's image on the stick goes to the
// IO board after the filter board's, and both boards are reported done.
TEST_F(UsbUpgradeTest, WithTheWashDownHoseOnAStickUpgradesTheIoBoardAfterTheFilterBoard)
{
    make_fryer({kBoard});
    load_settings(kBoard);
    NVM_paramSetValue(WASH_DOWN_HOSE_ON_OFF, 1);
    NVM_flushDirtyGroups();
    simstick::StickOptions o = board_images();
    o.left_out = {};
    for (const simstick::StickImageInfo& i : simstick::kStickImages)
        if (i.image != simstick::StickImage::Fib && i.image != simstick::StickImage::Iob)
            o.left_out.push_back(i.image);
    const simstick::StickContents made = insert(o);
    start();
    ASSERT_TRUE(wait_home(kBoard));

    ASSERT_NO_FATAL_FAILURE(stick_upgrade_from_tech_modes());
    ASSERT_TRUE(wait_screen(kBoard, english(kTextReadingCompleted), 30000)) << screen_dump(kBoard);
    tap_text(english(kTextYes));
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, english(kTextReadingCompleted)); }, WAIT_MS))
        << screen_dump(kBoard);
    tap_text(english(kTextYes));

    simiob::IoBoard& iob = *fryer().io_board();
    ASSERT_TRUE(wait_until([&] { return iob.firmware_complete(); }, WAIT_MS)) << screen_dump(kBoard);
    EXPECT_EQ(iob.firmware_image(), made.images.at(simstick::StickImage::Iob));
    EXPECT_TRUE(fryer().filter_board()->firmware_complete());
    EXPECT_EQ(fryer().filter_board()->firmware_image(), made.images.at(simstick::StickImage::Fib));
    // Filter board, IO board, then the board's own step with nothing to install.
    using Acks = std::vector<std::pair<int, int>>;
    const auto acks = [&] { return acks_of(fryer().gateway().bus().received(kCompletionAckId), 1); };
    EXPECT_TRUE(wait_until([&] { return acks() == Acks{{4, 0}, {10, 0}, {9, 0}}; }, WAIT_MS))
        << ::testing::PrintToString(acks()) << screen_dump(kBoard);
}

TEST_F(UsbUpgradeTest, AFilterBoardSilencedInTheMiddleOfItsImageEndsInCanCommunicationFailed)
{
    make_fryer({kBoard});
    simstick::StickOptions o = board_images();
    o.left_out.push_back(simstick::StickImage::Oqs);
    o.sizes[simstick::StickImage::Fib] = 24000;  // long enough to be caught in the middle
    const simstick::StickContents made = insert(o);
    // The filter board goes quiet by itself once it holds 40 blocks, so the
    // moment does not hang on how fast this test looks.
    constexpr std::size_t kTakenBytes = 40 * 128;
    start();
    fryer().filter_board()->firmware_silence_after(kTakenBytes);
    ASSERT_TRUE(wait_home(kBoard));

    ASSERT_NO_FATAL_FAILURE(stick_upgrade_from_tech_modes());
    ASSERT_TRUE(wait_screen(kBoard, english(kTextReadingCompleted), 30000)) << screen_dump(kBoard);
    tap_text(english(kTextYes));
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, english(kTextReadingCompleted)); }, WAIT_MS))
        << screen_dump(kBoard);
    tap_text(english(kTextYes));

    EXPECT_TRUE(wait_screen(kBoard, english(kTextCanCommunicationFailed))) << screen_dump(kBoard);
    const std::vector<std::uint8_t> taken = fryer().filter_board()->firmware_image();
    const simstick::Bytes& image = made.images.at(simstick::StickImage::Fib);
    ASSERT_EQ(taken.size(), kTakenBytes) << "silenced in the middle of its image";
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), image.begin()));
    EXPECT_FALSE(fryer().filter_board()->firmware_complete());
}

}  // namespace
}  // namespace system_test
