/*
 * Nineteen caller codes share three screens here: a yes/no confirmation, a completion page with
 * OK, and a progress page. The current code is kept behind gCommon_DiagnosticsCaller, and each
 * handler uses it to look up the row in kCodes that supplies texts, actions and target screens.
 * YES runs the row's action and opens its next screen; for codes 2, 3 and 12 that is the progress
 * page, which arms a timer. If the completion page opens while a filter-board timer is still
 * pending, it ends that wait; otherwise the expiry puts a failure text on the progress page. Timer
 * slots and progress texts are atomics, because timer callbacks touch them as well as the screens.
 */
#include "screens/settings/diagnostics/diag_confirm.h"

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "can/settings_messages.h"
#include "control/vat/vat_manager.h"
#include "gui/fonts.h"
#include "params/daily_stats.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/settings_files.h"
#include "platform/soft_timer.h"
#include "platform/trace.h"
#include "screens/settings/diagnostics/clear_statistics.h"
#include "screens/settings/information/oil_life.h"
#include "screens/settings/filtration/oqs_setup.h"
#include "screens/settings/diagnostics/resets.h"
#include "screens/settings/settings_images.h"
#include "screens/settings/diagnostics/temp_mode.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/gui_app.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <atomic>

namespace {

constexpr std::uint16_t kNoText = 0;
constexpr std::uint16_t kConfirm = 69;
// Stands in a row's last column for "leave the caller code alone"; done_ok compares against it, so
// 255 cannot be used as a real code there.
constexpr std::uint8_t kKeepCode = 0xFF;
constexpr std::uint16_t kTpmAfterReset = 10;  // the oil-quality reading a sensor reset starts from
constexpr std::uint8_t kFibReset1 = 1;
constexpr std::uint8_t kFibReset2 = 2;
constexpr std::uint8_t kOqsSensorReset = 1;

// ---- YES actions ------------------------------------------------------------

void reset_passcodes() { NVM_resetPasscodes(); }

void reset_passwords()
{
    NVM_resetPasswords();
    // Raised after the reset, so that whoever acts on the flag finds the new codes already stored.
    NVM_paramSetValue(ACCESS_CODES_SEND_PENDING, 1);
}

// The filter board resets when the CAN manager sends the request; its answer
// is ours only when this board asked.
void fib_reset(std::uint8_t kind)
{
    // The kind is stored before the pending flag, so a sender that sees the flag never picks up
    // the kind of an earlier request.
    NVM_paramSetValue(FIB_RESET_VALUE, kind);
    NVM_paramSetValue(FIB_RESET_SEND_PENDING, 1);
    CAN_FibResetRequestedSet();
}

void fib_reset_1() { fib_reset(kFibReset1); }

// Repeats the steps of fib_reset with kind 2, but puts the oil-quality reading back to 10, sends
// it and updates the oil life before the request is marked as ours. A change to the request steps
// in fib_reset has to be made here too.
void fib_reset_2()
{
    NVM_paramSetValue(FIB_RESET_VALUE, kFibReset2);
    NVM_paramSetValue(FIB_RESET_SEND_PENDING, 1);
    NVM_paramSetValue(OQS_LAST_TPM, kTpmAfterReset);
    CAN_Send_oqs_data();
    gUpdateOilLifeAfterDispose();
    CAN_FibResetRequestedSet();
}

void factory_menu()
{
    NVM_resetFactoryMenu();
    gResets_RestoreSnapshot();
}

// The left vat goes off a second after the right one.
std::atomic<int> g_vat_off_timer{0};

// Timer callback, hence the GUI lock before it switches the vat. It gives up its own timer first,
// which leaves g_vat_off_timer free for the next bad_crc.
void left_vat_off()
{
    GUI_ScopedLock lock;
    TIMER_DeleteKept(g_vat_off_timer);
    GUI_App_SwitchVatOff(VAT_ID_LEFT);
}

constexpr std::uint32_t kVatOffDelayTicks = 100;

void bad_crc()
{
    NVM_paramSetValue(CW_RECORD_RESTORE, 1);
    NVM_restoreFromBackup();
    GUI_App_SwitchVatOff(VAT_ID_RIGHT);
    // Only the right vat is switched off directly; the left one follows from the timer, so this
    // function returns before both are off.
    TIMER_StartOneShotOnce(g_vat_off_timer, kVatOffDelayTicks, left_vat_off);
    gResets_RestoreSnapshot();
    // Cleared after the restore, so that a flag brought back with the backup would not stay set.
    NVM_paramSetValue(MENU_UPGRADE_PENDING, 0);
}

void recovery_fault() { NVM_clearRecoveryFault(); }
void filter_stats() { NVM_clearDailyFilterStats(); }
void error_history() { NVM_clearErrorHistory(); }
void report_card() { NVM_reportCardReset(); }

// The settings the other boards need after the factory defaults, in this order.
constexpr std::array<int (*)(), 15> kSettingsMessages = {
    CAN_Send_OilRotationSettings,
    [] { return CAN_Send_RotateOilValveRequest(0, 0, 0); },
    CAN_Send_FilterTimeSettings_Cmd,
    CAN_Send_FilterTimePart2Param_Cmd,
    [] { return CAN_Send_Bypass_Button_Cmd(static_cast<std::uint8_t>(NVM_paramGetValue(BYPASSBUTTONENABLE_TYPE))); },
    CAN_Send_ODFlowRate_AIFDelayTimer,
    CAN_Send_DST_Settings,
    CAN_Send_Language_Cmd,
    CAN_Send_CleanScreenSettings_Cmd,
    CAN_Send_ScreenSaverTimer_Cmd,
    CAN_Send_OQS_Settings_Cmd,
    CAN_Send_Filter_Pad_Time_Cmd,
    CAN_Send_System_Settings_Cmd,
    [] { return CAN_Send_DemoMode_Enable_Cmd(static_cast<std::uint8_t>(NVM_paramGetValue(DEMO_MODE))); },
    CAN_Send_BlowerType_Cmd,
};

void factory_defaults()
{
    NVM_paramSetValue(CW_RECORD_RESTORE, 1);
    NVM_restoreFromBackup();
    gResets_RestoreSnapshot();
    NVM_paramSetValue(MENU_UPGRADE_PENDING, 0);
    // Runs after the restore because the messages carry settings: the bypass and demo-mode
    // entries, for example, read their parameter at the moment of sending. Results are dropped, so
    // a message that fails does not hold back the ones after it.
    for (int (*send)() : kSettingsMessages) send();
}

void tpm_value()
{
    NVM_paramSetValue(OQS_LAST_TPM, kTpmAfterReset);
    CAN_Send_oqs_data();
}

void oqs_sensor()
{
    gOqsSetup_StoreSensorInstalledDate();
    NVM_paramSetValue(OQS_ENABLE, 1);
    CAN_Send_OQS_Sensor_Reset(kOqsSensorReset);
}

// ---- the table ---------------------------------------------------------------

struct CodeRow {
    // The part that gDiag_CallerCode hands out. The OK action stays outside it and is run by
    // done_ok alone.
    DiagCallerCode c;
    void (*ok_action)();
};

constexpr std::uint16_t N = SCREEN_NONE;
// Rows are found by code, not by position: the codes have gaps, so code 15 sits at index 13. Codes
// 4, 5, 15 and 26 have no question and no YES or NO target, so both buttons do nothing for them.
// Code 12 has a YES target but no action, because its work hangs on the timer that the progress
// page arms. Codes 7 and 29 give a code in the last column, which OK sets before it changes
// screen.
constexpr std::array<CodeRow, 19> kCodes = {{
    {{0, 417, kConfirm, reset_passcodes, SCREEN_DIAG_DONE, SCREEN_DIAG_MANAGER_MENU, 419, 420, SCREEN_PASSCODE_SETUP,
      kKeepCode}, nullptr},
    {{1, 422, kConfirm, reset_passwords, SCREEN_DIAG_DONE, SCREEN_DIAG_SERVICE_MENU, 422, 423,
      SCREEN_DIAG_SERVICE_MENU, kKeepCode}, nullptr},
    {{2, 212, kConfirm, fib_reset_1, SCREEN_USB_MENU_UPLOAD_PROGRESS, SCREEN_DIAG_SERVICE_MENU, 212, 455,
      SCREEN_DIAG_SERVICE_MENU, kKeepCode}, nullptr},
    {{3, 214, kConfirm, fib_reset_2, SCREEN_USB_MENU_UPLOAD_PROGRESS, SCREEN_DIAG_SERVICE_MENU, 214, 455,
      SCREEN_DIAG_SERVICE_MENU, kKeepCode}, nullptr},
    {{4, kNoText, kNoText, nullptr, N, N, 1085, 574, SCREEN_USB_MENU_OPERATION, kKeepCode}, nullptr},
    {{5, kNoText, kNoText, nullptr, N, N, 1085, 128, SCREEN_COPY_SETTINGS_FROM_USB, kKeepCode}, nullptr},
    {{6, 1097, kConfirm, factory_menu, SCREEN_OQS_COMMISSIONED, SCREEN_RESETS, 458, 456, SCREEN_RESETS, kKeepCode},
     nullptr},
    {{7, 1098, kConfirm, bad_crc, SCREEN_OQS_COMMISSIONED, SCREEN_RESETS, 458, 456, SCREEN_OQS_COMMISSIONED, 23},
     nullptr},
    {{8, 1041, kConfirm, recovery_fault, SCREEN_DIAG_DONE, SCREEN_RESETS, 458, 456, SCREEN_RESETS, kKeepCode}, nullptr},
    {{9, 551, kConfirm, gTempMode_Toggle, SCREEN_DIAG_DONE, SCREEN_TEMP_MODE, 551, 62, SCREEN_TEMP_MODE, kKeepCode},
     gTempMode_RefreshRowText},
    {{10, 54, kConfirm, filter_stats, SCREEN_DIAG_DONE, SCREEN_CLEAR_STATISTICS, 54, 62, SCREEN_CLEAR_STATISTICS,
      kKeepCode}, nullptr},
    {{11, 54, kConfirm, error_history, SCREEN_DIAG_DONE, SCREEN_CLEAR_STATISTICS, 54, 62, SCREEN_CLEAR_STATISTICS,
      kKeepCode}, nullptr},
    {{12, 54, kConfirm, nullptr, SCREEN_USB_MENU_UPLOAD_PROGRESS, SCREEN_CLEAR_STATISTICS, 54, 62,
      SCREEN_CLEAR_STATISTICS, kKeepCode}, nullptr},
    {{15, kNoText, kNoText, nullptr, N, N, 347, 227, SCREEN_DIAG_SERVICE_MENU, kKeepCode}, nullptr},
    {{25, 457, kConfirm, factory_defaults, SCREEN_OQS_COMMISSIONED, SCREEN_RESETS, 458, 456, SCREEN_RESETS,
      kKeepCode}, nullptr},
    {{26, kNoText, kNoText, nullptr, N, N, 551, 62, SCREEN_MANAGER_SETTINGS, kKeepCode}, nullptr},
    {{27, 744, kConfirm, report_card, SCREEN_DIAG_DONE, SCREEN_RESETS, 458, 456, SCREEN_RESETS, kKeepCode}, nullptr},
    {{28, 920, kConfirm, tpm_value, SCREEN_DIAG_DONE, SCREEN_RESETS, 458, 456, SCREEN_RESETS, kKeepCode}, nullptr},
    {{29, 828, 830, oqs_sensor, SCREEN_OQS_COMMISSIONED, SCREEN_RESETS, kNoText, kNoText, SCREEN_TECH_MODES, 29},
     nullptr},
}};

// Returns a pointer into the constant table, valid for the whole run, or null for a code without a
// row. With a duplicated code the first row would win.
const CodeRow* row_of(std::uint32_t code)
{
    for (const CodeRow& r : kCodes) {
        if (r.c.code == code) return &r;
    }
    return nullptr;
}

// Looked up afresh on every call, so a changed caller code takes effect at the next event or draw.
// Callers must allow for null.
const CodeRow* current_row() { return row_of(gCommon_DiagnosticsCaller(0, 0)); }

// ---- drawing -----------------------------------------------------------------

void draw_text(std::uint16_t text_id, const GUI_RECT& area, const GUI_FONT* largest)
{
    if (text_id == kNoText) return;
    const char* text = UI_GetText(text_id);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(GUI_BLACK);
    // The font is chosen for the width of the area only, 759 for the question area (779 - 20),
    // with the given font as the upper limit.
    GUI_SetFont(UI_FontToFit(text, area.x1 - area.x0, largest));
    GUI_DispStringInRect(text, &area, GUI_TA_HCENTER | GUI_TA_VCENTER);
}

void page(WM_HWIN window, std::uint16_t title)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, title, 0);
}

