// The drain-to-pan view (element 15, view state 10): draining a vat's oil
// into the filter pan under the filter-service machine, step 0..13, with the
// count-down while draining. Step 8 is the closed view; steps above 13 keep
// the text and layout shown.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "can/can_send.h"
#include "gui/fonts.h"
#include "platform/trace.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "ui/gui_app_filtration.h"
#include "ui/ui_text.h"

#include <array>

namespace {

// Turns a drain step into text, visible elements and a picture for one vat's panel. kSpec ties the
// fixed kShown masks, the text callbacks, the layout hook and the button handlers to a single
// VatSubView, and the functions at the end pass steps, remaining seconds and closes to it.
// Operator presses go the other way, through kButtons to the GUI_App_DrainToPan handlers. Ending
// the drain has two forms, which close the view alike but differ in whether a filter request is
// sent first.
enum Element : std::uint32_t {
    TEXT = 0,
    YES = 1,
    YES_LABEL = 2,
    NO = 3,
    NO_LABEL = 4,
    YES2 = 5,
    YES2_LABEL = 6,
    PICTURE = 7,
    COUNTDOWN = 8,
    FRAME = 9,
    START = 10,
    ELEMENTS = 11,
};

constexpr std::uint32_t kStepClosed = 8;
constexpr std::uint32_t kStepPanAndCover = 3;
constexpr std::uint32_t kStepStart = 10;
constexpr std::uint32_t kStepToolsAlert = 12;
constexpr std::uint32_t kLastStep = 13;
// The filter request the cancelled drain leaves to the filter board.
constexpr std::uint8_t kRequestFilter = 6;
// Travels with kRequestFilter as the second argument of the same CAN command.
constexpr std::uint8_t kRequestValue = 2;

// Step 0..13: the step text (8 is the closed view).
constexpr std::array<std::uint16_t, kLastStep + 1> kStepTexts = {
    132, 289, 289, 367, 995, 365, 302, 1003, 0, 702, 1083, 693, 734, 1244,
};

VatText step_text(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    if (step == kStepClosed) return VatText::nothing();
    // Works together with kShown, which has no row for such a step, and with the early return in
    // layout: all three must agree for the panel to stay as it was. The test also keeps step 14
    // from reading past the 14 texts.
    if (step > kLastStep) return VatText::previous();
    return VatText::of(kStepTexts[step]);
}

VatText no_label(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    // At step 10 the NO button stands next to START and cancels the filter, so its label must
    // change with the step.
    return VatText::of(step == kStepStart ? UI_TEXT_CANCEL_FILTER : UI_TEXT_NO);
}

constexpr std::array<VatTextSlot, 3> kTexts = {{
    {TEXT, step_text},
    {NO_LABEL, no_label},
    {COUNTDOWN, VatSubView::countdown_text},
}};

constexpr std::uint32_t kT = vat_shown({TEXT});
constexpr std::uint32_t kYN = vat_shown({YES, YES_LABEL, NO, NO_LABEL});
constexpr std::uint32_t kY2 = vat_shown({YES2, YES2_LABEL});
constexpr std::uint32_t kC = vat_shown({COUNTDOWN, FRAME});

// Steps above 13 name no row: the layout shown stays.
constexpr std::array<VatStepShown, 11> kShown = {{
    {0, 0, kT | kYN},
    {1, 2, kT},
    {kStepPanAndCover, kStepPanAndCover, kT | vat_shown({PICTURE})},
    {4, 4, kT},
    {5, 5, kT | kC},
    {6, 6, kT | kY2},
    {7, 7, kT},
    {kStepClosed, kStepClosed, 0},
    {9, 9, kT | kYN},
    {kStepStart, kStepStart, kT | vat_shown({NO, NO_LABEL, START})},
    {kStepStart + 1, kLastStep, kT},
}};

constexpr UiTextDesc kSplitText{380, 120, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                GUI_TA_CENTER | GUI_TA_VCENTER};
constexpr UiTextDesc kFullText{760, 120, &GUI_Font30, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                               GUI_TA_CENTER | GUI_TA_VCENTER};
constexpr UiTextDesc kNoLabel{140, 100, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};

// Rows carry no element name, so they must keep the order of Element. YES2 is the lone answer of
// step 6 and sits midway between YES and NO: (60 + 260) / 2 = 160 on the split view and (250 +
// 480) / 2 = 365 on the full one. START and YES nearly share a place, which works because no mask
// shows both.
constexpr std::array<VatElementRow, ELEMENTS> kRows = {{
    {UI_ELEM_CALLBACK_TEXT, {10, 0}, {25, 50}, &kSplitText, &kFullText},
    {UI_ELEM_BUTTON, {60, 200}, {250, 260}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {60, 282}, {250, 342}, &kVatYesLabel},
    {UI_ELEM_BUTTON, {260, 200}, {480, 260}, &kVatNoButton},
    {UI_ELEM_CALLBACK_TEXT, {230, 282}, {450, 342}, &kNoLabel},
    {UI_ELEM_BUTTON, {160, 200}, {365, 260}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {160, 282}, {365, 342}, &kVatYesLabel},
    {UI_ELEM_CALLBACK_BITMAP, {125, 120}, {295, 170}, nullptr},
    {UI_ELEM_CALLBACK_TEXT, {50, 130}, {255, 180}, &kVatCountdown},
    {UI_ELEM_FRAME, {50, 130}, {255, 180}, &kVatCountdownFrame},
    {UI_ELEM_BUTTON, {60, 185}, {250, 245}, &kVatStartButton},
}};
constexpr auto kSplit = vat_split_elements(kRows);
constexpr auto kFull = vat_full_elements(kRows);

void layout(VatSubView& view, std::uint32_t index, std::uint32_t step)
{
    // Without this return, a step such as 14 would clear the picture below although its mask is
    // still the earlier one.
    if (step > kLastStep) return;  // the layout shown stays
    const bool full = gLaneConf_IsSplitVat() == 0;
    // The picture row starts with a null descriptor, so the bitmap is supplied here, in the size
    // of the current view. Other steps up to 13 set it back to null.
    view.set_descriptor(index, PICTURE, step == kStepPanAndCover ? (full ? &kVatPanAndCoverLarge : &kVatPanAndCover) : nullptr);
    // Step 12 lowers its text from the usual y of 0 (split) or 50 (full) to 100 or 150. The x is
    // read back from the element, so one line serves both tables.
    if (step == kStepToolsAlert) view.place(index, TEXT, view.element(index, TEXT).x, full ? 150 : 100);
}


// START reports the same confirmation as YES but has its own window ids, 2953 for the left vat and
// 2954 for the right.
constexpr std::array<VatButton, 4> kButtons = {{
    {YES, vat_release<GUI_App_DrainToPan_ConfirmPressed>, VAT_ID_YES_LEFT, VAT_ID_YES_RIGHT},
    {NO, vat_release<GUI_App_DrainToPan_CancelPressed>, VAT_ID_NO_LEFT, VAT_ID_NO_RIGHT},
    {YES2, vat_release<GUI_App_DrainToPan_YesPressed>, VAT_ID_ANSWER2_LEFT, VAT_ID_ANSWER2_RIGHT},
    {START, vat_release<GUI_App_DrainToPan_ConfirmPressed>, 2953, 2954},
}};

constexpr std::array<std::uint32_t, 3> kEntrySteps = {0, 1, 9};

// Here the masks come from kShown and the rule slot is null. The move table is empty too, as
// layout places the one text that shifts.
const VatSubViewTable kSpec{
    VAT_EL_DTP_PANEL, ngVAT_DTPState, ELEMENTS,    kSplit.data(), kSplit.data(), kFull.data(),
    {-155, 0},        {-355, -50},    kShown,      nullptr,       {},            layout,
    kTexts,           kButtons,       kEntrySteps, kStepClosed,   COUNTDOWN,
};

VatSubView g_dtp{kSpec};

}  // namespace

