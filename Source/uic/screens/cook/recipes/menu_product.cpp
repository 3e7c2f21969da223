// Product selection (screen 16) and the product operations of the product
// screens.

#include "screens/cook/recipes/menu_product.h"

#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/bounded_string.h"
#include "platform/trace.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "screens/cook/vat_views/vat_power.h"
#include "ui/app_flags.h"
#include "ui/element_kinds.h"
#include "ui/gui_app_blob.h"
#include "ui/keyboard.h"
#include "ui/layout_store.h"
#include "ui/own_layout_screen.h"
#include "ui/popups.h"
#include "ui/qwerty_keyboard.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Runs the product grid and the product operations that work on its selection. Entering settles
// which screen is the caller, and that choice decides the mode, the list, the visible keys and
// where the result goes. The list is mapped onto the cells by fill_page, a tap changes the
// selection mask, and the mask travels back in an event. Create and rename go out to the keyboard
// and come back as a text event, where an empty selection means a new product. Nearly all state
// sits in g_screen, and the valid list is a snapshot that must be rebuilt after products appear or
// go.
constexpr std::uint32_t kNone = PLIB_PRODUCT_COUNT;
constexpr std::uint8_t kFieldName = static_cast<std::uint8_t>(ProductFieldId::Name);
constexpr std::uint8_t kFieldValid = static_cast<std::uint8_t>(ProductFieldId::Valid);
constexpr std::uint8_t kFieldGroup = static_cast<std::uint8_t>(ProductFieldId::Group);
constexpr std::uint8_t kFieldImage = static_cast<std::uint8_t>(ProductFieldId::ImageIndex);
constexpr std::size_t kWrapMaxChars = 18;     // names longer than this were wrapped for their cell

// The two flags and the caller are atomics because threads other than the GUI task may read them;
// the rest of the state here has no such protection.
std::atomic<std::uint8_t> g_first_language{0};
std::atomic<std::uint8_t> g_new_product{0};
std::atomic<std::uint32_t> g_caller{SCREEN_HOME};
char g_name[MENU_PRODUCT_NAME_SIZE] = "";

// The ids are ascending and only the first count entries mean anything. It is a snapshot, so a
// change to a product's valid field does not show until gMenuProduct_BuildValidList runs again.
struct ValidList {
    std::uint32_t count = 0;
    std::array<std::uint8_t, PLIB_PRODUCT_COUNT> ids{};
};
ValidList g_valid;

// Makes no range check and narrows the product to 8 bits, so callers must pass a number below
// PLIB_PRODUCT_COUNT.
std::uint16_t field(std::uint8_t id, std::uint32_t product)
{
    return NVM_productFieldGetValue(id, static_cast<std::uint8_t>(product));
}

// The range test comes first so that the field is never read for a number outside the library.
// Only the value 1 counts as valid.
bool valid(std::uint32_t product) { return product < PLIB_PRODUCT_COUNT && field(kFieldValid, product) == 1; }

// The stored name of a product in the slot the first-language flag picks.
std::string_view stored_name(std::uint32_t product)
{
    const char* slot = nullptr;
    // The name field hands back a pointer to the slot instead of copying characters, hence the
    // size of a pointer here. The view made from it is not necessarily terminated, because strnlen
    // stops at PROD_NAME_MAX; copy it before passing it on as a C string.
    NVM_productFieldGet(kFieldName, static_cast<std::uint8_t>(product), &slot, sizeof slot);
    return slot != nullptr ? std::string_view(slot, strnlen(slot, PROD_NAME_MAX)) : std::string_view{};
}

// ---- the screen's records ---------------------------------------------------------------------

constexpr std::uint32_t kCells = 8;
// Both the width of the grid and the scroll step: one arrow press moves the list by four places,
// so half of the cells keep products already on view.
constexpr std::uint32_t kRow = 4;
constexpr std::uint32_t kModePick = 0;
constexpr std::uint32_t kModeMembers = 1;
constexpr std::uint16_t kTextTitle = 433;
constexpr std::uint16_t kTextEmpty = 612;
// The eight cells take consecutive ids, 2158 to 2165, and the handler gets the cell back by
// subtraction. No other widget of the screen may use an id in this range.
constexpr int kCellFirstId = 2158;
constexpr int kScrollUpId = 2148;
constexpr int kScrollDownId = 2149;
constexpr int kConfirmId = 2150;
constexpr int kCreateId = 2538;
constexpr std::array<int, kRow> kCellX = {170, 290, 410, 530};
constexpr std::array<int, 2> kCellY = {100, 240};
constexpr int kCellSize = 90;
constexpr int kCellWidget = 74;  // the icon (70) with a thin white border; the frame round it is the mark
// Centres the name under its button: the 130 wide text starts 20 to the left of the 90 wide cell,
// so both have their middle at x + 45.
constexpr int kNameDx = -20;
constexpr int kNameDy = 90;
constexpr int kNameWidth = 130;
constexpr int kNameHeight = 40;
constexpr int kArrowX = 70;
constexpr int kArrowUpY = 140;
constexpr int kArrowDownY = 240;
constexpr int kArrowSize = 54;
// The create and confirm keys share this one place. That works because they are shown for
// different callers and so never together.
constexpr int kSideX = 680;
constexpr int kSideY = 200;
constexpr int kSideSize = 72;
constexpr int kNoteY = 175;
constexpr int kNoteWidth = 800;
constexpr int kNoteHeight = 70;
// A wrapped name: the name and one line break.
constexpr std::size_t kCellNameSize = MENU_PRODUCT_NAME_SIZE + 2;

