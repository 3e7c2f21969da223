/*
 * Draws the diagnostics entry screen with its passcode-guarded buttons and runs the two menus
 * behind it. A touch on a button tells the keypad which passcode to ask for; once a manager or
 * service code is accepted, the matching EnterProgramMode function rewinds that menu and announces
 * the level over CAN. Both menus are MenuList objects whose hooks grey rows on entry and, when a
 * row is left, prepare what the next screen needs, often just the diagnostics caller code.
 * Layouts, labels and menus are unguarded statics shared by the handlers.
 */
#include "screens/settings/diagnostics/diagnostics.h"

#include "can/can_send.h"
#include "control/vat/vat_manager.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/trace.h"
#include "screens/settings/diagnostics/elog.h"
#include "screens/settings/filtration/manual_filtration.h"
#include "screens/settings/widgets/menu_list.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/main_menu/passcode_setup.h"
#include "screens/settings/settings_images.h"
#include "screens/settings/diagnostics/tech_modes.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/header_bar.h"
#include "ui/keypad_entry.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>

namespace {

constexpr std::uint8_t kProgramEnter = 0;
constexpr std::uint8_t kManagerDiagnosticsLevel = 3;
constexpr std::uint8_t kServiceDiagnosticsLevel = 4;
// States compared with Get_Current_Vat_Status. 0 alone counts as off. 8 is singled out because on
// a split fryer it blocks CREW from either side, while another nonzero state blocks CREW there
// only when both vats are busy.
constexpr std::uint8_t kVatOff = 0;
constexpr std::uint8_t kVatFiltering = 8;

constexpr std::uint16_t kTextManager = 345;
constexpr std::uint16_t kTextService = 491;
constexpr std::uint16_t kTextCrew = 80;

constexpr std::int8_t kPurposeManager = 12;
constexpr std::int8_t kPurposeService = 13;
constexpr std::int8_t kPurposeCrew = 14;

// Caller codes the service menu's rows leave behind.
constexpr std::uint32_t kCodePasswordReset = 1;
constexpr std::uint32_t kCodeFibReset1 = 2;
constexpr std::uint32_t kCodeFibReset2 = 3;
constexpr std::uint32_t kCodeManualFiltration = 24;
constexpr std::uint32_t kCodeExportLogs = 30;
constexpr std::uint32_t kCodePasscodeSetup = 0;

// Reads the node id at each call, so a changed id takes effect the next time the service menu is
// entered.
bool master_board() { return NVM_paramGetValue(UI_NODE_ID) == UI_NODE_MASTER; }

// ---- the entry screen (4) ---------------------------------------------------

const UiButtonDesc kManagerButton = gSetting_MenuPictureButton(bmDiagManager, bmDiagManagerPressed, UI_OPT_KEYPAD);
const UiButtonDesc kServiceButton = gSetting_MenuPictureButton(bmDiagService, bmDiagServicePressed, UI_OPT_KEYPAD);
// Has a fourth picture for the greyed state, because set_crew_availability can disable this
// button; the other two are never disabled here.
const UiButtonDesc kCrewButton =
    gSetting_MenuPictureButton(bmDiagCrew, bmDiagCrewPressed, UI_OPT_KEYPAD, &bmDiagCrewDisabled);

constexpr std::int32_t kLabelWidth = 250;
constexpr std::array<int, 3> kButtonX = {55, 305, 555};
constexpr int kButtonY = 110;
constexpr int kLabelY = 290;
// Not const: draw_entry rewrites the font of each label before it draws.
std::array<UiTextDesc, 3> g_labels = {
    UiTextDesc{kLabelWidth, 34, &GUI_Font26, nullptr, nullptr, kTextManager, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP},
    UiTextDesc{kLabelWidth, 34, &GUI_Font26, nullptr, nullptr, kTextService, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP},
    UiTextDesc{kLabelWidth, 34, &GUI_Font26, nullptr, nullptr, kTextCrew, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP}};
// Centres a 250-pixel label on a 190-pixel button: (190 - 250) / 2 = -30. The labels then start at
// 25, 275 and 525, so they touch but do not overlap; a wider label would run into its neighbour.
constexpr int kLabelOffset = (190 - kLabelWidth) / 2;

// Each state names this screen and then the one its button leads to. CREW names the entry screen
// again, so its way on is not in this table; request_passcode records a return screen for the vat
// selection instead.
UiElementState g_manager{0, nullptr, SCREEN_DIAGNOSTICS, SCREEN_DIAG_MANAGER_MENU, 0, DIAG_MANAGER_ID};
UiElementState g_service{0, nullptr, SCREEN_DIAGNOSTICS, SCREEN_DIAG_SERVICE_MENU, 0, DIAG_SERVICE_ID};
UiElementState g_crew{0, nullptr, SCREEN_DIAGNOSTICS, SCREEN_DIAGNOSTICS, 0, DIAG_CREW_ID};

const std::array<UiElement, 6> kEntryElements = {{
    {UI_ELEM_BUTTON, kButtonX[0], kButtonY, &kManagerButton},
    {UI_ELEM_STATIC_TEXT, kButtonX[0] + kLabelOffset, kLabelY, &g_labels[0]},
    {UI_ELEM_BUTTON, kButtonX[1], kButtonY, &kServiceButton},
    {UI_ELEM_STATIC_TEXT, kButtonX[1] + kLabelOffset, kLabelY, &g_labels[1]},
    {UI_ELEM_BUTTON, kButtonX[2], kButtonY, &kCrewButton},
    {UI_ELEM_STATIC_TEXT, kButtonX[2] + kLabelOffset, kLabelY, &g_labels[2]},
}};
// Runs parallel to kEntryElements: slot i holds the state of element i, and static texts have
// nullptr. An element added or moved there needs the same change here.
std::array<void*, 6> g_entry_runtime{&g_manager, nullptr, &g_service, nullptr, &g_crew, nullptr};
UiScreenLayout g_entry_layout{SCREEN_DIAGNOSTICS, static_cast<std::uint32_t>(kEntryElements.size()),
                              kEntryElements.data(), g_entry_runtime.data(), nullptr};

void draw_entry(WM_HWIN window)
{
    // The fit starts from GUI_Font26 each time, not from the font chosen last, so a label that had
    // to shrink for a long text can grow back when its text gets shorter.
    for (UiTextDesc& l : g_labels)
        l.font = UI_FontToFit(UI_GetText(static_cast<std::uint16_t>(l.text_id)), l.width, &GUI_Font26);
    gCommon_DrawTitledPage(window, kTextService, &g_entry_layout, g_entry_runtime.data());
}

// The E41 record: its two flags, the node that owns it and its vat.
struct E41Record {
    bool flagged;
    std::uint8_t node;
    std::uint32_t vat;
};

// Decodes the stored record afresh at each call. Either flag is enough to count as flagged; node
// and vat are returned even when neither is set, so callers must test flagged before they use
// them.
E41Record e41()
{
    std::array<std::uint8_t, 8> r{};
    NVM_paramGet(SYS_ERROR_FLAGS, r.data());
    return E41Record{r[E41_ACTIVE] != 0 || r[E41_PAD_CHANGE] != 0, r[E41_NODE], get_le32(&r[E41_VAT])};
}

void set_crew_availability()
{
    // A handle of 0 means the button has no widget yet, so this has an effect only after
    // draw_entry has created the layout.
    if (g_crew.widget == 0) return;
    if (gDiagnostics_IsCrewAvailable() != 0) {
        WM_EnableWindow(g_crew.widget);
    } else {
        WM_DisableWindow(g_crew.widget);
    }
}

// A press or a release of an access button chooses the code the keypad asks for.
void request_passcode(int id)
{
    // Ids other than the three buttons fall through without a request, so a touch elsewhere leaves
    // the keypad's purpose as it was.
    if (id == DIAG_MANAGER_ID) UI_PasscodeRequest(kPurposeManager, 1);
    if (id == DIAG_SERVICE_ID) UI_PasscodeRequest(kPurposeService, 1);
    if (id == DIAG_CREW_ID) {
        // The vat selection that follows the crew code needs a screen to come back to, so the
        // current one is recorded before the request is made.
        UI_SetVatSelectReturnScreen(static_cast<std::uint32_t>(UI_GetCurrentScreen()));
        UI_PasscodeRequest(kPurposeCrew, 1);
    }
}

const WM_MESSAGE* notification(const UiEvent* e) { return UI_EventArgAs<const WM_MESSAGE>(*e); }

// ---- the manager menu (36) ----------------------------------------------------

constexpr std::uint16_t kTextElog = 143;
constexpr std::uint16_t kTextPasscodeSetup = 419;
constexpr std::uint16_t kTextUsbMenu = 1085;
constexpr std::uint16_t kTextUsbSettings = 1172;

// The first field is the 0-based page: three rows on page 0, USB settings alone on page 1. Row ids
// are unique only within a menu: 2594 is the E-log here but manual filtration in the service menu,
// so an id must be read by its own menu's hook.
constexpr std::array<MenuRow, 4> kManagerRows = {{
    {0, kTextElog, DIAG_MANAGER_ELOG_ID, SCREEN_ELOG},
    {0, kTextPasscodeSetup, DIAG_MANAGER_PASSCODE_SETUP_ID, SCREEN_PASSCODE_SETUP},
    {0, kTextUsbMenu, DIAG_MANAGER_USB_MENU_ID, SCREEN_USB_MENU_OPERATION},
    {1, kTextUsbSettings, DIAG_MANAGER_USB_SETTINGS_ID, SCREEN_COPY_SETTINGS},
}};
MenuList g_manager_menu(SCREEN_DIAG_MANAGER_MENU, kManagerRows, DIAG_MANAGER_DOWN_ID, DIAG_MANAGER_UP_ID);

void manager_row_left(int row)
{
    // Runs before the target screen opens. The E-log screen only shows what was loaded earlier, so
    // without the load here it would show an old list or none. The USB rows need no preparation
    // and take the default branch.
    switch (row) {
    case DIAG_MANAGER_ELOG_ID: gElog_Load(); break;
    case DIAG_MANAGER_PASSCODE_SETUP_ID:
        gPasscodeSetup_SelectFirstPage();
        gCommon_DiagnosticsCaller(kCodePasscodeSetup, 1);
        break;
    default: break;
    }
}

// ---- the service menu (37) ------------------------------------------------------

constexpr std::uint16_t kTextManualFiltration = 347;
constexpr std::uint16_t kTextPasswordReset = 422;
constexpr std::uint16_t kTextTechModes = 545;
constexpr std::uint16_t kTextFibReset1 = 212;
constexpr std::uint16_t kTextFibReset2 = 214;
constexpr std::uint16_t kTextExportLogs = 1272;

// Adapts the callback signature a MenuRow expects; the arguments are not used.
void manual_filtration_row(std::uint32_t, std::uintptr_t, std::uint32_t) { gManualFiltration_ServiceRowPressed(); }

// Manual filtration names its own menu as target and carries a callback, so the callback decides
// where the press leads. Password reset and both filter-board resets share the confirmation screen
// and differ just by the caller code that service_row_left sets.
constexpr std::array<MenuRow, 6> kServiceRows = {{
    {0, kTextManualFiltration, DIAG_SERVICE_MANUAL_FILTRATION_ID, SCREEN_DIAG_SERVICE_MENU, UI_FLAG_CALLBACK,
     manual_filtration_row},
    {0, kTextPasswordReset, DIAG_SERVICE_PASSWORD_RESET_ID, SCREEN_DIAG_CONFIRM},
    {0, kTextTechModes, DIAG_SERVICE_TECH_MODES_ID, SCREEN_TECH_MODES},
    {1, kTextFibReset1, DIAG_SERVICE_FIB_RESET_1_ID, SCREEN_DIAG_CONFIRM},
    {1, kTextFibReset2, DIAG_SERVICE_FIB_RESET_2_ID, SCREEN_DIAG_CONFIRM},
    {1, kTextExportLogs, DIAG_SERVICE_EXPORT_LOGS_ID, SCREEN_SOFTWARE_UPGRADE},
}};
MenuList g_service_menu(SCREEN_DIAG_SERVICE_MENU, kServiceRows);

void service_row_left(int row)
{
    // The confirmation screen finds its texts and its YES action by the caller code, so a row that
    // leads there must set its code here; without it the screen would act on the code left by an
    // earlier row.
    switch (row) {
    case DIAG_SERVICE_MANUAL_FILTRATION_ID: gCommon_DiagnosticsCaller(kCodeManualFiltration, 1); break;
    case DIAG_SERVICE_PASSWORD_RESET_ID: gCommon_DiagnosticsCaller(kCodePasswordReset, 1); break;
    case DIAG_SERVICE_TECH_MODES_ID: gTechModes_PrepareRows(); break;
    case DIAG_SERVICE_FIB_RESET_1_ID: gCommon_DiagnosticsCaller(kCodeFibReset1, 1); break;
    case DIAG_SERVICE_FIB_RESET_2_ID: gCommon_DiagnosticsCaller(kCodeFibReset2, 1); break;
    case DIAG_SERVICE_EXPORT_LOGS_ID:
        gCommon_DiagnosticsCaller(kCodeExportLogs, 1);
        // The origin is stored before the upgrade start runs, so the shared USB screen already
        // knows that it was reached for a log export.
        gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_EXPORT_LOGS);
        GUI_App_SwUpgrade_Start();
        break;
    default: break;
    }
}

