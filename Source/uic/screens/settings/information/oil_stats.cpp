/*
 * Serves three screens: a table of per-vat oil figures, an on/off choice for rotating shortening,
 * and the two factors of the dragout estimate. The table asks gOilStats_ValueText for the text of
 * a row and vat, which reads parameters and formats them into static buffers. On the dragout
 * screen a touch opens the keypad; the confirmed number comes back through
 * gOilDragout_SetFromKeypad, which checks, stores and sends it, and the table's next dragout text
 * uses it. Buffers, button states and window handles are globals without a lock, so the calls
 * belong on one thread.
 */
#include "screens/settings/information/oil_stats.h"

#include "can/can_send.h"
#include "control/clock/clock_ao.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/rtc.h"
#include "screens/settings/information/stats_screen.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint16_t kTextDays = 99;
// The flow is stored in thousandths and the adjust in hundredths, so 1000 x 100 removes the
// scaling and 60 remains: flow 1.000 at adjust 1.00 gives 1 pound in 60 seconds.
constexpr double kDragoutDivisor = 6000000.0;
constexpr std::uint8_t kLastMonth = 12;

StatsValueTexts g_values;
std::array<char, 32> g_dragout{};

// Relies on the right vat's parameter id following the left one's directly; vat must be 0 or 1.
ParamId of_vat(ParamId left, std::uint8_t vat) { return static_cast<ParamId>(left + vat); }

std::array<std::uint8_t, 3> disposal_date(std::uint8_t vat)
{
    std::array<std::uint8_t, 3> d{};
    NVM_paramGet(of_vat(DISPOSAL_DATE_LEFT, vat), d.data());
    return d;
}

// Days in month m (1..12) of year y since 2000; any other month has none.
std::uint32_t month_days(std::uint32_t m, std::uint32_t y)
{
    return rtc_month_length(static_cast<std::uint8_t>(m), y);
}

// Both dates go in with the same second argument, so a disposal earlier today compares as equal
// and gives 0 days. A date after today is turned away first, because the day count works in
// unsigned numbers and would wrap.
const char* oil_life(std::uint8_t vat)
{
    const std::array<std::uint8_t, 3> d = disposal_date(vat);
    const ClockRecord now = RTC_now();
    const std::int32_t today = gOilStats_SecondsSince2000(rtc_pack_date(now), 0);
    const std::int32_t disposed = gOilStats_SecondsSince2000(rtc_pack_date(d[0], d[1], d[2]), 0);
    if (today < disposed) return STATS_NOT_COMPUTABLE;
    return g_values.print(vat, "%u %s", static_cast<unsigned>(gOilStats_DaysSinceDispose(vat)), UI_GetText(kTextDays));
}

// Averages the three 16-bit little-endian counts at bytes 2, 4 and 6. An empty slot is left out of
// the divisor too: 120, 0 and 180 give 300 / 2 = 150. Remainders are dropped, and three empty
// slots give 0.
const char* history_average(std::uint8_t vat)
{
    std::array<std::uint8_t, 8> h{};
    NVM_paramGet(of_vat(OIL_LIFE_HISTORY_LEFT, vat), h.data());
    unsigned sum = 0;
    unsigned used = 0;
    for (std::size_t slot = 0; slot < 3; ++slot) {
        const unsigned cooks = get_le16(&h[2 + 2 * slot]);
        if (cooks == 0) continue;
        sum += cooks;
        ++used;
    }
    return g_values.print(vat, "%u", used == 0 ? 0 : sum / used);
}

