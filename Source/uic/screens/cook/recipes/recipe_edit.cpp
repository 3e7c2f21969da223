// The recipe editor (screen 6).

#include "screens/cook/recipes/recipe_edit.h"

#include "can/can_send.h"
#include "control/audio/audio_ao.h"
#include "gui/button.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "platform/byte_order.h"
#include "platform/rtc.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/recipes/menu_product.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/own_layout_screen.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {


// Edits one product's cooking parameters in a RAM image and commits them on request. Entry from an
// ordinary screen first hands over to the product selection; its answer picks the product, loads
// the image and switches the editor to itself, and that second entry paints. A released row fills
// a request for the value editor, which returns the new number through the row's setter into the
// image. Saving writes the fields, refreshes the lanes and reports the differences, in that order.
// The edit state lives in g and the widget tables in w, while atomics hold the product index and
// the flags offered to other modules.
constexpr std::uint16_t kTextEditRecipe = 167;
constexpr std::uint16_t kTextRecipes = 443;
constexpr std::int32_t kTitleW = 800;
constexpr std::int32_t kTitleH = UI_TITLE_BAR_BOTTOM - UI_TITLE_BAR_TOP + 1;
constexpr std::uint16_t kTextFilterOn = 703;
constexpr std::uint16_t kTextFilterOff = 704;
constexpr const char* kInfinity = "\xE2\x88\x9E";

constexpr std::uint32_t kFahrenheitMin = 32;
constexpr std::uint32_t kFahrenheitMax = 375;
// The Fahrenheit maximum after conversion: (375 - 32) * 25 + 22 = 8597, and 8597 / 45 gives 191.
constexpr std::uint32_t kCelsiusMax = 191;
constexpr std::uint32_t kCookTimeMax = 5940;
constexpr std::uint32_t kHoldTimeMax = 6000;
constexpr std::uint32_t kLevelMax = 9;
constexpr std::uint32_t kFilterCountMax = 99;
constexpr std::uint32_t kInstantOnLimit = 60;  // above this cook time instant-on may reach 60 s
constexpr std::uint32_t kTempModeFahrenheit = 1;
// Stands in the source position of a screen switch, where enter() compares it with event->source.
// It must differ from the number of any screen that can switch here, or that entry would skip the
// product selection and show whatever the buffer holds.
constexpr std::uint32_t kFromOwnLoad = UI_EVT_SWITCH_WITH_DATA;  // the editor's switch to itself
constexpr std::uint32_t kSplitVat = 1;                           // VAT_LIB_SIZE
constexpr std::uint8_t kNameAlert = 0;

// ---- the edit buffer ---------------------------------------------------------------------

using Image = std::array<std::uint8_t, PLIB_PRODUCT_SIZE>;

// Ties a row to its product field: the id for the record access, the byte offset inside the image
// and the width in bytes. The table below is indexed by row number, so its order must follow
// RecipeRow.
struct Field {
    ProductFieldId id;
    std::size_t offset;
    std::uint8_t width;
};

// In row order, which is also the order they are read and written.
constexpr std::array<Field, RECIPE_ROWS> kFields = {{
    {ProductFieldId::CookTemp, PROD_COOK_TEMP, 2},
    {ProductFieldId::CookTime, PROD_COOK_TIME, 2},
    {ProductFieldId::CookFlex, PROD_COOK_FLEX, 1},
    {ProductFieldId::AlertTime, PROD_ALERT_TIME, 2},
    {ProductFieldId::AlertTime2, PROD_ALERT_TIME2, 2},
    {ProductFieldId::AifEnable, PROD_AIF_ENABLE, 1},
    {ProductFieldId::HldTime, PROD_HLD_TIME, 2},
    {ProductFieldId::InstantOn, PROD_INSTANT_ON, 2},
    {ProductFieldId::FilterCount, PROD_FILTER_COUNT, 1},
}};
// The fields read and written, by row.
constexpr std::array<std::uint32_t, RECIPE_ROWS> kLoadOrder = {
    RECIPE_ROW_COOK_TIME, RECIPE_ROW_SET_POINT, RECIPE_ROW_SENSITIVITY, RECIPE_ROW_SHAKE_1, RECIPE_ROW_SHAKE_2,
    RECIPE_ROW_FILTER,    RECIPE_ROW_HOLD_TIME, RECIPE_ROW_INSTANT_ON,  RECIPE_ROW_FILTER_COUNT};

// The alerts, numbered 1..12: what each compares between the images.
struct Alert {
    // The position in this table plus one is the alert number sent, so entries must not be
    // reordered or removed. Number 0 is kept for the name.
    std::size_t offset;
    std::uint8_t width;
};
constexpr std::array<Alert, 12> kAlerts = {{
    {PROD_HLD_TIME, 2},
    {PROD_COOK_TIME, 2},
    {PROD_COOK_TEMP, 2},
    {PROD_COOK_FLEX, 1},
    {PROD_ALERT_TIME, 2},
    {PROD_ALERT_TIME2, 2},
    {PROD_GROUP, 1},
    {PROD_IMAGE_INDEX, 1},
    {PROD_VALID, 1},
    {PROD_AIF_ENABLE, 1},
    {PROD_INSTANT_ON, 2},
    {PROD_FILTER_COUNT, 1},
}};