// The values index the layout's elements and the hidden, runtime and state arrays alike: cells 0
// to 7, names 8 to 15, then the single elements 16 to 20. Cell i and its name are always kCells
// apart.
enum Element : std::uint32_t {
    E_CELL = 0,                 // + cell
    E_NAME = E_CELL + kCells,   // + cell
    E_UP = E_NAME + kCells,
    E_DOWN,
    E_CREATE,
    E_CONFIRM,
    E_NOTE,
    E_COUNT,
};

// The descriptors, icons and name buffers live here because the layout elements hold pointers to
// them; they must stay in place for as long as the layout can be drawn.
struct Screen : UiLayoutStore<E_COUNT, SCREEN_PRODUCT_SELECTION> {
    std::uint32_t argument = 0;
    std::uint32_t mode = kModePick;
    ProductMask selection{};
    // Product ids in ascending order, valid up to count. Cells show a window of this list that
    // begins at first and may run past its end back to the start.
    std::array<std::uint8_t, PLIB_PRODUCT_COUNT> list{};
    std::uint32_t count = 0;
    std::uint32_t first = 0;  // the list place of cell 0
    // What each cell shows, kNone when empty. fill_page compares against this to decide which
    // widgets are stale, so it must not be changed elsewhere without also deleting the widget.
    std::array<std::uint32_t, kCells> cells{};
    // Borrowed from the recipe editor and null for the other callers. The exit event deletes its
    // widgets and clears the pointer, but the layout itself belongs to the editor.
    const UiScreenLayout* editor_header = nullptr;
    std::array<UiStreamedBitmap, kCells> icons{};
    std::array<UiButtonDesc, kCells> cell_descs{};
    std::array<std::array<char, kCellNameSize>, kCells> names{};
    std::array<UiTextDesc, kCells> name_descs{};
    UiButtonDesc up{};
    UiButtonDesc down{};
    UiButtonDesc create{};
    UiButtonDesc confirm{};
    UiTextDesc note{kNoteWidth, kNoteHeight, &GUI_Font24, nullptr, nullptr, kTextEmpty, GUI_BLACK, GUI_TA_CENTER};
};
Screen g_screen;

std::uint32_t caller() { return g_caller.load(); }

bool known_caller(std::uint32_t screen)
{
    return screen == SCREEN_HOME || screen == SCREEN_RECIPE_EDIT || screen == SCREEN_MENU_GROUPS ||
           screen == SCREEN_LANE_ASSIGNMENT;
}

void place(Element e, UiElementKind kind, int x, int y, const void* desc, int id)
{
    g_screen.place(e, kind, x, y, desc, id, SCREEN_PRODUCT_SELECTION);
}

// Runs on each entry, before the list exists. It fixes places, ids and descriptor pointers only;
// icons, names, fonts and colours follow in fill_page. Cell 5, for example, is column 1 of row 1:
// button at 290, 240 with id 2163, name at 270, 330.
void build_layout()
{
    Screen& s = g_screen;
    for (std::uint32_t i = 0; i < kCells; ++i) {
        const int x = kCellX[i % kRow];
        const int y = kCellY[i / kRow];
        s.cell_descs[i] = UI_FacedPictureButton(&s.icons[i], kCellSize, kCellWidget, UI_BTN_STREAMED | UI_BTN_COLOURED_FACE);
        place(static_cast<Element>(E_CELL + i), UI_ELEM_BUTTON, x, y, &s.cell_descs[i], kCellFirstId + static_cast<int>(i));
        s.name_descs[i] = UiTextDesc{kNameWidth, kNameHeight, &GUI_Font20, s.names[i].data(), nullptr, 0, GUI_BLACK, GUI_TA_CENTER};
        place(static_cast<Element>(E_NAME + i), UI_ELEM_TEXT, x + kNameDx, y + kNameDy, &s.name_descs[i], 0);
    }
    s.up = UI_FacedPictureButton(&bmProductScrollUp, kArrowSize, kArrowSize, 0);
    s.down = UI_FacedPictureButton(&bmProductScrollDown, kArrowSize, kArrowSize, 0);
    s.create = UI_FacedPictureButton(&bmProductCreate, kSideSize, kSideSize, 0);
    s.confirm = UI_FacedPictureButton(&bmProductConfirm, kSideSize, kSideSize, 0);
    place(E_UP, UI_ELEM_BUTTON, kArrowX, kArrowUpY, &s.up, kScrollUpId);
    place(E_DOWN, UI_ELEM_BUTTON, kArrowX, kArrowDownY, &s.down, kScrollDownId);
    place(E_CREATE, UI_ELEM_BUTTON, kSideX, kSideY, &s.create, kCreateId);
    place(E_CONFIRM, UI_ELEM_BUTTON, kSideX, kSideY, &s.confirm, kConfirmId);
    place(E_NOTE, UI_ELEM_STATIC_TEXT, 0, kNoteY, &s.note, 0);
    // Until this line has run once the element pointer is null, which is what the exit event tests
    // before it deletes the layout.
    s.layout = UiScreenLayout{SCREEN_PRODUCT_SELECTION, E_COUNT, s.elements.data(), s.runtime.data(), s.hidden.data()};
}

