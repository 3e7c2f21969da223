#include "ui/nav_keys.h"

#include "can/can_send.h"
#include "screens/cook/recipe_icon.h"
#include "ui/gui_app.h"
#include "ui/popup_window.h"
#include "ui/screen_router.h"
#include "ui/screen_table.h"
#include "ui/ui_common.h"

namespace {

constexpr std::uint8_t kProgramModeExit = 1;

void leave_for(std::uint32_t screen)
{
    // Leaving the icon chooser keeps the icon it shows chosen.
    if (UI_GetCurrentScreen() == SCREEN_RECIPE_ICON) gRecipeIcon_RestoreProductIndex();
    // An open keypad or keyboard goes first, as the keypad screen's exit
    // closes it: while its entry is open the router takes no switch.
    const UiEvent exit{UI_EVT_EXIT, 0, SCREEN_KEYBOARD, 0, UI_GetScreenWindow()};
    UI_GetScreenHandler(SCREEN_KEYBOARD)(UI_EVENT_SIZE, &exit);
    UI_ClosePopup();
    UI_ClearKeypadActive();
    UI_SwitchScreen(screen);
    CAN_Send_ProgramMode(kProgramModeExit, 0);
}

}  // namespace

void gHomeButton_Pressed()
{
    gCommon_StopInactivityTimer();
    if (UI_GetCurrentScreen() == SCREEN_HOME) {
        GUI_App_GoToMenuScreen(SCREEN_MAIN_MENU);
        return;
    }
    leave_for(SCREEN_MAIN_MENU);
}

void gBackButton_Pressed() { leave_for(SCREEN_MAIN_MENU); }

int UI_HeaderDiagnosticsPressed()
{
    UI_ClosePopup();
    UI_ClearKeypadActive();
    UI_SwitchScreen(SCREEN_DIAGNOSTICS);
    return 1;
}
