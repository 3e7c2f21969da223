// The auto-filtration panel (element 8, view state 7): the prompts of the
// automatic, quick, night and oil-quality filtrations, step 0..60 — the
// questions, the count-downs while the board drains and fills, the oil
// quality, the board's faults and the low-oil warning pages with their
// photographs. The filtration machines set the step through the panel glue;
// the buttons answer them through it.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "filtration/filter_main/filter_main.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "screens/settings/filtration/filtration_menu.h"
#include "ui/app_flags.h"
#include "ui/desktop.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <array>
#include <cstdio>

namespace {

// Turns a filtration step number into the titles, pictures, answer keys and places of one vat
// view. AF_SetState feeds the step in after removing what may cover the prompt; the text, shown
// and layout callbacks, which kSpec binds to one VatSubView shared by both views, then derive the
// rest. They read the step, the settings and, for the warning elements, view 0's step. The oil
// quality travels apart, through one text buffer per view. The element numbers index kRows, so
// both must keep the same order.
enum Element : std::uint32_t {
    TITLE = 0,
    INSTRUCTION = 1,
    COUNTDOWN = 2,
    FRAME = 3,
    PICTURE = 4,
    YES = 5,
    YES_LABEL = 6,
    NO = 7,
    NO_LABEL = 8,
    YES2 = 9,
    YES2_LABEL = 10,
    START = 11,
    TPM = 12,
    WARN_TITLE = 13,
    WARN_TEXT = 14,
    WARN_FRAME = 15,
    NEXT_LABEL = 16,
    PICTURE2 = 17,
    PICTURE3 = 18,
    ELEMENTS = 19,
};

// The finished step: its mask in kShown is 0, so nothing of the panel is left showing, and
// AF_SetDone stores it directly.
constexpr std::uint32_t kStepDone = 21;
constexpr std::uint32_t kStepOk = 27;
constexpr std::uint32_t kStepToolsAlert = 35;
constexpr std::uint32_t kStepContinueFilling = 46;
constexpr std::uint32_t kNightFilterNoSkip = 2;  // NIGHT_FILTER_STATE
constexpr std::uint16_t kTextOk = 810;
constexpr std::uint16_t kTextCompleted = 61;
constexpr std::uint16_t kTextNext = 945;

std::uint32_t param(ParamId id) { return NVM_paramGetValue(id); }
// Fryers of this type get other words at steps 11, 12 and 20 and, with one vat, the photograph
// page at steps 11 and 12.
bool float_switch() { return param(FRYER_TYPE) == FRYER_TYPE_KT20; }

// ---- texts ---------------------------------------------------------------------------------

constexpr std::array<VatStepText, 49> kTitles = {{
    {5, 1086},  {6, 223},   {7, 993},   {8, 298},   {9, 402},   {10, 303},  {13, 367},  {14, 289},  {15, 289},
    {16, 1082}, {17, 304},  {18, 994},  {19, 1043}, {22, 636},  {23, 371},  {24, 372},  {25, 644},  {26, 801},
    {27, 741},  {28, 681},  {29, 803},  {30, 702},  {31, 746},  {32, 693},  {33, 806},  {34, 808},  {35, 734},
    {36, 809},  {37, 811},  {38, 813},  {39, 815},  {40, 817},  {41, 760},  {42, 610},  {43, 937},  {44, 939},
    {45, 941},  {46, 941},  {47, 943},  {48, 948},  {49, 946},  {50, 895},  {51, 1223}, {52, 1226}, {54, 1228},
    {55, 1234}, {58, 1244}, {59, 1243}, {60, 1303},
}};
// Serves two elements: INSTRUCTION with the view's own step and WARN_TEXT with view 0's step. A
// step without an entry, such as 1, gives no text.
constexpr std::array<VatStepText, 20> kInstructions = {{
    {0, 231},  {3, 373},  {11, 1305}, {12, 1305}, {33, 667}, {34, 667}, {36, 668}, {37, 669}, {38, 668}, {39, 670},
    {40, 950}, {41, 763}, {43, 938},  {44, 940},  {45, 223}, {46, 942}, {47, 944}, {48, 949}, {49, 947}, {51, 1224},
}};

// The titles of vat 0's (and the one vat's) list.
VatText title_of(std::uint32_t step)
{
    // Steps whose wording depends on a setting or on the fryer type are chosen here and are absent
    // from kTitles. A fixed title belongs in the table; a step found in neither, such as 53, has
    // no title.
    switch (step) {
    case 0: return VatText::of(param(NIGHT_FILTER_STATE) == 1 ? 1159 : 244);
    case 1:
        if (param(CUSTOMER_TYPE) == 1) return VatText::of(1128);
        return VatText::of(gFiltrationMenu_GetPromptFlag() != 0 ? 1154 : 705);
    case 2:
    case 3: return VatText::of(param(SEDIMENT_TRAY) == 1 ? 934 : 513);
    case 4:
        // Step 4 takes the title of step 35 while the night filter alert is set, unless demo mode
        // is on or the fryer is the float-switch type; in those cases 365 stays.
        return VatText::of(FILTER_nightFilterAlertGet() != 0 && getDemoMode() == 0 && !float_switch() ? 734 : 365);
    case 11:
    case 12: return VatText::of(float_switch() ? 1304 : 192);
    case 20: return VatText::of(float_switch() ? 1167 : 1009);
    default: return vat_step_text(kTitles, step, VatText::nothing());
    }
}

VatText instruction_of(std::uint32_t step)
{
    if (step == 20) return VatText::of(float_switch() ? 1163 : 192);
    return vat_step_text(kInstructions, step, VatText::nothing());
}

// The right vat's own lists have no warning pages (its warning elements show vat 0's).
bool right_view(std::uint32_t index) { return gLaneConf_SplitVat() && index == 1; }

VatText title(const VatSubView&, std::uint32_t index, std::uint32_t step)
{
    // Pages 44 to 49 show WARN_TITLE in place of TITLE in kShown, so an empty title here costs the
    // right view nothing.
    if (right_view(index) && step >= 44 && step <= 49) return VatText::nothing();
    return title_of(step);
}

VatText instruction(const VatSubView&, std::uint32_t index, std::uint32_t step)
{
    // This range starts one step earlier than the title's and adds 51. Steps 45 and 46 do show
    // INSTRUCTION, so on the right view that element stays blank there, whereas the left view
    // prints 223 or 942.
    if (right_view(index) && ((step >= 43 && step <= 49) || step == 51)) return VatText::nothing();
    return instruction_of(step);
}

// The view's own index and step are ignored: with view 0 at step 47 the warning title is 943 and
// the warning text 944 on either view.
VatText warn_title(const VatSubView& view, std::uint32_t, std::uint32_t) { return title_of(view.step(0)); }
VatText warn_text(const VatSubView& view, std::uint32_t, std::uint32_t) { return instruction_of(view.step(0)); }

VatText no_label(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    // The caption changes to the cancel wording at these steps; 3, 22 and 25 are also the ones
    // where rule B can take the key away.
    const bool cancel = step == 2 || step == 3 || step == 22 || step == 25;
    return VatText::of(cancel ? UI_TEXT_CANCEL_FILTER : UI_TEXT_NO);
}

VatText next_label(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    // Pages 44, 47, 48 and 49 show the YES key without YES_LABEL, so this text is the key's
    // caption there.
    if (step == 44 || step == 48 || step == 49) return VatText::of(kTextCompleted);
    if (step == 47) return VatText::of(kTextNext);
    return VatText::nothing();
}

// The oil quality "%u.%u" in tenths, one buffer per view index; any value the
// board can send fits.
std::array<std::array<char, 16>, VAT_VIEW_COUNT> g_tpm{};
VatText tpm_text(const VatSubView&, std::uint32_t index, std::uint32_t)
{
    // An index outside the two views reads buffer 0 rather than past the array.
    return VatText::str(g_tpm[index < VAT_VIEW_COUNT ? index : 0].data());
}

// Lists the callback-text elements of kRows, one provider each. The two YES labels are static
// texts and take their words from their descriptors instead.
constexpr std::array<VatTextSlot, 8> kTexts = {{
    {TITLE, title},
    {INSTRUCTION, instruction},
    {COUNTDOWN, VatSubView::countdown_text},
    {NO_LABEL, no_label},
    {TPM, tpm_text},
    {WARN_TITLE, warn_title},
    {WARN_TEXT, warn_text},
    {NEXT_LABEL, next_label},
}};

// ---- which elements a step shows ----------------------------------------------------------

constexpr std::uint32_t kT = vat_shown({TITLE});
constexpr std::uint32_t kI = vat_shown({INSTRUCTION});
// The digits come together with their frame; kF is the frame without them, as step 29 uses it.
constexpr std::uint32_t kC = vat_shown({COUNTDOWN, FRAME});
constexpr std::uint32_t kF = vat_shown({FRAME});
constexpr std::uint32_t kP = vat_shown({PICTURE});
constexpr std::uint32_t kY = vat_shown({YES, YES_LABEL});
constexpr std::uint32_t kYb = vat_shown({YES});
constexpr std::uint32_t kN = vat_shown({NO, NO_LABEL});
constexpr std::uint32_t kY2 = vat_shown({YES2, YES2_LABEL});
constexpr std::uint32_t kS = vat_shown({START});
constexpr std::uint32_t kV = vat_shown({TPM});
constexpr std::uint32_t kW = vat_shown({WARN_TITLE});
constexpr std::uint32_t kWI = vat_shown({WARN_TEXT});
constexpr std::uint32_t kB = vat_shown({WARN_FRAME});
constexpr std::uint32_t kX = vat_shown({NEXT_LABEL});
constexpr std::uint32_t kP2 = vat_shown({PICTURE2});
constexpr std::uint32_t kP3 = vat_shown({PICTURE3});

// Both ends of a range are inclusive. A mask of 0, as at steps 21 and 43, hides the whole panel,
// which is not the same as having no row: then the flags stay as the previous step left them.
// Steps 11 and 12 have no row because shown() settles them before the lookup.
constexpr std::array<VatStepShown, 37> kShown = {{
    {0, 0, kT | kI | kP | kY | kN},
    {1, 1, kT | kY | kN},
    {2, 2, kT | kP},
    {3, 3, kT | kP | kY | kN},
    {4, 6, kT | kC},
    {7, 7, kT},
    {8, 9, kT | kY2 | kWI},
    {10, 10, kT | kY | kN},
    {13, 13, kT | kP},
    {14, 16, kT},
    {17, 17, kT | kP | kY | kN},
    {18, 18, kT | kY2 | kWI},
    {19, 19, kT | kI | kY2},
    {20, 20, kT | kI | kP},
    {21, 21, 0},
    {22, 22, kT | kS | kN},
    {23, 23, kT | kY | kN},
    {24, 24, kT | kC},
    {25, 25, kT | kS | kN},
    {26, 26, kT | kY | kN},
    {27, 28, kT | kY2 | kWI},
    {29, 29, kT | kF},
    {30, 30, kT | kY | kN},
    {31, 31, kT | kY2 | kV},
    {32, 32, kT},
    {33, 34, kT | kP | kY2 | kWI},
    {35, 35, kT},
    {36, 40, kT | kP | kY2 | kWI},
    {41, 41, kT | kI | kP | kY | kN},
    {42, 42, kT},
    {43, 43, 0},
    {44, 44, kP | kYb | kW | kWI | kB | kX | kP3},
    {45, 45, kI | kC | kP | kW | kB},
    {46, 46, kI | kP | kY | kN | kW | kB},
    {47, 47, kP | kYb | kW | kWI | kB | kX},
    {48, 49, kP | kYb | kW | kWI | kB | kX | kP2 | kP3},
    {50, 50, kT | kP | kY | kN},
}};
constexpr std::array<VatStepShown, 3> kShownLater = {{
    {51, 51, kT | kYb | kWI | kX},
    {52, 52, kT | kY},
    {54, 55, kT | kY},
}};
// Steps 58 and 59 show their title alone; 53, 56, 57 and above 60 leave the flags.
constexpr std::array<VatStepShown, 1> kShownHandles = {{{58, 60, kT}}};

std::uint32_t table_shown(std::uint32_t step)
{
    for (const auto* rows : {kShown.data(), kShownLater.data(), kShownHandles.data()}) {
        // The pointers carry no length, so it is recovered by comparing addresses. The last table
        // counts as one row: a second row added there would not be found until this expression is
        // changed too.
        const std::size_t n = rows == kShown.data() ? kShown.size() : rows == kShownLater.data() ? kShownLater.size() : 1;
        for (std::size_t i = 0; i < n; ++i) {
            if (step >= rows[i].first && step <= rows[i].last) {
                // Step 60 asks about the tools: a question.
                return step == 60 ? kT | kP | kY | kN : rows[i].shown;
            }
        }
    }
    return VAT_SHOWN_UNCHANGED;
}

// The skip counters are bytes: they compare as unsigned bytes.
bool lockout_reached()
{
    // Equality already counts as reached: 3 against 3 locks, 2 against 3 does not, and two zeros
    // lock as well. The casts drop the upper bits, so a stored 256 compares as 0.
    return static_cast<std::uint8_t>(param(SKIPPED_FILTERLOCKOUT_COUNTER)) >= static_cast<std::uint8_t>(param(SKIPPED_FILTER_COUNT));
}

// Rule A (step 0): the prompt may no longer be skipped.
bool skip_hidden_a()
{
    // A request option other than 0 keeps the NO key whatever the settings say. Otherwise night
    // filter state 2 removes it at once, while the skip counters remove it only with
    // FILTER_LOCKOUT exactly 1; rule B accepts any non-zero value there.
    if (FILTER_requestOptionGet() != 0) return false;
    return param(NIGHT_FILTER_STATE) == kNightFilterNoSkip || (lockout_reached() && param(FILTER_LOCKOUT) == 1);
}

// Rule B (steps 3, 22, 25).
bool skip_hidden_b() { return FILTER_requestOptionGet() == 0 && lockout_reached() && param(FILTER_LOCKOUT) != 0; }

std::uint32_t shown(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    // These two steps depend on the fryer. A split one shows the title alone; a one-vat fryer adds
    // the YES2 key, or with the float switch the photograph page, on which step 11 lacks the key
    // and step 12 has it.
    if (step == 11 || step == 12) {
        if (gLaneConf_SplitVat()) return kT;
        if (!float_switch()) return kT | kY2;
        return kT | kP | kWI | kP2 | (step == 12 ? kY2 : 0);
    }
    std::uint32_t mask = table_shown(step);
    if (mask == VAT_SHOWN_UNCHANGED) return mask;
    // Clearing kN removes the key and its caption together. Step 3 then goes from title, picture,
    // YES and NO to title, picture and YES, which leaves one answer.
    if ((step == 0 && skip_hidden_a()) || ((step == 3 || step == 22 || step == 25) && skip_hidden_b())) mask &= ~kN;
    return mask;
}

// ---- element tables ------------------------------------------------------------------------

constexpr GUI_COLOR kRed = 0x0000FF;
// Swapped in for YES2_LABEL by layout() at step 27; the element table itself holds the ordinary
// YES label.
constexpr UiTextDesc kOkLabel{VAT_ANSWER_FRAME, 25, &GUI_Font20, nullptr, nullptr, kTextOk, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kTpm{100, 120, &GUI_Font38, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                          GUI_TA_CENTER | GUI_TA_VCENTER};
// At 760 wide the title spans both halves of a split screen, so the right view has to shift its
// warning elements to the left.
constexpr UiTextDesc kWarnTitle{760, 40, &GUI_Font26, nullptr, VatSubView::provide_text, 0, kRed, GUI_TA_CENTER};
constexpr UiTextDesc kWarnText{470, 210, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                               GUI_TA_LEFT | GUI_TA_VCENTER};
// Wide enough for the longest line at the small font, short of the pictures
// right of it.
constexpr UiTextDesc kFullWarnText{395, 210, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                   GUI_TA_LEFT | GUI_TA_VCENTER};
constexpr UiFrameDesc kWarnFrame{0, 0, 790, 355};
constexpr UiTextDesc kNextLabel{140, 25, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};

// Pictures (their elements start empty; the layout chooses per step).
constexpr VatPicture kTriangleSmall = vat_picture(&bmWarningTriangle);
constexpr VatPicture kTriangle150 = vat_picture(&bmWarningTriangleLarge);
constexpr VatPicture kTriangle200 = vat_picture(&bmWarningTriangle200);
constexpr VatPicture kSedimentTray = vat_picture(&picSedimentTray);
constexpr VatPicture kSkimmer = vat_picture(&picSkimmer);
constexpr VatPicture kPanInsert = vat_picture(&bmPanInsert);
constexpr VatPicture kPanInsertLarge = vat_picture(&picPanInsertLarge);
constexpr VatPicture kFilterPan = vat_picture(&bmFilterPan);
constexpr VatPicture kFloatSwitchPhoto = vat_picture(&bmPhotoFloatSwitch);
constexpr VatPicture kPanApart = vat_picture(&bmPhotoFilterPanApart);
constexpr VatPicture kPanAssembled = vat_picture(&bmPhotoFilterPanAssembled);
constexpr VatPicture kPrescreen = vat_picture(&bmPhotoPrescreen);
constexpr VatPicture kGloves = vat_picture(&bmSafetyGloves);
constexpr VatPicture kPaperRing = vat_picture(&bmPhotoPaperRing);

// A split vat's panel, between the header (its top 50 below the screen's)
// and the key bar; the warning pages of vat 0 take the whole width. The one
// vat's: its left edge 5 left of the screen's, its top 50 below.
constexpr std::int32_t kAnswerY = 238;
// A label starts 82 below the top of its key; change one of the two values alone and the captions
// drift away from the keys.
constexpr std::int32_t kLabelY = 320;
// Rows stand in Element order. The first place is the split view's, the second the one-vat view's;
// where a row has two descriptors, the second is for the one-vat view.
constexpr std::array<VatElementRow, ELEMENTS> kRows = {{
    {UI_ELEM_CALLBACK_TEXT, {10, 2}, {25, 2}, &kVatGuideTitle, &kVatGuideTitleFull},
    {UI_ELEM_CALLBACK_TEXT, {10, 60}, {25, 60}, &kVatGuideInstruction, &kVatGuideInstructionFull},
    {UI_ELEM_CALLBACK_TEXT, {50, 90}, {255, 90}, &kVatCountdown},
    {UI_ELEM_FRAME, {50, 90}, {255, 90}, &kVatCountdownFrame},
    {UI_ELEM_CALLBACK_BITMAP, {125, 95}, {330, 95}, nullptr},
    {UI_ELEM_BUTTON, {60, kAnswerY}, {250, kAnswerY}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {60, kLabelY}, {250, kLabelY}, &kVatYesLabel},
    {UI_ELEM_BUTTON, {260, kAnswerY}, {480, kAnswerY}, &kVatNoButton},
    {UI_ELEM_CALLBACK_TEXT, {230, kLabelY}, {450, kLabelY}, &kVatGuideNoLabel},
    {UI_ELEM_BUTTON, {160, kAnswerY}, {365, kAnswerY}, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, {160, kLabelY}, {365, kLabelY}, &kVatYesLabel},
    {UI_ELEM_BUTTON, {60, 235}, {250, 235}, &kVatStartButton},
    {UI_ELEM_CALLBACK_TEXT, {150, 90}, {655, 90}, &kTpm},
    {UI_ELEM_CALLBACK_TEXT, {15, 2}, {25, 2}, &kWarnTitle},
    {UI_ELEM_CALLBACK_TEXT, {15, 45}, {130, 45}, &kWarnText, &kFullWarnText},
    {UI_ELEM_ROUND_FRAME, {5, 0}, {10, 0}, &kWarnFrame},
    {UI_ELEM_CALLBACK_TEXT, {540, 290}, {545, 290}, &kNextLabel},
    {UI_ELEM_CALLBACK_BITMAP, {495, 45}, {500, 45}, nullptr},
    {UI_ELEM_CALLBACK_BITMAP, {620, 45}, {625, 45}, nullptr},
}};
constexpr auto kLeft = vat_split_elements(kRows);
// The right vat: the same places in its half; the warning elements reach
// back over the left half.
constexpr std::int32_t kRightShift = -400;
// The right panel starts at screen x 400 (view origin 555 plus the panel offset -155), so a shift
// of -400 gives these elements the left view's screen position: WARN_FRAME goes from 5 to -395.
// PICTURE is left out because ordinary steps use it inside the vat's own half; layout() shifts it
// on the warning pages.
constexpr std::array<UiElement, ELEMENTS> right_table()
{
    std::array<UiElement, ELEMENTS> t = kLeft;
    for (const std::uint32_t e : {WARN_TITLE, WARN_TEXT, WARN_FRAME, NEXT_LABEL, PICTURE2, PICTURE3}) t[e].x += kRightShift;
    return t;
}
constexpr std::array<UiElement, ELEMENTS> kRight = right_table();
constexpr auto kFull = vat_full_elements(kRows);

// ---- per-step pictures and places ------------------------------------------------------------

const VatPicture* picture_of(std::uint32_t step, bool full)
{
    // A null result leaves the picture element empty. The triangle and the pan insert have a
    // larger version for the one-vat view.
    const bool tray = param(SEDIMENT_TRAY) == 1;
    switch (step) {
    case 0:
    case 19:
    case 20:
    case 41: return full ? &kTriangle200 : &kTriangle150;
    case 2:
    case 3: return tray ? &kSedimentTray : &kSkimmer;
    case 13: return full ? &kPanInsertLarge : &kPanInsert;
    case 17: return &kFilterPan;
    case 50:
    case 51:
    case 52: return full ? &kFilterPan : nullptr;
    default: break;
    }
    // Pages that carry the small triangle, on the one-vat view only. A split view gets null for
    // them, so layout() passes over its first placing block.
    const bool warning_page = step == 11 || step == 12 || step == 33 || step == 34 || (step >= 36 && step <= 40) ||
                              (step >= 43 && step <= 49);
    return full && warning_page ? &kTriangleSmall : nullptr;
}

const VatPicture* picture2_of(std::uint32_t step)
{
    if (step == 11 || step == 12) return &kFloatSwitchPhoto;
    if (step == 48) return &kPanApart;
    if (step == 49) return &kPanAssembled;
    return nullptr;
}

const VatPicture* picture3_of(std::uint32_t step)
{
    if (step == 44) return &kPrescreen;
    if (step == 48) return &kGloves;
    if (step == 49) return &kPaperRing;
    return nullptr;
}

// Settles per step what the fixed tables cannot: which pictures the three picture elements hold,
// and where the elements stand that leave their table place.
void layout(VatSubView& view, std::uint32_t index, std::uint32_t step)
{
    const bool full = !gLaneConf_SplitVat();
    // The warning pictures follow vat 0's step on either view.
    const std::uint32_t step0 = view.step(0);
    const VatPicture* p = picture_of(step, full);
    view.set_descriptor(index, PICTURE, p);
    view.set_descriptor(index, PICTURE2, picture2_of(step0));
    view.set_descriptor(index, PICTURE3, picture3_of(step0));
    // Added to places that are meant across the whole screen. On the right view 640 becomes 240
    // within a panel that starts at 400, which is the same spot on the screen.
    const std::int32_t dx = index == 1 && !full ? kRightShift : 0;
    const bool with_instruction = step == 0 || step == 20 || step == 41;
    // Narrower than the test in picture_of: steps 33 to 40 carry the sign as well, but their keys
    // stay at the table's place, so the block below handles them.
    const bool warning_page = (step >= 43 && step <= 49) || ((step == 11 || step == 12) && full);
    if (p != nullptr && !warning_page) {
        // Step 20 has the same large sign but shows no answer keys, so nothing has to make room
        // and it takes the centred place further down.
        if (full && vat_picture_width(p) > 150 && (step == 0 || step == 41)) {
            // The large sign stands left of the answers, clear of the question
            // above it and of the power key below it; the answers make room.
            view.place(index, PICTURE, 70, 84);
            view.place(index, YES, 290, kAnswerY);
            view.place(index, YES_LABEL, 290, kLabelY);
            view.place(index, NO, 500, kAnswerY);
            view.place(index, NO_LABEL, 470, kLabelY);
        } else if (full && step >= 33 && step <= 40) {
            // The sign stands left of the instruction's lines, as on the
            // warning pages.
            view.place(index, PICTURE, 20, 45);
        } else {
            // An instruction starts at y 60, so the picture drops to 95 beneath it; without one
            // the picture takes 60 itself.
            view.place(index, PICTURE, vat_picture_centred_x(p, full), with_instruction ? 95 : 60);
        }
    }
    if (warning_page) {
        view.place(index, PICTURE, 20 + dx, 45);
        // The YES key of the pages stands bottom right, unless the page asks
        // a question: there YES keeps its label beside NO. On a split fryer
        // it keeps clear of the right vat's power key, its label with it.
        if (step != kStepContinueFilling) {
            view.place(index, YES, (full ? 690 : 640) + dx, 262);
            // The label is 140 wide: from 490 it ends at 630, 10 short of the key at 640. The
            // one-vat view keeps its table place, 545 to 685, just before the key at 690.
            if (!full) view.place(index, NEXT_LABEL, 490 + dx, 290);
        }
    }
    // Page 44 has no PICTURE2, so its single photograph moves 100 to the left, into the free
    // space.
    if (step0 == 44) view.place(index, PICTURE3, (full ? 525 : 520) + dx, 60);
    // The table's x of 500 lies inside the box of the warning text, which runs from 130 to 525;
    // 690 is clear of it.
    if ((step == 11 || step == 12) && full) view.place(index, PICTURE2, 690, 45);
    // Step 51 is not one of the warning pages: its key stays inside the vat's own half, so dx is
    // not applied.
    if (step == 51) {
        view.place(index, YES, full ? 690 : 250, 262);
        view.place(index, NEXT_LABEL, full ? 545 : 100, 290);
    }
    if (step == 22 || step == 25) view.place(index, START, full ? 250 : 60, 235);
    // Step 27 answers with OK; the next layout restores YES with the table.
    if (step == kStepOk) view.set_descriptor(index, YES2_LABEL, &kOkLabel);
    // Step 35 shows nothing but its title, which is therefore lowered from y 2 towards the middle
    // of the panel; x stays as the table has it.
    if (step == kStepToolsAlert) view.place(index, TITLE, view.element(index, TITLE).x, full ? 110 : 120);
    // A prompt that can no longer be skipped keeps YES where NO would be.
    if (step == 3 && full && skip_hidden_b()) {
        // Rule B has removed NO, so its place at 480 is free. On a split view YES stays at 60.
        view.place(index, YES, 480, kAnswerY);
        view.place(index, YES_LABEL, 480, kLabelY);
    }
}

// ---- buttons -------------------------------------------------------------------------------


constexpr std::array<VatButton, 4> kButtons = {{
    {YES, vat_release<GUI_App_AutoFilter_ConfirmPressed>, VAT_ID_YES_LEFT, VAT_ID_YES_RIGHT},
    {NO, vat_release<GUI_App_AutoFilter_CancelPressed>, VAT_ID_NO_LEFT, VAT_ID_NO_RIGHT},
    {YES2, vat_release<GUI_App_AutoFilter_YesPressed>, VAT_ID_ANSWER2_LEFT, VAT_ID_ANSWER2_RIGHT},
    {START, vat_release<GUI_App_AutoFilter_ConfirmPressed>, 2873, 2874},
}};

constexpr std::array<std::uint32_t, 6> kEntrySteps = {1, 14, 23, 26, 30, 32};

// The elements shown come from a callback because lockout rules and fryer type change them, so the
// slots for a fixed row table and a move table stay empty. The two offsets count from the view's
// origin: 155 - 155 puts the left split panel at the screen's edge, 350 - 355 puts the one-vat
// panel at -5.
const VatSubViewTable kSpec{
    VAT_EL_AF_PANEL, ngVAT_AFState, ELEMENTS,  kLeft.data(), kRight.data(), kFull.data(), {-155, 0},
    {-355, 0},       {},            shown,     {},           layout,        kTexts,       kButtons,
    kEntrySteps,     kStepDone,     COUNTDOWN,
};

// One object holds both views with a step for each index, which lets the callbacks read view 0
// while they work on view 1.
VatSubView g_af{kSpec};

}  // namespace

VatSubView& gCookVATSpecific_AF_View() { return g_af; }

void gCookVATSpecific_AF_Init(void** runtime, UiElement* elements, std::uint32_t vat) { g_af.init(runtime, elements, vat); }

// Entry for a new prompt. The vat id is mapped before the lock is taken, and an id without a view
// changes nothing. The reservoir error, where it applies, and the popup are removed before the
// step is set.
void gCookVATSpecific_AF_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("auto filtration vat %u step %u", vat, step);
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index)) return;
    GUI_ScopedLock lock;
    // The fresh-oil reservoir's error gives way to a new filtration prompt.
    if (step == 0 && gCookVATSpecific_Error_GetErrorType(index) == GUI_APP_JIB_ERROR_TYPE) {
        // The error is looked up by view index but cleared by the control object's vat id; on a
        // one-vat fryer these are 0 and 1.
        GUI_App_JibError_Clear(VatSubView::object_vat(index));
    }
    UI_VatPopupDelete(index);
    // Takes the vat id as it came in, unlike store_step, which is given the view index.
    g_af.set_state(vat, step);
}