void delete_cell_widgets()
{
    for (std::uint32_t i = 0; i < kCells; ++i) UI_DeleteWidget(&g_screen.states[E_CELL + i].widget);
}

// The list, from the group masks as they are now.
void build_list(std::uint32_t group)
{
    Screen& s = g_screen;
    // The masks are rebuilt before one is read, so products created or deleted since the last
    // visit are taken into account.
    gRG_BuildGroupMasks();
    const ProductMask mask = gRG_GetGroupMask(group);
    s.count = 0;
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        if (gMenuProduct_MaskTest(mask, p)) s.list[s.count++] = static_cast<std::uint8_t>(p);
    }
    s.first = 0;
}

// A name on at most two lines in the largest font up to 20 that fits.
void fill_name(std::uint32_t cell, std::uint32_t product)
{
    auto& text = g_screen.names[cell];
    // Cut to the buffer on a character boundary, which leaves a valid UTF-8 string. The buffer is
    // the one the text descriptor points to, so no descriptor needs changing.
    copy_cut_utf8(text.data(), text.size(), product < PLIB_PRODUCT_COUNT ? gMenuProduct_GetName(product) : "UNKNOWN");
    // A name that already carries a line break keeps it; only unbroken names are wrapped. The font
    // is chosen afterwards because the fit depends on where the lines end.
    if (std::strchr(text.data(), '\n') == nullptr) UI_WrapProductName(text.data(), text.size());
    g_screen.name_descs[cell].font = UI_FontToFit(text.data(), kNameWidth, &GUI_Font20);
}

// The eight cells from the list place `first` on, wrapping round the list;
// cells whose product changed get their widget made again with its icon.
void fill_page()
{
    Screen& s = g_screen;
    const std::uint32_t shown = std::min(s.count, kCells);
    for (std::uint32_t i = 0; i < kCells; ++i) {
        // With 10 products and first at 8, the cells show list places 8, 9, 0, 1 and so on up to
        // 5. When the list is empty, shown is 0, so the remainder by count is not evaluated.
        const std::uint32_t product = i < shown ? s.list[(s.first + i) % s.count] : kNone;
        // The comparison has to precede the update of cells. A widget whose product is unchanged
        // is kept, so a tap that only alters the marking does not build all the icons again.
        if (product != s.cells[i]) UI_DeleteWidget(&s.states[E_CELL + i].widget);
        s.cells[i] = product;
        if (product < PLIB_PRODUCT_COUNT) {
            s.icons[i] =
                UiStreamedBitmap{PLIB_productIconDataGet(static_cast<std::uint8_t>(product)), PLIB_ICON_IMAGE_BYTES};
            fill_name(i, product);
        }
        // The face colour is the only sign of selection, so each change to the selection needs
        // another fill_page and a redraw to become visible.
        s.cell_descs[i].colour = product < PLIB_PRODUCT_COUNT && gMenuProduct_MaskTest(s.selection, product) ? UI_COLOR_PRESSED
                                                                                                       : UI_COLOR_FACE_3D;
        s.hidden[E_CELL + i] = i < shown ? 0 : 1;
        s.hidden[E_NAME + i] = s.hidden[E_CELL + i];
    }
}

// A value of 1 hides an element. The arrows appear from the ninth product on, and the create and
// confirm keys depend on the caller alone.
void show_controls()
{
    Screen& s = g_screen;
    const std::uint32_t arrows = s.count > kCells ? 0 : 1;
    s.hidden[E_UP] = arrows;
    s.hidden[E_DOWN] = arrows;
    s.hidden[E_CREATE] = caller() == SCREEN_RECIPE_EDIT ? 0 : 1;
    s.hidden[E_CONFIRM] = caller() == SCREEN_MENU_GROUPS ? 0 : 1;
    s.hidden[E_NOTE] = s.count == 0 ? 0 : 1;
    // The note's font is fitted again at every paint because the text, and with it the width,
    // depends on what UI_GetText returns at that moment.
    s.note.font = UI_FontToFit(UI_GetText(kTextEmpty), kNoteWidth, &GUI_Font24);
}

