// Element kinds 1 and 10 (buttons, flat or 3D) and 15 (text button).

#include "ui/element_kinds.h"

#include "gui/button.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>

namespace {

// Puts a button on screen in two parts: a frame or bevelled face painted directly, and a BUTTON
// widget that is created on the first draw and remembered in the element's record. Frame and
// widget are sized from the same geometry, worked out afresh on each draw. Later draws refresh
// text and face colour but leave a bitmap button's widget as it is. Text button elements consist
// of the widget alone. UI_DeleteButtonElement removes the widget and clears the handle, after
// which a draw creates a new one.
constexpr int kRadius = 8;
// Per side, so a frame sized from its bitmap is 10 pixels larger each way.
constexpr int kBitmapMargin = 5;

// Light bevel along the top and left edges, dark along the right and bottom.
constexpr GUI_COLOR kBevelTop[] = {0xDEDED6, 0xDEDEDE};
constexpr GUI_COLOR kBevelLeft = 0xDED6D6;
// Entry 0 is the outermost line of the bevel, entry 1 the line one pixel further in.
constexpr GUI_COLOR kBevelRight[] = {0x292929, 0x313131};
constexpr GUI_COLOR kBevelBottom[] = {0x212121, 0x525252};

// Corners: top left, top right, bottom left, bottom right.
using CornerSet = std::array<const GUI_BITMAP*, 4>;
constexpr CornerSet kCornersNormal = {&bmCorner3dNormalTl, &bmCorner3dNormalTr, &bmCorner3dNormalBl,
                                      &bmCorner3dNormalBr};
constexpr CornerSet kCornersPressed = {&bmCorner3dPressedTl, &bmCorner3dPressedTr, &bmCorner3dPressedBl,
                                       &bmCorner3dPressedBr};
constexpr CornerSet kCornersColouredGrey = {&bmCorner3dColouredGreyTl, &bmCorner3dColouredGreyTr,
                                            &bmCorner3dColouredGreyBl, &bmCorner3dColouredGreyBr};
constexpr CornerSet kCornersColouredGreen = {&bmCorner3dColouredGreenTl, &bmCorner3dColouredGreenTr,
                                             &bmCorner3dColouredGreenBl, &bmCorner3dColouredGreenBr};

// The frame is the outer box, the widget the BUTTON inside it, and the margins are the gap at the
// left and top.
struct Geometry {
    int frame_w, frame_h, widget_w, widget_h, margin_x, margin_y;
};

// Size of a descriptor bitmap (a GUI_BITMAP, or a stream with UI_BTN_STREAMED).
bool bitmap_of(const UiButtonDesc& d, const void* p, GUI_BITMAP& out)
{
    if (p == nullptr) return false;
    // The flag alone decides how the untyped pointer is read, so it has to be right for all of a
    // descriptor's bitmaps. False means there is no usable bitmap.
    if ((d.flags & UI_BTN_STREAMED) != 0) {
        const auto* s = static_cast<const UiStreamedBitmap*>(p);
        return GUI_BITMAP_FromStream(&out, s->data, s->size) != 0;
    }
    out = *static_cast<const GUI_BITMAP*>(p);
    return true;
}

Geometry geometry(const UiButtonDesc& d)
{
    Geometry g{d.frame_width, d.frame_height, d.widget_width, d.widget_height, 0, 0};
    GUI_BITMAP bm{};
    // If the normal bitmap cannot be read, the sizes given in the descriptor stand.
    if ((d.flags & (UI_BTN_SIZE_FROM_BITMAP | UI_BTN_BITMAP_ONLY)) != 0 && bitmap_of(d, d.bitmap_normal, bm)) {
        g.widget_w = bm.XSize;
        g.widget_h = bm.YSize;
        // A 40x30 bitmap gives a 50x40 frame with UI_BTN_SIZE_FROM_BITMAP. With UI_BTN_BITMAP_ONLY
        // alone the frame equals the bitmap, the margins become 0 and draw_frame leaves the frame
        // out.
        const int extra = (d.flags & UI_BTN_SIZE_FROM_BITMAP) != 0 ? 2 * kBitmapMargin : 0;
        g.frame_w = g.widget_w + extra;
        g.frame_h = g.widget_h + extra;
    }
    // The added 1 rounds an odd gap up: a frame of 51 around a widget of 40 gives (11 + 1) / 2 =
    // 6.
    g.margin_x = (g.frame_w - g.widget_w + 1) / 2;
    g.margin_y = (g.frame_h - g.widget_h + 1) / 2;
    return g;
}

const char* button_text(const UiButtonDesc& d)
{
    // Without a callback the fixed text id is used, even when the flag asks for one.
    const std::uint32_t id = (d.flags & UI_BTN_TEXT_FROM_CALLBACK) != 0 && d.text_callback != nullptr
                                 ? d.text_callback()
                                 : d.text_id;
    return UI_GetText(static_cast<std::uint16_t>(id));
}

void set_bitmaps(WM_HWIN h, const UiButtonDesc& d, const Geometry& g)
{
    // Must stay in the same order as kIndex below.
    const void* states[3] = {d.bitmap_normal, d.bitmap_pressed, d.bitmap_disabled};
    constexpr unsigned kIndex[3] = {BUTTON_BI_UNPRESSED, BUTTON_BI_PRESSED, BUTTON_BI_DISABLED};
    for (int i = 0; i < 3; ++i) {
        GUI_BITMAP bm{};
        if (!bitmap_of(d, states[i], bm)) continue;
        int ox = 0;
        int oy = 0;
        if ((d.flags & UI_BTN_BITMAP_CENTRED) != 0) {
            // Each state is centred by its own size: a bitmap 30 wide in a widget 40 wide starts
            // at 5.
            ox = (g.widget_w - bm.XSize) / 2;
            oy = (g.widget_h - bm.YSize) / 2;
        }
        if ((d.flags & UI_BTN_STREAMED) != 0) {
            const auto* s = static_cast<const UiStreamedBitmap*>(states[i]);
            BUTTON_SetStreamedBitmapEx(h, kIndex[i], s->data, s->size, ox, oy);
        } else {
            BUTTON_SetBitmapEx(h, kIndex[i], static_cast<const GUI_BITMAP*>(states[i]), ox, oy);
        }
    }
}

void set_text(WM_HWIN h, const UiButtonDesc& d)
{
    if (d.font != nullptr) BUTTON_SetFont(h, d.font);
    BUTTON_SetText(h, button_text(d));
    for (unsigned i : {BUTTON_CI_UNPRESSED, BUTTON_CI_PRESSED, BUTTON_CI_DISABLED}) BUTTON_SetTextColor(h, i, d.text_colour);
}

// A text button's coloured face fills the widget too, not only its frame:
// the colour is what marks the choice.
void set_face(WM_HWIN h, const UiButtonDesc& d)
{
    // Only the unpressed colour is set, so pressing the button still changes how it looks.
    if ((d.flags & UI_BTN_COLOURED_FACE) != 0) BUTTON_SetBkColor(h, BUTTON_CI_UNPRESSED, d.colour);
}

void create_or_refresh(WM_HWIN window, const UiButtonDesc& d, UiElementState& rec, const Geometry& g, int x, int y)
{
    const bool text = (d.flags & (UI_BTN_TEXT | UI_BTN_TEXT_FROM_CALLBACK)) != 0;
    // An existing widget gets its text again, since a callback or the language may give another
    // one by now. Position, size and bitmaps are fixed at creation; to change them, delete the
    // element's widget and draw again.
    if (rec.widget != 0) {
        if (text) {
            set_text(rec.widget, d);
            set_face(rec.widget, d);
        }
        return;
    }
    // The record's id becomes the widget's id, by which the parent window tells its buttons apart
    // in notifications.
    rec.widget = BUTTON_CreateEx(x + g.margin_x, y + g.margin_y, g.widget_w, g.widget_h, window, WM_CF_SHOW, 0,
                                 static_cast<int>(rec.id));
    // The handle stays 0 on failure, so the next draw tries again.
    if (rec.widget == 0) return;
    if (text) {
        set_text(rec.widget, d);
        set_face(rec.widget, d);
    } else {
        set_bitmaps(rec.widget, d, g);
    }
    if ((d.flags & UI_BTN_WHITE_BACKGROUND) != 0) {
        for (unsigned i : {BUTTON_CI_UNPRESSED, BUTTON_CI_PRESSED, BUTTON_CI_DISABLED}) BUTTON_SetBkColor(rec.widget, i, GUI_WHITE);
    }
}

// No record counts as not highlighted, so the drawing functions also work without one.
bool highlighted(const UiElementState* rec) { return rec != nullptr && (rec->flags & UI_FLAG_HIGHLIGHT) != 0; }

GUI_COLOR face(const UiButtonDesc& d, const UiElementState* rec, GUI_COLOR plain)
{
    // The highlight wins over a descriptor's own face colour.
    if (highlighted(rec)) return UI_COLOR_PRESSED;
    return (d.flags & UI_BTN_COLOURED_FACE) != 0 ? d.colour : plain;
}

const CornerSet& corners(const UiButtonDesc& d, GUI_COLOR fill, bool pressed)
{
    // The choice follows the fill really used, so the corner bitmaps blend with the face. In style
    // 1 a highlighted button has the pressed colour and gets the green set; with a custom colour
    // it falls back to the plain sets.
    if (d.style == 1 && fill == UI_COLOR_FACE_3D) return kCornersColouredGrey;
    if (d.style == 1 && fill == UI_COLOR_PRESSED) return kCornersColouredGreen;
    return pressed ? kCornersPressed : kCornersNormal;
}

void draw_frame(const UiButtonDesc& d, const UiElementState* rec, const Geometry& g, int x, int y)
{
    const GUI_COLOR old = GUI_GetColor();
    const int r = (d.flags & UI_BTN_SQUARE) != 0 ? 0 : kRadius;
    // With both margins 0 the widget covers the whole frame and there is nothing to paint around
    // it.
    if (g.margin_x != 0 || g.margin_y != 0) {
        GUI_SetColor(GUI_BLACK);
        GUI_DrawRoundedRect(x, y, x + g.frame_w, y + g.frame_h, r);
        GUI_SetColor(face(d, rec, GUI_WHITE));
        // Inset by one pixel on each side to leave the black outline visible.
        GUI_FillRoundedRect(x + 1, y + 1, x + g.frame_w - 1, y + g.frame_h - 1, r);
    }
    if ((d.options & UI_OPT_KEYPAD) != 0) {
        const GUI_BITMAP& m = bmKeypadMarker;
        // The marker straddles the right edge, half of it outside the frame, and is centred
        // vertically.
        GUI_DrawBitmap(&m, x + g.frame_w - m.XSize / 2, y + (g.frame_h - m.YSize) / 2);
    }
    GUI_SetColor(old);
}

}  // namespace

