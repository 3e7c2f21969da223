/*
 * Shows and edits the tuning values of the current vat tuning record, driven by the table kRows. A
 * keypad row asks for its purpose code, and the typed text comes back through
 * gVatTuning_SetFromKeypad, which finds the row by that code, checks the range and stores the
 * value. The two offset rows open a second screen instead, and leaving the list records which
 * offset that screen edits. That screen changes a working copy, which reaches the record only
 * through SAVE. Page, offset selector and working copy live in one shared state object.
 */
#include "screens/settings/diagnostics/vat_tuning.h"

#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "platform/bounded_string.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/settings_images.h"
#include "screens/settings/information/stats_screen.h"
#include "ui/element_kinds.h"
#include "ui/keypad_entry.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint16_t kTextVatTuning = 1051;
constexpr std::int8_t kPurposeList = 16;
constexpr std::uint8_t kPurposeNone = 0;
constexpr std::uint8_t kPopupVatTuning = 14;
constexpr std::size_t kRowsPerPage = 3;
constexpr std::uint32_t kCelsius = 0;  // TEMPERATURE_MODE
// This field has no row of its own; it is derived whenever the on or off time is stored.
constexpr std::uint8_t kFieldMeltLength = 18;
constexpr std::uint8_t kFieldMeltOn = 17;
constexpr std::uint8_t kFieldMeltOff = 23;
constexpr std::uint8_t kFieldIdleOffset = 13;
constexpr std::uint8_t kFieldCookOffset = 14;
// Has two uses: in kRows it marks the exit-melt temperature, and from offset_field it means that
// no known offset is selected.
constexpr std::uint8_t kNoField = 0;
// Five digits reach past 65535, so entry_value still has to check the size, but 99999 fits easily
// in the 32-bit parse result.
constexpr std::size_t kEntryDigits = 5;
// The exit-melt limits are in Fahrenheit, the unit in which the value is stored.
constexpr std::uint16_t kExitMeltLowest = 50;
constexpr std::uint16_t kExitMeltHighest = 345;

// Only s16 changes how a field is read; u8 and u16 values are both taken as the raw unsigned
// number.
enum class Width : std::uint8_t { u8, s16, u16 };

// A row's range: [min, max] by ENERGY_TYPE 0 and 1 (the same for rows that
// do not depend on it).
struct Range {
    std::uint16_t min;
    std::uint16_t max;
};

// One line of the list. A row has either a keypad purpose or an offset selector; the exit-melt row
// has a purpose but no record field.
struct Row {
    std::uint16_t text;
    std::uint8_t field;  // kNoField: the exit-melt temperature (parameter 44)
    Width width;
    std::uint8_t purpose;  // kPurposeNone: the row opens screen 112
    std::uint8_t selector;
    Range gas;
    Range electric;
};

// The order matters: the index gives the page and the place on it, and pairs the row with its id
// in VAT_TUNING_ROW_IDS. Text ids and nonzero purposes must stay unique, because row_value and
// row_of_purpose take the first match.
constexpr std::array<Row, VAT_TUNING_ROWS> kRows = {{
    {435, 11, Width::u8, 17, 0, {0, 30}, {0, 30}},
    {434, 12, Width::u8, 18, 0, {0, 30}, {0, 30}},
    {401, kFieldIdleOffset, Width::s16, kPurposeNone, VAT_TUNING_IDLE_OFFSET, {0, 0}, {0, 0}},
    {400, kFieldCookOffset, Width::s16, kPurposeNone, VAT_TUNING_COOK_OFFSET, {0, 0}, {0, 0}},
    {166, 15, Width::u8, 21, 0, {0, 255}, {0, 255}},
    {999, 16, Width::u16, 22, 0, {0, 500}, {0, 500}},
    {382, 21, Width::u8, 31, 0, {5, 30}, {3, 30}},
    {381, 22, Width::u8, 32, 0, {5, 20}, {3, 20}},
    {357, kFieldMeltOn, Width::u8, 33, 0, {6, 16}, {3, 16}},
    {356, kFieldMeltOff, Width::u8, 34, 0, {24, 40}, {12, 40}},
    {203, kNoField, Width::u16, 35, 0, {kExitMeltLowest, kExitMeltHighest}, {kExitMeltLowest, kExitMeltHighest}},
    {630, 26, Width::u16, 36, 0, {0, 60}, {0, 60}},
}};
// Guards the number of ids, not their order; a row moved in kRows needs its id moved as well.
static_assert(std::size(VAT_TUNING_ROW_IDS) == VAT_TUNING_ROWS);

