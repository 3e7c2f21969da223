// The maintenance-filter panel (element 13, view state 8): the long guided
// clean-and-filter of one vat, step 0..47 — drain, skim, scrub, clean the
// sensors, wash, flush, rinse, polish and refill — each with its title,
// instruction, picture, answers and count-down. The filtration machine sets
// the step through the panel glue; the buttons answer it through the glue.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "can/oqs_messages.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "ui/ui_text.h"

#include <array>

namespace {

// The values index kRows, so both must keep the same order. YES2 is the lone answer and YES the
// one paired with NO; they have separate places and ids and no step shows both.
enum Element : std::uint32_t {
    TITLE = 0,
    INSTRUCTION = 1,
    COUNTDOWN = 2,
    FRAME = 3,
    PICTURE = 4,
    YES2 = 5,
    YES2_LABEL = 6,
    YES = 7,
    YES_LABEL = 8,
    NO = 9,
    NO_LABEL = 10,
    START = 11,
    ELEMENTS = 12,
};

// The closed step lies in the middle of the range, with working steps on both sides, so a
// greater-than or less-than test cannot tell whether the panel is open.
constexpr std::uint32_t kStepClosed = 24;
constexpr std::uint32_t kStepToolsAlert = 27;
constexpr std::uint32_t kStepMeasuring = 29;
constexpr std::uint32_t kStepStart = 8;
// Sizes kShown and bounds the lookup in shown(), so a step added at the end needs this raised and
// a mask appended.
constexpr std::uint32_t kLastStep = 47;
constexpr std::uint16_t kTextPressYes = 373;

std::uint32_t param(ParamId id) { return NVM_paramGetValue(id); }

// ---- texts ---------------------------------------------------------------------------------

constexpr std::array<VatStepText, 41> kTitles = {{
    {1, 289},  {2, 289},  {5, 379},   {6, 367},   {7, 1082},  {8, 636},   {9, 365},   {10, 376},  {12, 599},
    {13, 1086}, {14, 377}, {15, 375},  {16, 374},  {17, 371},  {18, 372},  {19, 476},  {20, 368},  {21, 223},
    {22, 370}, {23, 227}, {25, 702},  {26, 693},  {27, 734},  {28, 760},  {29, 803},  {30, 1218}, {31, 1219},
    {32, 1219}, {33, 223}, {34, 223},  {35, 1220}, {36, 741},  {37, 1222}, {38, 893},  {39, 414},  {40, 993},
    {41, 298}, {42, 303}, {43, 994},  {44, 379},  {45, 1243},
}};
// Continues kTitles; title() searches it as the fallback of the first search.
constexpr std::array<VatStepText, 2> kTitlesLast = {{{46, 1244}, {47, 1249}}};
// An instruction is seen only if the step has an entry here and also kI in its mask, as step 10
// does.
constexpr std::array<VatStepText, 9> kInstructions = {{
    {4, kTextPressYes}, {5, kTextPressYes}, {10, kTextPressYes}, {11, kTextPressYes}, {19, kTextPressYes},
    {28, 763},          {31, 1221},         {32, 1221},          {44, kTextPressYes},
}};

// Steps whose title depends on a parameter are decided in the switch, since the constant tables
// cannot hold them; the remaining steps are looked up.
VatText title(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    switch (step) {
    case 0: return VatText::of(param(CUSTOMER_TYPE) == 1 ? 1123 : 344);
    case 3:
    // Follows the same tray parameter as picture_of(), so the title and the picture name the same
    // tool.
    case 4: return VatText::of(param(SEDIMENT_TRAY) == 1 ? 934 : 513);
    // picture_of() tests the fryer type in the same way for this step; the two must change
    // together.
    case 11: return VatText::of(param(FRYER_TYPE) == FRYER_TYPE_KT20 ? 1164 : 364);
    // Needed as its own case: the closed step is in neither table and would otherwise keep the
    // last title.
    case kStepClosed: return VatText::nothing();
    default: break;
    }
    // A step without a title keeps the one shown.
    return vat_step_text(kTitles, step, vat_step_text(kTitlesLast, step, VatText::previous()));
}

VatText instruction(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    // The fallback is nothing, unlike the previous text used for titles, so an instruction does
    // not carry over into a step without one.
    return vat_step_text(kInstructions, step, VatText::nothing());
}

VatText no_label(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    // Only the wording changes. The key calls the same cancel handler on every step, whether it
    // reads as cancel or as a plain no.
    const bool cancel = step == 3 || step == 4 || step == 5 || step == 8 || step == 44;
    return VatText::of(cancel ? UI_TEXT_CANCEL_FILTER : UI_TEXT_NO);
}

// The label of the no key has a rule because its wording depends on the step, while the yes labels
// are static texts.
constexpr std::array<VatTextSlot, 4> kTexts = {{
    {TITLE, title},
    {INSTRUCTION, instruction},
    {COUNTDOWN, VatSubView::countdown_text},
    {NO_LABEL, no_label},
}};

// ---- which elements a step shows ----------------------------------------------------------

constexpr std::uint32_t kT = vat_shown({TITLE});
constexpr std::uint32_t kI = vat_shown({INSTRUCTION});
constexpr std::uint32_t kC = vat_shown({COUNTDOWN, FRAME});
// The frame without the count-down, used by step 29, which has no time to show.
constexpr std::uint32_t kF = vat_shown({FRAME});
constexpr std::uint32_t kP = vat_shown({PICTURE});
constexpr std::uint32_t kY = vat_shown({YES, YES_LABEL});
constexpr std::uint32_t kN = vat_shown({NO, NO_LABEL});
constexpr std::uint32_t kY2 = vat_shown({YES2, YES2_LABEL});
constexpr std::uint32_t kS = vat_shown({START});

// Steps 0..47 in order.
constexpr std::array<std::uint32_t, kLastStep + 1> kShown = {
    kT | kY | kN,           // 0
    kT,                     // 1
    kT,                     // 2
    kT | kP,                // 3
    kT | kP | kY | kN,      // 4
    kT | kP | kY | kN,      // 5
    kT | kI | kP | kY2,     // 6
    kT,                     // 7
    kT | kN | kS,           // 8
    kT | kC,                // 9
    kT | kI | kP | kY2,     // 10
    kT | kI | kP | kY2,     // 11
    kT | kY2,               // 12
    kT | kC,                // 13
    kT | kY | kN,           // 14
    kT | kC,                // 15
    kT | kY | kN,           // 16
    kT | kY | kN,           // 17
    kT | kC,                // 18
    kT | kI | kP | kY2,     // 19
    kT | kY2,               // 20
    kT | kC,                // 21
    kT | kI | kP | kY2 | kN,  // 22
    kT | kY2,               // 23
    0,                      // 24
    kT | kY | kN,           // 25
    kT,                     // 26
    kT,                     // 27
    kT | kI | kP | kY2,     // 28
    kT | kF,                // 29
    kT | kP | kY2,          // 30
    kT,                     // 31
    kT | kI | kY2,          // 32
    kT,                     // 33
    kT | kY2,               // 34
    kT | kP | kY2,          // 35
    kT | kY2,               // 36
    kT | kY2,               // 37
    kT | kP | kY2,          // 38
    kT,                     // 39
    kT,                     // 40
    kT | kY2,               // 41
    kT | kY | kN,           // 42
    kT | kY2,               // 43
    kT | kP | kY | kN,      // 44
    kT,                     // 45
    kT,                     // 46
    kT | kY,                // 47
};

// Visibility comes from this function and not from a range table. Step 24 has an empty mask and
// hides everything, while a step above 47 leaves the elements as they are.
std::uint32_t shown(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    return step <= kLastStep ? kShown[step] : VAT_SHOWN_UNCHANGED;
}

// ---- element tables ------------------------------------------------------------------------

constexpr VatPicture kSedimentTray = vat_picture(&picSedimentTray);
constexpr VatPicture kSkimmer = vat_picture(&picSkimmer);
constexpr VatPicture kGloves = vat_picture(&bmSafetyGloves);
constexpr VatPicture kPanInsert = vat_picture(&bmPanInsert);
constexpr VatPicture kPanInsertLarge = vat_picture(&picPanInsertLarge);
constexpr VatPicture kScrub = vat_picture(&picPhotoScrub);
constexpr VatPicture kFloatSwitchPhoto = vat_picture(&bmPhotoFloatSwitch);
constexpr VatPicture kOilSensorPhoto = vat_picture(&bmPhotoOilSensor);
constexpr VatPicture kFilterPan = vat_picture(&bmFilterPan);
constexpr VatPicture kTriangle150 = vat_picture(&bmWarningTriangleLarge);
constexpr VatPicture kTriangle200 = vat_picture(&bmWarningTriangle200);
constexpr VatPicture kHoseConnect = vat_picture(&bmPhotoHoseConnect);
constexpr VatPicture kHoseStore = vat_picture(&bmPhotoHoseStore);
constexpr VatPicture kPanApart = vat_picture(&bmPhotoFilterPanApartLarge);

// A split vat's panel (top 50 below the screen's), between the header and
// the key bar; the one vat's (top at the screen's: 50 more for the header).
constexpr std::array<VatElementRow, ELEMENTS> kRows = {{
    {UI_ELEM_CALLBACK_TEXT, {10, 2}, {25, 52}, &kVatGuideTitle, &kVatGuideTitleFull},
    {UI_ELEM_CALLBACK_TEXT, {10, 60}, {25, 110}, &kVatGuideInstruction, &kVatGuideInstructionFull},
    {UI_ELEM_CALLBACK_TEXT, {50, 90}, {255, 140}, &kVatCountdown},
    {UI_ELEM_FRAME, {50, 90}, {255, 140}, &kVatCountdownFrame},
    {UI_ELEM_CALLBACK_BITMAP, {110, 95}, {315, 145}, nullptr},
    {UI_ELEM_BUTTON, {160, 238}, {660, 288}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {160, 320}, {660, 370}, &kVatYesLabel},
    {UI_ELEM_BUTTON, {60, 238}, {250, 288}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {60, 320}, {250, 370}, &kVatYesLabel},
    {UI_ELEM_BUTTON, {260, 238}, {480, 288}, &kVatNoButton},
    {UI_ELEM_CALLBACK_TEXT, {230, 320}, {450, 370}, &kVatGuideNoLabel},
    {UI_ELEM_BUTTON, {145, 110}, {350, 175}, &kVatStartButton},
}};
// Both arrangements come from the same rows, so indices agree between them.
constexpr auto kSplit = vat_split_elements(kRows);
constexpr auto kFull = vat_full_elements(kRows);

// The steps with a picture here are exactly those with kP in kShown. Adding one in a single place
// would give either an empty picture element or a picture that is never shown.
const VatPicture* picture_of(std::uint32_t step, bool full)
{
    switch (step) {
    case 3:
    case 4: return param(SEDIMENT_TRAY) == 1 ? &kSedimentTray : &kSkimmer;
    case 5:
    case 44: return &kGloves;
    case 6: return full ? &kPanInsertLarge : &kPanInsert;
    case 10:
    case 19: return &kScrub;
    case 11: return param(FRYER_TYPE) == FRYER_TYPE_KT20 ? &kFloatSwitchPhoto : &kOilSensorPhoto;
    case 22: return &kFilterPan;
    case 28: return full ? &kTriangle200 : &kTriangle150;
    case 30: return &kHoseConnect;
    case 35: return &kHoseStore;
    case 38: return &kPanApart;
    default: return nullptr;
    }
}

// Sets the picture and its place for the step, then handles the two steps that need something
// special.
void layout(VatSubView& view, std::uint32_t index, std::uint32_t step)
{
    const bool full = !gLaneConf_SplitVat();
    const VatPicture* p = picture_of(step, full);
    // Set even when there is no picture, so that the one of the step before is dropped.
    view.set_descriptor(index, PICTURE, p);
    if (p != nullptr) {
        // The mask tells which neighbours the picture has. It is a real table entry here, because
        // a step with a picture is within 0 to 47.
        const std::uint32_t mask = shown(view, index, step);
        // A lone answer stands right of the picture.
        const bool beside_answer = (mask & kY2) != 0 && (mask & kN) == 0;
        // A picture below an instruction has to start lower than one directly under the title.
        const bool below_text = (mask & kI) != 0;
        std::int32_t x = vat_picture_centred_x(p, full);
        // Only a picture narrower than 300 moves left to make room; a wider one stays centred even
        // with a lone answer.
        if (beside_answer && vat_picture_width(p) < 300) x = full ? 120 : 20;
        // Step 10 has an instruction, so on the one vat its picture starts at 95 + 50 = 145. Step
        // 30 has none and starts at 60 on a split vat.
        const std::int32_t y = (below_text ? 95 : 60) + (full ? 50 : 0);
        view.place(index, PICTURE, x, y);
        // Clear of the right vat's power key at the view's bottom right; the
        // left vat's answer stands alike.
        if (beside_answer && !full) {
            // Moves the key from x 160 to 240, and the label with it. Step 22 also shows the no
            // key at x 260, so it does not count as a lone answer and the key stays at 160.
            view.place(index, YES2, 240, 238);
            view.place(index, YES2_LABEL, 240, 320);
        }
    }
    // This step shows its title alone, so the title moves down into the free area; its x is read
    // back and stays unchanged.
    if (step == kStepToolsAlert) view.place(index, TITLE, view.element(index, TITLE).x, full ? 150 : 120);
    // A side effect beyond drawing: the call is made each time layout runs for this step, so
    // running layout more often also repeats it.
    if (step == kStepMeasuring) start_stop_tpm_sample_count(1, 0);
}

// ---- buttons -------------------------------------------------------------------------------

// The start key: YES on the left (and the one vat), confirm on the right; both
// answer the filtration machine alike.
void start_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t)
{
    // Index 1 is the right vat only on a split fryer; the one vat takes the yes branch.
    if (gLaneConf_SplitVat() && index == 1)
        GUI_App_MaintFilter_ConfirmPressed();
    else
        GUI_App_MaintFilter_YesPressed();
}