void paint(WM_HWIN window)
{
    Screen& s = g_screen;
    // The hidden marks must be current before the layout is drawn and before the loop below
    // deletes the widgets of hidden elements.
    show_controls();
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    // Opened from the recipe editor, the screen wears the editor's own header, drawn with the
    // editor's runtime records, in place of the title.
    if (caller() != SCREEN_RECIPE_EDIT) {
        gCommon_DrawTitledLayout(window, kTextTitle, 0);
    } else if (s.editor_header != nullptr) {
        UI_DrawLayout(window, s.editor_header, s.editor_header->runtime);
    }
    UI_DrawLayout(window, &s.layout, s.runtime.data());
    // A hidden element keeps a widget made before: it must not stay visible.
    for (std::uint32_t e = 0; e < E_COUNT; ++e) {
        if (s.hidden[e] == 1) UI_DeleteWidget(&s.states[e].widget);
    }
    if (caller() == SCREEN_HOME) gPower_DrawKeys(window);
}

void redraw() { WM_InvalidateWindow(UI_GetScreenWindow()); }

void scroll(bool down)
{
    Screen& s = g_screen;
    // With eight products or fewer everything is on view. Leaving here also keeps the remainders
    // below from dividing by zero for an empty list.
    if (s.count <= kCells) return;
    // The list length is added before subtracting so that the unsigned value cannot go below zero.
    // With 10 products, up from place 0 gives (0 + 10 - 4) % 10 = 6, and down from place 8 gives
    // 12 % 10 = 2.
    s.first = down ? (s.first + kRow) % s.count : (s.first + s.count - kRow % s.count) % s.count;
    fill_page();
    redraw();
}

// Back to the caller with the argument and the selection (or no mask).
void return_to_caller(bool with_mask)
{
    UiEventWithData e{};
    e.event = UiEvent{UI_EVT_SWITCH_WITH_DATA, SCREEN_PRODUCT_SELECTION, caller(), g_screen.argument, UI_GetScreenWindow()};
    // The size covers the bare event unless a mask is sent, and then grows by the five mask bytes.
    // It is the size that says whether the payload counts, since the record itself always has room
    // for one.
    std::size_t size = UI_EVENT_SIZE;
    if (with_mask) {
        std::memcpy(e.payload, g_screen.selection.data(), PRODUCT_MASK_SIZE);
        size += PRODUCT_MASK_SIZE;
    }
    UI_DispatchScreenEvent(size, &e.event);
}

// The product-set pair a lane's set button swaps: one pair for one basket,
// pairs 0 and 2 for two baskets, else the even and odd lanes of each half
// (the even lanes 6..11 of four baskets on pair 3).
std::uint32_t set_pair(std::uint32_t lane, std::uint32_t layout)
{
    // The lower half of the lane numbers is the left side. Lanes 3 and 4 of three or four baskets
    // give pairs 1 and 0; on the right, lane 8 of four baskets gives pair 3 and lane 7 pair 2.
    const bool left = lane < LANE_PLACES / 2;
    switch (gCook_LaneFamily(layout)) {
    case LaneFamily::one_basket:
        return 0;
    case LaneFamily::two_baskets:
        return left ? 0 : 2;
    case LaneFamily::four_baskets:
        // Only the right half differs from three baskets, so the left half falls through to the
        // shared rule.
        if (!left) return lane % 2 == 0 ? 3 : 2;
        [[fallthrough]];
    case LaneFamily::three_baskets:
    default:
        return left ? lane % 2 : 2;
    }
}

// The products now on the lanes go to the active group's positions, set B
// or set A by each lane's pair.
void store_lane_positions()
{
    if (GUI_App_IsMenuLoaded() == GUI_APP_MENU_NOT_LOADED) return;
    // Each group's positions start with set B, one per lane, and set A begins 12 places further
    // on.
    constexpr std::uint32_t kSetA = 12;
    const std::uint32_t g = gRG_GetActiveGroup() * PLIB_LANE_POSITIONS_PER_GROUP;
    const std::uint32_t layout = gLaneProducts_GetLaneLayout();
    for (std::uint32_t lane = 0; lane < LANE_PLACES; ++lane) {
        // The parameter is read as a signed byte, so a stored 255 becomes -1. Such a lane, or one
        // with a number beyond the library, is skipped and its stored position stays as it was.
        const auto product = static_cast<std::int8_t>(NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane)));
        if (product < 0 || product >= static_cast<std::int32_t>(PLIB_PRODUCT_COUNT)) continue;
        const std::uint32_t set = gLaneProducts_GetActiveSet(set_pair(lane, layout)) == 1 ? kSetA : 0;
        NVM_laneProductSet(static_cast<std::uint16_t>(g + set + lane), static_cast<std::uint8_t>(product));
    }
}

