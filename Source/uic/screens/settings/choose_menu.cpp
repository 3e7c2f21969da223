#include "screens/settings/choose_menu.h"

#include "platform/trace.h"
#include "screens/cook/recipe_groups.h"
#include "ui/screen_router.h"

// Stand-in until the menu header buttons are built: on the menu-group list
// the menu key edits the selected group's members.
int gChooseMenu_HeaderButtonPressed()
{
    UIC_TRACE("menu book pressed");
    if (UI_GetCurrentScreen() == SCREEN_MENU_GROUPS) gRG_EditSelectedGroup();
    return 0;
}

int gChooseMenu_DeleteButtonPressed()
{
    UIC_TRACE("menu delete pressed");
    return 0;
}
