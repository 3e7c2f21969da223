/*
 * Runs manual filtration from the service row to the screen on which valves and pumps are worked
 * by hand. The row either opens the side selection or, without a split vat, calls
 * gManualFiltration_StartRequest directly; that function shows an overlay when filtration cannot
 * start, or sets the busy flag and passes a request for the right vat to the filter code. Entering
 * the return valve screen clears the flag. There, valves and pumps share one command timer that
 * spaces their commands, and leaving the screen removes the widgets before the next step may
 * start.
 */
#include "screens/settings/filtration/manual_filtration.h"

#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "filtration/filter_main/filter_main.h"
#include "gui/button.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/soft_timer.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/widgets/hold_button.h"
#include "screens/settings/widgets/button_pair.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"
#include "ui/popup_window.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_utils.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace {

constexpr std::uint8_t kStateOff = 0;
constexpr std::uint32_t kFilterRequestManual = 11;
constexpr std::uint32_t kCallerManualFiltration = 14;
constexpr std::uint32_t kOverlayFilterBusy = 4;
constexpr std::uint32_t kCommandTicks = 100;
constexpr std::uint32_t kReturnModeStart = 2;
constexpr std::uint16_t kTextTitle = 347;

// Set just before a filter request is made; cleared when a request is turned down, on entering the
// return valve screen and by the reset. While it is set the side selection ignores touches.
std::atomic<std::uint8_t> g_busy{0};

std::uint8_t state_of(std::uint8_t vat) { return Get_Current_Vat_Status(vat); }
// A vat other than VAT_ID_LEFT is taken as the right one.
bool comm_failed(std::uint8_t vat)
{
    return (vat == VAT_ID_LEFT ? SIB_commFailLeftGet(SIB_getAO(VAT_ID_LEFT)) : SIB_commFailRightGet(SIB_getAO(VAT_ID_RIGHT))) != 0;
}
bool system_error_clear()
{
    // Zeroed first, so bytes the read leaves alone count as no error.
    std::array<std::uint8_t, 8> e41{};
    NVM_paramGet(SYS_ERROR_FLAGS, e41.data());
    return e41[E41_ACTIVE] == 0 && e41[E41_PAD_CHANGE] == 0;
}

// ---- side selection (58) -----------------------------------------------------------------

void left_pressed(std::uint32_t, std::uintptr_t, std::uint32_t) {}  // no left-side request exists
void right_pressed(std::uint32_t, std::uintptr_t, std::uint32_t) { gManualFiltration_StartRequest(1); }

// A plain face: the side's name is drawn below the button, not on it.
const UiButtonDesc kSideButton = [] {
    UiButtonDesc d = gSetting_ChoiceButton(0, 175, 190, &GUI_Font30);
    d.flags = static_cast<std::uint16_t>(d.flags & ~UI_BTN_TEXT);
    return d;
}();
constexpr int kSideY = 150;
constexpr std::array<int, 2> kSideX = {180, 445};
ButtonPair g_side_buttons{
    SCREEN_MANUAL_FILTRATION,
    {{{0, left_pressed, SCREEN_MANUAL_FILTRATION, SCREEN_MANUAL_FILTRATION, 0, MANUAL_FILTRATION_LEFT_ID},
      {0, right_pressed, SCREEN_MANUAL_FILTRATION, SCREEN_MANUAL_FILTRATION, 0, MANUAL_FILTRATION_RIGHT_ID}}},
    {{{kSideX[0], kSideY}, {kSideX[1], kSideY}}},
    {kSideButton, kSideButton}};

// One reason is enough to hide a side: the vat is not off, its board does not communicate, or its
// oil level sensor has failed.
bool side_hidden(std::uint8_t vat)
{
    const ParamId sensor = vat == VAT_ID_LEFT ? OIL_LEVEL_SENSOR_FAILED_LEFT : OIL_LEVEL_SENSOR_FAILED_RIGHT;
    return state_of(vat) != kStateOff || comm_failed(vat) || NVM_paramGetValue(sensor) == 1;
}