VatSubView& gCookVATSpecific_DTP_View() { return g_dtp; }

void gCookVATSpecific_DTP_Init(void** runtime, UiElement* elements, std::uint32_t vat) { g_dtp.init(runtime, elements, vat); }

void gCookVATSpecific_DTP_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("DTP_SetState vat %u %u", vat, step);
    g_dtp.set_state(vat, step);
}

void gCookVATSpecific_DTP_SetTime(std::uint32_t vat, std::uint32_t seconds)
{
    UIC_TRACE("DTP_SetTime vat %u %u", vat, seconds);
    g_dtp.set_time(vat, seconds);
}

// Closes without telling the filter board anything; a drain that should lead on to a filter
// request ends through gCookVATSpecific_DTP_EndAndRequestFilter.
void gCookVATSpecific_DTP_End(std::uint32_t vat)
{
    UIC_TRACE("DTP_End vat %u", vat);
    g_dtp.close(vat, VAT_CLOSE_TO_PREVIOUS);
}

// The request goes out even while an error view covers the vat.
void gCookVATSpecific_DTP_EndAndRequestFilter(std::uint32_t vat)
{
    UIC_TRACE("DTP_EndAndRequestFilter vat %u", vat);
    // Sent before the close and without looking at the view's state, so the request does not
    // depend on what the vat is showing. The command carries the vat number as one byte.
    CAN_Send_FILTER_REQ_Cmd(kRequestFilter, kRequestValue, 0, static_cast<std::uint8_t>(vat));
    g_dtp.close(vat, VAT_CLOSE_TO_PREVIOUS);
}

void gCookVATSpecific_DTP_ButtonDelete(std::uint32_t index) { g_dtp.button_delete(index); }
