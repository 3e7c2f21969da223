// The shared pieces of the vat's prompt views.

#include "screens/cook/vat_panel_parts.h"

#include "gui/fonts.h"
#include "screens/cook/cook_images.h"
#include "ui/gui_app.h"
#include "ui/ui_common.h"

#include <cstdio>

namespace {

// Supplies the constant descriptors the prompt views point their elements at, and the formatting
// of a vat temperature. Both answer buttons come from one builder and differ in their bitmap
// alone.
constexpr std::uint16_t kTextYes = 606;
constexpr std::uint16_t kTextNo = 389;
constexpr std::uint16_t kTextCompleted = 61;
constexpr std::int16_t kFace = 70;

constexpr UiButtonDesc answer(const GUI_BITMAP* bitmap)
{
    UiButtonDesc d{};
    d.colour = UI_COLOR_FACE_3D;
    // One bitmap serves all three conditions, so the picture itself does not change on a press or
    // when disabled.
    d.bitmap_normal = bitmap;
    d.bitmap_pressed = bitmap;
    d.bitmap_disabled = bitmap;
    d.frame_width = VAT_ANSWER_FRAME;
    d.frame_height = VAT_ANSWER_FRAME;
    d.widget_width = kFace;
    d.widget_height = kFace;
    d.flags = UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE | UI_BTN_3D | UI_BTN_BITMAP_CENTRED;
    return d;
}

}  // namespace

const UiButtonDesc kVatYesButton = answer(&bmVatYes);
const UiButtonDesc kVatNoButton = answer(&bmVatNo);
const UiTextDesc kVatYesLabel{VAT_ANSWER_FRAME, 25, &GUI_Font20, nullptr, nullptr, kTextYes, GUI_BLACK, GUI_TA_CENTER};
const UiTextDesc kVatNoLabel{VAT_ANSWER_FRAME, 25, &GUI_Font20, nullptr, nullptr, kTextNo, GUI_BLACK, GUI_TA_CENTER};
const UiTextDesc kVatCompletedLabel{140, 25, &GUI_Font20, nullptr, nullptr, kTextCompleted, GUI_BLACK, GUI_TA_CENTER};
const UiBitmapDesc kVatWarning{0, &bmWarningTriangle};
const UiBitmapDesc kVatWarningLarge{0, &bmWarningTriangleLarge};

const char* vat_format_temperature(char* buffer, std::size_t size, std::int32_t fahrenheit)
{
    // Without room for even the terminator the caller still gets a printable, empty string.
    if (buffer == nullptr || size == 0) return "";
    // Converted to the display unit before printing, with the unit text directly after the number;
    // a text too long for the buffer is cut and still terminated.
    std::snprintf(buffer, size, "%d%s", static_cast<int>(GUI_App_ToDisplayTemp(fahrenheit)), gCommon_GetTempUnitText());
    return buffer;
}
