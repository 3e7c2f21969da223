// Drawing-only rows: kinds 18 and 23 (setting rows with a value per vat), 24
// (value row) and 21 (text row). They keep nothing between paints.

#include "ui/element_kinds.h"

#include "gui/fonts.h"
#include "screens/cook/lanes/lane_config.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kLabelX = 40;
constexpr int kTextX = 69;
constexpr int kSeparatorDy = 10;
constexpr int kSeparatorExtra = 190;
constexpr int kRightValueDx = 90;
constexpr int kLeftValueFromWidth = 48;  // absolute x = width - 48
constexpr int kValueLabel2X = 60;
constexpr int kValueX = 220;
constexpr int kTextRowLineX = 60;
constexpr int kTextRowTextX = 120;

constexpr int kColumnGap = 8;     // between two values, and a value and the label
constexpr int kLabelLines = 2;    // a label too long for one line is broken once
const GUI_FONT* const kSmallestOneLine = &GUI_Font20;

// Labels are drawn left-aligned whatever a previous value left in force.
void draw_label(const char* s, int x, int y)
{
    if (s == nullptr) return;
    GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_VCENTER);
    GUI_DispStringAt(s, x, y);
}

// A value centred at x in the value font, or a smaller one when it would
// leave its column (max_width wide); returns its left edge (x when none).
int draw_value(UiValueCallback cb, bool red, int x, int y, int max_width)
{
    if (cb == nullptr) return x;
    const char* v = cb();
    if (v == nullptr) return x;
    GUI_SetFont(UI_FontToFit(v, max_width, UI_ValueFont()));
    GUI_SetTextAlign(GUI_TA_HCENTER | GUI_TA_VCENTER);
    GUI_SetColor(red ? UI_COLOR_RED : GUI_BLACK);
    GUI_DispStringAt(v, x, y);
    return x - GUI_GetStringDistX(v) / 2;
}

// The row text in the row font when it fits before the values; else the
// largest font down to 20 in which it fits on one line; else broken at the
// blank nearest its middle into two lines in the largest font that fits.
void draw_row_text(const char* text, int x, int y_mid, int width)
{
    char broken[160];
    const char* shown = text;
    const std::size_t length = std::strlen(text);
    if (length < sizeof broken) {
        std::memcpy(broken, text, length + 1);
        shown = broken;
        GUI_SetFont(UI_FitTextLines(broken, width, UI_RowFont(), kSmallestOneLine));
    } else {
        GUI_SetFont(UI_FontToFit(text, width, UI_RowFont()));
    }
    const int height = GUI_GetFontDistY() * kLabelLines;
    const GUI_RECT r{x, y_mid - height / 2, x + width, y_mid + height / 2};
    GUI_DispStringInRect(shown, &r, GUI_TA_LEFT | GUI_TA_VCENTER);
}

void draw_setting_row(const UiSettingRowDesc& d, const char* text, int x, int y)
{
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    const int line_y = y + d.height + kSeparatorDy;
    const int line_end = x + d.width + kSeparatorExtra;
    GUI_DrawHLine(line_y, x + kLabelX, line_end);
    const int mid = y + d.height / 2;
    const bool red = d.red != 0;
    // Each value stays in its column: on a split fryer the two columns share
    // the distance between their centres, the only one reaches the line's end.
    const bool split = gLaneConf_IsSplitVat() != 0;
    const int right_x = x + d.width + kRightValueDx;
    const int left_x = d.width - kLeftValueFromWidth;
    const int pitch = right_x - left_x - kColumnGap;
    const bool both = split && d.left_value != nullptr;
    int values_left = draw_value(d.right_value, red, right_x, mid, both ? pitch : 2 * (line_end - right_x));
    if (both) values_left = draw_value(d.left_value, red, left_x, mid, pitch);
    if (d.right_value == nullptr && (!split || d.left_value == nullptr)) values_left = line_end;
    GUI_SetColor(GUI_BLACK);
    if (text != nullptr) {
        GUI_SetFont(UI_RowFont());
        draw_label(d.label, x + kLabelX, mid);
        // A two-digit number ("13.") pushes the text to its right.
        const int label_end = d.label != nullptr ? x + kLabelX + GUI_GetStringDistX(d.label) + kColumnGap / 2 : 0;
        const int text_x = std::max(x + kTextX, label_end);
        draw_row_text(text, text_x, mid, values_left - kColumnGap - text_x);
    }
}

}  // namespace

int UI_DrawSettingRowElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    const auto* d = static_cast<const UiSettingRowDesc*>(desc);
    if (d == nullptr) return -1;
    draw_setting_row(*d, d->text_id != 0 ? UI_GetText(static_cast<std::uint16_t>(d->text_id)) : nullptr, x, y);
    return static_cast<int>(d->result);
}

int UI_DrawSettingTextRowElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    const auto* d = static_cast<const UiSettingRowDesc*>(desc);
    if (d == nullptr) return -1;
    draw_setting_row(*d, d->text, x, y);
    return static_cast<int>(d->result);
}

int UI_DrawValueRowElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    const auto* d = static_cast<const UiValueRowDesc*>(desc);
    if (d == nullptr) return -1;
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetFont(UI_RowFont());
    if (d->label2 != nullptr) {
        GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
        if (d->label1 != nullptr) GUI_DispStringAt(d->label1, x + kLabelX, y);
        GUI_DispStringAt(d->label2, x + kValueLabel2X, y);
    }
    if (d->value != nullptr) {
        const char* v = d->value();
        if (v != nullptr) {
            GUI_SetFont(UI_ValueFont());
            GUI_SetTextAlign(GUI_TA_HCENTER | GUI_TA_TOP);
            GUI_SetColor(d->red != 0 ? UI_COLOR_RED : GUI_BLACK);
            GUI_DispStringAt(v, x + kValueX, y);
        }
    }
    return 0;
}

int UI_DrawTextRowElement(WM_HWIN, const void* desc, void*, int x, int y)
{
    const auto* d = static_cast<const UiRowDesc*>(desc);
    if (d == nullptr) return -1;
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    const int line_y = y + d->height - 1;
    const int argument = d->disabled;
    if (argument == 0) GUI_DrawHLine(line_y, x + kTextRowLineX, x + kTextRowLineX + d->width);
    const char* text = d->text_callback != nullptr ? d->text_callback(argument, UI_TEXT_FROM_CALLBACK, 1) : nullptr;
    if (text != nullptr && text[0] != '\0') {
        GUI_DrawHLine(line_y, x + kTextRowLineX, x + kTextRowLineX + d->width);
        if (d->text_id != 0) {
            GUI_DrawBitmap(&bmBulletNormal, x + kTextRowLineX, y);
            const char* row_text = d->text_id == UI_TEXT_FROM_CALLBACK ? text : UI_GetText(static_cast<std::uint16_t>(d->text_id));
            GUI_SetFont(UI_RowFont());
            GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
            GUI_SetTextMode(GUI_TM_TRANS);
            GUI_DispStringAt(row_text, x + kTextRowTextX, y);
        }
    }
    return static_cast<int>(d->result);
}
