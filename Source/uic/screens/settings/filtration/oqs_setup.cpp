/*
 * Drives the oil-quality settings screens from the events their handlers receive. The two lists
 * pass events to a MenuList, the other screens to gSetting_ScreenEvent with a SettingScreen
 * record. The value screens share the text buffers: a loader fills them from the parameters, the
 * keypad's setters overwrite them, the boxes paint them, and save() parses them back into numbers.
 * A choice or save stores its parameters first and then sends the CAN settings message, which
 * takes no argument and so depends on that order.
 */
#include "screens/settings/filtration/oqs_setup.h"

#include "can/can_send.h"
#include "can/oqs_messages.h"
#include "control/clock/clock_ao.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/rtc.h"
#include "screens/settings/widgets/menu_list.h"
#include "screens/settings/filtration/oqs_oil_type.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/button_pair.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::uint8_t kInstalled = 1;

// OQS_ENABLE values.
constexpr std::uint8_t kNoOqs = 0;
constexpr std::uint8_t kFryerOqs = 1;
constexpr std::uint8_t kVirtualOqs = 2;
constexpr std::uint8_t kPredictiveOqs = 3;
// One past the highest valid source, so it equals no row's value: nothing has been loaded or
// chosen yet.
constexpr std::uint8_t kNoType = 4;
// Equal to neither button's value (1 and 0), so colour_display() marks neither while it stands.
constexpr std::uint8_t kNoDisplay = 2;

constexpr std::uint16_t kTitleSetup = 733;
constexpr std::uint16_t kTitleType = 735;
constexpr std::uint16_t kTitleDisplay = 737;
constexpr std::uint8_t kSettingType = 135;
constexpr std::uint8_t kSettingDisplay = 137;
constexpr std::uint32_t kPopupTypeRestart = 29;
constexpr std::uint32_t kPopupDisplayRestart = 31;
// Four rows a page, closer than the three of the other lists.
constexpr int kSetupPitch = 64;

// ---- OQS SETUP ------------------------------------------------------------------------------

constexpr std::array<MenuRow, 7> kSetupRows = {{
    {0, 735, OQS_ROW_TYPE_ID, SCREEN_OQS_TYPE},
    {0, 736, OQS_ROW_OIL_TYPE_ID, SCREEN_OQS_OIL_TYPE},
    {0, 737, OQS_ROW_DISPLAY_TYPE_ID, SCREEN_OQS_DISPLAY_TYPE},
    {0, 739, OQS_ROW_DISCARD_NOW_ID, SCREEN_OQS_DISCARD_NOW},
    {1, 741, OQS_ROW_DISCARD_SOON_ID, SCREEN_OQS_DISCARD_SOON},
    {1, 743, OQS_ROW_DISPOSE_DELAY_ID, SCREEN_OQS_DISPOSE_DELAY},
    {1, 1138, OQS_ROW_ADVANCE_NOTICE_ID, SCREEN_ADVANCE_OIL_NOTICE},
}};
// The first field of a row is its page: four rows sit on page 0 and three on page 1, the two pages
// setup_turned() switches between.
MenuList g_setup(SCREEN_OQS_SETUP, kSetupRows, OQS_SETUP_DOWN_ID, OQS_SETUP_UP_ID, kSetupPitch);

// The loader each row's screen needs before it opens.
void setup_left(int row)
{
    switch (row) {
    case OQS_ROW_TYPE_ID: gOqsType_LoadSelection(); break;
    case OQS_ROW_OIL_TYPE_ID: gOqsOilType_Init(); break;
    case OQS_ROW_DISPLAY_TYPE_ID: gOqsDisplayType_LoadSelection(); break;
    case OQS_ROW_DISCARD_NOW_ID: gOqsDiscardNow_LoadText(); break;
    case OQS_ROW_DISCARD_SOON_ID: gOqsDiscardSoon_LoadText(); break;
    case OQS_ROW_DISPOSE_DELAY_ID: gOqsDisposeDelay_LoadText(); break;
    case OQS_ROW_ADVANCE_NOTICE_ID: gAdvanceOilNotice_LoadText(); break;
    default: break;
    }
}

