// The dispose view (element 14, view state 9): disposing of used oil and
// rotating oil between frypots under the filter-service machine, steps 0..45.
// Step 17 is the closed view; steps above 45 hide everything. At step 39 the
// operator picks the frypot to rotate from: one button per frypot the fryer
// reports present, the choice shared by both vats until the machine clears it.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "can/panel_messages.h"
#include "gui/fonts.h"
#include "platform/trace.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "ui/gui_app_filtration.h"
#include "ui/picture_button.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>
#include <utility>

namespace {

// Maps a step number to what a vat's panel shows. step_text, no_label and shown_rule pick the
// texts and visible elements, and kSpec joins them with positions, moves and button handlers for
// one VatSubView, which the entry points at the end drive. The frypot choice lives in an atomic
// beside the view. A frypot press stores it, recolours the buttons wherever the selection is up
// and reports a cancel; when step 39 is set again, shown_rule finds the choice and adds YES.
// Visibility masks carry one bit per Element value, so a new element needs matching rows and
// buttons.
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
    START = 9,
    FRYPOT_1 = 10,
    ELEMENTS = 16,
};

// The six frypots take elements 10 to 15. This count, ELEMENTS, the last rows of kRows and the
// frypot entries of kButtons have to change together.
constexpr std::uint32_t kFrypots = 6;
constexpr std::uint32_t kStepClosed = 17;
constexpr std::uint32_t kStepStart = 20;
constexpr std::uint32_t kStepSelect = 39;
constexpr std::uint32_t kLastStep = 45;
constexpr std::uint16_t kTextCancel = 1095;
constexpr std::uint16_t kTextFrypot1 = 111;
constexpr GUI_COLOR kChosen = 0x009600;
constexpr GUI_COLOR kOther = 0xD0D1D5;

// 0: none chosen; else twice the frypot number.
std::atomic<std::uint8_t> g_selected_frypot{0};

// Step 0..45: the step text (17 closed).
constexpr std::array<std::uint16_t, kLastStep + 1> kStepTexts = {
    122, 692,  288,  296,  903, 124, 878, 902,  348,  42,   365,  414, 693, 299, 692, 995,
    125, 0,    679,  702,  687, 693, 734, 610,  683,  883,  906,  905, 904, 893, 877, 878,
    908, 907,  911,  910,  909, 912, 1181, 1182, 1185, 1184, 1183, 223, 1244, 1323,
};

VatText step_text(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    // The range test must come before the lookup: kStepTexts ends at index 45, so step 46 would
    // read past it.
    if (step == kStepClosed || step > kLastStep) return VatText::nothing();
    return VatText::of(kStepTexts[step]);
}

VatText no_label(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    // Step 20 offers START in place of YES, so the NO button beside it reads as a cancel there; on
    // other steps it is a plain no. That is why the label is a callback text and not a static one.
    return VatText::of(step == kStepStart ? kTextCancel : UI_TEXT_NO);
}

constexpr std::array<VatTextSlot, 3> kTexts = {{
    {TEXT, step_text},
    {NO_LABEL, no_label},
    {COUNTDOWN, VatSubView::countdown_text},
}};

constexpr std::uint32_t kT = vat_shown({TEXT});
// Leaves the step text out, unlike kYes, so that shown_rule can add the button and its label to a
// mask it builds itself.
constexpr std::uint32_t kYesOnly = vat_shown({YES, YES_LABEL});
constexpr std::uint32_t kQuestion = kT | kYesOnly | vat_shown({NO, NO_LABEL});
constexpr std::uint32_t kYes = kT | kYesOnly;
constexpr std::uint32_t kYes2 = kT | vat_shown({YES2, YES2_LABEL});
constexpr std::uint32_t kCount = kT | vat_shown({COUNTDOWN, FRAME});
constexpr std::uint32_t kStart = kT | vat_shown({NO, NO_LABEL, START});

