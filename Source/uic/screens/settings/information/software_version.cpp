/*
 * Formats seventeen numbered values from parameters and live readings and shows them through one
 * shared StatsScreen. Each row function writes into its own slot of g_text when called, so a
 * redraw fetches the current value. The screen handler decides on entry whether the page has live
 * values and keeps that in g_refresh; the periodic refresh only invalidates a rectangle and the
 * redraw does the reading. A second screen, without a layout, waits on a one-shot timer held in
 * g_query_timer and then switches to the first.
 */
#include "screens/settings/information/software_version.h"

#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/soft_timer.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/information/stats_screen.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/gui_app.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint16_t kTitle = 517;
constexpr std::uint16_t kTextLastOccurrence = 324;  // "LAST OCCURRENCE"
constexpr std::uint32_t kVat1 = 1;
constexpr std::uint32_t kAtoNone = 1;
constexpr std::size_t kCellularChars = 27;

using Text = std::array<char, 32>;
std::array<Text, SW_VERSION_ROWS> g_text{};

std::uint32_t p(ParamId id) { return NVM_paramGetValue(id); }

// Reads three consecutive parameter ids from `first` on, so the three version ids of a board must
// stay adjacent. Values 1, 2 and 3 give "V01.02.003".
const char* version(std::size_t row, ParamId first)
{
    Text& t = g_text[row - 1];
    std::snprintf(t.data(), t.size(), "V%.2d.%.2d.%.3d", static_cast<int>(p(first)), static_cast<int>(p(first + 1)),
                  static_cast<int>(p(first + 2)));
    return t.data();
}

const char* temperature(std::size_t row, std::int32_t fahrenheit)
{
    Text& t = g_text[row - 1];
    std::snprintf(t.data(), t.size(), "%d%s", static_cast<int>(GUI_App_ToDisplayTemp(fahrenheit)),
                  gCommon_GetTempUnitText());
    return t.data();
}

// The gateway's connection status: its text by number, none from 8 on.
constexpr std::array<std::uint16_t, 8> kConnectionTexts = {1310, 1309, 1310, 1310, 1311, 1312, 1330, 1310};

const char* cellular(std::size_t row, ParamId id)
{
    std::array<char, 40> raw{};
    NVM_paramGet(id, raw.data());
    Text& t = g_text[row - 1];
    // The limit of 27 holds even if the stored text has no terminator, and leaves room for the one
    // added below, since 27 + 1 fits in the 32 characters of a row.
    const std::size_t n = strnlen(raw.data(), kCellularChars);
    if (n == 0) {
        std::snprintf(t.data(), t.size(), "-");
    } else {
        std::memcpy(t.data(), raw.data(), n);
        t[n] = '\0';
    }
    return t.data();
}

