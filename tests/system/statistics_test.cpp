// The statistics from the crew's side: a cook found through the header's ?
// key in the daily and filter statistics and as the last load, the days
// moving on with the clock, and FILTER RESET kept behind its passcode.
#include "params/daily_stats.h"
#include "platform/byte_order.h"
#include "system_fixture.h"

#include <chrono>
#include <csignal>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 60.0;
constexpr std::uint16_t kCookSeconds = 5;
constexpr std::uint16_t kSetPoint = 350;
constexpr std::int64_t kDay = 24 * 60 * 60;
// The clock object's trace line when it moved the days to its date.
constexpr const char* kDayChanged = "autoUpgradeState Day Reset";

// The clock stand-in's offset that puts the fryer at 10:00 on 29 February
// 2028, a Tuesday of a leap year.
std::int64_t leap_day_offset()
{
    using namespace std::chrono;
    const sys_seconds leap_day = sys_days{year{2028} / February / 29} + hours{10};
    return (leap_day - floor<seconds>(system_clock::now())).count();
}

class StatisticsTest : public SystemTest {
protected:
    std::size_t day_changes() const
    {
        const std::string trace = read(kBoard, "/trace.txt");
        std::size_t n = 0;
        for (std::size_t at = trace.find(kDayChanged); at != std::string::npos; at = trace.find(kDayChanged, at + 1))
            ++n;
        return n;
    }

    // Taps a text until the screen shows another.
    bool tap_text(const std::string& on, const std::string& text)
    {
        int x = 0;
        int y = 0;
        return centre_of(kBoard, on, x, y) && tap_for(kBoard, x, y, text);
    }
    // The text beside a row's label, or below a column's caption.
    std::string value_of(const std::string& label, bool below = false) const
    {
        const std::vector<ScreenText> texts = screen(kBoard);
        for (const ScreenText& l : texts) {
            if (l.text != label)
                continue;
            const int mx = (l.x0 + l.x1) / 2;
            const int my = (l.y0 + l.y1) / 2;
            for (const ScreenText& v : texts) {
                const bool beside = v.x0 > l.x1 && v.y0 <= my && my <= v.y1;
                const bool under = v.y0 > l.y1 && v.x0 <= mx && mx <= v.x1;
                if (below ? under : beside)
                    return v.text;
            }
        }
        return "(none)";
    }
    // FILTER STATISTICS of a day (DAY 1 today), from the hub: its date and cooks.
    void expect_filter_day(const std::string& day, const std::string& date, const std::string& cooks)
    {
        ASSERT_TRUE(tap_information(kBoard, "FILTER", day));
        ASSERT_TRUE(tap_text(day, "DAY AND DATE"));
        EXPECT_EQ(value_of("DAY AND DATE"), date) << day;
        EXPECT_EQ(value_of("DAILY NUMBER OF COOKS"), cooks) << day;
    }
};

TEST_F(StatisticsTest, ACookShowsInTheStatisticsTheDaysMoveWithTheClockAndFilterResetWantsItsPasscode)
{
    make_fryer({kBoard}, kTimeScale);
    program_lane_product(kBoard, "FRIES", kCookSeconds, kSetPoint);
    const std::int64_t offset = leap_day_offset();
    set_clock_offset(kBoard, offset);
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, "FRIES", START_MS));
    ASSERT_TRUE(tap_lane_until_cooking(kBoard, "FRIES"));
    // Done: the lane asks for the basket to be taken out, and a tap says it was.
    ASSERT_TRUE(wait_screen(kBoard, "REMOVE"));
    int x = 0;
    int y = 0;
    // The prompt blinks: found on a look that has it.
    ASSERT_TRUE(wait_until([&] { return centre_of(kBoard, "REMOVE", x, y); }, WAIT_MS));
    tap(kBoard, x, y);

    ASSERT_TRUE(open_information(kBoard, "ALL RECIPES"));
    ASSERT_TRUE(tap_information(kBoard, "DAILY STATS", "TUESDAY"));
    ASSERT_TRUE(tap_text("TUESDAY", "TUESDAY STATS"));
    EXPECT_EQ(value_of("COOKS", true), "1");
    ASSERT_TRUE(open_information(kBoard, "TUESDAY STATS"));
    expect_filter_day("DAY 1", "TUESDAY 02-29-2028", "1");
    ASSERT_TRUE(open_information(kBoard, "DAY AND DATE"));
    ASSERT_TRUE(tap_for(kBoard, NEXT_PAGE_X, NEXT_PAGE_Y, "USAGE"));
    ASSERT_TRUE(tap_for(kBoard, NEXT_PAGE_X, NEXT_PAGE_Y, "LAST LOAD"));
    ASSERT_TRUE(tap_information(kBoard, "LAST LOAD", "LAST COOKED PRODUCT"));
    EXPECT_EQ(value_of("LAST COOKED PRODUCT"), "FRIES");
    EXPECT_EQ(value_of("LAST LOAD START TIME").substr(0, 10), "02-29-2028");
    EXPECT_EQ(value_of("LAST LOAD PROGRAM TIME"), "00:05");

    // The next morning, once the clock has taken its date: today is a new
    // day without cooks, and the cook is a day back.
    ASSERT_EQ(terminate(kBoard), SIGTERM);
    const std::size_t changes = day_changes();
    set_clock_offset(kBoard, offset + kDay);
    restart(kBoard);
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_until([&] { return day_changes() > changes; }, WAIT_MS));
    ASSERT_TRUE(open_information(kBoard, text_in(LANGUAGE_ENGLISH, TEXT_POWER_OFF)));
    expect_filter_day("DAY 1", "WEDNESDAY 03-01-2028", "0");
    ASSERT_TRUE(open_information(kBoard, "DAY AND DATE"));
    expect_filter_day("DAY 2", "TUESDAY 02-29-2028", "1");

    // FILTER RESET asks for its passcode first: without one no confirmation
    // opens and the days stay (the full vat's cooks of yesterday).
    ASSERT_TRUE(open_information(kBoard, "DAY AND DATE"));
    constexpr int kConfirmMs = 3000;
    ASSERT_TRUE(centre_of(kBoard, "FILTER\\nRESET", x, y));
    tap(kBoard, x, y - INFORMATION_PICTURE_ABOVE_CAPTION);
    EXPECT_FALSE(wait_until([&] { return shows(kBoard, "CONFIRM ?"); }, kConfirmMs));
    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    const DailyFilterDays days = NVM_dailyFilterStatsRead();
    EXPECT_EQ(get_le16(&days[1][DAILY_FILTER_COOKS_OFFSET + 2]), 1U);
}

}  // namespace
}  // namespace system_test
