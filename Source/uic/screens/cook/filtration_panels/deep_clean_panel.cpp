// The deep-clean view (element 12, view state 14): the prompts of a boil-out,
// cold soak or cold clean and of their exit, steps 0..60 of the deep-clean and
// deep-clean-exit machines, with YES / NO, a single acknowledgement, a
// count-down or a picture. Step 26 is the closed view; 53 and steps above 60
// keep the text and layout shown.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "ui/gui_app_filtration.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"

#include <array>

namespace {

// Turns a deep-clean step number into a text, a set of answer keys and, at three steps, a picture,
// through one VatSubView that kSpec sets up for both views. SetDCState feeds the step in;
// step_text picks the words, kShown and kMoves the elements and places, and layout() the picture.
// A step that keeps the previous display needs the same answer in all of them: previous text, no
// row, early return. DC_End leaves for the filtration menu, DC_EndToOff stays on the screen. The
// element numbers index kRows, so the two orders must agree.
enum Element : std::uint32_t {
    TEXT = 0,
    YES = 1,
    YES_LABEL = 2,
    NO = 3,
    NO_LABEL = 4,
    ACK = 5,
    ACK_LABEL = 6,
    COUNTDOWN = 7,
    FRAME = 8,
    PICTURE = 9,
    ELEMENTS = 10,
};

// The closed view has no text and a mask of 0 in kShown; it is also the step DC_End leaves behind.
constexpr std::uint32_t kStepClosed = 26;
constexpr std::uint32_t kStepKeep = 53;
constexpr std::uint32_t kStepCleaningComplete = 19;
constexpr std::uint32_t kStepHoseAttach = 59;
constexpr std::uint32_t kStepHoseAttached = 60;
// Sizes kStepTexts and bounds the index into it. A further step needs this value raised, a text
// entry and a row in kShown.
constexpr std::uint32_t kLastStep = 60;
constexpr std::uint32_t kBoilOut = 0;       // CLEAN_TYPE
constexpr std::uint32_t kColdSoakCustomer = 1;  // CUSTOMER_TYPE
constexpr std::uint32_t kWandDisposal = 2;  // WASTE_OIL_TYPE
constexpr std::uint32_t kRightView = 1;

// Texts that depend on a setting: 0 in the step table.
constexpr std::uint16_t kVaries = 0;

// Step 0..60: the step text (kVaries: chosen below; 26 closed; 53 keeps).
constexpr std::array<std::uint16_t, kLastStep + 1> kStepTexts = {
    kVaries, kVaries, 305, 288, 296, 903, 878, 42,  kVaries, 365, kVaries, 124, 451, 299, 995, 519,
    kVaries, kVaries, 301, 476, 467, 882, 348, 902, 905,     kVaries, 0,   702, 693, 734, 888, 892,
    893,     890,     891, 223, 304, 889, 683, 879, 887,     881, 877, 915, 885, 886, 893, 909, 911,
    910,     912,     883, 906, 0,   914, 913, 884, 1244,    1255, 1257, 1258,
};
// The table is positional, so a dropped entry would shift the texts after it by one and leave a 0
// at the end. These checks stop the build when that happens ahead of step 57.
static_assert(kStepTexts[48] == 911 && kStepTexts[49] == 910 && kStepTexts[57] == 1244);

// Any clean type other than 0 takes the second wording in step_text.
bool boil_out() { return NVM_paramGetValue(CLEAN_TYPE) == kBoilOut; }
bool cold_soak_customer() { return NVM_paramGetValue(CUSTOMER_TYPE) == kColdSoakCustomer; }

VatText step_text(const VatSubView&, std::uint32_t index, std::uint32_t step)
{
    // Both guards must stay ahead of the table access: step 61 would read past its end, and steps
    // 26 and 53 would give text id 0.
    if (step == kStepClosed) return VatText::nothing();
    if (step == kStepKeep || step > kLastStep) return VatText::previous();
    // There is one case for each kVaries entry; without its case an entry would reach the default
    // and give text id 0. Step 0 with CLEAN_TYPE 0 and CUSTOMER_TYPE 1 gives 1121; with CLEAN_TYPE
    // 1 and the same customer it gives 1127.
    switch (step) {
    case 0:
        if (boil_out()) return VatText::of(cold_soak_customer() ? 1121 : 105);
        return VatText::of(cold_soak_customer() ? 1127 : 689);
    case 1:
    // The right half of a split fryer has its own words, 289; the left half and a one-vat view get
    // 692.
    case 8: return VatText::of(index == kRightView && gLaneConf_IsSplitVat() != 0 ? 289 : 692);
    case 10: return VatText::of(NVM_paramGetValue(WASTE_OIL_TYPE) == kWandDisposal ? 904 : 414);
    case 16: return VatText::of(boil_out() ? 106 : 691);
    case 17: return VatText::of(boil_out() ? 51 : 690);
    case 25: return VatText::of(boil_out() ? 104 : 1120);
    default: return VatText::of(kStepTexts[step]);
    }
}

constexpr std::array<VatTextSlot, 2> kTexts = {{
    {TEXT, step_text},
    {COUNTDOWN, VatSubView::countdown_text},
}};

constexpr std::uint32_t kT = vat_shown({TEXT});
constexpr std::uint32_t kQuestion = kT | vat_shown({YES, YES_LABEL, NO, NO_LABEL});
// A lone YES key: it uses the YES descriptors and stands midway between YES and NO (150 between 60
// and 240), but has its own widget ids and handler.
constexpr std::uint32_t kAck = kT | vat_shown({ACK, ACK_LABEL});
constexpr std::uint32_t kCount = kT | vat_shown({COUNTDOWN, FRAME});
constexpr std::uint32_t kAckPicture = kAck | vat_shown({PICTURE});
constexpr std::uint32_t kTextPicture = kT | vat_shown({PICTURE});

// The layout of each step; 53 and steps above 60 name no row and keep theirs.
constexpr auto kShown = std::to_array<VatStepShown>({
    {0, 0, kQuestion},     {1, 1, kT},          {2, 2, kQuestion},   {3, 3, kT},
    {4, 5, kAck},          {6, 6, kQuestion},   {7, 7, kAck},        {8, 8, kT},
    {9, 9, kCount},        {10, 10, kT},        {11, 11, kCount},    {12, 12, kT},
    {13, 13, kQuestion},   {14, 14, kT},        {15, 15, kAck},      {16, 16, kCount},
    {17, 18, kAck},        {19, 19, kAckPicture}, {20, 23, kAck},    {24, 24, kT},
    {25, 25, kQuestion},   {kStepClosed, kStepClosed, 0},            {27, 27, kQuestion},
    {28, 29, kT},          {30, 30, kQuestion}, {31, 32, kAck},      {33, 33, kT},
    {34, 34, kAck},        {35, 35, kCount},    {36, 36, kQuestion}, {37, 43, kAck},
    {44, 45, kQuestion},   {46, 46, kT},        {47, 52, kAck},      {54, 56, kAck},
    {57, 58, kT},          {kStepHoseAttach, kStepHoseAttach, kTextPicture},
    {kStepHoseAttached, kStepHoseAttached, kAckPicture},
});

// Split view 380 wide, one-vat view 760 wide. The text row sits at its upper
// place; the "lower" alert moves it down, the hose steps up to the top, and
// beside a picture the acknowledgement moves to the picture's right.
constexpr std::int32_t kSplitTextY = 60;
constexpr std::int32_t kFullTextY = 20;
constexpr std::int32_t kLowerY = 160;
constexpr std::uint32_t kLowerStep = 29;

// Where a key moves, its label has a row too, 82 lower: 150 and 232, 230 and 312, 180 and 262. A
// key moved without that row would leave its caption behind.
constexpr std::array<VatMove, 9> kMoves = {{
    {kLowerStep, kLowerStep, VAT_TABLE_ALL, TEXT, 0, kLowerY},
    {kStepHoseAttach, kStepHoseAttached, VAT_TABLE_ALL, TEXT, 0, 0},
    {kStepCleaningComplete, kStepCleaningComplete, VAT_TABLE_SPLIT, ACK, 230, 150},
    {kStepCleaningComplete, kStepCleaningComplete, VAT_TABLE_SPLIT, ACK_LABEL, 230, 232},
    {kStepCleaningComplete, kStepCleaningComplete, VAT_TABLE_FULL, ACK, 470, 230},
    {kStepCleaningComplete, kStepCleaningComplete, VAT_TABLE_FULL, ACK_LABEL, 470, 312},
    {kStepHoseAttached, kStepHoseAttached, VAT_TABLE_SPLIT, ACK, 150, 180},
    {kStepHoseAttached, kStepHoseAttached, VAT_TABLE_SPLIT, ACK_LABEL, 150, 262},
    {kStepHoseAttached, kStepHoseAttached, VAT_TABLE_FULL, ACK_LABEL, 340, 332},
}};

// Being 45 high from y 60, the box ends at 105, above the picture at 115 and the count-down at
// 130.
constexpr UiTextDesc kSplitText{380, 45, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                GUI_TA_CENTER | GUI_TA_VCENTER};
// Being 160 high from y 20, the box ends at 180, above the count-down at 200 and the keys at 250.
constexpr UiTextDesc kFullText{760, 160, &GUI_Font30, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                               GUI_TA_CENTER | GUI_TA_VCENTER};

constexpr VatPicture kCleaningComplete = vat_picture(&bmCleaningComplete);
constexpr VatPicture kCleaningCompleteLarge = vat_picture(&picCleaningCompleteLarge);
constexpr VatPicture kHose = vat_picture(&bmCleaningHose);
constexpr VatPicture kHoseLarge = vat_picture(&bmCleaningHoseLarge);

// Rows stand in Element order, the split place first and the one-vat place second. The picture row
// has no descriptor because layout() supplies it per step.
constexpr std::array<VatElementRow, ELEMENTS> kRows = {{
    {UI_ELEM_CALLBACK_TEXT, {0, kSplitTextY}, {0, kFullTextY}, &kSplitText, &kFullText},
    {UI_ELEM_BUTTON, {60, 150}, {250, 250}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {60, 232}, {250, 332}, &kVatYesLabel},
    {UI_ELEM_BUTTON, {240, 150}, {430, 250}, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, {240, 232}, {430, 332}, &kVatNoLabel},
    {UI_ELEM_BUTTON, {150, 150}, {340, 250}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {150, 232}, {340, 332}, &kVatYesLabel},
    {UI_ELEM_CALLBACK_TEXT, {40, 130}, {230, 200}, &kVatCountdown},
    {UI_ELEM_FRAME, {40, 130}, {230, 200}, &kVatCountdownFrame},
    {UI_ELEM_CALLBACK_BITMAP, {30, 115}, {185, 150}, nullptr},
}};
constexpr auto kLeft = vat_split_elements(kRows);
// The right view is the left one's mirror image of places: the same table.
constexpr const std::array<UiElement, ELEMENTS>& kRight = kLeft;
constexpr auto kFull = vat_full_elements(kRows);

const VatPicture* picture_of(std::uint32_t step, bool full)
{
    if (step == kStepCleaningComplete) return full ? &kCleaningCompleteLarge : &kCleaningComplete;
    if (step == kStepHoseAttach || step == kStepHoseAttached) return full ? &kHoseLarge : &kHose;
    return nullptr;
}

void layout(VatSubView& view, std::uint32_t index, std::uint32_t step)
{
    // Has to come before the picture is set: picture_of gives null for these steps, which would
    // empty the picture of the layout that is meant to stay.
    if (step == kStepKeep || step > kLastStep) return;  // the layout shown stays
    const bool full = gLaneConf_IsSplitVat() == 0;
    // Runs for steps without a picture too, which empties the element. Step 19 keeps the table's
    // place for its picture; the hose steps get their own below.
    view.set_descriptor(index, PICTURE, picture_of(step, full));
    // The hose picture sits under the text at the top (two lines of it on
    // the one vat's view).
    if (step == kStepHoseAttach || step == kStepHoseAttached) view.place(index, PICTURE, full ? 185 : 40, full ? 110 : 60);
}

constexpr std::array<VatButton, 3> kButtons = {{
    {YES, vat_release_for_vat<GUI_App_DeepClean_ConfirmPressed>, VAT_ID_YES_LEFT, VAT_ID_YES_RIGHT},
    {NO, vat_release_for_vat<GUI_App_DeepClean_CancelPressed>, VAT_ID_NO_LEFT, VAT_ID_NO_RIGHT},
    {ACK, vat_release_for_vat<GUI_DC_Ack_Pressed>, VAT_ID_ANSWER2_LEFT, VAT_ID_ANSWER2_RIGHT},
}};

constexpr std::array<std::uint32_t, 4> kEntrySteps = {0, 1, 18, 27};

// No step's elements depend on a setting, so rows and moves are plain tables and the slot for a
// shown callback is null. The one-vat offset also goes up by 50: origin (350, 50) plus (-355, -50)
// puts the panel at (-5, 0), so the places of the second column count from the top of the screen.
const VatSubViewTable kSpec{
    VAT_EL_DC_PANEL, ngVAT_DCState, ELEMENTS,    kLeft.data(), kRight.data(), kFull.data(),
    {-155, 0},       {-355, -50},          kShown,      nullptr,      kMoves,        layout,
    kTexts,          kButtons,             kEntrySteps, kStepClosed,  COUNTDOWN,
};

VatSubView g_dc{kSpec};

}  // namespace

