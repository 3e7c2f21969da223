#pragma once
// The paged menu lists of the settings, service and diagnostics screens: the
// title bar, an empty sub-title row (2593) and menu rows shown three to a
// page, with an up arrow at the top and a down arrow at the bottom of the
// list; each page hides the arrow that leads nowhere. A screen gives its rows
// as a table; the list makes its layout once, computes the hidden flags of
// every page from the table, greys disabled rows (they take no touch) and
// tells which of its rows was released last. Both arrows lead to the screen
// itself, so a page change leaves and enters the screen again and the new
// page is drawn with widgets of its own. GUI task only.

#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_ids.h"
#include "ui/ui_event.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct MenuRow {
    std::uint8_t page;       // 0-based
    std::uint16_t text_id;
    std::uint16_t button_id;
    std::uint16_t target;    // the screen a release switches to
    // 0: a release switches to the target; UI_FLAG_CALLBACK: it runs the
    // callback instead; UI_FLAG_ROW_EVENT: the screen's handler gets event 18.
    std::uint8_t flags = 0;
    UiElementCallback callback = nullptr;
};

inline constexpr int MENU_SUBTITLE_ID = 2593;
inline constexpr int MENU_UP_ID = 2118;
inline constexpr int MENU_DOWN_ID = 2119;
inline constexpr std::size_t MENU_ROWS_PER_PAGE = 3;
inline constexpr std::size_t MENU_MAX_ROWS = 18;
inline constexpr std::size_t MENU_MAX_PAGES = 6;

// Screen positions of the list (800 x 480), shared by the screens that draw
// rows of their own beside it.
inline constexpr int MENU_ROW_X = 10;          // element x; the row's widget starts 80 further right
inline constexpr int MENU_ROW_WIDTH = 640;
inline constexpr int MENU_ROW_HEIGHT = 48;
inline constexpr int MENU_SUBTITLE_Y = 76;
inline constexpr int MENU_ROW_PITCH = 76;      // from one row's top to the next
inline constexpr int MENU_ARROW_X = 14;
inline constexpr int MENU_UP_Y = 150;
inline constexpr int MENU_DOWN_Y = 306;

// What a menu screen adds to the common handling.
struct MenuHooks {
    void (*enter)() = nullptr;                              // on entry, before the draw
    void (*left)(int row) = nullptr;                        // on exit: the row released last, 0 none
    void (*turned)(int arrow) = nullptr;                    // an arrow moved the page
    void (*row_event)(const UiRowSelection& row) = nullptr; // event 18 of a row flagged so
    bool inactivity = true;                                 // the 60-s inactivity timer runs
};

class MenuList {
public:
    // The arrows' widget ids: the down arrow shows the next page, the up
    // arrow the previous one. A list of four rows a page sets them closer.
    MenuList(ScreenId screen, std::span<const MenuRow> rows, int down_id = MENU_DOWN_ID, int up_id = MENU_UP_ID,
             int pitch = MENU_ROW_PITCH);
    MenuList(const MenuList&) = delete;
    MenuList& operator=(const MenuList&) = delete;

    std::size_t page() const { return page_; }
    std::size_t pages() const { return pages_; }
    void set_page(std::size_t page);
    // Moves the page when the widget is one of the arrows; true then.
    bool turn(int widget_id);

    // A disabled row is greyed and ignores touches, until enabled again. A
    // row shown on several pages (one button id) changes on all of them.
    void set_disabled(int button_id, bool disabled);
    // A row whose label depends on a setting takes its text here.
    void set_text(int button_id, std::uint16_t text_id);
    // Lists whose arrows do not simply lead to the neighbouring page: per
    // page, bit 0 shows the up arrow and bit 1 the down arrow (empty: the
    // arrow that leads nowhere is hidden).
    void set_arrows(std::span<const std::uint8_t> per_page);
    bool is_disabled(int button_id) const;
    // A selected row shows the marked bullet (the stored choice of a list).
    void set_selected(int button_id, bool selected);
    bool is_selected(int button_id) const;
    // The row's widget while the page that holds it is drawn (0 otherwise).
    WM_HWIN widget_of(int button_id) const;

    // White page, title bar, and the rows and arrows of the current page.
    void draw(WM_HWIN window, std::uint32_t title);
    // Presses and releases of the arrows (the rows take their own).
    std::int8_t touch(const UiEvent* event);
    // The button id of the row of this list released last, while the widgets
    // of its page exist (a screen's exit asks before erase); 0 for none.
    int released_row() const;
    void erase(WM_HWIN window);

    // A menu screen's handling: on entry (and re-entry) the inactivity timer,
    // the hook and the draw; paint; presses to the arrows; releases restart
    // the timer and turn the page by an arrow; event 18 to the hook; on exit
    // the timer stops, the hook learns the row left by and the widgets go.
    int handle(const UiEvent* event, std::uint32_t title, const MenuHooks& hooks);

    const UiScreenLayout& layout() const { return layout_; }
    std::uint32_t hidden(std::size_t element) const { return hidden_[element]; }

private:
    static constexpr std::size_t kElements = MENU_MAX_ROWS + 3;  // sub-title, rows, two arrows
    void apply_page();
    std::size_t index_of(int button_id) const;

    std::span<const MenuRow> rows_;
    std::span<const std::uint8_t> arrows_;
    std::size_t pages_ = 1;
    std::size_t page_ = 0;
    std::size_t down_element_ = 0;
    std::size_t up_element_ = 0;
    int down_id_;
    int up_id_;
    std::array<UiRowDesc, MENU_MAX_ROWS + 1> rows_desc_{};
    std::array<UiElementState, MENU_MAX_ROWS + 1> rows_state_{};
    std::array<UiButtonDesc, 2> arrow_desc_{};
    std::array<UiElementState, 2> arrow_state_{};
    std::array<UiElement, kElements> elements_{};
    std::array<void*, kElements> runtime_{};
    std::array<std::uint32_t, kElements> hidden_{};
    UiScreenLayout layout_{};
};