void confirm()
{
    // The event goes out before the lane positions are stored, because those are read from the
    // lane parameters and not from the selection. Swapping the two calls would store the lanes as
    // they were before the event.
    return_to_caller(true);
    store_lane_positions();
}

void cell_released(std::uint32_t cell)
{
    Screen& s = g_screen;
    const std::uint32_t product = s.cells[cell];
    if (product >= PLIB_PRODUCT_COUNT) return;
    if (s.mode == kModeMembers) {
        // Membership editing toggles one bit and leaves the others alone; nothing is handed back
        // until the confirm key is released.
        gMenuProduct_MaskSet(s.selection, product, !gMenuProduct_MaskTest(s.selection, product));
    } else {
        // Read before the mask is cleared, so tapping the selected product again leaves nothing
        // selected. Otherwise the tapped product replaces the earlier one and at most one bit is
        // set.
        const bool was = gMenuProduct_MaskTest(s.selection, product);
        s.selection = ProductMask{};
        if (!was) gMenuProduct_MaskSet(s.selection, product, true);
    }
    fill_page();
    redraw();
    // For the other pick callers a tap is also the answer and leaves at once. The recipe editor's
    // selection stays on the screen, where it can still be renamed or deleted.
    if (s.mode == kModePick && caller() != SCREEN_RECIPE_EDIT) confirm();
}

void create_pressed()
{
    // Tests the snapshot count, so the valid list must have been built before this key is used.
    if (gMenuProduct_GetValidCount() >= PLIB_PRODUCT_COUNT) {
        UI_ShowPopup(SCREEN_PRODUCT_SELECTION, UI_POPUP_MAXIMUM_REACHED);
        return;
    }
    // An empty selection is what later tells text_entered to create a product. With a bit left
    // set, the typed name would rename that product.
    g_screen.selection = ProductMask{};
    fill_page();
    UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_NEW_PRODUCT);
    g_new_product.store(1);
    gMenuProduct_SetFirstLanguageName();
    UI_OpenKeyboardWithText(SCREEN_PRODUCT_SELECTION, "");
}

// A new product takes the lowest free number, so the place of a deleted product is used again.
std::uint32_t first_invalid()
{
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        if (!valid(p)) return p;
    }
    return kNone;
}

// A name from the keyboard: the selected product's new name, or a new
// product's when none is selected.
void text_entered(const char* text)
{
    Screen& s = g_screen;
    gCommon_RestartInactivityTimer();
    if (text == nullptr) return;
    const std::uint32_t b = gMenuProduct_FirstSelected(s.selection.data());
    if (b < PLIB_PRODUCT_COUNT) {
        // Storing is attempted only when UI_ProductNameEquals returns something other than 0. A
        // refused name keeps the user on this screen with the selection unchanged.
        if (UI_ProductNameEquals(b, text) != 0 && gMenuProduct_SetName(b, text) == MENU_PRODUCT_NAME_REFUSED) {
            fill_page();
            redraw();
            return;
        }
    } else {
        const std::uint32_t p = first_invalid();
        if (p >= PLIB_PRODUCT_COUNT || GUI_App_IsMenuLoaded() == GUI_APP_MENU_NOT_LOADED) return;
        // The name is stored first, while the product is still invalid. If it is refused, nothing
        // has been selected or made valid, and the number remains free.
        if (gMenuProduct_SetName(p, text) == MENU_PRODUCT_NAME_REFUSED) return;
        // Selecting the new product puts it into the mask that is returned to the caller below.
        gMenuProduct_MaskSet(s.selection, p, true);
        gMenuProduct_InitNew(p);
        // Both lists depend on which products are valid, so they are rebuilt only after the
        // defaults have set the valid and group fields.
        gRG_RefreshLists();
        gMenuProduct_BuildValidList();
    }
    // A caller equal to this screen would send the event back here, so in that case the screen
    // simply stays.
    if (caller() != SCREEN_PRODUCT_SELECTION) return_to_caller(true);
}

