// Progress bar widget.

#include "gui/progbar.h"

#include "gui/fonts.h"
#include "gui/gui_private.h"

#include <algorithm>
#include <cstdio>

using namespace gui_detail;

namespace {

// Shows a value as two filled rectangles side by side with a percentage over them. The setters
// change the widget's data under the lock and only invalidate; the drawing happens when the window
// manager sends WM_PAINT to the callback. A new value invalidates just the columns and glyphs that
// differ, so painting and invalidating must share the same column, percentage and alignment
// calculations. The value is stored as given and limited to the range whenever it is used.
struct ProgbarData {
    int value;
    int min;
    int max;
    GUI_COLOR bar[2];
    GUI_COLOR text[2];
    // Held by pointer, so the font must outlive the widget's use of it.
    const GUI_FONT* font;
    bool show_text;
};

ProgbarData* data(PROGBAR_Handle h) { return static_cast<ProgbarData*>(wm_widget(h, WidgetKind::progbar)); }

// How many columns of a bar `width` wide show done at `value`.
int done_columns(const ProgbarData& p, int value, int width)
{
    const int span = std::max(p.max - p.min, 1);
    // Multiplying first keeps the precision, and the result rounds down: 33 of 0..100 on 150
    // columns gives 49. The product has to fit an int.
    return (std::clamp(value, p.min, p.max) - p.min) * width / span;
}

// The percentage shown at `value`.
void percent_text(const ProgbarData& p, int value, char (&buf)[16])
{
    const int span = std::max(p.max - p.min, 1);
    std::snprintf(buf, sizeof buf, "%d%%", (std::clamp(value, p.min, p.max) - p.min) * 100 / span);
}

// Shared by painting and change detection; if they differed, the wrong glyphs would be repainted.
constexpr int kTextAlign = GUI_TA_HCENTER | GUI_TA_VCENTER;

void paint(PROGBAR_Handle h, const ProgbarData& p)
{
    GUI_RECT client{};
    WM_GetClientRect(h, &client);
    const int width = client.x1 + 1;
    const int done = done_columns(p, p.value, width);
    GUI_SetColor(p.bar[PROGBAR_CI_DONE]);
    // The two fills meet at `done` without overlap; an empty part is skipped, as its right end
    // would lie left of its start.
    if (done > 0) GUI_FillRect(0, 0, done - 1, client.y1);
    GUI_SetColor(p.bar[PROGBAR_CI_UNDONE]);
    if (done < width) GUI_FillRect(done, 0, client.x1, client.y1);
    if (!p.show_text) return;
    char buf[16];
    percent_text(p, p.value, buf);
    GUI_SetFont(p.font);
    // Transparent, so that the bar stays visible between the glyphs.
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(p.text[PROGBAR_CI_DONE]);
    GUI_DispStringInRect(buf, &client, kTextAlign);
}

// A new value paints again only the columns between the bar's old and new
// ends and the glyphs of the percentage that change.
void invalidate_value_change(PROGBAR_Handle h, const ProgbarData& p, int before)
{
    GUI_RECT client{};
    WM_GetClientRect(h, &client);
    const int width = client.x1 + 1;
    const int a = done_columns(p, before, width);
    const int b = done_columns(p, p.value, width);
    if (a != b) {
        // Works for rising and falling values: 30 to 50 on 200 columns repaints 60..99. A small
        // step may move no column and change no digit, and then nothing is repainted.
        const GUI_RECT columns{std::min(a, b), 0, std::max(a, b) - 1, client.y1};
        WM_InvalidateRect(h, &columns);
    }
    if (!p.show_text) return;
    char was[16];
    char now[16];
    percent_text(p, before, was);
    percent_text(p, p.value, now);
    const GUI_RECT glyphs = GUI_GetStringChangeRect(p.font, was, p.font, now, &client, kTextAlign);
    if (!empty(glyphs)) WM_InvalidateRect(h, &glyphs);
}

}  // namespace

void PROGBAR_Callback(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    Guard g;
    ProgbarData* p = data(msg->hWin);
    // Painting is handled completely here; other messages get the default treatment.
    if (p != nullptr && msg->MsgId == WM_PAINT) {
        paint(msg->hWin, *p);
        return;
    }
    WM_DefaultProc(msg);
}

PROGBAR_Handle PROGBAR_CreateEx(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t winFlags,
                                int /*exFlags*/, int id)
{
    Guard g;
    const PROGBAR_Handle h = wm_create_widget(x0, y0, xsize, ysize, parent, winFlags, PROGBAR_Callback, 0,
                                              WidgetKind::progbar, sizeof(ProgbarData));
    ProgbarData* p = data(h);
    if (p == nullptr) return 0;
    // The value and minimum are not set here, so they rely on the widget's data starting zeroed.
    p->max = 100;
    p->bar[PROGBAR_CI_DONE] = 0x009600;
    p->bar[PROGBAR_CI_UNDONE] = 0xD0D1D5;
    p->text[PROGBAR_CI_DONE] = GUI_BLACK;
    p->text[PROGBAR_CI_UNDONE] = GUI_BLACK;
    p->font = &GUI_Font16;
    p->show_text = true;
    WM_SetId(h, id);
    return h;
}

void PROGBAR_SetValue(PROGBAR_Handle h, int value)
{
    Guard g;
    if (ProgbarData* p = data(h); p != nullptr && p->value != value) {
        const int before = p->value;
        // Stored before the call, which reads the new value from the data and gets the old one
        // separately.
        p->value = value;
        invalidate_value_change(h, *p, before);
    }
}

int PROGBAR_GetValue(PROGBAR_Handle h) { return widget_get(h, data, &ProgbarData::value); }

void PROGBAR_SetMinMax(PROGBAR_Handle h, int min, int max)
{
    Guard g;
    // An empty or reversed range is ignored. The value is not adjusted, so one outside the new
    // range shows as 0% or 100%.
    if (ProgbarData* p = data(h); p != nullptr && min < max) {
        p->min = min;
        p->max = max;
        WM_InvalidateWindow(h);
    }
}

void PROGBAR_SetBarColor(PROGBAR_Handle h, unsigned index, GUI_COLOR color)
{
    Guard g;
    // The index is unsigned, so this one test covers both ends.
    if (ProgbarData* p = data(h); p != nullptr && index < 2) {
        p->bar[index] = color;
        WM_InvalidateWindow(h);
    }
}

void PROGBAR_SetTextColor(PROGBAR_Handle h, unsigned index, GUI_COLOR color)
{
    Guard g;
    if (ProgbarData* p = data(h); p != nullptr && index < 2) {
        p->text[index] = color;
        WM_InvalidateWindow(h);
    }
}

void PROGBAR_SetFont(PROGBAR_Handle h, const GUI_FONT* font)
{
    widget_set(h, data, &ProgbarData::font, font, font != nullptr);
}

// The comparison yields a bool, as the template needs the value to have the field's type.
void PROGBAR_SetShowText(PROGBAR_Handle h, int onOff) { widget_set(h, data, &ProgbarData::show_text, onOff != 0); }