void side_enter()
{
    // The index doubles as the vat number. side_draw() reads the same marks, so a label appears
    // only beside a button that is offered.
    for (std::uint8_t v = 0; v < 2; ++v) g_side_buttons.hidden[v] = side_hidden(v) ? 1 : 0;
}

void side_draw(WM_HWIN)
{
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font30);
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT sub{20, 90, 779, 140};
    GUI_DispStringInRect(UI_GetText(483), &sub, GUI_TA_CENTER);
    constexpr std::array<std::uint16_t, 2> kLabels = {329, 465};
    for (std::size_t v = 0; v < 2; ++v) {
        if (g_side_buttons.hidden[v] != 0) continue;
        // The label starts at y 350, 10 pixels below the button's end at 150 + 190 = 340, and is
        // as wide as the button.
        const GUI_RECT r{kSideX[v], kSideY + 200, kSideX[v] + 175, kSideY + 240};
        GUI_DispStringInRect(UI_GetText(kLabels[v]), &r, GUI_TA_CENTER);
    }
}

// ---- return valves (57) ----------------------------------------------------------------------

std::atomic<int> g_command_timer{0};

// Two text ids for one valve state: status is drawn above the button, button is written on it.
struct ValveText {
    std::uint16_t status;
    std::uint16_t button;
};
// By valve state 1..6.
constexpr std::array<ValveText, 6> kValveTexts = {{{57, 413}, {415, 56}, {58, 58}, {416, 416}, {206, 413}, {206, 413}}};

// State 2 picks the second entry, 415 and 56. A state of 0 or above 6 falls back to the entry of
// state 1 instead of reading past the table.
ValveText valve_text(std::uint16_t state)
{
    return state >= 1 && state <= kValveTexts.size() ? kValveTexts[state - 1] : kValveTexts[0];
}

bool timer_running() { return g_command_timer.load() != 0; }
bool pump_running(ParamId id) { return NVM_paramGetValue(id) == 1; }
// Valves 1 to 3 are the return valves and state 2 counts as open. One open valve is enough; the
// drain valve, number 0, is not asked.
bool return_valve_opened()
{
    for (std::uint8_t valve : {1, 2, 3}) {
        if (GUI_App_GetValveState(valve) == 2) return true;
    }
    return false;
}

// The timer is released before the redraw is requested, because timer_running() takes a kept
// handle as a running timer and would go on refusing commands.
void command_timer_expired()
{
    TIMER_DeleteKept(g_command_timer);
    UI_InvalidateScreen();
}

// Starts the lockout common to valves and pumps: until it expires after 100 ticks,
// valve_command_allowed() and pump_may_start() both refuse.
void start_command_timer()
{
    TIMER_StartOneShotOnce(g_command_timer, kCommandTicks, command_timer_expired);
}

// One column of the screen: a label, a status and a button.
struct Column {
    int id;
    int x;
    int y;
    std::uint8_t valve;   // valve state shown; 0xFF: a pump
    std::uint32_t drive;  // the glue's command type
    ParamId pump;         // the pump's state parameter (pumps only)
};
constexpr std::uint8_t kPump = 0xFF;
constexpr int kTopY = 72;
constexpr int kBottomY = 232;
// The position in this table has meaning: column_label(), set_hidden_columns() and the two pump
// column constants use it, so reorder them together. Valve and drive are separate numberings; the
// left return shows valve 3 but is driven with type 5.
constexpr std::array<Column, 6> kColumns = {{
    {MANUAL_FILTRATION_DRAIN_ID, 30, kTopY, 0, 1, 0},
    {MANUAL_FILTRATION_RETURN_ID, 220, kTopY, 1, 2, 0},
    {MANUAL_FILTRATION_FILTER_PUMP_ID, 410, kTopY, kPump, 3, FILTER_PUMP_ON},
    {MANUAL_FILTRATION_ATO_PUMP_ID, 600, kTopY, kPump, 4, ATO_PUMP_ON},
    {MANUAL_FILTRATION_LEFT_RETURN_ID, 30, kBottomY, 3, 5, 0},
    {MANUAL_FILTRATION_RIGHT_RETURN_ID, 220, kBottomY, 2, 6, 0},
}};
constexpr std::size_t kFilterPumpColumn = 2;
constexpr std::size_t kAtoPumpColumn = 3;
constexpr int kLabelHeight = 40;
constexpr int kStatusHeight = 24;
constexpr int kColumnWidth = 170;
constexpr int kButtonOffset = (kColumnWidth - HOLD_BUTTON_SIZE) / 2;