// A choice button with a wider rim round its face.
UiButtonDesc text_button(std::uint16_t text_id, std::int16_t width, std::int16_t height)
{
    UiButtonDesc d = gSetting_ChoiceButton(text_id, width, height, &GUI_Font32);
    // The face is 16 smaller than the button each way: 230 by 180 leaves 214 by 164.
    d.widget_width = static_cast<std::int16_t>(width - 16);
    d.widget_height = static_cast<std::int16_t>(height - 16);
    return d;
}

// ---- the confirmation (41) -------------------------------------------------------

constexpr GUI_RECT kQuestionArea{20, 90, 779, 170};
// Widget id of the choice released last, 0 for none. The handler sets it; leave_confirm needs it
// to know which button to recolour and whether the answer was YES.
int g_confirm_pressed = 0;

void confirm_yes(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    const CodeRow* r = current_row();
    if (r == nullptr || r->c.yes_target == N) return;
    // The row is fetched before the action runs and points into constant data, so the target stays
    // the one that was confirmed even if the action changes the caller code.
    gCommon_DiagnosticsCaller(r->c.code, 1);
    if (r->c.yes != nullptr) r->c.yes();
    UI_SwitchScreen(r->c.yes_target);
}

void confirm_no(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    const CodeRow* r = current_row();
    if (r == nullptr || r->c.no_target == N) return;
    UI_SwitchScreen(r->c.no_target);
}

