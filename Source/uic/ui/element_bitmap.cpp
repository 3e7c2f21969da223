// Element kinds 2 and 3 (bitmap) and 16 (bitmap chosen by a callback).

#include "ui/element_kinds.h"

// Draws a bitmap held by the descriptor or chosen by its callback at each draw. Both functions
// return 0 once drawn, or -1 without drawing when the descriptor, callback or bitmap is missing.
int UI_DrawBitmapElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    const auto* d = static_cast<const UiBitmapDesc*>(desc);
    if (d == nullptr || d->bitmap == nullptr) return -1;
    GUI_DrawBitmap(d->bitmap, x, y);
    return 0;
}

int UI_DrawCallbackBitmapElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    const auto* d = static_cast<const UiCallbackBitmapDesc*>(desc);
    if (d == nullptr || d->callback == nullptr) return -1;
    const GUI_BITMAP* bm = d->callback(d, x, y);
    if (bm == nullptr) return -1;
    GUI_DrawBitmap(bm, x, y);
    return 0;
}
