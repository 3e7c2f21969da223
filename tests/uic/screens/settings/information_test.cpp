// The information hub and the screens hanging off it: each hub action on
// press and release, the padlock purposes and FILTER RESET, LAST LOAD, LIFE
// and USAGE values, the shared time texts, energy (gas prefixes), oil
// statistics (days since disposal, history, dragout), rotate shortening,
// oil dragout's keypad entries and the report card's boxes.

#include "stats_fixture.h"

#include "can/can_signals.h"
#include "params/daily_stats.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/install_root.h"
#include "screens/settings/information/energy_stats.h"
#include "screens/settings/information/filter_stats.h"
#include "screens/settings/information/fresh_oil.h"
#include "screens/settings/information/information.h"
#include "screens/settings/information/oil_stats.h"
#include "screens/settings/information/report_card.h"
#include "screens/settings/information/stats_screen.h"
#include "screens/settings/widgets/time_of_day.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Information = StatsTest;

// Puts raw values into the parameters and compares the texts, colours and screen changes that the
// information screens make of them. Many value texts are asked for directly by row and column,
// without opening a screen; the other tests tap through the screens and look for drawn text.
// Column 0 is the left vat and column 1 the right or only one. Page numbers and the passcode
// purpose outlive a screen, so loops go back to SCREEN_HOME and reset them before opening the next
// one. Parameters set for one case stay in force for the following cases of the same test.
void set_bytes(ParamId id, std::initializer_list<std::uint8_t> bytes)
{
    // NVM_paramSet gets a pointer and no length, so the bytes are placed in a zero-filled buffer
    // with room to spare for the longer parameters. The list passed in must not exceed 32 bytes.
    std::array<std::uint8_t, 32> b{};
    std::copy(bytes.begin(), bytes.end(), b.begin());
    NVM_paramSet(id, b.data());
}

TEST_F(Information, EachHubActionRunsOnPressAndOnRelease)
{
    // page is the number of page turns needed to reach the button. purpose is the passcode purpose
    // the button must request, or -1 for a button that opens its screen without a code.
    struct Case {
        int page;
        int id;
        ScreenId opens;
        std::int8_t purpose;  // -1: none
    };
    for (const Case& c : {Case{0, 3141, SCREEN_DAILY_STATISTICS, -1}, Case{0, 2648, SCREEN_OIL_STATISTICS, -1},
                          Case{0, 2653, SCREEN_FILTER_STATISTICS_DAY, -1}, Case{0, 2981, SCREEN_REPORT_CARD, -1},
                          Case{0, 2985, SCREEN_TPM_STATISTICS, -1}, Case{0, 3119, SCREEN_RESET_CONFIRM, 79},
                          Case{1, 2868, SCREEN_FRESH_OIL, -1}, Case{1, 2657, SCREEN_SOFTWARE_VERSION_INIT, -1},
                          Case{1, 2649, SCREEN_USAGE_COUNTER, -1}, Case{1, 2654, SCREEN_RECOVERY_STATISTICS, -1},
                          Case{1, 2869, SCREEN_USAGE_RESET_DONE, 45}, Case{1, 2655, SCREEN_USAGE_RESET_DONE, 5},
                          Case{2, 2651, SCREEN_LIFE_STATISTICS, -1}, Case{2, 2650, SCREEN_LAST_LOAD, -1}}) {
        // Going home first makes the hub open afresh for each case, and the page is reset before
        // go() so that the page turns below are counted from page 0.
        UI_SwitchScreen(SCREEN_HOME);
        exec();
        gInfo_ResetPage();
        go(SCREEN_INFORMATION);
        for (int p = 0; p < c.page; ++p) tap_id(2119);
        ASSERT_EQ(gInfo_Page(), static_cast<std::size_t>(c.page));
        // The page states the actions put back, set away from their start.
        gOilStats_Init();
        // With 1 as its second argument the call stores the purpose, with 0 it returns the stored
        // one. Storing 0 here makes sure the value read after the press came from the press.
        UI_PasscodeRequest(0, 1);
        press_id(c.id);
        if (c.purpose >= 0) {
            EXPECT_EQ(UI_PasscodeRequest(0, 0), c.purpose) << c.id << " on press";
            // Cleared again between press and release, so the release has to request the purpose
            // on its own for the next check to pass.
            UI_PasscodeRequest(0, 1);
        }
        release_id(c.id);
        if (c.purpose >= 0) {
            EXPECT_EQ(UI_PasscodeRequest(0, 0), c.purpose) << c.id << " again on release";
            EXPECT_EQ(UI_IsKeypadActive(), 1) << "the padlock opens the keypad";
            // The keypad accepts the code: it closes and goes on.
            UI_KeyboardClose();
            // No code is typed. The test closes the keyboard and sends the screen the event that
            // reports a finished overlay, and the screen then goes on to its target.
            UiEvent done{UI_EVT_OVERLAY_DONE, 0, 0, 0, main_window()};
            UI_DispatchScreenEvent(UI_EVENT_SIZE, &done);
            exec();
        }
        EXPECT_EQ(UI_GetCurrentScreen(), c.opens) << c.id;
        EXPECT_EQ(gInfo_Page(), 0u) << "leaving by a button: page 1 next time";
    }
}

