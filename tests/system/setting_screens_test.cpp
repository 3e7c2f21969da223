// The date and time, brightness and language screens on the simulated
// fryer: reached through the main menu and the manager's code, set by
// touches and the keypad; the clock stand-in, the backlight file, the status
// strip and the other boards' setting-changed messages follow.
#include "keypad_walk.h"
#include "system_fixture.h"

#include "ui/screen_request.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr int kBacklightReadAttempts = 50;
// The stopped clock: 10 January 2024, 14:25:00 UTC (daylight saving, on
// from March, plays no part), and what the screens make of it.
constexpr long kClockStart = 1704896700;
constexpr long kNineTwentyFiveAm = 1704878700;  // 10 January 2024, 09:25:00
constexpr long kFifteenthAt0925 = 1705310700;   // 15 January 2024, 09:25:00
constexpr long kSecondsPerMinute = 60;

// Screen ids and positions the tests use.
constexpr int kScreenHome = 3;
constexpr int kScreenLanguage = 20;
constexpr int kPictureAboveCaption = 62;  // from a caption's centre to its picture's
constexpr int kTimeHoursX = 270;  // the hours field's centre
constexpr int kTimeHoursY = 108;
constexpr int kNextPageX = 90;  // the manager settings' next-page button
constexpr int kNextPageY = 282;
constexpr int kTimeSaveX = 745;
constexpr int kTimeSaveY = 360;
constexpr int kDateSaveX = 745;
constexpr int kDateSaveY = 324;
constexpr int kBrightnessMinusX = 215;
constexpr int kBrightnessMinusY = 205;
constexpr int kPopupOkX = 400;
constexpr int kPopupOkY = 277;
constexpr std::uint16_t kTextSetupComplete = 621;
constexpr std::uint16_t kTextPrimary = 430;    // "PRIMARY\nLANGUAGE"
constexpr std::uint16_t kTextSecondary = 479;
constexpr std::uint16_t kTextDateTime = 550;
constexpr std::uint16_t kTextBrightness = 38;

long stopped_clock(const std::string& rtc)
{
    const std::size_t at = rtc.find("time=");
    return at == std::string::npos ? -1 : std::stol(rtc.substr(at + 5));
}

