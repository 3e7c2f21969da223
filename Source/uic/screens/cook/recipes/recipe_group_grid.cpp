// SCREEN_CHOOSE_MENU (81): the menu groups of the product the recipe editor
// edits, one button per group, marked while the product is a member.

#include "gui/fonts.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/bounded_string.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/element_kinds.h"
#include "ui/layout_store.h"
#include "ui/own_layout_screen.h"
#include "ui/picture_button.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>

namespace {

// Lets the user choose which menu groups the edited product belongs to. On entry the product's
// group byte is read into g_grid and build() lays out one button and caption per group plus a save
// key. A released group key flips its bit in that working byte and recolours the button, with the
// record untouched. The save key, or gMenuProduct_StoreGroup from outside, writes the byte back
// and rebuilds the group masks.
constexpr std::uint16_t kTextTitle = 618;
constexpr std::uint8_t kFieldGroup = static_cast<std::uint8_t>(ProductFieldId::Group);
constexpr int kGroupFirstId = 2858;
// Eight above the first group id, so more than eight groups would make a group key share the save
// key's id.
constexpr int kSaveId = 2866;
constexpr std::uint32_t kGridColumns = 4;
constexpr int kButtonX = 75;
constexpr int kButtonY = 100;
constexpr int kStepX = 140;
constexpr int kStepY = 150;
constexpr int kButtonSize = 90;
constexpr int kButtonWidget = 74;
constexpr int kCaptionX = 50;
constexpr int kCaptionDy = 95;
constexpr int kCaptionWidth = 140;
constexpr int kCaptionHeight = 30;
constexpr int kSaveX = 650;
constexpr int kSaveY = 180;
constexpr int kSaveSize = 85;
constexpr std::uint32_t kPopupContextEditor = SCREEN_RECIPE_EDIT;
constexpr std::uint32_t kPopupOver = SCREEN_RECIPE_ICON;
constexpr std::uint8_t kGroupZero = 0x01;  // every valid product is in group 0

// Index layout of the element arrays: the group buttons first, then the captions in the same
// order, then the save key.
constexpr std::uint32_t kElements = 2 * RG_GROUPS + 1;

// Holds the descriptors, names and icon that the layout points to, so it has to stay in place
// while the screen is shown.
struct Grid : UiLayoutStore<kElements, SCREEN_CHOOSE_MENU> {
    std::uint8_t groups = kGroupZero;  // the working Prod_Group byte
    // PLIB_PRODUCT_COUNT means no product; store() and the save key then do nothing.
    std::uint32_t product = PLIB_PRODUCT_COUNT;
    UiStreamedBitmap icon{};
    std::array<UiButtonDesc, RG_GROUPS> buttons{};
    std::array<std::array<char, PLIB_GROUP_NAME_SIZE + 1>, RG_GROUPS> names{};
    std::array<UiTextDesc, RG_GROUPS> captions{};
    UiButtonDesc save{};
};
Grid g_grid;

// One bit per group in a single byte, so group 2 is 0x04.
bool member(std::uint32_t g) { return (g_grid.groups & (1U << g)) != 0; }

// Rebuilds the whole layout from the working byte, so the byte must be set first. The widget
// handles already in the states are carried over, which keeps existing widgets known to the
// layout.
void build()
{
    Grid& s = g_grid;
    s.icon = UiStreamedBitmap{PLIB_iconDataGet(0), PLIB_ICON_IMAGE_BYTES};
    const std::uint32_t n = gRG_GetNumGroups();
    for (std::uint32_t g = 0; g < RG_GROUPS; ++g) {
        const int x = kButtonX + kStepX * static_cast<int>(g % kGridColumns);
        const int y = kButtonY + kStepY * static_cast<int>(g / kGridColumns);
        UiButtonDesc& d = s.buttons[g];
        d = UI_PictureButton(&s.icon, UI_SquareButtonBox(kButtonSize, kButtonWidget),
                             UI_BTN_STREAMED | UI_BTN_COLOURED_FACE | UI_BTN_BITMAP_CENTRED | UI_BTN_ALWAYS_CLICKABLE,
                             member(g) ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D);
        s.elements[g] = UiElement{UI_ELEM_BUTTON, x, y, &d};
        s.states[g] = UiElementState{s.states[g].widget, nullptr, SCREEN_CHOOSE_MENU, SCREEN_NONE, 0,
                                     static_cast<std::uint32_t>(kGroupFirstId + static_cast<int>(g))};
        s.runtime[g] = &s.states[g];
        auto& name = s.names[g];
        copy_cut_utf8(name.data(), name.size(), UI_GroupNameText(g));
        // Group 0 falls back to the standard text when it has no name of its own; other unnamed
        // groups keep an empty caption.
        if (g == 0 && name[0] == '\0') copy_cut_utf8(name.data(), name.size(), UI_GetText(UI_TEXT_ALL_RECIPES));
        s.captions[g] = UiTextDesc{kCaptionWidth, kCaptionHeight, UI_FontToFit(name.data(), kCaptionWidth, &GUI_Font20),
                                   name.data(), nullptr, 0, GUI_BLACK, GUI_TA_CENTER};
        s.elements[RG_GROUPS + g] = UiElement{UI_ELEM_TEXT, kCaptionX + kStepX * static_cast<int>(g % kGridColumns),
                                              y + kCaptionDy, &s.captions[g]};
        s.runtime[RG_GROUPS + g] = nullptr;
        // Positions beyond the configured number of groups are laid out but hidden, together with
        // their captions.
        s.hidden[g] = g < n ? 0 : 1;
        s.hidden[RG_GROUPS + g] = s.hidden[g];
    }
    s.save = UI_PictureButton(&bmSave, UI_SquareButtonBox(kSaveSize, kSaveSize), UI_BTN_BITMAP_CENTRED | UI_BTN_ALWAYS_CLICKABLE);
    const std::uint32_t save = 2 * RG_GROUPS;
    s.elements[save] = UiElement{UI_ELEM_BUTTON, kSaveX, kSaveY, &s.save};
    s.states[save] = UiElementState{s.states[save].widget, nullptr, SCREEN_CHOOSE_MENU, SCREEN_NONE, 0, kSaveId};
    s.runtime[save] = &s.states[save];
    s.layout = UiScreenLayout{SCREEN_CHOOSE_MENU, kElements, s.elements.data(), s.runtime.data(), s.hidden.data()};
}

void paint(WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextTitle, 0);
    UI_DrawLayout(window, &g_grid.layout, g_grid.runtime.data());
}

