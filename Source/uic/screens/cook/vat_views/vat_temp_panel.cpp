// The temperature panel of a vat view: four rows (ACTUAL, SET POINT, AIF,
// ATO) of label, frame and value, in the vat's container (elements 27..38)
// and drawn on their own over the home screen by the temperature toggle.

#include "gui/fonts.h"
#include "params/param_ids.h"
#include "screens/cook/vat_views/cook_vat_record.h"
#include "screens/cook/lanes/lane_layout.h"
#include "ui/gui_app.h"
#include "ui/ui_common.h"

#include <cstdio>

namespace {

constexpr std::uint16_t kTextActual = 4;
constexpr std::uint16_t kTextSetPoint = 1044;
constexpr std::uint16_t kTextAif = 9;
constexpr std::uint16_t kTextAto = 19;
constexpr std::array<std::uint16_t, VAT_TEMP_ROWS> kLabels = {kTextActual, kTextSetPoint, kTextAif, kTextAto};

constexpr int kLabelWidth = 90;
constexpr int kValueWidth = 55;
constexpr int kRowHeight = 25;
constexpr int kLabelOverhang = (kLabelWidth - kValueWidth) / 2;

enum Row : std::uint32_t { ROW_ACTUAL = 0, ROW_SET_POINT = 1, ROW_AIF = 2, ROW_ATO = 3 };

// Elements of each row: label, frame, value.
struct RowElements {
    std::uint32_t label;
    std::uint32_t frame;
    std::uint32_t value;
};
constexpr std::array<RowElements, VAT_TEMP_ROWS> kRows = {{{27, 29, 31}, {28, 30, 32}, {33, 34, 35}, {36, 37, 38}}};

// Where each row's frame stands (relative to the vat's origin); its label
// stands above it or, with `label_left`, to its left.
struct Arrangement {
    std::array<std::array<int, 2>, VAT_TEMP_ROWS> frame;
    bool label_left;
    Row corner;  // the rectangle's corner
    int rect_width;
    int rect_height;
};
// Split fryer: two columns under the melt view's power key.
constexpr Arrangement kSplit{{{{-80, 250}, {75, 250}, {-80, 305}, {75, 305}}}, false, ROW_ACTUAL, 210, 25};
// One vat melting: a column beside the power key, AIF and ATO beside it.
constexpr Arrangement kFullMelt{{{{250, 85}, {250, 170}, {350, 85}, {350, 170}}}, false, ROW_ACTUAL, 55, 110};
// One vat cooking with one basket: beside the lane.
constexpr Arrangement kFullOneBasket{{{{250, 130}, {250, 160}, {390, 130}, {390, 160}}}, true, ROW_ACTUAL, 55, 55};
// One vat cooking: a line under the lanes, ATO first.
constexpr Arrangement kFullLine{{{{88, 334}, {218, 334}, {-42, 334}, {-172, 334}}}, false, ROW_ATO, 450, 25};
// Any other one-vat case: the same line under the view's texts, above the
// bottom curve of the powered-off view.
constexpr Arrangement kFullLineHigh{{{{88, 322}, {218, 322}, {-42, 322}, {-172, 322}}}, false, ROW_ATO, 450, 25};

// The readings of a vat (the getters map a one-vat fryer to vat 1).
std::int32_t reading(std::uint8_t vat, std::uint32_t value)
{
    switch (value) {
    case VAT_TEMP_ACTUAL:
        return GUI_App_GetActualTemp(vat);
    case VAT_TEMP_SET_POINT:
        return GUI_App_GetSetPointTemp(vat);
    case VAT_TEMP_AIF:
        return GUI_App_GetAifRtdTemp(vat);
    default:
        return GUI_App_GetAtoRtdTemp(vat);
    }
}

// One text per provider: four values of two vats.
std::array<std::array<std::array<char, VAT_TEMP_TEXT_SIZE>, VAT_TEMP_ROWS>, VAT_VIEW_COUNT> g_texts{};
GUI_COLOR g_banner_colour = GUI_BLACK;

// The vat whose providers a view's rows use: each split view its own vat
// (the left view's AIF and ATO rows read the left vat's probes), the one
// view of a one-vat fryer vat 1.
std::uint32_t provider_vat(std::uint32_t view) { return vat_view_split() ? view : 1; }

const Arrangement& arrangement(std::uint32_t view)
{
    if (vat_view_split()) return kSplit;
    const std::uint32_t state = vat_view(view).state;
    if (state == ngVAT_MeltState) return kFullMelt;
    if (state == ngVAT_CookState) return NVM_paramGetValue(BASKET_CONFIG) == 0 ? kFullOneBasket : kFullLine;
    return kFullLineHigh;
}

// Which texts take the banner colour: the ACTUAL, AIF and ATO labels, the
// left (or only) view's actual value and the AIF and ATO values.
bool banner_label(std::uint32_t row) { return row != ROW_SET_POINT; }
bool banner_value(std::uint32_t view, std::uint32_t row) { return row == ROW_AIF || row == ROW_ATO || (row == ROW_ACTUAL && view == 0); }

void lay_out(std::uint32_t view)
{
    VatView& v = vat_view(view);
    const Arrangement& a = arrangement(view);
    for (std::uint32_t r = 0; r < VAT_TEMP_ROWS; ++r) {
        const int fx = a.frame[r][0];
        const int fy = a.frame[r][1];
        const int lx = a.label_left ? fx - kLabelWidth : fx - kLabelOverhang;
        const int ly = a.label_left ? fy : fy - kRowHeight;
        v.elements[kRows[r].label].x = lx;
        v.elements[kRows[r].label].y = ly;
        v.elements[kRows[r].frame].x = fx;
        v.elements[kRows[r].frame].y = fy;
        v.elements[kRows[r].value].x = fx;
        v.elements[kRows[r].value].y = fy;
        v.temp_labels[r].colour = banner_label(r) ? g_banner_colour : GUI_BLACK;
        v.temp_values[r].colour = banner_value(view, r) ? g_banner_colour : GUI_BLACK;
    }
    const int cx = v.x + a.frame[a.corner][0];
    const int cy = v.y + a.frame[a.corner][1];
    v.temp_rect = GUI_RECT{cx, cy, cx + a.rect_width, cy + a.rect_height};
}

}  // namespace