const char* row1() { return version(1, UI_SW_VERSION_MAJOR); }
const char* row2() { return version(2, SIB_VERSION_BASE); }
const char* row3() { return version(3, VIB_VERSION_BASE); }
const char* row4() { return version(4, FIB_VERSION_BASE); }
const char* row5() { return version(5, SENSOR_VERSION_FIRST); }
const char* row6() { return temperature(6, GUI_App_GetActualTemp(kVat1)); }
const char* row7() { return temperature(7, GUI_App_GetAifRtdTemp(kVat1)); }
const char* row8()
{
    if (p(ATO_TYPE) == kAtoNone) {
        std::snprintf(g_text[7].data(), g_text[7].size(), " %s ", STATS_NOT_AVAILABLE);
        return g_text[7].data();
    }
    return temperature(8, GUI_App_GetAtoRtdTemp(kVat1));
}
const char* row9()
{
    // The id is stored from 0 and shown from 1: a stored 0 prints "1".
    std::snprintf(g_text[8].data(), g_text[8].size(), "%d", static_cast<int>(p(UI_NODE_ID) + 1));
    return g_text[8].data();
}
const char* row10() { return version(10, GATEWAY_VERSION); }
const char* row11()
{
    const std::uint32_t status = p(GATEWAY_CONNECTION);
    std::snprintf(g_text[10].data(), g_text[10].size(), "%s",
                  status < kConnectionTexts.size() ? UI_GetText(kConnectionTexts[status]) : "");
    return g_text[10].data();
}
const char* row12()
{
    std::snprintf(g_text[11].data(), g_text[11].size(), "%d.%d.%d.%d", static_cast<int>(p(GATEWAY_IP)),
                  static_cast<int>(p(GATEWAY_IP + 1)), static_cast<int>(p(GATEWAY_IP + 2)),
                  static_cast<int>(p(GATEWAY_IP + 3)));
    return g_text[11].data();
}
const char* row13()
{
    std::snprintf(g_text[12].data(), g_text[12].size(), "%d/5", static_cast<int>(p(GATEWAY_SIGNAL)));
    return g_text[12].data();
}
const char* row14()
{
    std::snprintf(g_text[13].data(), g_text[13].size(), "%02X:%02X:%02X:%02X:%02X:%02X",
                  static_cast<unsigned>(p(GATEWAY_MAC)), static_cast<unsigned>(p(GATEWAY_MAC + 1)),
                  static_cast<unsigned>(p(GATEWAY_MAC + 2)), static_cast<unsigned>(p(GATEWAY_MAC + 3)),
                  static_cast<unsigned>(p(GATEWAY_MAC + 4)), static_cast<unsigned>(p(GATEWAY_MAC + 5)));
    return g_text[13].data();
}
const char* row15() { return version(15, IOB_VERSION_BASE); }
const char* row16() { return cellular(16, GATEWAY_IMEI); }
const char* row17() { return cellular(17, GATEWAY_SIM_NUMBER); }

// The same functions in the same order as kRows, but reachable by number for
// gSoftwareVersion_Value. A row added or moved must change in both tables, and the number a
// function uses for its buffer must match its position.
constexpr std::array<UiValueCallback, SW_VERSION_ROWS> kValues = {row1,  row2,  row3,  row4,  row5,  row6,
                                                                  row7,  row8,  row9,  row10, row11, row12,
                                                                  row13, row14, row15, row16, row17};

constexpr std::array<StatsRowSpec, SW_VERSION_ROWS> kRows = {{
    {"1.", 1205, nullptr, row1},   {"2.", 505, nullptr, row2},   {"3.", 595, nullptr, row3},
    {"4.", 216, nullptr, row4},    {"5.", 732, nullptr, row5},   {"6.", 6, nullptr, row6},
    {"7.", 10, nullptr, row7},     {"8.", 22, nullptr, row8},    {"9.", 622, nullptr, row9},
    {"10.", 631, nullptr, row10},  {"11.", 1308, nullptr, row11}, {"12.", 632, nullptr, row12},
    {"13.", 633, nullptr, row13},  {"14.", 990, nullptr, row14}, {"15.", 1232, nullptr, row15},
    {"16.", 1270, nullptr, row16}, {"17.", 1271, nullptr, row17},
}};

const char* no_header_label() { return ""; }
const char* last_occurrence_title() { return UI_GetText(kTextLastOccurrence); }

// Mask bit 0 is row 1: 0x0000F takes rows 1 to 4, 0x000F0 rows 5 to 8, and 0x10000 row 17 alone.
// The refresh rule in the handler and the rectangles below depend on which rows fall on which
// page, so change them together.
StatsScreen g_screen(SCREEN_SOFTWARE_VERSION, kTitle, kRows,
                     {{0x0000F, false, true},
                      {0x000F0, true, true},
                      {0x00F00, true, true},
                      {0x0F000, true, true},
                      {0x10000, true, false}});
bool g_refresh = false;