TEST_F(Information, TheGatewayRequestGoesOnThePressOnlyAndThePageActionsOnBoth)
{
    gInfo_ResetPage();
    go(SCREEN_INFORMATION);
    tap_id(2119);
    trace_.clear();
    press_id(2657);
    EXPECT_EQ(trace_.count("CAN_Send_Gateway_Data_Request"), 0) << "no CAN here: the send is traced";
    // The last-load page goes back to 1 on the press and again on the release.
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    // Moves the last-load screen to its second page first; without that, the 0 expected after the
    // press would prove nothing.
    go(SCREEN_LAST_LOAD);
    tap_id(2119);
    ASSERT_EQ(gLastLoad_Page(), 1u);
    gInfo_ResetPage();
    go(SCREEN_INFORMATION);
    // The button 2650 is on the hub's third page, hence two page turns.
    tap_id(2119);
    tap_id(2119);
    press_id(2650);
    EXPECT_EQ(gLastLoad_Page(), 0u) << "on the press";
    release_id(2650);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_LAST_LOAD);
}

TEST_F(Information, FilterResetEmptiesTheSevenDaysOnlyForItsPurpose)
{
    // Each day is a parameter of its own, counted up from DAILY_FILTER_STATS_TODAY. Values in two
    // different days show whether a reset reaches beyond today.
    DailyFilterDays days{};
    days[0][0] = 3;
    days[0][8] = 10;
    days[3][6] = 9;
    for (std::size_t i = 0; i < days.size(); ++i) NVM_paramSet(static_cast<ParamId>(DAILY_FILTER_STATS_TODAY + i), days[i].data());
    set_param(292, 77);  // cooks since the last disposal stay
    // Purpose 45 belongs to another reset. The screen then shows a different title, and confirming
    // with 3120 must leave the filter days as they are.
    UI_PasscodeRequest(45, 1);
    go(SCREEN_RESET_CONFIRM);
    EXPECT_TRUE(drawn("INFORMATION: GENERAL"));
    tap_id(3120);
    EXPECT_EQ(NVM_dailyFilterStatsRead(), days) << "another purpose clears nothing";
    UI_PasscodeRequest(79, 1);
    go(SCREEN_RESET_CONFIRM);
    EXPECT_TRUE(drawn("FILTER RESET") && drawn("CONFIRM ?"));
    picture("reset_confirm");
    // 3121 declines: back to the hub with nothing changed. The purpose 79 is not requested again
    // before the next visit, so it has to survive this answer for the second visit to clear the
    // days.
    tap_id(3121);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_INFORMATION);
    EXPECT_EQ(NVM_dailyFilterStatsRead(), days);
    go(SCREEN_RESET_CONFIRM);
    tap_id(3120);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_USAGE_RESET_DONE);
    EXPECT_EQ(NVM_dailyFilterStatsRead(), DailyFilterDays{});
    EXPECT_EQ(NVM_paramGetValue(292), 77u);
}

