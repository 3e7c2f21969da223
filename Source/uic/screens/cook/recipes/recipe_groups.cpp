// The menu groups: their bookkeeping, making a group active, and the group
// list screens (7 and 69). The group grid (81) is in recipe_group_grid.cpp.

#include "screens/cook/recipes/recipe_groups.h"

#include "control/audio/audio_ao.h"
#include "control/vat/vat_manager.h"
#include "gui/button.h"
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
#include "ui/app_flags.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/keyboard.h"
#include "ui/layout_store.h"
#include "ui/own_layout_screen.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string_view>

namespace {

constexpr std::uint8_t kKindName = 0;
constexpr std::uint8_t kKindCount = 1;
constexpr std::uint8_t kKindOnOff = 2;
constexpr std::uint8_t kFieldGroup = static_cast<std::uint8_t>(ProductFieldId::Group);
constexpr std::uint32_t kLanes = 12;
constexpr std::uint32_t kVatSetPointBasket = 2;  // from basket 2 on the first lane is the right vat's
constexpr std::uint8_t kFilterState = VAT_STATE_FILTER;

using OnOff = std::array<std::uint8_t, RG_GROUPS>;

// ---- the records -------------------------------------------------------------------------

std::atomic<std::uint32_t> g_active{0};
std::atomic<bool> g_lanes_loaded{false};
// The on/off cache and the group masks: GUI task, or under the kit's lock.
OnOff g_on_off{};
// A snapshot from the last gRG_BuildGroupMasks. A change to a product's group bits or its valid
// field shows here only after the next rebuild.
std::array<ProductMask, RG_GROUPS> g_masks{};
// With two or more groups the offset belongs in 1..n-1, because group 0 stays in column 0 and
// never scrolls; with one group or none it is 0. enter_list and gRG_RefreshLists bring it back
// into that range when the count has changed.
std::uint8_t g_offset = 1;  // first group of columns 1..3
// A column 0..3, not a group number, so gRG_ColumnGroup must translate it through the scroll
// offset before it is used on the records.
std::int32_t g_selected = -1;
std::uint32_t g_edited = 0;
std::uint32_t g_shown_columns = 1;

// A library that did not load is never written from its working copy.
bool library_writable() { return GUI_App_IsMenuLoaded() != GUI_APP_MENU_NOT_LOADED; }

// The count as stored, without a limit; code that indexes by group goes through gRG_GetNumGroups,
// which caps it. The local starts at 0, so a read that delivers nothing counts as no groups.
std::uint32_t stored_count()
{
    std::uint8_t n = 0;
    NVM_groupFieldGet(kKindCount, 0, &n, 0);
    return n;
}

void write_count(std::uint32_t n)
{
    const auto v = static_cast<std::uint8_t>(n);
    NVM_groupFieldSet(kKindCount, 0, &v, 0);
}

// The get fills one byte per group, RG_GROUPS in all. The table is zeroed first, so a read that
// delivers nothing means that no group is on.
OnOff stored_on_off()
{
    OnOff on{};
    NVM_groupFieldGet(kKindOnOff, 0, on.data(), 0);
    return on;
}

// The table goes to the record only when it changed: the timed change asks
// again every second of its start minute.
void write_on_off(const OnOff& on)
{
    // The screens' copy is updated even when the record is not, either because the library is not
    // writable or because it already holds this table.
    g_on_off = on;
    if (library_writable() && stored_on_off() != on) NVM_groupFieldSet(kKindOnOff, 0, on.data(), 0);
}

std::uint8_t product_groups(std::uint32_t p)
{
    return static_cast<std::uint8_t>(NVM_productFieldGetValue(kFieldGroup, static_cast<std::uint8_t>(p)));
}

// The compare matters because adding a group, deleting one and taking members all loop over the
// whole library: only the products whose bits really change are written.
void set_product_groups(std::uint32_t p, std::uint8_t groups)
{
    if (product_groups(p) != groups) NVM_productFieldSetValue(kFieldGroup, static_cast<std::uint8_t>(p), groups);
}

// Only the exact value 1 counts as valid; any other value leaves the product out of every group
// mask.
bool product_valid(std::uint32_t p)
{
    return NVM_productFieldGetValue(static_cast<std::uint8_t>(ProductFieldId::Valid), static_cast<std::uint8_t>(p)) == 1;
}

std::string_view group_name(std::uint32_t group, std::uint8_t language)
{
    const char* name = nullptr;
    NVM_groupFieldGet(kKindName, static_cast<std::uint8_t>(group), &name, language);
    // A name may fill its whole field without a terminator, so its length is bounded by the field
    // size. The view refers to the text behind the pointer and owns nothing, which is why the
    // callers copy or compare it at once.
    return name != nullptr ? std::string_view(name, strnlen(name, PLIB_GROUP_NAME_SIZE)) : std::string_view{};
}

// Lane products 56..67 := the group's set B.
void load_lanes(std::uint32_t group, bool traced)
{
    // Each group owns 24 lane positions, and the first twelve are set B. For group 2, lane 11 is
    // read from position 2 x 24 + 11 = 59 and goes to lane product 56 + 11 = 67.
    for (std::uint32_t lane = 0; lane < kLanes; ++lane) {
        const std::uint8_t product = NVM_laneProductGet(static_cast<std::uint16_t>(group * PLIB_LANE_POSITIONS_PER_GROUP + lane));
        NVM_paramSetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane), product);
        if (traced) UIC_TRACE("menuGroupSetting[STUB_OnOffStatus][index] = %d\n", product);
    }
}

