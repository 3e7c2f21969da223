// The common-state panel (element 22, view state 18): the short questions and
// notices the vat managers raise outside any filtration — is the fry pot
// full, wear gloves, low oil, clean the float switch or oil sensor, the
// oil-quality sensor's replacement reminders, a required menu upgrade. The
// managers ask through the deferred UI action with a step 0..15; the
// buttons answer the vat's manager.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "gui/fonts.h"
#include "params/param_ids.h"
#include "platform/bounded_string.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "ui/app_flags.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "platform/trace.h"
#include "ui/ui_text.h"

#include <cstdio>
#include <cstring>

namespace {

enum Element : std::uint32_t {
    TITLE = 0,
    INSTRUCTION = 1,
    PICTURE_A = 2,
    PICTURE_B = 3,
    YES = 4,
    YES_LABEL = 5,
    NO = 6,
    NO_LABEL = 7,
    YES2 = 8,
    YES2_LABEL = 9,
    DONE_LABEL = 10,
    TELEPHONE = 11,
    ELEMENTS = 12,
};

constexpr std::uint32_t kStepFull = 0;
constexpr std::uint32_t kStepGloves = 1;
constexpr std::uint32_t kStepCompleted = 2;
constexpr std::uint32_t kStepReplaceCountdown = 7;
constexpr std::uint32_t kStepReplaceNowCountdown = 10;
constexpr std::uint32_t kStepLowOil = 11;
constexpr std::uint32_t kStepCleanSensor = 12;
constexpr std::uint32_t kStepUpgrade = 14;
constexpr std::uint32_t kStepClosed = 15;
constexpr std::uint32_t kPasscodeStep = 10;     // vat 0's step that asks for the passcode
constexpr std::int8_t kPasscodeRequest = 54;

constexpr std::uint16_t kTextInstruction = 373;
constexpr std::uint16_t kTextDaysLeft = 930;
constexpr std::uint16_t kTextReplaceNow = 931;
constexpr std::uint16_t kTextTelephone = 835;
constexpr std::uint16_t kTextUpgradeHere = 1115;   // the master board
constexpr std::uint16_t kTextUpgradeOther = 1116;  // the other boards
constexpr std::uint32_t kSensorDaysLimit = 33;

// Titles by step; 2 and 7 .. 14 below are chosen by rules.
struct StepText {
    std::uint32_t step;
    std::uint16_t text;
};
constexpr std::array<StepText, 10> kTitles = {{
    {0, 304}, {1, 379}, {3, 923}, {4, 924}, {5, 925}, {6, 926}, {8, 928}, {9, 929}, {11, 1076}, {13, 1111},
}};
// The clean-sensor title: float switch or oil sensor, split or one vat.
constexpr std::uint16_t kCleanFloatSplit = 1165;
constexpr std::uint16_t kCleanFloatFull = 1166;
constexpr std::uint16_t kCleanSensorSplit = 1110;
constexpr std::uint16_t kCleanSensorFull = 1113;

// ---- element tables ------------------------------------------------------------------

constexpr int kTitleWidth = 380;
constexpr int kFullTitleWidth = 600;
constexpr UiTextDesc kTitle{kTitleWidth, 80, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullTitle{kFullTitleWidth, 80, &GUI_Font30, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                GUI_TA_CENTER};
constexpr UiTextDesc kInstruction{kTitleWidth, 45, &GUI_Font20, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                  GUI_TA_CENTER};
constexpr UiTextDesc kFullInstruction{kFullTitleWidth, 45, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK,
                                      GUI_TA_CENTER};
constexpr UiTextDesc kTelephone{kTitleWidth, 30, &GUI_Font24, nullptr, nullptr, kTextTelephone, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullTelephone{kFullTitleWidth, 30, &GUI_Font26, nullptr, nullptr, kTextTelephone, GUI_BLACK,
                                    GUI_TA_CENTER};

constexpr UiBitmapDesc kGloves{0, &bmSafetyGloves};
constexpr UiBitmapDesc kFilterPan{0, &bmFilterPan};
constexpr UiBitmapDesc kFloatSwitchPhoto{0, &bmPhotoFloatSwitch};
constexpr UiBitmapDesc kOilSensorPhoto{0, &bmPhotoOilSensor};

// A split vat's panel, panel coordinates (its left edge at the vat's half,
// its top 50 below the screen's): the title, a picture, the answers below.
constexpr std::array<UiElement, ELEMENTS> kSplit = {{
    {UI_ELEM_CALLBACK_TEXT, 10, 10, &kTitle},
    {UI_ELEM_CALLBACK_TEXT, 10, 92, &kInstruction},
    {UI_ELEM_BITMAP, 125, 92, &kFilterPan},
    {UI_ELEM_BITMAP, 150, 100, &kVatWarning},
    {UI_ELEM_BUTTON, 60, 245, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 60, 328, &kVatYesLabel},
    {UI_ELEM_BUTTON, 260, 245, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, 260, 328, &kVatNoLabel},
    {UI_ELEM_BUTTON, 160, 200, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 160, 283, &kVatYesLabel},
    {UI_ELEM_STATIC_TEXT, 130, 283, &kVatCompletedLabel},
    {UI_ELEM_STATIC_TEXT, 10, 110, &kTelephone},
}};
// A one-vat fryer's panel: the same elements over the whole width.
constexpr std::array<UiElement, ELEMENTS> kFull = {{
    {UI_ELEM_CALLBACK_TEXT, 105, 10, &kFullTitle},
    {UI_ELEM_CALLBACK_TEXT, 105, 92, &kFullInstruction},
    {UI_ELEM_BITMAP, 330, 92, &kFilterPan},
    {UI_ELEM_BITMAP, 355, 100, &kVatWarning},
    {UI_ELEM_BUTTON, 250, 245, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 250, 328, &kVatYesLabel},
    {UI_ELEM_BUTTON, 470, 245, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, 470, 328, &kVatNoLabel},
    {UI_ELEM_BUTTON, 600, 180, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 600, 263, &kVatYesLabel},
    {UI_ELEM_STATIC_TEXT, 570, 263, &kVatCompletedLabel},
    {UI_ELEM_STATIC_TEXT, 105, 110, &kFullTelephone},
}};

// ---- layout by step ------------------------------------------------------------------------

constexpr std::array<VatStepShown, 11> kShown = {{
    {0, 0, vat_shown({TITLE, PICTURE_A, YES, YES_LABEL, NO, NO_LABEL})},
    {1, 1, vat_shown({TITLE, INSTRUCTION, PICTURE_A, YES2, YES2_LABEL})},
    {2, 2, vat_shown({TITLE, PICTURE_A, PICTURE_B, YES2, DONE_LABEL})},
    {3, 3, vat_shown({TITLE, YES2, YES2_LABEL})},
    {4, 4, vat_shown({TITLE, YES, YES_LABEL, NO, NO_LABEL})},
    {5, 5, vat_shown({TITLE, YES2, YES2_LABEL, TELEPHONE})},
    {6, 6, vat_shown({TITLE, YES2, YES2_LABEL})},
    {7, 7, vat_shown({TITLE, YES, YES_LABEL, NO, NO_LABEL})},
    {8, 8, vat_shown({TITLE, YES2, YES2_LABEL, TELEPHONE})},
    {9, 9, vat_shown({TITLE, YES2, YES2_LABEL})},
    {10, 10, vat_shown({TITLE, YES, YES_LABEL, NO, NO_LABEL})},
}};
constexpr std::array<VatStepShown, 4> kShownLater = {{
    {11, 12, vat_shown({TITLE, PICTURE_B, YES2, YES2_LABEL})},
    {13, 13, vat_shown({TITLE, YES2, YES2_LABEL})},
    {14, 14, vat_shown({TITLE, YES})},
    {15, 15, 0},
}};
// Steps 16 and above leave the flags as they are.
constexpr std::array<VatStepShown, kShown.size() + kShownLater.size()> join_shown()
{
    std::array<VatStepShown, kShown.size() + kShownLater.size()> all{};
    std::size_t i = 0;
    for (const VatStepShown& r : kShown) all[i++] = r;
    for (const VatStepShown& r : kShownLater) all[i++] = r;
    return all;
}
constexpr auto kShownAll = join_shown();

// Per step, where the pictures and buttons stand (the others keep their
// table places).
constexpr std::array<VatMove, 16> kMoves = {{
    // Gloves: the picture on the left under the instruction, the button right,
    // both clear of the power keys at the views' bottom corners.
    {kStepGloves, kStepGloves, VAT_TABLE_SPLIT, PICTURE_A, 62, 140},
    {kStepGloves, kStepGloves, VAT_TABLE_SPLIT, YES2, 260, 185},
    {kStepGloves, kStepGloves, VAT_TABLE_SPLIT, YES2_LABEL, 260, 268},
    {kStepGloves, kStepGloves, VAT_TABLE_FULL, PICTURE_A, 250, 140},
    // Completed: the pan and the warning sign side by side, the button right,
    // its label above the right vat's power key.
    {kStepCompleted, kStepCompleted, VAT_TABLE_SPLIT, PICTURE_A, 10, 110},
    {kStepCompleted, kStepCompleted, VAT_TABLE_SPLIT, PICTURE_B, 165, 135},
    {kStepCompleted, kStepCompleted, VAT_TABLE_SPLIT, YES2, 290, 157},
    {kStepCompleted, kStepCompleted, VAT_TABLE_SPLIT, DONE_LABEL, 260, 240},
    {kStepCompleted, kStepCompleted, VAT_TABLE_FULL, PICTURE_A, 150, 110},
    {kStepCompleted, kStepCompleted, VAT_TABLE_FULL, PICTURE_B, 360, 135},
    // Low oil and the sensor cleaning: the picture left, the button right.
    {kStepLowOil, kStepCleanSensor, VAT_TABLE_SPLIT, PICTURE_B, 40, 100},
    {kStepLowOil, kStepCleanSensor, VAT_TABLE_SPLIT, YES2, 270, 180},
    {kStepLowOil, kStepCleanSensor, VAT_TABLE_SPLIT, YES2_LABEL, 270, 263},
    {kStepLowOil, kStepCleanSensor, VAT_TABLE_FULL, PICTURE_B, 250, 100},
    // The menu upgrade: one button in the middle.
    {kStepUpgrade, kStepUpgrade, VAT_TABLE_SPLIT, YES, 160, 200},
    {kStepUpgrade, kStepUpgrade, VAT_TABLE_FULL, YES, 360, 200},
}};

// The pictures a step shows.
void pictures(VatSubView& view, std::uint32_t index, std::uint32_t step)
{
    if (step == kStepGloves) view.set_descriptor(index, PICTURE_A, &kGloves);
    if (step == kStepCleanSensor) {
        const bool float_switch = NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20;
        view.set_descriptor(index, PICTURE_B, float_switch ? &kFloatSwitchPhoto : &kOilSensorPhoto);
    }
}

// ---- texts -------------------------------------------------------------------------------

// The composed reminder title, one buffer per view index.
constexpr std::size_t kComposedSize = 100;
std::array<std::array<char, kComposedSize>, VAT_VIEW_COUNT> g_composed{};

// "<930><days left> <931>", each part cut on a character boundary when a
// translation is too long for the buffer.
const char* compose_days_left(std::uint32_t index)
{
    auto& buffer = g_composed[index];
    copy_cut_utf8(buffer.data(), buffer.size(), UI_GetText(kTextDaysLeft));
    std::size_t used = std::strlen(buffer.data());
    // The days left as the stored arithmetic gives them: an unsigned byte.
    const auto days = static_cast<std::uint8_t>(kSensorDaysLimit - NVM_paramGetValue(OQS_SENSOR_DAYS));
    std::array<char, 8> number{};
    std::snprintf(number.data(), number.size(), "%d ", days);
    copy_cut_utf8(buffer.data() + used, buffer.size() - used, number.data());
    used = std::strlen(buffer.data());
    copy_cut_utf8(buffer.data() + used, buffer.size() - used, UI_GetText(kTextReplaceNow));
    return buffer.data();
}

VatText title(const VatSubView&, std::uint32_t index, std::uint32_t step)
{
    for (const StepText& t : kTitles) {
        if (t.step == step) return VatText::of(t.text);
    }
    const bool split = gLaneConf_IsSplitVat() != 0;
    switch (step) {
    case kStepCompleted:
        return VatText::previous();
    case kStepReplaceCountdown:
    case kStepReplaceNowCountdown:
        return VatText::str(compose_days_left(index));
    case kStepCleanSensor:
        if (NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20) return VatText::of(split ? kCleanFloatSplit : kCleanFloatFull);
        return VatText::of(split ? kCleanSensorSplit : kCleanSensorFull);
    case kStepUpgrade:
        if (NVM_paramGetValue(MENU_UPGRADE_PENDING) != 1) return VatText::previous();
        return VatText::of(NVM_paramGetValue(UI_NODE_ID) != 0 ? kTextUpgradeOther : kTextUpgradeHere);
    default:
        return VatText::nothing();
    }
}

VatText instruction(const VatSubView&, std::uint32_t, std::uint32_t step)
{
    return step == kStepGloves ? VatText::of(kTextInstruction) : VatText::nothing();
}

constexpr std::array<VatTextSlot, 2> kTexts = {{{TITLE, title}, {INSTRUCTION, instruction}}};

// ---- buttons ---------------------------------------------------------------------------------

void yes_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t) { gCookVATSpecific_Common_YesPressed(index); }

constexpr std::array<VatButton, 3> kButtons = {{
    {YES, yes_clicked, 2951, 3024},
    {NO, vat_release_for_vat<GUI_App_Oqs_CancelPressed>, 2952, 3025},
    {YES2, yes_clicked, 3030, 3026},
}};

const VatSubViewTable kSpec{
    VAT_EL_COMMON_PANEL, ngVAT_CommonState, ELEMENTS, kSplit.data(), kSplit.data(), kFull.data(), {-155, 0}, {-355, 0},
    kShownAll,           nullptr,           kMoves,   pictures,      kTexts,        kButtons,    {},        kStepClosed,
};

VatSubView g_common{kSpec};

}  // namespace

VatSubView& gCookVATSpecific_Common_View() { return g_common; }

void gCookVATSpecific_Common_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    g_common.init(runtime, elements, vat);
}

