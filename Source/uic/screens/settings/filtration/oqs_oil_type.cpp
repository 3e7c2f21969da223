/*
 * Shows the named oil types as a paged list, stores the one chosen and steers the oil sensor to it
 * over CAN. A fresh entry reads the names, lists the types that have one and works out in advance
 * which elements each page hides; the arrows then just switch between those tables. A released row
 * is acted on as the screen is left: the type is stored and sent, and the next paint raises the
 * restart popup. The chosen type and its pending flag are atomics, while the list and page state
 * are plain variables.
 */
#include "screens/settings/filtration/oqs_oil_type.h"

#include "can/can_send.h"
#include "can/oqs_messages.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/settings_images.h"
#include "ui/layout.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Must stay larger than OQS_OIL_TYPE_NAME_CHARS, so that a name of full length still ends in a
// zero.
constexpr std::size_t kNameBuffer = 10;
constexpr std::uint16_t kTitle = 736;
constexpr std::uint8_t kSettingOilType = 136;
constexpr std::uint32_t kPopupRestart60 = 30;
constexpr std::uint8_t kStepUp = 1;    // the sensor's next type
constexpr std::uint8_t kStepDown = 2;  // its previous type
constexpr int kRowX = 80;
constexpr std::array<int, OQS_OIL_TYPE_ROWS_PER_PAGE> kRowY = {100, 175, 250, 325};
constexpr int kRowWidth = 560;
constexpr int kRowHeight = 48;
constexpr int kArrowX = 14;
constexpr int kUpY = 100;
constexpr int kDownY = 300;

// Elements: the 24 rows by type, then the down and the up arrow.
constexpr std::size_t kDown = OQS_OIL_TYPE_COUNT;
constexpr std::size_t kUp = OQS_OIL_TYPE_COUNT + 1;
constexpr std::size_t kElements = OQS_OIL_TYPE_COUNT + 2;

// Indexed by type minus 1. The row descriptors point straight into these buffers.
std::array<std::array<char, kNameBuffer>, OQS_OIL_TYPE_COUNT> g_names{};
// Maps list position to type, without gaps: if only types 1, 3 and 7 have names, it holds 1, 3, 7
// and g_listed_count is 3.
std::array<std::uint8_t, OQS_OIL_TYPE_COUNT> g_listed{};  // types in order
std::size_t g_listed_count = 0;
// One visibility table per page, indexed like g_elements and filled by gOqsOilType_Init().
std::array<std::array<std::uint32_t, kElements>, OQS_OIL_TYPE_PAGES> g_page_hidden{};
// The table the layout points at. Turning a page copies that page's table in here, so the layout's
// pointer never changes.
std::array<std::uint32_t, kElements> g_hidden{};
std::size_t g_page = 0;
std::atomic<std::uint8_t> g_chosen{0};
std::atomic<std::uint8_t> g_pending{0};
// The next paint after a choice raises the restart popup once.
bool g_popup_due = false;

std::array<UiRowDesc, OQS_OIL_TYPE_COUNT> g_row_desc{};
std::array<UiElementState, OQS_OIL_TYPE_COUNT> g_row_state{};
std::array<UiButtonDesc, 2> g_arrow_desc{};
std::array<UiElementState, 2> g_arrow_state{};
std::array<UiElement, kElements> g_elements{};
std::array<void*, kElements> g_runtime{};
UiScreenLayout g_layout{SCREEN_OQS_OIL_TYPE, kElements, g_elements.data(), g_runtime.data(), g_hidden.data()};

// Type i + 1 has its name in parameter OIL_TYPE_NAMES_FIRST + i, so those ids must stay
// consecutive. The stored text may lack a terminator; the bounded length and the zero fill supply
// one.
void load_name(std::size_t i)
{
    std::array<char, kNameBuffer> raw{};
    NVM_paramGet(static_cast<ParamId>(OIL_TYPE_NAMES_FIRST + i), raw.data());
    g_names[i].fill('\0');
    const std::size_t n = strnlen(raw.data(), OQS_OIL_TYPE_NAME_CHARS);
    std::copy_n(raw.begin(), n, g_names[i].begin());
}

void show_page(std::size_t page)
{
    // A page number past the end shows the last page instead of reading outside the tables.
    g_page = std::min(page, OQS_OIL_TYPE_PAGES - 1);
    g_hidden = g_page_hidden[g_page];
}