// The product on lane 11 sets the point of the right vat when the first lane
// shows one of its baskets (or the fryer has one vat), else of the left vat;
// a vat filtering keeps its set point. A lane without a product sets none.
void apply_set_point(bool traced)
{
    // The value is narrowed to a signed byte, so a stored 255 becomes -1 and is caught as "no
    // product" by the range check further down.
    const auto product = static_cast<std::int8_t>(NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + kLanes - 1)));
    const std::uint32_t basket = gCook_PlaceToBasket(0);
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
    const std::uint8_t right_state = VAT_stateGet(VAT_getAO(VAT_ID_RIGHT));
    if (traced) {
        UIC_TRACE("size=%d, basketId=%d, VAT_ID_RIGHT=%d, VAT_stateGet=%d\n", static_cast<int>(size),
                  static_cast<int>(basket), static_cast<int>(VAT_ID_RIGHT), static_cast<int>(right_state));
    }
    if (product < 0 || product >= static_cast<std::int32_t>(PLIB_PRODUCT_COUNT)) return;
    const auto p = static_cast<std::uint8_t>(product);
    const bool right = basket >= kVatSetPointBasket || UI_IsFullVat() != 0;
    if (right && right_state != kFilterState) {
        GUI_App_ApplyProductSetPoint(VAT_ID_RIGHT, p);
    } else if (VAT_stateGet(VAT_getAO(VAT_ID_LEFT)) != kFilterState) {
        GUI_App_ApplyProductSetPoint(VAT_ID_LEFT, p);
    }
}

// Group g becomes the only group switched on; its set B goes on the lanes,
// lane 11's product sets the point, the set buttons start again and the
// whole screen (the menu name with it) is drawn again.
void activate(std::uint32_t g, bool traced)
{
    // The bound comes first because g indexes the eight-entry table just below. The callers
    // already check against the group count; this holds even if that count changed in between.
    if (g >= RG_GROUPS) g = 0;
    // The timed change arrives on another thread, so the lock is held to the end: the on/off
    // table, the lanes, the set point and the buttons change as one step for the GUI task.
    GUI_ScopedLock lock;
    OnOff on{};
    on[g] = 1;
    write_on_off(on);
    g_active.store(g);
    // The lanes must be loaded before the set point is applied, because apply_set_point reads its
    // product back from the last lane parameter written here.
    load_lanes(g, traced);
    apply_set_point(traced);
    gLaneProducts_ResetSetButtons();
    UI_InvalidateScreen();
}

// When none of the first N groups is on, group 1 is switched on (group 0
// when there is no other).
void ensure_one_on()
{
    // Only groups that exist count. If n is 3 and just entry 5 is on, the loop finds nothing and
    // group 1 is switched on.
    const std::uint32_t n = gRG_GetNumGroups();
    OnOff on = stored_on_off();
    for (std::uint32_t g = 0; g < n; ++g) {
        if (on[g] == 1) {
            g_on_off = on;
            return;
        }
    }
    // Clearing the whole table also removes marks beyond the count, which gRG_GetActiveGroup would
    // otherwise still find, since it looks at all eight entries.
    on.fill(0);
    on[n > 1 ? 1 : 0] = 1;
    write_on_off(on);
}

// ---- the group list screens (7 and 69) ------------------------------------------------------