// Not constant, because the colour changes while a choice is pressed. The order must match
// g_confirm_states: confirm_colour finds the id in one array and paints the same index in the
// other.
std::array<UiButtonDesc, 2> g_confirm_buttons = {text_button(606, 230, 180), text_button(389, 230, 180)};
std::array<UiElementState, 2> g_confirm_states = {
    UiElementState{0, confirm_yes, SCREEN_DIAG_CONFIRM, SCREEN_DIAG_CONFIRM, 0, DIAG_YES_ID},
    UiElementState{0, confirm_no, SCREEN_DIAG_CONFIRM, SCREEN_DIAG_CONFIRM, 0, DIAG_NO_ID}};
const std::array<UiElement, 2> kConfirmElements = {{
    {UI_ELEM_BUTTON, 140, 190, &g_confirm_buttons[0]},
    {UI_ELEM_BUTTON, 430, 190, &g_confirm_buttons[1]},
}};
std::array<void*, 2> g_confirm_runtime = {&g_confirm_states[0], &g_confirm_states[1]};
const UiScreenLayout kConfirmLayout{SCREEN_DIAG_CONFIRM, 2, kConfirmElements.data(), g_confirm_runtime.data(),
                                    nullptr};

void draw_question(WM_HWIN)
{
    const CodeRow* r = current_row();
    draw_text(r != nullptr ? r->c.question : kNoText, kQuestionArea, &GUI_Font32);
}