// Indexed by step. The 0 at index 17 empties the closed view, while the 0 at index 39 is just a
// placeholder: shown_rule works out that step's mask at run time.
constexpr auto kLayouts = std::to_array<std::uint32_t>({
    kQuestion, kT,    kT,    kQuestion, kYes,      kCount, kYes, kYes, kYes,  kYes, kCount, kT,     kT,   kQuestion, kT, kT,
    kT,        0,     kQuestion, kQuestion, kStart, kT,    kT,   kT,   kYes,  kYes, kYes,   kT,     kT,   kYes,      kYes, kYes,
    kQuestion, kQuestion, kYes, kYes,   kQuestion, kYes2, kQuestion, 0, kT,  kT,   kT,     kCount, kT,   kQuestion,
});
// to_array takes its length from the list, so a dropped entry would otherwise compile and make
// shown_rule read past the end at step 45.
static_assert(kLayouts.size() == kLastStep + 1);

// Builds the visibility bits afresh on each call, so a frypot that appears or drops out is picked
// up the next time the mask is asked for. With the first and third frypots present, bits 10 and 12
// are set, giving 0x1400.
std::uint32_t frypot_buttons()
{
    std::uint32_t shown = 0;
    for (std::uint32_t k = 0; k < kFrypots; ++k) {
        // The query takes a zero-based number, whereas the choice and the click handlers count
        // from 1. An answer other than exactly 1 leaves the button hidden.
        if (CAN_FryerActiveFrypotGet(static_cast<std::uint8_t>(k)) == 1) shown |= 1u << (FRYPOT_1 + k);
    }
    return shown;
}

// The frypot selection shows the present frypots, and YES once one is chosen.
std::uint32_t shown_rule(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    if (step > kLastStep) return 0;
    if (step != kStepSelect) return kLayouts[step];
    // Before a choice the operator sees the text and the frypots but has nothing to confirm with.
    // NO is absent from this step in either case.
    return kT | frypot_buttons() | (g_selected_frypot.load() != 0 ? kYesOnly : 0);
}

// One-vat view: 120 x 120 with a 95 x 95 face. The split view's half is too
// short for two rows of those and YES under them: 95 x 95 with a 75 x 75 face.
constexpr UiButtonDesc frypot_button(std::uint32_t k, GUI_COLOR face, std::int16_t frame, std::int16_t widget)
{
    // The captions are found by counting up from text 111, so the sixth button uses 116; the six
    // texts must stay consecutive.
    return UI_TextButton(kTextFrypot1 + k, &GUI_Font40, UI_SquareButtonBox(frame, widget),
                         UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE, face);
}

// Expands K to 0..5 at compile time. The four arrays made from it have static storage, so the
// descriptor pointers handed to the view stay valid for the life of the program.
template <GUI_COLOR Face, std::int16_t Frame, std::int16_t Widget, std::size_t... K>
constexpr std::array<UiButtonDesc, kFrypots> frypot_buttons_of(std::index_sequence<K...>)
{
    return {frypot_button(K, Face, Frame, Widget)...};
}
constexpr auto kSix = std::make_index_sequence<kFrypots>{};
constexpr auto kFrypotOther = frypot_buttons_of<kOther, 120, 95>(kSix);
constexpr auto kFrypotChosen = frypot_buttons_of<kChosen, 120, 95>(kSix);
constexpr auto kFrypotOtherSplit = frypot_buttons_of<kOther, 95, 75>(kSix);
constexpr auto kFrypotChosenSplit = frypot_buttons_of<kChosen, 95, 75>(kSix);

constexpr UiTextDesc kSplitText{380, 90, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                GUI_TA_CENTER | GUI_TA_TOP};
constexpr UiTextDesc kFullText{760, 120, &GUI_Font30, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                               GUI_TA_CENTER | GUI_TA_VCENTER};
constexpr UiTextDesc kNoLabel{140, 100, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};

