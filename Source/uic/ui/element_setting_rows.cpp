// Drawing-only rows: kinds 18 and 23 (setting rows with a value per vat), 24
// (value row) and 21 (text row). They keep nothing between paints.

#include "ui/element_kinds.h"

#include "screens/cook/lane_config.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"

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

// Labels are drawn left-aligned whatever a previous value left in force.
void draw_label(const char* s, int x, int y)
{
    if (s == nullptr) return;
    GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_VCENTER);
    GUI_DispStringAt(s, x, y);
}

void draw_value(UiValueCallback cb, bool red, int x, int y)
{
    if (cb == nullptr) return;
    const char* v = cb();
    if (v == nullptr) return;
    GUI_SetFont(UI_ValueFont());
    GUI_SetTextAlign(GUI_TA_HCENTER | GUI_TA_VCENTER);
    GUI_SetColor(red ? UI_COLOR_RED : GUI_BLACK);
    GUI_DispStringAt(v, x, y);
}

void draw_setting_row(const UiSettingRowDesc& d, const char* text, int x, int y)
{
    const UiSavedDrawState saved;
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    const int line_y = y + d.height + kSeparatorDy;
    GUI_DrawHLine(line_y, x + kLabelX, x + d.width + kSeparatorExtra);
    const int mid = y + d.height / 2;
    if (text != nullptr) {
        GUI_SetFont(UI_RowFont());
        draw_label(d.label, x + kLabelX, mid);
        draw_label(text, x + kTextX, mid);
    }
    const bool red = d.red != 0;
    draw_value(d.right_value, red, x + d.width + kRightValueDx, mid);
    if (gLaneConf_IsSplitVat() != 0) draw_value(d.left_value, red, d.width - kLeftValueFromWidth, mid);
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
