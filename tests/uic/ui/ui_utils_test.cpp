// UI utilities: temperature units, the vat configuration, the progress ring
// and the time-zone conversion (zone names from the gateway's table only,
// the process's zone never touched).

#include "ui_fixture.h"

#include "params/param_ids.h"
#include "platform/fryer_config.h"
#include "screens/settings/service/connectivity.h"
#include "ui/time_zone.h"
#include "ui/ui_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(TemperatureUnits, WholeDegreesBothWays)
{
    struct Case {
        std::int16_t in, out;
    };
    for (const Case c : {Case{212, 100}, Case{33, 1}, Case{32, 0}, Case{0, 0}, Case{350, 177}, Case{-40, 0}}) {
        EXPECT_EQ(UI_FahrenheitToCelsius(c.in), c.out) << c.in;
    }
    for (const Case c : {Case{100, 212}, Case{-40, -40}, Case{0, 32}, Case{177, 351}, Case{-1, 30}, Case{1, 34}}) {
        EXPECT_EQ(UI_CelsiusToFahrenheit(c.in), c.out) << c.in;
    }
}

class UiUtilsTest : public UiTest {};

TEST_F(UiUtilsTest, FullVatOnlyForLibrarySizeZero)
{
    set_param(VAT_LIB_SIZE, 0);
    EXPECT_EQ(UI_IsFullVat(), 1);
    set_param(VAT_LIB_SIZE, 1);
    EXPECT_EQ(UI_IsFullVat(), 0);
    set_param(VAT_LIB_SIZE, 2);
    EXPECT_EQ(UI_IsFullVat(), 0);
    EXPECT_TRUE(trace_.contains("Vat config failed, unknown value in VAT_LIB_SIZE"));
}

TEST_F(UiUtilsTest, TheRingTurnsWhiteSegmentBySegment)
{
    WM_SelectWindow(WM_HBKWIN);
    UI_SpinnerReset();
    UI_SpinnerDraw(400, 240, 0);
    // The first call lights every segment yellow; segment 0 points straight up.
    EXPECT_EQ(px(400, 240 - 65), idx(0x00FFFF));
    EXPECT_EQ(px(400, 240 + 65), idx(0x00FFFF));

    // Progress 50 draws segment 14, pointing straight down.
    UI_SpinnerDraw(400, 240, 50);
    EXPECT_EQ(px(400, 240 + 65), idx(GUI_WHITE));
    const int before = count(GUI_WHITE, 300, 140, 500, 340);
    UI_SpinnerDraw(400, 240, 50);
    EXPECT_EQ(count(GUI_WHITE, 300, 140, 500, 340), before) << "the same progress draws nothing new";
    UI_SpinnerDraw(400, 240, -30);  // out of range: nothing, no crash
}

// ---- time zones ---------------------------------------------------------------

class TimeZoneTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        root_.write(TIMEZONE_TABLE_PATH,
                    "# code\tcoordinates\tTZ\n"
                    "DE\t+5230+01322\tEurope/Berlin\n"
                    "US\t+404251-0740023\tAmerica/New_York\tEastern (most areas)\n"
                    "\n"
                    "AU\t-3352+15113\tAustralia/Sydney\n"
                    "IN\t+2232+08822\tAsia/Kolkata\n"
                    "XX\t+0000+00000\tEurope/Nowhere\n");
        // The zone files the fryer's root carries, taken from this machine's.
        for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Kolkata"})
            install_zone(name);
    }
    void install_zone(const char* name)
    {
        const std::string to = root_.host(std::string(TZ_ZONEINFO_DIR) + "/" + name);
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::filesystem::copy_file(std::string(TZ_ZONEINFO_DIR) + "/" + name, to,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void zone(const char* name)
    {
        root_.write(FRYER_CONF_PATH, std::string("TIMEZONE=") + name + "\n");
        readConfig();
    }
    static std::string utc_to_local(const char* text)
    {
        char buf[32];
        const char* r = TZ_UtcToLocal(text, buf, sizeof buf);
        return r != nullptr ? r : "(none)";
    }
    static std::string local_to_utc(const char* text)
    {
        char buf[32];
        const char* r = TZ_LocalToUtc(text, buf, sizeof buf);
        return r != nullptr ? r : "(none)";
    }
};

TEST_F(TimeZoneTest, ConvertsWithTheZonesRulesBothWays)
{
    zone("Europe/Berlin");
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 14:00:00");
    EXPECT_EQ(utc_to_local("2024-01-15 23:30:00"), "2024-01-16 00:30:00");
    EXPECT_EQ(local_to_utc("2024-07-01 14:00:00"), "2024-07-01 12:00:00");
    // Beyond the zone file's transitions its rule string decides.
    EXPECT_EQ(utc_to_local("2099-07-01 12:00:00"), "2099-07-01 14:00:00");
    EXPECT_EQ(utc_to_local("2099-12-01 12:00:00"), "2099-12-01 13:00:00");

    zone("America/New_York");
    EXPECT_EQ(utc_to_local("2024-03-10 06:59:59"), "2024-03-10 01:59:59");
    EXPECT_EQ(utc_to_local("2024-03-10 07:00:00"), "2024-03-10 03:00:00");
    // A skipped hour counts with the offset before the change; a repeated
    // hour takes its first occurrence.
    EXPECT_EQ(local_to_utc("2024-03-10 02:30:00"), "2024-03-10 07:30:00");
    EXPECT_EQ(local_to_utc("2024-11-03 01:30:00"), "2024-11-03 05:30:00");

    zone("Australia/Sydney");
    EXPECT_EQ(utc_to_local("2024-01-01 00:00:00"), "2024-01-01 11:00:00");
    EXPECT_EQ(utc_to_local("2024-07-01 00:00:00"), "2024-07-01 10:00:00");
}

TEST_F(TimeZoneTest, AgreesWithTheCLibraryOverTwoCenturies)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<long long> when(0, 4102444800LL);  // 1970 .. 2100
    for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Kolkata"}) {
        zone(name);
        const std::string file = std::string(TZ_ZONEINFO_DIR) + "/" + name;
        ::setenv("TZ", (":" + file).c_str(), 1);
        ::tzset();
        for (int i = 0; i < 400; ++i) {
            const std::time_t t = static_cast<std::time_t>(when(rng));
            std::tm utc{}, local{};
            gmtime_r(&t, &utc);
            localtime_r(&t, &local);
            char in[32], expected[32];
            std::strftime(in, sizeof in, "%Y-%m-%d %H:%M:%S", &utc);
            std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
            ASSERT_EQ(utc_to_local(in), expected) << name << " " << in;
        }
    }
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(TimeZoneTest, OnlyZonesOfTheTableAreUsed)
{
    EXPECT_EQ(gConnectivity_IsValidTimezone("America/New_York"), 1);
    EXPECT_EQ(gConnectivity_IsValidTimezone("Eastern"), 0) << "only the zone-name column counts";
    EXPECT_EQ(gConnectivity_IsValidTimezone("DE"), 0);
    // A zone that cannot be used converts as UTC, traced once: the clock
    // still reads.
    zone("Europe/Nowhere");  // in the table, no zone file
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 12:00:00");
    EXPECT_EQ(local_to_utc("2024-07-01 12:00:00"), "2024-07-01 12:00:00");
    EXPECT_EQ(trace_.count("time zone Europe/Nowhere has no zone file or a damaged one: the clock runs in UTC"), 1);
    zone("Europe/Paris");  // a real zone, not in the table
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 12:00:00");
    EXPECT_TRUE(trace_.contains("Europe/Paris is not in the time-zone table"));
    zone("../../../etc/passwd");
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 12:00:00");
    // A zone of the table whose file the root lacks (this machine has it).
    zone("Europe/Berlin");
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 14:00:00");
    root_.remove(std::string(TZ_ZONEINFO_DIR) + "/Europe/Berlin");
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 12:00:00");
    install_zone("Europe/Berlin");
    root_.write(TIMEZONE_TABLE_PATH, "");
    zone("Europe/Berlin");
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 12:00:00") << "no table, no zone";
    // Without a zone the texts are UTC already.
    zone("");
    EXPECT_EQ(local_to_utc("2024-07-01 12:00:00"), "2024-07-01 12:00:00");
}

TEST_F(TimeZoneTest, RefusesShortBuffersAndBadTexts)
{
    zone("Europe/Berlin");
    char buf[32];
    EXPECT_EQ(TZ_Convert("2024-07-01 12:00:00", buf, 19, TZ_UTC_TO_LOCAL), nullptr);
    EXPECT_NE(TZ_Convert("2024-07-01 12:00:00", buf, 20, TZ_UTC_TO_LOCAL), nullptr);
    EXPECT_EQ(TZ_Convert(nullptr, buf, sizeof buf, TZ_UTC_TO_LOCAL), nullptr);
    EXPECT_EQ(TZ_Convert("2024-07-01 12:00:00", nullptr, 32, TZ_UTC_TO_LOCAL), nullptr);
    EXPECT_EQ(utc_to_local("yesterday"), "(none)");
    EXPECT_EQ(utc_to_local("2024-13-01 12:00:00"), "(none)");

    // A damaged zone file is refused: UTC.
    root_.write("/zones/Europe/Berlin", "TZif2 short");
    ::setenv("TZDIR", root_.host("/zones").c_str(), 1);
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 12:00:00");
    root_.write("/zones/Europe/Berlin", "");
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 12:00:00");
    ::unsetenv("TZDIR");
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 14:00:00");
}