// Asked for at each use and not cached, so reads and writes follow the record that is current at
// that moment.
std::uint32_t record() { return gAR_Base_GetVATTuningId(); }

std::int32_t field_value(const Row& r)
{
    const std::uint16_t raw = NVM_vatLibFieldGetValue(r.field, record());
    // The library returns 16 raw bits, so a negative offset needs the signed cast: 65526 becomes
    // -10.
    return r.width == Width::s16 ? static_cast<std::int16_t>(raw) : raw;
}

const Row* row_of_purpose(std::uint8_t purpose)
{
    // The offset rows carry purpose 0 too, so without this test a request for 0 would find the
    // idle offset row.
    if (purpose == kPurposeNone) return nullptr;
    for (const Row& r : kRows) {
        if (r.purpose == purpose) return &r;
    }
    return nullptr;
}

// The row's range on this fryer; false for an energy type without one.
bool range_of(const Row& r, Range& out)
{
    const std::uint32_t energy = NVM_paramGetValue(ENERGY_TYPE);
    // Rows with equal gas and electric ranges accept any energy type. The others need type 0 or 1:
    // field 21 starts at 5 for gas and at 3 for electric.
    const bool by_energy = r.gas.min != r.electric.min || r.gas.max != r.electric.max;
    if (!by_energy) {
        out = r.gas;
        return true;
    }
    if (energy > 1) return false;
    out = energy == 0 ? r.gas : r.electric;
    return true;
}

struct TuningState {
    std::uint8_t page = 0;
    std::uint8_t selector = VAT_TUNING_IDLE_OFFSET;
    std::int16_t offset = 0;
};
TuningState g;
// One buffer serves all rows, so a returned text holds only until the next gVatTuning_ValueText
// call for a row in the list.
std::array<char, 16> g_value{};

// ---- the list (65) -------------------------------------------------------------------------

constexpr int kFirstRowY = 100;
constexpr int kRowPitch = 75;
constexpr std::int16_t kRowWidth = 600;
constexpr std::int16_t kRowHeight = 60;
constexpr GUI_RECT kSubtitle{0, 68, 799, 95};

// The callback is given the row's text id and no index, so the row is looked up by its text.
const char* row_value(std::int32_t, std::uint32_t text_id, std::uint32_t)
{
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].text == text_id) return gVatTuning_ValueText(i);
    }
    return "";
}

constexpr UiRowDesc list_row(const Row& r)
{
    UiRowDesc d{};
    // The keypad option is set just for rows with a purpose; the offset rows lead to another
    // screen.
    d.options = r.purpose != kPurposeNone ? UI_OPT_KEYPAD : 0;
    d.text_id = r.text;
    d.width = kRowWidth;
    d.height = kRowHeight;
    d.text_callback = row_value;
    return d;
}
const std::array<UiRowDesc, VAT_TUNING_ROWS> kRowDescs = {
    list_row(kRows[0]), list_row(kRows[1]), list_row(kRows[2]), list_row(kRows[3]),
    list_row(kRows[4]), list_row(kRows[5]), list_row(kRows[6]), list_row(kRows[7]),
    list_row(kRows[8]), list_row(kRows[9]), list_row(kRows[10]), list_row(kRows[11]),
};
// The ListLayout constructor fills these in and stores their addresses, so they are defined before
// g_list.
std::array<UiElementState, VAT_TUNING_ROWS> g_row_states{};
const UiButtonDesc kPrevious = gSetting_PageButton(false);
const UiButtonDesc kNext = gSetting_PageButton(true);
std::array<UiElementState, 2> g_page_states = {{
    {0, nullptr, SCREEN_VAT_TUNING, SCREEN_VAT_TUNING, 0, STATS_PREVIOUS_PAGE_ID},
    {0, nullptr, SCREEN_VAT_TUNING, SCREEN_VAT_TUNING, 0, STATS_NEXT_PAGE_ID},
}};

constexpr std::size_t kListElements = VAT_TUNING_ROWS + 2;
// The layout points into the arrays of this same object. A copy would still point at the
// original's arrays, so the one instance must stay where it is.
struct ListLayout {
    std::array<UiElement, kListElements> elements{};
    std::array<void*, kListElements> runtime{};
    std::array<std::uint32_t, kListElements> hidden{};
    UiScreenLayout layout{SCREEN_VAT_TUNING, kListElements, nullptr, nullptr, nullptr};

