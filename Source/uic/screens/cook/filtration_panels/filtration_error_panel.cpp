// The filtration error view (element 11, view state 17): why a filtration
// cannot start or what it needs (oil too cold or low, filter busy with the
// reason the boards report, the change-filter-paper prompt with its three
// help pages, pan checks), steps 0..13; 14 is the closed view, steps above
// keep the layout and show no top line. The same content fills screen 64 for
// requests made from the menus (view index 0). Every operation runs in the
// GUI task through the deferred UI action.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "can/fib_messages.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/gui_app_upgrade.h"
#include "ui/layout.h"
#include "ui/popups.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <utility>

namespace {

// The values index both kSplit and kFull, which are written out by hand, so a new element needs a
// row at the same position in both tables.
enum Element : std::uint32_t {
    TOP = 0,
    SECOND = 1,
    PICTURE = 2,
    YES = 3,
    YES_LABEL = 4,
    NO = 5,
    NO_LABEL = 6,
    ACK = 7,
    ACK_LABEL = 8,
    HELP_LABEL = 9,
    HELP_FRAME = 10,
    HELP = 11,
    HELP_TITLE = 12,
    PAGE1_TEXT = 13,
    PAGE1_PAPER = 14,
    PAGE1_PICTURE = 15,
    PAGE2_TEXT = 16,
    PAGE2_STEPS = 17,
    PAGE2_PICTURE = 18,
    PAGE3_STEPS = 19,
    PAGE3_PICTURE = 20,
    LOWER = 21,
    UPPER = 22,
    ELEMENTS = 23,
};

constexpr std::uint32_t kStepFilterBusy = 2;
// Handled exactly like step 2: the same generic text and the same detailed reason on view index 0.
constexpr std::uint32_t kStepFilterBusyToo = 4;
constexpr std::uint32_t kStepChangePaper = 6;
constexpr std::uint32_t kStepPotFull = 9;
constexpr std::uint32_t kStepClosed = 14;
constexpr std::uint16_t kTextFilterBusy = 227;
constexpr std::uint16_t kTextChangePaper = 48;
constexpr std::uint16_t kTextRestart = 864;
constexpr std::uint16_t kTextWaitFiltration = 863;
constexpr std::uint16_t kTextWaitFillPrompt = 865;

// ---- the detailed reason of a busy filter -------------------------------------------------

constexpr ParamId kValveErrorCode = FIB_LAST_VALVE_ERROR;  // 744
constexpr ParamId kValveErrorFrypots = FIB_ERROR_DATA;     // 743
// Sizes the component check table and limits the frypot numbers that have a valve error text.
constexpr std::uint32_t kFrypots = 6;

// The two lines of one reason, as text ids. top_text() and second_text() each call busy_reason()
// and take their own half, so the parameters and board codes are read once per line.
struct Reason {
    std::uint16_t top;
    std::uint16_t second;  // 0: none
};

// Codes 0, 1, 6 to 8 and those above 12 do not count as valve errors, and busy_reason() then goes
// on to its later checks.
bool valve_error(std::uint32_t code) { return (code >= 2 && code <= 5) || (code >= 9 && code <= 12); }

// The frypot of a valve error: halvings of the frypot bits (each keeping the
// low five bits) until none is left; 0 when the bits name none.
std::uint32_t valve_frypot(std::uint32_t bits)
{
    std::uint32_t n = 0;
    while (bits != 0) {
        // Bits 0x04 become 2, 1 and 0, which gives frypot 3. With several bits set the highest of
        // the low six decides: 0x05 also gives 3. After the first round at most five bits are
        // left, so the loop ends within six rounds.
        bits = (bits >> 1) & 0x1F;
        ++n;
    }
    return n;
}

// Filter-board confirmation codes: first code, last code, first text (or a
// table of texts), second line.
constexpr std::array<std::uint16_t, kFrypots> kComponentCheck = {829, 831, 832, 834, 836, 837};
// A run of consecutive codes that maps to consecutive text ids; text belongs to the first code and
// second is shared by the whole run.
struct CodeRange {
    std::uint8_t first;
    std::uint8_t last;
    std::uint16_t text;
    std::uint16_t second;
};
// The ranges do not overlap, so their order has no effect. Codes 5 to 10 are absent because their
// texts are not consecutive; kComponentCheck lists those one by one.
constexpr std::array<CodeRange, 8> kCodes = {{
    {4, 4, 866, 0},
    {11, 16, 838, 0},
    {17, 22, 844, kTextWaitFillPrompt},
    {23, 28, 850, kTextWaitFillPrompt},
    {29, 29, 856, kTextWaitFiltration},
    {30, 35, 857, kTextWaitFiltration},
    {60, 60, 868, 0},
    {61, 66, 870, 0},
}};

Reason by_confirmation(std::uint8_t code)
{
    // Code 7 reads entry 2 and gives text 832. The range test keeps the index within the six
    // entries.
    if (code >= 5 && code <= 10) return {kComponentCheck[code - 5], 0};
    for (const CodeRange& r : kCodes) {
        // Code 25 falls in 23 to 28 and gives 850 + 2 = 852 with the fill prompt line below. The
        // cast is needed because the sum is an int, which brace initialisation will not narrow by
        // itself.
        if (code >= r.first && code <= r.last) return {static_cast<std::uint16_t>(r.text + (code - r.first)), r.second};
    }
    // A code outside the table and the ranges, such as 0 or 40, still yields a line: the generic
    // busy text.
    return {kTextFilterBusy, 0};
}

// The first condition that holds decides and hides the later ones, so the order of the tests is
// their priority: missing board, valve error, boil-out, error flag, and the confirmation code
// last.
Reason busy_reason()
{
    if (NVM_paramGetValue(IOB_MISSING) != 0) return {1247, kTextRestart};
    if (valve_error(NVM_paramGetValue(kValveErrorCode))) {
        // The code only says that there is a valve error; which frypot it concerns comes from a
        // separate parameter. Bits for frypot 3 give text 983 + 3 - 1 = 985.
        const std::uint32_t n = valve_frypot(NVM_paramGetValue(kValveErrorFrypots));
        // Only frypots 1..6 have a text.
        if (n >= 1 && n <= kFrypots) return {static_cast<std::uint16_t>(983 + n - 1), kTextRestart};
        // A valve error that names no frypot falls back to the generic top line but keeps the
        // restart line below it.
        return {kTextFilterBusy, kTextRestart};
    }
    if (NVM_paramGetValue(BOIL_OUT_STATUS) != 0) return {921, kTextWaitFiltration};
    if (CAN_FibErrorFlagGet() != 0) return {867, 0};
    return by_confirmation(CAN_FilterConfirmationGet());
}

// View index 0 is the left or one-vat view.
bool detailed(std::uint32_t index, std::uint32_t step)
{
    // On view index 1 these steps show the generic busy text and no second line, because the
    // detailed reason is kept to index 0.
    return index == 0 && (step == kStepFilterBusy || step == kStepFilterBusyToo);
}

// Indexed by step. A zero means no top line, as on the help pages 11 to 13, which use static
// texts. The closed step 14 is just past the end and is caught by the size test in top_text().
constexpr std::array<std::uint16_t, kStepClosed> kTopTexts = {
    409, 410, kTextFilterBusy, 228, kTextFilterBusy, 585, 156, 451, kTextChangePaper, 370, 995, 0, 0, 0,
};

VatText top_text(const VatSubView&, std::uint32_t index, std::uint32_t step)
{
    // The size test has to come before the lookup. Steps 2 and 4 need a non-zero entry even where
    // the detailed reason replaces it, since a zero returns here before detailed() is asked.
    if (step >= kTopTexts.size() || kTopTexts[step] == 0) return VatText::nothing();
    if (detailed(index, step)) return VatText::of(busy_reason().top);
    return VatText::of(kTopTexts[step]);
}

// Fills the line below the top text on three steps only: 6, with a fixed text, and the two busy
// steps, with the second half of the reason.
VatText second_text(const VatSubView&, std::uint32_t index, std::uint32_t step)
{
    if (step == kStepChangePaper) return VatText::of(kTextChangePaper);
    if (detailed(index, step)) {
        const std::uint16_t second = busy_reason().second;
        // Zero marks a reason with one line, and must become an empty rule result rather than text
        // id 0.
        return second != 0 ? VatText::of(second) : VatText::nothing();
    }
    return VatText::nothing();
}

constexpr std::array<VatTextSlot, 2> kTexts = {{
    {TOP, top_text},
    {SECOND, second_text},
}};

// The single acknowledge key and the yes/no pair are in separate masks and no step shows both. The
// one-vat table relies on this, with the acknowledge key at x 450 between yes at 400 and no at
// 530.
constexpr std::uint32_t kMessage = vat_shown({TOP, SECOND, PICTURE, ACK, ACK_LABEL});
constexpr std::uint32_t kAnswers = vat_shown({TOP, SECOND, PICTURE, YES, YES_LABEL, NO, NO_LABEL});
// Shown on step 6 alone, the step for which layout() moves the text, picture and answers out of
// its way.
constexpr std::uint32_t kHelpBlock = vat_shown({HELP_LABEL, HELP_FRAME, HELP, HELP_TITLE});
constexpr std::uint32_t kTop = vat_shown({TOP});

// The first help page has only the lower arrow, as there is no page before it. The closed step
// needs its row with an empty mask: a step without a row would keep the layout shown instead of
// hiding it.
constexpr auto kShown = std::to_array<VatStepShown>({
    {0, 5, kMessage},
    {kStepChangePaper, kStepChangePaper, kAnswers | kHelpBlock},
    {7, 8, kTop},
    {9, 9, kAnswers},
    {10, 10, kTop},
    {11, 11, vat_shown({PAGE1_TEXT, PAGE1_PAPER, PAGE1_PICTURE, LOWER})},
    {12, 12, vat_shown({PAGE2_TEXT, PAGE2_STEPS, PAGE2_PICTURE, LOWER, UPPER})},
    {13, 13, vat_shown({PAGE3_STEPS, PAGE3_PICTURE, LOWER, UPPER})},
    {kStepClosed, kStepClosed, 0},
});

// Step 6 narrows the text lines to the left of the help block.
constexpr std::int32_t kNarrowSplit = 220;
// From x 0 the line ends at 430, short of the help frame at 575. The split width likewise ends at
// 220, short of the frame at 230.
constexpr std::int32_t kNarrowFull = 430;

// The text comes from provide_text at paint time, and so through the rules in kTexts, which is why
// the text id stays 0.
constexpr UiTextDesc kSplitTop{380, 60, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                               GUI_TA_CENTER | GUI_TA_VCENTER};
constexpr UiTextDesc kSplitSecond{380, 50, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                  GUI_TA_CENTER | GUI_TA_VCENTER};
constexpr UiTextDesc kFullTop{760, 60, &GUI_Font30, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                              GUI_TA_CENTER | GUI_TA_VCENTER};
constexpr UiTextDesc kFullSecond{760, 50, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                 GUI_TA_CENTER | GUI_TA_VCENTER};

constexpr UiBitmapDesc kFilterPicture{0, &bmFilterPan};
constexpr UiBitmapDesc kFilterPictureLarge{0, &bmFilterPan200};
constexpr UiBitmapDesc kPage1Picture{0, &bmHelpPage1};
constexpr UiBitmapDesc kPage2Picture{0, &bmHelpPage2};
constexpr UiBitmapDesc kPage3Picture{0, &bmHelpPage3};
// A vat's half has no room for pages 2 and 3 at their size beside or under
// their step lists: there they show drawn smaller, under the text.
constexpr UiBitmapDesc kPage2PictureSplit{0, &bmHelpPage2Split};
constexpr UiBitmapDesc kPage3PictureSplit{0, &bmHelpPage3Split};

constexpr UiTextDesc kHelpLabel{120, 40, &GUI_Font30, nullptr, nullptr, 796, GUI_BLACK, GUI_TA_CENTER};
constexpr UiFrameDesc kHelpFrame{0, 0, 150, 210};
constexpr UiTextDesc kHelpTitle{150, 50, &GUI_Font16, nullptr, nullptr, 798, GUI_BLACK, GUI_TA_CENTER};
constexpr UiButtonDesc kHelpButton = UI_FacedPictureButton(&bmHelpIcon, 85, 70, 0);
constexpr UiButtonDesc kLowerArrow = UI_FacedPictureButton(&bmProductScrollDown, 54, 54, 0);
constexpr UiButtonDesc kUpperArrow = UI_FacedPictureButton(&bmProductScrollUp, 54, 54, 0);

// Builds the left-aligned static texts of the help pages. The split and one-vat versions of a text
// share the id and differ only in box and font, so a changed id must be changed in both.
constexpr UiTextDesc help_text(std::int32_t width, std::int32_t height, const GUI_FONT* font, std::uint16_t id)
{
    return UiTextDesc{width, height, font, nullptr, nullptr, id, GUI_BLACK, GUI_TA_LEFT};
}
constexpr UiTextDesc kSplitPage1 = help_text(360, 40, &GUI_Font14, 800);
constexpr UiTextDesc kSplitPaper = help_text(360, 40, &GUI_Font14, 802);
constexpr UiTextDesc kSplitPage2 = help_text(360, 40, &GUI_Font14, 804);
constexpr UiTextDesc kSplitSteps2 = help_text(240, 125, &GUI_Font14, 805);
constexpr UiTextDesc kSplitSteps3 = help_text(270, 140, &GUI_Font14, 807);
constexpr UiTextDesc kFullPage1 = help_text(360, 60, &GUI_Font20, 800);
constexpr UiTextDesc kFullPaper = help_text(360, 60, &GUI_Font20, 802);
constexpr UiTextDesc kFullPage2 = help_text(360, 70, &GUI_Font16, 804);
constexpr UiTextDesc kFullSteps2 = help_text(360, 230, &GUI_Font16, 805);
constexpr UiTextDesc kFullSteps3 = help_text(360, 300, &GUI_Font16, 807);

// The page arrows stand right of the help pictures, clear of them.
constexpr std::array<UiElement, ELEMENTS> kSplit = {{
    {UI_ELEM_CALLBACK_TEXT, 0, 10, &kSplitTop},
    {UI_ELEM_CALLBACK_TEXT, 0, 70, &kSplitSecond},
    {UI_ELEM_BITMAP, 115, 125, &kFilterPicture},
    {UI_ELEM_BUTTON, 40, 200, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 40, 282, &kVatYesLabel},
    {UI_ELEM_BUTTON, 140, 200, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, 140, 282, &kVatNoLabel},
    {UI_ELEM_BUTTON, 280, 200, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 280, 282, &kVatYesLabel},
    {UI_ELEM_STATIC_TEXT, 245, 70, &kHelpLabel},
    {UI_ELEM_FRAME, 230, 60, &kHelpFrame},
    {UI_ELEM_BUTTON, 262, 120, &kHelpButton},
    {UI_ELEM_STATIC_TEXT, 230, 210, &kHelpTitle},
    {UI_ELEM_STATIC_TEXT, 10, 0, &kSplitPage1},
    {UI_ELEM_STATIC_TEXT, 10, 40, &kSplitPaper},
    {UI_ELEM_BITMAP, 5, 85, &kPage1Picture},
    {UI_ELEM_STATIC_TEXT, 10, 0, &kSplitPage2},
    {UI_ELEM_STATIC_TEXT, 10, 45, &kSplitSteps2},
    {UI_ELEM_BITMAP, 44, 172, &kPage2PictureSplit},
    {UI_ELEM_STATIC_TEXT, 10, 0, &kSplitSteps3},
    {UI_ELEM_BITMAP, 60, 145, &kPage3PictureSplit},
    {UI_ELEM_BUTTON, 340, 290, &kLowerArrow},
    {UI_ELEM_BUTTON, 340, 230, &kUpperArrow},
}};
// Same element order as kSplit. Each answer label lies 82 below its key, as in 230 and 312 here or
// 200 and 282 on a split vat.
constexpr std::array<UiElement, ELEMENTS> kFull = {{
    {UI_ELEM_CALLBACK_TEXT, 0, 60, &kFullTop},
    {UI_ELEM_CALLBACK_TEXT, 0, 120, &kFullSecond},
    {UI_ELEM_BITMAP, 150, 180, &kFilterPictureLarge},
    {UI_ELEM_BUTTON, 400, 230, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 400, 312, &kVatYesLabel},
    {UI_ELEM_BUTTON, 530, 230, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, 530, 312, &kVatNoLabel},
    {UI_ELEM_BUTTON, 450, 230, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 450, 312, &kVatYesLabel},
    {UI_ELEM_STATIC_TEXT, 590, 80, &kHelpLabel},
    {UI_ELEM_FRAME, 575, 70, &kHelpFrame},
    {UI_ELEM_BUTTON, 607, 130, &kHelpButton},
    {UI_ELEM_STATIC_TEXT, 575, 220, &kHelpTitle},
    {UI_ELEM_STATIC_TEXT, 20, 80, &kFullPage1},
    {UI_ELEM_STATIC_TEXT, 20, 160, &kFullPaper},
    {UI_ELEM_BITMAP, 390, 50, &kPage1Picture},
    {UI_ELEM_STATIC_TEXT, 20, 60, &kFullPage2},
    {UI_ELEM_STATIC_TEXT, 20, 135, &kFullSteps2},
    {UI_ELEM_BITMAP, 380, 60, &kPage2Picture},
    {UI_ELEM_STATIC_TEXT, 20, 60, &kFullSteps3},
    {UI_ELEM_BITMAP, 400, 50, &kPage3Picture},
    {UI_ELEM_BUTTON, 720, 270, &kLowerArrow},
    {UI_ELEM_BUTTON, 720, 200, &kUpperArrow},
}};

// The picture and the two answers, each label under its key.
void place_question(VatSubView& view, std::uint32_t index, std::int32_t picture_x, std::int32_t picture_y,
                    std::int32_t yes_x, std::int32_t no_x, std::int32_t keys_y)
{
    // The distance both element tables use between a key and its label, so moved keys look like
    // unmoved ones: keys at y 100 put their labels at 182.
    constexpr std::int32_t kLabelBelow = 82;
    view.place(index, PICTURE, picture_x, picture_y);
    view.place(index, YES, yes_x, keys_y);
    view.place(index, YES_LABEL, yes_x, keys_y + kLabelBelow);
    view.place(index, NO, no_x, keys_y);
    view.place(index, NO_LABEL, no_x, keys_y + kLabelBelow);
}

// Only steps 6 and 9 are rearranged, the latter only on a split vat; for the others the function
// changes nothing.
void layout(VatSubView& view, std::uint32_t index, std::uint32_t step)
{
    const bool full = gLaneConf_IsSplitVat() == 0;
    // On a vat's half the question's answers stand right of the picture.
    if (step == kStepPotFull && !full) {
        place_question(view, index, 20, 75, 190, 285, 100);
        return;
    }
    if (step != kStepChangePaper) return;
    // The text lines take the left part; their font shrinks to fit.
    for (std::uint32_t e : {TOP, SECOND}) view.set_text_width(index, e, full ? kNarrowFull : kNarrowSplit);
    // The one-vat view has room to keep its text lines at their table heights, so only their
    // width, the picture and the answers change. The no key at x 330 stays left of the help frame
    // at 575.
    if (full) {
        place_question(view, index, 10, 170, 230, 330, 200);
        return;
    }
    // A vat's half stacks the lines, the picture and the answers under it
    // with no room to spare.
    view.place(index, TOP, 0, 0);
    // The second line is 50 high, so from y 50 it ends at 100, exactly where the picture begins.
    // The keys at 252 bring their labels to 334.
    view.place(index, SECOND, 0, 50);
    place_question(view, index, 40, 100, 10, 120, 252);
}

// The handler receives the view index, but the application call takes a vat, so the index is
// translated first.
void ok_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t)
{
    GUI_App_ChangeFilterPaper_OkPressed(VatSubView::object_vat(index));
}

