/*
 * Lays out one page of rows at a time and turns pages by leaving and re-entering the same screen.
 * StatsScreen makes its rows and page masks into elements of a PagedLayout, which passes events to
 * the common settings handler and remembers the last widget touched. On exit that widget goes to
 * the exit rule, which may move page_; the next entry rebuilds the layout from it. New pages,
 * labels or header titles therefore show only after the next build.
 */
#include "screens/settings/information/stats_screen.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/rtc.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/layout.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint16_t kTextLeftVat = 330;
constexpr std::uint16_t kTextRightVat = 466;
constexpr std::uint16_t kTextLastOccurrence = 324;

// Rows: the header row, then up to four rows a page.
constexpr int kRowX = 0;
constexpr int kRowWidth = 540;
constexpr int kHeaderY = 72;
constexpr int kHeaderHeight = 26;
constexpr int kFirstRowY = 112;
constexpr int kRowPitch = 72;
constexpr int kRowHeight = 50;
// The page buttons at the right edge, previous above, next below.


const char* left_title() { return gStats_LeftColumnTitle(); }
const char* right_title() { return gStats_RightColumnTitle(); }

}  // namespace

const char* gStats_LeftColumnTitle()
{
    return gLaneConf_IsSplitVat() != 0 ? UI_GetText(kTextLeftVat) : " ";
}

const char* gStats_RightColumnTitle()
{
    return UI_GetText(gLaneConf_IsSplitVat() != 0 ? kTextRightVat : kTextLastOccurrence);
}

// Day 5, month 3, year 24 gives "05-03-2024" day first and "03-05-2024" month first. An unknown
// format leaves an empty text that callers can test for; a null or zero-sized buffer is handed
// back untouched.
char* gStats_FormatDate(char* out, std::size_t size, std::uint8_t day, std::uint8_t month, std::uint8_t year)
{
    if (out == nullptr || size == 0) return out;
    const std::uint32_t format = NVM_paramGetValue(DATE_FORMAT);
    const unsigned full_year = RTC_YEAR_BASE + year;
    if (format == DATE_FORMAT_DAY_FIRST) {
        std::snprintf(out, size, "%.2d-%.2d-%u", day, month, full_year);
    } else if (format == DATE_FORMAT_MONTH_FIRST) {
        std::snprintf(out, size, "%.2d-%.2d-%u", month, day, full_year);
    } else {
        out[0] = '\0';
    }
    return out;
}

void gStats_DrawCentredText(std::uint16_t text_id, const GUI_RECT& area, const GUI_FONT* font)
{
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(font);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_DispStringInRect(UI_GetText(text_id), &area, GUI_TA_CENTER);
}

// The bounds are checked here because setPage sends a page past the end to 0: without the check,
// next on the last page would jump to the first.
void gStats_StepPage(StatsScreen& screen, int widget)
{
    if (widget == STATS_NEXT_PAGE_ID && screen.page() + 1 < screen.pageCount()) screen.setPage(screen.page() + 1);
    if (widget == STATS_PREVIOUS_PAGE_ID && screen.page() > 0) screen.setPage(screen.page() - 1);
}

PagedLayout::PagedLayout(ScreenId screen, int previous_id, int next_id)
    : screen_(screen), key_ids_{previous_id, next_id}, keys_{gSetting_PageButton(false), gSetting_PageButton(true)},
      layout_{screen, 0, elements_.data(), runtime_.data(), hidden_.data()}
{
}

// The three arrays run in parallel by index, and an element past MAX_ELEMENTS is dropped without
// notice. A hidden element still takes a place.
void PagedLayout::add(const UiElement& element, void* runtime, bool shown)
{
    const std::uint32_t n = layout_.count;
    if (n >= MAX_ELEMENTS) return;
    elements_[n] = element;
    runtime_[n] = runtime;
    hidden_[n] = shown ? UI_SHOWN : UI_HIDDEN;
    layout_.count = n + 1;
}

void PagedLayout::addPageKeys(bool previous, bool next)
{
    const int ys[2] = {SETTING_PREVIOUS_Y, SETTING_NEXT_Y};
    const bool offered[2] = {previous, next};
    for (std::size_t b = 0; b < 2; ++b) {
        UiElementState& st = key_states_[b];
        // Only the widget survives the rebuild; the screen is given as its own target, which is
        // what makes a key come back here.
        st = UiElementState{st.widget, nullptr, screen_, screen_, 0, static_cast<std::uint32_t>(key_ids_[b])};
        add(UiElement{UI_ELEM_BUTTON, SETTING_PAGE_X, ys[b], &keys_[b]}, &st, offered[b]);
    }
}