// Width 2 is read as little-endian; any other width yields the single byte at the offset.
std::uint16_t read(const Image& image, std::size_t offset, std::uint8_t width)
{
    return width == 2 ? get_le16(&image[offset]) : image[offset];
}

// The GUI-side state of the editor, replaced as a whole by gRecipeEdit_Reset. Three images of the
// product take part: the one being edited, the one loaded and the one last stored.
struct Editor {
    // The set point in here is in degrees F whatever unit is displayed; set_up and setter convert
    // at the edges.
    Image buffer{};
    // Taken at load and left alone by a store. Changes already written by the lanes key are
    // therefore still reported by a later save.
    Image before{};
    // Copied from the buffer when the fields are stored, and compared with the loaded image by
    // send_alerts.
    Image after{};
    std::uint32_t offset = 0;  // first row shown
    bool editor_open = false;
    // The row widget the value editor was opened from, so that setter can have it redrawn with the
    // new value.
    WM_HWIN open_row = 0;
    // A one-shot request: enter() sets it after a load and the next paint consumes it.
    bool hide_up_arrow = false;
    // The text id paint puts in the title bar: the editor's own title, the name of the row being
    // edited, or the recipes title while the product selection is called.
    std::uint32_t title = kTextEditRecipe;
    // Passed to the value editor by address, so it has to outlive row_released and cannot be a
    // local there.
    ValueEditorRow request{};
    // Backs the pointer row_text returns; the next call overwrites it.
    std::array<char, 64> text{};
};
Editor g;
std::atomic<std::uint32_t> g_product{0};
std::atomic<std::uint8_t> g_shake2_entry{0};
std::atomic<std::uint8_t> g_name_changed{0};
std::atomic<std::uint8_t> g_entered_with_product{0};

std::uint32_t value(std::uint32_t row) { return read(g.buffer, kFields[row].offset, kFields[row].width); }

// Narrows the value to the field's width without a range check, so limiting is up to setter and
// clamp_row. A one-byte row given 256 would hold 0.
void store(std::uint32_t row, std::uint32_t v)
{
    const Field& f = kFields[row];
    if (f.width == 2) {
        put_le16(&g.buffer[f.offset], static_cast<std::uint16_t>(v));
    } else {
        g.buffer[f.offset] = static_cast<std::uint8_t>(v);
    }
}

bool fahrenheit() { return NVM_paramGetValue(TEMPERATURE_MODE) == kTempModeFahrenheit; }

// The cast loses nothing, since each place that sets the index to a chosen product first checks it
// against PLIB_PRODUCT_COUNT.
std::uint8_t product() { return static_cast<std::uint8_t>(g_product.load()); }

// ---- conversions and clamps --------------------------------------------------------------

std::uint32_t to_celsius(std::uint32_t f) { return f <= kFahrenheitMin ? 0 : ((f - kFahrenheitMin) * 25 + 22) / 45; }

// Rounds to the nearest degree by adding half the divisor before dividing: 100 gives 9025 / 50 =
// 180, plus 32 is 212. For 0 the other branch gives -25 / 50, which truncates to 0, so the result
// is 32.
std::uint32_t to_fahrenheit(std::uint32_t c)
{
    const auto ci = static_cast<std::int32_t>(c);
    const std::int32_t f = ci >= 1 ? (ci * 90 + 25) / 50 + 32 : (ci * 90 - 25) / 50 + 32;
    return static_cast<std::uint32_t>(std::max(f, 0));
}

// The draw functions correct the buffer before they print it.
void clamp_row(std::uint32_t row)
{
    // Read before any correction. The cook time case reads the row again after limiting it,
    // because the shake check needs the corrected time.
    const std::uint32_t cook = value(RECIPE_ROW_COOK_TIME);
    switch (row) {
    case RECIPE_ROW_SET_POINT:
        store(row, std::clamp(value(row), kFahrenheitMin, kFahrenheitMax));
        break;
    case RECIPE_ROW_COOK_TIME:
        if (cook > kCookTimeMax) store(row, kCookTimeMax);
        // A first shake at or after the end of cooking cannot happen, so both shakes are cleared
        // together. With shake 1 at 120, a cook time lowered to 120 sets both to 0, while 121
        // leaves them.
        if (value(RECIPE_ROW_SHAKE_1) >= value(RECIPE_ROW_COOK_TIME)) {
            store(RECIPE_ROW_SHAKE_1, 0);
            store(RECIPE_ROW_SHAKE_2, 0);
        }
        break;
    case RECIPE_ROW_SHAKE_1:
        if (value(row) > cook) store(row, 0);
        break;
    case RECIPE_ROW_SHAKE_2:
        // The second shake has to lie between the first shake and the end of cooking. With shake 1
        // at 60 and a cook time of 180, a value of 50 or 200 becomes 0.
        if (value(row) < value(RECIPE_ROW_SHAKE_1) || value(row) > cook) store(row, 0);
        break;
    case RECIPE_ROW_HOLD_TIME:
        if (value(row) > kHoldTimeMax) store(row, kHoldTimeMax);
        break;
    case RECIPE_ROW_INSTANT_ON:
        if (value(row) > cook) store(row, 0);
        break;
    case RECIPE_ROW_SENSITIVITY:
        if (value(row) > kLevelMax) store(row, kLevelMax);
        break;
    case RECIPE_ROW_FILTER_COUNT:
        if (value(row) > kFilterCountMax) store(row, kFilterCountMax);
        break;
    default:
        break;
    }
}

