// Element kinds 12 and 26 (outlined frames), 13 (filled rectangle), 20 (dot
// indicator) and 4 (placeholder).

#include "ui/element_kinds.h"

namespace {

// The frame kinds share draw_frame and differ only in this corner radius, 3 against 50.
constexpr int kFrameRadius = 3;
constexpr int kRoundFrameRadius = 50;

// One phase for every blinking dot.
std::uint8_t g_dot_phase = 0;

// A null descriptor gives -1 before anything is drawn. The caller's colour is put back afterwards,
// so later elements don't inherit the black.
int draw_frame(const void* desc, int x, int y, int radius)
{
    const auto* d = static_cast<const UiFrameDesc*>(desc);
    if (d == nullptr) return -1;
    const GUI_COLOR old = GUI_SetColor(GUI_BLACK);
    GUI_DrawRoundedRect(x, y, x + d->width, y + d->height, radius);
    GUI_SetColor(old);
    return 0;
}

}  // namespace

int UI_DrawFrameElement(WM_HWIN, const void* desc, void*, int x, int y) { return draw_frame(desc, x, y, kFrameRadius); }

int UI_DrawRoundFrameElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    return draw_frame(desc, x, y, kRoundFrameRadius);
}

int UI_DrawFilledRectElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    const auto* d = static_cast<const UiFilledRectDesc*>(desc);
    if (d == nullptr) return -1;
    // With swap set, a descriptor 30 wide and 80 high fills from x to x + 80 and from y to y + 30.
    const int w = d->swap != 0 ? d->height : d->width;
    const int h = d->swap != 0 ? d->width : d->height;
    const GUI_COLOR old = GUI_SetColor(d->colour);
    GUI_FillRect(x, y, x + w, y + h);
    GUI_SetColor(old);
    return 0;
}

int UI_DrawDotIndicatorElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    const auto* d = static_cast<const UiDotDesc*>(desc);
    if (d == nullptr) return -1;
    const GUI_COLOR old = GUI_SetColor(d->outline);
    GUI_DrawCircle(x, y, d->radius);
    // The phase flips once per paint of a blinking dot, not by time, so the repaint rate sets the
    // blink rate.
    if (d->blink == 1) g_dot_phase ^= 1;
    GUI_SetColor(g_dot_phase == 1 ? d->colour_b : d->colour_a);
    // One pixel less than the outline's radius, so the fill leaves the ring visible.
    GUI_FillCircle(x, y, d->radius - 1);
    GUI_SetColor(old);
    return 0;
}

int UI_DrawPlaceholderElement(WM_HWIN, const void*, void*, int, int) { return 0; }

void UI_DeletePlaceholderElement(void*) {}

// After this the next blinking dot flips the phase to 1 and shows colour_b.
void UI_ResetDotPhase() { g_dot_phase = 0; }
