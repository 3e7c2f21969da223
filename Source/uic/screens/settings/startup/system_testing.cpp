/*
 * Shows a waiting page with a title and one centred message while testing or configuration runs.
 * The entry points pick a pair of text ids and pass it to show(), which stores it and then
 * repaints the page or switches to it. The event handler paints from the stored ids, so the page
 * keeps no other state.
 */
#include "screens/settings/startup/system_testing.h"

#include "gui/fonts.h"
#include "gui/gui.h"
#include "params/param_db.h"
#include "params/record_access.h"
#include "platform/trace.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace {

constexpr std::uint16_t kTextTesting = 541;
constexpr std::uint16_t kTextTestingRunning = 542;
constexpr std::uint16_t kTextConfiguration = 64;
constexpr std::uint16_t kTextConfigurationRunning = 66;
constexpr std::uint16_t kTextConfigurationDone = 996;
constexpr GUI_RECT kMessageArea{0, 180, 799, 330};
constexpr std::array<ParamId, 4> kCooksToFilter = {74, 75, 76, 77};

// The initial pair is the running configuration, which is what the page shows if it is opened
// before any entry point was called.
std::atomic<std::uint16_t> g_title{kTextConfiguration};
std::atomic<std::uint16_t> g_message{kTextConfigurationRunning};

void paint_page(WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, g_title.load(), 0);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font30);
    GUI_DispStringInRect(UI_GetText(g_message.load()), &kMessageArea, GUI_TA_HCENTER | GUI_TA_VCENTER);
}

// The ids are stored before the repaint or switch is requested, so the paint that follows finds
// the new pair. A page already on screen is only invalidated, not entered again.
void show(std::uint16_t title, std::uint16_t message)
{
    g_title.store(title);
    g_message.store(message);
    GUI_ScopedLock lock;
    if (UI_GetCurrentScreen() == SCREEN_SYSTEM_TESTING)
        UI_InvalidateScreen();
    else
        UI_SwitchScreen(SCREEN_SYSTEM_TESTING);
}

}  // namespace

void gSystemTesting_ShowTesting() { show(kTextTesting, kTextTestingRunning); }

void gSystemTesting_ShowConfiguration() { show(kTextConfiguration, kTextConfigurationRunning); }

// Copies one value, read for the current tuning id, into all four parameters before the page
// reports completion.
void gSystemTesting_ShowConfigurationDone()
{
    UIC_TRACE("configuration done");
    const std::uint16_t cooks = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, gAR_Base_GetVATTuningId());
    for (ParamId p : kCooksToFilter) NVM_paramSetValue(p, cooks);
    show(kTextConfiguration, kTextConfigurationDone);
}

int gEvSystemTestingHandler(std::size_t, const UiEvent* event)
{
    // The crew waits: no timer, nothing to touch, no other code served.
    struct Testing : PageShape {
        static void paint(WM_HWIN window) { paint_page(window); }
        static int other(const UiEvent&) { return 1; }
    } screen;
    return gSetting_DispatchEvent(screen, event);
}