constexpr std::uint16_t kTextMenus = 363;
constexpr std::uint16_t kTextCreateNew = 79;
constexpr const char* kUnknown = "Unknown";
// Each row of buttons has one id per column: 2498..2501 for the select buttons and 2502..2505 for
// the on/off keys. column_of_id turns an id back into its column, so a block must stay contiguous
// and RG_COLUMNS long.
constexpr int kSelectFirstId = 2498;
constexpr int kOnOffFirstId = 2502;
constexpr int kCreateId = 2518;
constexpr int kScrollUpId = 2522;
constexpr int kScrollDownId = 2523;
constexpr int kColumnX = 150;
constexpr int kColumnStep = 125;
constexpr int kSelectY = 150;
constexpr int kSelectSize = 100;
constexpr int kSelectWidget = 88;
constexpr int kNameDx = -10;
constexpr int kNameY = 250;
constexpr int kNameWidth = 120;
constexpr int kNameHeight = 20;
constexpr int kOnOffDx = 20;
constexpr int kOnOffY = 280;
constexpr int kOnOffSize = 60;
// The key picture's outline takes 4 pixels on each side; the caption keeps
// 3 more from it.
constexpr int kOnOffOutline = 4;
constexpr int kOnOffCaptionMargin = 3;
// 60 - 2 x (4 + 3) = 46 pixels are left for the caption, and on_off_cb picks a font that fits this
// width.
constexpr int kOnOffCaptionWidth = kOnOffSize - 2 * (kOnOffOutline + kOnOffCaptionMargin);
constexpr int kArrowX = 60;
constexpr int kArrowUpY = 152;
constexpr int kArrowDownY = 252;
constexpr int kArrowSize = 54;
constexpr int kCreateX = 675;
constexpr int kCreateY = 180;
constexpr int kCreateSize = 72;
constexpr int kCaptionX = 660;
constexpr int kCaptionY = 250;
constexpr int kCaptionWidth = 110;
constexpr int kCaptionHeight = 30;

// Indexes into the layout arrays, with one slot per column in the first three rows: select 0..3,
// names 4..7, on/off 8..11, then the four single elements 12..15. RG_COLUMNS moves all of them
// together.
enum Element : std::uint32_t {
    E_SELECT = 0,                   // + column
    E_NAME = E_SELECT + RG_COLUMNS,  // + column
    E_ON_OFF = E_NAME + RG_COLUMNS,  // + column
    E_UP = E_ON_OFF + RG_COLUMNS,
    E_DOWN,
    E_CREATE,
    E_CAPTION,
    E_COUNT,
};

void on_off_cb(WM_MESSAGE* msg);

struct ListScreen : UiLayoutStore<E_COUNT, SCREEN_MENU_GROUPS> {
    std::uint32_t screen = SCREEN_MENU_GROUPS;
    std::array<UiButtonDesc, RG_COLUMNS> select{};
    // One byte longer than the stored field, so a name that fills the field still has room for its
    // terminator.
    std::array<std::array<char, PLIB_GROUP_NAME_SIZE + 1>, RG_COLUMNS> names{};
    std::array<UiTextDesc, RG_COLUMNS> name_descs{};
    UiButtonDesc up{};
    UiButtonDesc down{};
    UiButtonDesc create{};
    UiTextDesc caption{kCaptionWidth, kCaptionHeight, &GUI_Font20, nullptr, nullptr, kTextCreateNew, GUI_BLACK, GUI_TA_CENTER};
};
// One instance serves both screens. The layout and the text descriptors hold pointers into it, so
// it must stay in place and not be copied.
ListScreen g_list;
// All four on/off keys share this descriptor; the callback tells the columns apart by the widget's
// id.
constexpr UiPlainButtonDesc kOnOffDesc{0, 0, on_off_cb, 0, 0, kOnOffSize, kOnOffSize};

void place(Element e, UiElementKind kind, int x, int y, const void* desc, int id)
{
    g_list.place(e, kind, x, y, desc, id, g_list.screen);
}

// Runs on every entry, after g_list.screen is set, because each element and the layout carry that
// screen number. It resets fonts and colours to defaults, so refresh_list_view has to follow
// before anything is drawn.
void build_list_layout()
{
    ListScreen& s = g_list;
    for (std::uint32_t c = 0; c < RG_COLUMNS; ++c) {
        const int x = kColumnX + kColumnStep * static_cast<int>(c);
        s.select[c] = UI_FacedPictureButton(&bmMenuGroup, kSelectSize, kSelectWidget, UI_BTN_COLOURED_FACE);
        place(static_cast<Element>(E_SELECT + c), UI_ELEM_BUTTON, x, kSelectY, &s.select[c], kSelectFirstId + static_cast<int>(c));
        // The descriptor points at the name buffer, so a later refresh changes the text by
        // rewriting the buffer alone.
        s.name_descs[c] = UiTextDesc{kNameWidth, kNameHeight, &GUI_Font16, s.names[c].data(), nullptr, 0, GUI_BLACK, GUI_TA_CENTER};
        place(static_cast<Element>(E_NAME + c), UI_ELEM_TEXT, x + kNameDx, kNameY, &s.name_descs[c], 0);
        place(static_cast<Element>(E_ON_OFF + c), UI_ELEM_PLAIN_BUTTON, x + kOnOffDx, kOnOffY, &kOnOffDesc,
              kOnOffFirstId + static_cast<int>(c));
    }
    s.up = UI_FacedPictureButton(&bmProductScrollUp, kArrowSize, kArrowSize, 0);
    s.down = UI_FacedPictureButton(&bmProductScrollDown, kArrowSize, kArrowSize, 0);
    s.create = UI_FacedPictureButton(&bmProductCreate, kCreateSize, kCreateSize, 0);
    place(E_UP, UI_ELEM_BUTTON, kArrowX, kArrowUpY, &s.up, kScrollUpId);
    place(E_DOWN, UI_ELEM_BUTTON, kArrowX, kArrowDownY, &s.down, kScrollDownId);
    place(E_CREATE, UI_ELEM_BUTTON, kCreateX, kCreateY, &s.create, kCreateId);
    place(E_CAPTION, UI_ELEM_STATIC_TEXT, kCaptionX, kCaptionY, &s.caption, 0);
    s.layout = UiScreenLayout{s.screen, E_COUNT, s.elements.data(), s.runtime.data(), s.hidden.data()};
}