// ---- the rows ----------------------------------------------------------------------------

struct RowDef {
    std::uint16_t title;
    ValueEditorType type;
    const GUI_BITMAP* icon;
};
const std::array<RowDef, RECIPE_ROWS> kRows = {{
    {707, VALUE_EDITOR_NUMBER, &bmRecipeTemperature},
    {708, VALUE_EDITOR_TIME, &bmRecipeClock},
    {686, VALUE_EDITOR_LEVEL, &bmRecipeLevel},
    {501, VALUE_EDITOR_TIME, &bmRecipeShake},
    {502, VALUE_EDITOR_TIME, &bmRecipeShake},
    {224, VALUE_EDITOR_ON_OFF, &bmRecipeFilter},
    {439, VALUE_EDITOR_TIME, &bmRecipeHold},
    {630, VALUE_EDITOR_TIME, &bmRecipeInstantOn},
    {965, VALUE_EDITOR_NUMBER, &bmRecipeCount},
}};

// Bounds for the value editor, in the unit the user sees, so the set point's differ between
// Fahrenheit and Celsius.
struct Limits {
    std::uint32_t minimum;
    std::uint32_t maximum;
};

Limits limits(std::uint32_t row)
{
    // The shake and instant-on bounds depend on the cook time currently in the buffer, not the
    // stored one, so they follow an edit that has not been saved.
    const std::uint32_t cook = value(RECIPE_ROW_COOK_TIME);
    switch (row) {
    case RECIPE_ROW_SET_POINT:
        return fahrenheit() ? Limits{kFahrenheitMin, kFahrenheitMax} : Limits{0, kCelsiusMax};
    case RECIPE_ROW_COOK_TIME: return {0, kCookTimeMax};
    case RECIPE_ROW_SENSITIVITY: return {0, kLevelMax};
    case RECIPE_ROW_SHAKE_1: return {0, cook};
    // With shake 1 at 60 and a cook time of 180 the range is 60 to 180. Clearing the shake with 0
    // falls below that, which is why set_up raises the shake 2 flag.
    case RECIPE_ROW_SHAKE_2: return {value(RECIPE_ROW_SHAKE_1), cook};
    case RECIPE_ROW_FILTER: return {0, 1};
    case RECIPE_ROW_HOLD_TIME: return {0, kHoldTimeMax};
    case RECIPE_ROW_INSTANT_ON: return {0, cook > kInstantOnLimit ? kInstantOnLimit + 1 : cook};
    default: return {0, kFilterCountMax};
    }
}

void setter(std::uint32_t row, std::uint32_t v);
// The value editor's callback receives a value but no row. Each instance fixes its row at compile
// time and passes it on to setter.
template <std::uint32_t Row>
void setter_of(std::uint32_t v)
{
    setter(Row, v);
}
// Indexed by row, so entry n must be setter_of<n>; a swapped pair would store an edit into the
// wrong field.
constexpr std::array<void (*)(std::uint32_t), RECIPE_ROWS> kSetters = {
    setter_of<0>, setter_of<1>, setter_of<2>, setter_of<3>, setter_of<4>,
    setter_of<5>, setter_of<6>, setter_of<7>, setter_of<8>};

// Builds the request from the current buffer and puts the row's name in the title bar. It does not
// open the editor; row_released does that afterwards.
void set_up(std::uint32_t row)
{
    const Limits l = limits(row);
    // Starting from an empty request keeps members that are not assigned here from carrying over
    // from the row edited before.
    g.request = ValueEditorRow{};
    g.request.type = kRows[row].type;
    // The value must be in the same unit as the limits. In Celsius mode a stored 350 becomes (318
    // * 25 + 22) / 45 = 177.
    g.request.value = row == RECIPE_ROW_SET_POINT && !fahrenheit() ? to_celsius(value(row)) : value(row);
    g.request.minimum = l.minimum;
    g.request.maximum = l.maximum;
    g.request.setter = kSetters[row];
    g.title = kRows[row].title;
    if (row == RECIPE_ROW_SHAKE_2) gRecipeEdit_SetShake2TimeEntry();
}