void setup_turned(int arrow)
{
    // The down arrow shows page 2; any other release page 1.
    g_setup.set_page(arrow == OQS_SETUP_DOWN_ID ? 1 : 0);
}

// ---- OQS TYPE ---------------------------------------------------------------------------------

struct TypeRow {
    int id;
    std::uint8_t value;
};
// Pairs each widget id with the OQS_ENABLE value it stands for. The rows are not in numeric order
// (0, 1, 3, 2), so a value must be looked up here and not taken from the row's position.
constexpr std::array<TypeRow, 4> kTypeValues = {{
    {OQS_TYPE_NONE_ID, kNoOqs},
    {OQS_TYPE_FRYER_ID, kFryerOqs},
    {OQS_TYPE_PREDICTIVE_ID, kPredictiveOqs},
    {OQS_TYPE_VIRTUAL_ID, kVirtualOqs},
}};
constexpr std::array<MenuRow, 4> kTypeRows = {{
    {0, 1135, OQS_TYPE_NONE_ID, SCREEN_OQS_TYPE},
    {0, 1136, OQS_TYPE_FRYER_ID, SCREEN_OQS_TYPE},
    {0, 1137, OQS_TYPE_PREDICTIVE_ID, SCREEN_OQS_TYPE},
    {0, 1134, OQS_TYPE_VIRTUAL_ID, SCREEN_OQS_TYPE},
}};
MenuList g_type(SCREEN_OQS_TYPE, kTypeRows, MENU_DOWN_ID, MENU_UP_ID, kSetupPitch);
std::uint8_t g_type_selected = kNoType;
// Set by type_left() and consumed by gEvOqsTypeHandler() on the next enter or paint event, so the
// restart popup appears once for a choice.
bool g_type_popup_due = false;

// Visits all four rows, so the old mark is cleared in the same pass that sets the new one: value 3
// selects the PREDICTIVE row and deselects the other three.
void select_type(std::uint8_t value)
{
    g_type_selected = value;
    for (const TypeRow& r : kTypeValues) g_type.set_selected(r.id, r.value == value);
}

// An id that belongs to none of the four rows changes nothing. The popup is only requested here;
// the handler shows it once the list has dealt with an enter or paint event.
void type_left(int row)
{
    for (const TypeRow& r : kTypeValues) {
        if (r.id != row) continue;
        select_type(r.value);
        gSetting_Store8(OQS_ENABLE, r.value, kSettingType);
        CAN_Send_OQS_Settings_Cmd();
        g_type_popup_due = true;
    }
}

// ---- DISPLAY TYPE -------------------------------------------------------------------------------

constexpr std::uint8_t kDisplayNumber = 1;
constexpr std::uint8_t kDisplayText = 0;
constexpr int kChoiceWidth = 260;
constexpr int kChoiceHeight = 110;
std::uint8_t g_display = kNoDisplay;
void display_choice(std::uint32_t value, std::uintptr_t, std::uint32_t);
// The fourth field of each record carries the value to store, not a screen to go to: it arrives as
// the first argument of display_choice(), and colour_display() compares it with the current
// choice.
ButtonPair g_display_pair{SCREEN_OQS_DISPLAY_TYPE,
                          {{{0, display_choice, SCREEN_OQS_DISPLAY_TYPE, kDisplayNumber, 0, OQS_DISPLAY_NUMBER_ID},
                            {0, display_choice, SCREEN_OQS_DISPLAY_TYPE, kDisplayText, 0, OQS_DISPLAY_TEXT_ID}}},
                          {{{120, 150}, {420, 150}}}};

// Builds both faces anew before marking, so no mark from an earlier choice survives. The faces
// must keep the order of the records, number first and text second, because the loop pairs them by
// index.
void colour_display()
{
    g_display_pair.face[0] = gSetting_ChoiceButton(790, kChoiceWidth, kChoiceHeight, &GUI_Font30);
    g_display_pair.face[1] = gSetting_ChoiceButton(789, kChoiceWidth, kChoiceHeight, &GUI_Font30);
    for (std::size_t i = 0; i < g_display_pair.face.size(); ++i)
        gSetting_MarkChoice(g_display_pair.face[i], g_display == g_display_pair.record[i].target);
}