void confirm_colour(int id, GUI_COLOR colour)
{
    for (std::size_t i = 0; i < g_confirm_states.size(); ++i) {
        if (static_cast<int>(g_confirm_states[i].id) == id) g_confirm_buttons[i].colour = colour;
    }
}

void leave_confirm()
{
    // Puts the face colour back for the next visit, as the buttons outlive the screen. With
    // nothing pressed the id is 0 and no button should match.
    confirm_colour(g_confirm_pressed, UI_COLOR_FACE_3D);
    // Leaving after YES to the second filter-board reset also clears E83
    // and the cooks to the next filtration.
    if (g_confirm_pressed == DIAG_YES_ID && gCommon_DiagnosticsCaller(0, 0) == 3) {
        CAN_Send_E83_Reset_Request();
        CAN_CooksToFilterReset();
        UIC_TRACE(" E83 Resetted ");
    }
    g_confirm_pressed = 0;
}

// ---- the completion (42) -----------------------------------------------------------

constexpr GUI_RECT kDoneMessageArea{20, 90, 520, 390};

void done_ok(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    const CodeRow* r = current_row();
    if (r == nullptr) return;
    if (r->ok_action != nullptr) r->ok_action();
    // Set before the switch, so that the next screen already sees the new code: OK on code 7
    // leaves 23 behind.
    if (r->c.ok_code != kKeepCode) gCommon_DiagnosticsCaller(r->c.ok_code, 1);
    if (r->c.ok_target != N) UI_SwitchScreen(r->c.ok_target);
}

