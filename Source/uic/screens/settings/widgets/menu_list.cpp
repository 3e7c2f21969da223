/*
 * Turns a table of rows into one layout that holds the rows of all pages at once, and shows a page
 * by setting the hidden flags. Element 0 is the sub-title, table row i is element i + 1, and the
 * two arrows follow the last row. handle() wraps the list in a ListShape for
 * gSetting_DispatchEvent, which calls back for entry, paint, touches and exit. Changes to a row go
 * to its description or state, which the layout refers to by address.
 */
#include "screens/settings/widgets/menu_list.h"

#include "screens/settings/widgets/setting_widgets.h"

#include "screens/settings/settings_images.h"
#include "ui/layout.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

namespace {

constexpr std::size_t kSubtitle = 0;

UiRowDesc row_desc(std::uint32_t text_id) { return gSetting_Row(text_id, MENU_ROW_WIDTH, MENU_ROW_HEIGHT); }

const WM_MESSAGE* notification(const UiEvent* e) { return UI_EventArgAs<const WM_MESSAGE>(*e); }

}  // namespace

// The list keeps a view of the table, not a copy, so the table must outlive it; rows past the
// eighteenth are dropped.
MenuList::MenuList(ScreenId screen, std::span<const MenuRow> rows, int down_id, int up_id, int pitch)
    : rows_(rows.first(rows.size() < MENU_MAX_ROWS ? rows.size() : MENU_MAX_ROWS)), down_id_(down_id), up_id_(up_id)
{
    // The sub-title line takes no touch: it is greyed, and has no text to show it.
    rows_desc_[kSubtitle] = row_desc(UI_TEXT_EMPTY);
    rows_state_[kSubtitle] = UiElementState{0, nullptr, screen, screen, UI_FLAG_GREYED, MENU_SUBTITLE_ID};
    elements_[0] = UiElement{UI_ELEM_MENU_ROW, MENU_ROW_X, MENU_SUBTITLE_Y, &rows_desc_[kSubtitle]};
    runtime_[0] = &rows_state_[kSubtitle];

    std::array<int, MENU_MAX_PAGES> used{};
    std::size_t n = 1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const MenuRow& r = rows_[i];
        const std::size_t page = r.page < MENU_MAX_PAGES ? r.page : MENU_MAX_PAGES - 1;
        if (page + 1 > pages_) pages_ = page + 1;
        // Slots count from 1 on each page, so with the usual pitch the first row lies at 76 + 76 =
        // 152 and the third at 76 + 3 * 76 = 304; rows of different pages share these places.
        const int slot = ++used[page];
        rows_desc_[i + 1] = row_desc(r.text_id);
        rows_state_[i + 1] = UiElementState{0, r.callback, screen, r.target, r.flags, r.button_id};
        elements_[n] = UiElement{UI_ELEM_MENU_ROW, MENU_ROW_X, MENU_SUBTITLE_Y + slot * pitch, &rows_desc_[i + 1]};
        runtime_[n++] = &rows_state_[i + 1];
    }
    arrow_desc_ = {gSetting_PageButton(false), gSetting_PageButton(true)};
    arrow_state_[0] = UiElementState{0, nullptr, screen, screen, 0, static_cast<std::uint32_t>(up_id_)};
    arrow_state_[1] = UiElementState{0, nullptr, screen, screen, 0, static_cast<std::uint32_t>(down_id_)};
    // The arrows' positions depend on the row count, so they are remembered for apply_page(): with
    // four rows, up is element 5, down is 6 and the layout has 7 elements.
    up_element_ = n;
    elements_[n] = UiElement{UI_ELEM_BUTTON, MENU_ARROW_X, MENU_UP_Y, &arrow_desc_[0]};
    runtime_[n++] = &arrow_state_[0];
    down_element_ = n;
    elements_[n] = UiElement{UI_ELEM_BUTTON, MENU_ARROW_X, MENU_DOWN_Y, &arrow_desc_[1]};
    runtime_[n++] = &arrow_state_[1];
    layout_ = UiScreenLayout{screen, static_cast<std::uint32_t>(n), elements_.data(), runtime_.data(), hidden_.data()};
    apply_page();
}

void MenuList::apply_page()
{
    hidden_[0] = UI_SHOWN;
    for (std::size_t i = 0; i < rows_.size(); ++i) hidden_[i + 1] = rows_[i].page == page_ ? UI_SHOWN : UI_HIDDEN;
    // A page the arrow table does not reach falls through to the neighbour rule below. In the
    // table, 2 shows only the down arrow and 3 shows both.
    if (page_ < arrows_.size()) {
        hidden_[up_element_] = (arrows_[page_] & 1U) != 0 ? UI_SHOWN : UI_HIDDEN;
        hidden_[down_element_] = (arrows_[page_] & 2U) != 0 ? UI_SHOWN : UI_HIDDEN;
        return;
    }
    // Of three pages, the first shows only down, the middle one both and the last only up.
    hidden_[up_element_] = page_ > 0 ? UI_SHOWN : UI_HIDDEN;
    hidden_[down_element_] = page_ + 1 < pages_ ? UI_SHOWN : UI_HIDDEN;
}

void MenuList::set_arrows(std::span<const std::uint8_t> per_page)
{
    // Only a view is kept here too, so the caller's array must stay alive as long as the list uses
    // it.
    arrows_ = per_page;
    apply_page();
}

void MenuList::set_text(int button_id, std::uint16_t text_id)
{
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Changes the description without invalidating a widget, so a label already on screen
        // stays until the row is painted again.
        if (rows_[i].button_id == button_id) rows_desc_[i + 1].text_id = text_id;
    }
}