class SettingScreensTest : public KeypadWalk<SystemTest> {
protected:
    // The home key, SETTINGS, MANAGER and the manager's code on the keypad:
    // the manager's settings list.
    void open_manager_settings()
    {
        const auto touch = [this](int x, int y) { tap(kBoard, x, y); };
        tap(kBoard, HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, 81)));
        tap(kBoard, MENU_SETTINGS_X, MENU_SETTINGS_Y);
        ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, 345)));
        tap(kBoard, ACCESS_MANAGER_X, ACCESS_MANAGER_Y);
        ASSERT_TRUE(wait_until([&] { return keypad_shown(kBoard); }, WAIT_MS));
        type_code(kBoard, touch, FACTORY_MANAGER_CODE);
        tap(kBoard, KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kTextDateTime))) << screen_dump(kBoard);
    }
    void request(int screen, const std::string& shown)
    {
        write(kBoard, SCREEN_REQUEST_PATH, std::to_string(screen) + "\n");
        ASSERT_TRUE(wait_screen(kBoard, shown)) << screen;
    }
    // Taps a text on the screen (or the picture above a caption).
    void tap_text(const std::string& text, int above = 0)
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(wait_until([&] { return centre_of(kBoard, text, x, y); }, WAIT_MS)) << text;
        tap(kBoard, x, y - above);
    }
    // The popup's OK, and the popup gone: a screen asked for while the OK
    // is still on its way would be left again by it.
    void confirm_popup()
    {
        const std::string done = text_in(LANGUAGE_ENGLISH, kTextSetupComplete);
        ASSERT_TRUE(wait_screen(kBoard, done));
        tap(kBoard, kPopupOkX, kPopupOkY);
        ASSERT_TRUE(wait_until([&] { return !shows(kBoard, done); }, WAIT_MS)) << screen_dump(kBoard);
    }
    // The backlight's level as the panel would read it. The stand-in file is
    // rewritten in place (opened, emptied, written), so a read may fall between
    // the two and find it empty, which the real attribute never is: an empty
    // read is taken again.
    int backlight() const
    {
        for (int attempt = 0; attempt < kBacklightReadAttempts; ++attempt) {
            const std::string level = read(kBoard, "/sys/class/backlight/backlight/brightness");
            if (!level.empty()) return std::stoi(level);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    // The clock stand-in holds `expected` give or take the fryer's seconds
    // that passed since `saved` (the fryer's clock runs test_time_scale()
    // times the real one): at or after it, and before its next minute plus
    // that time.
    bool clock_near(long expected, std::chrono::steady_clock::time_point saved)
    {
        return wait_until(
            [&] {
                const long t = stopped_clock(read(kBoard, "/dev/rtc0"));
                const long passed = fryer_seconds_since(saved);
                return t >= expected && t < expected + kSecondsPerMinute + passed;
            },
            WAIT_MS);
    }
    static long fryer_seconds_since(std::chrono::steady_clock::time_point since)
    {
        const auto real = std::chrono::steady_clock::now() - since;
        return (std::chrono::duration_cast<std::chrono::seconds>(real).count() + 1) * test_time_scale();
    }
    // The status strip shows the clock stand-in's time, or its minute before
    // (the strip follows the clock within a second).
    bool strip_shows_clock()
    {
        const long t = stopped_clock(read(kBoard, "/dev/rtc0"));
        for (const long at : {t, t - kSecondsPerMinute}) {
            const time_t when = at;
            std::tm tm{};
            gmtime_r(&when, &tm);
            char text[16];
            std::snprintf(text, sizeof text, "%02d:%02d %s", tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12,
                          tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
            if (shows(kBoard, text)) return true;
        }
        return false;
    }
};

TEST_F(SettingScreensTest, TimeAndDateSetByTouches)
{
    make_fryer();
    write(kBoard, "/dev/rtc0", "time=" + std::to_string(kClockStart) + "\n");
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_home(kBoard));

    // TIME, from the manager's settings: 14:25 shows as 02 PM (the 12-hour
    // form is stored). 13 typed on the keypad is refused in the 12-hour
    // form, 9 is taken; 24HR shows 21, AM 09, and saved it is 09:25 in the
    // morning.
    ASSERT_NO_FATAL_FAILURE(open_manager_settings());
    ASSERT_NO_FATAL_FAILURE(tap_text(text_in(LANGUAGE_ENGLISH, kTextDateTime)));
    ASSERT_NO_FATAL_FAILURE(tap_text("SET TIME", kPictureAboveCaption));
    ASSERT_TRUE(wait_screen(kBoard, "02")) << screen_dump(kBoard);
    const auto touch = [this](int x, int y) { tap(kBoard, x, y); };
    tap(kBoard, kTimeHoursX, kTimeHoursY);
    ASSERT_TRUE(wait_until([&] { return keypad_shown(kBoard); }, WAIT_MS));
    type_code(kBoard, touch, "13");
    tap(kBoard, KEYPAD_OK_X, KEYPAD_OK_Y);
    ASSERT_TRUE(wait_screen(kBoard, "INVALID")) << screen_dump(kBoard);
    int x = 0;
    int y = 0;
    keypad_key_centre('9', x, y);
    tap(kBoard, x, y);
    ASSERT_TRUE(wait_until([&] { return field_text(kBoard) == "9"; }, WAIT_MS)) << field_text(kBoard);
    tap(kBoard, KEYPAD_OK_X, KEYPAD_OK_Y);
    ASSERT_TRUE(wait_until([&] { return !keypad_shown(kBoard) && shows(kBoard, "09"); }, WAIT_MS))
        << screen_dump(kBoard);
    ASSERT_NO_FATAL_FAILURE(tap_text("24HR"));
    ASSERT_TRUE(wait_screen(kBoard, "21")) << screen_dump(kBoard);
    ASSERT_NO_FATAL_FAILURE(tap_text("AM"));
    ASSERT_TRUE(wait_screen(kBoard, "09")) << screen_dump(kBoard);
    auto saved = std::chrono::steady_clock::now();
    tap(kBoard, kTimeSaveX, kTimeSaveY);
    ASSERT_NO_FATAL_FAILURE(confirm_popup());
    EXPECT_TRUE(clock_near(kNineTwentyFiveAm, saved)) << read(kBoard, "/dev/rtc0");
    ASSERT_TRUE(wait_screen(kBoard, "SET DATE"));
    EXPECT_TRUE(wait_until([&] { return !bus.setting_changes(4).empty(); }, WAIT_MS));
    EXPECT_EQ(bus.setting_changes(4), (std::vector<std::pair<int, int>>{{9, 14}}));  // the hour
    EXPECT_TRUE(bus.setting_changes(3).empty());  // the 12-hour form was stored already
    EXPECT_TRUE(bus.setting_changes(5).empty());

    // DATE: the 15th of the month shown, saved.
    ASSERT_NO_FATAL_FAILURE(tap_text("SET DATE", kPictureAboveCaption));
    ASSERT_TRUE(wait_screen(kBoard, "JANUARY")) << screen_dump(kBoard);
    ASSERT_NO_FATAL_FAILURE(tap_text("15"));
    saved = std::chrono::steady_clock::now();
    tap(kBoard, kDateSaveX, kDateSaveY);
    ASSERT_NO_FATAL_FAILURE(confirm_popup());
    EXPECT_TRUE(clock_near(kFifteenthAt0925, saved)) << read(kBoard, "/dev/rtc0");
    EXPECT_TRUE(wait_until([&] { return !bus.setting_changes(7).empty(); }, WAIT_MS));
    EXPECT_EQ(bus.setting_changes(7), (std::vector<std::pair<int, int>>{{15, 10}}));  // the day
    EXPECT_TRUE(bus.setting_changes(8).empty());

    // The status strip of the home screen shows the new date and time.
    ASSERT_NO_FATAL_FAILURE(request(kScreenHome, text_in(LANGUAGE_ENGLISH, TEXT_PUSH_TO_TURN_ON)));
    EXPECT_TRUE(wait_screen(kBoard, "01-15-2024")) << screen_dump(kBoard);
    EXPECT_TRUE(wait_until([&] { return strip_shows_clock(); }, WAIT_MS)) << screen_dump(kBoard);
}

TEST_F(SettingScreensTest, BrightnessReachesTheBacklightAndANewSecondaryLanguageTheLanguageKey)
{
    make_fryer();
    ASSERT_NO_FATAL_FAILURE(start_recorded());
    BusRecorder& bus = recorder();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_until([&] { return backlight() == 7; }, WAIT_MS));

    // BRIGHTNESS, on the second page of the manager's settings: 100 down to
    // 80 lights the panel at level 6 at once; saved, it stays.
    ASSERT_NO_FATAL_FAILURE(open_manager_settings());
    tap(kBoard, kNextPageX, kNextPageY);
    ASSERT_NO_FATAL_FAILURE(tap_text(text_in(LANGUAGE_ENGLISH, kTextBrightness)));
    ASSERT_TRUE(wait_screen(kBoard, "100")) << screen_dump(kBoard);
    tap(kBoard, kBrightnessMinusX, kBrightnessMinusY);
    ASSERT_TRUE(wait_screen(kBoard, "80"));
    EXPECT_TRUE(wait_until([&] { return backlight() == 6; }, WAIT_MS));
    tap(kBoard, kTimeSaveX, kTimeSaveY);
    ASSERT_NO_FATAL_FAILURE(confirm_popup());
    EXPECT_TRUE(wait_until([&] { return !bus.setting_changes(22).empty(); }, WAIT_MS));
    EXPECT_EQ(bus.setting_changes(22), (std::vector<std::pair<int, int>>{{80, 100}}));
    EXPECT_EQ(backlight(), 6);

    // LANGUAGE: FRANCAIS as the secondary language; the header's language key then shows it.
    ASSERT_NO_FATAL_FAILURE(request(kScreenLanguage, text_in(LANGUAGE_ENGLISH, kTextSecondary)));
    ASSERT_NO_FATAL_FAILURE(tap_text(text_in(LANGUAGE_ENGLISH, kTextSecondary)));
    ASSERT_NO_FATAL_FAILURE(tap_text("FRANCAIS"));
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kTextPrimary)));
    EXPECT_TRUE(wait_until([&] { return !bus.setting_changes(2).empty(); }, WAIT_MS));
    EXPECT_EQ(bus.setting_changes(2), (std::vector<std::pair<int, int>>{{1, 9}}));
    ASSERT_NO_FATAL_FAILURE(request(kScreenHome, text_in(LANGUAGE_ENGLISH, TEXT_PUSH_TO_TURN_ON)));
    tap(kBoard, HEADER_LANGUAGE_X, HEADER_LANGUAGE_Y);
    EXPECT_TRUE(wait_screen(kBoard, text_in(1, TEXT_POWER_OFF)));
}

}  // namespace
}  // namespace system_test