TEST_F(Information, LastLoadRows)
{
    // A split fryer, so that both columns hold values of their own.
    fryer(true);
    set_param(TEMPERATURE_MODE, 1);
    set_param(315, 40);  // no such product
    set_param(316, 0);
    // The bytes run second, minute, hour, day, month, year: 13:03:05 on 9 March 2026. The seventh
    // byte does not appear in the text.
    set_bytes(318, {5, 3, 13, 9, 3, 26, 2});
    set_param(320, 605);
    set_param(322, 65);
    set_param(324, 350);
    set_param(326, 330);
    // This is parameter 330. The share of heating time is 30 / 605 = 4.96 %. On the left, 30 s in
    // a 20 s cook would be 150 % and is held at 100.00.
    set_param(320 + 10, 30);  // heat on 30 s of a 605-s cook
    set_param(329, 30);
    set_param(319, 20);
    EXPECT_EQ(std::string(gLastLoad_ValueText(1, 0)), "---");
    EXPECT_EQ(std::string(gLastLoad_ValueText(2, 1)), "09-03-2026 13:03:05 ");
    set_param(TIME_FORMAT, 1);
    EXPECT_EQ(std::string(gLastLoad_ValueText(2, 1)), "09-03-2026 01:03:05 PM");
    EXPECT_EQ(std::string(gLastLoad_ValueText(3, 1)), "10:05");
    EXPECT_EQ(std::string(gLastLoad_ValueText(4, 1)), "01:05");
    // The average of 350 and 330. Asking for the text also stores the result in parameter 328, so
    // the check of that parameter has to come after this call.
    EXPECT_EQ(std::string(gLastLoad_ValueText(7, 1)), "340°F");
    EXPECT_EQ(NVM_paramGetValue(328), 340u) << "the average is stored";
    EXPECT_EQ(std::string(gLastLoad_ValueText(8, 0)), "100.00") << "30 s of heat in a 20-s cook";
    EXPECT_EQ(std::string(gLastLoad_ValueText(8, 1)), "4.96");
    // A cook time of zero gives 0.00 and must not lead to a division by it.
    set_param(319, 0);
    EXPECT_EQ(std::string(gLastLoad_ValueText(8, 0)), "0.00");
    // A date format the row does not know empties the whole text, the time included.
    set_param(DATE_FORMAT, 5);
    EXPECT_EQ(std::string(gLastLoad_ValueText(2, 1)), "");
}

TEST_F(Information, LifeAndUsageRows)
{
    set_param(278, 605);
    set_param(279, 65);
    EXPECT_EQ(std::string(gLifeStats_ValueText(7, 0)), "10:05");
    EXPECT_EQ(std::string(gLifeStats_ValueText(7, 1)), "01:05");
    // Read before any date is stored: unset dates appear as dashes, and the usage row has dashes
    // for the time as well.
    EXPECT_EQ(std::string(gLifeStats_ValueText(1, 1)), "- - - - - - - -");
    EXPECT_EQ(std::string(gUsage_ValueText(1, 1)), "- -:- -:- - - -");
    set_bytes(Commission_Date, {4, 2, 25});
    set_bytes(433, {0, 30, 0, 1, 3, 26, 1});
    set_param(TIME_FORMAT, 1);
    EXPECT_EQ(std::string(gLifeStats_ValueText(1, 1)), "04-02-2025");
    EXPECT_EQ(std::string(gUsage_ValueText(1, 1)), "01-03-2026 12:30 AM") << "00:30 in 12-hour mode";
    // 600 is shown as 10, that is, divided by 60.
    set_param(312, 600);
    EXPECT_EQ(std::string(gLifeStats_ValueText(4, 1)), "10");
}

TEST_F(Information, TheTimeOfDayText)
{
    struct Case {
        std::uint32_t format;
        unsigned h, m, s;
        bool seconds;
        const char* text;
    };
    // Covers midnight and noon, which both read 12 on the 12-hour clock, and the minute before
    // noon. Format 0 is the 24-hour clock and keeps a trailing space where AM or PM would stand;
    // the unknown format 7 acts like the 12-hour one.
    for (const Case& c : {Case{1, 0, 30, 0, false, "12:30 AM"}, Case{1, 13, 5, 0, false, "01:05 PM"},
                          Case{1, 12, 0, 9, true, "12:00:09 PM"}, Case{1, 11, 59, 59, true, "11:59:59 AM"},
                          Case{0, 0, 30, 0, false, "00:30 "}, Case{0, 23, 7, 3, true, "23:07:03 "},
                          Case{7, 1, 2, 3, true, "01:02:03 AM"}}) {
        set_param(TIME_FORMAT, c.format);
        // The time is packed with seconds in the low byte, minutes above them and hours above
        // those: 13:05:00 is 0x0D0500.
        EXPECT_STREQ(gInfo_FormatTimeOfDay(c.s | c.m << 8 | c.h << 16, c.seconds ? 1 : 0), c.text);
    }
    EXPECT_STREQ(gInfo_FormatMinSec(605), "10:05");
    EXPECT_STREQ(gInfo_FormatMinSec(65), "01:05");
}

TEST_F(Information, TheBspVersionIsTheFirstLineCut)
{
    struct Case {
        const char* content;  // nullptr: no file
        const char* text;
    };
    std::filesystem::create_directories(root_path("/etc"));
    // The text ends at the first line break, with a carriage return dropped too, and holds at most
    // 14 characters: "V2025.11-rc3-abcdef" is cut after the "a", while a text of exactly 14 stays
    // whole. A missing or empty file gives an empty text.
    for (const Case& c : {Case{nullptr, ""}, Case{"", ""}, Case{"1.4.2\nsecond\n", "1.4.2"}, Case{"1.4.2", "1.4.2"},
                          Case{"V2025.11-rc3-abcdef\n", "V2025.11-rc3-a"}, Case{"12345678901234", "12345678901234"},
                          Case{"bsp 7\r\n", "bsp 7"}}) {
        // Removes the previous case's file, so that the nullptr case really runs without one.
        std::filesystem::remove(root_path("/etc/version"));
        // The stream is a temporary and closes at the end of the statement, so the content is on
        // disk before the version is read.
        if (c.content != nullptr) std::ofstream(root_path("/etc/version")) << c.content;
        EXPECT_STREQ(gInfo_ReadBspVersion(), c.text) << (c.content ? c.content : "(none)");
    }
}

