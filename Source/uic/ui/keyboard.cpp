// The keyboard windows, their keys and edit field, the 13-key keypad and the
// handler of SCREEN_KEYBOARD.

#include "ui/keyboard.h"

#include "control/audio/audio_ao.h"
#include "gui/button.h"
#include "gui/edit.h"
#include "gui/fonts.h"
#include "gui/gui.h"
#include "platform/bounded_string.h"
#include "platform/fryer_config.h"
#include "screens/cook/cook_screen.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/startup/system_error_popup.h"
#include "ui/header_bar.h"
#include "ui/keypad_entry.h"
#include "ui/popup_window.h"
#include "ui/qwerty_keyboard.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"
#include "ui/ui_common.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Window handles in here are 0 when there is no window, and the functions below test for that
// before using them. UI_KeyboardShared hands out this very object, so what another module writes
// to it takes effect here at once.
UiKeyboardShared g_kb;
std::uint32_t g_context = UI_KEYBOARD_CONTEXT_NONE;

constexpr std::int16_t kKeyW = 83;
constexpr std::int16_t kWideKeyW = 85;  // "5" and "0"
constexpr std::int16_t kKeyH = 70;
// A digit's id is UI_KEY_DIGIT_0 plus the digit, so "7" is 2048 + 7 = 2055; a new digit key has to
// keep to that. Positions are relative to the keyboard window.
constexpr std::array<UiKeyDef, 12> kKeypadKeys = {{
    {86, 105, kKeyW, kKeyH, "1", 2049},
    {186, 105, kKeyW, kKeyH, "2", 2050},
    {286, 105, kKeyW, kKeyH, "3", 2051},
    {386, 105, kKeyW, kKeyH, "4", 2052},
    {484, 105, kWideKeyW, kKeyH, "5", 2053},
    {586, 105, kKeyW, kKeyH, "<---", UI_KEY_DELETE},
    {86, 195, kKeyW, kKeyH, "6", 2054},
    {186, 195, kKeyW, kKeyH, "7", 2055},
    {286, 195, kKeyW, kKeyH, "8", 2056},
    {386, 195, kKeyW, kKeyH, "9", 2057},
    {484, 195, kWideKeyW, kKeyH, "0", 2048},
    {586, 195, kKeyW, kKeyH, "C", UI_KEY_CLEAR},
}};

constexpr std::int16_t kSmallKey = 55;
// The cells touch each other: columns start at 12, 12 + 55 = 67 and 67 + 55 = 122, and "0" is two
// cells wide, 12 + 110 = 122. The visible gaps come from the drawing, so a touch between two faces
// still hits a key.
constexpr std::array<UiKeyDef, 13> kThirteenKeys = {{
    {12, 79, kSmallKey, kSmallKey, "1", 2049},
    {67, 79, kSmallKey, kSmallKey, "2", 2050},
    {122, 79, kSmallKey, kSmallKey, "3", 2051},
    {12, 134, kSmallKey, kSmallKey, "4", 2052},
    {67, 134, kSmallKey, kSmallKey, "5", 2053},
    {122, 134, kSmallKey, kSmallKey, "6", 2054},
    {12, 189, kSmallKey, kSmallKey, "7", 2055},
    {67, 189, kSmallKey, kSmallKey, "8", 2056},
    {122, 189, kSmallKey, kSmallKey, "9", 2057},
    {12, 244, 2 * kSmallKey, kSmallKey, "0", 2048},
    {122, 244, kSmallKey, kSmallKey, "CLR", UI_KEY_CLEAR},
    {12, 311, kSmallKey, kSmallKey, "OK", UI_KEY_13_OK},
    {122, 311, kSmallKey, kSmallKey, "CAN", UI_KEY_13_CANCEL},
}};

struct Rect {
    int x, y, w, h;
};
constexpr Rect kKeypadDirect{0, 75, 800, 300};
constexpr Rect kKeypadFromScreen{0, 75, 800, 350};
// Ends at 35 + 380 = 415, exactly where the header bar's window begins, so the bar stays visible
// below the keypad.
constexpr Rect kKeypadOverPrompt{0, 35, 800, 380};
constexpr Rect kQwertyRect{0, 75, 800, 301};
// Centred on an 800-pixel screen: 305 + 190 / 2 = 400.
constexpr Rect kThirteenRect{305, 53, 190, 375};