void gCookVATSpecific_Common_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("common state vat %u step %u", vat, step);
    GUI_ScopedLock lock;
    UI_SwitchScreen(SCREEN_HOME);
    const std::uint32_t index = gLaneConf_ViewOf(vat);
    if (UI_IsVatErrorShown(index) == 0) gCookVATSpecific_SetVATState(index, ngVAT_CommonState);
    if (index >= VAT_VIEW_COUNT) return;
    g_common.store_step(index, step);
}

void gCookVATSpecific_Common_Restore(std::uint32_t vat)
{
    UIC_TRACE("common restore vat %u", vat);
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index)) return;
    GUI_ScopedLock lock;
    g_common.store_step(index, kStepClosed);
    g_common.restore_elements(index);
    g_common.hide_all(index);
    if (UI_IsVatErrorShown(index) != 0) return;
    gCookVATSpecific_SetVATState(index, ngVAT_CookState);
    UI_InvalidateScreen();
}

void gCookVATSpecific_Common_SetStepOnly(std::uint32_t vat, std::uint32_t step) { g_common.store_vat_step(vat, step); }

std::uint32_t gCookVATSpecific_Common_GetStep(std::uint32_t vat) { return g_common.vat_step(vat, kStepClosed); }

void gCookVATSpecific_Common_Delete(std::uint32_t vat) { g_common.button_delete(vat); }

void gCookVATSpecific_Common_SetElementHidden(std::uint32_t value, std::uint32_t vat, std::uint32_t element)
{
    g_common.set_hidden(vat, element, value);
}

void gCookVATSpecific_Common_YesPressed(std::uint32_t vat)
{
    if (g_common.step(0) == kPasscodeStep) {
        // The passcode flow of this step acts on vat 0, whichever YES it was.
        UI_KeyboardClose();
        UI_PasscodeRequest(kPasscodeRequest, 1);
        UI_OpenPasscodeKeypadPopup();
        return;
    }
    GUI_App_Oqs_ConfirmPressed(static_cast<std::uint8_t>(vat));
}
