// The icon chooser (screen 22).

#include "screens/cook/recipes/recipe_icon.h"

#include "control/audio/audio_ao.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/settings/information/information.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/layout_store.h"
#include "ui/own_layout_screen.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <algorithm>
#include <array>

namespace {

// Shows the library's icons in a grid of cells and writes the picked one into the edited product's
// record. Entering the screen rebuilds the layout, reads the icon count and the product's present
// icon, and paints. Releases then change the shared state in g, and widgets whose look changed are
// deleted so that drawing makes them anew. The selection is kept relative to the page offset, so
// paging moves the two in opposite directions and the chosen icon stays the same. Confirm and the
// back or home path store through the same helper.
constexpr std::uint32_t kTextTitle = 49;
constexpr std::uint32_t kStep = 5;
constexpr std::uint32_t kColumns = 5;
constexpr int kCellX = 120;
constexpr int kCellY = 75;
constexpr int kCellPitch = 110;
constexpr int kCellSize = 90;
constexpr int kArrowX = 30;
constexpr int kForwardY = 125;
constexpr int kBackY = 275;
constexpr int kArrowSize = 54;
constexpr int kConfirmX = 680;
constexpr int kConfirmY = 185;
constexpr int kConfirmSize = 64;
constexpr std::uint8_t kFieldImage = static_cast<std::uint8_t>(ProductFieldId::ImageIndex);

// The cells take elements 0..14, which puts the arrows at 15 and 16 and confirm at 17.
enum Element : std::uint32_t { E_CELL, E_FORWARD = E_CELL + RECIPE_ICON_CELLS, E_BACK, E_CONFIRM, E_COUNT };

// Plain integers: a library may hold more icons than a signed byte counts.
struct Chooser : UiLayoutStore<E_COUNT, SCREEN_RECIPE_ICON> {
    // A divisor in the index arithmetic, so enter() keeps it at 1 or more even when the library
    // reports no icons.
    std::uint32_t count = 1;   // icons in the library
    std::uint32_t offset = 0;  // icon of cell 0
    std::uint32_t selected = 0;  // relative to the page, 0..count-1
    bool marked = false;         // a new product has no mark until a cell is tapped
    // cells[i] points at icons[i] and the layout points at the arrays in here, so the record has
    // to stay at one address.
    std::array<UiStreamedBitmap, RECIPE_ICON_CELLS> icons{};
    std::array<UiButtonDesc, RECIPE_ICON_CELLS> cells{};
    UiButtonDesc forward = UI_FacedPictureButton(&bmProductScrollUp, kArrowSize, kArrowSize, 0);
    UiButtonDesc back = UI_FacedPictureButton(&bmProductScrollDown, kArrowSize, kArrowSize, 0);
    UiButtonDesc confirm = UI_SwitchingButton(UI_FacedPictureButton(&bmProductConfirm, kConfirmSize, kConfirmSize, 0));
};
Chooser g;

std::uint32_t shown_cells() { return std::min(g.count, RECIPE_ICON_CELLS); }
// Wraps past the end of the library: with 20 icons, offset 15 and selected 7 give 22 % 20, icon 2.
std::uint32_t chosen() { return (g.offset + g.selected) % g.count; }

void place(Element e, const void* desc, int x, int y, int id, std::uint32_t target)
{
    g.elements[e] = UiElement{UI_ELEM_BUTTON, x, y, desc};
    g.states[e] = UiElementState{};
    g.states[e].source = SCREEN_RECIPE_ICON;
    g.states[e].target = target;
    g.states[e].id = static_cast<std::uint32_t>(id);
    g.runtime[e] = &g.states[e];
}

void build_layout()
{
    for (std::uint32_t i = 0; i < RECIPE_ICON_CELLS; ++i) {
        g.cells[i] = UI_FacedPictureButton(&g.icons[i], kCellSize, PLIB_ICON_SIDE, UI_BTN_STREAMED | UI_BTN_COLOURED_FACE);
        // Five cells to a row: cell 7 is column 2 of row 1, at x 120 + 220 = 340 and y 75 + 110 =
        // 185.
        place(static_cast<Element>(E_CELL + i), &g.cells[i], kCellX + kCellPitch * static_cast<int>(i % kColumns),
              kCellY + kCellPitch * static_cast<int>(i / kColumns), RECIPE_ICON_CELL_FIRST_ID + static_cast<int>(i),
              SCREEN_NONE);
    }
    place(E_FORWARD, &g.forward, kArrowX, kForwardY, RECIPE_ICON_FORWARD_ID, SCREEN_NONE);
    place(E_BACK, &g.back, kArrowX, kBackY, RECIPE_ICON_BACK_ID, SCREEN_NONE);
    place(E_CONFIRM, &g.confirm, kConfirmX, kConfirmY, RECIPE_ICON_CONFIRM_ID, SCREEN_CHOOSE_MENU);
    g.layout = UiScreenLayout{SCREEN_RECIPE_ICON, E_COUNT, g.elements.data(), g.runtime.data(), g.hidden.data()};
}

// The cells from the page offset on; a cell whose icon changed gets its
// widget made again.
void fill_cells()
{
    const std::uint32_t shown = shown_cells();
    for (std::uint32_t i = 0; i < RECIPE_ICON_CELLS; ++i) {
        const bool on = i < shown;
        // The page wraps too: with 20 icons and offset 15, cells 0..4 show icons 15..19 and cells
        // 5..14 show 0..9.
        const UiStreamedBitmap icon{on ? PLIB_iconDataGet(static_cast<std::uint8_t>((g.offset + i) % g.count)) : nullptr,
                                    PLIB_ICON_IMAGE_BYTES};
        if (icon.data != g.icons[i].data) UI_DeleteWidget(&g.states[E_CELL + i].widget);
        g.icons[i] = icon;
        g.hidden[E_CELL + i] = on ? 0 : 1;
    }
    // When the whole library fits on one page there is nothing to scroll to, so both arrows go.
    const std::uint32_t arrows = g.count > RECIPE_ICON_CELLS ? 0 : 1;
    g.hidden[E_FORWARD] = arrows;
    g.hidden[E_BACK] = arrows;
}

// The selection can lie beyond the page, for example at 17 after paging; then no cell is marked,
// though chosen() still yields that icon.
std::int32_t marked_cell() { return g.marked && g.selected < shown_cells() ? static_cast<std::int32_t>(g.selected) : -1; }

// A face's colour shows only on a widget made again.
void show_mark(std::int32_t cell)
{
    for (std::uint32_t i = 0; i < RECIPE_ICON_CELLS; ++i) {
        const GUI_COLOR colour = static_cast<std::int32_t>(i) == cell ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D;
        // Comparing first leaves the other cells' widgets alone; a cell of -1 matches none and so
        // clears the mark.
        if (g.cells[i].colour != colour) UI_DeleteWidget(&g.states[E_CELL + i].widget);
        g.cells[i].colour = colour;
    }
    UI_InvalidateScreen();
}

void paint(WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextTitle, 0);
    UI_DrawLayout(window, &g.layout, g.runtime.data());
    for (std::uint32_t e = 0; e < E_COUNT; ++e) {
        // An element hidden since the last draw can still own a widget, which would stay on the
        // screen.
        if (g.states[e].widget != 0 && g.hidden[e] == 1) UI_DeleteWidget(&g.states[e].widget);
    }
}