void enter(const UiEvent* event)
{
    Screen& s = g_screen;
    // A caller names itself (the switch's source or the caller screen it
    // set); a plain switch comes from the previous screen.
    if (known_caller(event->source)) {
        g_caller.store(event->source);
    } else if (const auto previous = static_cast<std::uint32_t>(UI_GetPreviousScreen()); known_caller(previous)) {
        g_caller.store(previous);
    }
    // When neither the source nor the previous screen is a known caller, the value stored earlier
    // stands.
    const std::uint32_t from = caller();
    // From the home screen the lane to be filled comes from the lane products module; other
    // callers pass their own argument. Either way it is returned unchanged with the result.
    s.argument = from == SCREEN_HOME ? gLaneProducts_GetProductSelectLane() : static_cast<std::uint32_t>(event->argument);
    if (UI_GetPreviousScreen() == SCREEN_LANE_ASSIGNMENT) gCommon_StartInactivityTimer();
    s.selection = ProductMask{};
    s.editor_header = nullptr;
    std::uint32_t group = gRG_GetActiveGroup();
    if (from == SCREEN_MENU_GROUPS) {
        gCommon_StartInactivityTimer();
        s.mode = kModeMembers;
        // Group 0 stands for the full product list here, not for the menu group being edited,
        // whose members only become the marks.
        group = 0;
    } else if (from == SCREEN_RECIPE_EDIT) {
        gCommon_StartInactivityTimer();
        s.mode = kModePick;
        group = 0;
        s.editor_header = gRecipeEdit_GetHeaderLayout();
    } else {
        s.mode = kModePick;
        gCommon_StartShortInactivityTimer();
    }
    build_layout();
    build_list(group);
    // Taken after build_list, which has just rebuilt the group masks; read earlier, the marks
    // could be out of date.
    if (s.mode == kModeMembers) s.selection = gRG_GetGroupMask(gRG_GetEditedGroup());
    s.cells.fill(kNone);
    // Needed besides fill_page: with all cells set to kNone, a cell that stays empty compares as
    // unchanged and would keep a widget from the previous visit.
    delete_cell_widgets();
    fill_page();
    WM_SelectWindow(event->window);
    paint(event->window);
}

void restart_timers()
{
    gCommon_RestartInactivityTimer();
    gCommon_RestartShortInactivityTimer();
}

// The exit and the repaints are the screen's own.
constexpr UiOwnLayoutScreen kScreen{&g_screen.layout, g_screen.runtime.data(), paint, 0};

}  // namespace

// ---- masks ------------------------------------------------------------------------------------

bool gMenuProduct_MaskTest(const ProductMask& mask, std::uint32_t product)
{
    // Product 11, for example, is bit 3 of byte 1. The range test comes first and keeps the index
    // inside the five bytes.
    return product < PRODUCT_MASK_BITS && (mask[product / 8] & (1U << (product % 8))) != 0;
}

void gMenuProduct_MaskSet(ProductMask& mask, std::uint32_t product, bool on)
{
    if (product >= PRODUCT_MASK_BITS) return;
    const auto bit = static_cast<std::uint8_t>(1U << (product % 8));
    // The operators work on int, so the result is narrowed back to one byte; the complement's
    // higher bits are dropped there.
    mask[product / 8] = static_cast<std::uint8_t>(on ? mask[product / 8] | bit : mask[product / 8] & ~bit);
}

std::uint32_t gMenuProduct_FirstSelected(const std::uint8_t* mask)
{
    // A null mask reads as an empty one. The result 40 is outside the products, so callers can use
    // a single range test for nothing selected.
    if (mask == nullptr) return PRODUCT_MASK_BITS;
    for (std::uint32_t n = 0; n < PRODUCT_MASK_BITS; ++n) {
        if ((mask[n / 8] & (1U << (n % 8))) != 0) return n;
    }
    return PRODUCT_MASK_BITS;
}

// ---- names ------------------------------------------------------------------------------------

const char* gMenuProduct_GetName(std::uint32_t product)
{
    if (product >= PLIB_PRODUCT_COUNT) return g_name;
    const std::string_view name = stored_name(product);
    // The placeholder exists only in the buffer and is not stored. Since each call overwrites that
    // buffer, a caller that needs the name for longer must copy it.
    if (name.empty()) {
        std::snprintf(g_name, sizeof g_name, "Unknown%u", static_cast<unsigned>(product));
    } else {
        copy_cut_utf8(g_name, sizeof g_name, name);
    }
    return g_name;
}

// A name longer than a name slot holds is cut on a character boundary; the
// cut name is the one checked and stored.
int gMenuProduct_SetName(std::uint32_t product, const char* name)
{
    if (product >= PLIB_PRODUCT_COUNT || name == nullptr) return MENU_PRODUCT_NAME_REFUSED;
    char text[PROD_NAME_MAX + 1] = "";
    copy_cut_utf8(text, sizeof text, name);
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        // An exact comparison, case included, against the other valid products in the slot the
        // first-language flag picks. The product itself is left out, so storing its present name
        // again is not a duplicate.
        if (p != product && valid(p) && stored_name(p) == text) return MENU_PRODUCT_NAME_REFUSED;
    }
    if (GUI_App_IsMenuLoaded() == GUI_APP_MENU_NOT_LOADED) return MENU_PRODUCT_NAME_REFUSED;
    gRecipeEdit_SetNameChanged(1);
    // A result of 0 counts as a refusal only for a name that has characters; for an empty name it
    // is accepted.
    if (NVM_productFieldSet(kFieldName, static_cast<std::uint8_t>(product), text, std::strlen(text)) == 0 && text[0] != '\0')
        return MENU_PRODUCT_NAME_REFUSED;
    return 0;
}

