// The pan-to-waste view (element 10, view state 13): emptying the oil of the
// filter pan into the waste tank, step 0..8 of the filtration machine, with
// the count-down while disposing. Step 9 and above hide the whole view; 10 is
// the step the close leaves.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "gui/fonts.h"
#include "platform/trace.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "ui/gui_app_filtration.h"

#include <array>

namespace {

// Values are positions in kRows, so the rows there must stand in this order. A new element goes
// before ELEMENTS, which sizes the table.
enum Element : std::uint32_t {
    TEXT = 0,
    YES = 1,
    YES_LABEL = 2,
    NO = 3,
    NO_LABEL = 4,
    YES2 = 5,
    YES2_LABEL = 6,
    COUNTDOWN = 7,
    FRAME = 8,
    ELEMENTS = 9,
};

constexpr std::uint32_t kStepClosed = 10;
// Sizes kStepTexts, bounds step_text and ends the last visible row of kShown. A further step with
// a text needs this constant, a text number and a kShown row changed together.
constexpr std::uint32_t kLastTextStep = 8;

// Step 0..8: the step text.
constexpr std::array<std::uint16_t, kLastTextStep + 1> kStepTexts = {404, 289, 42, 414, 124, 451, 299, 289, 1082};

// The bound keeps the index inside kStepTexts: step 8 gives the last entry, 1082, while step 10
// after a close gives no text.
VatText step_text(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    return step <= kLastTextStep ? VatText::of(kStepTexts[step]) : VatText::nothing();
}

constexpr std::array<VatTextSlot, 2> kTexts = {{
    {TEXT, step_text},
    {COUNTDOWN, VatSubView::countdown_text},
}};

constexpr std::uint32_t kT = vat_shown({TEXT});
constexpr std::uint32_t kYN = vat_shown({YES, YES_LABEL, NO, NO_LABEL});
constexpr std::uint32_t kY2 = vat_shown({YES2, YES2_LABEL});
// The count-down and its frame have the same rectangle in kRows, so one mask switches both; among
// the steps only 4 uses it.
constexpr std::uint32_t kC = vat_shown({COUNTDOWN, FRAME});

// Step 9 and above hide the whole view, the text too.
constexpr std::array<VatStepShown, 9> kShown = {{
    {0, 0, kT | kYN},
    {1, 1, kT},
    {2, 2, kT | kY2},
    {3, 3, kT},
    {4, 4, kT | kC},
    {5, 5, kT},
    {6, 6, kT | kYN},
    {7, kLastTextStep, kT},
    {kLastTextStep + 1, 0xFFFFFFFF, 0},
}};

constexpr UiTextDesc kSplitText{380, 40, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullText{760, 60, &GUI_Font30, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};

// YES2 is the lone answer of step 2 and stands midway between the places of YES and NO: 160 = (60
// + 260) / 2 in the split layout, 365 = (250 + 480) / 2 in the full one.
constexpr std::array<VatElementRow, ELEMENTS> kRows = {{
    {UI_ELEM_CALLBACK_TEXT, {10, 30}, {25, 90}, &kSplitText, &kFullText},
    {UI_ELEM_BUTTON, {60, 180}, {250, 260}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {60, 262}, {250, 342}, &kVatYesLabel},
    {UI_ELEM_BUTTON, {260, 180}, {480, 260}, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, {260, 262}, {480, 342}, &kVatNoLabel},
    {UI_ELEM_BUTTON, {160, 180}, {365, 260}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {160, 262}, {365, 342}, &kVatYesLabel},
    {UI_ELEM_CALLBACK_TEXT, {50, 110}, {255, 170}, &kVatCountdown},
    {UI_ELEM_FRAME, {50, 110}, {255, 170}, &kVatCountdownFrame},
}};
constexpr auto kSplit = vat_split_elements(kRows);
constexpr auto kFull = vat_full_elements(kRows);


// Steps 0 and 6 show the same YES and NO, so both steps reach the same two handlers and this table
// does not tell them apart. YES2 has ids of its own.
constexpr std::array<VatButton, 3> kButtons = {{
    {YES, vat_release<GUI_App_PanToWaste_ConfirmPressed>, VAT_ID_YES_LEFT, VAT_ID_YES_RIGHT},
    {NO, vat_release<GUI_App_PanToWaste_CancelPressed>, VAT_ID_NO_LEFT, VAT_ID_NO_RIGHT},
    {YES2, vat_release<GUI_App_PanToWaste_YesPressed>, VAT_ID_ANSWER2_LEFT, VAT_ID_ANSWER2_RIGHT},
}};

constexpr std::array<std::uint32_t, 2> kEntrySteps = {0, 1};

// Takes bare pointers into kSplit and kFull, which therefore must live as long as the view.
const VatSubViewTable kSpec{
    VAT_EL_BULK_DISPOSE_PANEL, ngVAT_BulkDisposeState, ELEMENTS, kSplit.data(), kSplit.data(), kFull.data(),
    {-155, 0},                 {-355, -50},            kShown,   nullptr,       {},            nullptr,
    kTexts,                    kButtons,               kEntrySteps, kStepClosed, COUNTDOWN,
};

// One object serves every vat; the vat number comes with each call. It is built from kSpec, which
// must stay defined above it to be initialised first.
VatSubView g_ptw{kSpec};

}  // namespace

VatSubView& gCookVATSpecific_BulkDispose_View() { return g_ptw; }

void gCookVATSpecific_BulkDispose_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    g_ptw.init(runtime, elements, vat);
}

void gCookVATSpecific_BulkDispose_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("BulkDispose_SetState vat %u %u", vat, step);
    g_ptw.set_state(vat, step);
}

void gCookVATSpecific_BulkDispose_SetTime(std::uint32_t vat, std::uint32_t seconds)
{
    UIC_TRACE("BulkDispose_SetTime vat %u %u", vat, seconds);
    g_ptw.set_time(vat, seconds);
}

void gCookVATSpecific_BulkDispose_End(std::uint32_t vat)
{
    UIC_TRACE("BulkDispose_End vat %u", vat);
    g_ptw.close(vat, VAT_CLOSE_TO_PREVIOUS);
}

void gCookVATSpecific_BulkDispose_ButtonDelete(std::uint32_t index) { g_ptw.button_delete(index); }