// Worked out on entry. A hidden column gets no widget, is not drawn and does not react to a
// release.
std::array<bool, 6> g_column_hidden{};
// 0 means not created. The pump columns stay 0, since their buttons belong to g_pumps.
std::array<WM_HWIN, 6> g_valve_buttons{};

std::uint16_t column_label(std::size_t c)
{
    switch (c) {
    case 0: return 130;
    case 1:
        // The main return is named after the number of valves. It shares label 1208 with the last
        // column, but never on screen together: here it needs two valves, while the last column is
        // shown with three.
        switch (NVM_paramGetValue(RETURN_VALVES_NUMBER)) {
        case 3: return 1209;
        case 2: return 1208;
        default: return 462;
        }
    case 2: return 234;
    case 3: return 21;
    case 4: return 1207;
    default: return 1208;
    }
}

// The pumps limit which valves may move once the timer has run out. Drive 2 needs both pumps off,
// drives 5 and 6 just the filter pump, and the drain needs neither. With the ATO pump alone
// running, the left return may move but the main return may not.
bool valve_command_allowed(std::size_t c)
{
    if (timer_running()) return false;
    switch (kColumns[c].drive) {
    case 2: return !pump_running(FILTER_PUMP_ON) && !pump_running(ATO_PUMP_ON);
    case 5:
    case 6: return !pump_running(FILTER_PUMP_ON);
    default: return true;
    }
}

// Not a plain query: a yes also starts the lockout, so ask only when the pump is about to be
// switched on. After a yes, the other pump and the valves are refused until the timer expires.
bool pump_may_start()
{
    if (!return_valve_opened() || timer_running()) return false;
    start_command_timer();
    return true;
}

void filter_pump_on() { GUI_App_ManualFilter_DriveValve(3, 1); }
void filter_pump_off() { GUI_App_ManualFilter_DriveValve(3, 0); }
void ato_pump_on() { GUI_App_ManualFilter_DriveValve(4, 1); }
void ato_pump_off() { GUI_App_ManualFilter_DriveValve(4, 0); }

HoldFace pump_face(bool held)
{
    // The inner colour shows in advance whether a pump can start at all: white with a return valve
    // open, otherwise the colour of an unchosen setting.
    const GUI_COLOR inner = return_valve_opened() ? GUI_WHITE : SETTING_NOT_CHOSEN;
    return held ? HoldFace{SETTING_CHOSEN, UI_GetText(447), inner} : HoldFace{SETTING_NOT_CHOSEN, UI_GetText(429), inner};
}

// Filter pump first, ATO pump second; make_widgets() and the callers of gManualFiltration_IsHeld
// rely on this order.
std::array<HoldButton, 2> g_pumps = {{
    {MANUAL_FILTRATION_FILTER_PUMP_ID, pump_may_start, filter_pump_on, filter_pump_off, pump_face},
    {MANUAL_FILTRATION_ATO_PUMP_ID, pump_may_start, ato_pump_on, ato_pump_off, pump_face},
}};

// Three valves hide nothing, two hide the right return, one hides the left return as well. Any
// other count is treated like two.
void set_hidden_columns()
{
    const std::uint32_t n = NVM_paramGetValue(RETURN_VALVES_NUMBER);
    g_column_hidden = {};
    g_column_hidden[5] = n != 3;
    g_column_hidden[4] = n == 1;
}

