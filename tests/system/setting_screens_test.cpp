// The date and time, brightness and language screens on the simulated
// fryer: set by touches, the clock stand-in, the backlight file, the status
// strip and the other boards' setting-changed messages follow.
#include "system_fixture.h"

#include "ui/screen_request.h"

#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint32_t kSettingChangedId = 0x652;
// The stopped clock: 10 January 2024, 14:25:00 UTC (daylight saving, on
// from March, plays no part), and what the screens make of it.
constexpr long kClockStart = 1704896700;
constexpr long kTwoTwentyFiveAm = 1704853500;  // 10 January 2024, 02:25:00
constexpr long kFifteenthAt0225 = 1705285500;  // 15 January 2024, 02:25:00
constexpr long kSecondsPerMinute = 60;

// Screen ids and positions the tests use.
constexpr int kScreenHome = 3;
constexpr int kScreenBrightness = 14;
constexpr int kScreenDateTime = 19;
constexpr int kScreenLanguage = 20;
constexpr int kPictureAboveCaption = 62;  // from a caption's centre to its picture's
constexpr int kTimeSaveX = 745;
constexpr int kTimeSaveY = 360;
constexpr int kDateSaveX = 755;
constexpr int kDateSaveY = 324;
constexpr int kBrightnessMinusX = 215;
constexpr int kBrightnessMinusY = 205;
constexpr int kPopupOkX = 400;
constexpr int kPopupOkY = 277;
constexpr std::uint16_t kTextSetupComplete = 621;
constexpr std::uint16_t kTextPrimary = 430;    // "PRIMARY\nLANGUAGE"
constexpr std::uint16_t kTextSecondary = 479;

long stopped_clock(const std::string& rtc)
{
    const std::size_t at = rtc.find("time=");
    return at == std::string::npos ? -1 : std::stol(rtc.substr(at + 5));
}

class SettingScreensTest : public SystemTest {
protected:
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
    void confirm_popup()
    {
        ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kTextSetupComplete)));
        tap(kBoard, kPopupOkX, kPopupOkY);
    }
    // The setting-changed messages of one setting: {new, old} each.
    std::vector<std::pair<int, int>> changes(const BusRecorder& bus, std::uint8_t setting) const
    {
        std::vector<std::pair<int, int>> out;
        for (const can_frame& f : bus.frames())
            if ((f.can_id & CAN_SFF_MASK) == kSettingChangedId && f.data[1] == setting)
                out.emplace_back(f.data[2] << 8 | f.data[3], f.data[4] << 8 | f.data[5]);
        return out;
    }
    std::string dump() const
    {
        std::string out;
        for (const ScreenText& t : screen(kBoard)) out += "[" + t.text + "]";
        return out;
    }
    int backlight() const
    {
        const std::string level = read(kBoard, "/sys/class/backlight/backlight/brightness");
        return level.empty() ? -1 : std::stoi(level);
    }
    bool clock_near(long expected)
    {
        return wait_until(
            [&] {
                const long t = stopped_clock(read(kBoard, "/dev/rtc0"));
                return t >= expected && t < expected + kSecondsPerMinute;
            },
            WAIT_MS);
    }
};