void vat_temp_panel_init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    VatView& v = vat_view(vat);
    for (std::uint32_t r = 0; r < VAT_TEMP_ROWS; ++r) {
        v.temp_labels[r] = UiTextDesc{kLabelWidth, kRowHeight, &GUI_Font16, nullptr, nullptr, kLabels[r], GUI_BLACK,
                                      GUI_TA_CENTER};
        v.temp_frames[r] = UiFrameDesc{0, 0, kValueWidth, kRowHeight};
        // "350°F" and "-40°F" fit inside the frame at this font.
        v.temp_values[r] = UiTextDesc{kValueWidth, kRowHeight, &GUI_Font16, nullptr, gCookVATSpecific_TempText, 0,
                                      GUI_BLACK, GUI_TA_CENTER};
        v.temp_args[r] = UiTextArgs{provider_vat(vat), r};
        elements[kRows[r].label] = UiElement{UI_ELEM_STATIC_TEXT, 0, 0, &v.temp_labels[r]};
        elements[kRows[r].frame] = UiElement{UI_ELEM_FRAME, 0, 0, &v.temp_frames[r]};
        elements[kRows[r].value] = UiElement{UI_ELEM_CALLBACK_TEXT, 0, 0, &v.temp_values[r]};
        runtime[kRows[r].value] = &v.temp_args[r];
    }
}

const char* gCookVATSpecific_TempText(std::uintptr_t vat, std::uintptr_t value)
{
    if (vat >= VAT_VIEW_COUNT || value >= VAT_TEMP_ROWS) return "";
    auto& text = g_texts[vat][value];
    const std::int32_t t = GUI_App_ToDisplayTemp(reading(static_cast<std::uint8_t>(vat), static_cast<std::uint32_t>(value)));
    std::snprintf(text.data(), text.size(), "%d%s", static_cast<int>(t), gCommon_GetTempUnitText());
    return text.data();
}

void gCook_SetMenuBannerTextColor(GUI_COLOR colour)
{
    GUI_ScopedLock lock;
    if (g_banner_colour == colour) return;
    g_banner_colour = colour;
    for (std::uint32_t view = 0; view < VAT_VIEW_COUNT; ++view) {
        if (!vat_view(view).built) continue;
        VatView& v = vat_view(view);
        for (std::uint32_t r = 0; r < VAT_TEMP_ROWS; ++r) {
            v.temp_labels[r].colour = banner_label(r) ? colour : GUI_BLACK;
            v.temp_values[r].colour = banner_value(view, r) ? colour : GUI_BLACK;
        }
    }
}

GUI_COLOR gCook_GetMenuBannerTextColor() { return g_banner_colour; }

void gCookVATSpecific_DrawTempPanel(WM_HWIN window, std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT || !vat_view(vat).built) return;
    VatView& v = vat_view(vat);
    UI_DrawLayoutAt(window, &v.temp_container, v.temp_container.runtime, v.x, v.y);
}

void gCookVATSpecific_DeleteTempPanel(WM_HWIN window, std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT || !vat_view(vat).built) return;
    VatView& v = vat_view(vat);
    UI_DeleteLayout(window, &v.temp_container, v.temp_container.runtime);
}

void gCookVATSpecific_SetTempPanelVisibility(std::uint32_t value, std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT) return;
    GUI_ScopedLock lock;
    auto& hidden = vat_view(vat).temp_hidden;
    const std::uint32_t aif_ato = NVM_paramGetValue(AIF_ATO_TEMPERATURE_DISPLAY) != 0 ? 0 : 1;
    const std::uint32_t set_point = value == 1 ? 1 : 0;
    // Panel order: ACTUAL label, SET POINT label, ACTUAL frame, SET POINT
    // frame, ACTUAL value, SET POINT value, the AIF and ATO elements.
    hidden = {0, set_point, 0, set_point, 0, set_point, aif_ato, aif_ato, aif_ato, aif_ato, aif_ato, aif_ato};
}

void gCookVATSpecific_HideTempPanel(std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT) return;
    GUI_ScopedLock lock;
    vat_view(vat).temp_hidden.fill(1);
}

void gCookVATSpecific_LayoutTempPanel()
{
    GUI_ScopedLock lock;
    for (std::uint32_t view = 0; view < VAT_VIEW_COUNT; ++view) {
        if (vat_view(view).built) lay_out(view);
    }
}

void gCookVATSpecific_GetTempRect(GUI_RECT* out, std::uint32_t vat)
{
    if (out == nullptr) return;
    // Laid out again by the machines' switches; read by the GUI task.
    GUI_ScopedLock lock;
    *out = vat_view(vat_view_split() ? vat : 0).temp_rect;
}

const std::uint32_t* gCookVATSpecific_GetTempPanelHidden(std::uint32_t vat)
{
    return vat < VAT_VIEW_COUNT ? vat_view(vat).temp_hidden.data() : nullptr;
}
