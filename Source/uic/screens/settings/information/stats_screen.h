#pragma once
// The pattern the statistics screens share: a title, a header row with the
// column titles, numbered rows with a left-vat value (shown only on a split
// fryer) and a right-vat value, shown page by page. The page buttons (2118
// previous, 2119 next) switch back to the same screen; its exit event
// chooses the next page from the button released last, and the re-entry
// draws it. Also the texts every statistics screen shares: the column
// titles and the dates in DATE_FORMAT order. GUI task only.

#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_ids.h"
#include "ui/ui_event.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

// The header-row texts: " " and "LAST OCCURRENCE" on a full-vat fryer,
// "LEFT VAT" and "RIGHT VAT" on a split-vat fryer.
const char* gStats_LeftColumnTitle();
const char* gStats_RightColumnTitle();

inline constexpr int STATS_PREVIOUS_PAGE_ID = 2118;
inline constexpr int STATS_NEXT_PAGE_ID = 2119;
// Placeholders of the date texts.
inline constexpr const char* STATS_NOT_AVAILABLE = "---";
inline constexpr const char* STATS_NOT_COMPUTABLE = "- - - - - - - -";

// "dd-mm-yyyy" (DATE_FORMAT 0) or "mm-dd-yyyy" (1) of a day, month and year
// since 2000 into out; any other DATE_FORMAT gives an empty text. Returns out.
char* gStats_FormatDate(char* out, std::size_t size, std::uint8_t day, std::uint8_t month, std::uint8_t year);

// One numbered row: its number ("1."), its label and its two values.
struct StatsRowSpec {
    const char* number;
    std::uint16_t text_id;
    UiValueCallback left;
    UiValueCallback right;
};

// What a page shows: rows by index and the page buttons it carries.
struct StatsPage {
    std::uint32_t row_mask;  // bit n: row n
    bool previous;
    bool next;
};

// One statistics screen: its layout (header row, rows, page buttons), the
// page shown and the widget released last. Rows are placed by their place
// on the page, so every page starts at the top.
class StatsScreen {
public:
    static constexpr std::size_t MAX_ROWS = 17;
    static constexpr std::size_t MAX_PAGES = 5;

    StatsScreen(ScreenId screen, std::uint16_t title, std::span<const StatsRowSpec> rows,
                std::initializer_list<StatsPage> pages);

    // Screen events: enter (the inactivity timer, the page's rows, draw),
    // paint, press and release (the widget id is kept, the touch goes to the
    // layout), exit (timer stopped, widgets deleted). Returns what the
    // handler returns.
    int handle(const UiEvent* event);

    // The widget id pressed or released last since the last exit, taken by
    // the exit (0 when none).
    int lastWidget() const { return last_widget_; }
    std::size_t page() const { return page_; }
    void setPage(std::size_t page) { page_ = page < page_count_ ? page : 0; }
    std::size_t pageCount() const { return page_count_; }
    // Replaces the pages (their number may change); the page is kept when
    // it still exists.
    void setPages(std::initializer_list<StatsPage> pages);
    std::uint16_t title() const { return title_; }
    void setTitle(std::uint16_t title) { title_ = title; }
    // The label of row n (the gas and electric labels of the energy screen).
    void setRowText(std::size_t row, std::uint16_t text_id);
    // Called on exit with the widget released last, before it is forgotten:
    // the screen's own paging rule.
    using ExitRule = void (*)(StatsScreen& screen, int widget);
    void setExitRule(ExitRule rule) { exit_rule_ = rule; }
    // The header row's two titles when they are not the usual column titles.
    void setHeader(UiValueCallback left, UiValueCallback right)
    {
        header_left_ = left;
        header_right_ = right;
    }
    // Forgets the widgets (tests and start-up), page 1.
    void reset();

private:
    void build();
    void paint(WM_HWIN window);

    static constexpr std::size_t MAX_ELEMENTS = MAX_ROWS + 3;
    ScreenId screen_;
    std::uint16_t title_;
    std::size_t row_count_;
    std::array<StatsRowSpec, MAX_ROWS> rows_{};
    std::array<UiSettingRowDesc, MAX_ROWS + 1> row_descs_{};
    std::array<StatsPage, MAX_PAGES> pages_{};
    std::size_t page_count_ = 0;
    std::size_t page_ = 0;
    int last_widget_ = 0;
    ExitRule exit_rule_ = nullptr;
    UiValueCallback header_left_ = nullptr;
    UiValueCallback header_right_ = nullptr;
    std::array<UiButtonDesc, 2> page_buttons_{};
    std::array<UiElementState, 2> page_states_{};
    std::array<UiElement, MAX_ELEMENTS> elements_{};
    std::array<void*, MAX_ELEMENTS> runtime_{};
    std::array<std::uint32_t, MAX_ELEMENTS> hidden_{};
    UiScreenLayout layout_{};
};

// The paging rule of most statistics screens: the next-page button moves one
// page on, the previous-page button one page back; any other exit keeps the
// page.
void gStats_StepPage(StatsScreen& screen, int widget);