// The two yes keys call different handlers: the lone answer reports yes, the paired one reports
// confirm.
constexpr std::array<VatButton, 4> kButtons = {{
    {YES2, vat_release<GUI_App_MaintFilter_YesPressed>, VAT_ID_ANSWER2_LEFT, VAT_ID_ANSWER2_RIGHT},
    {YES, vat_release<GUI_App_MaintFilter_ConfirmPressed>, VAT_ID_YES_LEFT, VAT_ID_YES_RIGHT},
    {NO, vat_release<GUI_App_MaintFilter_CancelPressed>, VAT_ID_NO_LEFT, VAT_ID_NO_RIGHT},
    {START, start_clicked, 2899, 2898},
}};

constexpr std::array<std::uint32_t, 3> kEntrySteps = {0, 1, 25};

// The shown function fills the rule slot and the range table is left empty, the reverse of a view
// that lists its steps in ranges.
const VatSubViewTable kSpec{
    VAT_EL_MF_PANEL, ngVAT_MFState, ELEMENTS, kSplit.data(), kSplit.data(), kFull.data(), {-155, 0},
    {-355, -50},     {},            shown,    {},            layout,        kTexts,       kButtons,
    kEntrySteps,     kStepClosed,   COUNTDOWN,
};

VatSubView g_mf{kSpec};

}  // namespace

