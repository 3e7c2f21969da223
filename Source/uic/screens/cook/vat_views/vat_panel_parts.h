#pragma once
// The pieces the vat's prompt views share: the YES and NO answer buttons
// with their labels, the warning sign, and the value texts of a vat's
// temperature. Descriptors are constants for the life of the process.

#include "gui/fonts.h"
#include "screens/cook/vat_views/vat_sub_view.h"
#include "ui/element_kinds.h"

#include <cstdint>

// Widget ids of a prompt view's answer keys, on the left vat (and the one-vat
// view) and on the right vat: YES, NO and the view's second answer (a lone
// YES, OK, an acknowledgement, or the fill's hold control).
inline constexpr std::uint32_t VAT_ID_YES_LEFT = 2240;
inline constexpr std::uint32_t VAT_ID_YES_RIGHT = 2241;
inline constexpr std::uint32_t VAT_ID_NO_LEFT = 2242;
inline constexpr std::uint32_t VAT_ID_NO_RIGHT = 2243;
inline constexpr std::uint32_t VAT_ID_ANSWER2_LEFT = 2244;
inline constexpr std::uint32_t VAT_ID_ANSWER2_RIGHT = 2245;

// Answer buttons: a 70 x 70 face with the check mark or the cross in an
// 80 x 80 frame; a release calls the record's click at once.
inline constexpr std::int32_t VAT_ANSWER_FRAME = 80;
extern const UiButtonDesc kVatYesButton;
extern const UiButtonDesc kVatNoButton;
// "YES" and "NO" under an answer button (80 x 25).
extern const UiTextDesc kVatYesLabel;
extern const UiTextDesc kVatNoLabel;
// "COMPLETED" under an answer button (140 x 25).
extern const UiTextDesc kVatCompletedLabel;
// The warning sign, 100 x 100 and 150 x 150.
extern const UiBitmapDesc kVatWarning;
extern const UiBitmapDesc kVatWarningLarge;

// The count-down of a filtration step (300 x 120, its text from the view)
// and its frame.
extern const UiTextDesc kVatCountdown;
extern const UiFrameDesc kVatCountdownFrame;

// The round start key of a filtration: a 90 x 90 face in a 110 x 110 frame.
extern const UiButtonDesc kVatStartButton;

// The guided filtration panels (auto and maintenance filtration): the step's
// title and instruction, on a vat's half and on the one-vat view, and the
// label under NO that names what NO does at the step (140 x 34). Defined
// here, in each panel's own unit: the one-vat element tables are built at
// compile time and test these descriptors' addresses.
constexpr UiTextDesc kVatGuideTitle{380, 55, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kVatGuideTitleFull{760, 55, &GUI_Font30, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                        GUI_TA_CENTER};
constexpr UiTextDesc kVatGuideInstruction{380, 30, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                          GUI_TA_CENTER};
constexpr UiTextDesc kVatGuideInstructionFull{760, 30, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                              GUI_TA_CENTER};
constexpr UiTextDesc kVatGuideNoLabel{140, 34, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                      GUI_TA_CENTER};

// A panel picture (element kind 16): a plain bitmap, or an LZF picture
// unpacked when it is drawn into the one image buffer the panels share (the
// GUI task draws one picture at a time). A picture that does not unpack
// draws nothing.
struct VatPicture : UiCallbackBitmapDesc {
    const GUI_BITMAP* plain = nullptr;
    const GUI_LZF_PICTURE* packed = nullptr;
};
const GUI_BITMAP* vat_picture_bitmap(const UiCallbackBitmapDesc* desc, int x, int y);
constexpr VatPicture vat_picture(const GUI_BITMAP* bitmap) { return VatPicture{{0, vat_picture_bitmap}, bitmap, nullptr}; }
constexpr VatPicture vat_picture(const GUI_LZF_PICTURE* picture) { return VatPicture{{0, vat_picture_bitmap}, nullptr, picture}; }
// Width and height of a panel picture (0 for none).
int vat_picture_width(const VatPicture* picture);
int vat_picture_height(const VatPicture* picture);
// The x of a picture centred in a view (a vat's half, or the one-vat view).
int vat_picture_centred_x(const VatPicture* picture, bool full);
// The fry pot full of oil (plain) and the filter pan with its cover in
// place (plain on a vat's half, packed on the one-vat view), of the fill and
// drain prompts.
extern const VatPicture kVatFryPot;
extern const VatPicture kVatFryPotLarge;
extern const VatPicture kVatPanAndCover;
extern const VatPicture kVatPanAndCoverLarge;
// The shared buffer holds the largest packed panel picture, 240 x 240.
inline constexpr std::size_t VAT_PICTURE_BUFFER_SIZE = 240 * 240 * 2;

// "%d%s" of a whole-degree F reading in the display unit, into `buffer`.
const char* vat_format_temperature(char* buffer, std::size_t size, std::int32_t fahrenheit);