    ListLayout()
    {
        for (std::size_t i = 0; i < VAT_TUNING_ROWS; ++i) {
            const Row& r = kRows[i];
            // A keypad row's entry comes back to the list; an offset row opens 112.
            g_row_states[i] = UiElementState{0, nullptr, SCREEN_VAT_TUNING,
                                             r.purpose != kPurposeNone ? SCREEN_VAT_TUNING : SCREEN_VAT_TUNING_IDLE_COOK,
                                             0, static_cast<std::uint32_t>(VAT_TUNING_ROW_IDS[i])};
            // Rows of different pages share the same three places, and the hidden flags decide
            // which are seen. Row 7 gets place 1 and y = 100 + 75 = 175, like rows 1, 4 and 10.
            const int place = static_cast<int>(i % kRowsPerPage);
            elements[i] = UiElement{UI_ELEM_MENU_ROW, 0, kFirstRowY + kRowPitch * place, &kRowDescs[i]};
            runtime[i] = &g_row_states[i];
        }
        // The page buttons take the two slots after the rows, which show_page relies on when it
        // hides them.
        elements[VAT_TUNING_ROWS] = UiElement{UI_ELEM_BUTTON, SETTING_PAGE_X, SETTING_PREVIOUS_Y, &kPrevious};
        runtime[VAT_TUNING_ROWS] = &g_page_states[0];
        elements[VAT_TUNING_ROWS + 1] = UiElement{UI_ELEM_BUTTON, SETTING_PAGE_X, SETTING_NEXT_Y, &kNext};
        runtime[VAT_TUNING_ROWS + 1] = &g_page_states[1];
        layout.elements = elements.data();
        layout.runtime = runtime.data();
        layout.hidden = hidden.data();
    }
};
ListLayout g_list;

void show_page()
{
    if (g.page >= VAT_TUNING_PAGES) g.page = 0;
    // Whole division gives a row's page: row 7 is on page 2. The flags follow g.page only when
    // this function runs, so a page change needs a call to it.
    for (std::size_t i = 0; i < VAT_TUNING_ROWS; ++i) g_list.hidden[i] = i / kRowsPerPage == g.page ? 0 : 1;
    g_list.hidden[VAT_TUNING_ROWS] = g.page == 0 ? 1 : 0;
    g_list.hidden[VAT_TUNING_ROWS + 1] = g.page + 1 == VAT_TUNING_PAGES ? 1 : 0;
}

// The name of the record being tuned, under the title.
void draw_subtitle(WM_HWIN)
{
    const char* name = nullptr;
    char text[24] = "";
    // With any other result, or without a name, the text stays empty and a blank subtitle is
    // drawn.
    if (NVM_vatLibFieldGet(1, record(), &name) == 60 && name != nullptr) {
        // Reads at most 17 bytes of the name, so a longer one or one without a terminator is not
        // read further.
        copy_cut_utf8(text, sizeof text, std::string_view(name, strnlen(name, 17)));
    }
    const UiSavedDrawState saved;
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font22);
    GUI_DispStringInRect(text, &kSubtitle, GUI_TA_CENTER);
}

void list_enter()
{
    // Purpose 16 belongs to no row, so gVatTuning_SetFromKeypad would refuse a value sent under
    // it.
    UI_PasscodeRequest(kPurposeList, 1);
    show_page();
}

// The row that left the list for the offset screen chooses the offset.
void list_exit()
{
    const WM_HWIN clicked = UI_GetClickedMenuRow();
    for (std::size_t i = 0; i < VAT_TUNING_ROWS; ++i) {
        // Widget handles are 0 until set and after gVatTuning_Reset, so a clicked handle of 0 must
        // not be compared. Keypad rows have selector 0 and leave the earlier choice alone.
        if (clicked != 0 && g_row_states[i].widget == clicked && kRows[i].selector != 0) g.selector = kRows[i].selector;
    }
    UI_PasscodeKeypadClose();
}

// ---- the offset screen (112) ------------------------------------------------------------------

constexpr std::uint16_t kTextIdleCook = 656;
constexpr std::int16_t kOffsetMin = -15;
constexpr std::int16_t kOffsetMax = 15;
constexpr std::uint8_t kPopupOffset = 51;
// Both the frame of the drawn value and the area that offset_step repaints, so the two cannot
// drift apart.
constexpr GUI_RECT kOffsetArea{250, 175, 480, 225};

std::uint8_t offset_field()
{
    if (g.selector == VAT_TUNING_IDLE_OFFSET) return kFieldIdleOffset;
    if (g.selector == VAT_TUNING_COOK_OFFSET) return kFieldCookOffset;
    // gVatTuning_SetOffsetSelector takes any number; for an unknown one, loading keeps the working
    // copy and saving writes nothing to the record.
    return kNoField;
}

