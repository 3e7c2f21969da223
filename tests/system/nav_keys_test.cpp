// The back and home keys on the simulated fryer: the manager's settings
// reached by touches and the manager's code, paged, LANE ASSIGNMENTS
// opened, then back, back, back to the main menu with the program-mode
// messages on the bus; the home key on the recipe editor saves and shows
// "SAVED"; the board-number screen and back to the technician's modes.

#include "keypad_walk.h"
#include "system_fixture.h"

#include "ui/screen_request.h"

#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint32_t kProgramModeId = 0x651;
constexpr int kBackKeyX = 127;  // the header's second item on the settings lists
constexpr int kBackKeyY = 440;
constexpr int kPopupOkX = 400;
constexpr int kPopupOkY = 277;
constexpr int kNextPageX = 90;
constexpr int kNextPageY = 282;
constexpr std::uint16_t kTextMainMenu = 81;
constexpr std::uint16_t kTextSettingsAccess = 345;
constexpr std::uint16_t kTextDateTime = 550;
constexpr std::uint16_t kTextLaneAssignments = 1195;
constexpr std::uint16_t kTextSelectVatId = 1190;

class NavKeysSystemTest : public KeypadWalk<SystemTest> {
protected:
    void start()
    {
        make_fryer();
        start_peers();
        start_controllers();
        ASSERT_TRUE(wait_home(kBoard));
    }
    void tap_text(const std::string& text)
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(wait_until([&] { return centre_of(kBoard, text, x, y); }, WAIT_MS)) << text << dump();
        tap(kBoard, x, y);
    }
    bool gone(const std::string& text)
    {
        return wait_until([&] { return !shows(kBoard, text); }, WAIT_MS);
    }
    std::string dump() const
    {
        std::string out;
        for (const ScreenText& t : screen(kBoard)) out += "[" + t.text + "]";
        return out;
    }
    // The program-mode messages sent so far: {enter 0 / exit 1, level}.
    static std::vector<std::pair<int, int>> program_mode(const BusRecorder& bus)
    {
        std::vector<std::pair<int, int>> out;
        for (const can_frame& f : bus.frames())
            if ((f.can_id & CAN_SFF_MASK) == kProgramModeId) out.emplace_back(f.data[1], f.data[2]);
        return out;
    }
};

TEST_F(NavKeysSystemTest, ManagerSettingsAndBackToTheMainMenu)
{
    make_fryer();
    // A product in the library: a menu is loaded, so LANE ASSIGNMENTS
    // leads to the lane configuration.
    program_lane_product(kBoard, "FRIES", 180, 350);
    start_peers();
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    const auto touch = [this](int x, int y) { tap(kBoard, x, y); };

    // Main menu, SETTINGS, MANAGER and its code: the manager's list.
    tap(kBoard, HOME_KEY_X, HOME_KEY_Y);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kTextMainMenu)));
    tap(kBoard, MENU_SETTINGS_X, MENU_SETTINGS_Y);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kTextSettingsAccess)));
    tap(kBoard, ACCESS_MANAGER_X, ACCESS_MANAGER_Y);
    ASSERT_TRUE(wait_until([&] { return keypad_shown(kBoard); }, WAIT_MS));
    type_code(kBoard, touch, FACTORY_MANAGER_CODE);
    tap(kBoard, KEYPAD_OK_X, KEYPAD_OK_Y);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kTextDateTime))) << dump();
    ASSERT_TRUE(wait_until([&] { return !program_mode(bus).empty(); }, WAIT_MS));
    EXPECT_EQ(program_mode(bus).front(), (std::pair<int, int>{0, 1}));

    // Paging: LANE ASSIGNMENTS on the second page, the first page's rows gone.
    const std::string lanes = text_in(LANGUAGE_ENGLISH, kTextLaneAssignments);
    tap(kBoard, kNextPageX, kNextPageY);
    ASSERT_TRUE(wait_screen(kBoard, lanes)) << dump();
    EXPECT_FALSE(shows(kBoard, text_in(LANGUAGE_ENGLISH, kTextDateTime)));
    tap_text(lanes);
    ASSERT_TRUE(gone(lanes)) << dump();
    const std::string lane_screen = dump();

    // Back to the list (its second page), back to the settings access with
    // the program-mode exit, back to the main menu.
    tap(kBoard, kBackKeyX, kBackKeyY);
    ASSERT_TRUE(wait_screen(kBoard, lanes)) << lane_screen;
    tap(kBoard, kBackKeyX, kBackKeyY);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kTextSettingsAccess))) << dump();
    ASSERT_TRUE(wait_until([&] { return program_mode(bus).size() >= 2; }, WAIT_MS));
    EXPECT_EQ(program_mode(bus).back(), (std::pair<int, int>{1, 1}));
    tap(kBoard, kBackKeyX, kBackKeyY);
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kTextMainMenu))) << dump();
    // Program mode was left once: the main menu sends no second exit.
    EXPECT_EQ(program_mode(bus).size(), 2u);
}

TEST_F(NavKeysSystemTest, HomeKeyOnTheRecipeEditorSavesAndTheBoardNumberScreen)
{
    start();
    // The recipe editor: the home key saves the product and shows "SAVED".
    write(kBoard, SCREEN_REQUEST_PATH, "6\n");
    ASSERT_TRUE(gone(text_in(LANGUAGE_ENGLISH, TEXT_PUSH_TO_TURN_ON)));
    tap(kBoard, HOME_KEY_X, HOME_KEY_Y);
    ASSERT_TRUE(wait_screen(kBoard, "SAVED")) << dump();
    tap(kBoard, kPopupOkX, kPopupOkY);
    ASSERT_TRUE(gone("SAVED"));

    // The board-number screen on this board's number; back returns to the
    // technician's modes.
    write(kBoard, SCREEN_REQUEST_PATH, "135\n");
    const std::string select = text_in(LANGUAGE_ENGLISH, kTextSelectVatId);
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, select) && shows(kBoard, "5"); }, WAIT_MS)) << dump();
    tap(kBoard, kBackKeyX, kBackKeyY);
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, "5") && !shows(kBoard, select); }, WAIT_MS)) << dump();
}

}  // namespace
}  // namespace system_test