// The choice is recoloured in memory first, and the invalidation is what gets it repainted.
void display_choice(std::uint32_t value, std::uintptr_t, std::uint32_t)
{
    g_display = static_cast<std::uint8_t>(value);
    colour_display();
    UI_InvalidateScreen();
    // An 8-bit parameter: the store takes it only with the 8-bit setter.
    gSetting_Store8(OQS_DISPLAY_TYPE, value, kSettingDisplay);
    CAN_Send_OQS_Settings_Cmd();
    UI_ShowPopup(SCREEN_OQS_DISPLAY_TYPE, kPopupDisplayRestart);
}

// ---- the value screens -------------------------------------------------------------------------

constexpr std::size_t kTextSize = 12;
using ValueText = std::array<char, kTextSize>;
ValueText g_discard_now{};
ValueText g_discard_soon{};
ValueText g_dispose_hours{};
ValueText g_dispose_minutes{};
ValueText g_advance_notice{};

// The buffer fits any 32-bit value: 4294967295 takes ten characters and the terminating NUL,
// eleven of the twelve bytes.
void set_text(ValueText& text, std::uint32_t value)
{
    std::snprintf(text.data(), text.size(), "%u", static_cast<unsigned>(value));
}

std::uint32_t value_of(const ValueText& text) { return UI_DecimalTextToInt(text.data()); }

// A value box: a frame with its text that opens the keypad for its purpose.
struct ValueBox {
    int id;
    // Handed to gSetting_OpenKeypad() to tell it which value is being typed; the hours and minutes
    // boxes share a screen and differ only by this and their text.
    std::int8_t purpose;
    ScreenId screen;
    // Points at the live buffer, not at a copy, so a value set by the keypad shows at the box's
    // next paint.
    ValueText* text;
};
constexpr std::array<ValueBox, 5> kBoxes = {{
    {OQS_DISCARD_NOW_BOX_ID, 46, SCREEN_OQS_DISCARD_NOW, &g_discard_now},
    {OQS_DISCARD_SOON_BOX_ID, 47, SCREEN_OQS_DISCARD_SOON, &g_discard_soon},
    {OQS_DISPOSE_HOURS_BOX_ID, 48, SCREEN_OQS_DISPOSE_DELAY, &g_dispose_hours},
    {OQS_DISPOSE_MINUTES_BOX_ID, 49, SCREEN_OQS_DISPOSE_DELAY, &g_dispose_minutes},
    {OQS_ADVANCE_NOTICE_BOX_ID, 77, SCREEN_ADVANCE_OIL_NOTICE, &g_advance_notice},
}};

// All five boxes share one callback, so the widget id is what tells them apart. For an id not in
// the table the result is null: the box then paints an empty frame and a touch opens nothing.
const ValueBox* box_of(WM_HWIN w)
{
    const int id = WM_GetId(w);
    for (const ValueBox& b : kBoxes)
        if (b.id == id) return &b;
    return nullptr;
}

constexpr std::int16_t kBoxWidth = 160;
constexpr std::int16_t kBoxHeight = 80;

// The box has no pressed look.
void box_callback(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    const ValueBox* box = box_of(msg->hWin);
    if (msg->MsgId == WM_PAINT) {
        gSetting_DrawValueFrame(0, 0, kBoxWidth - 1, kBoxHeight - 1, box != nullptr ? box->text->data() : "",
                                &GUI_Font40);
        return;
    }
    // emWin sends WM_TOUCH with a null pointer when the finger slides out of the window. That case
    // falls through to the default procedure, so dragging off a box does not open the keypad.
    if (msg->MsgId == WM_TOUCH && msg->Data.p != nullptr) {
        const auto* state = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        // Acts on the release only; the press is swallowed by the return below.
        if (state->Pressed == 0 && box != nullptr) {
            gCommon_RestartInactivityTimer();
            gSetting_OpenKeypad(box->purpose, box->screen);
        }
        return;
    }
    WM_DefaultProc(msg);
}

