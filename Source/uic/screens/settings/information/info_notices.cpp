/*
 * Runs the event handlers of five small notice and information screens. Three of them pair a
 * static layout with enter, draw and exit functions and pass every event to gSetting_ScreenEvent;
 * the recovery times go through a StatsScreen, and the OQS notice through a page object built for
 * each event. The button states live in this namespace, so they keep their widgets from one event
 * to the next. A vat key resets the oil life in its handler before the generic screen code sees
 * the event. The reset-done message is chosen on entry from the passcode request and kept in
 * g_done_text.
 */
#include "screens/settings/information/info_notices.h"

#include "control/audio/audio_ao.h"
#include "gui/fonts.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/information/information.h"
#include "screens/settings/filtration/oqs_setup.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/information/stats_screen.h"
#include "ui/keypad_entry.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <cstdio>

namespace {

// Each text gets a box 90 high and the next box starts 100 lower, which leaves a gap of 10. Two
// texts from y = 80 take 80 to 170 and 180 to 270.
void draw_lines(std::initializer_list<std::uint16_t> texts, int y, const GUI_FONT* font)
{
    for (std::uint16_t id : texts) {
        gStats_DrawCentredText(id, GUI_RECT{20, y, 779, y + 90}, font);
        y += 100;
    }
}

// ---- RECIPES NOT AVAILABLE (79) --------------------------------------------------------

constexpr std::uint32_t kTuneRecipes = 7;
const UiButtonDesc kYes = gSetting_AnswerButton(606, 160, 80, &GUI_Font30);
UiElementState g_yes{0, nullptr, SCREEN_RECIPES_NOT_AVAILABLE, SCREEN_MAIN_MENU, 0, RECIPES_NOT_AVAILABLE_YES_ID};
const std::array<UiElement, 1> kRecipesElements = {{{UI_ELEM_BUTTON, 320, 300, &kYes}}};
// Entries pair with the element array by index, so a new element needs its state added at the same
// place here.
std::array<void*, 1> g_recipes_runtime = {&g_yes};
const UiScreenLayout kRecipesLayout{SCREEN_RECIPES_NOT_AVAILABLE, 1, kRecipesElements.data(),
                                    g_recipes_runtime.data(), nullptr};

// The tune is tied to the screen's life: what entry starts, exit stops by the same number.
void recipes_enter() { Play_Tune(kTuneRecipes); }
void recipes_exit() { Stop_Tune(kTuneRecipes); }
void recipes_draw(WM_HWIN) { draw_lines({611, 612}, 80, &GUI_Font30); }

// ---- RECOVERY STATISTICS (30) ------------------------------------------------------------

const char* recovery_left_header() { return gLaneConf_IsSplitVat() != 0 ? UI_GetText(330) : " "; }
constexpr std::array<StatsRowSpec, 1> kRecoveryRows = {{{"1.", 326, gRecoveryStats_LeftText, gRecoveryStats_RightText}}};
StatsScreen g_recovery(SCREEN_RECOVERY_STATISTICS, 446, kRecoveryRows, {{0x1, false, false}});
// One buffer a vat, so that the left and right texts can both be held while a row is drawn.
std::array<char, 12> g_left_text{};
std::array<char, 12> g_right_text{};

// gInfo_FormatMinSec returns one shared buffer that the next call overwrites. The copy keeps the
// left time from turning into the right one. The longest text, "255:59", fits the 12 bytes.
const char* min_sec(std::array<char, 12>& out, ParamId id)
{
    std::snprintf(out.data(), out.size(), "%s", gInfo_FormatMinSec(NVM_paramGetValue(id)));
    return out.data();
}

// ---- SELECT VAT TO RESET (44) ----------------------------------------------------------------

void reset_vat(std::uint32_t vat, std::uintptr_t, std::uint32_t) { NVM_oilLifeReset(static_cast<std::uint8_t>(vat)); }
const UiButtonDesc kLeftButton = gSetting_AnswerButton(329, 220, 110, &GUI_Font30);
const UiButtonDesc kRightButton = gSetting_AnswerButton(465, 220, 110, &GUI_Font30);
// Neither button has a callback: the states only name the next screen, and
// gEvResetVatSelectHandler does the reset itself from the widget id.
std::array<UiElementState, 2> g_vat_buttons = {{
    {0, nullptr, SCREEN_RESET_VAT_SELECT, SCREEN_USAGE_RESET_DONE, 0, RESET_VAT_LEFT_ID},
    {0, nullptr, SCREEN_RESET_VAT_SELECT, SCREEN_USAGE_RESET_DONE, 0, RESET_VAT_RIGHT_ID},
}};
const std::array<UiElement, 2> kVatElements = {{
    {UI_ELEM_BUTTON, 150, 200, &kLeftButton},
    {UI_ELEM_BUTTON, 430, 200, &kRightButton},
}};
std::array<void*, 2> g_vat_runtime = {&g_vat_buttons[0], &g_vat_buttons[1]};
const UiScreenLayout kVatLayout{SCREEN_RESET_VAT_SELECT, 2, kVatElements.data(), g_vat_runtime.data(), nullptr};
void vat_draw(WM_HWIN) { draw_lines({486}, 90, &GUI_Font30); }

// ---- reset done (45) -----------------------------------------------------------------------------

struct DoneText {
    std::int8_t request;
    std::uint16_t text;
};
// Pairs a passcode purpose with the text to show. The numbers must stay equal to the purpose codes
// that the information hub passes to UI_PasscodeRequest.
constexpr std::array<DoneText, 3> kDoneTexts = {{{5, 16}, {45, 625}, {79, 1061}}};
std::uint16_t g_done_text = 0;
const UiButtonDesc kDoneOk = gSetting_PictureButton(&bmSettingSave, false);
UiElementState g_done_ok{0, nullptr, SCREEN_USAGE_RESET_DONE, SCREEN_INFORMATION, 0, RESET_DONE_OK_ID};
const std::array<UiElement, 1> kDoneElements = {{{UI_ELEM_BUTTON, 370, 300, &kDoneOk}}};
std::array<void*, 1> g_done_runtime = {&g_done_ok};
const UiScreenLayout kDoneLayout{SCREEN_USAGE_RESET_DONE, 1, kDoneElements.data(), g_done_runtime.data(), nullptr};

// Looks up the pending request in kDoneTexts. After a fresh-oil reset the request is 45, so text
// 625 is shown; a request without a row falls back to text 16.
void done_enter()
{
    const std::int8_t request = UI_PasscodeRequest(0, 0);
    for (const DoneText& d : kDoneTexts) {
        if (d.request == request) {
            g_done_text = d.text;
            return;
        }
    }
    // Opened by no reset of its own (a request of the screen), the screen
    // shows the notice of its title, the general usage data, not a bare key.
    g_done_text = kDoneTexts[0].text;
}
void done_draw(WM_HWIN)
{
    // Zero means the screen has not been entered since start-up or gInfoNotices_Reset(), so there
    // is no message to draw.
    if (g_done_text != 0) draw_lines({g_done_text}, 120, &GUI_Font30);
}

// ---- OQS COMMISSIONED (68) -----------------------------------------------------------------------

constexpr std::uint32_t kCallerReplaceSensor = 29;

// Tells the two uses of the OQS notice apart by the caller recorded for the diagnostics screens.
bool replacing() { return gCommon_DiagnosticsCaller(0, 0) == kCallerReplaceSensor; }

}  // namespace

