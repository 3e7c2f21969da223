#pragma once
// The pattern the statistics screens share: a title, a header row with the
// column titles, numbered rows with a left-vat value (shown only on a split
// fryer) and a right-vat value, shown page by page. The page buttons (2118
// previous, 2119 next) switch back to the same screen; its exit event
// chooses the next page from the button released last, and the re-entry
// draws it. The paged layout under it also serves the lists of days and the
// information hub. Also what every statistics screen shares: the column
// titles, the dates in DATE_FORMAT order, the rows' value texts and the
// centred messages. GUI task only.

#include "screens/settings/widgets/setting_widgets.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_ids.h"
#include "ui/ui_event.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// A message of an information screen: its text in black, centred in `area`.
void gStats_DrawCentredText(std::uint16_t text_id, const GUI_RECT& area, const GUI_FONT* font);

// One numbered row: its number ("1."), its label and its two values.
struct StatsRowSpec {
    const char* number;
    std::uint16_t text_id;
    UiValueCallback left;
    UiValueCallback right;
};

// The value texts of a screen's rows, one buffer per vat (0 left, 1 right):
// a text holds until the vat's next one.
class StatsValueTexts {
public:
    static constexpr std::size_t SIZE = 48;
    template <typename... Args>
    const char* print(std::uint8_t vat, const char* format, Args... args)
    {
        std::snprintf(texts_[vat].data(), texts_[vat].size(), format, args...);
        return texts_[vat].data();
    }
    char* data(std::uint8_t vat) { return texts_[vat].data(); }
    static constexpr std::size_t size() { return SIZE; }

private:
    std::array<std::array<char, SIZE>, 2> texts_{};
};

// A row's value from a screen's text function of row (1..) and vat; a row
// of both vats' values and a row of the fryer's one value (right column).
using StatsValueText = const char* (*)(std::uint32_t row, std::uint8_t vat);
template <StatsValueText Text, std::uint32_t Row, std::uint8_t Vat>
const char* gStats_Value()
{
    return Text(Row, Vat);
}
template <StatsValueText Text, std::uint32_t Row>
constexpr StatsRowSpec gStats_Row(const char* number, std::uint16_t text_id)
{
    return StatsRowSpec{number, text_id, gStats_Value<Text, Row, 0>, gStats_Value<Text, Row, 1>};
}
template <StatsValueText Text, std::uint32_t Row>
constexpr StatsRowSpec gStats_RightRow(const char* number, std::uint16_t text_id)
{
    return StatsRowSpec{number, text_id, nullptr, gStats_Value<Text, Row, 1>};
}

// What a page shows: rows by index and the page buttons it carries.
struct StatsPage {
    std::uint32_t row_mask;  // bit n: row n
    bool previous;
    bool next;
};

// A screen that shows one page of its layout at a time: the screen sets its
// elements on each entry, the page keys at the right edge last (previous
// above, next below, each switching back to the screen); its events are the
// common settings screen's, and the widget pressed or released last is kept
// for the exit to choose the next page by. Not copyable: the layout points
// into it.
class PagedLayout {
public:
    // The information hub's: fourteen buttons with their captions, two keys.
    static constexpr std::size_t MAX_ELEMENTS = 30;

    explicit PagedLayout(ScreenId screen, int previous_id = STATS_PREVIOUS_PAGE_ID,
                         int next_id = STATS_NEXT_PAGE_ID);
    PagedLayout(const PagedLayout&) = delete;
    PagedLayout& operator=(const PagedLayout&) = delete;

    // Building: from no element, each added shown or hidden.
    void clear() { layout_.count = 0; }
    void add(const UiElement& element, void* runtime, bool shown);
    void addPageKeys(bool previous, bool next);

    // The screen's events, titled `title`: what gSetting_ScreenEvent returns.
    int handle(std::uint16_t title, const UiEvent* event);
    // The widget pressed or released last since it was taken (0 when none).
    int takeLastWidget();
    // Forgets the widgets (tests and start-up).
    void forget();
    const UiScreenLayout& layout() const { return layout_; }

private:
    ScreenId screen_;
    std::array<int, 2> key_ids_;
    int last_widget_ = 0;
    std::array<UiButtonDesc, 2> keys_{};
    std::array<UiElementState, 2> key_states_{};
    std::array<UiElement, MAX_ELEMENTS> elements_{};
    std::array<void*, MAX_ELEMENTS> runtime_{};
    std::array<std::uint32_t, MAX_ELEMENTS> hidden_{};
    UiScreenLayout layout_{};
};

// One statistics screen: a paged layout of a header row and numbered rows,
// and the page shown. Rows are placed by their place on the page, so every
// page starts at the top.
class StatsScreen {
public:
    static constexpr std::size_t MAX_ROWS = 17;
    static constexpr std::size_t MAX_PAGES = 5;

    StatsScreen(ScreenId screen, std::uint16_t title, std::span<const StatsRowSpec> rows,
                std::initializer_list<StatsPage> pages);

    // Screen events: the page's rows laid out on entry, the exit rule
    // applied after the exit.
    int handle(const UiEvent* event);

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
    // Called on exit with the widget pressed or released last: the screen's
    // own paging rule.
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

    PagedLayout paged_;
    std::uint16_t title_;
    std::size_t row_count_;
    std::array<StatsRowSpec, MAX_ROWS> rows_{};
    std::array<UiSettingRowDesc, MAX_ROWS + 1> row_descs_{};
    std::array<StatsPage, MAX_PAGES> pages_{};
    std::size_t page_count_ = 0;
    std::size_t page_ = 0;
    ExitRule exit_rule_ = nullptr;
    UiValueCallback header_left_ = nullptr;
    UiValueCallback header_right_ = nullptr;
};

// The paging rule of most statistics screens: the next-page button moves one
// page on, the previous-page button one page back; any other exit keeps the
// page.
void gStats_StepPage(StatsScreen& screen, int widget);