void invalidate_rows();

// Takes the value in the displayed unit, stores it in the buffer and ends the edit by restoring
// the title and clearing the open flag. Nothing reaches the product record until store_fields
// runs.
void setter(std::uint32_t row, std::uint32_t v)
{
    if (row == RECIPE_ROW_SET_POINT) {
        // A set point typed in degrees C converts above the fryer's limit near
        // the row's maximum: what is stored stays within it.
        if (!fahrenheit()) v = to_fahrenheit(v);
        // A typed 191 degrees C converts to 17215 / 50 + 32 = 376, which is cut to 375. The clamp
        // also covers Fahrenheit input.
        v = std::clamp(v, kFahrenheitMin, kFahrenheitMax);
    }
    store(row, v);
    g.title = kTextEditRecipe;
    g.editor_open = false;
    if (g.open_row != 0) WM_InvalidateWindow(g.open_row);
    UI_InvalidateScreen();
}

// Pads minutes below ten with a space so the colon keeps its character position: 45 gives "  :45",
// 75 gives " 1:15" and 600 gives "10:00". Minutes are not split into hours, so 5940 reads "99:00".
const char* format_time(std::uint32_t s, char* out, std::size_t size)
{
    const std::uint32_t m = s / SECONDS_PER_MINUTE;
    const std::uint32_t sec = s % SECONDS_PER_MINUTE;
    if (s < SECONDS_PER_MINUTE) {
        std::snprintf(out, size, "  :%02u", static_cast<unsigned>(sec));
    } else if (m < 10) {
        std::snprintf(out, size, " %u:%02u", static_cast<unsigned>(m), static_cast<unsigned>(sec));
    } else {
        std::snprintf(out, size, "%u:%02u", static_cast<unsigned>(m), static_cast<unsigned>(sec));
    }
    return out;
}

// Not a pure read: clamp_row may change this row, and for the cook time also both shakes, before
// the text is made. The result points into g.text, so it has to be used or copied before the next
// call.
const char* row_text(std::uint32_t row)
{
    clamp_row(row);
    char* out = g.text.data();
    const std::size_t n = g.text.size();
    // The time needs its own buffer because the line is then composed in g.text, and snprintf must
    // not read from the buffer it writes.
    char time[16];
    const std::uint32_t v = value(row);
    const char* title = UI_GetText(kRows[row].title);
    switch (row) {
    case RECIPE_ROW_SET_POINT:
        std::snprintf(out, n, "%d%s", static_cast<int>(GUI_App_ToDisplayTemp(static_cast<std::int32_t>(v))),
                      gCommon_GetTempUnitText());
        break;
    case RECIPE_ROW_COOK_TIME:
    case RECIPE_ROW_INSTANT_ON:
        format_time(v, out, n);
        break;
    case RECIPE_ROW_SENSITIVITY:
        std::snprintf(out, n, "%s %u-9", title, static_cast<unsigned>(v));
        break;
    case RECIPE_ROW_SHAKE_1:
    case RECIPE_ROW_SHAKE_2:
    case RECIPE_ROW_HOLD_TIME:
        std::snprintf(out, n, "%s  %s  - %s", title, format_time(v, time, sizeof time), kInfinity);
        break;
    case RECIPE_ROW_FILTER:
        std::snprintf(out, n, "%s", UI_GetText(v == 1 ? kTextFilterOn : kTextFilterOff));
        break;
    default:
        std::snprintf(out, n, "%s : %u", title, static_cast<unsigned>(v));
        break;
    }
    return out;
}

// ---- the screen's records ----------------------------------------------------------------

constexpr int kNameX = 130;
constexpr int kNameY = 70;
constexpr int kNameW = 455;
constexpr int kNameH = 55;
constexpr int kArrowX = 50;
constexpr int kUpY = 125;
constexpr int kDownY = 275;
constexpr int kSideX = 650;
constexpr int kLanesY = 125;
constexpr int kSaveY = 185;
constexpr int kArrowSize = 54;
constexpr int kSideSize = 64;
constexpr int kRowX = 130;
constexpr int kRowY = 125;
constexpr int kRowW = 455;
constexpr int kRowH = 50;
constexpr int kIconBoxW = 100;
constexpr GUI_RECT kTextBox{130, 2, 402, 48};
constexpr int kDividerX = 100;
constexpr int kDividerY = 5;
constexpr int kDividerW = 7;
constexpr int kDividerH = 39;
constexpr GUI_COLOR kDividerColour = 0x808080;

// Indexes the states, runtime and hidden arrays of Widgets. The order must match kElements and the
// id list in set_up_widgets, since nothing but position links them.
enum Element : std::uint32_t { E_NAME, E_UP, E_DOWN, E_LANES, E_SAVE, E_ROW, E_COUNT = E_ROW + RECIPE_ROWS_SHOWN };

void row_cb(WM_MESSAGE* msg);