// Binds the row number at compile time; it has to match the case label in gOilStats_ValueText.
template <std::uint32_t Row>
constexpr StatsRowSpec row(const char* number, std::uint16_t text)
{
    return gStats_Row<gOilStats_ValueText, Row>(number, text);
}
const std::array<StatsRowSpec, 10> kRows = {
    row<1>("1.", 320), row<2>("2.", 76), row<3>("3.", 241), row<4>("4.", 240), row<5>("5.", 83),
    row<6>("6.", 31), row<7>("7.", 696), row<8>("8.", 787), row<9>("9.", 788), row<10>("10.", 791),
};
// Bit n of a mask stands for entry n of kRows, counted from 0: 0x00F is rows 1 to 4, 0x0F0 rows 5
// to 8, 0x300 rows 9 and 10. A row added to the table needs its bit in one of these.
constexpr StatsPage kRows1To4{0x00F, false, true};
constexpr StatsPage kRows5To8{0x0F0, true, true};
constexpr StatsPage kRows9And10{0x300, true, false};

StatsScreen& oil_screen()
{
    static StatsScreen s{SCREEN_OIL_STATISTICS, 406, kRows, {kRows1To4, kRows5To8, kRows9And10}};
    return s;
}

// ---- ROTATE SHORTENING -----------------------------------------------------------------

constexpr std::uint16_t kTextRotateShortening = 1186;
constexpr int kEnableId = 3170;
constexpr int kDisableId = 3171;
constexpr std::uint8_t kSettingRotateShortening = 99;
constexpr std::uint8_t kPopupSetupComplete = 67;
// A choice button with a wider rim round its face; its colour is set on entry.
UiButtonDesc choice_button(std::uint16_t text)
{
    constexpr int kWidth = 260;
    constexpr int kHeight = 110;
    constexpr int kRim = 20;
    UiButtonDesc d = gSetting_ChoiceButton(text, kWidth, kHeight, &GUI_Font32);
    d.widget_width = kWidth - kRim;
    d.widget_height = kHeight - kRim;
    return d;
}
// Not const, as show_rotate_choice recolours these descriptors in place while the layout points to
// them.
std::array<UiButtonDesc, 2> g_rotate_buttons = {choice_button(175), choice_button(637)};
std::array<UiElementState, 2> g_rotate_states{};
const std::array<UiElement, 2> kRotateElements = {{
    {UI_ELEM_BUTTON, 110, 170, &g_rotate_buttons[0]},
    {UI_ELEM_BUTTON, 430, 170, &g_rotate_buttons[1]},
}};
std::array<void*, 2> g_rotate_runtime = {&g_rotate_states[0], &g_rotate_states[1]};
const UiScreenLayout kRotateLayout{SCREEN_ROTATE_SHORTENING, 2, kRotateElements.data(), g_rotate_runtime.data(), nullptr};

void show_rotate_choice(bool enabled)
{
    g_rotate_buttons[0].colour = enabled ? SETTING_CHOSEN : SETTING_NOT_CHOSEN;
    g_rotate_buttons[1].colour = enabled ? SETTING_NOT_CHOSEN : SETTING_CHOSEN;
}

// Shared by both buttons, which it tells apart by widget id. Recolouring changes just the
// descriptors, so the screen has to be invalidated for the new choice to show.
void rotate_chosen(std::uint32_t, std::uintptr_t widget, std::uint32_t)
{
    const bool enable = WM_GetId(static_cast<WM_HWIN>(widget)) == kEnableId;
    show_rotate_choice(enable);
    gCommon_StoreOnOffChoice(ROTATE_SHORTENING, enable ? UI_BUTTON_ON : UI_BUTTON_OFF, kSettingRotateShortening);
    CAN_Send_RotateOilValveRequest(0, 0, 0);
    UI_InvalidateScreen();
    UI_ShowPopup(SCREEN_ROTATE_SHORTENING, kPopupSetupComplete);
}

// Rebuilds the button states but carries the widget handles over, so an existing button is not
// lost track of. A stored value other than 1 shows as disabled.
void rotate_enter()
{
    show_rotate_choice(NVM_paramGetValue(ROTATE_SHORTENING) == 1);
    g_rotate_states[0] = UiElementState{g_rotate_states[0].widget, rotate_chosen, SCREEN_ROTATE_SHORTENING,
                                        SCREEN_ROTATE_SHORTENING, 0, kEnableId};
    g_rotate_states[1] = UiElementState{g_rotate_states[1].widget, rotate_chosen, SCREEN_ROTATE_SHORTENING,
                                        SCREEN_ROTATE_SHORTENING, 0, kDisableId};
}

