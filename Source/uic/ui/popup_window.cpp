// The popup window: its geometry, drawing, buttons and the OK routing.

#include "ui/popup_window.h"

#include "control/audio/audio_ao.h"
#include "gui/button.h"
#include "gui/fonts.h"
#include "gui/gui.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "screens/settings/diagnostics/blower_type.h"
#include "ui/element_kinds.h"
#include "ui/keyboard.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"

#include <array>

namespace {

// ---- geometry ------------------------------------------------------------

constexpr std::uint16_t kTextLowTemp = 792;  // shown in the wide window
struct Rect {
    int x, y, w, h;
};
// Both windows are centred on x = 400: 250 + 300 / 2 and 100 + 600 / 2. Change x together with the
// width to keep that.
constexpr Rect kWindow{250, 145, 300, 200};
constexpr Rect kWideWindow{100, 145, 600, 200};
constexpr int kTextWidth = 300;
constexpr int kTextHeight = 60;
constexpr int kWideTextWidth = 600;
constexpr int kWideTextHeight = 150;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 64;
// Room kept free on each side of the text for the window's border.
constexpr int kTextMargin = 10;

// Positions are relative to the popup window, not the screen. The single OK button is centred in
// the 300 wide window, (300 - 88) / 2 = 106, while the wide one puts it on the right, ending at
// 588 of 600.
struct Positions {
    int text_y;
    int ok_x, ok_y;
    int cancel_x, cancel_y;
};
// The zero button positions are placeholders: a busy popup offers no OK or cancel.
constexpr Positions kBusy{70, 0, 0, 0, 0};
constexpr Positions kAcknowledge{30, 106, 100, 0, 0};
constexpr Positions kWideAcknowledge{30, 500, 100, 0, 0};
constexpr Positions kQuestion{30, 50, 100, 150, 97};

// ---- OK routing -------------------------------------------------------------

constexpr std::uint16_t kNone = SCREEN_NONE;
// This and kContext are markers inside the 16-bit screen number range, so no real screen may use
// either value. value_then_switch replaces them when OK is released.
constexpr std::uint16_t kOwner = 0xFFFF;    // value to the keyboard's owner screen
constexpr std::uint16_t kContext = 0xFFFE;  // switch to the popup context

enum class Timer : std::uint8_t { keep, restart, stop };
enum class Extra : std::uint8_t {
    none,
    keyboard_done,   // keyboard context := 4
    delete_product,  // clear the overlay, delete the selected product
    delete_group,    // clear the overlay, delete the selected recipe group
    blower_type,     // store the blower type of the menu row clicked last
    low_temp,        // end the low-temperature advice
    close_only,      // the window is only closed
    end_overlay,     // closed, and the screen below takes touches again
};

// What OK does after the popup has closed. The order is fixed: the timer, the extra action, the
// value 0 sent to value_screen, then the switch to target with source as the screen it comes from.
// With the defaults OK just closes the popup.
struct OkRoute {
    std::uint16_t value_screen = kNone;
    std::uint16_t target = kNone;
    std::uint16_t source = 0;
    Timer timer = Timer::keep;
    Extra extra = Extra::none;
};

// Builds the table indexed by popup id. It is evaluated at compile time, so an id at or beyond
// UI_POPUP_COUNT stops the build instead of writing past the array.
constexpr std::array<OkRoute, UI_POPUP_COUNT> make_routes()
{
    std::array<OkRoute, UI_POPUP_COUNT> r{};
    // Gives several popups the same route; a later call for the same id replaces the earlier one.
    // For example set({5, 6}, 5, 114, 51) makes OK on popup 5 or 6 send 0 to screen 5, then switch
    // to screen 114 with 51 as the source.
    const auto set = [&r](std::initializer_list<int> ids, std::uint16_t value, std::uint16_t target,
                          std::uint16_t source, Timer timer = Timer::keep, Extra extra = Extra::none) {
        for (int id : ids) r[static_cast<std::size_t>(id)] = OkRoute{value, target, source, timer, extra};
    };
    const Timer R = Timer::restart;
    const Timer S = Timer::stop;
    set({0}, kOwner, kNone, 0, Timer::keep, Extra::keyboard_done);
    set({1}, 19, 19, 13);
    set({2}, 19, 19, 12);
    set({3}, 5, 5, 15);
    set({4}, 5, 5, 14);
    set({5, 6}, 5, 114, 51);
    set({7}, 5, 50, 52);
    set({8}, 5, 5, 47);
    set({9, 10}, 5, kContext, 16);
    set({11}, 5, kContext, 6, Timer::keep, Extra::keyboard_done);
    set({12}, 5, 31, 70);
    set({13}, 31, 31, 56);
    set({14}, 65, 65, 65);
    set({15}, kNone, kNone, 0, Timer::keep, Extra::delete_product);
    // YES to "DISCARD MENU?" deletes the selected group.
    set({16}, kNone, kNone, 0, R, Extra::delete_group);
    set({17}, 74, 74, 74);
    set({18, 19, 23, 68, UI_POPUP_SETUP_FAILED}, kNone, kNone, 0, Timer::keep, Extra::close_only);
    // Shown over the copy-settings screens, which must take touches again.
    set({66}, kNone, kNone, 0, Timer::keep, Extra::end_overlay);
    set({20}, 52, 52, 52);
    set({21}, 76, 76, 76);
    set({22}, 76, 75, 76);
    set({24}, 76, 5, 77);
    set({25}, 78, 43, 78, S, Extra::blower_type);
    set({26}, 80, 80, 80, S);
    set({27}, 5, 31, 34);
    set({28}, 31, 31, 83);
    set({29, 31}, 84, 84, 85);
    set({30}, 5, 84, 86);
    set({32}, 84, 84, 88);
    set({33}, 84, 84, 89);
    set({34}, 84, 84, 90);
    set({35}, 5, 50, 91);
    set({36}, 5, 31, 93);
    set({37}, 5, 97, 98);
    set({38}, 5, 97, 99);
    set({39}, 100, 100, 100, S);
    set({40}, 5, 5, 11);
    set({41}, 101, 31, 101, R);
    set({42}, 102, 102, 102, S);
    set({43}, 3, 3, 3, S, Extra::low_temp);
    set({44}, 103, 5, 103);
    set({45}, 104, 43, 104, R);
    set({46}, 105, 31, 105, R);
    set({47}, 108, 31, 108, R);
    set({48}, 109, 5, 109, R);
    set({49}, 110, 110, 51, R);
    set({50, 57, 58}, 117, 117, 51, R);
    set({51}, 43, 65, 112);
    set({52, 53}, 114, 114, 51, R);
    set({54}, 115, 50, 115, R);
    set({55}, 114, 50, 51, R);
    set({56}, 116, 31, 116, R);
    set({59}, 84, 84, 119);
    set({60}, 120, 5, 120);
    set({61}, 125, 124, 125, R);
    set({62}, 126, 124, 126, R);
    set({63}, 31, 130, 129);
    set({64, 65}, 131, 131, 131, R);
    set({67}, 133, 50, 133, R);
    set({69}, 134, 31, 134, R);
    set({70}, 135, 140, 135, R);
    set({71, 72}, 137, 137, 137, R);
    set({73}, 51, 50, 51, R);
    set({74}, 138, 5, 138, R);
    set({75}, 5, 50, 92);
    set({76}, 139, 5, 139, R);
    set({77}, 140, 140, 140, R);
    set({78}, 141, 140, 141, R);
    return r;
}
constexpr std::array<OkRoute, UI_POPUP_COUNT> kRoutes = make_routes();

constexpr std::uint32_t kKeyboardContextNone = 4;

// ---- state -----------------------------------------------------------------------

void popup_window_cb(WM_MESSAGE* msg);
void ok_button_cb(WM_MESSAGE* msg);
void cancel_button_cb(WM_MESSAGE* msg);

const UiPlainButtonDesc kOkDesc{0, 0, ok_button_cb, 0, 0, kButtonWidth, kButtonHeight};
const UiPlainButtonDesc kCancelDesc{0, 0, cancel_button_cb, 0, 0, kButtonWidth, kButtonHeight};

// The one popup's whole state; there is never a second window. The layout points into this same
// object, so the pointers are null until reset_state sets them, and a copy would still point at
// the original.
struct PopupState {
    WM_HWIN window = 0;
    UiTextDesc text{kTextWidth, kTextHeight, nullptr, nullptr, nullptr, 0, GUI_BLACK, GUI_TA_CENTER};
    std::array<UiElement, 3> elements{};
    UiElementState ok{};
    UiElementState cancel{};
    std::array<void*, 3> runtime{};
    UiScreenLayout layout{SCREEN_KEYBOARD, 0, nullptr, nullptr, nullptr};
    std::uint8_t ok_pressed = 0;
    std::uint8_t cancel_pressed = 0;
    // The popup shown last, or -1 before the first one. Closing leaves it set, because the button
    // handlers read it after the window is gone.
    std::int8_t last_popup = -1;
    std::uint32_t context = 0;
    std::uint8_t setup_changed = 0;
};
PopupState g_popup;

// The work buffer the background pictures are unpacked into.
std::array<std::uint8_t, 600 * 200 * 2> g_picture_work{};

// Judged by the text alone, so text_id must be set before this is asked.
bool wide() { return g_popup.text.text_id == kTextLowTemp; }

// Puts the state back to its defaults and reconnects the layout's pointers, which the assignment
// clears. The last popup and the context survive, as a context may be stored before the first
// popup is shown. Widget handles are simply overwritten, so open widgets must be deleted first.
void reset_state()
{
    const std::int8_t last = g_popup.last_popup;
    const std::uint32_t context = g_popup.context;
    g_popup = PopupState{};
    g_popup.ok.id = UI_POPUP_OK_ID;
    g_popup.cancel.id = UI_POPUP_CANCEL_ID;
    // Same order as the elements: text, OK, cancel. The text keeps no state, hence the null.
    g_popup.runtime = {nullptr, &g_popup.ok, &g_popup.cancel};
    g_popup.layout.elements = g_popup.elements.data();
    g_popup.layout.runtime = g_popup.runtime.data();
    g_popup.last_popup = last;
    g_popup.context = context;
}

// The buttons go before the window that holds them, while their handles are still valid. The
// pressed flags are cleared so that the next popup's buttons start with the normal image.
void delete_buttons_and_window()
{
    UI_DeleteWidget(&g_popup.ok.widget);
    UI_DeleteWidget(&g_popup.cancel.widget);
    UI_DeleteWidget(&g_popup.window);
    g_popup.ok_pressed = 0;
    g_popup.cancel_pressed = 0;
}

// The largest popup font whose lines fit the text area.
const GUI_FONT* fitting_font(const char* text, int width, int height)
{
    // Must stay sorted from largest to smallest, since the first font that fits is taken.
    static constexpr const GUI_FONT* kFonts[] = {&GUI_Font26, &GUI_Font24, &GUI_Font22, &GUI_Font20, &GUI_Font16};
    int lines = 1;
    for (const char* c = text; *c != '\0'; ++c) lines += *c == '\n' ? 1 : 0;
    for (const GUI_FONT* f : kFonts) {
        // The width is measured in the selected font, so each candidate is selected first. The
        // height test counts line breaks: three lines in a height of 60 need a font of at most 20
        // pixels.
        GUI_SetFont(f);
        if (GUI_GetStringDistX(text) <= width && lines * f->YSize <= height) return f;
    }
    // Nothing fits: the smallest font is used even though the text overflows.
    return kFonts[std::size(kFonts) - 1];
}

// The layout is drawn only from here, so the buttons appear with the first paint after
// UI_ShowPopupWindow and not during that call.
void popup_window_cb(WM_MESSAGE* msg)
{
    if (msg->MsgId != WM_PAINT) {
        WM_DefaultProc(msg);
        return;
    }
    WM_EnableWindow(msg->hWin);
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    // The picture covers the window, so it has to come before the text and buttons.
    GUI_LZF_DrawPicture(wide() ? &picPopupBackgroundWide : &picPopupBackground, g_picture_work, 0, 0);
    const char* text = UI_GetText(static_cast<std::uint16_t>(g_popup.text.text_id));
    // The text descriptor has no font until this point, so this must precede UI_DrawLayout. The
    // usable width is 300 - 2 * 10 = 280, or 580 in the wide window.
    g_popup.text.font = fitting_font(text, g_popup.text.width - 2 * kTextMargin, g_popup.text.height);
    UI_DrawLayout(msg->hWin, &g_popup.layout, g_popup.runtime.data());
    // The buttons' rounded images show the window's picture around them.
    for (WM_HWIN b : {g_popup.ok.widget, g_popup.cancel.widget}) {
        if (b != 0) WM_SetHasTrans(b);
    }
}

// The end of the low-temperature advice: its tune stops, the text area is
// the standard one again and its flag and timer go.
void end_low_temp_advice()
{
    // Leaves the window alone; both callers have already deleted it.
    Stop_Tune(UI_TUNE_LOW_TEMP);
    g_popup.text.width = kTextWidth;
    g_popup.text.height = kTextHeight;
    gCommon_ClearLowTempPopup();
}

// The value is delivered before the switch, so the receiving screen gets it ahead of the change.
// Popup 9, for example, sends 0 to screen 5 and then switches to the screen held in the popup
// context, with source 16.
void value_then_switch(const OkRoute& route)
{
    if (route.value_screen == kOwner) {
        UI_SendValueToScreen(UI_KeyboardOwnerScreen(), 0);
    } else if (route.value_screen != kNone) {
        UI_SendValueToScreen(route.value_screen, 0);
    }
    std::uint32_t target = route.target;
    if (target == kContext) target = g_popup.context;
    // Tested after the context is filled in, so a context of SCREEN_NONE also means no switch.
    if (target == kNone) return;
    UiEvent e{UI_EVT_SWITCH, route.source, target, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

// The popup is deleted before its route runs. A popup opened by the routed screen is therefore not
// deleted by this handler, and the id is copied first because such a popup would change
// last_popup.
void ok_released()
{
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    delete_buttons_and_window();
    const std::int8_t popup = g_popup.last_popup;
    if (popup < 0 || popup >= static_cast<int>(UI_POPUP_COUNT)) return;
    const OkRoute& route = kRoutes[static_cast<std::size_t>(popup)];
    if (route.timer == Timer::restart) gCommon_RestartInactivityTimer();
    if (route.timer == Timer::stop) gCommon_StopInactivityTimer();
    switch (route.extra) {
    case Extra::keyboard_done:
        UI_KeyboardContext(1, kKeyboardContextNone);
        break;
    case Extra::delete_product:
        UI_ClearKeypadActive();
        gMenuProduct_DeleteSelected(0);
        break;
    case Extra::delete_group:
        UI_ClearKeypadActive();
        gRG_DeleteSelectedGroup();
        break;
    case Extra::blower_type:
        // Stored before value_then_switch leaves the screen: popup 25 stops the timer, saves the
        // type, sends 0 to screen 78 and switches to 43.
        gBlowerType_SetFromButton(UI_GetClickedMenuRow());
        break;
    case Extra::low_temp:
        end_low_temp_advice();
        break;
    case Extra::close_only:
        return;
    case Extra::end_overlay: {
        // Here the screen below stays current and is told that the overlay has closed, so it can
        // repaint or resume; no value is sent and no switch follows.
        const UiEvent closed{UI_EVT_OVERLAY_CLOSED, 0, 0, 0, UI_GetScreenWindow()};
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &closed);
        return;
    }
    case Extra::none:
        break;
    }
    value_then_switch(route);
}

// Cancel sends no value and switches nowhere, so the screen below simply stays. Only the two
// discard questions need more: both clear the active keypad, and the menu one restarts the
// inactivity timer too.
void cancel_released()
{
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    delete_buttons_and_window();
    const std::int8_t popup = g_popup.last_popup;
    if (popup == UI_POPUP_DISCARD_MENU) gCommon_RestartInactivityTimer();
    if (popup == UI_POPUP_DISCARD_RECIPE || popup == UI_POPUP_DISCARD_MENU) UI_ClearKeypadActive();
}

// Touch of a popup button: a press shows the pressed image, a release acts.
void button_touch(WM_MESSAGE* msg, std::uint8_t& pressed, void (*on_release)())
{
    // Null data means the finger slid off the button. That restores the normal image without
    // calling on_release, so a press can be abandoned by sliding away.
    const auto* s = static_cast<const GUI_PID_STATE*>(msg->Data.p);
    if (s != nullptr && s->Pressed == 0) {
        pressed = 0;
        on_release();  // deletes this button: nothing after it
        return;
    }
    pressed = s != nullptr ? 1 : 0;
    WM_InvalidateWindow(msg->hWin);
}

// Shared by both buttons. Paint and touch are handled here and do not reach BUTTON_Callback, so
// the stock button look and its press handling stay out of play. The pressed flag belongs to
// g_popup and outlives the widget.
void popup_button(WM_MESSAGE* msg, const GUI_BITMAP& normal, const GUI_BITMAP& pressed_image, std::uint8_t& pressed,
                  void (*on_release)())
{
    if (msg->MsgId == WM_PAINT) {
        GUI_DrawBitmap(pressed != 0 ? &pressed_image : &normal, 0, 0);
    } else if (msg->MsgId == WM_TOUCH) {
        button_touch(msg, pressed, on_release);
    } else {
        BUTTON_Callback(msg);
    }
}

void ok_button_cb(WM_MESSAGE* msg) { popup_button(msg, bmPopupOk, bmPopupOkPressed, g_popup.ok_pressed, ok_released); }

void cancel_button_cb(WM_MESSAGE* msg)
{
    popup_button(msg, bmPopupCancel, bmPopupCancelPressed, g_popup.cancel_pressed, cancel_released);
}

}  // namespace

// Shows a popup, reusing the open window if there is one. An unknown id changes nothing and leaves
// an open popup as it is.
void UI_ShowPopupWindow(std::uint32_t popup, WM_HWIN parent)
{
    const UiPopupEntry* entry = UI_PopupEntry(popup);
    if (entry == nullptr) return;
    // Null elements mean the state has not been connected yet. This has to happen before the
    // fields below are filled in, or the reset would wipe them.
    if (g_popup.layout.elements == nullptr) reset_state();
    // Ids must stay at or below 127 to fit the signed byte.
    g_popup.last_popup = static_cast<std::int8_t>(popup);
    g_popup.text.text_id = entry->text_id;
    const bool is_wide = wide();
    g_popup.text.width = is_wide ? kWideTextWidth : kTextWidth;
    g_popup.text.height = is_wide ? kWideTextHeight : kTextHeight;
    // Only the acknowledge layout has a wide variant; busy and question popups use their normal
    // positions whatever the text.
    const Positions& p = entry->layout == UI_POPUP_BUSY       ? kBusy
                         : entry->layout == UI_POPUP_QUESTION ? kQuestion
                         : is_wide                            ? kWideAcknowledge
                                                              : kAcknowledge;
    // The array is overwritten in place, so the layout's pointer to it stays valid.
    g_popup.elements = {UiElement{UI_ELEM_STATIC_TEXT, 0, p.text_y, &g_popup.text},
                        UiElement{UI_ELEM_PLAIN_BUTTON, p.ok_x, p.ok_y, &kOkDesc},
                        UiElement{UI_ELEM_PLAIN_BUTTON, p.cancel_x, p.cancel_y, &kCancelDesc}};
    // The layout value doubles as the number of elements used. The order text, OK, cancel matters:
    // a smaller count drops cancel first, then OK.
    g_popup.layout.count = static_cast<std::uint32_t>(entry->layout);
    // A popup shown over an open one reuses its window; its buttons are made
    // again where the new popup wants them.
    UI_DeleteWidget(&g_popup.ok.widget);
    UI_DeleteWidget(&g_popup.cancel.widget);
    g_popup.ok_pressed = g_popup.cancel_pressed = 0;
    const Rect& r = is_wide ? kWideWindow : kWindow;
    // A nonzero handle is not enough, since the window may have been deleted together with its
    // parent.
    if (g_popup.window == 0 || WM_IsWindow(g_popup.window) == 0) {
        g_popup.window = WM_CreateWindowAsChild(r.x, r.y, r.w, r.h, parent, WM_CF_SHOW, popup_window_cb, 0);
    } else {
        // A reused window keeps the parent it was created under. It is invalidated even when its
        // place is unchanged, because the text and buttons may differ.
        WM_SetWindowPos(g_popup.window, r.x, r.y, r.w, r.h);
        WM_InvalidateWindow(g_popup.window);
    }
    // Touches outside the popup are held back until it is deleted.
    WM_MakeModal(g_popup.window);
    // Going from the wide window to the normal one uncovers 150 pixels of the parent on each side.
    WM_InvalidateWindow(parent);
}

// Still returns the last id after the popup has closed, so it does not tell whether one is open.
std::int8_t UI_GetPopupId() { return g_popup.last_popup; }

// Closes without acting as OK or cancel: no beep, no route and no timer change.
void UI_ClosePopup()
{
    GUI_ScopedLock lock;
    delete_buttons_and_window();
}

// Stores the value only when set is 1; any other set just reads. Popups 9, 10 and 11 use the
// context as their OK destination.
std::uint32_t UI_PopupContext(std::uint32_t value, std::uint8_t set)
{
    if (set == 1) g_popup.context = value;
    return g_popup.context;
}

void UI_SetSetupChangedFlag() { g_popup.setup_changed = 1; }

// Ends the advice without a touch, much as OK on popup 43 does but with no beep and without
// stopping the inactivity timer. The home screen gets its value before the switch event.
void clearLowTempPopupMsg()
{
    GUI_ScopedLock lock;
    delete_buttons_and_window();
    UI_SendValueToScreen(SCREEN_HOME, 0);
    end_low_temp_advice();
    UiEvent e{UI_EVT_SWITCH, SCREEN_HOME, SCREEN_HOME, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

WM_HWIN UI_GetPopupWindow() { return g_popup.window; }

void UI_PopupWindowReset()
{
    // Must come before reset_state, which would lose the handles. The id and context are cleared
    // by hand because reset_state carries both over.
    delete_buttons_and_window();
    g_popup.last_popup = -1;
    g_popup.context = 0;
    reset_state();
    g_popup.last_popup = -1;
}