int UI_DrawButtonFlat(const UiButtonDesc& d, const UiElementState* record, int x, int y)
{
    draw_frame(d, record, geometry(d), x, y);
    return 0;
}

int UI_DrawButton3D(const UiButtonDesc& d, const UiElementState* record, int x, int y)
{
    const Geometry g = geometry(d);
    const GUI_COLOR old = GUI_GetColor();
    const int r = (d.flags & UI_BTN_SQUARE) != 0 ? 0 : kRadius;
    const int x1 = x + g.frame_w;
    const int y1 = y + g.frame_h;
    const GUI_COLOR fill = face(d, record, UI_COLOR_FACE_3D);
    GUI_SetColor(fill);
    GUI_FillRoundedRect(x + 1, y + 1, x1 - 1, y1 - 1, r);
    for (int i = 0; i < 2; ++i) {
        GUI_SetColor(kBevelTop[i]);
        // The bevel lines stop r pixels short of each end, leaving room for the corner bitmaps.
        GUI_DrawHLine(y + i, x + r, x1 - r);
        GUI_SetColor(kBevelRight[i]);
        GUI_DrawVLine(x1 - i, y + r, y1 - r);
        GUI_SetColor(kBevelBottom[i]);
        GUI_DrawHLine(y1 - i, x + r, x1 - r);
    }
    GUI_SetColor(kBevelLeft);
    GUI_DrawVLine(x, y + r, y1 - r);
    GUI_DrawVLine(x + 1, y + r, y1 - r);
    const CornerSet& set = corners(d, fill, highlighted(record));
    // The first bitmap's size is used for all four, so a corner set needs bitmaps of equal size.
    const int cw = set[0]->XSize;
    const int ch = set[0]->YSize;
    GUI_DrawBitmap(set[0], x, y);
    // x1 and y1 are the last pixels of the frame, hence the 1: with x1 = 100 and a corner 8 wide
    // it covers 93 to 100.
    GUI_DrawBitmap(set[1], x1 + 1 - cw, y);
    GUI_DrawBitmap(set[2], x, y1 + 1 - ch);
    GUI_DrawBitmap(set[3], x1 + 1 - cw, y1 + 1 - ch);
    if ((d.options & UI_OPT_KEYPAD) != 0) {
        const GUI_BITMAP& m = bmKeypadMarker;
        GUI_DrawBitmap(&m, x1 - m.XSize / 2, y + (g.frame_h - m.YSize) / 2);
    }
    GUI_SetColor(old);
    return 0;
}