const char* gRecoveryStats_LeftText() { return min_sec(g_left_text, LAST_RECOVERY_TIME_LEFT); }
const char* gRecoveryStats_RightText() { return min_sec(g_right_text, LAST_RECOVERY_TIME_RIGHT); }
const char* gRecoveryStats_RightHeader() { return UI_GetText(gLaneConf_IsSplitVat() != 0 ? 466 : 385); }
std::uint16_t gUsageResetDone_TextId() { return g_done_text; }

int gEvRecipesNotAvailableHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{0, &kRecipesLayout, recipes_enter, recipes_draw, recipes_exit};
    const int result = gSetting_ScreenEvent(screen, event);
    // The stop follows gSetting_ScreenEvent, so it has the last word on the timer when the screen
    // opens.
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA))
        gCommon_StopInactivityTimer();
    return result;
}

int gEvRecoveryStatsHandler(std::size_t, const UiEvent* event)
{
    // Functions are passed, not finished texts, so the headings follow the lane configuration at
    // the time they are called.
    g_recovery.setHeader(recovery_left_header, gRecoveryStats_RightHeader);
    return g_recovery.handle(event);
}

int gEvResetVatSelectHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{282, &kVatLayout, nullptr, vat_draw};
    // The reset is made on the press and again on the release.
    if (event != nullptr && (event->code == UI_EVT_PRESSED || event->code == UI_EVT_RELEASED)) {
        // The reset comes before gSetting_ScreenEvent, which may act on the button's target and
        // leave for the reset-done screen.
        const int id = UI_EventWidgetId(event);
        if (id == RESET_VAT_LEFT_ID) reset_vat(0, 0, 0);
        if (id == RESET_VAT_RIGHT_ID) reset_vat(1, 0, 0);
    }
    const int result = gSetting_ScreenEvent(screen, event);
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA))
        gCommon_StopInactivityTimer();
    return result;
}

int gEvUsageResetDoneHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{282, &kDoneLayout, done_enter, done_draw};
    return gSetting_ScreenEvent(screen, event);
}

int gEvOqsCommissionedHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    // Built anew for each event, so the choice between the two notices follows the current caller
    // and one event sees a single answer throughout.
    struct Commissioned : PageShape {
        bool replace = replacing();
        void paint(WM_HWIN window) const
        {
            GUI_SetBkColor(GUI_WHITE);
            GUI_Clear();
            gCommon_DrawTitledLayout(window, replace ? 922 : 545, 0);
            if (replace) {
                // The replacement notice has two lines, at 110 and 210; the plain one has a single
                // line at 160, midway between them.
                draw_lines({833, 459}, 110, &GUI_Font30);
            } else {
                draw_lines({459}, 160, &GUI_Font30);
            }
        }
        static int other(const UiEvent&) { return 1; }
    } screen;
    if (screen.replace) gOqsSetup_StoreSensorInstalledDate();
    return gSetting_DispatchEvent(screen, event);
}

void gInfoNotices_Reset()
{
    g_recovery.reset();
    g_done_text = 0;
    // Only the widget is cleared. The targets and ids of these states are set once at their
    // definition and nothing fills them in again, so emptying the whole state would leave dead
    // buttons.
    for (UiElementState* s : {&g_yes, &g_vat_buttons[0], &g_vat_buttons[1], &g_done_ok}) s->widget = 0;
}
