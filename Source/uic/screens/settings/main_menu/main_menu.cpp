/*
 * Draws five labelled picture buttons and turns a release of the menus or recipes button into a
 * passcode request. Two constant tables and a parallel array of run-time states make up the layout
 * that a SettingScreen passes to gSetting_ScreenEvent. The hooks below hang on that SettingScreen,
 * so control comes back here from inside that call. The title is shared state: released() and the
 * handler write g_title, and the handler copies it into the screen before passing an event on.
 */
#include "screens/settings/main_menu/main_menu.h"

#include "screens/settings/widgets/setting_widgets.h"

#include "gui/fonts.h"
#include "screens/settings/settings_images.h"
#include "ui/app_flags.h"
#include "ui/element_kinds.h"
#include "ui/keypad_entry.h"
#include "ui/layout.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>

namespace {

constexpr std::uint32_t kTextEmptyTitle = 1089;
constexpr std::uint32_t kTextMenus = 363;
constexpr std::uint32_t kTextRecipes = 443;
constexpr std::uint32_t kLibraryFailed = 1;  // GUI_App_IsMenuLoaded: the product library did not load

const UiButtonDesc kCrew = gSetting_MenuPictureButton(bmMenuCrew, bmMenuCrewPressed, 0);
const UiButtonDesc kMenus = gSetting_MenuPictureButton(bmMenuMenus, bmMenuMenusPressed, UI_OPT_KEYPAD);
const UiButtonDesc kRecipes = gSetting_MenuPictureButton(bmMenuRecipes, bmMenuRecipesPressed, UI_OPT_KEYPAD);
const UiButtonDesc kSettings = gSetting_MenuPictureButton(bmMenuSettings, bmMenuSettingsPressed, 0);
const UiButtonDesc kService = gSetting_MenuPictureButton(bmMenuService, bmMenuServicePressed, 0);

// The labels under the buttons, in the largest font up to 24 that fits.
constexpr UiTextDesc label(std::uint32_t text_id, std::int32_t width)
{
    return UiTextDesc{width, 30, &GUI_Font24, nullptr, nullptr, text_id, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP};
}
// The middle column starts at 342, so its labels end at 538, four pixels before the right column
// at 542; a wider label would run into its neighbour.
constexpr std::int32_t kLabelW = 196;
std::array<UiTextDesc, 5> g_labels = {label(81, 230), label(kTextMenus, kLabelW), label(kTextRecipes, kLabelW),
                                      label(540, kLabelW), label(491, kLabelW)};

UiElementState g_crew{0, nullptr, SCREEN_MAIN_MENU, SCREEN_HOME, 0, MAIN_MENU_CREW_ID};
UiElementState g_menus{0, nullptr, SCREEN_MAIN_MENU, SCREEN_MENU_GROUPS, 0, MAIN_MENU_MENUS_ID};
UiElementState g_recipes{0, nullptr, SCREEN_MAIN_MENU, SCREEN_RECIPE_EDIT, 0, MAIN_MENU_RECIPES_ID};
UiElementState g_settings{0, nullptr, SCREEN_MAIN_MENU, SCREEN_SETTINGS_ACCESS, 0, MAIN_MENU_SETTINGS_ID};
UiElementState g_service{0, nullptr, SCREEN_MAIN_MENU, SCREEN_DIAGNOSTICS, 0, MAIN_MENU_SERVICE_ID};

// Runs in step with g_runtime: entry i there is the state of element i here, and null for a text.
// For example, element 6 is the settings button and g_runtime[6] is &g_settings, so insert or move
// entries in both.
const std::array<UiElement, 10> kElements = {{
    {UI_ELEM_BUTTON, 70, 90, &kCrew},
    {UI_ELEM_STATIC_TEXT, 70, 330, &g_labels[0]},
    {UI_ELEM_BUTTON, 380, 80, &kMenus},
    {UI_ELEM_STATIC_TEXT, 342, 205, &g_labels[1]},
    {UI_ELEM_BUTTON, 580, 80, &kRecipes},
    {UI_ELEM_STATIC_TEXT, 542, 205, &g_labels[2]},
    {UI_ELEM_BUTTON, 380, 245, &kSettings},
    {UI_ELEM_STATIC_TEXT, 342, 370, &g_labels[3]},
    {UI_ELEM_BUTTON, 580, 245, &kService},
    {UI_ELEM_STATIC_TEXT, 542, 370, &g_labels[4]},
}};
std::array<void*, 10> g_runtime{&g_crew, nullptr, &g_menus, nullptr, &g_recipes, nullptr, &g_settings, nullptr,
                                &g_service, nullptr};
UiScreenLayout g_layout{SCREEN_MAIN_MENU, static_cast<std::uint32_t>(kElements.size()), kElements.data(),
                        g_runtime.data(), nullptr};

// The title slot: empty until a passcode keypad is open.
std::uint32_t g_title = kTextEmptyTitle;

void fit_labels(WM_HWIN) { gSetting_FitTexts(g_labels, &GUI_Font24); }

// Both targets are written whichever way the test goes, because the states outlive a visit;
// otherwise a target set after a failed load would stay once the library is there.
void entered()
{
    const bool failed = GUI_App_IsMenuLoaded() == kLibraryFailed;
    g_menus.target = failed ? SCREEN_RECIPES_NOT_AVAILABLE : SCREEN_MENU_GROUPS;
    g_recipes.target = failed ? SCREEN_RECIPES_NOT_AVAILABLE : SCREEN_RECIPE_EDIT;
}

// The menus and recipes keys are behind a passcode, named in the title.
void released(int id)
{
    if (id == MAIN_MENU_MENUS_ID) {
        g_title = kTextMenus;
        UI_PasscodeRequest(UI_PURPOSE_MENUS, 1);
    } else if (id == MAIN_MENU_RECIPES_ID) {
        g_title = kTextRecipes;
        UI_PasscodeRequest(UI_PURPOSE_RECIPES, 1);
    }
}

void left()
{
    GUI_SetColor(GUI_WHITE);
    UI_PasscodeKeypadClose();
}

}  // namespace

// No inactivity timer: the main menu is where the crew comes back to.
int gEvMainMenuHandler(std::size_t, const UiEvent* event)
{
    static SettingScreen screen{kTextEmptyTitle, &g_layout, entered, fit_labels, left, released, SettingTimer::none, 0};
    if (event == nullptr) return -1;
    // Handled here and not passed on. The repaint is requested because changing g_title alone
    // draws nothing.
    if (event->code == UI_EVT_OVERLAY_CLOSED) {
        g_title = kTextEmptyTitle;
        WM_InvalidateWindow(event->window);
        return 0;
    }
    // Both ways of entering clear a title left from an earlier visit, and this must come before
    // the copy below.
    if (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA) g_title = kTextEmptyTitle;
    screen.title = static_cast<std::uint16_t>(g_title);
    return gSetting_ScreenEvent(screen, event);
}