// Runs on each paint, so it has to cope with widgets that already exist.
void make_widgets(WM_HWIN window)
{
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        if (g_column_hidden[c]) continue;
        const Column& col = kColumns[c];
        const int bx = col.x + kButtonOffset;
        // Leaves room for the label and status lines: 72 + 40 + 24 = 136 in the top row, 296 in
        // the bottom one.
        const int by = col.y + kLabelHeight + kStatusHeight;
        if (col.valve == kPump) {
            gHoldButton_Create(g_pumps[c == kFilterPumpColumn ? 0 : 1], window, bx, by);
            continue;
        }
        // A button is made again only if its handle is 0 or its window no longer exists; otherwise
        // repeated paints would stack up buttons.
        if (g_valve_buttons[c] != 0 && WM_IsWindow(g_valve_buttons[c]) != 0) continue;
        g_valve_buttons[c] = BUTTON_CreateEx(bx, by, HOLD_BUTTON_SIZE, HOLD_BUTTON_SIZE, window, WM_CF_SHOW, 0, col.id);
        BUTTON_SetFont(g_valve_buttons[c], &GUI_Font20);
    }
}

// The texts follow the valve states before every draw.
void refresh_texts()
{
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        const WM_HWIN b = g_valve_buttons[c];
        // A handle of 0 also covers hidden columns, for which no button was made.
        if (b == 0 || kColumns[c].valve == kPump) continue;
        const std::uint16_t state = GUI_App_GetValveState(kColumns[c].valve);
        BUTTON_SetText(b, UI_GetText(valve_text(state).button));
        BUTTON_SetBkColor(b, BUTTON_CI_UNPRESSED, state == 2 ? SETTING_CHOSEN : SETTING_NOT_CHOSEN);
    }
}

void draw_return_valves(WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextTitle, 0);
    make_widgets(window);
    // Must follow make_widgets(), which creates the valve buttons without a text.
    refresh_texts();
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        if (g_column_hidden[c]) continue;
        const Column& col = kColumns[c];
        const char* name = UI_GetText(column_label(c));
        GUI_SetFont(UI_FontToFit(name, kColumnWidth, &GUI_Font20));
        const GUI_RECT label{col.x, col.y, col.x + kColumnWidth, col.y + kLabelHeight - 1};
        GUI_DispStringInRect(name, &label, GUI_TA_CENTER);
        // A pump's line comes from its state parameter, not from whether its button is held, so
        // the two can differ for a while.
        const std::uint16_t status = col.valve == kPump ? (pump_running(col.pump) ? 411 : 399)
                                                        : valve_text(GUI_App_GetValveState(col.valve)).status;
        const char* state = UI_GetText(status);
        GUI_SetFont(UI_FontToFit(state, kColumnWidth, &GUI_Font20));
        const GUI_RECT line{col.x, col.y + kLabelHeight, col.x + kColumnWidth, col.y + kLabelHeight + kStatusHeight - 1};
        GUI_DispStringInRect(state, &line, GUI_TA_CENTER);
    }
    GUI_SetFont(&GUI_Font24);
    // The label ends where the value starts; the longest languages need the
    // room to its left.
    const GUI_RECT label{160, 360, 535, 385};
    GUI_DispStringInRect(UI_GetText(5), &label, GUI_TA_RIGHT | GUI_TA_VCENTER);
    char temp[16];
    // Shows the right vat, the same one gManualFiltration_StartRequest filters.
    std::snprintf(temp, sizeof temp, "%d%s", static_cast<int>(GUI_App_ToDisplayTemp(GUI_App_GetActualTempAO(VAT_ID_RIGHT))),
                  gCommon_GetTempUnitText());
    const GUI_RECT value{540, 360, 660, 385};
    GUI_DispStringInRect(temp, &value, GUI_TA_LEFT | GUI_TA_VCENTER);
}