// Looks the name up by the current product index when it is called, so no copy of the name is kept
// here.
const char* name_text(std::uintptr_t, std::uintptr_t) { return gMenuProduct_GetName(g_product.load()); }

const UiTextDesc kName{kNameW, kNameH, &GUI_Font30, nullptr, name_text, 0, GUI_BLACK, GUI_TA_LEFT | GUI_TA_VCENTER};
const UiButtonDesc kUp = UI_FacedPictureButton(&bmProductScrollUp, kArrowSize, kArrowSize, 0);
const UiButtonDesc kDown = UI_FacedPictureButton(&bmProductScrollDown, kArrowSize, kArrowSize, 0);
const UiButtonDesc kLanes = UI_SwitchingButton(UI_FacedPictureButton(&bmRecipeToLanes, kSideSize, kSideSize, 0));
const UiButtonDesc kSave = UI_FacedPictureButton(&bmProductConfirm, kSideSize, kSideSize, 0);
constexpr UiPlainButtonDesc kRowDesc{0, 0, row_cb, 0, 0, kRowW, kRowH};

// Rows are stacked at 50 pixel steps from y 125, so shown row 4 starts at 325.
constexpr UiElement row_element(int k) { return UiElement{UI_ELEM_PLAIN_BUTTON, kRowX, kRowY + k * kRowH, &kRowDesc}; }
const std::array<UiElement, E_COUNT> kElements = {{
    {UI_ELEM_CALLBACK_TEXT, kNameX, kNameY, &kName},
    {UI_ELEM_BUTTON, kArrowX, kUpY, &kUp},
    {UI_ELEM_BUTTON, kArrowX, kDownY, &kDown},
    {UI_ELEM_BUTTON, kSideX, kLanesY, &kLanes},
    {UI_ELEM_BUTTON, kSideX, kSaveY, &kSave},
    row_element(0),
    row_element(1),
    row_element(2),
    row_element(3),
    row_element(4),
}};

// The mutable side of the layouts, with pointers into its own arrays. It must stay at one address
// once set_up_widgets has linked it.
struct Widgets {
    UiTextArgs name{};
    std::array<UiElementState, E_COUNT> states{};
    std::array<void*, E_COUNT> runtime{};
    std::array<std::uint32_t, E_COUNT> hidden{};
    UiScreenLayout layout{SCREEN_RECIPE_EDIT, E_COUNT, kElements.data(), nullptr, nullptr};
    // The title the product selection shows while the editor opened it: white
    // on the title bar, as every titled screen shows its title.
    UiFilledRectDesc title_bar{kTitleW, kTitleH, 0, UI_TITLE_BAR_COLOUR};
    UiTextDesc title_desc{kTitleW, kTitleH, &GUI_Font30, nullptr, nullptr, kTextRecipes, GUI_WHITE, GUI_TA_CENTER};
    std::array<UiElement, 2> header_elements{};
    std::array<void*, 2> header_runtime{};
    UiScreenLayout header{SCREEN_RECIPE_EDIT, 2, nullptr, nullptr, nullptr};
};
Widgets w;

// Links the tables once, on first use. A null layout.runtime marks them as not yet linked, which
// is what both callers test.
void set_up_widgets()
{
    constexpr std::array<int, E_COUNT> ids = {0,
                                              RECIPE_SCROLL_UP_ID,
                                              RECIPE_SCROLL_DOWN_ID,
                                              RECIPE_LANES_ID,
                                              RECIPE_SAVE_ID,
                                              RECIPE_ROW_FIRST_ID,
                                              RECIPE_ROW_FIRST_ID + 1,
                                              RECIPE_ROW_FIRST_ID + 2,
                                              RECIPE_ROW_FIRST_ID + 3,
                                              RECIPE_ROW_FIRST_ID + 4};
    for (std::uint32_t e = 0; e < E_COUNT; ++e) {
        UiElementState& s = w.states[e];
        s.source = SCREEN_RECIPE_EDIT;
        // The lanes key alone gets a target screen; the save key switches from code after its work
        // is done.
        s.target = e == E_LANES ? SCREEN_LANE_ASSIGNMENT : SCREEN_NONE;
        s.id = static_cast<std::uint32_t>(ids[e]);
        // The runtime pointer's type depends on the element kind: the name takes text arguments,
        // the buttons and rows take an element state.
        w.runtime[e] = e == E_NAME ? static_cast<void*>(&w.name) : static_cast<void*>(&s);
    }
    w.layout.runtime = w.runtime.data();
    w.layout.hidden = w.hidden.data();
    w.header_elements[0] = UiElement{UI_ELEM_FILLED_RECT, 0, UI_TITLE_BAR_TOP, &w.title_bar};
    w.header_elements[1] = UiElement{UI_ELEM_STATIC_TEXT, 0, UI_TITLE_BAR_TOP, &w.title_desc};
    w.header.elements = w.header_elements.data();
    w.header.runtime = w.header_runtime.data();
}