TEST_F(Information, GasPrefixesOnEachSideOfEachBoundary)
{
    struct Case {
        std::uint64_t count;
        const char* text;
    };
    // The count is divided as an integer and the rest dropped, so 2500000 reads 2.00000M in spite
    // of the five decimals. The largest count gives 18446744073, which prints as 18446743552
    // because single-precision values are 2048 apart at that size.
    for (const Case& c : {Case{0, "0.00000K BTU"}, Case{999, "0.00000K BTU"}, Case{1000, "1.00000K BTU"},
                          Case{999999, "999.00000K BTU"}, Case{1000000, "1.00000M BTU"},
                          Case{2500000, "2.00000M BTU"}, Case{999999999, "999.00000M BTU"},
                          Case{1000000000, "1.00000G BTU"}, Case{18446744073709551615ULL, "18446743552.00000G BTU"}}) {
        EXPECT_STREQ(gEnergyStats_GasText(c.count), c.text) << c.count;
    }
    std::array<std::uint8_t, 8> v{};
    // The counter is eight bytes with the low word first. A 1 in the high word is 4294967296,
    // which reads 4 G; reading the low word alone would give 0.
    put_le32(v.data(), 0x00000000);
    put_le32(v.data() + 4, 1);  // 2^32
    NVM_paramSet(355, v.data());
    EXPECT_STREQ(gEnergyStats_ValueText(5, 1), "4.00000G BTU");
    set_param(ENERGY_TYPE, 1);
    EXPECT_STREQ(gEnergyStats_ValueText(5, 1), "---") << "no electric unit";
}

TEST_F(Information, DaysSinceADisposalAcrossFebruary)
{
    struct Case {
        std::array<std::uint8_t, 3> disposed;
        std::array<std::uint8_t, 3> today;
        std::uint16_t days;
        const char* life;
    };
    // From 28 February to 1 March is two days in the leap year 2024 and one in 2025. Two full
    // years from January 2024 are 366 + 365 = 731, and 15 January to 10 March 2024 is 16 + 29 + 10
    // = 55. The last case has a disposal one day in the future, which shows dashes.
    for (const Case& c : {Case{{28, 2, 24}, {1, 3, 24}, 2, "2 DAYS"}, Case{{28, 2, 25}, {1, 3, 25}, 1, "1 DAYS"},
                          Case{{10, 3, 26}, {10, 3, 26}, 0, "0 DAYS"}, Case{{31, 12, 25}, {1, 1, 26}, 1, "1 DAYS"},
                          Case{{1, 1, 24}, {1, 1, 26}, 731, "731 DAYS"}, Case{{15, 1, 24}, {10, 3, 24}, 55, "55 DAYS"},
                          Case{{11, 3, 26}, {10, 3, 26}, 0, "- - - - - - - -"}}) {
        set_bytes(291, {c.disposed[0], c.disposed[1], c.disposed[2]});
        set_clock(c.today[0], c.today[1], c.today[2]);
        // For the future date just the text is compared; the 0 in that row's days is not checked.
        if (c.life[0] != '-') {
            EXPECT_EQ(gOilStats_DaysSinceDispose(1), c.days) << int(c.disposed[0]);
        }
        EXPECT_STREQ(gOilStats_ValueText(5, 1), c.life) << int(c.disposed[0]) << "-" << int(c.disposed[1]);
    }
}