// Ungreys the USB row at each entry, whatever disabled it before.
void manager_enter() { g_manager_menu.set_disabled(DIAG_MANAGER_USB_MENU_ID, false); }

void manager_turn(int id)
{
    if (id == DIAG_MANAGER_UP_ID) UIC_TRACE("step1 B_ID_gDiagManagerMenuSc_Up");
    if (id == DIAG_MANAGER_DOWN_ID) UIC_TRACE("step1 B_ID_gDiagManagerMenuSc_Down");
}

void service_enter()
{
    // Both conditions can change while the menu is closed, so they are evaluated at each entry:
    // log export is open to the master board alone, and manual filtration follows its own module's
    // rule.
    g_service_menu.set_disabled(DIAG_SERVICE_EXPORT_LOGS_ID, !master_board());
    g_service_menu.set_disabled(DIAG_SERVICE_MANUAL_FILTRATION_ID, gManualFiltration_IsServiceRowEnabled() == 0);
}

}  // namespace

void gDiagManagerMenuSc_EnterProgramMode()
{
    // Resets the page and sends the message but switches no screen; the target in the button's
    // state does that. The service twin below differs in menu and level.
    g_manager_menu.set_page(0);
    CAN_Send_ProgramMode(kProgramEnter, kManagerDiagnosticsLevel);
}