// Returns the position on the screen, 0 to 4, or -1 for any other widget id. The caller adds the
// scroll offset to get the recipe row.
std::int32_t shown_row_of_id(int id)
{
    const int k = id - RECIPE_ROW_FIRST_ID;
    return k >= 0 && k < static_cast<int>(RECIPE_ROWS_SHOWN) ? k : -1;
}

void invalidate_rows()
{
    for (std::uint32_t k = 0; k < RECIPE_ROWS_SHOWN; ++k) {
        const WM_HWIN h = w.states[E_ROW + k].widget;
        if (h != 0) WM_InvalidateWindow(h);
    }
}

void show_arrows()
{
    w.hidden[E_UP] = g.offset == 0 ? 1 : 0;
    // Hidden once the last row is in view: with nine rows and five shown, offset 4 gives 9 > 8.
    // Hiding is just marked here; paint deletes the widget.
    w.hidden[E_DOWN] = g.offset + RECIPE_ROWS_SHOWN > RECIPE_ROWS - 1 ? 1 : 0;
    UI_InvalidateScreen();
}

// The five row widgets stay in place and the offset alone moves. Each row works out its content
// from that offset when painted, so they all need redrawing.
void scroll(bool down)
{
    // The open editor belongs to a row widget, which would show a different row after a scroll.
    if (g.editor_open) return;
    if (down) {
        if (g.offset + RECIPE_ROWS_SHOWN > RECIPE_ROWS - 1) return;
        ++g.offset;
    } else {
        if (g.offset == 0) return;
        --g.offset;
    }
    invalidate_rows();
    show_arrows();
}

// Replaces the button's painting and leaves other messages to the stock button callback, so
// pressing and releasing still work as usual.
void row_cb(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    if (msg->MsgId != WM_PAINT) {
        BUTTON_Callback(msg);
        return;
    }
    const std::int32_t k = shown_row_of_id(WM_GetId(msg->hWin));
    if (k < 0) return;
    const std::uint32_t row = g.offset + static_cast<std::uint32_t>(k);
    if (row >= RECIPE_ROWS) return;
    const UiSavedDrawState saved;
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    GUI_SetFont(&GUI_Font32);
    const GUI_BITMAP* icon = kRows[row].icon;
    // Centres the icon in the 100 by 50 box left of the divider: one 40 pixels wide starts at x
    // 30.
    GUI_DrawBitmap(icon, (kIconBoxW - icon->XSize) / 2, (kRowH - icon->YSize) / 2);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(GUI_BLACK);
    GUI_RECT box = kTextBox;
    GUI_DispStringInRect(row_text(row), &box, GUI_TA_LEFT | GUI_TA_VCENTER);
    GUI_SetColor(kDividerColour);
    // GUI_FillRect includes its end coordinates, hence the -1: the divider covers x 100 to 106 and
    // y 5 to 43.
    GUI_FillRect(kDividerX, kDividerY, kDividerX + kDividerW - 1, kDividerY + kDividerH - 1);
    GUI_SetColor(GUI_BLACK);
    GUI_FillRect(0, 0, kRowW, 2);
}

void row_released(std::uint32_t k)
{
    if (g.editor_open) return;
    const std::uint32_t row = g.offset + k;
    if (row >= RECIPE_ROWS) return;
    // Set before the screen is invalidated, so the next paint redraws the value editor too. It
    // also blocks scrolling, saving, the lanes key and other rows until setter or leave clears it.
    g.editor_open = true;
    g.open_row = w.states[E_ROW + k].widget;
    set_up(row);
    UI_ValueEditorOpen(UI_GetScreenWindow(), &g.request);
    UI_InvalidateScreen();
}

void paint(WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    gCommon_DrawTitledLayout(window, g.title, 0);
    if (g.hide_up_arrow) {
        g.hide_up_arrow = false;
        w.hidden[E_UP] = 1;
    }
    UI_DrawLayout(window, &w.layout, w.runtime.data());
    // A hidden element keeps a widget made before: it must not stay visible.
    for (std::uint32_t e = 0; e < E_COUNT; ++e) {
        if (w.states[e].widget != 0 && w.hidden[e] == 1) UI_DeleteWidget(&w.states[e].widget);
    }
    // Comes last, because the background and layout have just been drawn over the same window.
    if (g.editor_open) UI_ValueEditorRedraw();
}

// Three ways in. After the editor's own load it marks the product as chosen and paints. From the
// lane assignment it paints the buffer as it was left, without loading again. From elsewhere it
// goes to the product selection without painting.
void enter(const UiEvent* event)
{
    gCommon_StartInactivityTimer();
    g.offset = 0;
    w.hidden.fill(0);
    show_arrows();
    if (event->source == kFromOwnLoad) {
        g_entered_with_product.store(1);
        g.hide_up_arrow = true;
    } else if (event->source != SCREEN_LANE_ASSIGNMENT) {
        g_entered_with_product.store(0);
        g.title = kTextRecipes;
        // The product selection gets this title through gRecipeEdit_GetHeaderLayout, so it is set
        // before the switch.
        w.title_desc.text_id = kTextRecipes;
        UI_SwitchScreenFrom(SCREEN_RECIPE_EDIT, SCREEN_PRODUCT_SELECTION);
        return;
    }
    WM_SelectWindow(event->window);
    paint(event->window);
}