void enter(const UiEvent* event)
{
    gCommon_StartInactivityTimer();
    WM_SelectWindow(event->window);
    build_layout();
    g.count = std::max<std::uint32_t>(gMenuProduct_GetIconCount(), 1);
    g.offset = 0;
    const bool fresh = gMenuProduct_IsNewProduct() != 0;
    const std::uint32_t index = fresh ? 0 : gMenuProduct_GetSelectedImageIndex();
    // A stored index outside the library falls back to icon 0. The page starts at offset 0, so
    // here the relative and the absolute index are equal.
    g.selected = index < g.count ? index : 0;
    g.marked = !fresh;
    // With the old pictures forgotten, fill_cells() compares against null and takes up the icons
    // afresh.
    g.icons.fill(UiStreamedBitmap{nullptr, 0});
    for (UiButtonDesc& c : g.cells) c.colour = UI_COLOR_FACE_3D;
    fill_cells();
    show_mark(marked_cell());
    paint(event->window);
}

// Ignores the mark: a new product confirmed without a tap gets icon 0.
void store_chosen()
{
    const auto icon = static_cast<std::uint8_t>(chosen());
    NVM_productFieldSet(kFieldImage, static_cast<std::uint8_t>(gRecipeEdit_GetProductIndex()), &icon, sizeof icon);
}