// Frypot buttons in two rows of three; while they show, YES sits beside them
// (one-vat view) or under them (split view).
constexpr std::array<VatElementRow, ELEMENTS> kRows = {{
    {UI_ELEM_CALLBACK_TEXT, {0, 10}, {0, 30}, &kSplitText, &kFullText},
    {UI_ELEM_BUTTON, {60, 150}, {250, 250}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {60, 232}, {250, 332}, &kVatYesLabel},
    {UI_ELEM_BUTTON, {240, 150}, {430, 250}, &kVatNoButton},
    {UI_ELEM_CALLBACK_TEXT, {210, 195}, {400, 295}, &kNoLabel},
    {UI_ELEM_BUTTON, {150, 150}, {340, 250}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {150, 232}, {340, 332}, &kVatYesLabel},
    {UI_ELEM_CALLBACK_TEXT, {40, 120}, {230, 190}, &kVatCountdown},
    {UI_ELEM_FRAME, {40, 120}, {230, 190}, &kVatCountdownFrame},
    {UI_ELEM_BUTTON, {50, 135}, {250, 235}, &kVatStartButton},
    {UI_ELEM_BUTTON, {45, 45}, {180, 150}, &kFrypotOtherSplit[0], &kFrypotOther[0]},
    {UI_ELEM_BUTTON, {142, 45}, {300, 150}, &kFrypotOtherSplit[1], &kFrypotOther[1]},
    {UI_ELEM_BUTTON, {239, 45}, {420, 150}, &kFrypotOtherSplit[2], &kFrypotOther[2]},
    {UI_ELEM_BUTTON, {45, 142}, {180, 270}, &kFrypotOtherSplit[3], &kFrypotOther[3]},
    {UI_ELEM_BUTTON, {142, 142}, {300, 270}, &kFrypotOtherSplit[4], &kFrypotOther[4]},
    {UI_ELEM_BUTTON, {239, 142}, {420, 270}, &kFrypotOtherSplit[5], &kFrypotOther[5]},
}};
constexpr auto kSplit = vat_split_elements(kRows);
constexpr auto kFull = vat_full_elements(kRows);

// The first two values bound the steps, here just 39. On the split view the lower frypot row ends
// at 142 + 95 = 237, so YES goes to 242; on the full view the last column ends at 420 + 120 = 540,
// so YES goes to 580. Each label stays 82 below its button, as in kRows: 242 + 82 = 324.
constexpr std::array<VatMove, 5> kMoves = {{
    {kStepSelect, kStepSelect, VAT_TABLE_SPLIT, TEXT, 0, -25},
    {kStepSelect, kStepSelect, VAT_TABLE_SPLIT, YES, 150, 242},
    {kStepSelect, kStepSelect, VAT_TABLE_SPLIT, YES_LABEL, 150, 324},
    {kStepSelect, kStepSelect, VAT_TABLE_FULL, YES, 580, 200},
    {kStepSelect, kStepSelect, VAT_TABLE_FULL, YES_LABEL, 580, 282},
}};

// Gives each of the six buttons its green or grey descriptor, hidden ones included. It runs from
// layout when the step is shown and from gRotateOil_SelectFrypot while the step is already up.
void colour_frypots(VatSubView& view, std::uint32_t index)
{
    const std::uint8_t chosen = g_selected_frypot.load();
    for (std::uint32_t k = 0; k < kFrypots; ++k) {
        // The stored value is twice the one-based number: a stored 6 matches k = 2, the third
        // frypot. The stored 0 matches none, since the smallest product is 2.
        const bool green = chosen == 2 * (k + 1);
        const bool full = gLaneConf_IsSplitVat() == 0;
        // The face has to come from the array of the current view size, or a recoloured button
        // would change its dimensions as well.
        const UiButtonDesc& chosen_face = full ? kFrypotChosen[k] : kFrypotChosenSplit[k];
        const UiButtonDesc& other_face = full ? kFrypotOther[k] : kFrypotOtherSplit[k];
        view.set_descriptor(index, FRYPOT_1 + k, green ? &chosen_face : &other_face);
    }
}

void layout(VatSubView& view, std::uint32_t index, std::uint32_t step)
{
    if (step == kStepSelect) colour_frypots(view, index);
}

// The frypot number is a template argument because the handler ignores its call arguments; each
// button therefore needs its own instance.
template <std::uint8_t Frypot>
void frypot_clicked(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    gRotateOil_SelectFrypot(Frypot);
}

// Each entry gives a left and a right window id. The frypot buttons use the same id for both, as a
// press means the same from either vat. START and YES report the same confirmation.
constexpr std::array<VatButton, 10> kButtons = {{
    {YES, vat_release<GUI_App_Dispose_ConfirmPressed>, VAT_ID_YES_LEFT, VAT_ID_YES_RIGHT},
    {NO, vat_release<GUI_App_Dispose_CancelPressed>, VAT_ID_NO_LEFT, VAT_ID_NO_RIGHT},
    {YES2, vat_release<GUI_App_Dispose_YesPressed>, VAT_ID_ANSWER2_LEFT, VAT_ID_ANSWER2_RIGHT},
    {START, vat_release<GUI_App_Dispose_ConfirmPressed>, 2955, 2956},
    {FRYPOT_1, frypot_clicked<1>, 3172, 3172},
    {FRYPOT_1 + 1, frypot_clicked<2>, 3173, 3173},
    {FRYPOT_1 + 2, frypot_clicked<3>, 3174, 3174},
    {FRYPOT_1 + 3, frypot_clicked<4>, 3175, 3175},
    {FRYPOT_1 + 4, frypot_clicked<5>, 3176, 3176},
    {FRYPOT_1 + 5, frypot_clicked<6>, 3177, 3177},
}};