void offset_load()
{
    const std::uint8_t field = offset_field();
    if (field != kNoField) g.offset = static_cast<std::int16_t>(NVM_vatLibFieldGetValue(field, record()));
}

void offset_step(std::uint32_t id, std::uintptr_t, std::uint32_t)
{
    // Steps stay within -15 to 15: at 15 PLUS does nothing, at -15 MINUS does nothing. A loaded
    // value outside that range is not moved by either button.
    if (id == VAT_TUNING_PLUS_ID && g.offset >= kOffsetMin && g.offset < kOffsetMax) {
        ++g.offset;
    } else if (id == VAT_TUNING_MINUS_ID && g.offset > kOffsetMin && g.offset <= kOffsetMax) {
        --g.offset;
    } else {
        return;
    }
    WM_InvalidateRect(UI_GetScreenWindow(), &kOffsetArea);
}

void offset_save(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    const std::uint8_t field = offset_field();
    // The cast keeps the bits of a negative offset: -3 is stored as 65533, and the signed cast in
    // offset_load turns it back into -3.
    if (field != kNoField) NVM_vatLibFieldSetValue(field, record(), static_cast<std::uint16_t>(g.offset));
    UI_ShowPopup(SCREEN_VAT_TUNING_IDLE_COOK, kPopupOffset);
}

void draw_offset(WM_HWIN)
{
    // Large enough for the longest 16-bit value, -32768, with its terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(g.offset));
    gSetting_DrawValueFrame(kOffsetArea.x0, kOffsetArea.y0, kOffsetArea.x1, kOffsetArea.y1, text, &GUI_Font40);
}

UiButtonDesc highlighted_save()
{
    UiButtonDesc d = gSetting_PictureButton(&bmSettingSave, true);
    d.flags |= UI_BTN_SIZE_FROM_BITMAP;
    return d;
}
const UiButtonDesc kOffsetMinus = gSetting_PictureButton(&bmSettingMinus, true);
const UiButtonDesc kOffsetPlus = gSetting_PictureButton(&bmSettingPlus, true);
const UiButtonDesc kOffsetSave = highlighted_save();
// The fourth value of each state reaches the callback as its first argument, which is how
// offset_step tells PLUS from MINUS.
std::array<UiElementState, 3> g_offset_states = {{
    {0, offset_step, SCREEN_VAT_TUNING_IDLE_COOK, VAT_TUNING_MINUS_ID, 0, VAT_TUNING_MINUS_ID},
    {0, offset_step, SCREEN_VAT_TUNING_IDLE_COOK, VAT_TUNING_PLUS_ID, 0, VAT_TUNING_PLUS_ID},
    {0, offset_save, SCREEN_VAT_TUNING_IDLE_COOK, SCREEN_VAT_TUNING_IDLE_COOK, 0, VAT_TUNING_SAVE_ID},
}};
const std::array<UiElement, 3> kOffsetElements = {{
    {UI_ELEM_BUTTON, 160, 165, &kOffsetMinus},
    {UI_ELEM_BUTTON, 500, 165, &kOffsetPlus},
    {UI_ELEM_BUTTON, 710, 325, &kOffsetSave},
}};
std::array<void*, 3> g_offset_runtime = {&g_offset_states[0], &g_offset_states[1], &g_offset_states[2]};
const UiScreenLayout kOffsetLayout{SCREEN_VAT_TUNING_IDLE_COOK, kOffsetElements.size(), kOffsetElements.data(),
                                   g_offset_runtime.data(), nullptr};

// ---- the keypad check ---------------------------------------------------------------------

std::uint16_t entry_value(const char* entry, std::uint16_t value, bool& given)
{
    std::uint32_t v = 0;
    // An entry such as 70000 parses but does not fit in 16 bits; it is refused here, where a plain
    // cast would turn it into 4464.
    given = gSetting_ParseDigits(entry, kEntryDigits, v) && v <= UINT16_MAX;
    return given ? static_cast<std::uint16_t>(v) : value;
}

bool store_exit_melt(std::uint16_t value)
{
    std::uint32_t fahrenheit = value;
    if (NVM_paramGetValue(TEMPERATURE_MODE) == kCelsius) {
        // Beyond the range in either unit before the conversion, which works in 16 bits.
        if (value > kExitMeltHighest) return false;
        fahrenheit = static_cast<std::uint32_t>(UI_CelsiusToFahrenheit(static_cast<std::int16_t>(value)));
    }
    // Checked after the conversion, so one pair of limits serves both units: 170 degrees Celsius
    // becomes 338 and passes, 180 becomes 356 and is refused.
    if (fahrenheit < kExitMeltLowest || fahrenheit > kExitMeltHighest) return false;
    NVM_paramSetValue(MELT_BAND_TOP, fahrenheit);
    return true;
}

}  // namespace

