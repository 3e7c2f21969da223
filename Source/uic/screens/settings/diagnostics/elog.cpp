/*
 * Keeps a sorted copy of the error history in g_log and shows it page by page through one fixed
 * layout. gElog_Load fills the copy and picks the first page; after that the row callbacks format
 * entries on demand. The rows of all pages exist at once at overlapping positions, and a mask
 * chosen by the current page hides those that do not belong to it. An arrow release is remembered
 * and turns the page on the screen's exit, so the next entry draws the new mask.
 */
#include "screens/settings/diagnostics/elog.h"

#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/rtc.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/settings_images.h"
#include "screens/settings/widgets/menu_list.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/widgets/time_of_day.h"
#include "ui/element_kinds.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::uint16_t kTextElog = 143;
constexpr std::size_t kTextSize = 48;

// Record offsets of an error-history entry.
constexpr std::size_t kCode = 0;
constexpr std::size_t kSide = 1;
constexpr std::size_t kDay = 2;
constexpr std::size_t kMonth = 3;
constexpr std::size_t kYear = 4;
constexpr std::size_t kSecond = 5;
constexpr std::size_t kMinute = 6;
constexpr std::size_t kHour = 7;

using Record = std::array<std::uint8_t, ERROR_HISTORY_ENTRY_SIZE>;

// Of the records the first count are valid, newest first once loaded. text is one buffer shared by
// all entries. released holds the widget id of the last release until the next exit, 0 for none.
struct Log {
    std::array<Record, ELOG_ENTRIES> records{};
    std::size_t count = 0;
    ElogPage page = ElogPage::Empty;
    int released = 0;
    std::array<char, kTextSize> text{};
};
Log g_log;

// Entry formats by fryer (split, full) and side (left, right, general); a
// side outside the table has no format.
constexpr std::array<std::array<const char*, 3>, 2> kFormats = {{
    {"L E%.2d %s %s", "R E%.2d %s %s", "G E%.2d %s %s"},
    {"E%.2d %s %s", "E%.2d %s %s", "G E%.2d %s %s"},
}};

// Turns date and time into one number of seconds, so that a single comparison orders records
// across days, months and years.
std::int64_t key_of(const Record& r)
{
    return gOilStats_SecondsSince2000(rtc_pack_date(r[kDay], r[kMonth], r[kYear]), rtc_pack_time(r[kSecond], r[kMinute], r[kHour]));
}

// Exchange sort, ample for ten records. Keys are computed once and swapped together with their
// records, or the two arrays would drift apart. Keys 5, 9, 7 become 9, 5, 7 and then 9, 7, 5. The
// bound is written i + 1 < count because count - 1 would wrap around for an empty log.
void sort_newest_first()
{
    std::array<std::int64_t, ELOG_ENTRIES> keys{};
    for (std::size_t i = 0; i < g_log.count; ++i) keys[i] = key_of(g_log.records[i]);
    for (std::size_t i = 0; i + 1 < g_log.count; ++i) {
        for (std::size_t j = i + 1; j < g_log.count; ++j) {
            if (keys[j] <= keys[i]) continue;
            std::swap(keys[i], keys[j]);
            std::swap(g_log.records[i], g_log.records[j]);
        }
    }
}

// ---- the layout ----------------------------------------------------------------
// 0 picture, 1 spacer, 2 down arrow, 3-5 entries 1-3, 6 up arrow, 7-9 entries
// 4-6, 10-12 entries 7-9, 13 entry 10.

constexpr std::size_t kPicture = 0;
constexpr std::size_t kDown = 2;
constexpr std::size_t kUp = 6;
constexpr std::size_t kElements = 14;
// Layout index by entry number minus one. It jumps from 5 to 7 because element 6 is the up arrow,
// so entry 4 sits at element 7.
constexpr std::array<std::size_t, ELOG_ENTRIES> kEntryElement = {3, 4, 5, 7, 8, 9, 10, 11, 12, 13};

const char* entry_row_text(std::int32_t n, std::uint32_t, std::uint32_t)
{
    // The spacer row passes -1, which becomes 4294967295 as unsigned, lies above any count and so
    // gives an empty text.
    return gElog_EntryText(static_cast<std::uint32_t>(n));
}

UiRowDesc entry_row(std::int8_t n)
{
    UiRowDesc d{};
    d.text_id = UI_TEXT_FROM_CALLBACK;
    d.width = MENU_ROW_WIDTH - 30;
    d.height = MENU_ROW_HEIGHT;
    d.text_callback = entry_row_text;
    // The disabled field carries the entry number here, which lets one callback serve all rows.
    d.disabled = n;
    return d;
}