TEST_F(Information, HistoryAverageDragoutAndTheBypassRow)
{
    std::array<std::uint8_t, 8> h{};
    // The four 16-bit values alternate between the vats. The right vat's are the second and
    // fourth, (120 + 90) / 2 = 105, and the left vat's stay 0.
    put_le16(&h[2], 120);
    put_le16(&h[6], 90);
    NVM_paramSet(299, h.data());
    EXPECT_STREQ(gOilStats_ValueText(6, 1), "105");
    EXPECT_STREQ(gOilStats_ValueText(6, 0), "0");
    EXPECT_STREQ(gOilStats_ValueText(7, 0), "---") << "no left-vat bypass counter";
    // The weight is flow times adjustment times seconds, divided by 6000000: 1500 * 100 * 3600 /
    // 6000000 = 90.
    set_param(OIL_DRAGOUT_FLOW, 1500);
    set_param(OIL_DRAGOUT_FLOW_ADJUST, 100);
    EXPECT_STREQ(gOilStats_DragoutText(3600), "90.000 lbs");
    // The largest stored values: 65535 x 65535 x 2^32 - 1 seconds.
    set_param(OIL_DRAGOUT_FLOW, 65535);
    set_param(OIL_DRAGOUT_FLOW_ADJUST, 65535);
    const double expected = 65535.0 * 65535.0 * 4294967295.0 / 6000000.0;
    // The product before the division is just under 2^64, far beyond 32 bits. The tolerance is
    // relative, because the result is rounded to single precision.
    EXPECT_NEAR(std::stod(gOilStats_DragoutText(0xFFFFFFFFu)), expected, expected * 1e-6);
    // Shown in single precision: 61845641.64 prints as 61845640.
    EXPECT_STREQ(gOilStats_DragoutText(86400), "61845640.000 lbs");
}

TEST_F(Information, DragoutKeypadEntries)
{
    struct Case {
        std::int32_t purpose;
        std::int32_t value;
        const char* entry;
        int stored;
    };
    set_param(OIL_DRAGOUT_FLOW, 2211);
    set_param(OIL_DRAGOUT_FLOW_ADJUST, 100);
    // The limits are 100 to 4000 for purpose 52 and 10 to 200 for purpose 53, each tried on the
    // limit and, but for two, just outside it. The typed text counts as well as the number: with a
    // value of 1500, "INVALID", an empty text and "01500" are refused. For purpose 53 "00200" is
    // accepted. Purpose 54 belongs to neither setting.
    for (const Case& c : {Case{52, 4001, "4001", 0}, Case{52, 99, "99", 0}, Case{53, 201, "201", 0},
                          Case{53, 9, "9", 0}, Case{52, 1500, "INVALID", 0}, Case{52, 1500, "", 0},
                          Case{52, 1500, "01500", 0}, Case{54, 1500, "1500", 0}, Case{52, 100, "100", 1},
                          Case{52, 4000, "4000", 1}, Case{53, 10, "10", 1}, Case{53, 200, "00200", 1}}) {
        trace_.clear();
        EXPECT_EQ(gOilDragout_SetFromKeypad(c.purpose, c.value, c.entry), c.stored) << c.purpose << " " << c.entry;
        // An accepted entry must show the send in the trace, which was cleared for this case. For
        // a refused entry the comparison holds either way.
        EXPECT_EQ(trace_.contains("CAN_Send_ODFlowRate_AIFDelayTimer") || c.stored == 0, true);
        if (c.stored == 1) {
            EXPECT_EQ(NVM_paramGetValue(c.purpose == 52 ? OIL_DRAGOUT_FLOW : OIL_DRAGOUT_FLOW_ADJUST),
                      static_cast<std::uint32_t>(c.value));
        }
    }
    EXPECT_EQ(NVM_paramGetValue(OIL_DRAGOUT_FLOW), 4000u);
    go(SCREEN_OIL_DRAGOUT);
    // The last accepted entries, 4000 and 200, are drawn divided by 1000 and by 100.
    EXPECT_TRUE(drawn("4.000") && drawn("2.00"));
    tap(400, 165);
    exec();
    EXPECT_EQ(UI_PasscodeRequest(0, 0), 52);
    EXPECT_EQ(UI_IsKeypadActive(), 1);
    // Closes the keyboard and clears the active flag, so that the second field is tapped in the
    // same state as the first.
    UI_KeyboardClose();
    UI_ClearKeypadActive();
    tap(400, 235);
    exec();
    EXPECT_EQ(UI_PasscodeRequest(0, 0), 53);
    UI_KeyboardClose();
    UI_ClearKeypadActive();
    picture("oil_dragout");
}

TEST_F(Information, RotateShorteningFollowsTheSetting)
{
    set_param(ROTATE_SHORTENING, 1);
    go(SCREEN_ROTATE_SHORTENING);
    // The two rectangles lie over the ENABLE and DISABLE buttons. Counting green pixels in both
    // shows which one is marked.
    EXPECT_GT(count(0x009600, 110, 170, 370, 280), 1000) << "ENABLE green";
    EXPECT_EQ(count(0x009600, 430, 170, 690, 280), 0);
    picture("rotate_shortening");
    tap_id(3171);
    EXPECT_EQ(NVM_paramGetValue(ROTATE_SHORTENING), 0u);
    EXPECT_GT(count(0x009600, 430, 170, 690, 280), 1000) << "DISABLE green";
}

