/*
 * Runs two screens: a one-row menu list that starts the copy of a menu from a stick, and a start
 * page with a text line and a START button. The list leaves event handling to MenuList and
 * supplies hooks for entry and row choice. The start page goes through gSetting_DispatchEvent with
 * a shape object built anew for each event, so whatever must last between events lives in the
 * file's variables. The diagnostics caller code links the steps: the row sets it, and the page
 * picks its text by it.
 */
#include "screens/settings/upgrade/usb_menu_operation.h"

#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/widgets/menu_list.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/element_kinds.h"
#include "ui/gui_app_upgrade.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <atomic>

namespace {

constexpr std::uint16_t kTextUsbMenuOperation = 1085;
constexpr std::uint16_t kTextCopyMenu = 78;
constexpr std::uint16_t kTextUploadMenu = 573;
constexpr std::uint32_t kCodeUpload = 4;
constexpr std::uint32_t kCodeDownload = 5;

std::atomic<std::uint8_t> g_origin{USB_ORIGIN_NONE};

// ---- the menu operation list (40) ----------------------------------------------

constexpr std::array<MenuRow, 1> kRows = {{
    {0, kTextCopyMenu, USB_MENU_COPY_ID, SCREEN_SOFTWARE_UPGRADE, UI_FLAG_ROW_EVENT},
}};
MenuList g_menu(SCREEN_USB_MENU_OPERATION, kRows);

// The row can be used only on the master node. This is decided on entry, so
// gUsbMenuOperation_IsRowDisabled() reports the result of the last entry.
void enter() { g_menu.set_disabled(USB_MENU_COPY_ID, NVM_paramGetValue(UI_NODE_ID) != UI_NODE_MASTER); }

void row_selected(const UiRowSelection& row)
{
    if (row.id != USB_MENU_COPY_ID) return;
    gCommon_DiagnosticsCaller(kCodeUpload, 1);
    // The caller code and origin are stored before the upgrade starts and the screen changes, so
    // code run by either already sees where the flow began.
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_MENU_OPERATION);
    GUI_App_SwUpgrade_Start();
    UI_SwitchScreen(row.value);
}

// ---- the upload start page (48) ---------------------------------------------------

constexpr GUI_RECT kLineArea{20, 80, 779, 130};
// Not const, because the page changes its colour while it is shown.
UiButtonDesc g_start = gSetting_TextButton(UI_TEXT_START, 270, 220, 16, &GUI_Font32);
UiElementState g_start_state{0, nullptr, SCREEN_USB_MENU_UPLOAD, SCREEN_USB_MENU_UPLOAD_PROGRESS, 0, USB_MENU_START_ID};
const std::array<UiElement, 1> kUploadElements = {{{UI_ELEM_BUTTON, 265, 170, &g_start}}};
std::array<void*, 1> g_upload_runtime = {&g_start_state};
const UiScreenLayout kUploadLayout{SCREEN_USB_MENU_UPLOAD, 1, kUploadElements.data(), g_upload_runtime.data(),
                                   nullptr};
// Text id of the line, kept between visits; 0 draws no line.
std::uint16_t g_line = 0;
bool g_started = false;

void draw_upload(WM_HWIN window)
{
    // GUI_Clear fills with the current background colour, so the colour has to be set first.
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextUsbMenuOperation, 0);
    if (g_line != 0) {
        const char* text = UI_GetText(g_line);
        GUI_SetTextMode(GUI_TM_TRANS);
        GUI_SetColor(GUI_BLACK);
        // The font is picked for a width of 779 - 20 = 759 pixels, with GUI_Font32 as the
        // preferred one.
        GUI_SetFont(UI_FontToFit(text, kLineArea.x1 - kLineArea.x0, &GUI_Font32));
        GUI_DispStringInRect(text, &kLineArea, GUI_TA_HCENTER | GUI_TA_VCENTER);
    }
    UI_DrawLayout(window, &kUploadLayout, g_upload_runtime.data());
}

// The start page as gSetting_DispatchEvent takes it: no inactivity timer,
// START keeps its pressed colour once touched; `code` is the diagnostics
// caller that opened the page.
struct UploadShape : SettingShape {
    std::uint32_t code;

    static SettingTimer timer() { return SettingTimer::none; }
    void entered(const UiEvent&) const
    {
        g_start.text_id = UI_TEXT_START;
        // Code 4 selects text 573 and code 5 text 78. Any other code leaves the line of the
        // previous visit, or none if there was no such visit.
        if (code == kCodeUpload) g_line = kTextUploadMenu;
        if (code == kCodeDownload) g_line = kTextCopyMenu;
    }
    static void paint(WM_HWIN window) { draw_upload(window); }
    static const UiScreenLayout* pressed(const UiEvent& event)
    {
        // Touches elsewhere change nothing but still return the layout.
        if (UI_EventWidgetId(&event) == USB_MENU_START_ID) {
            g_start.colour = UI_COLOR_PRESSED;
            g_started = true;
        }
        return &kUploadLayout;
    }
    static const UiScreenLayout* released(const UiEvent& event) { return pressed(event); }
    void left(const UiEvent& event) const
    {
        // Sets the code again on the way out, but only for the two codes this page knows.
        if (code == kCodeUpload || code == kCodeDownload) gCommon_DiagnosticsCaller(code, 1);
        // g_start outlives the page, so the pressed colour is undone here; otherwise the next
        // visit would open with START already pressed.
        if (g_started) g_start.colour = UI_COLOR_FACE_3D;
        g_started = false;
        UI_DeleteLayout(event.window, &kUploadLayout, g_upload_runtime.data());
    }
    static int other(const UiEvent&) { return 0; }
};

}  // namespace

void gUsbMenuOperation_SetUpgradeOrigin(std::uint8_t origin) { g_origin.store(origin); }
std::uint8_t gUsbMenuOperation_GetUpgradeOrigin() { return g_origin.load(); }
std::uint8_t gUsbMenuOperation_IsRowDisabled() { return g_menu.is_disabled(USB_MENU_COPY_ID) ? 1 : 0; }
std::uint16_t gUsbMenuUpload_LineText() { return g_line; }

int gEvUsbMenuOperationHandler(std::size_t, const UiEvent* event)
{
    static constexpr MenuHooks hooks{.enter = enter, .row_event = row_selected};
    return g_menu.handle(event, kTextUsbMenuOperation, hooks);
}

int gEvUsbMenuUploadHandler(std::size_t, const UiEvent* event)
{
    // The code is read afresh for each event, including the one that leaves the page.
    UploadShape shape{{}, gCommon_DiagnosticsCaller(0, 0)};
    return gSetting_DispatchEvent(shape, event);
}