const UiBitmapDesc kPictureDesc{0, &bmTitleElog};
const std::array<UiRowDesc, ELOG_ENTRIES + 1> kRows = {
    entry_row(-1), entry_row(1), entry_row(2), entry_row(3), entry_row(4), entry_row(5),
    entry_row(6),  entry_row(7), entry_row(8), entry_row(9), entry_row(10)};
const UiButtonDesc kDownDesc = gSetting_PageButton(true);
const UiButtonDesc kUpDesc = gSetting_PageButton(false);
UiElementState g_down{0, nullptr, SCREEN_ELOG, SCREEN_ELOG, 0, ELOG_DOWN_ID};
UiElementState g_up{0, nullptr, SCREEN_ELOG, SCREEN_ELOG, 0, ELOG_UP_ID};

// Slot 0 is the spacer and slots 1 to 3 hold entries. Entries 1, 4, 7 and 10 share slot 1, which
// works because no mask shows two of them together.
constexpr int row_y(int slot) { return MENU_SUBTITLE_Y + slot * MENU_ROW_PITCH; }
// Entry rows start right of the arrows, where the menu rows' bullets stand.
constexpr int kRowX = MENU_ROW_X + 30;

const std::array<UiElement, kElements> kLayoutElements = {{
    {UI_ELEM_BITMAP, 752, 31, &kPictureDesc},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(0), &kRows[0]},
    {UI_ELEM_BUTTON, MENU_ARROW_X, MENU_DOWN_Y, &kDownDesc},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(1), &kRows[1]},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(2), &kRows[2]},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(3), &kRows[3]},
    {UI_ELEM_BUTTON, MENU_ARROW_X, MENU_UP_Y, &kUpDesc},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(1), &kRows[4]},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(2), &kRows[5]},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(3), &kRows[6]},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(1), &kRows[7]},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(2), &kRows[8]},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(3), &kRows[9]},
    {UI_ELEM_TEXT_ROW, kRowX, row_y(1), &kRows[10]},
}};

// The page masks: 0 shown, 1 hidden, per element.
using Mask = std::array<std::uint32_t, kElements>;
// Indexed by the value of ElogPage, so the rows must keep the order of that enum. The variants
// marked last or short differ from their partner just in hiding the down arrow.
constexpr Mask kMasks[] = {
    // picture, spacer, down, e1-3, up, e4-6, e7-9, e10
    {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // empty
    {0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},  // page 1 short
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},  // page 1
    {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1},  // page 2 last
    {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1},  // page 2
    {0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1},  // page 3 last
    {0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1},  // page 3
    {0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0},  // page 4
};
// The layout points at this array, so a page change copies a mask into it rather than swapping a
// pointer.
Mask g_hidden = kMasks[0];

std::array<void*, kElements> g_runtime{nullptr, nullptr, &g_down, nullptr, nullptr, nullptr, &g_up};
UiScreenLayout g_layout{SCREEN_ELOG, static_cast<std::uint32_t>(kElements), kLayoutElements.data(), g_runtime.data(),
                        g_hidden.data()};

void select(ElogPage page)
{
    g_log.page = page;
    g_hidden = kMasks[static_cast<std::size_t>(page)];
}

// These three pick the variant with or without a down arrow from the count. With 5 entries page 1
// has the arrow (5 > 3) and page 2 is the last (5 is not above 6); page 3 leads on only when all
// ten entries exist, for the tenth alone.
ElogPage page_2() { return g_log.count > 6 ? ElogPage::Page2 : ElogPage::Page2Last; }
ElogPage page_3() { return g_log.count == ELOG_ENTRIES ? ElogPage::Page3 : ElogPage::Page3Last; }
ElogPage page_1() { return g_log.count > 3 ? ElogPage::Page1 : ElogPage::Page1Short; }

void step(int widget)
{
    // Pages without a way on in the asked direction stay as they are, and so does the page when
    // the widget is no arrow. With 10 entries, down leads from Page1 through Page2 and Page3 to
    // Page4.
    const ElogPage p = g_log.page;
    if (widget == ELOG_DOWN_ID) {
        if (p == ElogPage::Page1) select(page_2());
        else if (p == ElogPage::Page2) select(page_3());
        else if (p == ElogPage::Page3) select(ElogPage::Page4);
    } else if (widget == ELOG_UP_ID) {
        if (p == ElogPage::Page4) select(page_3());
        else if (p == ElogPage::Page3 || p == ElogPage::Page3Last) select(page_2());
        else if (p == ElogPage::Page2 || p == ElogPage::Page2Last) select(page_1());
    }
}

}  // namespace