// On the second page rows 6, 7 and 8 are drawn at y 184, 256 and 328, 50 high, so 160 to 420
// covers these three.
constexpr GUI_RECT kLiveTemperatures{640, 160, 740, 420};
constexpr GUI_RECT kLiveGateway{600, 110, 800, 420};

// ---- INITIALIZING (72) ----------------------------------------------------------------------

constexpr std::uint16_t kTextInitializing = 284;
constexpr std::uint32_t kQueryTicks = 1000;  // 10 s
int g_query_timer = 0;

// Stopping first sets the slot back to 0, so the stop hook that the screen also carries finds
// nothing left to delete.
void query_done()
{
    gSwVersionInit_StopTimer();
    UI_SwitchScreen(SCREEN_SOFTWARE_VERSION);
}

void init_enter()
{
    gCommon_StopInactivityTimer();
    GUI_App_ResetUsageCounters();
    // A repeated entry keeps the timer already running instead of starting a second one whose slot
    // would overwrite the first.
    if (g_query_timer != 0) return;
    const int slot = TIMER_Create(TIMER_TYPE_ONE_SHOT, kQueryTicks, query_done);
    if (slot <= 0) return;
    g_query_timer = slot;
    TIMER_Start(slot, 0, kQueryTicks);
}

void init_draw(WM_HWIN) { gStats_DrawCentredText(kTextInitializing, GUI_RECT{0, 150, 799, 260}, &GUI_Font40); }

}  // namespace

void gSoftwareVersion_ResetPage() { g_screen.setPage(0); }
std::size_t gSoftwareVersion_Page() { return g_screen.page(); }
bool gSoftwareVersion_Refreshing() { return g_refresh; }

// Does nothing unless the last entry set g_refresh. Pages count from 0 here, so 1 is the
// temperature page, and 2 and 3 share the gateway rectangle.
void gSoftwareVersion_RefreshPage()
{
    if (!g_refresh) return;
    const std::size_t page = g_screen.page();
    if (page == 1) {
        WM_InvalidateRect(UI_GetScreenWindow(), &kLiveTemperatures);
    } else if (page >= 2) {
        WM_InvalidateRect(UI_GetScreenWindow(), &kLiveGateway);
    }
}

const char* gSoftwareVersion_Value(std::size_t row)
{
    return row >= 1 && row <= SW_VERSION_ROWS ? kValues[row - 1]() : "";
}

// On entry the header and g_refresh are set before g_screen.handle, because that call builds the
// rows with the header functions it finds. The page is already settled by then, by the previous
// exit or by gSoftwareVersion_ResetPage.
int gEvSoftwareVersionHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    if (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA) {
        // One value per row whatever the fryer: no per-vat column titles.
        g_screen.setHeader(no_header_label, last_occurrence_title);
        GUI_App_ReadBoardUsageCounters();
        const std::size_t page = g_screen.page();
        // Pages with live values: temperatures, and the gateway's; the third
        // also on a split fryer.
        g_refresh = page == 1 || page == 2 || (page == 3 && gLaneConf_IsSplitVat() != 0);
    }
    // Cleared before the exit rule can change the page, so no refresh acts on a page that is not
    // drawn yet; the next entry decides again.
    if (event->code == UI_EVT_EXIT) g_refresh = false;
    return g_screen.handle(event);
}

void gSwVersionInit_StopTimer()
{
    if (g_query_timer == 0) return;
    TIMER_Delete(g_query_timer);
    g_query_timer = 0;
}

int gSwVersionInit_TimerSlot() { return g_query_timer; }

int gEvSoftwareVersionInitHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTitle, nullptr, init_enter, init_draw, gSwVersionInit_StopTimer};
    // The common handler runs first so that the stop below comes after whatever it does on entry.
    const int result = gSetting_ScreenEvent(screen, event);
    // No inactivity timer on this screen.
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA))
        gCommon_StopInactivityTimer();
    return result;
}

void gSoftwareVersion_Reset()
{
    g_screen.reset();
    g_refresh = false;
    g_query_timer = 0;
}