// Names, marks and what is shown, from the groups as they are now.
void refresh_list_view()
{
    ListScreen& s = g_list;
    const std::uint32_t n = gRG_GetNumGroups();
    for (std::uint32_t c = 0; c < RG_COLUMNS; ++c) {
        const std::uint32_t g = gRG_ColumnGroup(c);
        auto& name = s.names[c];
        // RG_NO_GROUP is 8 and the count is capped at 8, so a column without a group always lands
        // here and no name is read for it.
        if (g >= n) {
            copy_cut(name.data(), name.size(), kUnknown);
        } else {
            copy_cut_utf8(name.data(), name.size(), group_name(g, UI_GetLanguage()));
            // Group 0 may have no stored name; it then shows the text for all recipes, which
            // matches its members.
            if (g == 0 && name[0] == '\0') copy_cut_utf8(name.data(), name.size(), UI_GetText(UI_TEXT_ALL_RECIPES));
        }
        // The font is chosen after the name is in place, since the fit depends on this very text,
        // and again on each refresh because the language can change it.
        s.name_descs[c].font = UI_FontToFit(name.data(), kNameWidth, &GUI_Font16);
        s.select[c].colour = g_selected == static_cast<std::int32_t>(c) ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D;
        // In the hidden array 0 means shown and 1 means hidden. With 2 groups, columns 0 and 1 get
        // 0 and columns 2 and 3 get 1, for all three of their elements.
        const std::uint32_t shown = c < g_shown_columns ? 0 : 1;
        for (Element e : {E_SELECT, E_NAME, E_ON_OFF}) s.hidden[e + c] = shown;
    }
    // Up to four groups fit at once, group 0 and three more, so the arrows appear from the fifth
    // group on.
    const std::uint32_t arrows = n > RG_COLUMNS ? 0 : 1;
    s.hidden[E_UP] = arrows;
    s.hidden[E_DOWN] = arrows;
    const std::uint32_t create = s.screen == SCREEN_MENU_GROUPS ? 0 : 1;
    s.hidden[E_CREATE] = create;
    s.hidden[E_CAPTION] = create;
    s.caption.font = UI_FontToFit(UI_GetText(kTextCreateNew), kCaptionWidth, &GUI_Font20);
}

// A select button's picture follows its mark only when it is made again.
void remake_select_buttons()
{
    // Every caller invalidates the screen afterwards: the buttons are gone until that repaint
    // makes them with the colour refresh_list_view has set.
    for (std::uint32_t c = 0; c < RG_COLUMNS; ++c) UI_DeleteWidget(&g_list.states[E_SELECT + c].widget);
}

void redraw_on_off_buttons()
{
    for (std::uint32_t c = 0; c < RG_COLUMNS; ++c) {
        const WM_HWIN w = g_list.states[E_ON_OFF + c].widget;
        if (w != 0) WM_InvalidateWindow(w);
    }
}

void paint_list(WM_HWIN window)
{
    // The view is rebuilt on each paint, so callers only change the records or the selection and
    // invalidate the screen.
    refresh_list_view();
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, kTextMenus, 0);
    UI_DrawLayout(window, &g_list.layout, g_list.runtime.data());
    // A hidden element keeps a widget made before: it must not stay visible.
    for (std::uint32_t e = 0; e < E_COUNT; ++e) {
        const WM_HWIN w = g_list.states[e].widget;
        if (w != 0 && g_list.hidden[e] == 1) UI_DeleteWidget(&g_list.states[e].widget);
    }
}

// For example, id 2504 with first id 2502 gives column 2, while 2501 or 2506 gives -1, meaning the
// id is not in this row.
std::int32_t column_of_id(int id, int first)
{
    const int c = id - first;
    return c >= 0 && c < static_cast<int>(RG_COLUMNS) ? c : -1;
}