// Back from the product selection: the lowest product it selected, if any.
void enter_with_product(std::size_t size, const UiEvent* event)
{
    gCommon_StartInactivityTimer();
    g.title = kTextEditRecipe;
    // With a short payload or no valid selection the former product index stays, and that product
    // is loaded again.
    if (UI_EventPayloadSize(size) >= PRODUCT_MASK_SIZE) {
        const std::uint32_t p = gMenuProduct_FirstSelected(UI_EventPayload(event));
        if (p < PLIB_PRODUCT_COUNT) g_product.store(p);
    }
    g_entered_with_product.store(0);
    // The buffer must be filled before the switch, since the entry that follows paints straight
    // from it.
    gRecipeEdit_LoadProduct();
    UI_SwitchScreenFrom(kFromOwnLoad, SCREEN_RECIPE_EDIT);
}

// Writes the nine row fields without comparing them first, then keeps the copy that send_alerts
// compares. The lanes key uses it alone, without refreshing lanes or sending alerts.
void store_fields()
{
    for (std::uint32_t row : kLoadOrder) {
        const Field& f = kFields[row];
        NVM_productFieldSet(static_cast<std::uint8_t>(f.id), product(), &g.buffer[f.offset], f.width);
    }
    g.after = g.buffer;
}

// The lanes holding the product get it again: on a full vat the first
// place only; on a split vat every place, the place after a re-assigned one
// skipped (its basket was set with it).
void reassign_lanes()
{
    const std::uint32_t config = NVM_paramGetValue(BASKET_CONFIG);
    constexpr std::array<std::uint32_t, 4> kCounts = {1, 2, 3, 3};
    // Configurations 0 to 3 use 1, 2, 3 and 3 places; a larger number checks all LANE_PLACES.
    const std::uint32_t count = config < kCounts.size() ? kCounts[config] : LANE_PLACES;
    const bool split = NVM_paramGetValue(VAT_LIB_SIZE) == kSplitVat;
    const auto p = static_cast<std::int32_t>(g_product.load());
    for (std::uint32_t place = 0; place < count; ++place) {
        if (gCook_GetLaneProduct(place) != p) continue;
        gCook_AssignProductToLane(place, p, LANE_ASSIGN_FROM_PARAMETERS);
        if (!split) return;
        // Together with the loop's own step this skips one place: after a match at place 0, place
        // 2 is looked at next.
        ++place;
    }
}

void send_alerts()
{
    // The exchange reads and clears the flag in one step, so a name change set meanwhile is either
    // sent now or kept for the next save.
    if (g_name_changed.exchange(0) != 0) CAN_Send_Recipe_Change_Alert(product(), kNameAlert, 0, 0);
    for (std::size_t a = 0; a < kAlerts.size(); ++a) {
        const std::uint16_t old_value = read(g.before, kAlerts[a].offset, kAlerts[a].width);
        const std::uint16_t new_value = read(g.after, kAlerts[a].offset, kAlerts[a].width);
        // A cook time changed from 180 to 200 sends alert 2 with both values; equal fields send
        // nothing.
        if (old_value != new_value)
            CAN_Send_Recipe_Change_Alert(product(), static_cast<std::uint8_t>(a + 1), old_value, new_value);
    }
}

// Edits left in the buffer are not stored here. The value editor is closed as well, so it does not
// outlast the screen it was opened over.
void leave(const UiEvent* event)
{
    gCommon_StopInactivityTimer();
    UI_DeleteLayout(event->window, &w.layout, w.runtime.data());
    g.editor_open = false;
    UI_ValueEditorClose();
}

// The exit is the editor's own (leave).
constexpr UiOwnLayoutScreen kScreen{&w.layout, w.runtime.data(), paint, UI_OWN_SCREEN_REPAINTS};

}  // namespace