TEST_F(Information, ReportCardBoxesOnEachSideOfTheirThresholds)
{
    struct Case {
        std::uint8_t type, filter, util, oil, oqs;
        std::uint32_t box;
        std::uint32_t colour;
        const char* title;
        const char* value;
    };
    // Colours have blue in the high byte and red in the low one, so 0x261FCE is mostly red, with
    // 0xCE in its last byte.
    constexpr std::uint32_t red = 0x261FCE, green = 0x58A716, grey = 0xC3C3C3;
    // Filtering turns green at 85 and utilization at 65. On report type 2 utilization moves up to
    // box 3 and is already green at 64, where the title still goes with NOT OPTIMIZED; 59 is red
    // there.
    for (const Case& c : {
             Case{0, 84, 0, 0, 0, 1, red, "FILTERING WHEN PROMPTED", "84%"},
             Case{0, 85, 0, 0, 0, 1, green, "FILTERING WHEN PROMPTED", "85%"},
             Case{0, 0, 0, 0, 1, 2, green, "OQS MEASURED", ""},
             Case{0, 0, 0, 0, 0, 2, red, "OQS NOT MEASURED", ""},
             Case{0, 0, 0, 0, 2, 2, grey, "OQS MEASUREMENT ERROR", ""},
             Case{0, 0, 0, 0, 0, 3, green, "OIL IS GOOD", ""},
             Case{0, 0, 0, 1, 0, 3, green, "DISCARD SOON", ""},
             Case{0, 0, 0, 2, 0, 3, red, "DISCARD NOW", ""},
             Case{1, 0, 0, 3, 0, 3, grey, "OIL QUALITY?", ""},
             Case{0, 0, 64, 0, 0, 4, red, "FRYPOT UTILIZATION", " NOT OPTIMIZED    64%"},
             Case{0, 0, 65, 0, 0, 4, green, "FRYPOT UTILIZATION OPTIMIZED", "65%"},
             Case{2, 0, 59, 0, 0, 3, red, "FRYPOT UTILIZATION", "NOT OPTIMIZED   59%"},
             Case{2, 0, 64, 0, 0, 3, green, "FRYPOT UTILIZATION", "NOT OPTIMIZED   64%"},
             Case{2, 0, 65, 0, 0, 3, green, "FRYPOT UTILIZATION OPTIMIZED", "65%"},
         }) {
        gReportCard_Load(c.type);
        // Writes over the loaded values in place, so gReportCard_Box works on this row's numbers
        // and no daily records have to be built for them.
        auto& v = const_cast<ReportCardValues&>(gReportCard_Values());
        v = ReportCardValues{c.type, 1, c.filter, c.util, c.oil, c.oqs};
        const ReportCardBox b = gReportCard_Box(c.box);
        EXPECT_EQ(b.colour, c.colour) << int(c.type) << " box " << c.box;
        EXPECT_STREQ(b.title, c.title) << int(c.type) << " box " << c.box;
        EXPECT_STREQ(b.value, c.value) << int(c.type) << " box " << c.box;
    }
    gReportCard_Load(2);
    EXPECT_EQ(gReportCard_Box(4).title, nullptr) << "the weekly report has no fourth box";
}

TEST_F(Information, ReportCardGradeAndDateLine)
{
    set_param(DATE_FORMAT, 0);
    // Type 0 shows the current day and type 1 the day before, which for 1 March 2024 is the leap
    // day. Type 2 also shows the day before, here across the turn of the year.
    set_clock(1, 3, 24);
    gReportCard_Load(0);
    EXPECT_STREQ(gReportCard_DateText(), "01-03-2024");
    gReportCard_Load(1);
    EXPECT_STREQ(gReportCard_DateText(), "29-02-2024");
    set_clock(1, 1, 26);
    set_param(DATE_FORMAT, 1);
    gReportCard_Load(2);
    EXPECT_STREQ(gReportCard_DateText(), "WEEKEND:12-31-2025");
    // The format is read when the text is asked for, with no new load needed. An unknown one
    // empties the line, the WEEKEND prefix included.
    set_param(DATE_FORMAT, 3);
    EXPECT_STREQ(gReportCard_DateText(), "");
    auto& v = const_cast<ReportCardValues&>(gReportCard_Values());
    // Grades 1 to 5 stand for A, B, C, D and F. The values on either side, 0 and 6, give the title
    // without a letter.
    for (std::uint8_t g = 0; g <= 6; ++g) {
        v.grade = g;
        const char* expected[] = {"Fryer Grade", "Fryer Grade 'A'", "Fryer Grade 'B'", "Fryer Grade 'C'",
                                  "Fryer Grade 'D'", "Fryer Grade 'F'", "Fryer Grade"};
        EXPECT_STREQ(gReportCard_GradeText(), expected[g]);
    }
}