void released(int id, const WM_MESSAGE* msg)
{
    const int cell = id - RECIPE_ICON_CELL_FIRST_ID;
    // Ids of hidden cells fail this test and change nothing.
    if (cell >= 0 && cell < static_cast<int>(shown_cells())) {
        g.selected = static_cast<std::uint32_t>(cell);
        g.marked = true;
    } else if (id == RECIPE_ICON_FORWARD_ID) {
        g.offset = (g.offset + kStep) % g.count;
        // Keeps the chosen icon: with 20 icons, offset 0 and selected 2 become 5 and 17, and 22 %
        // 20 is still 2. Adding the count first, and reducing the step by it, keeps the unsigned
        // difference from going below zero.
        g.selected = (g.selected + g.count - kStep % g.count) % g.count;
        fill_cells();
    } else if (id == RECIPE_ICON_BACK_ID) {
        g.offset = (g.offset + g.count - kStep % g.count) % g.count;
        // The mirror case: offset 0 and selected 2 become 15 and 7, so the mark moves one row down
        // with its icon.
        g.selected = (g.selected + kStep) % g.count;
        fill_cells();
    } else if (id == RECIPE_ICON_CONFIRM_ID) {
        // Stored before the layout gets the release, whose target is the next screen.
        store_chosen();
        UI_LayoutTouch(msg, &g.layout, g.runtime.data());
        return;
    }
    // Puts back the mark that the press took away, also after a release that picked nothing.
    show_mark(marked_cell());
}

constexpr UiOwnLayoutScreen kScreen{&g.layout, g.runtime.data(), paint, UI_OWN_SCREEN_STOPS_TIMER | UI_OWN_SCREEN_REPAINTS};

}  // namespace

int gEvRecipeIconEventHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
    case UI_EVT_SWITCH_WITH_DATA:
        enter(event);
        return 0;
    case UI_EVT_PRESSED:
        gCommon_RestartInactivityTimer();
        if (UI_EventWidgetId(event) != RECIPE_ICON_CONFIRM_ID) AUDIO_keyBeep(AUDIO_getAO(), 1);
        // No cell is marked while the finger is down; released() marks the right one again.
        show_mark(-1);
        break;
    case UI_EVT_RELEASED:
        released(UI_EventWidgetId(event), UI_EventArgAs<const WM_MESSAGE>(*event));
        return 0;
    default:
        break;
    }
    return UI_OwnLayoutScreenEvent(kScreen, event);
}

void gRecipeIcon_RestoreProductIndex() { store_chosen(); }

void gInfo_OpenInformation(std::uint32_t)
{
    // The page is reset before the switch, so the screen opens on its first page whatever argument
    // came in.
    gInfo_ResetPage();
    GUI_App_GoToMenuScreen(SCREEN_INFORMATION);
}

std::int32_t gRecipeIcon_CellIcon(std::uint32_t cell)
{
    if (cell >= shown_cells()) return -1;
    return static_cast<std::int32_t>((g.offset + cell) % g.count);
}

std::int32_t gRecipeIcon_MarkedCell() { return marked_cell(); }
std::uint32_t gRecipeIcon_ChosenIcon() { return chosen(); }

void gRecipeIcon_Reset()
{
    for (UiElementState& s : g.states) s.widget = 0;
    g = Chooser{};
}