// The acknowledge key is drawn with the same descriptor as the yes key but has ids and a handler
// of its own, so the two answers remain distinct to the application.
constexpr std::array<VatButton, 6> kButtons = {{
    {YES, vat_release<GUI_App_ChangeFilterPaper_ConfirmPressed>, VAT_ID_YES_LEFT, VAT_ID_YES_RIGHT},
    {NO, vat_release<GUI_App_ChangeFilterPaper_CancelPressed>, VAT_ID_NO_LEFT, VAT_ID_NO_RIGHT},
    {ACK, ok_clicked, VAT_ID_ANSWER2_LEFT, VAT_ID_ANSWER2_RIGHT},
    {HELP, vat_release<GUI_App_FilterError_Choice1>, 3009, 3008},
    {LOWER, vat_release<GUI_App_FilterError_Choice2>, 3010, 3012},
    {UPPER, vat_release<GUI_App_FilterError_Choice3>, 3011, 3013},
}};

// There is no count-down element here, hence the -1 in the last field, and the list of entry steps
// is empty.
const VatSubViewTable kSpec{
    VAT_EL_FILTRATION_ERROR_PANEL, ngVAT_FiltrationErrorState, ELEMENTS, kSplit.data(), kSplit.data(), kFull.data(),
    {-155, 0},                     {-355, -50},                kShown,   nullptr,       {},            layout,
    kTexts,                        kButtons,                   {},       kStepClosed,   -1,
};