constexpr std::array<std::uint32_t, 5> kEntrySteps = {0, 1, 18, 32, 33};

// Both split halves use the same element table. The fixed step-to-mask table is left empty because
// shown_rule supplies the masks.
const VatSubViewTable kSpec{
    VAT_EL_DISPOSE_PANEL, ngVAT_DisposeState, ELEMENTS,    kSplit.data(), kSplit.data(), kFull.data(),
    {-155, 0},            {-355, -50},        {},          shown_rule,    kMoves,        layout,
    kTexts,               kButtons,           kEntrySteps, kStepClosed,   COUNTDOWN,
};

// Must stay below kSpec: objects in one source file are initialised in order of definition, and
// the view is built from that table.
VatSubView g_dispose{kSpec};

}  // namespace

VatSubView& gCookVATSpecific_Dispose_View() { return g_dispose; }

void gCookVATSpecific_Dispose_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    g_dispose.init(runtime, elements, vat);
}

void gCookVATSpecific_Dispose_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("Dispose_SetState vat %u %u", vat, step);
    g_dispose.set_state(vat, step);
}

void gCookVATSpecific_Dispose_SetTime(std::uint32_t vat, std::uint32_t seconds)
{
    UIC_TRACE("Dispose_SetTime vat %u %u", vat, seconds);
    g_dispose.set_time(vat, seconds);
}

// Cancel and Complete close alike: back to the view before the prompt.
void gCookVATSpecific_Dispose_Cancel(std::uint32_t vat)
{
    UIC_TRACE("Dispose_Cancel vat %u", vat);
    g_dispose.close(vat, VAT_CLOSE_TO_PREVIOUS);
}

void gCookVATSpecific_Dispose_Complete(std::uint32_t vat)
{
    UIC_TRACE("Dispose_Complete vat %u", vat);
    g_dispose.close(vat, VAT_CLOSE_TO_PREVIOUS);
}

void gCookVATSpecific_Dispose_ButtonDelete(std::uint32_t index) { g_dispose.button_delete(index); }

// The choice, the buttons recoloured in both views, and a cancel that has the
// machine show the selection again (now with YES).
void gRotateOil_SelectFrypot(std::uint8_t frypot)
{
    // Frypot 0 or 7 is dropped before anything changes, so the stored value stays 0 or an even
    // number from 2 to 12.
    if (frypot < 1 || frypot > kFrypots) return;
    // Stored before the recolouring and the cancel, since colour_frypots and shown_rule both read
    // it back.
    g_selected_frypot.store(static_cast<std::uint8_t>(2 * frypot));
    {
        // The lock covers reading the steps and swapping the descriptors, and ends with this block
        // so that the cancel below is not reported while this function holds it.
        GUI_ScopedLock lock;
        for (std::uint32_t index = 0; index < VAT_VIEW_COUNT; ++index) {
            if (g_dispose.step(index) == kStepSelect) colour_frypots(g_dispose, index);
        }
    }
    UI_InvalidateScreen();
    GUI_App_Dispose_CancelPressed();
}

// Returns the doubled form, not the frypot number: 6 means frypot 3, and 0 means no choice. One
// load serves both the trace and the result, so the two agree even if the choice changes
// meanwhile.
std::uint8_t gRotateOil_GetSelectedFrypot()
{
    const std::uint8_t selected = g_selected_frypot.load();
    UIC_TRACE("gSelectedFrypot %d", static_cast<int>(selected));
    return selected;
}

// Resets the value alone. Button faces follow when colour_frypots next runs, and YES goes when
// shown_rule is next asked about step 39.
void gRotateOil_ClearSelectedFrypot() { g_selected_frypot.store(0); }