int gEvRecipeEditScreenHandler(std::size_t size, const UiEvent* event)
{
    if (event == nullptr) return -1;
    // The tables have to be linked before any event is handled, because painting and the shared
    // handler go through w.layout.
    if (w.layout.runtime == nullptr) set_up_widgets();
    switch (event->code) {
    case UI_EVT_ENTER:
        enter(event);
        return 0;
    case UI_EVT_SWITCH_WITH_DATA:
        enter_with_product(size, event);
        return 0;
    case UI_EVT_PRESSED:
        // A row's keys answer on their release alone.
        if (shown_row_of_id(UI_EventWidgetId(event)) >= 0) return 0;
        break;
    case UI_EVT_RELEASED: {
        gCommon_RestartInactivityTimer();
        AUDIO_keyBeep(AUDIO_getAO(), 1);
        const int id = UI_EventWidgetId(event);
        if (const std::int32_t k = shown_row_of_id(id); k >= 0) {
            row_released(static_cast<std::uint32_t>(k));
            return 0;
        }
        switch (id) {
        case RECIPE_SCROLL_UP_ID:
            scroll(false);
            break;
        case RECIPE_SCROLL_DOWN_ID:
            scroll(true);
            break;
        case RECIPE_LANES_ID:
            // Leaving or saving under an open value editor would store the row without the number
            // being typed, so both keys are ignored until it closes.
            if (g.editor_open) return 0;
            // Stored first; the break then lets the shared screen handler process the key, whose
            // target is the lane assignment.
            store_fields();
            break;
        case RECIPE_SAVE_ID:
            if (g.editor_open) return 0;
            gRecipeEdit_SaveProduct();
            g_entered_with_product.store(0);
            // Returns without the shared handler, as the switch has already been requested here.
            UI_SwitchScreenFrom(SCREEN_RECIPE_EDIT, SCREEN_RECIPE_ICON);
            return 0;
        default:
            break;
        }
        break;
    }
    case UI_EVT_EXIT:
        leave(event);
        return 0;
    default:
        break;
    }
    return UI_OwnLayoutScreenEvent(kScreen, event);
}

std::uint32_t gRecipeEdit_GetProductIndex() { return g_product.load(); }

// Changes the index alone. The buffer keeps the former product's fields until
// gRecipeEdit_LoadProduct runs, and a save before that would write them into the newly chosen
// product.
void gRecipeEdit_SetProductIndex(std::uint32_t p)
{
    if (p < PLIB_PRODUCT_COUNT) g_product.store(p);
}

std::uint8_t gRecipeEdit_IsPopupOpen() { return g.editor_open ? 1 : 0; }

// The order matters: the fields are stored before the lanes take the product from its parameters,
// and send_alerts needs the image that store_fields copies.
void gRecipeEdit_SaveProduct()
{
    store_fields();
    reassign_lanes();
    send_alerts();
}

std::uint8_t gRecipeEdit_IsShake2TimeEntry() { return g_shake2_entry.load(); }
void gRecipeEdit_SetShake2TimeEntry() { g_shake2_entry.store(1); }
void gRecipeEdit_ClearShake2TimeEntry() { g_shake2_entry.store(0); }

void gRecipeEdit_SetNameChanged(std::uint8_t changed) { g_name_changed.store(changed != 0 ? 1 : 0); }
std::uint8_t gRecipeEdit_IsNameChanged() { return g_name_changed.load(); }
std::uint8_t gRecipeEdit_IsEnteredWithProduct() { return g_entered_with_product.load(); }

const UiScreenLayout* gRecipeEdit_GetHeaderLayout()
{
    if (w.layout.runtime == nullptr) set_up_widgets();
    return &w.header;
}

void gRecipeEdit_LoadProduct()
{
    // Clears what the former product left, so bytes no row covers do not carry over.
    g.buffer.fill(0);
    for (std::uint32_t row : kLoadOrder) {
        const Field& f = kFields[row];
        NVM_productFieldGet(static_cast<std::uint8_t>(f.id), product(), &g.buffer[f.offset], f.width);
    }
    // The reference for the change alerts, so a load also discards the record of earlier unsaved
    // edits.
    g.before = g.buffer;
}

std::uint32_t gRecipeEdit_RowValue(std::uint32_t row) { return row < RECIPE_ROWS ? value(row) : 0; }

// For a row out of range the previous request is returned unchanged.
const ValueEditorRow& gRecipeEdit_SetUpRow(std::uint32_t row)
{
    if (row < RECIPE_ROWS) set_up(row);
    return g.request;
}

void gRecipeEdit_SetRow(std::uint32_t row, std::uint32_t v)
{
    if (row < RECIPE_ROWS) setter(row, v);
}

const char* gRecipeEdit_RowText(std::uint32_t row) { return row < RECIPE_ROWS ? row_text(row) : ""; }

const char* gRecipeEdit_FormatTime(std::uint32_t seconds, char* out, std::size_t size)
{
    return format_time(seconds, out, size);
}

std::uint32_t gRecipeEdit_GetScrollOffset() { return g.offset; }
std::uint32_t gRecipeEdit_GetTitle() { return g.title; }

// Forgets the widget handles without deleting the widgets. The linked tables in w stay as they
// are, so set_up_widgets does not run again.
void gRecipeEdit_Reset()
{
    g = Editor{};
    for (UiElementState& s : w.states) s.widget = 0;
    w.hidden.fill(0);
    w.title_desc.text_id = kTextRecipes;
    g_product.store(0);
    g_shake2_entry.store(0);
    g_name_changed.store(0);
    g_entered_with_product.store(0);
}