// Finds the column by widget id and sends at most one command. A release that is not allowed at
// that moment is dropped, not kept for later.
void valve_released(int id)
{
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        if (kColumns[c].id != id || kColumns[c].valve == kPump || g_column_hidden[c]) continue;
        if (!valve_command_allowed(c)) return;
        // Started before the command goes out, so a further release already finds the lockout
        // running.
        start_command_timer();
        GUI_App_ManualFilter_DriveValve(kColumns[c].drive, 0);
        UI_InvalidateScreen();
        return;
    }
}

void delete_return_valve_widgets()
{
    // Held pumps are switched off before their buttons go.
    for (HoldButton& p : g_pumps) gHoldButton_Delete(p);
    for (WM_HWIN& b : g_valve_buttons) {
        if (b != 0 && WM_IsWindow(b) != 0) WM_DeleteWindow(b);
        // Cleared even when the window was already gone, so the next visit creates new buttons.
        b = 0;
    }
}

}  // namespace

// With a split vat, one vat that is off is enough, and communication blocks the row only when it
// fails on both sides. Otherwise only the right vat counts, and its failed oil level sensor blocks
// the row too.
std::uint8_t gManualFiltration_IsServiceRowEnabled()
{
    std::array<std::uint8_t, 8> e41{};
    NVM_paramGet(SYS_ERROR_FLAGS, e41.data());
    if (e41[E41_ACTIVE] != 0 || e41[E41_PAD_CHANGE] != 0 || GUI_App_IsDuplicateUnit() != 0) return 0;
    if (GUI_App_GetVibBusyFlag() != 0) return 0;
    if (gLaneConf_SplitVat()) {
        if (comm_failed(VAT_ID_LEFT) && comm_failed(VAT_ID_RIGHT)) return 0;
        return state_of(VAT_ID_LEFT) == kStateOff || state_of(VAT_ID_RIGHT) == kStateOff ? 1 : 0;
    }
    if (comm_failed(VAT_ID_RIGHT) || NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_RIGHT) == 1) return 0;
    return state_of(VAT_ID_RIGHT) == kStateOff ? 1 : 0;
}

// Checks the conditions again at the moment of the press, as they may have changed since the row
// was drawn, and also requires that no node owns the valves. A split vat leads to the side
// selection; otherwise the request starts at once.
void gManualFiltration_ServiceRowPressed()
{
    if (!system_error_clear() || GUI_App_IsDuplicateUnit() != 0 || GUI_App_GetValveOwnerNode() != VALVE_OWNER_NONE) return;
    const bool right_off = state_of(VAT_ID_RIGHT) == kStateOff;
    if (gLaneConf_SplitVat()) {
        if (right_off || state_of(VAT_ID_LEFT) == kStateOff) UI_SwitchScreen(SCREEN_MANUAL_FILTRATION);
        return;
    }
    if (right_off) gManualFiltration_StartRequest(0);
}

std::uint8_t gManualFiltration_IsBusy() { return g_busy.load(); }
void gManualFiltration_SetBusy(std::uint8_t busy) { g_busy.store(busy != 0 ? 1 : 0); }

// Works on the right vat, whichever way it is reached. The obstacles in the first test bring up
// the overlay, whereas a right vat that is not off ends the call silently and leaves the busy flag
// as it was.
void gManualFiltration_StartRequest(std::uint8_t from_side_select)
{
    // Oil in the pan is an obstacle only while filtration is not blocked. If it is blocked, the
    // oil alone does not stop the request, which then goes out through FILTER_MAIN_request2 below.
    const bool oil_in_pan = FILTER_oilInPanSequenceGet() != 0 && GUI_App_IsFiltrationBlocked() == 0;
    if (getFilterstatus() != 0 || oil_in_pan || GUI_App_GetVibBusyFlag() != 0 || comm_failed(VAT_ID_RIGHT)) {
        // Lets the side selection take touches again.
        gManualFiltration_SetBusy(0);
        UI_RequestVatOverlay(kOverlayFilterBusy, VAT_ID_LEFT, UI_DEFER_MODE_FULL_SCREEN);
        GUI_App_SetPendingAction();
        return;
    }
    if (from_side_select != 0) gCommon_DiagnosticsCaller(kCallerManualFiltration, 1);
    if (state_of(VAT_ID_RIGHT) != kStateOff) return;
    // Set before the request is made, so touches are already ignored while it is being handled.
    gManualFiltration_SetBusy(1);
    if (GUI_App_IsFiltrationBlocked() != 0) {
        FILTER_MAIN_request2(kFilterRequestManual, VAT_ID_RIGHT, 1);
    } else {
        FILTER_MAIN_request(kFilterRequestManual, VAT_ID_RIGHT, 1);
    }
}