constexpr UiPlainButtonDesc kBoxDesc{0, 0, box_callback, 0, 0, kBoxWidth, kBoxHeight};

// Declared ahead because the layouts below store its address in their save buttons.
void save(std::uint32_t, std::uintptr_t, std::uint32_t);

const UiButtonDesc kSave = gSetting_PictureButton(&bmSettingSave, true);

struct ValueScreen {
    ScreenId screen;
    std::uint16_t title;
    std::uint16_t unit;
    std::uint32_t popup;
};

// The screens of one value box, and the dispose delay's two.
constexpr int kBoxY = 160;
// With a width of 160 the single box covers 320 to 479, centred on x = 400. The pair covers 200 to
// 359 and 440 to 599, which is symmetrical about the same centre.
constexpr int kOneBoxX = 320;
constexpr int kHoursX = 200;
constexpr int kMinutesX = 440;

// Bundles N value boxes and a save button, the last element at index N. The layout points into
// this object's own arrays, and runtime into states, so an instance must stay where it was
// constructed: a copy would still refer to the arrays of its source.
template <std::size_t N>
struct ValueLayout {
    std::array<UiElementState, N + 1> states{};
    std::array<UiElement, N + 1> elements{};
    std::array<void*, N + 1> runtime{};
    UiScreenLayout layout{};
    ValueLayout(ScreenId screen, std::array<int, N> ids, std::array<int, N> xs, int save_id)
    {
        for (std::size_t i = 0; i < N; ++i) {
            // No click function here: the box reacts through box_callback, which finds its entry
            // by the id given in the last field.
            states[i] = UiElementState{0, nullptr, screen, screen, 0, static_cast<std::uint32_t>(ids[i])};
            elements[i] = UiElement{UI_ELEM_PLAIN_BUTTON, xs[i], kBoxY, &kBoxDesc};
            runtime[i] = &states[i];
        }
        // The screen doubles as the target value, which save() gets as its first argument and uses
        // to choose what to store.
        states[N] = UiElementState{0, save, screen, screen, 0, static_cast<std::uint32_t>(save_id)};
        elements[N] = UiElement{UI_ELEM_BUTTON, SETTING_SAVE_X, SETTING_SAVE_Y, &kSave};
        runtime[N] = &states[N];
        layout = UiScreenLayout{screen, N + 1, elements.data(), runtime.data(), nullptr};
    }
    // Clears only the widget handles. Ids, targets and the save function are set once in the
    // constructor and have to survive.
    void forget()
    {
        for (UiElementState& s : states) s.widget = 0;
    }
};

ValueLayout<1> g_now_layout(SCREEN_OQS_DISCARD_NOW, {OQS_DISCARD_NOW_BOX_ID}, {kOneBoxX}, OQS_DISCARD_NOW_SAVE_ID);
ValueLayout<1> g_soon_layout(SCREEN_OQS_DISCARD_SOON, {OQS_DISCARD_SOON_BOX_ID}, {kOneBoxX}, OQS_DISCARD_SOON_SAVE_ID);
ValueLayout<2> g_delay_layout(SCREEN_OQS_DISPOSE_DELAY, {OQS_DISPOSE_HOURS_BOX_ID, OQS_DISPOSE_MINUTES_BOX_ID},
                              {kHoursX, kMinutesX}, OQS_DISPOSE_SAVE_ID);
ValueLayout<1> g_notice_layout(SCREEN_ADVANCE_OIL_NOTICE, {OQS_ADVANCE_NOTICE_BOX_ID}, {kOneBoxX},
                               OQS_ADVANCE_NOTICE_SAVE_ID);

// The rectangle is as wide as a box, so the centred text lines up under it: for the single box it
// spans x 320 to 479 and starts at y = 160 + 80 + 10 = 250.
void draw_label(std::uint16_t text_id, int x, int y)
{
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font26);
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT r{x, y, x + kBoxWidth - 1, y + 40};
    GUI_DispStringInRect(UI_GetText(text_id), &r, GUI_TA_CENTER);
}