UiButtonDesc g_ok_button = text_button(810, 200, 160);
UiElementState g_ok_state{0, done_ok, SCREEN_DIAG_DONE, SCREEN_DIAG_DONE, 0, DIAG_OK_ID};
const std::array<UiElement, 1> kDoneElements = {{{UI_ELEM_BUTTON, 560, 160, &g_ok_button}}};
std::array<void*, 1> g_done_runtime = {&g_ok_state};
const UiScreenLayout kDoneLayout{SCREEN_DIAG_DONE, 1, kDoneElements.data(), g_done_runtime.data(), nullptr};

void draw_done_text(WM_HWIN)
{
    const CodeRow* r = current_row();
    draw_text(r != nullptr ? r->c.done_text : kNoText, kDoneMessageArea, &GUI_Font32);
}

// The filter board answered in time: its time-out routine ends the wait.
void enter_done()
{
    // A slot other than 0 means the time-out has not fired yet. Calling the expiry by hand deletes
    // the timer; the failure text it also stores belongs to the progress page, and arm replaces it
    // at the next wait.
    const std::uint32_t code = gCommon_DiagnosticsCaller(0, 0);
    if (code == 2 && gDiag_PendingTimer(DiagTimer::FibReset1) != 0) gFibReset1_Expired();
    if (code == 3 && gDiag_PendingTimer(DiagTimer::FibReset2) != 0) gFibReset2_Expired();
}

// ---- the progress screen (49) and the pending actions' timers -------------------------

constexpr GUI_RECT kProgressMessageArea{20, 90, 779, 300};
// With 100 ticks to the second, as the vat delay has it, the filter board gets 30 s and the
// gateway reset 3 s.
constexpr std::uint32_t kFibResetTicks = 3000;
constexpr std::uint32_t kGatewayResetTicks = 300;
constexpr std::uint16_t kTextFibFailed1 = 1055;
constexpr std::uint16_t kTextFibFailed2 = 1054;

// Ties a caller code to its timer, the routine run on expiry, and the texts shown while waiting.
struct PendingAction {
    std::uint8_t code;
    DiagTimer timer;
    std::uint32_t ticks;
    TimerCallback expired;
    std::uint16_t title;
    std::uint16_t message;
};
constexpr std::array<PendingAction, 3> kPending = {{
    {2, DiagTimer::FibReset1, kFibResetTicks, gFibReset1_Expired, 212, 213},
    {3, DiagTimer::FibReset2, kFibResetTicks, gFibReset2_Expired, 214, 215},
    {12, DiagTimer::GatewayReset, kGatewayResetTicks, gServiceReset_ClearGatewayDatabase, 54, 1325},
}};
// Progress texts of the menu copies, which wait on another screen's work.
struct ProgressText {
    std::uint8_t code;
    std::uint16_t title;
    std::uint16_t message;
};
constexpr std::array<ProgressText, 2> kMenuCopies = {{{4, 1085, 575}, {5, 1085, 129}}};

// One slot per DiagTimer, indexed by the enumerator's value; 0 means no timer. A further
// enumerator needs a larger array and a place in the list in gDiag_Reset.
std::array<std::atomic<int>, 3> g_timers{};
std::atomic<std::uint16_t> g_progress_title{kNoText};
std::atomic<std::uint16_t> g_progress_message{kNoText};

std::atomic<int>& slot_of(DiagTimer which) { return g_timers[static_cast<std::size_t>(which)]; }

void arm(const PendingAction& p)
{
    // Entering the page again during a wait neither restarts the time nor makes a second timer.
    if (slot_of(p.timer).load() != 0) return;
    const int slot = TIMER_Create(TIMER_TYPE_PERIODIC, p.ticks, p.expired);
    if (slot <= 0) return;
    UIC_TRACE("in timer id %d", slot);
    // Stored before the start, so that an expiry can find the slot it has to delete.
    slot_of(p.timer).store(slot);
    TIMER_Start(slot, 0, p.ticks);
    g_progress_title.store(p.title);
    g_progress_message.store(p.message);
}

// A code found in neither table leaves the texts as they were.
void progress_enter(std::uint32_t code)
{
    for (const PendingAction& p : kPending) {
        if (p.code == code) arm(p);
    }
    for (const ProgressText& t : kMenuCopies) {
        if (t.code != code) continue;
        g_progress_title.store(t.title);
        g_progress_message.store(t.message);
    }
}