void on_off_cb(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    // Only painting is replaced; presses, releases and all other messages keep the standard button
    // behaviour.
    if (msg->MsgId != WM_PAINT) {
        BUTTON_Callback(msg);
        return;
    }
    const std::int32_t c = column_of_id(WM_GetId(msg->hWin), kOnOffFirstId);
    if (c < 0) return;
    const std::uint32_t g = gRG_ColumnGroup(static_cast<std::uint32_t>(c));
    // A key shows on for the active group alone, as the record has it now. If a later entry of the
    // table were also 1, its key would still show off.
    const bool on = g < RG_GROUPS && g < gRG_GetNumGroups() && g == gRG_GetActiveGroup();
    const UiSavedDrawState saved;
    GUI_DrawBitmap(on ? &bmGroupOn : &bmGroupOff, 0, 0);
    const char* text = UI_GetText(on ? UI_TEXT_ON : UI_TEXT_OFF);
    GUI_SetFont(UI_FontToFit(text, kOnOffCaptionWidth, &GUI_Font24));
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(on ? GUI_WHITE : GUI_BLACK);
    // Rectangle edges are inclusive, so 0..59 covers the 60-pixel key.
    GUI_RECT r{0, 0, kOnOffSize - 1, kOnOffSize - 1};
    GUI_DispStringInRect(text, &r, GUI_TA_HCENTER | GUI_TA_VCENTER);
}

// Moves the window over groups 1..n-1 by one and wraps past 0. With 6 groups, down from 5 gives 0
// and then 1, and up from 1 gives 0 and then 5. With one group the offset stays 0.
void scroll(bool down)
{
    const auto n = static_cast<std::int32_t>(gRG_GetNumGroups());
    if (n == 0) return;
    std::int32_t off = g_offset;
    if (down) {
        off = (off + 1) % n;
        if (off == 0 && n > 1) off = 1;
    } else {
        off -= 1;
        if (off < 0) off += n;
        if (off == 0) off = n - 1;
    }
    g_offset = static_cast<std::uint8_t>(off);
    // The selection names a column, and after scrolling that column can show another group.
    // Keeping it would let an edit or a delete hit a group the user did not pick.
    g_selected = -1;
    remake_select_buttons();
    UI_InvalidateScreen();
}

void toggle_select(std::uint32_t column)
{
    gCommon_RestartInactivityTimer();
    // Releasing the button of the selected column again clears the selection.
    g_selected = g_selected == static_cast<std::int32_t>(column) ? -1 : static_cast<std::int32_t>(column);
    remake_select_buttons();
    UI_InvalidateScreen();
}

void on_off_released(std::uint32_t column)
{
    const std::uint32_t g = gRG_ColumnGroup(column);
    // A column without a group yields RG_NO_GROUP and stops here, before the beep.
    if (g >= gRG_GetNumGroups()) return;
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    redraw_on_off_buttons();
    activate(g, false);
}

void create_pressed()
{
    UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_GROUP_NAME);
    // The limit is checked before the keyboard opens, so no name is typed in vain; add_group
    // checks again when the text arrives.
    if (gRG_GetNumGroups() >= RG_GROUPS) {
        UI_ShowPopup(SCREEN_MENU_GROUPS, UI_POPUP_MAXIMUM_REACHED);
        return;
    }
    UI_OpenKeyboard(SCREEN_MENU_GROUPS);
}

// A new group named in all ten languages, cut to its 28-byte field on a
// character boundary; a name that is already a group's (in the shown
// language) adds nothing.
void add_group(const char* text)
{
    const std::uint32_t n = gRG_GetNumGroups();
    if (text == nullptr || n >= RG_GROUPS || !library_writable()) return;
    char name[PLIB_GROUP_NAME_SIZE] = "";
    copy_cut_utf8(name, sizeof name, text);
    // All eight name fields are compared, not just the first n, and with the cut name, since that
    // is the stored form: two texts that differ only past the cut count as the same name.
    for (std::uint32_t g = 0; g < RG_GROUPS; ++g) {
        if (group_name(g, UI_GetLanguage()) == name) return;
    }
    write_count(n + 1);
    // The new group takes index n, so with 3 groups its bit is 1 << 3 = 8. That bit is cleared in
    // every product because an old one could still be set, and the group must start without
    // members. Nothing here switches it on.
    const auto bit = static_cast<std::uint8_t>(1U << n);
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) set_product_groups(p, static_cast<std::uint8_t>(product_groups(p) & ~bit));
    for (std::uint8_t language = 0; language < PLIB_LANGUAGE_COUNT; ++language)
        NVM_groupFieldSet(kKindName, static_cast<std::uint8_t>(n), name, language);
}