constexpr std::uint32_t kPopupRequest = 14;  // also shows a popup
constexpr std::uint32_t kKeypadPurposeLeftPrompt = 25;
constexpr std::uint32_t kKeypadPurposeSplitPrompt = 26;

// Screens that open the 12-key keypad through the keypad screen.
constexpr std::array<std::uint32_t, 26> kTwelveKeyTargets = {4,  5,  6,  7,  13,  31,  36,  37,  44,  45,  47,  51,  52,
                                                             65, 70, 79, 88, 89, 90, 110, 113, 114, 119, 121, 126, 129};
// Screens whose keyboard requests hand the keypad screen a preset text.
constexpr std::uint32_t kPresetScreens[] = {SCREEN_CONNECTIVITY, SCREEN_PRODUCT_SELECTION};

// The edit fields.
constexpr int kFieldY = 4;
constexpr int kFieldH = 55;
constexpr int kNarrowFieldX = 200;
constexpr int kNarrowFieldW = 400;
constexpr int kNarrowFieldChars = 10;
constexpr int kWideFieldX = 150;
constexpr int kWideFieldW = 500;
constexpr int kWideFieldChars = 25;
constexpr int kCursorStart = 15;
constexpr int kMqttCursor = 4;
constexpr int kBlinkMs = 300;
constexpr int kQwertyBaseOffset = 82;
constexpr int kNameFieldOffset = 100;
constexpr int kRecipeFieldW = 415;
constexpr int kRecipeFieldChars = 19;
constexpr int kConnectivityFieldOffset = 257;
constexpr int kConnectivityFieldW = 515;
constexpr int kNameFieldW = 365;
constexpr int kNameFieldChars = 10;
// The 13-key keypad's own field, inside its 190-pixel window.
constexpr Rect kThirteenField{12, 12, 165, kFieldH};
constexpr int kThirteenBaseX = 13;
constexpr std::size_t kNameEntryChars = 39;

constexpr std::size_t kTimeFieldChars = 2;

constexpr GUI_COLOR kKeyFace = 0xD0D1D5;
constexpr GUI_COLOR kKeyPressed = 0x00FF00;
constexpr GUI_COLOR kKeyPressedFace = 0x009600;

// The key buttons' user data.
struct KeyData {
    // Filled from the key's UiKeyDef when the button is built; UI_KeyButtonId reads the id back
    // from the button.
    std::int32_t id;
    std::int32_t width;
    std::int32_t height;
};
// The room reserved in each button when it is created. KeyData takes 3 * 4 = 12 bytes of it; the
// assertion stops the build if the struct outgrows the reserve.
constexpr int kKeyExtraBytes = 20;
static_assert(sizeof(KeyData) <= kKeyExtraBytes);

// The id of the 13-key keypad's key that is drawn as pressed. 0 means none, which works because no
// key in the table has the id 0.
int g_thirteen_pressed = 0;