// Shared by the home screen panel and screen 64. Both use the step stored for index 0, so a
// request for one also changes what the other would draw.
VatSubView g_error{kSpec};

// Screen 64 draws view index 0 under the "FILTRATION" title.
constexpr int kScreenX = 20;
// Drawing and touch handling must apply the same offset, or the keys would react beside the place
// where they are seen.
constexpr int kScreenY = 20;
constexpr std::uint32_t kTitleFiltration = 242;

// Asked before a new error is shown, and before closing resets the step, so a running software
// upgrade keeps its display.
bool upgrade_busy() { return GUI_App_SwUpgrade_IsBusy() != 0; }

// The keys of the outgoing step are deleted before the new step is stored. Callers already hold
// the GUI lock, so that a paint does not come between the two.
void store(std::uint32_t index, std::uint32_t step)
{
    g_error.button_delete(index);
    g_error.store_step(index, step);
}

}  // namespace

VatSubView& gCookVATSpecific_FiltrationError_View() { return g_error; }

void gCookVATSpecific_FiltrationError_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    g_error.init(runtime, elements, vat);
}

void gCookVATSpecific_FiltrationError_ButtonDelete(std::uint32_t index) { g_error.button_delete(index); }

// Takes a view index, not a vat, and checks it here. It only stores the step: no keys are deleted,
// no lock is taken and nothing is repainted.
void gCookVATSpecific_FiltrationError_Layout(std::uint32_t index, std::uint32_t step)
{
    if (index < VAT_VIEW_COUNT) g_error.store_step(index, step);
}

