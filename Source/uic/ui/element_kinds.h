#pragma once
// The element kinds of the layout engine: the static descriptor each kind's
// element points to, and the draw and delete functions the engine calls
// through the kind table. Colours are 0xBBGGRR; positions are the element's
// position as the engine computed it, in the window being drawn.

#include "gui/gui.h"
#include "params/param_db.h"
#include "ui/layout.h"

#include <cstddef>
#include <cstdint>

// Text id whose text comes from the element's text callback (the empty text).
inline constexpr std::uint32_t UI_TEXT_FROM_CALLBACK = 981;

inline constexpr GUI_COLOR UI_COLOR_PRESSED = 0x009600;      // pressed buttons
inline constexpr GUI_COLOR UI_COLOR_ROW_PRESSED = 0x00FF00;  // pressed list rows
inline constexpr GUI_COLOR UI_COLOR_GREYED = 0x808080;       // greyed text
inline constexpr GUI_COLOR UI_COLOR_FACE_3D = 0xD0D1D5;      // 3D button face
inline constexpr GUI_COLOR UI_COLOR_YELLOW = 0x00FFFF;
inline constexpr GUI_COLOR UI_COLOR_RED = 0x0000FF;

// ---- descriptors ----------------------------------------------------------

// A streamed bitmap (button flag 0x0800): the bytes of a bitmap stream.
struct UiStreamedBitmap {
    const std::uint8_t* data;
    std::size_t size;
};

// Button flags.
inline constexpr std::uint16_t UI_BTN_ALWAYS_CLICKABLE = 0x0001;
inline constexpr std::uint16_t UI_BTN_SIZE_FROM_BITMAP = 0x0002;
inline constexpr std::uint16_t UI_BTN_CALL_BEFORE_SWITCH = 0x0004;  // only as the whole flags value
inline constexpr std::uint16_t UI_BTN_COLOURED_FACE = 0x0008;
inline constexpr std::uint16_t UI_BTN_SQUARE = 0x0010;
inline constexpr std::uint16_t UI_BTN_BITMAP_ONLY = 0x0020;
inline constexpr std::uint16_t UI_BTN_WHITE_BACKGROUND = 0x0040;
inline constexpr std::uint16_t UI_BTN_BITMAP_CENTRED = 0x0080;
inline constexpr std::uint16_t UI_BTN_3D = 0x0100;
inline constexpr std::uint16_t UI_BTN_TEXT = 0x0200;
inline constexpr std::uint16_t UI_BTN_TEXT_FROM_CALLBACK = 0x0400;
inline constexpr std::uint16_t UI_BTN_STREAMED = 0x0800;

// Option bit 0 of every descriptor that has an options word: a release opens
// the numeric keypad for the record's target.
inline constexpr std::uint32_t UI_OPT_KEYPAD = 0x0001;

// Kinds 1 and 10. The bitmaps are GUI_BITMAPs, or UiStreamedBitmaps with
// UI_BTN_STREAMED.
struct UiButtonDesc {
    GUI_COLOR colour = 0;  // face with UI_BTN_COLOURED_FACE
    std::uint32_t options = 0;
    const void* bitmap_normal = nullptr;
    const void* bitmap_disabled = nullptr;
    const void* bitmap_pressed = nullptr;
    std::int16_t frame_width = 0;
    std::int16_t frame_height = 0;
    std::int16_t widget_width = 0;
    std::int16_t widget_height = 0;
    std::uint16_t flags = 0;
    const GUI_FONT* font = nullptr;
    std::uint32_t text_id = 0;
    GUI_COLOR text_colour = 0;
    std::uint32_t style = 0;  // 1: coloured corners for the 3D faces grey and green
    std::uint32_t (*text_callback)() = nullptr;  // the text id with UI_BTN_TEXT_FROM_CALLBACK
};

// A picture button on the grey 3D face: the picture in every look, centred in
// a square frame of `frame` pixels with a square widget of `widget`, always
// clickable, plus the caller's flags.
constexpr UiButtonDesc UI_FacedPictureButton(const void* picture, int frame, int widget, std::uint16_t flags)
{
    UiButtonDesc d{};
    d.colour = UI_COLOR_FACE_3D;
    d.bitmap_normal = picture;
    d.bitmap_pressed = picture;
    d.bitmap_disabled = picture;
    d.frame_width = static_cast<std::int16_t>(frame);
    d.frame_height = static_cast<std::int16_t>(frame);
    d.widget_width = static_cast<std::int16_t>(widget);
    d.widget_height = static_cast<std::int16_t>(widget);
    d.flags = static_cast<std::uint16_t>(flags | UI_BTN_ALWAYS_CLICKABLE | UI_BTN_BITMAP_CENTRED);
    return d;
}