bool is_one_of(std::uint32_t value, std::span<const std::uint32_t> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Takes the handle by reference and zeroes it, so a second call for the same handle does nothing.
void delete_window(WM_HWIN& h)
{
    if (h != 0) WM_DeleteWindow(h);
    h = 0;
}

void send_overlay_result(std::uint32_t code)
{
    const UiEvent e{code, SCREEN_KEYBOARD, 0, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

// Opens the keyboard window over parent, or takes the one that is open.
void open_window(WM_HWIN parent, const Rect& r, std::uint32_t flags, WM_CALLBACK* cb)
{
    // The window manager deletes child windows together with their parent, which leaves the old
    // handle in g_kb.window. Asking WM_IsWindow as well keeps such a handle from being reused.
    if (g_kb.window != 0 && WM_IsWindow(g_kb.window) != 0) {
        // A window taken over gets the new callback and rectangle but keeps the parent and flags
        // it was created with; `parent` and `flags` count for a new window.
        WM_SetCallback(g_kb.window, cb);
        WM_SetWindowPos(g_kb.window, r.x, r.y, r.w, r.h);
        WM_InvalidateWindow(g_kb.window);
    } else {
        g_kb.window = WM_CreateWindowAsChild(r.x, r.y, r.w, r.h, parent, flags, cb, 0);
    }
    // A window that was taken over may have shrunk, for example from 800 to 190 pixels wide, so
    // the parent has to repaint what is uncovered.
    WM_InvalidateWindow(parent);
}

void open_keypad(WM_HWIN parent, const Rect& r)
{
    open_window(parent, r, WM_CF_SHOW | WM_CF_STAYONTOP, UI_KeypadWindowCb);
    UI_KeyboardCreate(UI_KEYBOARD_KEYPAD);
}

// Overwrites g_kb.edit without deleting an earlier field, so call it when the handle is 0. If the
// creation fails the handle stays 0, which the callers check.
void create_field(int x, int y, int w, int h, int chars, int align)
{
    g_kb.edit = EDIT_CreateEx(x, y, w, h, g_kb.window, WM_CF_SHOW, 0, 0, chars);
    if (g_kb.edit == 0) return;
    EDIT_SetFont(g_kb.edit, &GUI_Font32);
    EDIT_SetTextAlign(g_kb.edit, align);
}

void focus_field()
{
    if (g_kb.edit == 0) return;
    EDIT_EnableBlink(g_kb.edit, kBlinkMs, 1);
    WM_SetFocus(g_kb.edit);
}

void create_keypad_field()
{
    // The purpose decides the field's width and its starting text, so it must be set before the
    // keypad is opened.
    const std::uint32_t purpose = UI_PasscodeGetPurpose();
    if (UI_KeypadFieldIsNarrow(purpose)) {
        create_field(kNarrowFieldX, kFieldY, kNarrowFieldW, kFieldH, kNarrowFieldChars, GUI_TA_HCENTER | GUI_TA_VCENTER);
    } else {
        create_field(kWideFieldX, kFieldY, kWideFieldW, kFieldH, kWideFieldChars, GUI_TA_HCENTER | GUI_TA_VCENTER);
    }
    if (g_kb.edit == 0) return;
    // The port is edited from its configured value, so the text goes in first and the cursor is
    // placed in it afterwards. A missing setting gives an empty field. Other purposes start with
    // no text.
    if (purpose == UI_PURPOSE_MQTT_PORT) {
        EDIT_SetTextAlign(g_kb.edit, GUI_TA_LEFT | GUI_TA_VCENTER);
        const char* port = getConfigString(CFG_MQTT_PORT);
        EDIT_SetText(g_kb.edit, port != nullptr ? port : "");
        EDIT_SetCursorAtChar(g_kb.edit, kMqttCursor);
    } else {
        EDIT_SetCursorAtChar(g_kb.edit, kCursorStart);
    }
    focus_field();
}

// Picks the field by keyboard type first, then by the previous screen (recipe editor), then by the
// current one (connectivity); the first match wins. In an 800-pixel QWERTY window base_x is 800 /
// 2 - 82 = 318, so a name field starts at 318 - 100 = 218.
void create_text_field(std::uint32_t type, int base_x)
{
    const int width = WM_GetWindowSizeX(g_kb.window);
    const bool from_recipe = UI_GetPreviousScreen() == SCREEN_RECIPE_EDIT;
    if (type == UI_KEYBOARD_13_KEY) {
        const Rect& f = kThirteenField;
        create_field(f.x, f.y, f.w, f.h, kNameFieldChars, GUI_TA_HCENTER | GUI_TA_VCENTER);
    } else if (from_recipe) {
        create_field(base_x - kNameFieldOffset, kFieldY, kRecipeFieldW, kFieldH, kRecipeFieldChars,
                     GUI_TA_HCENTER | GUI_TA_VCENTER);
    } else if (UI_GetCurrentScreen() == SCREEN_CONNECTIVITY) {
        create_field(width / 2 - kConnectivityFieldOffset, kFieldY, kConnectivityFieldW, kFieldH, UI_ENTRY_CHARS_MAX,
                     GUI_TA_HCENTER | GUI_TA_VCENTER);
    } else {
        create_field(base_x - kNameFieldOffset, kFieldY, kNameFieldW, kFieldH, kNameFieldChars,
                     GUI_TA_HCENTER | GUI_TA_VCENTER);
    }
    if (g_kb.edit == 0) return;
    if (g_kb.preset[0] != '\0') {
        // A two-line name from the recipe editor is typed on one line.
        if (from_recipe) std::replace(g_kb.preset.begin(), g_kb.preset.end(), '\n', ' ');
        EDIT_SetText(g_kb.edit, g_kb.preset.data());
    }
    focus_field();
}

// ---- the 13-key keypad ---------------------------------------------------------

void draw_thirteen_keys()
{
    GUI_SetFont(&GUI_Font24);
    GUI_SetTextMode(GUI_TM_TRANS);
    constexpr int kGap = 3;
    constexpr int kRadius = 6;
    for (const UiKeyDef& k : kThirteenKeys) {
        const bool pressed = k.id == g_thirteen_pressed;
        GUI_SetColor(pressed ? kKeyPressedFace : kKeyFace);
        GUI_FillRoundedRect(k.x, k.y, k.x + k.width - kGap, k.y + k.height - kGap, kRadius);
        GUI_SetColor(GUI_BLACK);
        GUI_DrawRoundedRect(k.x, k.y, k.x + k.width - kGap, k.y + k.height - kGap, kRadius);
        const GUI_RECT r{k.x, k.y, k.x + k.width - kGap, k.y + k.height - kGap};
        GUI_DispStringInRect(k.label, &r, GUI_TA_CENTER);
    }
}

// Stores the field's text as the shared entry, closes the keypad and reports the result. The order
// matters: the text must be read while the edit field still exists.
void thirteen_ok()
{
    char text[UI_ENTRY_BUFFER_SIZE] = "";
    EDIT_GetText(g_kb.edit, text, sizeof text);
    gUtils_CutToChars(text, kNameEntryChars);
    copy_cut(g_kb.entry.data(), g_kb.entry.size(), text);
    if (UI_GetCurrentScreen() == SCREEN_SET_TIME) {
        const std::uint32_t field = gTime_GetEditedField();
        // For an hour or minute of up to two characters the clock screen is asked to take the
        // value, while the edit field it is handed is still open. Any answer but 1 leaves the
        // keypad open and sends no event.
        if ((field == TIME_HOURS_ID || field == TIME_MINUTES_ID) && gUtils_CharCount(text) <= kTimeFieldChars &&
            gTime_SetFieldFromKeypad(text, g_kb.edit, field) != 1)
            return;
    }
    // OK on an empty field reports UI_EVT_OVERLAY_DONE, OK with text reports
    // UI_EVT_OVERLAY_CLOSED.
    const bool empty = g_kb.entry[0] == '\0';
    UI_KeyboardClose();
    send_overlay_result(empty ? UI_EVT_OVERLAY_DONE : UI_EVT_OVERLAY_CLOSED);
}

void thirteen_released(int id)
{
    if (g_kb.edit != 0) WM_SetFocus(g_kb.edit);
    // The first key after opening empties the field, so typing replaces the old text instead of
    // adding to it. This holds for every key: when OK comes first, the field is cleared and
    // thirteen_ok then reads an empty text.
    if (g_kb.entry_state == 0) {
        g_kb.entry_state = 1;
        UI_KeyboardClearField();
    }
    constexpr int kFirstLetter = 2358;
    constexpr int kLastLetter = 2383;
    constexpr int kDeleteKey = 2415;
    if ((id >= kFirstLetter && id <= kLastLetter) || (id >= UI_KEY_DIGIT_0 && id < UI_KEY_DIGIT_0 + 10)) {
        // Looks the button up by id and types its label. "7" reports 2055, the button with that id
        // has the label "7", and that character goes to the edit field.
        for (std::uint8_t i = 0; i < g_kb.key_count; ++i) {
            if (UI_KeyButtonId(g_kb.keys[i]) != id) continue;
            char label[8] = "";
            UI_KeyButtonLabel(g_kb.keys[i], label, sizeof label);
            UI_KeyboardTypeLabel(label);
            break;
        }
    } else if (id == kDeleteKey || id == UI_KEY_CLEAR) {
        UI_KeyboardClearField();
    } else if (id == UI_KEY_13_CANCEL) {
        UI_KeyboardClose();
        send_overlay_result(UI_EVT_OVERLAY_CLOSED);
        // The window and its keys are gone by now, so the redraw at the end must not be reached.
        return;
    } else if (id == UI_KEY_13_OK) {
        thirteen_ok();
        return;
    }
    if (g_kb.window != 0) WM_InvalidateWindow(g_kb.window);
}

void thirteen_window_cb(WM_MESSAGE* msg)
{
    switch (msg->MsgId) {
    case WM_PAINT:
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
        draw_thirteen_keys();
        break;
    case WM_DELETE:
        WM_SetDesktopColor(GUI_WHITE);
        break;
    case UI_MSG_KEY_PRESSED:
        g_thirteen_pressed = msg->Data.v;
        WM_InvalidateWindow(msg->hWin);
        break;
    case UI_MSG_KEY_RELEASED:
        // Cleared before the key is handled, so the redraw that follows shows the key released,
        // and nothing has to be touched after a handler that closed the window.
        g_thirteen_pressed = 0;
        thirteen_released(msg->Data.v);
        break;
    default:
        WM_DefaultProc(msg);
        break;
    }
}

void open_thirteen_keypad(WM_HWIN parent)
{
    // A touch that slides off a key sends no release, so a highlight could be left over from the
    // last time.
    g_thirteen_pressed = 0;
    open_window(parent, kThirteenRect, WM_CF_SHOW, thirteen_window_cb);
    UI_KeyboardCreate(UI_KEYBOARD_13_KEY);
}

// Keeps a copy of the preset text of a keyboard request from the screens
// that hand one; forgets it for every other event.
void take_preset(const UiEvent& e)
{
    // Cleared before the checks, so an early return leaves no text from an earlier request for the
    // next field to open with.
    g_kb.preset[0] = '\0';
    if (e.code != UI_EVT_OPEN_KEYBOARD || !is_one_of(e.source, kPresetScreens)) return;
    const char* text = UI_EventArgAs<const char>(e);
    if (text == nullptr) return;
    // strnlen stops at the buffer's size, so a text without a terminator is not read beyond
    // UI_ENTRY_BUFFER_SIZE bytes.
    copy_cut_utf8(g_kb.preset.data(), g_kb.preset.size(), std::string_view(text, strnlen(text, g_kb.preset.size())));
}

}  // namespace

UiKeyboardShared& UI_KeyboardShared() { return g_kb; }

std::span<const UiKeyDef> UI_KeypadKeys() { return kKeypadKeys; }

// Needs g_kb.window and does nothing without it. An edit field that already exists is kept, with
// its size and text; a new one is made when the handle is 0. A type other than QWERTY or keypad
// gets the 13 keys.
void UI_KeyboardCreate(std::uint32_t type)
{
    if (g_kb.window == 0) return;
    // A window taken over from another keyboard loses its old keys first.
    UI_KeyboardDeleteKeys();
    const int base_x = WM_GetWindowSizeX(g_kb.window) / 2 - kQwertyBaseOffset;
    if (type == UI_KEYBOARD_QWERTY) {
        // The QWERTY page is reset together with building the letter keys, so the recorded page
        // and the visible keys agree.
        UI_QwertyResetPage();
        UI_KeyboardBuildKeys(g_kb.window, UI_QwertyPageKeys(UI_QWERTY_LETTERS), UI_KeyButtonCb);
    } else if (type == UI_KEYBOARD_KEYPAD) {
        UI_KeyboardBuildKeys(g_kb.window, kKeypadKeys, UI_KeyButtonCb);
    } else {
        UI_KeyboardBuildKeys(g_kb.window, kThirteenKeys, UI_KeyButtonCb);
    }
    if (type == UI_KEYBOARD_KEYPAD) {
        UI_KeypadCreateSideButtons(g_kb.window);
        if (g_kb.edit == 0) create_keypad_field();
    } else if (g_kb.edit == 0) {
        create_text_field(type, type == UI_KEYBOARD_QWERTY ? base_x : kThirteenBaseX);
    }
    WM_InvalidateWindow(g_kb.window);
}

// Deletes the children before the window: deleting the window first would take them along and
// leave their handles stale. The lock keeps other tasks out of the GUI until all of it is gone.
// The entered text and the owner stay readable afterwards.
void UI_KeyboardClose()
{
    GUI_ScopedLock lock;
    UI_KeyboardDeleteKeys();
    delete_window(g_kb.edit);
    delete_window(g_kb.window);
    UI_PasscodeKeypadClose();
}

void UI_OpenPasscodeKeypad() { open_keypad(UI_GetScreenWindow(), kKeypadDirect); }

void UI_OpenPasscodeKeypadPopup()
{
    GUI_ScopedLock lock;
    gCook_TempDisplayTimeout();
    const std::uint32_t purpose = UI_PasscodeGetPurpose();
    if (purpose == kKeypadPurposeLeftPrompt || purpose == kKeypadPurposeSplitPrompt) {
        open_keypad(UI_GetScreenWindow(), kKeypadOverPrompt);
        // The header bar takes its items from an event's screen, so a switch event for the home
        // screen is made up here to give it the home items while the keypad is open.
        const UiEvent e{UI_EVT_SWITCH, 0, SCREEN_HOME, 0, UI_GetScreenWindow()};
        UI_HeaderBarSetForScreen(UI_EVENT_SIZE, &e);
        return;
    }
    const WM_HWIN popup = gSystemErrorPopup_GetWindow();
    // Without an error popup the keypad becomes a child of the desktop window.
    open_keypad(popup != 0 ? popup : WM_HBKWIN, kKeypadDirect);
}

int gEvKeypadEventHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return 1;
    // Must run before the switch, because the keyboard's edit field is created there and opens
    // with the preset. Together with the entry state, it is reset for each event that arrives,
    // whatever its code.
    take_preset(*event);
    g_kb.entry_state = 0;
    switch (event->code) {
    case UI_EVT_OPEN_KEYPAD:
        // The target screen chooses the keypad: 110 is in the list and gets the 12 keys, a screen
        // that is not listed gets the 13-key one. The inactivity timer is started for the 12-key
        // keypad.
        if (is_one_of(event->screen, kTwelveKeyTargets)) {
            gCommon_StartInactivityTimer();
            open_keypad(event->window, kKeypadFromScreen);
        } else {
            open_thirteen_keypad(event->window);
        }
        return 0;
    case UI_EVT_EXIT:
        UI_KeyboardClose();
        UI_PasscodeKeypadClose();
        return 0;
    case UI_EVT_OPEN_KEYBOARD:
        open_window(event->window, kQwertyRect, WM_CF_SHOW, UI_QwertyWindowCb);
        UI_KeyboardCreate(UI_KEYBOARD_QWERTY);
        // Keyboard and popup requests record who asked; opening a keypad leaves the earlier owner
        // in place.
        g_kb.owner = event->source;
        return 0;
    case UI_EVT_POPUP:
    case kPopupRequest:
        g_kb.owner = event->source;
        UI_ShowPopupWindow(static_cast<std::uint32_t>(event->argument), event->window);
        return 0;
    default:
        return 1;
    }
}

// Starts counting at 0 without deleting anything, so call UI_KeyboardDeleteKeys first or the
// handles of the old buttons are lost. Keys beyond UI_KEY_BUTTONS_MAX are left out.
void UI_KeyboardBuildKeys(WM_HWIN parent, std::span<const UiKeyDef> keys, WM_CALLBACK* callback)
{
    g_kb.key_count = 0;
    for (const UiKeyDef& k : keys) {
        if (g_kb.key_count >= UI_KEY_BUTTONS_MAX) break;
        // WM_CF_NOFOCUS keeps the focus in the edit field while keys are touched, and typed
        // characters go to the focused window. WM_CF_HASTRANS fits buttons that paint nothing, so
        // what the window drew shows through.
        const WM_HWIN b = BUTTON_CreateUser(k.x, k.y, k.width, k.height, parent,
                                            WM_CF_SHOW | WM_CF_HASTRANS | WM_CF_NOFOCUS, 0, k.id, kKeyExtraBytes);
        // A button that could not be created is skipped without leaving a hole. If the third one
        // fails, keys[2] holds the fourth, so find a key by its id and not by its place in the
        // table.
        if (b == 0) continue;
        g_kb.keys[g_kb.key_count++] = b;
        BUTTON_SetBkColor(b, BUTTON_CI_UNPRESSED, kKeyFace);
        BUTTON_SetBkColor(b, BUTTON_CI_PRESSED, kKeyPressed);
        BUTTON_SetFont(b, &GUI_Font32);
        BUTTON_SetText(b, k.label);
        const KeyData data{k.id, k.width, k.height};
        BUTTON_SetUserData(b, &data, sizeof data);
        WM_SetCallback(b, callback);
    }
}

void UI_KeyboardDeleteKeys()
{
    for (std::uint8_t i = 0; i < g_kb.key_count; ++i) delete_window(g_kb.keys[i]);
    g_kb.keys.fill(0);
    g_kb.key_count = 0;
}

// Both function pointers are called unchecked and must not be null.
void UI_KeyWindowCb(WM_MESSAGE* msg, void (*paint)(), void (*key)(WM_HWIN window, int id, bool pressed))
{
    switch (msg->MsgId) {
    case WM_PAINT:
        paint();
        break;
    case UI_MSG_KEY_PRESSED:
        key(msg->hWin, msg->Data.v, true);
        break;
    case UI_MSG_KEY_RELEASED:
        key(msg->hWin, msg->Data.v, false);
        break;
    default:
        WM_DefaultProc(msg);
        break;
    }
}

// Turns touches into messages to the parent. Touches are not passed on to BUTTON_Callback, and
// paint messages are dropped; the rest gets the button's normal handling.
void UI_KeyButtonCb(WM_MESSAGE* msg)
{
    if (msg->MsgId != WM_TOUCH) {
        // The keyboard window draws the keys; the buttons only take touches.
        if (msg->MsgId != WM_PAINT) BUTTON_Callback(msg);
        return;
    }
    const auto* touch = static_cast<const GUI_PID_STATE*>(msg->Data.p);
    // A touch message without a state means the touch left the key; nothing is sent, so sliding
    // off cancels the key.
    if (touch == nullptr) return;
    const WM_HWIN parent = WM_GetParent(msg->hWin);
    WM_MESSAGE out;
    out.hWin = parent;
    out.hWinSrc = msg->hWin;
    // The id and the parent are read before sending, since the button may no longer exist once the
    // parent has handled a release.
    out.Data.v = UI_KeyButtonId(msg->hWin);
    if (touch->Pressed != 0) {
        out.MsgId = UI_MSG_KEY_PRESSED;
    } else {
        AUDIO_keyBeep(AUDIO_getAO(), 1);
        out.MsgId = UI_MSG_KEY_RELEASED;
    }
    // The window may delete this key while handling the message.
    WM_SendMessage(parent, &out);
}

int UI_KeyButtonId(WM_HWIN button)
{
    KeyData data{};
    // Gives 0 when the button does not hold a complete KeyData; no key in the tables here has that
    // id.
    if (BUTTON_GetUserData(button, &data, sizeof data) != static_cast<int>(sizeof data)) return 0;
    return data.id;
}

void UI_KeyButtonLabel(WM_HWIN button, char* out, int size) { BUTTON_GetText(button, out, size); }

void UI_KeyboardTypeLabel(const char* label)
{
    if (label == nullptr || label[0] == '\0' || g_kb.edit == 0) return;
    WM_SetFocus(g_kb.edit);
    // Just the first byte is sent, so a label such as "CLR" would type "C"; such keys have to be
    // handled by id before this is called. The cast keeps bytes above 127 from becoming negative
    // key codes.
    GUI_SendKeyMsg(static_cast<unsigned char>(label[0]), 1);
}

void UI_KeyboardClearField()
{
    if (g_kb.edit != 0) EDIT_SetText(g_kb.edit, "");
}

// Reads the whole text, shortens the copy and puts it back. Setting the text moves the cursor, so
// it is placed again at the position gUtils_DeleteCharBefore returned. The buffer holds 64
// characters of up to four bytes and the terminator, 257 bytes.
void UI_KeyboardDeleteBeforeCursor()
{
    if (g_kb.edit == 0) return;
    char text[UI_ENTRY_BUFFER_SIZE] = "";
    EDIT_GetText(g_kb.edit, text, sizeof text);
    const int cursor = gUtils_DeleteCharBefore(text, EDIT_GetCursorCharPos(g_kb.edit), sizeof text);
    EDIT_SetText(g_kb.edit, text);
    EDIT_SetCursorAtChar(g_kb.edit, cursor);
}

WM_HWIN UI_KeypadGetEditField() { return g_kb.edit; }

std::uint32_t UI_KeyboardOwnerScreen() { return g_kb.owner; }

// With set == 1 the new value is stored and returned; with any other value `context` is ignored
// and the stored one is returned.
std::uint32_t UI_KeyboardContext(std::uint8_t set, std::uint32_t context)
{
    if (set == 1) g_context = context;
    return g_context;
}

void UI_KeyboardReset()
{
    g_kb = UiKeyboardShared{};
    g_context = UI_KEYBOARD_CONTEXT_NONE;
    g_thirteen_pressed = 0;
}