// Stores the step, puts the vat into the error state and brings up the home screen.
void gCookVATSpecific_FiltrationError_Show(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("filtration error vat %u step %u", vat, step);
    if (upgrade_busy()) return;
    std::uint32_t index = 0;
    // A vat that maps to no view ends the request before anything is stored or locked.
    if (!VatSubView::index_of(vat, index)) return;
    GUI_ScopedLock lock;
    store(index, step);
    // While an error is shown for this vat, the step is already stored but the vat state and the
    // screen are left as they are.
    if (UI_IsVatErrorShown(index) != 0) return;
    gCookVATSpecific_SetVATState(index, ngVAT_FiltrationErrorState);
    // On the home screen a repaint is enough; from elsewhere the switch brings the panel up.
    if (UI_GetCurrentScreen() == SCREEN_HOME)
        UI_InvalidateScreen();
    else
        UI_SwitchScreen(SCREEN_HOME);
}

// Closes the panel back to whatever the vat showed before, rather than to a fixed state.
void gCookVATSpecific_FiltrationError_Restore(std::uint32_t vat)
{
    UIC_TRACE("filtration error restore vat %u", vat);
    g_error.close(vat, VAT_CLOSE_TO_PREVIOUS);
}

// A request from the menus has no vat, so it always uses view index 0.
void gCookVATSpecific_FiltrationError_ShowScreen(std::uint32_t step)
{
    UIC_TRACE("filtration error screen step %u", step);
    if (upgrade_busy()) return;
    GUI_ScopedLock lock;
    store(0, step);
    // A further request while the screen is already up only changes the step and repaints.
    if (UI_GetCurrentScreen() != SCREEN_FILTRATION_ERROR) UI_SwitchScreen(SCREEN_FILTRATION_ERROR);
    UI_InvalidateScreen();
}

