// Element kinds 6 (fixed text), 9 (text from a callback) and 17 (text by
// text id), each drawn transparent inside its rectangle.

#include "ui/element_kinds.h"

#include "ui/ui_text.h"

namespace {

// The string the last kind-9 callback returned; a kind-9 element without a
// callback shows it.
const char* g_last_callback_text = "";

void draw_text(const UiTextDesc& d, const char* text, int x, int y)
{
    if (text == nullptr) return;
    const UiSavedDrawState saved;
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(d.colour);
    if (d.font != nullptr) GUI_SetFont(d.font);
    const GUI_RECT r{x, y, x + d.width, y + d.height};
    GUI_DispStringInRect(text, &r, d.align);
}

}  // namespace

int UI_DrawTextElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    const auto* d = static_cast<const UiTextDesc*>(desc);
    if (d == nullptr) return -1;
    draw_text(*d, d->text, x, y);
    return 0;
}

int UI_DrawCallbackTextElement(WM_HWIN, const void* desc, void* record, int x, int y)
{
    const auto* d = static_cast<const UiTextDesc*>(desc);
    if (d == nullptr) return -1;
    if (d->callback != nullptr) {
        const auto* args = static_cast<const UiTextArgs*>(record);
        const char* s = args != nullptr ? d->callback(args->arg0, args->arg1) : d->callback(0, 0);
        g_last_callback_text = s != nullptr ? s : "";
    }
    draw_text(*d, g_last_callback_text, x, y);
    return 0;
}

int UI_DrawStaticTextElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    const auto* d = static_cast<const UiTextDesc*>(desc);
    if (d == nullptr) return -1;
    draw_text(*d, UI_GetText(static_cast<std::uint16_t>(d->text_id)), x, y);
    return 0;
}
