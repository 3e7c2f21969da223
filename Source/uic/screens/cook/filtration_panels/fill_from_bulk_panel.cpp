// The fill-from-bulk view (element 16, view state 12) and the manual top-off
// view (element 20, view state 15): filling a vat from the oil supply with a
// press-and-hold button whose press and release go to the machine that shows
// the step. Both share the layout and the hold control; their texts, glue
// and closes differ.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "gui/fonts.h"
#include "gui/wm.h"
#include "platform/trace.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "screens/settings/widgets/hold_button.h"
#include "ui/app_flags.h"
#include "ui/gui_app_filtration.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <array>

namespace {

enum Element : std::uint32_t {
    TEXT = 0,
    YES = 1,
    YES_LABEL = 2,
    NO = 3,
    NO_LABEL = 4,
    HOLD = 5,
    ELEMENTS = 6,
};

constexpr std::uint32_t kStepClosed = 4;
constexpr std::uint32_t kStepHold = 2;
constexpr std::uint32_t kTopOffLastStep = 6;
constexpr std::uint32_t kFillLastStep = 9;
constexpr std::uint16_t kKeep = 0;
constexpr std::uint16_t kTextStartFilling = 524;
constexpr std::uint16_t kTextReleaseWhenFull = 448;
constexpr std::uint16_t kTextPressAndHold = 429;
constexpr std::uint16_t kTextRelease = 447;
constexpr std::uint32_t kErrorTypeTopOff = 37;
// The press is posted again while the finger stays down at most once a
// second: each post becomes a frame to the filter board.
constexpr int kRepostMs = 1000;
constexpr int kSplitHold = 182;
constexpr int kFullHold = 232;

// One hold control per view index and view; index 1 is the right vat.
enum Which : std::uint8_t { FILL = 0, TOP_OFF = 1 };
HoldFace hold_face(bool held)
{
    return HoldFace{held ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D, UI_GetText(held ? kTextRelease : kTextPressAndHold),
                    GUI_WHITE};
}
std::uint8_t vat_of_index(std::uint32_t index) { return static_cast<std::uint8_t>(index); }

void repaint() { UI_InvalidateScreen(); }
// What the machine of each view hears of a hold control.
struct HoldGlue {
    void (*pressed)(std::uint8_t vat);
    void (*released)(std::uint8_t vat);
};
constexpr std::array<HoldGlue, 2> kHoldGlue = {{
    {GUI_App_FillFromBulk_HoldPressed, GUI_App_FillFromBulk_HoldReleased},
    {GUI_App_TopOff_HoldPressed, GUI_App_TopOff_HoldReleased},
}};
template <Which W, std::uint8_t I>
void hold_on()
{
    kHoldGlue[W].pressed(I);
    repaint();
}
template <Which W, std::uint8_t I>
void hold_off()
{
    kHoldGlue[W].released(I);
    repaint();
}
HoldButton make_hold(Which w, int id, void (*on)(), void (*off)())
{
    HoldButton b{id, nullptr, on, off, hold_face};
    b.callback = w == FILL ? gCookVATSpecific_FillBulk_OnHoldButton : gCookVATSpecific_MTO_OnHoldButton;
    b.inset = 15;
    b.font = &GUI_Font24;
    b.click = true;
    b.repeat_ms = kRepostMs;
    b.release_always = true;
    return b;
}
std::array<std::array<HoldButton, VAT_VIEW_COUNT>, 2> g_holds = {{
    {make_hold(FILL, VAT_ID_ANSWER2_LEFT, hold_on<FILL, 0>, hold_off<FILL, 0>),
     make_hold(FILL, VAT_ID_ANSWER2_RIGHT, hold_on<FILL, 1>, hold_off<FILL, 1>)},
    {make_hold(TOP_OFF, VAT_ID_ANSWER2_LEFT, hold_on<TOP_OFF, 0>, hold_off<TOP_OFF, 0>),
     make_hold(TOP_OFF, VAT_ID_ANSWER2_RIGHT, hold_on<TOP_OFF, 1>, hold_off<TOP_OFF, 1>)},
}};

// The control goes with the view's buttons (every new step and close).
// Deleting it clears its held flag without a release: the machine sets the
// next step itself.
template <Which W>
void delete_hold(std::uint32_t index)
{
    if (index >= VAT_VIEW_COUNT) return;
    HoldButton& b = g_holds[W][index];
    b.held = false;
    gHoldButton_Delete(b);
}

// The hold element draws nothing itself: when painted it places its control
// at the element's screen place (the control's window paints the face).
struct HoldSlot : UiCallbackBitmapDesc {
    Which which;
    std::uint8_t index;
};
const GUI_BITMAP* place_hold(const UiCallbackBitmapDesc* desc, int x, int y)
{
    const auto* slot = static_cast<const HoldSlot*>(desc);
    HoldButton& b = g_holds[slot->which][slot->index];
    b.size = gLaneConf_IsSplitVat() != 0 ? kSplitHold : kFullHold;
    gHoldButton_Create(b, WM_GetDesktopWindow(), x, y);
    return nullptr;
}
constexpr HoldSlot kFillHold0{{0, place_hold}, FILL, 0};
constexpr HoldSlot kFillHold1{{0, place_hold}, FILL, 1};
constexpr HoldSlot kTopOffHold0{{0, place_hold}, TOP_OFF, 0};
constexpr HoldSlot kTopOffHold1{{0, place_hold}, TOP_OFF, 1};

// ---- texts ---------------------------------------------------------------------------------

constexpr std::array<std::uint16_t, kFillLastStep + 1> kFillTexts = {220, 1082, 0, 71, 0, 609, 610, kKeep, 289, 1244};
constexpr std::array<std::uint16_t, kTopOffLastStep + 1> kTopOffTexts = {635, 1082, 0, 71, 0, 609, 610};

template <Which W>
VatText step_text(const VatSubView&, std::uint32_t index, std::uint32_t step)
{
    if (step == kStepClosed) return VatText::nothing();
    if (step == kStepHold) {
        const bool held = index < VAT_VIEW_COUNT && g_holds[W][index].held;
        return VatText::of(held ? kTextReleaseWhenFull : kTextStartFilling);
    }
    const std::uint16_t* texts = W == FILL ? kFillTexts.data() : kTopOffTexts.data();
    const std::uint32_t count = W == FILL ? kFillTexts.size() : kTopOffTexts.size();
    if (step >= count || texts[step] == kKeep) return VatText::previous();
    return VatText::of(texts[step]);
}

constexpr std::array<VatTextSlot, 1> kFillTextSlots = {{{TEXT, step_text<FILL>}}};
constexpr std::array<VatTextSlot, 1> kTopOffTextSlots = {{{TEXT, step_text<TOP_OFF>}}};

constexpr std::uint32_t kT = vat_shown({TEXT});
constexpr std::uint32_t kYN = vat_shown({YES, YES_LABEL, NO, NO_LABEL});
constexpr std::uint32_t kH = vat_shown({HOLD});

// Step 7 and steps past the table keep the layout shown.
constexpr std::array<VatStepShown, 7> kFillShown = {{
    {0, 0, kT | kYN}, {1, 1, kT}, {kStepHold, kStepHold, kT | kH}, {3, 3, kT | kYN},
    {kStepClosed, kStepClosed, 0}, {5, 6, kT}, {8, kFillLastStep, kT},
}};
constexpr std::array<VatStepShown, 6> kTopOffShown = {{
    {0, 0, kT | kYN}, {1, 1, kT}, {kStepHold, kStepHold, kT | kH}, {3, 3, kT | kYN},
    {kStepClosed, kStepClosed, 0}, {5, kTopOffLastStep, kT},
}};

// ---- element tables ------------------------------------------------------------------------

constexpr UiTextDesc kSplitText{380, 45, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullText{760, 75, &GUI_Font30, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};

// The hold element's descriptor is the view's and vat's own control.
constexpr std::array<VatElementRow, ELEMENTS> rows(const HoldSlot* hold)
{
    return {{
        {UI_ELEM_CALLBACK_TEXT, {10, 20}, {25, 90}, &kSplitText, &kFullText},
        {UI_ELEM_BUTTON, {60, 200}, {250, 285}, &kVatYesButton},
        {UI_ELEM_STATIC_TEXT, {60, 282}, {250, 367}, &kVatYesLabel},
        {UI_ELEM_BUTTON, {260, 200}, {480, 285}, &kVatNoButton},
        {UI_ELEM_STATIC_TEXT, {260, 282}, {480, 367}, &kVatNoLabel},
        {UI_ELEM_CALLBACK_BITMAP, {109, 90}, {289, 170}, hold},
    }};
}
constexpr auto kFillLeft = vat_split_elements(rows(&kFillHold0));
constexpr auto kFillRight = vat_split_elements(rows(&kFillHold1));
constexpr auto kFillFull = vat_full_elements(rows(&kFillHold0));
constexpr auto kTopOffLeft = vat_split_elements(rows(&kTopOffHold0));
constexpr auto kTopOffRight = vat_split_elements(rows(&kTopOffHold1));
constexpr auto kTopOffFull = vat_full_elements(rows(&kTopOffHold0));

// ---- buttons -------------------------------------------------------------------------------

constexpr std::array<VatButton, 2> kFillButtons = {{
    {YES, vat_release_for_vat<GUI_App_FillFromBulk_ConfirmPressed>, VAT_ID_YES_LEFT, VAT_ID_YES_RIGHT},
    {NO, vat_release_for_vat<GUI_App_FillFromBulk_CancelPressed>, VAT_ID_NO_LEFT, VAT_ID_NO_RIGHT},
}};
constexpr std::array<VatButton, 2> kTopOffButtons = {{
    {YES, vat_release_for_vat<GUI_App_TopOff_ConfirmPressed>, VAT_ID_YES_LEFT, VAT_ID_YES_RIGHT},
    {NO, vat_release_for_vat<GUI_App_TopOff_CancelPressed>, VAT_ID_NO_LEFT, VAT_ID_NO_RIGHT},
}};

constexpr std::array<std::uint32_t, 1> kEntrySteps = {0};

// A top-off error on the vat gives way to the top-off it asks for.
void top_off_entry(std::uint32_t vat, std::uint32_t index)
{
    if (gCookVATSpecific_Error_GetErrorType(index) == kErrorTypeTopOff) GUI_App_JibError_Clear(vat_of_index(vat));
}

const VatSubViewTable kFillSpec{
    VAT_EL_FILL_BULK_PANEL, ngVAT_FillBulkState, ELEMENTS,    kFillLeft.data(), kFillRight.data(), kFillFull.data(),
    {-155, 0},              {-355, -75},         kFillShown,  nullptr,          {},                nullptr,
    kFillTextSlots,         kFillButtons,        kEntrySteps, kStepClosed,      -1,
    nullptr,                delete_hold<FILL>,
};
const VatSubViewTable kTopOffSpec{
    VAT_EL_MTO_PANEL, ngVAT_MTOState, ELEMENTS,     kTopOffLeft.data(), kTopOffRight.data(), kTopOffFull.data(),
    {-155, 0},        {-355, -75},    kTopOffShown, nullptr,            {},                  nullptr,
    kTopOffTextSlots, kTopOffButtons, kEntrySteps,  kStepClosed,        -1,
    top_off_entry,    delete_hold<TOP_OFF>,
};

VatSubView g_fill{kFillSpec};
VatSubView g_top_off{kTopOffSpec};

}  // namespace

VatSubView& gCookVATSpecific_FillBulk_View() { return g_fill; }
VatSubView& gCookVATSpecific_MTO_View() { return g_top_off; }
HoldButton& gCookVATSpecific_FillBulk_Hold(std::uint32_t index) { return g_holds[FILL][index < VAT_VIEW_COUNT ? index : 0]; }
HoldButton& gCookVATSpecific_MTO_Hold(std::uint32_t index) { return g_holds[TOP_OFF][index < VAT_VIEW_COUNT ? index : 0]; }

void gCookVATSpecific_FillBulk_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    g_fill.init(runtime, elements, vat);
}