VatSubView& gCookVATSpecific_DC_View() { return g_dc; }

void gCookVATSpecific_DC_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    UIC_TRACE("%s", "gCookVATSpecific_DC_Init");
    g_dc.init(runtime, elements, vat);
}

// Hands the vat id on unmapped. Unlike AF_SetState, it removes no popup or error first.
void gCookVATSpecific_SetDCState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("SetDCState vat %u %u", vat, step);
    g_dc.set_state(vat, step);
}

void gCookVATSpecific_DC_SetTime(std::uint32_t vat, std::uint32_t seconds)
{
    UIC_TRACE("DC_SetTime vat %u %u", vat, seconds);
    g_dc.set_time(vat, seconds);
}

// Back to the filtration menu, whatever covers the vat.
void gCookVATSpecific_DC_End(std::uint32_t vat)
{
    UIC_TRACE("DC_End vat %u", vat);
    std::uint32_t index = 0;
    // A vat id without a view ends here, before the screen is switched.
    if (!VatSubView::index_of(vat, index)) return;
    {
        // The inner block releases the lock before UI_SwitchScreen runs, and keeps the changes
        // together for code that draws under the same lock.
        GUI_ScopedLock lock;
        g_dc.store_step(index, kStepClosed);
        g_dc.hide_all(index);
        g_dc.button_delete(index);
        // The central setter is needed here: gCookVATSpecific_SetPoweredOff is ignored while the
        // vat's error view is shown. It maps no vat id, so it gets the index.
        gCookVATSpecific_SetVATState(index, ngVAT_PoweredOff);
    }
    UI_SwitchScreen(SCREEN_FILTRATION_MENU);
}

// Closes the panel and leaves the vat powered off on the current screen; no switch to the menu
// follows.
void gCookVATSpecific_DC_EndToOff(std::uint32_t vat)
{
    UIC_TRACE("DC_EndToOff vat %u", vat);
    g_dc.close(vat, ngVAT_PoweredOff);
}

std::uint32_t gCookVATSpecific_DC_GetStep(std::uint32_t vat) { return g_dc.vat_step(vat, kStepClosed); }

// Takes a view index and goes straight to the key widgets; the step is not changed here.
void gDeepClean_ButtonDelete(std::uint32_t index)
{
    UIC_TRACE("%s", "gDeepClean_ButtonDelete");
    g_dc.button_delete(index);
}