int UI_DrawButtonElement(WM_HWIN window, const void* desc, void* record, int x, int y)
{
    if (desc == nullptr) return -1;
    const auto& d = *static_cast<const UiButtonDesc*>(desc);
    auto* rec = static_cast<UiElementState*>(record);
    UiDrawLock lock(UiDrawLock::Button);
    // Without a record there is nowhere to keep a widget handle, so only the frame or face is
    // painted.
    if (rec != nullptr) create_or_refresh(window, d, *rec, geometry(d), x, y);
    return (d.flags & UI_BTN_3D) != 0 ? UI_DrawButton3D(d, rec, x, y) : UI_DrawButtonFlat(d, rec, x, y);
}

void UI_DeleteButtonElement(void* record)
{
    auto* rec = static_cast<UiElementState*>(record);
    if (rec == nullptr || rec->widget == 0) return;
    WM_DeleteWindow(rec->widget);
    // Clearing the handle makes a second call do nothing and lets the next draw create the widget
    // anew.
    rec->widget = 0;
}

int UI_DrawTextButtonElement(WM_HWIN window, const void* desc, void* record, int x, int y)
{
    auto* rec = static_cast<UiElementState*>(record);
    // The record is required here, unlike in UI_DrawButtonElement, because the widget is all there
    // is to show.
    if (desc == nullptr || rec == nullptr) return -1;
    const auto& d = *static_cast<const UiTextButtonDesc*>(desc);
    UiDrawLock lock(UiDrawLock::Button);
    if (rec->widget == 0) {
        rec->widget = BUTTON_CreateEx(x, y, d.width, d.height, window, WM_CF_SHOW, 0, static_cast<int>(rec->id));
        if (rec->widget == 0) return -1;
    }
    // Font, text and colours are set on each draw, so changes in the descriptor reach an existing
    // widget; its place and size do not change.
    if (d.font != nullptr) BUTTON_SetFont(rec->widget, d.font);
    BUTTON_SetText(rec->widget, d.text);
    for (unsigned i : {BUTTON_CI_UNPRESSED, BUTTON_CI_PRESSED, BUTTON_CI_DISABLED}) BUTTON_SetTextColor(rec->widget, i, d.text_colour);
    BUTTON_SetBkColor(rec->widget, BUTTON_CI_UNPRESSED, d.colour);
    BUTTON_SetBkColor(rec->widget, BUTTON_CI_PRESSED, UI_COLOR_PRESSED);
    return 0;
}