// ---- OIL DRAGOUT ------------------------------------------------------------------------

constexpr std::uint16_t kTextOilDragout = 781;
constexpr std::int32_t kPurposeFlow = 52;
constexpr std::int32_t kPurposeFlowAdjust = 53;
constexpr std::uint8_t kSettingFlow = 28;
constexpr std::uint8_t kSettingFlowAdjust = 29;
constexpr int kFlowId = 3172;
constexpr int kFlowAdjustId = 3173;

std::array<char, 16> g_flow_text{};
std::array<char, 16> g_adjust_text{};
const char* flow_value()
{
    std::snprintf(g_flow_text.data(), g_flow_text.size(), "%.3f", NVM_paramGetValue(OIL_DRAGOUT_FLOW) / 1000.0);
    return g_flow_text.data();
}
const char* adjust_value()
{
    std::snprintf(g_adjust_text.data(), g_adjust_text.size(), "%.2f", NVM_paramGetValue(OIL_DRAGOUT_FLOW_ADJUST) / 100.0);
    return g_adjust_text.data();
}

UiSettingRowDesc value_row(std::uint16_t text, UiValueCallback value)
{
    UiSettingRowDesc d{};
    d.width = 540;
    d.height = 50;
    d.text_id = text;
    d.right_value = value;
    return d;
}
const UiSettingRowDesc kSeparator{0, 0, 0, nullptr, 540, 20, nullptr, 0, 0, nullptr, nullptr};
const UiSettingRowDesc kFlowRow = value_row(782, flow_value);
const UiSettingRowDesc kAdjustRow = value_row(784, adjust_value);
const std::array<UiElement, 3> kDragoutElements = {{
    {UI_ELEM_SETTING_ROW, 0, 80, &kSeparator},
    {UI_ELEM_SETTING_ROW, 0, 138, &kFlowRow},
    {UI_ELEM_SETTING_ROW, 0, 208, &kAdjustRow},
}};
std::array<void*, 3> g_dragout_runtime{};
const UiScreenLayout kDragoutLayout{SCREEN_OIL_DRAGOUT, 3, kDragoutElements.data(), g_dragout_runtime.data(), nullptr};

// The two value rows take their presses through transparent windows over
// them (the rows themselves only draw).
struct RowArea {
    int y0, y1;
    std::int32_t purpose;
};
// The areas reach past the rows they cover: the flow row is drawn from y 138 to 188 and its window
// spans 130 to 198. Moving a row in kDragoutElements means moving its area too.
constexpr std::array<RowArea, 2> kRowAreas = {{{130, 198, kPurposeFlow}, {200, 268, kPurposeFlowAdjust}}};

WM_HWIN g_row_widgets[2] = {0, 0};

// One callback serves both windows and finds its row by comparing handles. A press opens the
// keypad with that row's purpose, which later tells gOilDragout_SetFromKeypad what to store; a
// release is consumed without action.
void row_button_cb(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    if (msg->MsgId == WM_TOUCH && msg->Data.p != nullptr) {
        const auto* state = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        if (state->Pressed != 0) {
            for (std::size_t i = 0; i < 2; ++i) {
                if (msg->hWin == g_row_widgets[i]) {
                    gCommon_RestartInactivityTimer();
                    gSetting_OpenKeypad(static_cast<std::int8_t>(kRowAreas[i].purpose), SCREEN_OIL_DRAGOUT);
                }
            }
        }
        return;
    }
    // WM_CF_HASTRANS has the window manager paint what lies below first, so drawing nothing here
    // leaves the row visible.
    if (msg->MsgId == WM_PAINT) return;  // transparent over the row
    WM_DefaultProc(msg);
}