void gVatTuning_OnParamButton()
{
    const WM_HWIN clicked = UI_GetClickedMenuRow();
    for (std::size_t i = 0; i < VAT_TUNING_ROWS; ++i) {
        // The offset rows are left out because they have no keypad purpose to ask for.
        if (clicked != 0 && g_row_states[i].widget == clicked && kRows[i].purpose != kPurposeNone) {
            UI_PasscodeRequest(static_cast<std::int8_t>(kRows[i].purpose), 1);
        }
    }
}

// Changes the page number alone; the hidden flags catch up when list_enter calls show_page.
void gVatTuning_ResetView() { g.page = 0; }

std::uint8_t gVatTuning_SetFromKeypad(std::uint8_t purpose, std::uint16_t value, const char* entry)
{
    const Row* r = row_of_purpose(purpose);
    bool given = false;
    const std::uint16_t v = entry_value(entry, value, given);
    // An unknown purpose or unusable entry stops here, before anything is written.
    if (r == nullptr || !given) return 0;
    if (r->field == kNoField) return store_exit_melt(v) ? 1 : 0;
    Range range{};
    // range_of comes first because the range is filled in only when it returns true.
    if (!range_of(*r, range) || v < range.min || v > range.max) return 0;
    NVM_vatLibFieldSetValue(r->field, record(), v);
    // The melt cycle's length follows its on and off times.
    if (r->field == kFieldMeltOn || r->field == kFieldMeltOff) {
        const std::uint8_t other = r->field == kFieldMeltOn ? kFieldMeltOff : kFieldMeltOn;
        // The other time is read from the record, so either one can be changed alone: an on time
        // of 10 with a stored off time of 30 gives 40. Times within their ranges add up to 56 at
        // most, well below the 8-bit mask.
        const std::uint16_t length = static_cast<std::uint16_t>((NVM_vatLibFieldGetValue(other, record()) + v) & 0xFFU);
        NVM_vatLibFieldSetValue(kFieldMeltLength, record(), length);
    }
    return 1;
}

const char* gVatTuning_ValueText(std::size_t row)
{
    if (row >= kRows.size()) return "";
    const Row& r = kRows[row];
    std::int32_t v = 0;
    if (r.field == kNoField) {
        const auto stored = static_cast<std::int16_t>(NVM_paramGetValue(MELT_BAND_TOP));
        // The parameter holds Fahrenheit; the conversion is for display and the stored value is
        // untouched.
        v = NVM_paramGetValue(TEMPERATURE_MODE) == kCelsius ? UI_FahrenheitToCelsius(stored) : stored;
    } else {
        v = field_value(r);
    }
    std::snprintf(g_value.data(), g_value.size(), "%d", static_cast<int>(v));
    return g_value.data();
}

std::uint8_t gVatTuning_GetPage() { return g.page; }
std::uint8_t gVatTuning_OffsetSelector() { return g.selector; }
void gVatTuning_SetOffsetSelector(std::uint8_t selector) { g.selector = selector; }
std::int16_t gVatTuning_GetOffsetCopy() { return g.offset; }

int gEvVatTuningHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextVatTuning, &g_list.layout, list_enter, draw_subtitle, list_exit};
    // The page is changed before the event goes on to the shared handler, so that handler already
    // finds the new hidden flags. The bounds keep the page between 0 and 3.
    if (event != nullptr && event->code == UI_EVT_RELEASED) {
        const int id = UI_EventWidgetId(event);
        if (id == STATS_NEXT_PAGE_ID && g.page + 1 < VAT_TUNING_PAGES) ++g.page;
        if (id == STATS_PREVIOUS_PAGE_ID && g.page > 0) --g.page;
        show_page();
    }
    return gSetting_ScreenEvent(screen, event);
}

int gEvVatTuningIdleCookHandler(std::size_t, const UiEvent* event)
{
    // offset_load serves on entry and again on exit, where it replaces steps that were not saved
    // with the stored value.
    static const SettingScreen screen{kTextIdleCook, &kOffsetLayout, offset_load, draw_offset, offset_load};
    return gSetting_ScreenEvent(screen, event);
}

void gVatTuning_Reset()
{
    g = TuningState{};
    // Only the handles are cleared; ids, targets and callbacks are set up once at start and must
    // survive a reset.
    for (UiElementState& s : g_row_states) s.widget = 0;
    for (UiElementState& s : g_page_states) s.widget = 0;
    for (UiElementState& s : g_offset_states) s.widget = 0;
}