int gMenuProduct_CheckDuplicateName(const char* name)
{
    if (name == nullptr) return 0;
    // With nothing selected this is 40, which excludes no product, so a new name is checked
    // against every valid one.
    const std::uint32_t editing = gMenuProduct_FirstSelected(g_screen.selection.data());
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        if (p == editing || !valid(p)) continue;
        char stored[PROD_NAME_MAX + 1] = "";
        // The comparison takes a C string and the stored view may lack a terminator, hence the
        // copy with one spare byte.
        copy_cut(stored, sizeof stored, stored_name(p));
        if (gUtils_EqualIgnoringCase(stored, name)) return 1;
    }
    return 0;
}

// ---- products ---------------------------------------------------------------------------------

void gMenuProduct_InitNew(std::uint32_t product)
{
    if (product >= PLIB_PRODUCT_COUNT) return;
    struct Default {
        ProductFieldId id;
        std::uint16_t value;
    };
    constexpr std::array<Default, 10> kDefaults = {{
        {ProductFieldId::HldTime, 0},
        {ProductFieldId::CookTime, 0},
        {ProductFieldId::AlertTime, 0},
        {ProductFieldId::AlertTime2, 0},
        {ProductFieldId::CookTemp, 32},
        {ProductFieldId::CookFlex, 0},
        {ProductFieldId::ImageIndex, 0},
        {ProductFieldId::AifEnable, 1},
        {ProductFieldId::Valid, 1},
        {ProductFieldId::Group, 1},
    }};
    // The table is written in order, with the valid and group fields last, so the product does not
    // count as valid until its other defaults are in place.
    for (const Default& d : kDefaults)
        NVM_productFieldSetValue(static_cast<std::uint8_t>(d.id), static_cast<std::uint8_t>(product), d.value);
}

void gMenuProduct_BuildValidList()
{
    ValidList l;
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        if (valid(p)) l.ids[l.count++] = static_cast<std::uint8_t>(p);
    }
    g_valid = l;
}

std::uint32_t gMenuProduct_GetValidCount() { return g_valid.count; }

std::uint32_t gMenuProduct_GetValidProduct(std::uint32_t index)
{
    return index < g_valid.count ? g_valid.ids[index] : kNone;
}

std::uint32_t gMenuProduct_GetIconCount()
{
    const std::uint32_t n = PLIB_numIconsGet();
    // The lower bound keeps the count usable when the library reports no icons, and the upper one
    // keeps it within the library's fixed number.
    return std::clamp<std::uint32_t>(n, 1, PLIB_ICON_COUNT);
}

// ---- the selection ----------------------------------------------------------------------------

ProductMask gMenuProduct_GetSelection() { return g_screen.selection; }

std::uint32_t gMenuProduct_GetSelectedImageIndex()
{
    const std::uint32_t p = gMenuProduct_FirstSelected(g_screen.selection.data());
    return p < PLIB_PRODUCT_COUNT ? field(kFieldImage, p) : 0;
}

std::uint8_t gMenuProduct_IsSelectionShown()
{
    // Looks at the cells and not at the list, so a selected product that has been scrolled out of
    // view gives 0.
    for (std::uint32_t product : g_screen.cells) {
        if (product < PLIB_PRODUCT_COUNT && gMenuProduct_MaskTest(g_screen.selection, product)) return 1;
    }
    return 0;
}

void gMenuProduct_EditName()
{
    g_new_product.store(0);
    UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_PRODUCT_NAME);
    // Cleared first so that the early return below leaves the flag off; it is set again only when
    // the keyboard is really opened.
    gMenuProduct_ClearFirstLanguageName();
    if (gMenuProduct_IsSelectionShown() == 0) return;
    gMenuProduct_SetFirstLanguageName();
    char name[MENU_PRODUCT_NAME_SIZE];
    // Must follow the setting of the flag, which decides the language slot that is read. The copy
    // is needed because the next name lookup overwrites the shared buffer, and the line break is
    // removed in place.
    copy_cut_utf8(name, sizeof name, gMenuProduct_GetName(gMenuProduct_FirstSelected(g_screen.selection.data())));
    // A long name was wrapped for its cell; a short one keeps its own break.
    if (gUtils_CharCount(name) > kWrapMaxChars) gUtils_RemoveLastLineBreak(name);
    UI_OpenKeyboardWithText(SCREEN_PRODUCT_SELECTION, name);
}