void toggle(std::uint32_t g)
{
    // Flips one bit: 0x01 becomes 0x05 for group 2, and 0x01 again on the next press.
    g_grid.groups = static_cast<std::uint8_t>(g_grid.groups ^ (1U << g));
    g_grid.buttons[g].colour = member(g) ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D;
    WM_InvalidateWindow(UI_GetScreenWindow());
}

// The byte is written before the masks are rebuilt, so that a rebuild from the records finds the
// new membership.
void store()
{
    if (g_grid.product >= PLIB_PRODUCT_COUNT) return;
    NVM_productFieldSetValue(kFieldGroup, static_cast<std::uint8_t>(g_grid.product), g_grid.groups);
    gRG_BuildGroupMasks();
}

void released(int id)
{
    const int g = id - kGroupFirstId;
    // Group 0 is left out because membership in it is fixed, and ids beyond the configured groups
    // are ignored.
    if (g > 0 && g < static_cast<int>(RG_GROUPS) && static_cast<std::uint32_t>(g) < gRG_GetNumGroups())
        toggle(static_cast<std::uint32_t>(g));
    if (id == kSaveId && g_grid.product < PLIB_PRODUCT_COUNT) {
        store();
        UI_PopupContext(kPopupContextEditor, 1);
        UI_ShowPopup(kPopupOver, UI_POPUP_SAVED);
    }
}

constexpr UiOwnLayoutScreen kScreen{&g_grid.layout, g_grid.runtime.data(), paint,
                                    UI_OWN_SCREEN_STOPS_TIMER | UI_OWN_SCREEN_REPAINTS | UI_OWN_SCREEN_DATA_ENTERS};

}  // namespace

int gEvChooseMenuEventHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
    case UI_EVT_SWITCH_WITH_DATA: {
        gCommon_StartInactivityTimer();
        const std::uint32_t product = gRecipeEdit_GetProductIndex();
        g_grid.product = product < PLIB_PRODUCT_COUNT ? product : PLIB_PRODUCT_COUNT;
        g_grid.groups = g_grid.product < PLIB_PRODUCT_COUNT
                            ? static_cast<std::uint8_t>(NVM_productFieldGetValue(kFieldGroup, static_cast<std::uint8_t>(product)))
                            : 0;
        // Forced on whatever the record holds, so a later save writes group 0 as well.
        g_grid.groups |= kGroupZero;
        // Has to precede the shared handler below, which works on the layout built here.
        build();
        break;
    }
    case UI_EVT_PRESSED:
        gCommon_RestartInactivityTimer();
        break;
    case UI_EVT_RELEASED:
        gCommon_RestartInactivityTimer();
        // The layout answers the key before the choice is taken.
        UI_OwnLayoutScreenEvent(kScreen, event);
        released(UI_EventWidgetId(event));
        // The shared handler has already had this event, so falling through would process the key
        // twice.
        return 0;
    default:
        break;
    }
    return UI_OwnLayoutScreenEvent(kScreen, event);
}

void gMenuProduct_StoreGroup()
{
    // On another screen the working byte may be left from an earlier visit, and writing it could
    // undo a newer membership.
    if (UI_GetCurrentScreen() == SCREEN_CHOOSE_MENU) store();
}

// Includes choices that have not been saved yet.
std::uint8_t gRG_GetChosenGroups() { return g_grid.groups; }

void gRG_GridReset() { g_grid = Grid{}; }