// The group of a column gets the mask as its members (only valid products).
void take_members(std::uint32_t column, const std::uint8_t* payload)
{
    const std::uint32_t g = gRG_ColumnGroup(column);
    // Group 0 has no member list to edit: it holds every valid product whatever its bits are.
    if (g == 0 || g >= gRG_GetNumGroups() || !library_writable()) return;
    ProductMask mask{};
    std::memcpy(mask.data(), payload, mask.size());
    const auto bit = static_cast<std::uint8_t>(1U << g);
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        const std::uint8_t groups = product_groups(p);
        const bool member = gMenuProduct_MaskTest(mask, p) && product_valid(p);
        // The bit is both set and cleared, so the mask replaces the old membership instead of
        // adding to it. An invalid product loses the bit even when the mask names it. The bits of
        // other groups stay.
        set_product_groups(p, static_cast<std::uint8_t>(member ? groups | bit : groups & ~bit));
    }
    gRG_BuildGroupMasks();
}

void enter_list(const UiEvent* event, std::uint32_t screen)
{
    g_list.screen = screen;
    build_list_layout();
    const std::uint32_t n = gRG_GetNumGroups();
    if (g_offset >= n || (n > 1 && g_offset == 0)) g_offset = n > 1 ? 1 : 0;
    // This comes before gRG_RefreshLists so that the lists are built from a table in which some
    // group is on.
    ensure_one_on();
    gRG_RefreshLists();
    // Screen 69 starts no timer, and list_handler likewise restarts it on releases for screen 7
    // only.
    if (screen == SCREEN_MENU_GROUPS) gCommon_StartInactivityTimer();
    // The painting below runs directly from the event and not from a paint message, so the window
    // has to be selected first.
    WM_SelectWindow(event->window);
    paint_list(event->window);
}

// Only the groups list keeps the inactivity timer.
constexpr std::array<UiOwnLayoutScreen, 2> kList = {{
    {&g_list.layout, g_list.runtime.data(), paint_list, UI_OWN_SCREEN_REPAINTS},
    {&g_list.layout, g_list.runtime.data(), paint_list, UI_OWN_SCREEN_STOPS_TIMER | UI_OWN_SCREEN_REPAINTS},
}};

int list_handler(std::uint32_t screen, std::size_t size, const UiEvent* event)
{
    if (event == nullptr) return -1;
    const bool groups_list = screen == SCREEN_MENU_GROUPS;
    switch (event->code) {
    case UI_EVT_ENTER:
        // A fresh entry drops the selection; the switch with data below keeps it, so the same
        // column is still marked afterwards.
        g_selected = -1;
        enter_list(event, screen);
        return 0;
    case UI_EVT_SWITCH_WITH_DATA:
        // The argument is a column, not a group. The payload must hold a full mask, because
        // take_members copies that many bytes unchecked. If either test fails, the members stay as
        // they are and the screen is still entered.
        if (event->argument < RG_COLUMNS && UI_EventPayloadSize(size) >= PRODUCT_MASK_SIZE)
            take_members(static_cast<std::uint32_t>(event->argument), UI_EventPayload(event));
        enter_list(event, screen);
        return 0;
    case UI_EVT_PRESSED:
        // The on/off keys answer on their release alone.
        if (column_of_id(UI_EventWidgetId(event), kOnOffFirstId) >= 0) return 0;
        break;
    case UI_EVT_RELEASED: {
        const int id = UI_EventWidgetId(event);
        const std::int32_t on_off = column_of_id(id, kOnOffFirstId);
        if (on_off >= 0) {
            on_off_released(static_cast<std::uint32_t>(on_off));
            return 0;
        }
        if (groups_list) gCommon_RestartInactivityTimer();
        // The flag is also the index: false picks the first entry of kList, for screen 69, and
        // true the second, for screen 7.
        UI_OwnLayoutScreenEvent(kList[groups_list], event);
        const std::int32_t select = column_of_id(id, kSelectFirstId);
        // Selecting and creating work on screen 7 only, while the arrows scroll on both screens.
        if (select >= 0 && groups_list) toggle_select(static_cast<std::uint32_t>(select));
        if (id == kScrollUpId || id == kScrollDownId) scroll(id == kScrollDownId);
        if (id == kCreateId && groups_list) create_pressed();
        return 0;
    }
    case UI_EVT_TEXT:
        if (!groups_list) return 0;
        add_group(UI_EventArgAs<const char>(*event));
        gRG_RefreshLists();
        UI_InvalidateScreen();
        return 0;
    default:
        break;
    }
    return UI_OwnLayoutScreenEvent(kList[groups_list], event);
}

}  // namespace

// ---- queries ------------------------------------------------------------------------------------

std::uint32_t gRG_GetNumGroups()
{
    const std::uint32_t n = stored_count();
    // The cap keeps each group number below the table size and its membership bit within one byte.
    return n < RG_GROUPS ? n : RG_GROUPS;
}