void MenuList::set_page(std::size_t page)
{
    // A page past the end becomes the last one; pages_ is at least 1, so the subtraction cannot
    // wrap.
    page_ = page < pages_ ? page : pages_ - 1;
    apply_page();
}

bool MenuList::turn(int widget_id)
{
    if (widget_id == down_id_) {
        if (page_ + 1 < pages_) set_page(page_ + 1);
        // True tells that the widget is an arrow, even when the list is already at its end and the
        // page stays.
        return true;
    }
    if (widget_id == up_id_) {
        if (page_ > 0) set_page(page_ - 1);
        return true;
    }
    return false;
}

std::size_t MenuList::index_of(int button_id) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // The result is the element index, so 0, the sub-title's place, is free to mean not found.
        if (rows_[i].button_id == button_id) return i + 1;
    }
    return 0;
}

void MenuList::set_disabled(int button_id, bool disabled)
{
    for (std::size_t i = 1; i <= rows_.size(); ++i) {
        // The search goes on after a match, since the same button id may stand on several pages.
        if (rows_[i - 1].button_id != button_id) continue;
        UiElementState& s = rows_state_[i];
        const std::uint8_t before = s.flags;
        if (disabled) {
            s.flags |= UI_FLAG_GREYED;
        } else {
            s.flags &= static_cast<std::uint8_t>(~UI_FLAG_GREYED);
        }
        // Repainted only on a real change and only if the row has a widget, so setting the same
        // state again costs no redraw.
        if (s.flags != before && s.widget != 0) WM_InvalidateWindow(s.widget);
    }
}

void MenuList::set_selected(int button_id, bool selected)
{
    // Works on the first row with this id, the same one is_selected() reads.
    const std::size_t i = index_of(button_id);
    if (i == 0) return;
    UiElementState& s = rows_state_[i];
    if (selected) {
        s.flags |= UI_FLAG_HIGHLIGHT;
    } else {
        s.flags &= static_cast<std::uint8_t>(~UI_FLAG_HIGHLIGHT);
    }
    if (s.widget != 0) WM_InvalidateWindow(s.widget);
}

bool MenuList::is_selected(int button_id) const
{
    const std::size_t i = index_of(button_id);
    return i != 0 && (rows_state_[i].flags & UI_FLAG_HIGHLIGHT) != 0;
}

bool MenuList::is_disabled(int button_id) const
{
    const std::size_t i = index_of(button_id);
    // Without the test for 0 an unknown id would read the sub-title's state, which is greyed, and
    // count as disabled.
    return i != 0 && (rows_state_[i].flags & UI_FLAG_GREYED) != 0;
}

WM_HWIN MenuList::widget_of(int button_id) const
{
    for (std::size_t i = 1; i <= rows_.size(); ++i) {
        // Copies of the row without a widget are passed over, so the one on the drawn page is
        // found.
        if (rows_[i - 1].button_id == button_id && rows_state_[i].widget != 0) return rows_state_[i].widget;
    }
    return 0;
}

void MenuList::draw(WM_HWIN window, std::uint32_t title)
{
    gCommon_DrawTitledPage(window, title, &layout_, runtime_.data());
}

std::int8_t MenuList::touch(const UiEvent* event)
{
    return UI_LayoutTouch(notification(event), &layout_, runtime_.data());
}

int MenuList::released_row() const
{
    const WM_HWIN released = UI_GetClickedMenuRow();
    // Rows that are not drawn have widget 0 and would match a 0 here, so it is turned away first.
    if (released == 0) return 0;
    for (std::size_t i = 1; i <= rows_.size(); ++i) {
        if (rows_state_[i].widget == released) return static_cast<int>(rows_state_[i].id);
    }
    return 0;
}

void MenuList::erase(WM_HWIN window) { UI_DeleteLayout(window, &layout_, runtime_.data()); }

namespace {
// A list screen as gSetting_DispatchEvent takes it.
struct ListShape {
    // References suffice because the shape lives only for one call of handle().
    MenuList& list;
    std::uint32_t title;
    const MenuHooks& hooks;

    SettingTimer timer() const { return hooks.inactivity ? SettingTimer::started : SettingTimer::none; }
    void entered(const UiEvent&) const
    {
        if (hooks.enter != nullptr) hooks.enter();
    }
    void paint(WM_HWIN window) const { list.draw(window, title); }
    const UiScreenLayout* pressed(const UiEvent&) const { return &list.layout(); }
    const UiScreenLayout* released(const UiEvent& event) const
    {
        const int id = UI_EventWidgetId(&event);
        // The page turns before the layout is handed back, so its hidden flags already describe
        // the new page.
        if (list.turn(id) && hooks.turned != nullptr) hooks.turned(id);
        return &list.layout();
    }
    void left(const UiEvent& event) const
    {
        // The hook comes before erase(), because released_row() compares widget handles that must
        // still be in the records.
        if (hooks.left != nullptr) hooks.left(list.released_row());
        list.erase(event.window);
    }
    int other(const UiEvent& event) const
    {
        if (event.code != UI_EVT_ROW_SELECTED) return 0;
        const auto* row = UI_EventArgAs<const UiRowSelection>(event);
        if (row != nullptr && hooks.row_event != nullptr) hooks.row_event(*row);
        return 0;
    }
};
}  // namespace

int MenuList::handle(const UiEvent* event, std::uint32_t title, const MenuHooks& hooks)
{
    ListShape shape{*this, title, hooks};
    return gSetting_DispatchEvent(shape, event);
}