void gDiagServiceMenuSc_EnterProgramMode()
{
    g_service_menu.set_page(0);
    CAN_Send_ProgramMode(kProgramEnter, kServiceDiagnosticsLevel);
}

void gDiagnostics_ReturnToEntry() { UI_SwitchScreen(SCREEN_DIAGNOSTICS); }

// Looks at the flags alone: an E41 of another node or of any vat counts too, unlike in the CREW
// rule below, which asks for this board's own node.
std::uint8_t gDiagnostics_NoSystemErrorBlocks() { return e41().flagged ? 0 : 1; }

std::uint8_t gDiagnostics_IsCrewAvailable()
{
    const E41Record r = e41();
    // An E41 record that belongs to another node does not block CREW on this board.
    const bool ours = r.flagged && r.node == NVM_paramGetValue(UI_NODE_ID);
    const auto state = [](std::uint8_t vat) { return Get_Current_Vat_Status(vat); };
    if (UI_IsFullVat() != 0) {
        // A full vat is represented by the right vat id for its state and its E41 record, while
        // its shown error is asked for under index 0. Any one of the three conditions blocks.
        const bool blocked = (ours && r.vat == VAT_ID_RIGHT) || state(VAT_ID_RIGHT) != kVatOff || UI_IsVatErrorShown(0) != 0;
        return blocked ? 0 : 1;
    }
    // On a split fryer one usable side is enough, except that this board's E41 or a filtration on
    // either side blocks both. With left in state 1 and right in 0 CREW is available; left 8 and
    // right 0 blocks it, and so does left 1 with right 1. A shown error blocks only when both
    // sides have one.
    const bool blocked = (ours && (r.vat == VAT_ID_RIGHT || r.vat == VAT_ID_LEFT)) || state(VAT_ID_LEFT) == kVatFiltering ||
                         state(VAT_ID_RIGHT) == kVatFiltering ||
                         (state(VAT_ID_LEFT) != kVatOff && state(VAT_ID_RIGHT) != kVatOff) ||
                         (UI_IsVatErrorShown(VAT_ID_LEFT) != 0 && UI_IsVatErrorShown(VAT_ID_RIGHT) != 0);
    return blocked ? 0 : 1;
}