void create_row_widgets(WM_HWIN window)
{
    for (std::size_t i = 0; i < 2; ++i) {
        // A window that exists is kept, so a repeated entry event does not stack a second one on
        // it.
        if (g_row_widgets[i] != 0) continue;
        g_row_widgets[i] = WM_CreateWindowAsChild(40, kRowAreas[i].y0, 700, kRowAreas[i].y1 - kRowAreas[i].y0, window,
                                                  WM_CF_SHOW | WM_CF_HASTRANS, row_button_cb, 0);
        WM_SetId(g_row_widgets[i], i == 0 ? kFlowId : kFlowAdjustId);
    }
}

void delete_row_widgets()
{
    // The handles have to return to 0 with the windows, as create_row_widgets skips a slot whose
    // handle is set.
    for (WM_HWIN& w : g_row_widgets) UI_DeleteWidget(&w);
}

bool entry_length_ok(const char* entry, std::size_t longest)
{
    if (entry == nullptr) return false;
    const std::size_t n = std::strlen(entry);
    return n >= 1 && n <= longest && std::strcmp(entry, "INVALID") != 0;
}

}  // namespace

// ---- OIL STATISTICS ----------------------------------------------------------------------

std::uint16_t gOilStats_DaysSinceDispose(std::uint8_t vat)
{
    // Vat numbers above 1 count as the right vat, which keeps of_vat within its pair of ids.
    const std::array<std::uint8_t, 3> d = disposal_date(vat > 1 ? 1 : vat);
    const ClockRecord now = RTC_now();
    std::uint32_t dd = d[0];
    std::uint32_t dm = d[1];
    std::uint32_t dy = d[2];
    if (dd == 0 && dm == 0 && dy == 0) {
        // Nothing disposed yet: counted from the last day of 1999.
        const std::uint32_t days = static_cast<std::uint32_t>(rtc_day_number(now.day, now.month, now.year));
        return static_cast<std::uint16_t>(days);
    }
    const std::uint32_t t = now.day;
    const std::uint32_t n = now.month;
    const std::uint32_t z = now.year;
    std::uint32_t days = 0;
    if (dy == z && dm == n) {
        days = t - dd;
    } else if (dy == z) {
        // Rest of the disposal month, the full months between, then today's day: 20 March to 5
        // June is 11 + 30 + 31 + 5 = 77.
        days = month_days(dm, dy) - dd;
        for (std::uint32_t m = dm + 1; m < n; ++m) days += month_days(m, dy);
        days += t;
    } else {
        // Rest of the disposal month and year, the full years between, then this year's months and
        // days: 30 December 2023 to 2 March 2025 is 1 + 0 + 366 + 59 + 2 = 428.
        days = month_days(dm, dy) - dd;
        for (std::uint32_t m = dm + 1; m <= kLastMonth; ++m) days += month_days(m, dy);
        for (std::uint32_t y = dy + 1; y < z; ++y) days += rtc_is_leap_year(y) ? 366 : 365;
        for (std::uint32_t m = 1; m < n; ++m) days += month_days(m, z);
        days += t;
    }
    return static_cast<std::uint16_t>(days);
}

const char* gOilStats_DragoutText(std::uint32_t seconds)
{
    // 64 bits: flow and adjust reach 65535 each, and their product times a
    // year of seconds does not fit 32 bits.
    const std::uint64_t product = static_cast<std::uint64_t>(NVM_paramGetValue(OIL_DRAGOUT_FLOW)) *
                                  NVM_paramGetValue(OIL_DRAGOUT_FLOW_ADJUST) * seconds;
    // Flow 2500, adjust 100 and 90 seconds multiply to 22500000; divided by 6000000 that is 3.75,
    // printed as "3.750 lbs".
    const auto pounds = static_cast<float>(static_cast<double>(product) / kDragoutDivisor);
    std::snprintf(g_dragout.data(), g_dragout.size(), "%.3f %s", static_cast<double>(pounds), "lbs");
    return g_dragout.data();
}