// Reads the record and not g_on_off, which belongs to the GUI task, so other threads can ask too.
// The group found is kept in an atomic as the answer for when no entry is on.
std::uint32_t gRG_GetActiveGroup()
{
    const OnOff on = stored_on_off();
    for (std::uint32_t g = 0; g < on.size(); ++g) {
        if (on[g] == 1) {
            g_active.store(g);
            return g;
        }
    }
    return g_active.load();
}

// Searches the cached table, so it reflects the last write or refresh and may lag behind the
// record.
std::uint32_t gRG_GetFirstOnGroup()
{
    for (std::uint32_t g = 0; g < g_on_off.size(); ++g) {
        if (g_on_off[g] == 1) return g;
    }
    return 0;
}

std::uint32_t gRG_GetEditedGroup() { return g_edited; }

std::int32_t gRG_GetSelectedRow() { return g_selected; }

// Columns 1..3 cycle through groups 1..N-1 from the scroll offset on.
std::uint32_t gRG_ColumnGroup(std::uint32_t column)
{
    if (column == 0) return 0;
    const std::uint32_t n = gRG_GetNumGroups();
    if (column >= RG_COLUMNS || n <= 1) return RG_NO_GROUP;
    // Column 1 shows the group at the offset, and columns 2 and 3 the ones after it. With 6 groups
    // and offset 5 the sums are 5, 6 and 7: 5 is used as it is, while 6 % 5 = 1 and 7 % 5 = 2
    // wrap, so the columns show 5, 1 and 2.
    const std::uint32_t k = column + g_offset - 1;
    if (k < n) return k;
    const std::uint32_t g = k % (n - 1);
    // A remainder of 0 would name group 0, which column 0 already shows. It occurs with few
    // groups, as with 3 groups and offset 2 in column 3, where 4 % 2 = 0 becomes 1.
    return g == 0 ? 1 : g;
}

ProductMask gRG_GetGroupMask(std::uint32_t group) { return group < RG_GROUPS ? g_masks[group] : ProductMask{}; }

// ---- bookkeeping ---------------------------------------------------------------------------------

void gRG_BuildGroupMasks()
{
    // Built from scratch in a local and copied over at the end, so a product that left a group or
    // became invalid leaves no old bit behind.
    std::array<ProductMask, RG_GROUPS> masks{};
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        if (!product_valid(p)) continue;
        const std::uint8_t groups = product_groups(p);
        // Group 0 takes every valid product without looking at bit 0. A product with group bits 6
        // (binary 110) therefore ends up in masks 0, 1 and 2.
        gMenuProduct_MaskSet(masks[0], p, true);
        for (std::uint32_t g = 1; g < RG_GROUPS; ++g) {
            if ((groups & (1U << g)) != 0) gMenuProduct_MaskSet(masks[g], p, true);
        }
    }
    g_masks = masks;
}

void gRG_RefreshLists()
{
    gRG_BuildGroupMasks();
    g_on_off = stored_on_off();
    const std::uint32_t n = gRG_GetNumGroups();
    // Column 0 is shown even when the count is 0, so 0 groups give 1 column, 3 give 3 and 6 give
    // 4.
    g_shown_columns = n < RG_COLUMNS ? (n > 0 ? n : 1) : RG_COLUMNS;
    if (g_offset >= n || (n > 1 && g_offset == 0)) g_offset = n > 1 ? 1 : 0;
}

// Unlike ensure_one_on, this looks at all eight entries whatever the count is, and falls back to
// group 0 instead of group 1.
void gRG_EnsureActiveGroup()
{
    OnOff on = stored_on_off();
    bool any = false;
    for (std::uint32_t g = 0; g < on.size(); ++g) {
        if (on[g] == 1) {
            debug_printf("Menu group = %d", static_cast<int>(g));
            any = true;
        }
    }
    if (!any) {
        on[0] = 1;
        write_on_off(on);
    }
}

void gRG_ApplyActiveGroupOnce()
{
    // The exchange tests and sets the flag in one step, so of several callers only the first loads
    // the lanes. gRG_Reset clears the flag again.
    if (g_lanes_loaded.exchange(true)) return;
    gLaneProducts_WriteLanesFromSet(0, 1, kLanes, false);
    for (std::uint32_t lane = 0; lane < kLanes; ++lane)
        UIC_TRACE("Products[%u] = %u", lane, NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane)));
}

void gRG_ChangeRecipeGroup()
{
    const std::uint32_t n = gRG_GetNumGroups();
    UIC_TRACE("change recipe groups\n");
    UIC_TRACE("gRG_GetMaxActiveGroups : %d", static_cast<int>(n));
    const std::uint32_t next = gRG_GetActiveGroup() + 1;
    // With 3 groups, active group 2 gives 3, which is not below the count, so group 0 follows. A
    // count of 0 also gives group 0.
    activate(next < n ? next : 0, true);
}