// Takes a view index and maps nothing, so on a one-vat fryer the caller must pass 0. The step is
// recorded without going through set_state; popups and errors stay as they are.
void gCookVATSpecific_AF_SetStepOnly(std::uint32_t vat, std::uint32_t step)
{
    if (vat >= VAT_VIEW_COUNT) return;
    g_af.store_step(vat, step);
}

// Ends the prompts without set_state: the step becomes 21 and the keys are deleted under one lock,
// so code that draws under that lock does not meet one change without the other.
void gCookVATSpecific_AF_SetDone(std::uint32_t vat)
{
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index)) return;
    GUI_ScopedLock lock;
    g_af.store_step(index, kStepDone);
    g_af.button_delete(index);
    // While the vat's error is shown no redraw is requested; the step and the keys have changed
    // all the same.
    if (UI_IsVatErrorShown(index) == 0) UI_InvalidateScreen();
}

void gCookVATSpecific_AF_SetTime(std::uint32_t vat, std::uint32_t seconds) { g_af.set_time(vat, seconds); }

void gCookVATSpecific_AF_SetTPMValue(std::uint32_t vat, std::uint32_t tenths)
{
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index)) return;
    // The lock covers the write to the buffer that tpm_text reads, so drawing under the same lock
    // does not meet a half-written value.
    GUI_ScopedLock lock;
    auto& text = g_tpm[index];
    // Division and remainder split the tenths: 245 prints 24.5 and 7 prints 0.7. The largest
    // 32-bit value gives 429496729.5, which is 11 characters and a terminator in a buffer of 16.
    std::snprintf(text.data(), text.size(), "%u.%u", static_cast<unsigned>(tenths / 10), static_cast<unsigned>(tenths % 10));
    // Only the value's own rectangle is redrawn. WM_InvalidateArea expects screen coordinates,
    // hence screen_rect.
    const GUI_RECT r = g_af.screen_rect(index, TPM);
    WM_InvalidateArea(&r);
}

std::uint32_t gCookVATSpecific_AF_GetStep(std::uint32_t vat) { return g_af.step(vat); }

void gCookVATSpecific_AF_Delete(std::uint32_t vat)
{
    // A view index is expected here, not a mapped vat id. The popup and the key widgets go; the
    // step is not changed by this function.
    if (vat >= VAT_VIEW_COUNT) return;
    UI_VatPopupDelete(vat);
    g_af.button_delete(vat);
}

void gCookVATSpecific_AF_SetElementHidden(std::uint32_t value, std::uint32_t vat, std::uint32_t element)
{
    g_af.set_hidden(vat, element, value);
}

// Places nothing itself: the step is recorded with the same bounds check as in AF_SetStepOnly.
void gCookVATSpecific_AF_Layout(std::uint32_t vat, std::uint32_t step) { gCookVATSpecific_AF_SetStepOnly(vat, step); }

void gCookVATSpecific_AF_Reset()
{
    g_af.reset();
    // The oil quality texts live outside g_af, so resetting the view does not reach them; they
    // stay empty until the next AF_SetTPMValue.
    for (auto& t : g_tpm) t.fill('\0');
}
