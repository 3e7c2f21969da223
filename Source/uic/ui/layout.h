#pragma once
// The layout engine. A screen is described by a static container of
// elements, each a kind, a position and a kind-specific descriptor; the
// engine draws a container into a window (creating an element's widget the
// first time it is drawn), deletes the widgets again when the screen is left
// and turns the widgets' touch notifications into actions: highlight on
// press, and on release a key click followed by a screen switch, a keypad
// request or a callback. GUI task only.
//
// Screens change a layout's look through its hidden flags and its elements'
// run-time records, never through the static elements.

#include "gui/wm.h"

#include <cstdint>

enum UiElementKind : std::uint32_t {
    UI_ELEM_CONTAINER = 0,         // nested UiScreenLayout
    UI_ELEM_BUTTON = 1,            // UiButtonDesc
    UI_ELEM_BITMAP = 2,            // UiBitmapDesc
    UI_ELEM_BITMAP_ALT = 3,        // UiBitmapDesc
    UI_ELEM_PLACEHOLDER = 4,       // draws nothing
    UI_ELEM_UNUSED_5 = 5,          // skipped
    UI_ELEM_TEXT = 6,              // UiTextDesc, fixed string
    UI_ELEM_LIST_ROW = 7,          // UiRowDesc
    UI_ELEM_LANE_BUTTON = 8,       // UiLaneButtonDesc
    UI_ELEM_CALLBACK_TEXT = 9,     // UiTextDesc, text from a callback
    UI_ELEM_BUTTON_ALT = 10,       // UiButtonDesc
    UI_ELEM_LANE_SEPARATORS = 11,  // drawn by the lane-configuration screens
    UI_ELEM_FRAME = 12,            // UiFrameDesc, radius-3 corners
    UI_ELEM_FILLED_RECT = 13,      // UiFilledRectDesc
    UI_ELEM_PLAIN_BUTTON = 14,     // UiPlainButtonDesc
    UI_ELEM_TEXT_BUTTON = 15,      // UiTextButtonDesc
    UI_ELEM_CALLBACK_BITMAP = 16,  // UiCallbackBitmapDesc
    UI_ELEM_STATIC_TEXT = 17,      // UiTextDesc, text by text id
    UI_ELEM_SETTING_ROW = 18,      // UiSettingRowDesc
    UI_ELEM_MENU_ROW = 19,         // UiRowDesc
    UI_ELEM_DOT = 20,              // UiDotDesc
    UI_ELEM_TEXT_ROW = 21,         // UiRowDesc
    UI_ELEM_LIST_ROW_2 = 22,       // UiRowDesc
    UI_ELEM_SETTING_TEXT_ROW = 23, // UiSettingRowDesc
    UI_ELEM_VALUE_ROW = 24,        // UiValueRowDesc
    UI_ELEM_MENU_ROW_2 = 25,       // UiRowDesc
    UI_ELEM_ROUND_FRAME = 26,      // UiFrameDesc, radius-50 corners
};
inline constexpr std::uint32_t UI_ELEMENT_KIND_COUNT = 27;

struct UiElement {
    UiElementKind kind;
    std::int32_t x;  // relative to the container's origin
    std::int32_t y;
    const void* descriptor;
};

// `runtime` holds one pointer per element to its run-time record (an entry
// may be empty, the whole array absent for drawing-only layouts); `hidden`
// (optional) one flag per element, 1 = not drawn (still deleted and still
// found by touch).
struct UiScreenLayout {
    std::uint32_t screen;  // informational
    std::uint32_t count;
    const UiElement* elements;
    void** runtime;
    std::uint32_t* hidden;
};
// The values of a hidden flag.
inline constexpr std::uint32_t UI_SHOWN = 0;
inline constexpr std::uint32_t UI_HIDDEN = 1;

// Run-time record flags.
inline constexpr std::uint8_t UI_FLAG_HIGHLIGHT = 0x01;
inline constexpr std::uint8_t UI_FLAG_DISABLED = 0x02;   // buttons
inline constexpr std::uint8_t UI_FLAG_CALLBACK = 0x02;   // list rows: a release calls the callback
inline constexpr std::uint8_t UI_FLAG_ROW_EVENT = 0x04;  // menu rows: a release reports the row
inline constexpr std::uint8_t UI_FLAG_GREYED = 0x08;     // list rows ignore touches

// An element's action: (target, data, flags). A button's always-clickable
// release passes (target, widget, flags); the pre-switch call of flags value
// 4 passes (target, the switch event, 7); list rows pass (target, row widget,
// flags).
using UiElementCallback = void (*)(std::uint32_t target, std::uintptr_t data, std::uint32_t flags);

// The run-time record of a widget-backed element, owned by its screen.
struct UiElementState {
    WM_HWIN widget = 0;  // 0 = not created
    UiElementCallback callback = nullptr;
    std::uint32_t source = 0;  // word 1 of the switch event
    std::uint32_t target = 0;  // switch target, keypad screen or row value
    std::uint8_t flags = 0;
    std::uint32_t id = 0;      // widget id given at creation
};

// Draws at offset (0, 0); -1 when the layout is missing, else 0.
int UI_DrawLayout(WM_HWIN window, const UiScreenLayout* layout, void** runtime);
int UI_DrawLayoutAt(WM_HWIN window, const UiScreenLayout* layout, void** runtime, int x, int y);
int UI_DrawLayoutElements(WM_HWIN window, const UiScreenLayout* layout, void** runtime, int x, int y);
// Deletes the widgets of every element (nested ones too) and clears their
// handles; -1 when the layout is missing, else 0.
int UI_DeleteLayout(WM_HWIN window, const UiScreenLayout* layout, void** runtime);
// A widget notification of the screen (notification code 1 pressed, 2
// released, 3 moved out): 1 when a press highlighted an element or a callback
// ran, -1 when a release was consumed (switch or keypad sent) or refused, 0
// when no element of the layout owns the widget.
std::int8_t UI_LayoutTouch(const WM_MESSAGE* notification, const UiScreenLayout* layout, void** runtime);
int UI_LayoutTouchAt(const WM_MESSAGE* notification, const UiScreenLayout* layout, void** runtime, int x, int y);
// Forgets the highlighted record (start-up and tests).
void UI_LayoutResetHighlight();