void draw_progress(WM_HWIN window)
{
    page(window, g_progress_title.load());
    draw_text(g_progress_message.load(), kProgressMessageArea, &GUI_Font32);
    GUI_DrawBitmap(&bmProgressHourglass, 370, 320);
}

// Reached from the timer or from enter_done. The failure text is stored before the redraw is asked
// for, so the page shows it under the unchanged title. The timer is periodic and would fire again
// every 3000 ticks if it were not cancelled here.
void fib_expired(DiagTimer which, std::uint16_t failed, int number)
{
    GUI_ScopedLock lock;
    UIC_TRACE("fib reset %d expired", number);
    g_progress_message.store(failed);
    gDiag_CancelTimer(which);
    UI_InvalidateScreen();
}

// The codes whose progress page waits for something: three with a timer, two for a menu copy. The
// page that follows still needs the code to find its row.
bool keeps_code_on_exit(std::uint32_t code) { return code == 2 || code == 3 || code == 4 || code == 5 || code == 12; }

}  // namespace

const DiagCallerCode* gDiag_CallerCode(std::uint32_t code)
{
    const CodeRow* r = row_of(code);
    return r != nullptr ? &r->c : nullptr;
}

int gDiag_PendingTimer(DiagTimer which) { return slot_of(which).load(); }

void gDiag_CancelTimer(DiagTimer which)
{
    TIMER_DeleteKept(slot_of(which));
}

void gFibReset1_Expired() { fib_expired(DiagTimer::FibReset1, kTextFibFailed1, 1); }
void gFibReset2_Expired() { fib_expired(DiagTimer::FibReset2, kTextFibFailed2, 2); }

std::uint16_t gDiagProgress_Title() { return g_progress_title.load(); }
std::uint16_t gDiagProgress_Message() { return g_progress_message.load(); }

int gEvDiagConfirmHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    if (event->code == UI_EVT_RELEASED) {
        UIC_TRACE("-------------------Diag confirm  Timer Reset  -------------------");
        const int id = UI_EventWidgetId(event);
        if (id == DIAG_YES_ID || id == DIAG_NO_ID) {
            // Noted before the event is passed on, so the choice is known by the time the YES or
            // NO callback switches screens and leave_confirm runs. Releases of other widgets leave
            // it alone.
            g_confirm_pressed = id;
            confirm_colour(id, UI_COLOR_PRESSED);
        }
    }
    const CodeRow* r = current_row();
    return gSetting_ScreenEvent(
        SettingScreen{r != nullptr ? r->c.confirm_title : kNoText, &kConfirmLayout, nullptr, draw_question, leave_confirm},
        event);
}

int gEvDiagDoneHandler(std::size_t, const UiEvent* event)
{
    const CodeRow* r = current_row();
    return gSetting_ScreenEvent(SettingScreen{r != nullptr ? r->c.done_title : kNoText, &kDoneLayout, enter_done,
                                              draw_done_text},
                                event);
}

int gEvDiagProgressHandler(std::size_t, const UiEvent* event)
{
    // The hooks are static and the object holds nothing, so all progress state is in the globals
    // above. Leaving the page does not cancel a timer: the wait goes on until it expires or is
    // cancelled elsewhere.
    struct Progress : PageShape {
        static void entered(const UiEvent&) { progress_enter(gCommon_DiagnosticsCaller(0, 0)); }
        static void paint(WM_HWIN window) { draw_progress(window); }
        static void left(const UiEvent&)
        {
            const std::uint32_t code = gCommon_DiagnosticsCaller(0, 0);
            if (keeps_code_on_exit(code)) gCommon_DiagnosticsCaller(code, 1);
        }
        static int other(const UiEvent&) { return 0; }
    } screen;
    return gSetting_DispatchEvent(screen, event);
}

void gDiag_Reset()
{
    // Timers go before the texts, since an expiry in between would write its failure message over
    // the cleared one.
    for (DiagTimer t : {DiagTimer::FibReset1, DiagTimer::FibReset2, DiagTimer::GatewayReset}) gDiag_CancelTimer(t);
    TIMER_DeleteKept(g_vat_off_timer);
    g_progress_title.store(kNoText);
    g_progress_message.store(kNoText);
    g_confirm_pressed = 0;
    for (UiButtonDesc& b : g_confirm_buttons) b.colour = UI_COLOR_FACE_3D;
}