void draw_tpm_unit(WM_HWIN) { draw_label(793, kOneBoxX, kBoxY + kBoxHeight + 10); }
void draw_days_unit(WM_HWIN) { draw_label(99, kOneBoxX, kBoxY + kBoxHeight + 10); }
void draw_delay_units(WM_HWIN)
{
    draw_label(275, kHoursX, kBoxY + kBoxHeight + 10);
    draw_label(1084, kMinutesX, kBoxY + kBoxHeight + 10);
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font40);
    GUI_SetTextMode(GUI_TM_TRANS);
    // Centres the colon in the gap between the boxes: (200 + 160 + 440) / 2 is 400, less 5 for
    // part of the character's own width, giving 395.
    GUI_DispStringAt(":", (kHoursX + kBoxWidth + kMinutesX) / 2 - 5, kBoxY + 15);
}

constexpr std::uint8_t kSettingDiscardNow = 138;
constexpr std::uint8_t kSettingDiscardSoon = 139;
constexpr std::uint8_t kSettingDelayHours = 140;
constexpr std::uint8_t kSettingDelayMinutes = 141;
constexpr std::uint8_t kSettingAdvanceNotice = 142;

// Serves the save button of all four value screens. An unknown screen returns before the send, so
// the message and the pending flag follow only a real store.
void save(std::uint32_t screen, std::uintptr_t, std::uint32_t)
{
    switch (screen) {
    case SCREEN_OQS_DISCARD_NOW:
        UI_ShowPopup(screen, 32);
        gSetting_Store8(OQS_DISCARD_NOW, value_of(g_discard_now), kSettingDiscardNow);
        break;
    case SCREEN_OQS_DISCARD_SOON:
        UI_ShowPopup(screen, 33);
        gSetting_Store8(OQS_DISCARD_SOON, value_of(g_discard_soon), kSettingDiscardSoon);
        break;
    case SCREEN_OQS_DISPOSE_DELAY: {
        std::uint32_t hours = value_of(g_dispose_hours);
        std::uint32_t minutes = value_of(g_dispose_minutes);
        // A delay of 0:00 means no delay and is stored as 255 in both parameters. A zero in just
        // one of them is kept, so 0 hours 30 minutes is stored as 0 and 30.
        // gOqsDisposeDelay_LoadText() reverses this.
        if (hours == 0 && minutes == 0) hours = minutes = OQS_NO_DISPOSE_DELAY;
        UI_ShowPopup(screen, 34);
        gSetting_Store8(OQS_DISPOSE_DELAY_TIME_HRS, hours, kSettingDelayHours);
        gSetting_Store8(OQS_DISPOSE_DELAY_TIME_MIN, minutes, kSettingDelayMinutes);
        break;
    }
    case SCREEN_ADVANCE_OIL_NOTICE:
        UI_ShowPopup(screen, 59);
        gSetting_Store8(OQS_ADVANCE_OIL_NOTICE, value_of(g_advance_notice), kSettingAdvanceNotice);
        break;
    default:
        return;
    }
    CAN_Send_OQS_Settings_Cmd();
    NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
}

void load_text(ValueText& text, ParamId id) { set_text(text, NVM_paramGetValue(id)); }

}  // namespace

void gOqsSetup_StoreSensorInstalledDate()
{
    // The date goes in before the flag, so the flag is not raised ahead of the record it
    // announces.
    NVM_paramSetStamp(OQS_SENSOR_INSTALLED_DATE, RTC_now());
    // Despite its name this parameter receives a flag here, not a count of days.
    NVM_paramSetValue(OQS_SENSOR_DAYS, kInstalled);
}

