// The filtration and connectivity settings on the simulated fryer: gateway
// configuration lines edited by touches (LOCATION and TIMEZONE on the
// keyboard, the MQTT port on the keypad) and found in the file; a filter-off
// window changed by touches tells the other boards at once, and its SAVE
// survives a restart.
#include "filtration_walk.h"
#include "service_walk.h"
#include "system_fixture.h"

#include <csignal>
#include <filesystem>
#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr const char* kConf = "/opt/tobrix/can_app/config/fryer.conf";
constexpr int kKeyboardOkX = 730;
constexpr int kKeyboardOkY = 105;
constexpr int kPopupOkX = 400;
constexpr int kPopupOkY = 277;
constexpr std::uint16_t kTextSetupComplete = 621;
constexpr std::uint8_t kSettingWindow0EndHours = 48;

class FiltrationSettingsTest : public FiltrationWalk<ServiceWalk<SystemTest>> {
protected:
    void touch(int x, int y) { tap(kBoard, x, y); }
    bool has_line(const std::string& line) const
    {
        return ("\n" + read(kBoard, kConf)).find("\n" + line + "\n") != std::string::npos;
    }
    void tap_text(const std::string& text)
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(wait_until([&] { return centre_of(kBoard, text, x, y); }, WAIT_MS)) << text;
        tap(kBoard, x, y);
    }
    void confirm_popup()
    {
        ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kTextSetupComplete)));
        tap(kBoard, kPopupOkX, kPopupOkY);
        ASSERT_TRUE(wait_until([&] { return !shows(kBoard, text_in(LANGUAGE_ENGLISH, kTextSetupComplete)); }, WAIT_MS));
    }
    // Capital letters typed key by key on the QWERTY keyboard, then its OK.
    void type_on_keyboard(const std::string& text)
    {
        std::string typed = field_text(kBoard);
        for (char c : text) {
            tap_text(std::string(1, c));
            typed += c;
            ASSERT_TRUE(wait_until([&] { return field_text(kBoard) == typed; }, WAIT_MS)) << typed;
        }
        tap(kBoard, kKeyboardOkX, kKeyboardOkY);
    }
    // The row's page of the connectivity list, by the down arrow.
    void find_row(const std::string& label)
    {
        ASSERT_TRUE(tap_until(kBoard, LIST_DOWN_X, LIST_DOWN_Y, [&] { return shows(kBoard, label); }, WAIT_MS))
            << label << screen_dump(kBoard);
    }
};

TEST_F(FiltrationSettingsTest, LocationTimezoneAndMqttPortEditedByTouchesReachTheFile)
{
    make_fryer();
    // The generic agent shows the MQTT rows and opens the service list's
    // CONNECTIVITY row; the sim's zone table has UTC.
    std::filesystem::create_directories(host(kBoard, "/opt/tobrix/iotagent_generic/bin"));
    write(kBoard, "/opt/tobrix/iotagent_generic/bin/iotagent_generic", "");
    write(kBoard, kConf, "NETWORK_MODE=ETHERNET\nMQTT_PORT=1883\n");
    start();
    ASSERT_TRUE(wait_home(kBoard));
    const Tap by_touch = [this](int x, int y) { touch(x, y); };
    open_service_settings(kBoard, by_touch);
    service_row(kBoard, by_touch, "CONNECTIVITY", "SERIAL NUMBER");

    find_row("LOCATION");
    tap_text("LOCATION");
    ASSERT_TRUE(wait_screen(kBoard, "SPACE"));
    type_on_keyboard("KITCHEN");
    confirm_popup();
    EXPECT_TRUE(wait_until([&] { return has_line("LOCATION=KITCHEN"); }, WAIT_MS)) << read(kBoard, kConf);
    ASSERT_TRUE(wait_screen(kBoard, "LOCATION")) << screen_dump(kBoard);

    find_row("MQTT PORT");
    tap_text("MQTT PORT");
    ASSERT_TRUE(wait_until([&] { return keypad_shown(kBoard); }, WAIT_MS));
    EXPECT_EQ(field_text(kBoard), "1883");
    int x = 0;
    int y = 0;
    keypad_key_centre('C', x, y);
    touch(x, y);
    ASSERT_TRUE(wait_until([&] { return field_text(kBoard).empty(); }, WAIT_MS));
    type_code(kBoard, [this](int px, int py) { touch(px, py); }, "8883");
    touch(KEYPAD_OK_X, KEYPAD_OK_Y);
    confirm_popup();
    EXPECT_TRUE(wait_until([&] { return has_line("MQTT_PORT=8883"); }, WAIT_MS)) << read(kBoard, kConf);

    find_row("TIMEZONE");
    tap_text("TIMEZONE");
    ASSERT_TRUE(wait_screen(kBoard, "SPACE"));
    type_on_keyboard("UTC");
    confirm_popup();
    EXPECT_TRUE(wait_until([&] { return has_line("TIMEZONE=UTC"); }, WAIT_MS)) << read(kBoard, kConf);
    EXPECT_TRUE(has_line("LOCATION=KITCHEN"));
}

TEST_F(FiltrationSettingsTest, FilterOffWindowIsToldAtOnceAndItsSaveSurvivesARestart)
{
    factory_filter_off_window_ = true;
    make_fryer();
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_home(kBoard));
    open_filter_off(kBoard, [this](int x, int y) { touch(x, y); });

    // The factory window M-F 1 is 11:00 AM to 02:00 PM (12-hour entry); its
    // end moved to 03 PM, then the next window: the change is on the bus.
    touch(FILTER_OFF_END_HOURS_X, FILTER_OFF_END_HOURS_Y);
    ASSERT_TRUE(wait_until([&] { return keypad_shown(kBoard); }, WAIT_MS));
    int x = 0;
    int y = 0;
    keypad_key_centre('C', x, y);
    touch(x, y);
    ASSERT_TRUE(wait_until([&] { return field_text(kBoard).empty(); }, WAIT_MS));
    type_code(kBoard, [this](int px, int py) { touch(px, py); }, "3");
    touch(KEYPAD_OK_X, KEYPAD_OK_Y);
    ASSERT_TRUE(wait_until([&] { return !keypad_shown(kBoard) && shows(kBoard, "03"); }, WAIT_MS));
    touch(FILTER_OFF_NEXT_X, FILTER_OFF_NEXT_Y);
    ASSERT_TRUE(wait_screen(kBoard, "M-F 2"));
    ASSERT_TRUE(wait_until([&] { return !bus.setting_changes(kSettingWindow0EndHours).empty(); }, WAIT_MS));
    EXPECT_EQ(bus.setting_changes(kSettingWindow0EndHours).front(), std::make_pair(15, 14));

    touch(FILTER_OFF_SAVE_X, FILTER_OFF_SAVE_Y);
    confirm_popup();

    EXPECT_EQ(terminate(kBoard), SIGTERM);
    restart(kBoard);
    ASSERT_TRUE(wait_home(kBoard));
    open_filter_off(kBoard, [this](int px, int py) { touch(px, py); });
    EXPECT_TRUE(wait_screen(kBoard, "03")) << "the saved end hour after the restart";
}

}  // namespace
}  // namespace system_test