TEST_F(SettingScreensTest, TimeAndDateSetByTouches)
{
    make_fryer();
    write(kBoard, "/dev/rtc0", "time=" + std::to_string(kClockStart) + "\n");
    start_peers();
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));

    // TIME: 14:25 shows as 02 PM (the 12-hour form is stored); 24HR shows
    // 14, AM 02 again, and saved it is 02:25 in the morning.
    request(kScreenDateTime, "SET TIME");
    tap_text("SET TIME", kPictureAboveCaption);
    ASSERT_TRUE(wait_screen(kBoard, "02")) << dump();
    tap_text("24HR");
    ASSERT_TRUE(wait_screen(kBoard, "14")) << dump();
    tap_text("AM");
    ASSERT_TRUE(wait_screen(kBoard, "02")) << dump();
    tap(kBoard, kTimeSaveX, kTimeSaveY);
    confirm_popup();
    EXPECT_TRUE(clock_near(kTwoTwentyFiveAm)) << read(kBoard, "/dev/rtc0");
    ASSERT_TRUE(wait_screen(kBoard, "SET DATE"));
    EXPECT_TRUE(wait_until([&] { return !changes(bus, 4).empty(); }, WAIT_MS));
    EXPECT_EQ(changes(bus, 4), (std::vector<std::pair<int, int>>{{2, 14}}));  // the hour
    EXPECT_TRUE(changes(bus, 3).empty());  // the 12-hour form was stored already
    EXPECT_TRUE(changes(bus, 5).empty());

    // DATE: the 15th of the month shown, saved.
    tap_text("SET DATE", kPictureAboveCaption);
    ASSERT_TRUE(wait_screen(kBoard, "JANUARY")) << dump();
    tap_text("15");
    tap(kBoard, kDateSaveX, kDateSaveY);
    confirm_popup();
    EXPECT_TRUE(clock_near(kFifteenthAt0225)) << read(kBoard, "/dev/rtc0");
    EXPECT_TRUE(wait_until([&] { return !changes(bus, 7).empty(); }, WAIT_MS));
    EXPECT_EQ(changes(bus, 7), (std::vector<std::pair<int, int>>{{15, 10}}));  // the day
    EXPECT_TRUE(changes(bus, 8).empty());

    // The status strip of the home screen shows the new date and time.
    request(kScreenHome, text_in(LANGUAGE_ENGLISH, TEXT_PUSH_TO_TURN_ON));
    EXPECT_TRUE(wait_screen(kBoard, "01-15-2024")) << dump();
    EXPECT_TRUE(wait_until([&] { return shows(kBoard, "02:25 AM") || shows(kBoard, "02:26 AM"); }, WAIT_MS));
}

TEST_F(SettingScreensTest, BrightnessReachesTheBacklightAndANewSecondaryLanguageTheLanguageKey)
{
    make_fryer();
    start_peers();
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_until([&] { return backlight() == 7; }, WAIT_MS));

    // BRIGHTNESS: 100 down to 80 lights the panel at level 6 at once; saved, it stays.
    request(kScreenBrightness, "100");
    tap(kBoard, kBrightnessMinusX, kBrightnessMinusY);
    ASSERT_TRUE(wait_screen(kBoard, "80"));
    EXPECT_TRUE(wait_until([&] { return backlight() == 6; }, WAIT_MS));
    tap(kBoard, kTimeSaveX, kTimeSaveY);
    confirm_popup();
    EXPECT_TRUE(wait_until([&] { return !changes(bus, 22).empty(); }, WAIT_MS));
    EXPECT_EQ(changes(bus, 22), (std::vector<std::pair<int, int>>{{80, 100}}));
    EXPECT_EQ(backlight(), 6);

    // LANGUAGE: FRANCAIS as the secondary language; the header's language key then shows it.
    request(kScreenLanguage, text_in(LANGUAGE_ENGLISH, kTextSecondary));
    tap_text(text_in(LANGUAGE_ENGLISH, kTextSecondary));
    tap_text("FRANCAIS");
    ASSERT_TRUE(wait_screen(kBoard, text_in(LANGUAGE_ENGLISH, kTextPrimary)));
    EXPECT_TRUE(wait_until([&] { return !changes(bus, 2).empty(); }, WAIT_MS));
    EXPECT_EQ(changes(bus, 2), (std::vector<std::pair<int, int>>{{1, 9}}));
    request(kScreenHome, text_in(LANGUAGE_ENGLISH, TEXT_PUSH_TO_TURN_ON));
    tap(kBoard, HEADER_LANGUAGE_X, HEADER_LANGUAGE_Y);
    EXPECT_TRUE(wait_screen(kBoard, text_in(1, TEXT_POWER_OFF)));
}

}  // namespace
}  // namespace system_test