// The OQS TYPE row is not touched, so a source can still be picked when there is none. Source 0
// closes the other six rows, source 1 only ADVANCE NOTICE, and 2 or 3 none, apart from the OIL
// TYPE check at the end.
void gOqsSetup_UpdateRows()
{
    const std::uint32_t type = NVM_paramGetValue(OQS_ENABLE);
    const bool none = type == kNoOqs;
    for (int id : {OQS_ROW_OIL_TYPE_ID, OQS_ROW_DISPLAY_TYPE_ID, OQS_ROW_DISCARD_NOW_ID, OQS_ROW_DISCARD_SOON_ID,
                   OQS_ROW_DISPOSE_DELAY_ID})
        g_setup.set_disabled(id, none);
    g_setup.set_disabled(OQS_ROW_ADVANCE_NOTICE_ID, type != kVirtualOqs && type != kPredictiveOqs);
    // Has to follow the loop, which would otherwise enable the row again. It only ever disables:
    // with a source set but the list incomplete, OIL TYPE stays closed.
    if (CAN_OQSOilTypeListReady() == 0) g_setup.set_disabled(OQS_ROW_OIL_TYPE_ID, true);
}

bool gOqsSetup_IsRowDisabled(int row_id) { return g_setup.is_disabled(row_id); }
std::size_t gOqsSetup_Page() { return g_setup.page(); }

int gEvOqsSetupHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    // The row states are refreshed before the list handles the release, so a touch is judged by
    // the current state, for example when the oil-type list became complete while this screen was
    // open.
    if (event->code == UI_EVT_RELEASED) gOqsSetup_UpdateRows();
    if (event->code == UI_EVT_ROW_SELECTED) {
        const auto* row = UI_EventArgAs<const UiRowSelection>(*event);
        // The event's value is the screen to open. An event without a row is consumed without
        // switching.
        if (row != nullptr) UI_SwitchScreen(row->value);
        return 0;
    }
    static constexpr MenuHooks hooks{.enter = gOqsSetup_UpdateRows, .left = setup_left, .turned = setup_turned};
    return g_setup.handle(event, kTitleSetup, hooks);
}

void gOqsType_LoadSelection()
{
    const std::uint32_t stored = NVM_paramGetValue(OQS_ENABLE);
    // A stored value above 3 is ignored and the previous selection stays.
    if (stored <= kPredictiveOqs) select_type(static_cast<std::uint8_t>(stored));
}

std::uint8_t gOqsType_Selected() { return g_type_selected; }

int gEvOqsTypeHandler(std::size_t, const UiEvent* event)
{
    // The stored type marked whatever the road in.
    if (UI_IsFreshEntry(event)) gOqsType_LoadSelection();
    const int result = g_type.handle(event, kTitleType, {.left = type_left});
    const bool drawn = event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_PAINT);
    if (drawn && g_type_popup_due) {
        // Cleared before the popup is raised, so an event caused by the popup itself cannot raise
        // it a second time.
        g_type_popup_due = false;
        UI_ShowPopup(SCREEN_OQS_TYPE, kPopupTypeRestart);
    }
    return result;
}

void gOqsDisplayType_LoadSelection()
{
    const std::uint32_t stored = NVM_paramGetValue(OQS_DISPLAY_TYPE);
    if (stored == kDisplayNumber || stored == kDisplayText) g_display = static_cast<std::uint8_t>(stored);
    // Runs even when the stored value was rejected, because the button faces are built here and
    // must exist before the screen is drawn.
    colour_display();
}

std::uint8_t gOqsDisplayType_Selected() { return g_display; }

// Each shows the stored value whatever the road in, and the typed one back
// from the keypad.
const SettingScreen kDisplayScreen{
    .title = kTitleDisplay, .layout = &g_display_pair.layout, .enter = colour_display, .fresh = gOqsDisplayType_LoadSelection};
const SettingScreen kDiscardNowScreen{
    .title = 739, .layout = &g_now_layout.layout, .draw = draw_tpm_unit, .fresh = gOqsDiscardNow_LoadText};
const SettingScreen kDiscardSoonScreen{
    .title = 741, .layout = &g_soon_layout.layout, .draw = draw_tpm_unit, .fresh = gOqsDiscardSoon_LoadText};
const SettingScreen kDisposeDelayScreen{
    .title = 743, .layout = &g_delay_layout.layout, .draw = draw_delay_units, .fresh = gOqsDisposeDelay_LoadText};
const SettingScreen kNoticeScreen{
    .title = 1138, .layout = &g_notice_layout.layout, .draw = draw_days_unit, .fresh = gAdvanceOilNotice_LoadText};