// The header of a zone file block: version, then the six counts.
std::vector<std::uint8_t> zone_header(char version, std::uint32_t isut, std::uint32_t isstd, std::uint32_t leap,
                                      std::uint32_t time, std::uint32_t type, std::uint32_t chars)
{
    std::vector<std::uint8_t> out{'T', 'Z', 'i', 'f', static_cast<std::uint8_t>(version)};
    out.resize(20, 0);
    for (std::uint32_t v : {isut, isstd, leap, time, type, chars}) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return out;
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& more) { to.insert(to.end(), more.begin(), more.end()); }

TEST_F(TimeZoneTest, RefusesCountsWhoseSizeWrapsOnTheBoard)
{
    // Counts near 2^32 add up to a small size in a 32-bit size_t: the file
    // is refused, never read past its end nor adopted.
    constexpr std::uint32_t kHalf = 0x80000000u;
    const std::vector<std::uint8_t> one_type = {0, 0, 0x1C, 0x20, 0, 0};  // UTC+2, standard time

    // The 64-bit block claims 2000 transitions it does not hold.
    std::vector<std::uint8_t> past_end = zone_header('2', 0, 0, 0, 0, 1, 60000);
    past_end.resize(past_end.size() + 6 + 60000, 0);
    append(past_end, zone_header('2', kHalf - 2000 * 9 - 6, kHalf, 0, 2000, 1, 0));

    // The 32-bit block's size wraps to one type, so a second header right
    // after it would be taken for the 64-bit block.
    std::vector<std::uint8_t> misplaced = zone_header('2', kHalf, kHalf, 0, 0, 1, 0);
    append(misplaced, one_type);
    append(misplaced, zone_header('2', 0, 0, 0, 0, 1, 4));
    append(misplaced, one_type);
    append(misplaced, {'E', 'E', 'T', 0, '\n', 'E', 'E', 'T', '-', '2', '\n'});

    // The leap records alone wrap: 12 bytes each.
    std::vector<std::uint8_t> leaps = zone_header('2', 0, 0, 0, 0, 1, 0);
    append(leaps, one_type);
    append(leaps, zone_header('2', 0, 0, 0x2AAAAAABu, 0, 1, 4));
    append(leaps, one_type);
    append(leaps, {'E', 'E', 'T', 0, '\n', 'E', 'E', 'T', '-', '2', '\n'});

    const struct {
        const char* what;
        const std::vector<std::uint8_t>& file;
    } cases[] = {{"past the end", past_end}, {"misplaced block", misplaced}, {"leap records", leaps}};

    ::setenv("TZDIR", root_.host("/zones").c_str(), 1);
    zone("Europe/Berlin");
    // The same file with honest counts is a sound zone.
    std::vector<std::uint8_t> sound = zone_header('2', 0, 0, 0, 0, 1, 0);
    append(sound, one_type);
    append(sound, zone_header('2', 0, 0, 0, 0, 1, 4));
    append(sound, one_type);
    append(sound, {'E', 'E', 'T', 0, '\n', 'E', 'E', 'T', '-', '2', '\n'});
    root_.write_bytes("/zones/Europe/Berlin", sound);
    EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 14:00:00");
    for (const auto& c : cases) {
        root_.write_bytes("/zones/Europe/Berlin", c.file);
        EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 12:00:00") << c.what;
    }
    EXPECT_TRUE(trace_.contains("time zone Europe/Berlin has no zone file or a damaged one"));
    ::unsetenv("TZDIR");
}

TEST_F(TimeZoneTest, TheProcessZoneIsNeverTouched)
{
    ::unsetenv("TZ");
    ::tzset();
    zone("Europe/Berlin");
    std::thread other([] {
        for (int i = 0; i < 200; ++i) {
            char buf[32];
            TZ_UtcToLocal("2024-07-01 12:00:00", buf, sizeof buf);
        }
    });
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(utc_to_local("2024-07-01 12:00:00"), "2024-07-01 14:00:00");
        EXPECT_EQ(std::getenv("TZ"), nullptr);
    }
    other.join();
    TZ_SetEnabled(1);
    EXPECT_EQ(TZ_IsEnabled(), 1);
    TZ_SetEnabled(0);
}

}  // namespace
