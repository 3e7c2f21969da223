// The fill-from-pan view (element 9, view state 11): returning the oil of
// the filter pan to the vat, step 0..13 of the filtration machine (or the
// filter-service machine), with the count-down while filling and checks of
// the pan. Step 11 is the closed view; 12 and steps above 13 keep the text
// and layout shown.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "gui/fonts.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "ui/gui_app_filtration.h"

#include <array>

namespace {

// The values are positions in kRows and bits in the shown masks, so a new element needs its row at
// the same place in the table; ELEMENTS is the count and stays last.
enum Element : std::uint32_t {
    TEXT = 0,
    SENSOR = 1,
    YES = 2,
    YES_LABEL = 3,
    NO = 4,
    NO_LABEL = 5,
    COUNTDOWN = 6,
    FRAME = 7,
    PICTURE = 8,
    ELEMENTS = 9,
};

constexpr std::uint32_t kStepFryPot = 3;
constexpr std::uint32_t kStepPanAndCover = 8;
constexpr std::uint32_t kStepClosed = 11;
constexpr std::uint32_t kStepSystemError = 10;
constexpr std::uint32_t kStepValveClose = 13;
constexpr std::uint16_t kKeep = 0;         // the text shown stays

// Step 0..13: the step text (11 closed, 12 keeps the one shown).
constexpr std::array<std::uint16_t, kStepValveClose + 1> kStepTexts = {
    222, 289, 223, 304, 1039, 451, 289, 299, 367, 995, 982, kKeep, kKeep, 610,
};

// The closed step is tested first because its table entry is kKeep as well, which would otherwise
// leave the old text standing. The size test must precede the lookup: step 13 gives text 610,
// while step 14 lies beyond the table and keeps the previous text.
VatText step_text(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    if (step == kStepClosed) return VatText::nothing();
    if (step >= kStepTexts.size() || kStepTexts[step] == kKeep) return VatText::previous();
    return VatText::of(kStepTexts[step]);
}

// Returns nothing, not the previous text, outside the system error step, so the red line cannot
// outlive it. The fryer type is read at each call.
VatText sensor_text(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    if (step != kStepSystemError) return VatText::nothing();
    return VatText::of(NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20 ? 1163 : 192);
}

// The yes and no labels are static texts with fixed descriptors, so they need no rule here.
constexpr std::array<VatTextSlot, 3> kTexts = {{
    {TEXT, step_text},
    {SENSOR, sensor_text},
    {COUNTDOWN, VatSubView::countdown_text},
}};

// The masks are combined with OR per step. Each key shares a mask with its label, and the
// count-down with its frame, so neither is shown without the other.
constexpr std::uint32_t kT = vat_shown({TEXT});
constexpr std::uint32_t kYN = vat_shown({YES, YES_LABEL, NO, NO_LABEL});
constexpr std::uint32_t kC = vat_shown({COUNTDOWN, FRAME});
constexpr std::uint32_t kP = vat_shown({PICTURE});
constexpr std::uint32_t kS = vat_shown({SENSOR});

// Steps no row names (12, above 13) keep the layout shown.
constexpr std::array<VatStepShown, 11> kShown = {{
    {0, 0, kT | kYN},
    {1, 1, kT},
    {2, 2, kT | kC},
    {kStepFryPot, kStepFryPot, kT | kYN | kP},
    {4, 4, kT | kYN},
    {5, 6, kT},
    {7, 7, kT | kYN},
    {kStepPanAndCover, kStepPanAndCover, kT | kP},
    {9, 9, kT},
    {kStepSystemError, kStepSystemError, kT | kS | kYN},
    {kStepValveClose, kStepValveClose, kT},
}};

// Two-line texts (step 13) take the smaller font that fits.
constexpr UiTextDesc kSplitText{380, 60, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullText{760, 60, &GUI_Font30, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kSplitSensor{340, 40, &GUI_Font16, nullptr, VatSubView::provide_text, 0, GUI_RED, GUI_TA_CENTER};
constexpr UiTextDesc kFullSensor{760, 50, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_RED, GUI_TA_CENTER};

// Rows follow the order of Element, with the split position before the one-vat position. The
// picture row has no descriptor because layout() sets one for the steps that have a picture.
constexpr std::array<VatElementRow, ELEMENTS> kRows = {{
    {UI_ELEM_CALLBACK_TEXT, {10, 20}, {25, 70}, &kSplitText, &kFullText},
    {UI_ELEM_CALLBACK_TEXT, {30, 90}, {25, 170}, &kSplitSensor, &kFullSensor},
    {UI_ELEM_BUTTON, {60, 238}, {250, 288}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {60, 320}, {250, 370}, &kVatYesLabel},
    {UI_ELEM_BUTTON, {260, 238}, {480, 288}, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, {260, 320}, {480, 370}, &kVatNoLabel},
    {UI_ELEM_CALLBACK_TEXT, {50, 100}, {255, 150}, &kVatCountdown},
    {UI_ELEM_FRAME, {50, 100}, {255, 150}, &kVatCountdownFrame},
    {UI_ELEM_CALLBACK_BITMAP, {145, 100}, {350, 140}, nullptr},
}};
// Both arrays come from the same rows, so an element keeps its index whichever arrangement is in
// use.
constexpr auto kSplit = vat_split_elements(kRows);
constexpr auto kFull = vat_full_elements(kRows);

// Chooses the picture for the step and the arrangement, then places it. Steps without a picture
// still pass a null descriptor, which drops the picture of the step before.
void layout(VatSubView& view, std::uint32_t index, std::uint32_t step)
{
    const bool full = gLaneConf_IsSplitVat() == 0;
    const VatPicture* p = nullptr;
    if (step == kStepFryPot) p = full ? &kVatFryPotLarge : &kVatFryPot;
    if (step == kStepPanAndCover) p = full ? &kVatPanAndCoverLarge : &kVatPanAndCover;
    // Must come before set_descriptor: p is null for these steps, and going on would remove the
    // picture that is meant to stay.
    if (step > kStepValveClose || step == 12) return;  // the layout shown stays
    view.set_descriptor(index, PICTURE, p);
    if (p != nullptr) {
        // The pan and cover stand a little lower, clear of the two-line text.
        const bool pan = step == kStepPanAndCover;
        const std::int32_t top = full ? (pan ? 145 : 130) : (pan ? 95 : 90);
        // The x position depends on the width of the picture chosen, so it is worked out again
        // each time and not taken from the row.
        view.place(index, PICTURE, vat_picture_centred_x(p, full), top);
    }
}


// Each key has one id for the left view and one for the right, so the two vats do not share an id.
constexpr std::array<VatButton, 2> kButtons = {{
    {YES, vat_release<GUI_App_FillFromPan_ConfirmPressed>, VAT_ID_YES_LEFT, VAT_ID_YES_RIGHT},
    {NO, vat_release<GUI_App_FillFromPan_CancelPressed>, VAT_ID_NO_LEFT, VAT_ID_NO_RIGHT},
}};

constexpr std::array<std::uint32_t, 2> kEntrySteps = {0, 1};

// The fields are positional. The split elements are given twice, for the left and the right half,
// then the one-vat elements. Visibility comes from the kShown ranges here, so the slot for a rule
// function is null.
const VatSubViewTable kSpec{
    VAT_EL_FILL_PAN_PANEL, ngVAT_FillPanState, ELEMENTS,    kSplit.data(), kSplit.data(), kFull.data(),
    {-155, 0},             {-355, -50},        kShown,      nullptr,       {},            layout,
    kTexts,                kButtons,           kEntrySteps, kStepClosed,   COUNTDOWN,
};

// One object serves both vats; the functions below pick the side through their vat or index
// argument.
VatSubView g_fill_pan{kSpec};

}  // namespace

VatSubView& gCookVATSpecific_FillPan_View() { return g_fill_pan; }

void gCookVATSpecific_FillPan_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    g_fill_pan.init(runtime, elements, vat);
}

void gCookVATSpecific_FillPan_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("FillPan_SetState vat %u %u", vat, step);
    g_fill_pan.set_state(vat, step);
}

void gCookVATSpecific_FillPan_SetTime(std::uint32_t vat, std::uint32_t seconds)
{
    UIC_TRACE("FillPan_SetTime vat %u %u", vat, seconds);
    g_fill_pan.set_time(vat, seconds);
}

// Names the powered-off state as the one to enter on closing, so the vat does not go back to the
// view it had before.
void gCookVATSpecific_FillPan_EndToOff(std::uint32_t vat)
{
    UIC_TRACE("FillPan_EndToOff vat %u", vat);
    g_fill_pan.close(vat, ngVAT_PoweredOff);
}

void gCookVATSpecific_FillPan_ButtonDelete(std::uint32_t index) { g_fill_pan.button_delete(index); }