void gManualFiltration_ShowReturnValveScreen() { UI_SwitchScreen(SCREEN_MANUAL_FILTRATION_RETURN_VALVE); }

std::uint8_t gManualFiltration_CommandTimerRunning() { return timer_running() ? 1 : 0; }

// 0 is the filter pump, 1 the ATO pump; a larger index reads as not held.
std::uint8_t gManualFiltration_IsHeld(std::size_t pump) { return pump < g_pumps.size() && g_pumps[pump].held ? 1 : 0; }

// Forgets handles and held marks without deleting windows or switching pumps off, so it cannot
// replace delete_return_valve_widgets() while the screen is up.
void gManualFiltration_Reset()
{
    g_busy.store(0);
    TIMER_DeleteKept(g_command_timer);
    for (HoldButton& p : g_pumps) {
        p.held = false;
        p.window = 0;
    }
    g_valve_buttons = {};
    for (UiElementState& s : g_side_buttons.record) s.widget = 0;
}

int gEvManualFiltrationHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextTitle, &g_side_buttons.layout, side_enter, side_draw};
    // Only presses and releases are swallowed while a request is pending; drawing, entering and
    // leaving still reach the shared handler. The touch counts as activity all the same.
    if (event != nullptr && (event->code == UI_EVT_PRESSED || event->code == UI_EVT_RELEASED) &&
        gManualFiltration_IsBusy() != 0) {
        gCommon_RestartInactivityTimer();
        return 0;
    }
    return gSetting_ScreenEvent(screen, event);
}

namespace {
// The return valves as gSetting_DispatchEvent takes them: no inactivity
// timer, the valve buttons drawn and touched by the screen itself.
struct ReturnValveShape : SettingShape {
    static SettingTimer timer() { return SettingTimer::none; }
    static void entered(const UiEvent&)
    {
        gManualFiltration_SetBusy(0);
        // Needed before the first paint, which creates widgets according to these marks.
        set_hidden_columns();
    }
    static void paint(WM_HWIN window) { draw_return_valves(window); }
    static const UiScreenLayout* pressed(const UiEvent&) { return nullptr; }
    static const UiScreenLayout* released(const UiEvent& event)
    {
        valve_released(UI_EventWidgetId(&event));
        return nullptr;
    }
    static void left(const UiEvent&)
    {
        // Comes first so that a pump still held is switched off before the next step is started
        // below.
        delete_return_valve_widgets();
        // In any other return mode, leaving the screen starts nothing and leaves popups alone.
        if (GUI_App_ManualFilter_GetReturnMode() == kReturnModeStart) {
            UI_ClosePopup();
            GUI_App_ManualFilter_StartPressed();
        }
    }
    static int other(const UiEvent&) { return 0; }
};
}  // namespace

int gEvManualFiltrationReturnValveHandler(std::size_t, const UiEvent* event)
{
    // Holds no state of its own, so a new object for each event loses nothing.
    ReturnValveShape shape;
    return gSetting_DispatchEvent(shape, event);
}

int gEvManualFiltrationVatHandler(std::size_t, const UiEvent*) { return 0; }

// Shares its left, top and bottom edges with the temperature value in draw_return_valves() but
// ends at x 595 instead of 660.
GUI_RECT gManualFiltration_GetButtonRect() { return GUI_RECT{540, 360, 595, 385}; }
