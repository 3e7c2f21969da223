/*
 * Routes the two header buttons by the current screen, and for the product selection also by the
 * screen before it. Both handlers return 0 whether or not they acted.
 */
#include "screens/settings/widgets/choose_menu.h"

#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

namespace {
bool product_selection_from_recipe_editor()
{
    // The product selection counts only when entered from the recipe editor; reached from
    // elsewhere, both buttons do nothing there.
    return UI_GetCurrentScreen() == SCREEN_PRODUCT_SELECTION && UI_GetPreviousScreen() == SCREEN_RECIPE_EDIT;
}
}  // namespace

int gChooseMenu_HeaderButtonPressed()
{
    switch (UI_GetCurrentScreen()) {
    case SCREEN_HOME: GUI_App_GoToMenuScreen(SCREEN_MENU_GROUP_SELECT); break;
    case SCREEN_MENU_GROUPS: gRG_EditSelectedGroup(); break;
    default:
        if (product_selection_from_recipe_editor()) gMenuProduct_EditName();
        break;
    }
    return 0;
}

int gChooseMenu_DiscardButtonPressed()
{
    if (UI_GetCurrentScreen() == SCREEN_MENU_GROUPS) {
        // Row 0 and a negative row get no popup.
        if (gRG_GetSelectedRow() > 0) {
            gCommon_RestartInactivityTimer();
            UI_ShowPopup(SCREEN_MENU_GROUPS, UI_POPUP_DISCARD_MENU);
        }
    } else if (product_selection_from_recipe_editor() && gMenuProduct_IsSelectionShown() != 0) {
        UI_ShowPopup(SCREEN_PRODUCT_SELECTION, UI_POPUP_DISCARD_RECIPE);
    }
    return 0;
}