VatSubView& gCookVATSpecific_MF_View() { return g_mf; }

void gCookVATSpecific_MF_Init(void** runtime, UiElement* elements, std::uint32_t vat) { g_mf.init(runtime, elements, vat); }

void gCookVATSpecific_MF_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("maintenance filter vat %u step %u", vat, step);
    g_mf.set_state(vat, step);
}

void gCookVATSpecific_MF_SetTime(std::uint32_t vat, std::uint32_t seconds) { g_mf.set_time(vat, seconds); }

// Returns the vat to the view it had before the clean-and-filter.
void gCookVATSpecific_MF_End(std::uint32_t vat) { g_mf.close(vat, VAT_CLOSE_TO_PREVIOUS); }

// Leaves the vat powered off instead of returning to the earlier view.
void gCookVATSpecific_MF_EndToOff(std::uint32_t vat) { g_mf.close(vat, ngVAT_PoweredOff); }

std::uint32_t gCookVATSpecific_MF_GetStep(std::uint32_t vat) { return g_mf.step(vat); }

// Takes the step first and the vat second, the reverse of SetState. Both are plain integers, so
// swapped arguments compile without complaint.
void gCookVATSpecific_MF_SetStepOnly(std::uint32_t step, std::uint32_t vat)
{
    std::uint32_t index = 0;
    // A vat without a view leaves everything untouched, and the lock is not taken.
    if (!VatSubView::index_of(vat, index)) return;
    GUI_ScopedLock lock;
    // The keys go before the step changes, under one lock, so that a paint does not find the new
    // step with the old keys. The vat state is not changed.
    g_mf.button_delete(index);
    g_mf.store_step(index, step);
}

// Does the same as SetStepOnly, deletion of the keys included, with the same argument order.
void gCookVATSpecific_MF_Layout(std::uint32_t step, std::uint32_t vat) { gCookVATSpecific_MF_SetStepOnly(step, vat); }

void gCookVATSpecific_MF_Delete(std::uint32_t vat) { g_mf.button_delete(vat); }

// The arguments arrive in the reverse of the order the view takes them: value, element, vat here,
// and vat, element, value there.
void gCookVATSpecific_MF_SetElementHidden(std::uint32_t value, std::uint32_t element, std::uint32_t vat)
{
    g_mf.set_hidden(vat, element, value);
}