void gElog_Load()
{
    // Clears the old list first, so a shorter history leaves no stale records behind.
    g_log.records = {};
    g_log.count = 0;
    for (std::size_t i = 0; i < ELOG_ENTRIES; ++i) {
        Record r{};
        NVM_paramGet(static_cast<ParamId>(ERROR_HISTORY_BASE + i), r.data());
        // Error code 0 marks an unused record and ends the reading; records behind such a gap are
        // not loaded.
        if (r[kCode] == 0) break;
        g_log.records[g_log.count++] = r;
    }
    // The page depends on the count alone, so it can be chosen before the sort.
    select(g_log.count == 0 ? ElogPage::Empty : page_1());
    sort_newest_first();
}

const char* gElog_EntryText(std::uint32_t n)
{
    // The result points into the shared buffer and holds until the next call, which overwrites it.
    // Entry 0 and numbers above the count give an empty string.
    char* out = g_log.text.data();
    out[0] = '\0';
    if (n < 1 || n > g_log.count) return out;
    const Record& r = g_log.records[n - 1];
    const std::size_t fryer = gLaneConf_IsSplitVat() == 1 ? 0 : 1;
    // An unknown side falls back to index 0 so that the table is not read out of bounds. On a
    // split fryer the next line then returns the empty text; on a full one the entry is printed
    // without a side letter.
    const std::size_t side = r[kSide] < kFormats[fryer].size() ? r[kSide] : 0;
    if (r[kSide] >= kFormats[fryer].size() && fryer == 0) return out;

    std::array<char, 24> date{};
    const std::uint32_t format = NVM_paramGetValue(DATE_FORMAT);
    const unsigned year = RTC_YEAR_BASE + r[kYear];
    // The fifth of March starts 05/03/ with the day first and 03/05/ with the month first. Any
    // other stored format leaves the date empty, and the entry shows code and time alone.
    if (format == DATE_FORMAT_DAY_FIRST) {
        std::snprintf(date.data(), date.size(), "%.2d%s%.2d%s%u", r[kDay], "/", r[kMonth], "/", year);
    } else if (format == DATE_FORMAT_MONTH_FIRST) {
        std::snprintf(date.data(), date.size(), "%.2d%s%.2d%s%u", r[kMonth], "/", r[kDay], "/", year);
    }
    const std::uint32_t packed_time = rtc_pack_time(r[kSecond], r[kMinute], r[kHour]);
    // Code 7 on side 1 reads R E07 on a split fryer and E07 on a full one, followed by time and
    // date. snprintf cuts a longer text to the buffer.
    std::snprintf(out, g_log.text.size(), kFormats[fryer][side], r[kCode], gInfo_FormatTimeOfDay(packed_time, 0),
                  date.data());
    return out;
}

std::size_t gElog_Count() { return g_log.count; }
ElogPage gElog_Page() { return g_log.page; }
// An index outside the layout counts as hidden.
std::uint32_t gElog_IsHidden(std::size_t element) { return element < kElements ? g_hidden[element] : 1; }

// Numbers outside 1 to 10 give 0, the index of the picture, not an error value.
std::size_t gElog_ElementOfEntry(std::uint32_t n) { return n >= 1 && n <= ELOG_ENTRIES ? kEntryElement[n - 1] : 0; }

std::size_t gElog_ElementOfArrow(int widget_id)
{
    if (widget_id == ELOG_DOWN_ID) return kDown;
    if (widget_id == ELOG_UP_ID) return kUp;
    return kPicture;
}

int gEvElogHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextElog, &g_layout};
    // Noted before the screen code handles the release, so the id is already stored should that
    // handling lead to the exit.
    if (event != nullptr && event->code == UI_EVT_RELEASED) g_log.released = UI_EventWidgetId(event);
    const int result = gSetting_ScreenEvent(screen, event);
    // The arrow released last turns the page once its widgets are gone.
    if (event != nullptr && event->code == UI_EVT_EXIT) {
        // Clearing the id afterwards keeps a later exit without an arrow press from turning the
        // page again.
        step(g_log.released);
        g_log.released = 0;
    }
    return result;
}