TEST_F(Information, TheChoiceLoadsTheReportOfItsRow)
{
    // Yesterday (record 450) for vat 1: measured, 50 % filtered.
    std::array<std::uint8_t, DAILY_STATS_SIZE> day{};
    day[1] = 1;
    day[4] = 3;
    day[5] = 0;
    // 2 out of 4 make the 50 % expected below.
    put_le16(&day[8], 4);
    put_le16(&day[12], 2);
    NVM_paramSet(DAILY_STATS_TODAY + 1, day.data());
    go(SCREEN_REPORT_CARD);
    // The rows' ids count up from 2982 with the report type, so 2983 is type 1, yesterday's
    // report.
    tap_id(2983);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_REPORT_CARD_REPORTS);
    EXPECT_EQ(gReportCard_Values().type, 1);
    EXPECT_EQ(gReportCard_Values().filter_percent, 50);
    EXPECT_EQ(gReportCard_Values().oqs_state, 1);
    EXPECT_TRUE(drawn("YESTERDAY'S REPORT") && drawn("50%") && drawn("OQS MEASURED"));
}

TEST_F(Information, FreshOilCountersResetDateAndTheCounterOnTheMasterOnly)
{
    set_param(FRESH_OIL_COOKS_LEFT, 12);
    set_param(FRESH_OIL_COOKS_RIGHT, 340);
    set_param(FRESH_OIL_DISPOSES_LEFT, 5);
    // Larger than 65535, so a counter cut to 16 bits would not show 70000.
    set_param(FRESH_OIL_DISPOSES_RIGHT, 70000);
    set_param(FRESH_OIL_COUNTER, 9);
    set_bytes(OIL_CHANGE_RESET_DATE, {5, 3, 24});
    set_bytes(OIL_CHANGE_RESET_TIME, {41, 7, 14});
    set_param(TIME_FORMAT, 0);
    struct Case {
        std::uint32_t date_format;
        const char* date;
    };
    // Format 1 puts the month first. The unknown format 7 falls back to day first here, unlike the
    // last-load row, which goes empty. The stored 41 seconds are not shown.
    for (const Case& c : {Case{0, "05-03-24 14:07 "}, Case{1, "03-05-24 14:07 "}, Case{7, "05-03-24 14:07 "}}) {
        set_param(DATE_FORMAT, c.date_format);
        EXPECT_STREQ(gFreshOil_ValueText(3, 1), c.date) << c.date_format;
    }
    set_param(TIME_FORMAT, 1);
    set_param(DATE_FORMAT, 0);
    EXPECT_STREQ(gFreshOil_ValueText(3, 1), (std::string("05-03-24 02:07 ") + UI_GetText(427)).c_str());
    EXPECT_STREQ(gFreshOil_ValueText(1, 0), "12");
    EXPECT_STREQ(gFreshOil_ValueText(1, 1), "340");
    EXPECT_STREQ(gFreshOil_ValueText(2, 0), "5");
    EXPECT_STREQ(gFreshOil_ValueText(2, 1), "70000");
    EXPECT_STREQ(gFreshOil_ValueText(4, 1), "9");
    // Places without a value give an empty text: the left column of the counter row, a row past
    // the last and a third column.
    EXPECT_STREQ(gFreshOil_ValueText(4, 0), "");
    EXPECT_STREQ(gFreshOil_ValueText(5, 1), "");
    EXPECT_STREQ(gFreshOil_ValueText(1, 2), "") << "no third vat";

    set_param(TIME_FORMAT, 0);
    for (bool split : {false, true}) {
        for (std::uint32_t node : {0U, 1U}) {
            fryer(split);
            set_param(UI_NODE_ID, node);
            UI_SwitchScreen(SCREEN_HOME);
            exec();
            go(SCREEN_FRESH_OIL);
            EXPECT_TRUE(drawn("FRESH OIL"));
            EXPECT_TRUE(drawn("NUMBER OF COOKS SINCE LAST RESET") && drawn("340"));
            EXPECT_TRUE(drawn("DISPOSE COUNT SINCE LAST RESET") && drawn("70000"));
            EXPECT_TRUE(drawn("FRESH OIL COUNTER RESET DATE") && drawn("05-03-24 14:07 "));
            // The reset-date caption begins with the same words and is drawn on both nodes, so
            // this check relies on drawn() comparing whole texts.
            EXPECT_EQ(drawn("FRESH OIL COUNTER"), node == 0) << "node " << node;
            EXPECT_EQ(drawn("12"), split) << "the left column only on a split fryer";
            EXPECT_EQ(drawn("LEFT VAT"), split);
            EXPECT_EQ(drawn("LAST OCCURRENCE"), !split);
            if (node == 0) picture(std::string("fresh_oil") + (split ? "_split" : "_full"));
        }
    }
    set_param(UI_NODE_ID, 0);
}