// Back to the diagnostics menu from the manual filtrations, else home.
void gCookVATSpecific_FiltrationError_Close()
{
    UIC_TRACE("filtration error screen closed");
    std::int32_t from = UI_GetCurrentScreen();
    // With the error screen up, the place to return to is the screen before it; otherwise the
    // current screen counts. This has to be read before the switch at the end changes both.
    if (from == SCREEN_FILTRATION_ERROR) from = UI_GetPreviousScreen();
    // During an upgrade the stored step is left alone, but the screen switch below still takes
    // place. The lock covers only this block and is released before that switch.
    if (!upgrade_busy()) {
        GUI_ScopedLock lock;
        store(0, kStepClosed);
        UI_InvalidateScreen();
    }
    const bool manual = from == SCREEN_MANUAL_FILTRATION_RETURN_VALVE || from == SCREEN_MANUAL_FILTRATION ||
                        from == SCREEN_MANUAL_FILTRATION_VAT;
    // Opened from the manual filtration screen, it returns to the diagnostics service menu; opened
    // from any screen not listed above, it goes home.
    UI_SwitchScreen(manual ? SCREEN_DIAG_SERVICE_MENU : SCREEN_HOME);
}

// Draws and operates the index 0 view as a full screen. Only a null event gives -1; every other
// path returns 0, including unknown event codes.
int gCookVATSpecific_FiltrationError_ScreenCallback(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    const UiScreenLayout& layout = g_error.layout(0);
    void** runtime = g_error.runtime(0);
    if (layout.elements == nullptr) return 0;  // the home screen never placed the view
    switch (event->code) {
    case UI_EVT_ENTER:
        // Entering is not a paint message, so the window must be selected by hand before the
        // shared drawing code below may draw into it.
        WM_SelectWindow(event->window);
        [[fallthrough]];
    case UI_EVT_PAINT:
        // GUI_Clear fills with the current background colour, so the colour is set first. Clearing
        // removes what the previous step drew, as the steps cover different areas.
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
        gCommon_DrawTitledLayout(event->window, kTitleFiltration, 0);
        UI_DrawLayoutAt(event->window, &layout, runtime, kScreenX, kScreenY);
        return 0;
    case UI_EVT_PRESSED:
    case UI_EVT_RELEASED:
        // Press and release both go to the layout with the drawing offset, so it can match the
        // touch position to the elements.
        UI_LayoutTouchAt(UI_EventArgAs<const WM_MESSAGE>(*event), &layout, runtime, kScreenX, kScreenY);
        return 0;
    case UI_EVT_EXIT:
        // The keys of the view are removed first, then the rest of the layout, so nothing of index
        // 0 stays behind in the window being left.
        g_error.button_delete(0);
        UI_DeleteLayout(event->window, &layout, runtime);
        return 0;
    default:
        return 0;
    }
}

// ---- the lines as text, read at each paint ---------------------------------------------

namespace {
// Runs the same rule as the panel on the stored step, so both give the same wording. A result
// without a text id becomes an empty string, so callers need no null check for that case.
const char* line(VatTextRule rule, std::uint32_t index)
{
    const VatText t = rule(g_error, index, g_error.step(index));
    return t.kind == VatText::id ? UI_GetText(t.text_id) : "";
}
}  // namespace

const char* gFiltrationErrorHandler_GetDescriptionTop_Left() { return line(top_text, 0); }
const char* gFiltrationErrorHandler_GetDescriptionTop_Right() { return line(top_text, 1); }
const char* gFiltrationErrorHandler_GetDescriptionBottom_Left() { return line(second_text, 0); }
// On step 2 the right side gets an empty bottom line and text 227 on top, whatever the boards
// report, because the detailed reason belongs to index 0.
const char* gFiltrationErrorHandler_GetDescriptionBottom_Right() { return line(second_text, 1); }