// Replaces every row state whole, so the highlight has to be set afterwards, as gOqsOilType_Init()
// does with select().
void build_elements()
{
    for (std::size_t i = 0; i < OQS_OIL_TYPE_COUNT; ++i) {
        UiRowDesc d = gSetting_Row(0, kRowWidth, kRowHeight);
        d.text = g_names[i].data();
        g_row_desc[i] = d;
        const auto type = static_cast<std::uint32_t>(i + 1);
        // A row leads back here: the re-entry's paint raises the restart popup.
        g_row_state[i] = UiElementState{0, nullptr, SCREEN_OQS_OIL_TYPE, SCREEN_OQS_OIL_TYPE, 0,
                                        static_cast<std::uint32_t>(OQS_OIL_TYPE_ROW_ID_BASE) + type};
        // The first row's y is only a placeholder; gOqsOilType_Init() sets the real one for each
        // listed type.
        g_elements[i] = UiElement{UI_ELEM_MENU_ROW_2, kRowX, kRowY[0], &g_row_desc[i]};
        g_runtime[i] = &g_row_state[i];
    }
    g_arrow_desc = {gSetting_PageButton(true), gSetting_PageButton(false)};
    g_arrow_state[0] = UiElementState{0, nullptr, SCREEN_OQS_OIL_TYPE, SCREEN_OQS_OIL_TYPE, 0, OQS_OIL_TYPE_DOWN_ID};
    g_arrow_state[1] = UiElementState{0, nullptr, SCREEN_OQS_OIL_TYPE, SCREEN_OQS_OIL_TYPE, 0, OQS_OIL_TYPE_UP_ID};
    g_elements[kDown] = UiElement{UI_ELEM_BUTTON, kArrowX, kDownY, &g_arrow_desc[0]};
    g_elements[kUp] = UiElement{UI_ELEM_BUTTON, kArrowX, kUpY, &g_arrow_desc[1]};
    g_runtime[kDown] = &g_arrow_state[0];
    g_runtime[kUp] = &g_arrow_state[1];
}

// Turns a row's widget id back into its type, 1 to OQS_OIL_TYPE_COUNT. Arrows and other widgets
// give 0, meaning not a row.
int type_of_widget(int id)
{
    const int type = id - OQS_OIL_TYPE_ROW_ID_BASE;
    return type >= 1 && type <= static_cast<int>(OQS_OIL_TYPE_COUNT) ? type : 0;
}

// The type of the row released last, while this screen's rows exist.
int released_type()
{
    const WM_HWIN row = UI_GetClickedMenuRow();
    // Rows without a widget also hold handle 0, so without this test no click at all would match
    // the first such row.
    if (row == 0) return 0;
    for (std::size_t i = 0; i < OQS_OIL_TYPE_COUNT; ++i)
        if (g_row_state[i].widget == row) return static_cast<int>(i + 1);
    return 0;
}

// Highlights one type and clears the rest, leaving the other flag bits alone. A type with no row,
// such as 0, clears every highlight.
void select(std::uint32_t type)
{
    for (std::size_t i = 0; i < OQS_OIL_TYPE_COUNT; ++i) {
        auto& flags = g_row_state[i].flags;
        flags = static_cast<std::uint8_t>(i + 1 == type ? flags | UI_FLAG_HIGHLIGHT : flags & ~UI_FLAG_HIGHLIGHT);
    }
}

void paint(WM_HWIN window)
{
    gCommon_DrawTitledPage(window, kTitle, &g_layout, g_runtime.data());
    if (g_popup_due) {
        // Cleared before the popup is shown, so a further paint cannot raise it again.
        g_popup_due = false;
        UI_ShowPopup(SCREEN_OQS_OIL_TYPE, kPopupRestart60);
    }
}

}  // namespace

void gOqsOilType_Init()
{
    build_elements();
    g_listed_count = 0;
    for (std::size_t i = 0; i < OQS_OIL_TYPE_COUNT; ++i) {
        load_name(i);
        if (g_names[i][0] != '\0') g_listed[g_listed_count++] = static_cast<std::uint8_t>(i + 1);
    }
    for (auto& page : g_page_hidden) page.fill(UI_HIDDEN);
    for (std::size_t p = 0; p < g_listed_count; ++p) {
        // With four rows a page, position 5 falls on page 1, second row, y 175.
        const std::size_t page = p / OQS_OIL_TYPE_ROWS_PER_PAGE;
        const std::size_t type_index = g_listed[p] - 1U;
        g_elements[type_index].y = kRowY[p % OQS_OIL_TYPE_ROWS_PER_PAGE];
        g_page_hidden[page][type_index] = UI_SHOWN;
        // A row on a later page proves that both pages exist, so it turns on down on the page
        // before and up on its own. Four names or fewer show no arrows.
        if (page > 0) {
            g_page_hidden[page - 1][kDown] = UI_SHOWN;
            g_page_hidden[page][kUp] = UI_SHOWN;
        }
    }
    // The list opens on its first page even when the highlighted type is on a later one.
    show_page(0);
    select(NVM_paramGetValue(OQS_OIL_TYPE));
}