std::size_t gDiagManagerMenuSc_GetPage() { return g_manager_menu.page(); }
std::size_t gDiagServiceMenuSc_GetPage() { return g_service_menu.page(); }
std::uint8_t gDiagManagerMenuSc_IsRowDisabled(int button_id) { return g_manager_menu.is_disabled(button_id) ? 1 : 0; }
std::uint8_t gDiagServiceMenuSc_IsRowDisabled(int button_id) { return g_service_menu.is_disabled(button_id) ? 1 : 0; }

int gEvDiagnosticsHandler(std::size_t, const UiEvent* event)
{
    // A null event is the one case that returns -1; unknown codes are accepted and ignored with 0.
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
    case UI_EVT_SWITCH_WITH_DATA:
        WM_SelectWindow(event->window);
        draw_entry(event->window);
        // Must follow draw_entry, which supplies the widget handle. A plain paint does not
        // evaluate the rule again, so the button keeps its state from entry until the screen is
        // entered anew.
        set_crew_availability();
        return 0;
    case UI_EVT_PAINT:
        draw_entry(event->window);
        return 0;
    case UI_EVT_PRESSED:
    case UI_EVT_RELEASED:
        // The purpose is set before the layout handles the same touch, since that handling may
        // open the keypad, which must already know which code to check.
        request_passcode(UI_EventWidgetId(event));
        UI_LayoutTouch(notification(event), &g_entry_layout, g_entry_runtime.data());
        return 0;
    case UI_EVT_EXIT:
        UI_DeleteLayout(event->window, &g_entry_layout, g_entry_runtime.data());
        return 0;
    default:
        return 0;
    }
}

int gEvDiagManagerMenuHandler(std::size_t, const UiEvent* event)
{
    constexpr MenuHooks kHooks{manager_enter, manager_row_left, manager_turn};
    return g_manager_menu.handle(event, kTextManager, kHooks);
}

int gEvDiagServiceMenuHandler(std::size_t, const UiEvent* event)
{
    // The third hook is left out, so page turns of this menu have no trace.
    constexpr MenuHooks kHooks{service_enter, service_row_left};
    return g_service_menu.handle(event, kTextService, kHooks);
}

void gDiagnostics_Reset()
{
    // Touches just the pages and the USB row; the greyed service rows are recomputed by
    // service_enter.
    g_manager_menu.set_page(0);
    g_service_menu.set_page(0);
    g_manager_menu.set_disabled(DIAG_MANAGER_USB_MENU_ID, false);
}