void gCookVATSpecific_FillBulk_ButtonDelete(std::uint32_t index) { g_fill.button_delete(index); }

void gCookVATSpecific_FillBulk_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("FillBulk_SetState vat %u %u", vat, step);
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index)) return;
    GUI_ScopedLock lock;
    g_fill.set_state(vat, step);
    for (HoldButton& b : g_holds[FILL]) b.held = false;
}

void gCookVATSpecific_FillBulk_EndToOff(std::uint32_t vat)
{
    UIC_TRACE("FillBulk_EndToOff vat %u", vat);
    g_fill.close(vat, ngVAT_PoweredOff);
}

bool gCookVATSpecific_FillBulk_Shown(std::uint32_t vat, std::uint32_t& step)
{
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index) || gCookVATSpecific_GetVATState(index) != ngVAT_FillBulkState) return false;
    step = g_fill.step(index);
    return true;
}

void gCookVATSpecific_MTO_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    g_top_off.init(runtime, elements, vat);
}

void gCookVATSpecific_MTO_ButtonDelete(std::uint32_t index) { g_top_off.button_delete(index); }

void gCookVATSpecific_MTO_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("MTO_SetState vat %u %u", vat, step);
    g_top_off.set_state(vat, step);
}

// The view empties; the machine sets the vat's next view state itself.
void gCookVATSpecific_MTO_End(std::uint32_t vat)
{
    UIC_TRACE("MTO_End vat %u", vat);
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index)) return;
    GUI_ScopedLock lock;
    g_top_off.close(vat, gCookVATSpecific_GetVATState(index));
}

// The hold controls' window callbacks (the control finds its view index by
// its window): the shared press-and-hold rules.
void gCookVATSpecific_FillBulk_OnHoldButton(WM_MESSAGE* msg) { gHoldButton_OnMessage(msg); }
void gCookVATSpecific_MTO_OnHoldButton(WM_MESSAGE* msg) { gHoldButton_OnMessage(msg); }