// Kind 15: a value shown on a button; a release opens the keypad.
struct UiTextButtonDesc {
    GUI_COLOR colour = 0;
    std::uint32_t options = 0;
    GUI_COLOR text_colour = 0;
    const GUI_FONT* font = nullptr;
    const char* text = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Kinds 2 and 3.
struct UiBitmapDesc {
    std::uint32_t reserved = 0;
    const GUI_BITMAP* bitmap = nullptr;
};

// Kind 16.
struct UiCallbackBitmapDesc;
using UiBitmapCallback = const GUI_BITMAP* (*)(const UiCallbackBitmapDesc* desc, int x, int y);
struct UiCallbackBitmapDesc {
    std::uint32_t reserved = 0;
    UiBitmapCallback callback = nullptr;
};

// The run-time record of a kind-9 element: the two words handed to its callback.
struct UiTextArgs {
    std::uintptr_t arg0 = 0;
    std::uintptr_t arg1 = 0;
};
using UiTextCallback = const char* (*)(std::uintptr_t arg0, std::uintptr_t arg1);

// Kinds 6 (text), 9 (callback) and 17 (text_id), drawn inside
// (x, y)-(x + width, y + height).
struct UiTextDesc {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const GUI_FONT* font = nullptr;  // optional
    const char* text = nullptr;
    UiTextCallback callback = nullptr;
    std::uint32_t text_id = 0;
    GUI_COLOR colour = 0;
    int align = 0;
};

// Kinds 12 and 26.
struct UiFrameDesc {
    std::int16_t reserved0 = 0;
    std::int16_t reserved1 = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
};

// Kind 13.
struct UiFilledRectDesc {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t swap = 0;  // non-zero: width and height exchanged
    GUI_COLOR colour = 0;
};

// Kind 8; run-time record UiLaneButtonState.
struct UiLaneButtonDesc {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::uint32_t result = 0;
};
struct UiLaneButtonState {
    WM_HWIN widget = 0;
    std::uint32_t id = 0;
};

// Kind 14: a button widget with its own window callback.
struct UiPlainButtonDesc {
    std::uint32_t result = 0;
    std::uint32_t options = 0;
    WM_CALLBACK* callback = nullptr;
    std::uint32_t reserved0 = 0;
    std::uint32_t reserved1 = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
};

// Kinds 7, 19, 21, 22 and 25. The text callback gives kinds 19 and 25 their
// suffix (called with (0, text id, 0)) and kind 21 its row text and whether
// the row shows at all (called with (argument, 981, 1)).
using UiRowTextCallback = const char* (*)(std::int32_t argument, std::uint32_t text_id, std::uint32_t mode);
struct UiRowDesc {
    std::uint32_t result = 0;
    std::uint32_t options = 0;
    std::uint32_t text_id = 0;
    const char* text = nullptr;  // kind 25: the row's own string
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::uint32_t reserved0 = 0;
    std::uint32_t reserved1 = 0;
    UiRowTextCallback text_callback = nullptr;
    std::int8_t disabled = 0;  // kinds 19 and 25: the row ignores touches; kind 21: the callback's argument
};

// Kinds 18 (text by id) and 23 (plain string).
using UiValueCallback = const char* (*)();
struct UiSettingRowDesc {
    std::uint32_t result = 0;
    std::uint32_t options = 0;
    std::uint32_t text_id = 0;
    const char* text = nullptr;  // kind 23
    std::int16_t width = 0;
    std::int16_t height = 0;
    const char* label = nullptr;  // the row's number ("1.", "2.", ...)
    std::uint32_t reserved = 0;
    std::int16_t red = 0;  // non-zero: values in red
    UiValueCallback left_value = nullptr;   // split vat only
    UiValueCallback right_value = nullptr;  // the only vat's on a one-vat fryer
};

// Kind 24.
struct UiValueRowDesc {
    std::uint32_t reserved0 = 0;
    std::uint32_t reserved1 = 0;
    const char* label2 = nullptr;
    const char* label1 = nullptr;
    std::uint32_t reserved2 = 0;
    std::uint32_t red = 0;
    UiValueCallback value = nullptr;
};

// Kind 20.
struct UiDotDesc {
    std::int32_t radius = 0;
    GUI_COLOR outline = 0;
    GUI_COLOR colour_a = 0;
    GUI_COLOR colour_b = 0;
    std::uint8_t blink = 0;  // 1: the shared phase flips before each fill
};

// Keeps the drawing colours, font, text mode and alignment an element kind
// changes, and puts them back when the element is drawn.
class UiSavedDrawState {
public:
    UiSavedDrawState()
        : color_(GUI_GetColor()), bk_(GUI_GetBkColor()), font_(GUI_GetFont()), mode_(GUI_GetTextMode()),
          align_(GUI_GetTextAlign())
    {
    }
    ~UiSavedDrawState()
    {
        GUI_SetTextAlign(align_);
        GUI_SetTextMode(mode_);
        GUI_SetFont(font_);
        GUI_SetBkColor(bk_);
        GUI_SetColor(color_);
    }
    UiSavedDrawState(const UiSavedDrawState&) = delete;
    UiSavedDrawState& operator=(const UiSavedDrawState&) = delete;

private:
    GUI_COLOR color_;
    GUI_COLOR bk_;
    const GUI_FONT* font_;
    int mode_;
    int align_;
};

// ---- the kind table ---------------------------------------------------------

using UiDrawFn = int (*)(WM_HWIN window, const void* desc, void* record, int x, int y);
using UiDeleteFn = void (*)(void* record);

struct UiElementKindOps {
    UiDrawFn draw;                       // nullptr: draws nothing
    UiDeleteFn erase;                    // nullptr: nothing to delete
    std::uint32_t (*options)(const void* desc);       // the descriptor's option word
    std::uint16_t (*button_flags)(const void* desc);  // button flags (kinds 1, 10)
    // The layout engine handles the touches of the element's widget (its
    // run-time record is a UiElementState); list rows handle their own.
    bool engine_touch;
};

// The operations of a kind; a kind without an entry (5, above 26) has none.
const UiElementKindOps& UI_ElementKindOps(std::uint32_t kind);

// ---- per kind (called only by the layout engine) ----------------------------
int UI_DrawButtonElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawButton3D(const UiButtonDesc& d, const UiElementState* record, int x, int y);
int UI_DrawButtonFlat(const UiButtonDesc& d, const UiElementState* record, int x, int y);
void UI_DeleteButtonElement(void* record);
int UI_DrawTextButtonElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawBitmapElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawCallbackBitmapElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawTextElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawCallbackTextElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawStaticTextElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawFilledRectElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawFrameElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawRoundFrameElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawPlaceholderElement(WM_HWIN window, const void* desc, void* record, int x, int y);
void UI_DeletePlaceholderElement(void* record);
int UI_DrawDotIndicatorElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawLaneButtonElement(WM_HWIN window, const void* desc, void* record, int x, int y);
void UI_DeleteLaneButtonElement(void* record);
int UI_DrawPlainButtonElement(WM_HWIN window, const void* desc, void* record, int x, int y);
void UI_DeletePlainButtonElement(void* record);
int UI_DrawListRowElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawListRow2Element(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawMenuRowElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawMenuRow2Element(WM_HWIN window, const void* desc, void* record, int x, int y);
void UI_DeleteListRowElement(void* record);
int UI_DrawSettingRowElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawSettingTextRowElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawValueRowElement(WM_HWIN window, const void* desc, void* record, int x, int y);
int UI_DrawTextRowElement(WM_HWIN window, const void* desc, void* record, int x, int y);

// ---- rows and lanes -----------------------------------------------------------
inline constexpr std::size_t UI_ROW_TABLE_SIZE = 5;
inline constexpr std::size_t UI_LANE_COUNT = 12;
inline constexpr int UI_LANE_FIRST_ID = 2969;  // lanes 0..11 = widget ids 2969..2980

// Row widget callbacks (kinds 7, 22, 19, 25).
void UI_ListRowCb(WM_MESSAGE* msg);
void UI_ListRow2Cb(WM_MESSAGE* msg);
void UI_MenuRowCb(WM_MESSAGE* msg);
void UI_MenuRow2Cb(WM_MESSAGE* msg);
// The widget of the row released last (0 = none).
WM_HWIN UI_GetClickedRow();
WM_HWIN UI_GetClickedMenuRow();
// Number of rows registered now.
std::size_t UI_RowCount();
// Redraws the registered lane button of lane 0..11.
void UI_LaneButtonInvalidate(std::uint32_t lane);
// The registered lane button of lane 0..11 (nullptr while none).
const UiLaneButtonState* UI_GetLaneButton(std::uint32_t lane);
// Deletes the widget whose handle is in the slot and clears the slot.
void UI_DeleteWidget(WM_HWIN* slot);
// Text callback of the group grid: the name of recipe group 0..7 in the
// current language.
const char* UI_GroupNameText(std::uint32_t group);
// Forgets every row, lane and phase (start-up and tests).
void UI_ElementKindsReset();
void UI_ResetLaneTable();
void UI_ResetDotPhase();

// The fonts of the kinds.
const GUI_FONT* UI_RowFont();
const GUI_FONT* UI_ValueFont();