void gMenuProduct_DeleteSelected(int)
{
    // The number is taken before the selection is cleared further down, since the field writes and
    // the change notice all need it.
    const std::uint32_t p = gMenuProduct_FirstSelected(g_screen.selection.data());
    if (p >= PLIB_PRODUCT_COUNT || GUI_App_IsMenuLoaded() == GUI_APP_MENU_NOT_LOADED) return;
    NVM_productFieldSetValue(kFieldValid, static_cast<std::uint8_t>(p), 0);
    NVM_productFieldSetValue(kFieldGroup, static_cast<std::uint8_t>(p), 0);
    GUI_App_BlobProductChanged(static_cast<std::uint8_t>(p));
    g_screen.selection = ProductMask{};
    gRG_RefreshLists();
    gMenuProduct_BuildValidList();
    // Called while another screen is current, the deletion still takes place but no screen switch
    // is sent.
    if (UI_GetCurrentScreen() == SCREEN_PRODUCT_SELECTION) return_to_caller(false);
}

// ---- flags ------------------------------------------------------------------------------------

std::uint8_t gMenuProduct_IsNewProduct() { return g_new_product.load(); }

std::uint8_t gMenuProduct_IsFirstLanguageName() { return g_first_language.load(); }

void gMenuProduct_SetFirstLanguageName() { g_first_language.store(1); }

void gMenuProduct_ClearFirstLanguageName() { g_first_language.store(0); }

// ---- the screen -------------------------------------------------------------------------------

std::uint32_t gMenuGroup_GetCallerScreen() { return g_caller.load(); }

void gMenuGroup_SetCallerScreen(std::uint32_t screen) { g_caller.store(screen); }

int gEvProductSelectionHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    Screen& s = g_screen;
    switch (event->code) {
    case UI_EVT_ENTER:
    case UI_EVT_SWITCH_WITH_DATA:
        enter(event);
        return 0;
    case UI_EVT_PRESSED:
        restart_timers();
        break;
    case UI_EVT_RELEASED: {
        restart_timers();
        // The layout answers the key before the screen acts on it.
        UI_OwnLayoutScreenEvent(kScreen, event);
        const int id = UI_EventWidgetId(event);
        // Done before the key is acted on, so the flag set by create_pressed survives the release
        // of the create key itself.
        if (id != kCreateId) g_new_product.store(0);
        const int cell = id - kCellFirstId;
        if (cell >= 0 && cell < static_cast<int>(kCells)) cell_released(static_cast<std::uint32_t>(cell));
        if (id == kScrollUpId || id == kScrollDownId) scroll(id == kScrollDownId);
        // The caller tests repeat the conditions under which show_controls displays these keys, so
        // a release has no effect where its key does not belong.
        if (id == kCreateId && caller() == SCREEN_RECIPE_EDIT) create_pressed();
        if (id == kConfirmId && caller() == SCREEN_MENU_GROUPS) confirm();
        return 0;
    }
    case UI_EVT_TEXT:
        text_entered(UI_EventArgAs<const char>(*event));
        return 0;
    case UI_EVT_EXIT:
        gCommon_StopInactivityTimer();
        gCommon_StopShortInactivityTimer();
        // The router may leave a screen it never entered.
        if (s.layout.elements != nullptr) UI_DeleteLayout(event->window, &s.layout, s.runtime.data());
        if (s.editor_header != nullptr) UI_DeleteLayout(event->window, s.editor_header, s.editor_header->runtime);
        s.editor_header = nullptr;
        // Counterpart of the home-only drawing of these keys in paint; other callers have none to
        // delete.
        if (caller() == SCREEN_HOME) gPower_DeleteAllButtons();
        return 0;
    case UI_EVT_VALUE:
    case UI_EVT_OVERLAY_DONE:
    case UI_EVT_OVERLAY_CLOSED:
        redraw();
        return 0;
    default:
        break;
    }
    return UI_OwnLayoutScreenEvent(kScreen, event);
}

std::uint32_t gMenuProduct_GetMode() { return g_screen.mode; }

std::uint32_t gMenuProduct_GetCellProduct(std::uint32_t cell) { return cell < kCells ? g_screen.cells[cell] : kNone; }

std::uint32_t gMenuProduct_GetListCount() { return g_screen.count; }

std::uint32_t gMenuProduct_GetArgument() { return g_screen.argument; }

// Only the records are reset: widget handles are forgotten, not deleted, and no timer is stopped.
// The list's contents may stay because a count of 0 makes them meaningless.
void gMenuProduct_Reset()
{
    g_first_language.store(0);
    g_new_product.store(0);
    g_caller.store(SCREEN_HOME);
    g_valid = ValidList{};
    Screen& s = g_screen;
    s.argument = 0;
    s.mode = kModePick;
    s.selection = ProductMask{};
    s.count = 0;
    s.first = 0;
    s.cells.fill(kNone);
    s.editor_header = nullptr;
    for (UiElementState& st : s.states) st = UiElementState{};
}