int PagedLayout::handle(std::uint16_t title, const UiEvent* event)
{
    // Noted before the common handler runs, so an exit that follows from this very event already
    // finds it.
    if (event != nullptr && (event->code == UI_EVT_PRESSED || event->code == UI_EVT_RELEASED))
        last_widget_ = UI_EventWidgetId(event);
    return gSetting_ScreenEvent(SettingScreen{title, &layout_}, event);
}

// Reading clears it, so a later exit without a key does not turn the page again.
int PagedLayout::takeLastWidget()
{
    const int widget = last_widget_;
    last_widget_ = 0;
    return widget;
}

void PagedLayout::forget()
{
    last_widget_ = 0;
    key_states_ = {};
}

StatsScreen::StatsScreen(ScreenId screen, std::uint16_t title, std::span<const StatsRowSpec> rows,
                         std::initializer_list<StatsPage> pages)
    : paged_(screen), title_(title), row_count_(std::min(rows.size(), MAX_ROWS)), exit_rule_(gStats_StepPage)
{
    // Rows are copied, cut at MAX_ROWS, so setRowText can change a label without touching the
    // caller's table. Pages must be set before build, which reads them.
    std::copy_n(rows.begin(), row_count_, rows_.begin());
    setPages(pages);
    build();
}

void StatsScreen::setPages(std::initializer_list<StatsPage> pages)
{
    page_count_ = std::min(pages.size(), MAX_PAGES);
    std::copy_n(pages.begin(), page_count_, pages_.begin());
    if (page_ >= page_count_) page_ = 0;
}

void StatsScreen::setRowText(std::size_t row, std::uint16_t text_id)
{
    if (row < row_count_) rows_[row].text_id = text_id;
}

void StatsScreen::reset()
{
    // The widgets are forgotten before build because addPageKeys carries the old widget over;
    // build then refills the key states that forget emptied.
    page_ = 0;
    paged_.forget();
    build();
}

void StatsScreen::build()
{
    paged_.clear();
    // Header row: the column titles, no number and no label.
    row_descs_[0] = UiSettingRowDesc{};
    row_descs_[0].width = kRowWidth;
    row_descs_[0].height = kHeaderHeight;
    row_descs_[0].left_value = header_left_ != nullptr ? header_left_ : left_title;
    row_descs_[0].right_value = header_right_ != nullptr ? header_right_ : right_title;
    paged_.add(UiElement{UI_ELEM_SETTING_ROW, kRowX, kHeaderY, &row_descs_[0]}, nullptr, true);

    // Rows: each at the place it takes on the page shown.
    const StatsPage& shown = pages_[page_];
    int place = 0;
    for (std::size_t i = 0; i < row_count_; ++i) {
        UiSettingRowDesc& d = row_descs_[i + 1];
        d = UiSettingRowDesc{};
        d.width = kRowWidth;
        d.height = kRowHeight;
        d.text_id = rows_[i].text_id;
        d.label = rows_[i].number;
        d.left_value = rows_[i].left;
        d.right_value = rows_[i].right;
        const bool on_page = (shown.row_mask & (1U << i)) != 0;
        // Mask 0x000F0 puts index 4 at place 0, y 112, and index 7 at place 3, y 112 + 72 * 3 =
        // 328. Rows off the page are added too, hidden at the first place, so the element count
        // does not depend on the page.
        paged_.add(UiElement{UI_ELEM_SETTING_ROW, kRowX, kFirstRowY + kRowPitch * (on_page ? place : 0), &d}, nullptr,
                   on_page);
        if (on_page) ++place;
    }
    // A page key shows only where there is a page to turn to (a one-page
    // screen shares its page's rows with longer ones).
    paged_.addPageKeys(shown.previous && page_ > 0, shown.next && page_ + 1 < page_count_);
}

int StatsScreen::handle(const UiEvent* event)
{
    if (event == nullptr) return -1;
    // The layout must be ready before the common handler sees the entry.
    if (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA) build();
    const int result = paged_.handle(title_, event);
    if (event->code == UI_EVT_EXIT) {
        const int widget = paged_.takeLastWidget();
        if (exit_rule_ != nullptr) exit_rule_(*this, widget);
    }
    return result;
}