TEST_F(Information, PicturesOfEveryScreen)
{
    set_param(TEMPERATURE_MODE, 1);
    set_param(DATE_FORMAT, 0);
    set_bytes(291, {2, 3, 26});
    set_bytes(290, {28, 2, 26});
    set_param(292, 512);
    set_param(293, 1024);
    set_bytes(318, {5, 3, 13, 9, 3, 26, 2});
    set_bytes(317, {5, 3, 13, 9, 3, 26, 2});
    set_param(320, 185);
    set_param(322, 180);
    set_param(324, 352);
    set_param(326, 331);
    set_bytes(Commission_Date, {4, 2, 25});
    set_bytes(10, {'U', 'N', '1', '2', '3', '4', '5', '6', '7', '8'});
    std::array<std::uint8_t, 8> gas{};
    put_le32(gas.data(), 2500000);
    for (ParamId id = 346; id <= 355; ++id) NVM_paramSet(id, gas.data());
    for (bool split : {false, true}) {
        fryer(split);
        const std::string kind = split ? "_split" : "_full";
        for (int page = 0; page < 3; ++page) {
            UI_SwitchScreen(SCREEN_HOME);
            exec();
            gInfo_ResetPage();
            go(SCREEN_INFORMATION);
            for (int p = 0; p < page; ++p) tap_id(2119);
            picture("information_p" + std::to_string(page + 1) + kind);
        }
        struct Shot {
            ScreenId screen;
            const char* name;
            int pages;
        };
        for (const Shot& s : {Shot{SCREEN_LAST_LOAD, "last_load", 3}, Shot{SCREEN_LIFE_STATISTICS, "life", 3},
                              Shot{SCREEN_USAGE_COUNTER, "usage", 1}, Shot{SCREEN_OIL_STATISTICS, "oil_stats", 3},
                              Shot{SCREEN_ENERGY_STATISTICS, "energy", 2}}) {
            UI_SwitchScreen(SCREEN_HOME);
            exec();
            // The screens keep their page between visits. Resetting them all before each one makes
            // the first picture show page 1, also in the second round of the fryer loop.
            gLastLoad_Init();
            gLifeStats_Init();
            gOilStats_Init();
            gEnergyStats_Reset();
            go(s.screen);
            for (int p = 0; p < s.pages; ++p) {
                picture(std::string(s.name) + "_p" + std::to_string(p + 1) + kind);
                if (p + 1 < s.pages) tap_id(2119);
            }
        }
        for (std::uint8_t type = 0; type < 3; ++type) {
            UI_SwitchScreen(SCREEN_HOME);
            exec();
            go(SCREEN_REPORT_CARD);
            if (type == 0) picture("report_card" + kind);
            tap_id(2982 + type);
            picture("report_card_" + std::to_string(type) + kind);
        }
    }
}

// A page key shows only where it turns to another page: none on the one-page
// usage counter, no previous key on a first page and no next key on a last.
TEST_F(Information, APageKeyShowsOnlyWhereThereIsAPageToTurnTo)
{
    fryer(false);
    struct Case {
        ScreenId screen;
        int pages;
    };
    for (const Case c : {Case{SCREEN_USAGE_COUNTER, 1}, Case{SCREEN_LAST_LOAD, 3}, Case{SCREEN_LIFE_STATISTICS, 3}}) {
        SCOPED_TRACE(c.screen);
        UI_SwitchScreen(SCREEN_HOME);
        exec();
        gLastLoad_Init();
        gLifeStats_Init();
        go(c.screen);
        for (int page = 0; page < c.pages; ++page) {
            SCOPED_TRACE(page);
            // The keys are looked up anew on each page. A handle of 0 means there is no such key,
            // and it is tested before the visibility because a key may also exist but be hidden.
            // With three pages the first shows next, the middle both and the last previous.
            const WM_HWIN previous = item(STATS_PREVIOUS_PAGE_ID);
            const WM_HWIN next = item(STATS_NEXT_PAGE_ID);
            EXPECT_EQ(previous != 0 && WM_IsVisible(previous) != 0, page > 0);
            EXPECT_EQ(next != 0 && WM_IsVisible(next) != 0, page + 1 < c.pages);
            if (page + 1 < c.pages) tap_id(STATS_NEXT_PAGE_ID);
        }
    }
}

}  // namespace