const char* gOilStats_ValueText(std::uint32_t row, std::uint8_t vat)
{
    if (vat > 1) return "";
    switch (row) {
    case 1: {
        const std::array<std::uint8_t, 3> d = disposal_date(vat);
        return gStats_FormatDate(g_values.data(vat), g_values.size(), d[0], d[1], d[2]);
    }
    case 2: return g_values.print(vat, "%u", NVM_paramGetValue(of_vat(COOKS_SINCE_DISPOSAL_LEFT, vat)));
    case 3: return g_values.print(vat, "%u", NVM_paramGetValue(of_vat(FILTERS_DONE_LEFT, vat)));
    case 4: return g_values.print(vat, "%u", NVM_paramGetValue(of_vat(FILTERS_SKIPPED_LEFT, vat)));
    case 5: return oil_life(vat);
    case 6: return history_average(vat);
    // No left-vat bypass counter exists.
    case 7: return vat == 0 ? STATS_NOT_AVAILABLE : g_values.print(vat, "%u", NVM_paramGetValue(DISPOSE_BYPASS_COUNT));
    // The top-off seconds are not kept per vat, so both vats read the same parameter. Printing
    // through g_values copies the text out of the single g_dragout buffer before the next dragout
    // text overwrites it.
    case 8: return g_values.print(vat, "%s", gOilStats_DragoutText(NVM_paramGetValue(ATO_OIL_LIFE_SECONDS)));
    case 9: return g_values.print(vat, "%s", gOilStats_DragoutText(NVM_paramGetValue(ATO_LAST_DAY_SECONDS)));
    case 10: return g_values.print(vat, "%s", gOilStats_DragoutText(NVM_paramGetValue(ATO_LAST_HOUR_SECONDS)));
    default: return "";
    }
}

int gEvOilStatsHandler(std::size_t, const UiEvent* event) { return oil_screen().handle(event); }
void gOilStats_Init() { oil_screen().setPage(0); }
std::size_t gOilStats_Page() { return oil_screen().page(); }

// ---- ROTATE SHORTENING ---------------------------------------------------------------------

int gEvRotateShorteningHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextRotateShortening, &kRotateLayout, rotate_enter};
    return gSetting_ScreenEvent(screen, event);
}

// ---- OIL DRAGOUT ---------------------------------------------------------------------------------

int gOilDragout_SetFromKeypad(std::int32_t purpose, std::int32_t value, const char* entry)
{
    // Narrowed before the check but used only after it: 65636 becomes 100 here, yet the range test
    // on the full value refuses it.
    std::uint16_t v = static_cast<std::uint16_t>(value);
    if (purpose == kPurposeFlow && value >= 100 && value <= 4000 && entry_length_ok(entry, 4)) {
        NVM_paramSetNotify16(OIL_DRAGOUT_FLOW, &v, kSettingFlow);
    } else if (purpose == kPurposeFlowAdjust && value >= 10 && value <= 200 && entry_length_ok(entry, 5)) {
        NVM_paramSetNotify16(OIL_DRAGOUT_FLOW_ADJUST, &v, kSettingFlowAdjust);
    } else {
        return 0;
    }
    // The send takes no arguments, so the new value has to be stored before this call.
    CAN_Send_ODFlowRate_AIFDelayTimer();
    return 1;
}

int gEvOilDragoutHandler(std::size_t, const UiEvent* event)
{
    // The touch windows are not part of the layout, so this handler creates them on entry and the
    // screen's leave hook deletes them.
    static const SettingScreen screen{kTextOilDragout, &kDragoutLayout, nullptr, nullptr, delete_row_widgets};
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA))
        create_row_widgets(event->window);
    return gSetting_ScreenEvent(screen, event);
}

void gOilStats_Reset()
{
    oil_screen().reset();
    // Drops the widget handles as well, which rotate_enter would otherwise carry into the next
    // visit.
    g_rotate_states = {};
    delete_row_widgets();
}
