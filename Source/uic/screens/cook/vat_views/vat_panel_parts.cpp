// The shared pieces of the vat's prompt views.

#include "screens/cook/vat_views/vat_panel_parts.h"

#include "gui/fonts.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/vat_views/vat_sub_view.h"
#include "ui/gui_app.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <cstdio>

namespace {

// Holds the descriptors the prompt views draw from and supplies their pictures. A plain picture is
// handed out as it is; a packed one is unpacked into a single buffer under the kit's lock and kept
// until another packed one is asked for, so a returned bitmap must be drawn before that. The size
// functions read width and height without unpacking, which lets a view place a picture before it
// is drawn.
constexpr std::uint16_t kTextCompleted = 61;
constexpr std::int16_t kFace = 70;

constexpr UiButtonDesc answer(const GUI_BITMAP* bitmap)
{
    return UI_FacedPictureButton(bitmap, VAT_ANSWER_FRAME, kFace, UI_BTN_COLOURED_FACE | UI_BTN_3D);
}

}  // namespace

const UiButtonDesc kVatYesButton = answer(&bmVatYes);
const UiButtonDesc kVatNoButton = answer(&bmVatNo);
const UiTextDesc kVatYesLabel{VAT_ANSWER_FRAME, 25, &GUI_Font20, nullptr, nullptr, UI_TEXT_YES, GUI_BLACK,
                              GUI_TA_CENTER};
const UiTextDesc kVatNoLabel{VAT_ANSWER_FRAME, 25, &GUI_Font20, nullptr, nullptr, UI_TEXT_NO, GUI_BLACK, GUI_TA_CENTER};
const UiTextDesc kVatCompletedLabel{140, 25, &GUI_Font20, nullptr, nullptr, kTextCompleted, GUI_BLACK, GUI_TA_CENTER};
const UiTextDesc kVatCountdown{300, 120, &GUI_Font40, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                               GUI_TA_CENTER | GUI_TA_VCENTER};
const UiFrameDesc kVatCountdownFrame{0, 0, 300, 120};
const UiBitmapDesc kVatWarning{0, &bmWarningTriangle};
const UiBitmapDesc kVatWarningLarge{0, &bmWarningTriangleLarge};

const UiButtonDesc kVatStartButton = UI_FacedPictureButton(&bmFilterStart, 110, 90, UI_BTN_COLOURED_FACE | UI_BTN_3D);

const VatPicture kVatFryPot = vat_picture(&bmFryPot);
const VatPicture kVatFryPotLarge = vat_picture(&bmFryPotLarge);
const VatPicture kVatPanAndCover = vat_picture(&bmPanAndCover);
const VatPicture kVatPanAndCoverLarge = vat_picture(&picPanAndCoverLarge);

namespace {
// The panels' one unpacked picture, kept while the same one is drawn again
// (a count-down repaints its panel every second).
std::array<std::uint8_t, VAT_PICTURE_BUFFER_SIZE> g_picture_buffer{};
GUI_BITMAP g_unpacked{};
const GUI_LZF_PICTURE* g_unpacked_from = nullptr;
}  // namespace

const GUI_BITMAP* vat_picture_bitmap(const UiCallbackBitmapDesc* desc, int, int)
{
    // `desc` must be the base of a VatPicture, as vat_picture() makes it, or this cast reads past
    // the descriptor.
    const auto* p = static_cast<const VatPicture*>(desc);
    if (p == nullptr) return nullptr;
    if (p->plain != nullptr) return p->plain;
    if (p->packed == nullptr) return nullptr;
    GUI_ScopedLock lock;
    if (g_unpacked_from == p->packed) return &g_unpacked;
    // Forgotten before the decode, which may overwrite the buffer and then fail: the old picture
    // would otherwise match on its next draw and show spoilt pixels. A failed one is tried again
    // at the next draw.
    g_unpacked_from = nullptr;
    if (GUI_LZF_Decode(p->packed, g_picture_buffer, &g_unpacked) == 0) return nullptr;
    g_unpacked_from = p->packed;
    return &g_unpacked;
}

int vat_picture_width(const VatPicture* p)
{
    if (p == nullptr) return 0;
    return p->plain != nullptr ? p->plain->XSize : p->packed != nullptr ? p->packed->XSize : 0;
}

int vat_picture_height(const VatPicture* p)
{
    if (p == nullptr) return 0;
    return p->plain != nullptr ? p->plain->YSize : p->packed != nullptr ? p->packed->YSize : 0;
}

int vat_picture_centred_x(const VatPicture* p, bool full)
{
    constexpr int kSplitCentre = 200;
    constexpr int kFullCentre = 405;
    // A picture 240 wide gets x 200 - 120 = 80 on a vat's half and 405 - 120 = 285 on the one-vat
    // view. A null picture counts as 0 wide, so the centre itself comes back.
    return (full ? kFullCentre : kSplitCentre) - vat_picture_width(p) / 2;
}

const char* vat_format_temperature(char* buffer, std::size_t size, std::int32_t fahrenheit)
{
    // There is no room even for the terminator, so a constant empty text is returned and callers
    // can still print the result.
    if (buffer == nullptr || size == 0) return "";
    std::snprintf(buffer, size, "%d%s", static_cast<int>(GUI_App_ToDisplayTemp(fahrenheit)), gCommon_GetTempUnitText());
    return buffer;
}