int gEvOqsDisplayTypeHandler(std::size_t, const UiEvent* event) { return gSetting_ScreenEvent(kDisplayScreen, event); }
int gEvOqsDiscardNowHandler(std::size_t, const UiEvent* event) { return gSetting_ScreenEvent(kDiscardNowScreen, event); }
int gEvOqsDiscardSoonHandler(std::size_t, const UiEvent* event) { return gSetting_ScreenEvent(kDiscardSoonScreen, event); }
int gEvOqsDisposeDelayHandler(std::size_t, const UiEvent* event) { return gSetting_ScreenEvent(kDisposeDelayScreen, event); }
int gEvAdvanceOilNoticeHandler(std::size_t, const UiEvent* event) { return gSetting_ScreenEvent(kNoticeScreen, event); }

void gOqsDiscardNow_LoadText() { load_text(g_discard_now, OQS_DISCARD_NOW); }
void gOqsDiscardSoon_LoadText() { load_text(g_discard_soon, OQS_DISCARD_SOON); }
void gAdvanceOilNotice_LoadText() { load_text(g_advance_notice, OQS_ADVANCE_OIL_NOTICE); }

void gOqsDisposeDelay_LoadText()
{
    const std::uint32_t hours = NVM_paramGetValue(OQS_DISPOSE_DELAY_TIME_HRS);
    // The hours alone decide; the minutes are not read in this case. The screen then shows 0 and
    // 0, and saving that unchanged stores 255 and 255 again.
    if (hours == OQS_NO_DISPOSE_DELAY) {
        set_text(g_dispose_hours, 0);
        set_text(g_dispose_minutes, 0);
        return;
    }
    set_text(g_dispose_hours, hours);
    load_text(g_dispose_minutes, OQS_DISPOSE_DELAY_TIME_MIN);
}

// These setters change only the text on the screen. Nothing reaches the parameters until SAVE, and
// a fresh entry to the screen replaces an unsaved value with the stored one.
void gOqsDiscardNow_SetValueText(std::uint32_t value) { set_text(g_discard_now, value); }
void gOqsDiscardSoon_SetValueText(std::uint32_t value) { set_text(g_discard_soon, value); }
void gAdvanceOilNotice_SetDaysText(std::uint32_t days) { set_text(g_advance_notice, days); }
void gOqsDisposeDelay_SetHoursText(std::uint32_t hours) { set_text(g_dispose_hours, hours); }
void gOqsDisposeDelay_SetMinutesText(std::uint32_t minutes) { set_text(g_dispose_minutes, minutes); }
// Both getters parse the text, so they return what was typed even before it is saved, and 0 rather
// than 255 when no delay is set.
std::uint32_t gOqsDisposeDelay_GetHours() { return value_of(g_dispose_hours); }
std::uint32_t gOqsDisposeDelay_GetMinutes() { return value_of(g_dispose_minutes); }

const char* gOqsDiscardNow_Text() { return g_discard_now.data(); }
const char* gOqsDiscardSoon_Text() { return g_discard_soon.data(); }
const char* gAdvanceOilNotice_Text() { return g_advance_notice.data(); }
const char* gOqsDisposeDelay_HoursText() { return g_dispose_hours.data(); }
const char* gOqsDisposeDelay_MinutesText() { return g_dispose_minutes.data(); }

void gOqsSetup_Reset()
{
    g_setup.set_page(0);
    g_type_selected = kNoType;
    g_type_popup_due = false;
    g_display = kNoDisplay;
    for (ValueText* t : {&g_discard_now, &g_discard_soon, &g_dispose_hours, &g_dispose_minutes, &g_advance_notice})
        t->fill('\0');
    // Only the handles are dropped; the targets hold the values 1 and 0, which nothing else would
    // restore.
    for (UiElementState& s : g_display_pair.record) s.widget = 0;
    g_now_layout.forget();
    g_soon_layout.forget();
    g_delay_layout.forget();
    g_notice_layout.forget();
    gOqsOilType_Reset();
}