void gOqsOilType_Choose(std::uint8_t type)
{
    gSetting_Store8(OQS_OIL_TYPE, type, kSettingOilType);
    CAN_Send_OQS_Settings_Cmd();
    // The type is stored before the pending flag, so a reader that sees the flag set also gets the
    // new type. Both precede the step request, so its answer finds them ready.
    g_chosen.store(type);
    g_pending.store(1);
    // The receive handler goes on stepping in the same direction until the
    // sensor reports the chosen type, then sets it.
    const std::uint8_t sensor = CAN_OQSOilTypeGet();
    if (sensor == type) return;
    // Only the direction is sent: from sensor type 3 to chosen type 7 it steps up, from 9 to 7
    // down.
    CAN_Send_OQS_Request(type > sensor ? kStepUp : kStepDown);
}

std::uint8_t gOqsOilType_GetSelectedType() { return g_chosen.load(); }
std::uint8_t gOqsOilType_IsSelectionPending() { return g_pending.load(); }

std::size_t gOqsOilType_ListedCount() { return g_listed_count; }
std::size_t gOqsOilType_Page() { return g_page; }

// Page 1, row 2 is position 6. The row check keeps row 4 from reading the next page's first entry;
// empty places give 0.
std::uint8_t gOqsOilType_TypeAt(std::size_t page, std::size_t row)
{
    const std::size_t p = page * OQS_OIL_TYPE_ROWS_PER_PAGE + row;
    return row < OQS_OIL_TYPE_ROWS_PER_PAGE && p < g_listed_count ? g_listed[p] : 0;
}

bool gOqsOilType_HasDownArrow(std::size_t page)
{
    return page < OQS_OIL_TYPE_PAGES && g_page_hidden[page][kDown] == UI_SHOWN;
}

bool gOqsOilType_HasUpArrow(std::size_t page) { return page < OQS_OIL_TYPE_PAGES && g_page_hidden[page][kUp] == UI_SHOWN; }

const char* gOqsOilType_Name(std::uint8_t type)
{
    return type >= 1 && type <= OQS_OIL_TYPE_COUNT ? g_names[type - 1U].data() : "";
}

// Returns the highlighted type, not its place on the page; 0 when none is highlighted.
std::uint8_t gOqsOilType_SelectedRow()
{
    for (std::size_t i = 0; i < OQS_OIL_TYPE_COUNT; ++i)
        if ((g_row_state[i].flags & UI_FLAG_HIGHLIGHT) != 0) return static_cast<std::uint8_t>(i + 1);
    return 0;
}

namespace {
// The list as gSetting_DispatchEvent takes it: the arrows turn the page, a
// released type is chosen on the way out.
struct OilTypeShape : SettingShape {
    static void entered(const UiEvent& event)
    {
        // Coming back after an arrow or a choice skips this, which keeps the page and the
        // highlight.
        if (UI_IsFreshEntry(&event)) gOqsOilType_Init();
    }
    // The leading :: is needed: plain paint here would name this member and call itself forever.
    static void paint(WM_HWIN window) { ::paint(window); }
    static const UiScreenLayout* pressed(const UiEvent&) { return &g_layout; }
    static const UiScreenLayout* released(const UiEvent& event)
    {
        const int id = UI_EventWidgetId(&event);
        if (id == OQS_OIL_TYPE_DOWN_ID) {
            if (g_page + 1 < OQS_OIL_TYPE_PAGES) show_page(g_page + 1);
        } else if (id == OQS_OIL_TYPE_UP_ID) {
            if (g_page > 0) show_page(g_page - 1);
        } else if (type_of_widget(id) == 0) {
            // Neither an arrow nor a row, so the list goes back to its first page. A released row
            // keeps the current page for the re-entry.
            show_page(0);
        }
        return &g_layout;
    }
    static void left(const UiEvent& event)
    {
        // Looked up before the layout is deleted, because the match needs the widget handles still
        // held in g_row_state.
        const int type = released_type();
        if (type != 0) {
            gOqsOilType_Choose(static_cast<std::uint8_t>(type));
            select(static_cast<std::uint32_t>(type));
            g_popup_due = true;
        }
        UI_DeleteLayout(event.window, &g_layout, g_runtime.data());
    }
};
}  // namespace

int gEvOqsOilTypeHandler(std::size_t, const UiEvent* event)
{
    OilTypeShape shape;
    return gSetting_DispatchEvent(shape, event);
}

// Row states are cleared whole, highlight included. Names and page tables stay as they are until
// the next gOqsOilType_Init().
void gOqsOilType_Reset()
{
    g_chosen.store(0);
    g_pending.store(0);
    g_popup_due = false;
    g_listed_count = 0;
    g_page = 0;
    for (auto& s : g_row_state) s = UiElementState{};
    for (auto& s : g_arrow_state) s.widget = 0;
}