void gRG_ChangeRecipeGroupAuto(std::uint32_t group)
{
    const std::uint32_t g = group < gRG_GetNumGroups() ? group : 0;
    UIC_TRACE("recipe group %u by time", g);
    activate(g, true);
}

void gRG_EditSelectedGroup()
{
    if (g_selected < 0) return;
    const auto column = static_cast<std::uint32_t>(g_selected);
    const std::uint32_t g = gRG_ColumnGroup(column);
    // Set before the check, so after a call for the first column gRG_GetEditedGroup returns 0
    // although no screen was opened.
    g_edited = g;
    if (g == 0 || g >= gRG_GetNumGroups()) return;
    gMenuGroup_SetCallerScreen(SCREEN_MENU_GROUPS);
    // The event carries the column, not the group; take_members likewise expects a column and
    // translates it again with the current offset.
    const UiEvent e{UI_EVT_SWITCH, SCREEN_MENU_GROUPS, SCREEN_PRODUCT_SELECTION, column, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

// Group d goes; every group above it moves down one place with its members
// (each product's bits above d move down with it), on/off entry, names and
// lane positions, so no other group loses or changes a member or a lane.
void gRG_DeleteSelectedGroup()
{
    // Column 0 is turned away together with "nothing selected" (-1), since it shows group 0, which
    // cannot be deleted.
    if (g_selected < 1) return;
    const std::uint32_t n = gRG_GetNumGroups();
    const std::uint32_t d = gRG_ColumnGroup(static_cast<std::uint32_t>(g_selected));
    if (d == 0 || d >= n || !library_writable()) return;
    // The bits below d stay in place. For d = 2 and bits 11110 (groups 1 to 4), the mask 11 keeps
    // 10, the shift by 3 leaves 11, moved back up by 2 to 1100, and the result is 1110: groups 1,
    // 2 and 3.
    const auto below = static_cast<std::uint8_t>((1U << d) - 1);
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        const std::uint8_t groups = product_groups(p);
        set_product_groups(p, static_cast<std::uint8_t>((groups & below) | ((groups >> (d + 1)) << d)));
    }
    OnOff on = stored_on_off();
    // The loop must run upwards: each group is overwritten only after its own data has moved down.
    // All 24 positions of a group move, not just the twelve of set B. For d = 7 nothing moves and
    // only the last entry is cleared.
    for (std::uint32_t g = d; g + 1 < RG_GROUPS; ++g) {
        on[g] = on[g + 1];
        for (std::uint32_t i = 0; i < PLIB_LANE_POSITIONS_PER_GROUP; ++i) {
            const auto to = static_cast<std::uint16_t>(g * PLIB_LANE_POSITIONS_PER_GROUP + i);
            NVM_laneProductByteSet(to, NVM_laneProductByteGet(static_cast<std::uint16_t>(to + PLIB_LANE_POSITIONS_PER_GROUP)));
        }
    }
    on[RG_GROUPS - 1] = 0;
    write_on_off(on);
    for (std::uint8_t language = 0; language < PLIB_LANGUAGE_COUNT; ++language) {
        for (std::uint32_t g = d; g < RG_GROUPS; ++g) {
            char name[PLIB_GROUP_NAME_SIZE] = "";
            // Groups that move take the name above them; the places from n - 1 on are written with
            // the initial buffer, so that add_group, which compares all eight fields, does not
            // find the old name there.
            if (g + 1 < n) copy_cut(name, sizeof name, group_name(g + 1, language));
            NVM_groupFieldSet(kKindName, static_cast<std::uint8_t>(g), name, language);
        }
    }
    // The count drops only after the moves, which rely on the old n. Since d is at least 1 and
    // below n, at least one group remains.
    write_count(n - 1);
    // One group is on before its lanes are loaded: deleting the active group
    // switches another on, and the lanes follow that one.
    ensure_one_on();
    load_lanes(gRG_GetActiveGroup(), false);
    g_selected = -1;
    // The selected group no longer exists, so its button has to be made again without the mark.
    remake_select_buttons();
    gRG_RefreshLists();
    UI_InvalidateScreen();
}

// ---- screens ---------------------------------------------------------------------------------------

int gEvMenuGroupsEventHandler(std::size_t size, const UiEvent* event)
{
    return list_handler(SCREEN_MENU_GROUPS, size, event);
}

int gEvMenuGroupSelectEventHandler(std::size_t size, const UiEvent* event)
{
    return list_handler(SCREEN_MENU_GROUP_SELECT, size, event);
}

void gRG_Reset()
{
    g_active.store(0);
    g_lanes_loaded.store(false);
    g_on_off = {};
    g_masks = {};
    g_offset = 1;
    g_selected = -1;
    g_edited = 0;
    g_shown_columns = 1;
    // Only the stored widget handles are forgotten here; no widget is deleted.
    for (UiElementState& s : g_list.states) s = UiElementState{};
    gRG_GridReset();
}
