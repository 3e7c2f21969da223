// The upgrade screens with a USB stick on the simulated fryer, reached from
// the front panel's menus: a menu file copied from the stick and installed,
// the logs exported onto the stick, a stick without a usable image, and a
// stick pulled in the middle of a menu upgrade; and a stick of board images
// whose filter-board and sensor images travel to those boards byte for byte.
#include "diagnostics_walk.h"
#include "upgrade_walk.h"

#include "fryer/simulated_fryer.h"
#include "params/product_library.h"
#include "upgrade/log_export.h"

#include <csignal>
#include <filesystem>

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

// The prompt "INSERT USB..." stands 10 s before the question.
constexpr int kPromptMs = 15000;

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
        ASSERT_TRUE(wait_screen(kBoard, english(80), 20000)) << dump(kBoard);  // CREW
        tap(kBoard, DIAG_MANAGER_X, DIAG_MANAGER_Y);
        ASSERT_TRUE(wait_until([&] { return keypad_shown(kBoard); }, WAIT_MS)) << dump(kBoard);
        type_code(kBoard, touch_, FACTORY_MANAGER_CODE);
        tap(kBoard, KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(wait_screen(kBoard, english(kTextUsbMenuOperation))) << dump(kBoard);
    }

    // From "INSERT USB..." to the stick confirmed on "IS USB INSERTED?".
    void confirm_stick(const std::function<void()>& before_yes = {})
    {
        ASSERT_TRUE(wait_screen(kBoard, english(kTextUsbInserted), kPromptMs)) << dump(kBoard);
        if (before_yes) before_yes();
        tap_text(english(kTextYes));
    }

    void tap_text(const std::string& text)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(wait_screen(kBoard, text)) << text << ": " << dump(kBoard);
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
        ASSERT_TRUE(wait_screen(kBoard, "FRYMENU.cbr", 20000)) << dump(kBoard);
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
        << dump(kBoard);
    choose_first_board(kBoard);

    EXPECT_EQ(terminate(kBoard), SIGTERM);
    restart(kBoard);
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    EXPECT_TRUE(wait_screen(kBoard, "FRIES"));
    EXPECT_TRUE(shows(kBoard, "NUGGETS"));
    EXPECT_FALSE(shows(kBoard, "CHICKEN"));
}

TEST_F(UsbUpgradeTest, TheServiceMenuExportsTheLogsOntoTheStick)
{
    make_fryer({kBoard});
    insert(menu_only());
    start();
    ASSERT_TRUE(wait_home(kBoard));

    to_service_menu(kBoard, touch_);
    tap(kBoard, MENU_DOWN_X, MENU_DOWN_Y);
    tap_row(kBoard, touch_, english(kTextExportLogs), english(kTextInsertUsb));
    confirm_stick();
    ASSERT_TRUE(wait_screen(kBoard, english(kTextExportCompleted), 30000)) << dump(kBoard);
    EXPECT_TRUE(std::filesystem::is_directory(stick() / LOG_EXPORT_FOLDER));
    EXPECT_FALSE(std::filesystem::is_empty(stick() / LOG_EXPORT_FOLDER));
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

    to_tech_modes(kBoard, touch_);
    tap(kBoard, MENU_DOWN_X, MENU_DOWN_Y);
    tap_row(kBoard, touch_, english(kTextSoftwareUpgrade), english(kTextInsertUsb));
    confirm_stick();
    ASSERT_TRUE(wait_screen(kBoard, english(kTextFileNotFound), 30000)) << dump(kBoard);
    tap_text(english(kTextYes));
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, english(kTextFileNotFound)); }, WAIT_MS)) << dump(kBoard);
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
        << dump(kBoard);
    pull();
    touch(kBoard, UPGRADE_BOARD_ONE_X, UPGRADE_BOARD_ONE_Y, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    touch(kBoard, UPGRADE_BOARD_CONFIRM_X, UPGRADE_BOARD_CONFIRM_Y, {});
    ASSERT_TRUE(wait_screen(kBoard, english(kTextUsbUpgradeFailed), 30000)) << dump(kBoard);
    tap_text(english(kTextYes));
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, english(kTextUsbUpgradeFailed)); }, WAIT_MS))
        << dump(kBoard);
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

TEST_F(UsbUpgradeTest, TheStickCarriesTheFilterBoardsAndTheSensorsImagesWholeThenTheBoardChainStarts)
{
    make_fryer({kBoard, 1});
    const simstick::StickContents made = insert(board_images());
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_home(1));

    to_tech_modes(kBoard, touch_);
    tap(kBoard, MENU_DOWN_X, MENU_DOWN_Y);
    tap_row(kBoard, touch_, english(kTextSoftwareUpgrade), english(kTextInsertUsb));
    confirm_stick();
    ASSERT_TRUE(wait_screen(kBoard, english(kTextReadingCompleted), 30000)) << dump(kBoard);
    tap_text(english(kTextYes));
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, english(kTextReadingCompleted)); }, WAIT_MS)) << dump(kBoard);
    tap_text(english(kTextYes));  // ALLOW 30 MINUTES ... UPDATE NOW?

    // The copy to the others: the filter board's and the sensor's images
    // arrive whole, then board 0 goes on to its own heating-control board.
    ASSERT_TRUE(wait_until([&] { return fryer().filter_board()->firmware_complete(); }, WAIT_MS)) << dump(kBoard);
    EXPECT_EQ(fryer().filter_board()->firmware_image(), made.images.at(simstick::StickImage::Fib));
    ASSERT_TRUE(fryer().oqs_sensor()->wait_image(simoqs::SELECT_FIRST, WAIT_MS)) << dump(kBoard);
    EXPECT_EQ(fryer().oqs_sensor()->image(simoqs::SELECT_FIRST).bytes, made.images.at(simstick::StickImage::Oqs));
    EXPECT_TRUE(wait_until(
        [&] {
            for (const ScreenText& t : screen(kBoard))
                if (t.text.starts_with("SIB-UPGRADE IN PROGRESS")) return true;
            return false;
        },
        WAIT_MS))
        << dump(kBoard);
}

TEST_F(UsbUpgradeTest, AFilterBoardSilencedInTheMiddleOfItsImageEndsInCanCommunicationFailed)
{
    make_fryer({kBoard});
    simstick::StickOptions o = board_images();
    o.left_out.push_back(simstick::StickImage::Oqs);
    o.sizes[simstick::StickImage::Fib] = 24000;  // long enough to be caught in the middle
    insert(o);
    start();
    ASSERT_TRUE(wait_home(kBoard));

    to_tech_modes(kBoard, touch_);
    tap(kBoard, MENU_DOWN_X, MENU_DOWN_Y);
    tap_row(kBoard, touch_, english(kTextSoftwareUpgrade), english(kTextInsertUsb));
    confirm_stick();
    ASSERT_TRUE(wait_screen(kBoard, english(kTextReadingCompleted), 30000)) << dump(kBoard);
    tap_text(english(kTextYes));
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, english(kTextReadingCompleted)); }, WAIT_MS)) << dump(kBoard);
    tap_text(english(kTextYes));

    ASSERT_TRUE(wait_until([&] { return !fryer().filter_board()->firmware_image().empty(); }, WAIT_MS))
        << dump(kBoard);
    fryer().filter_board()->stop();
    EXPECT_TRUE(wait_screen(kBoard, english(kTextCanCommunicationFailed))) << dump(kBoard);
    EXPECT_FALSE(fryer().filter_board()->firmware_complete());
}

}  // namespace
}  // namespace system_test
