// The energy-saving panel (element 17, view state 4): asks "ENERGY SAVING?",
// says that energy saving is on, offers EXIT while it runs, or says that
// the vat must be idle first. The per-vat UI machine runs the mode; the
// buttons answer it through the glue.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "gui/fonts.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_panel_parts.h"
#include "platform/trace.h"
#include "ui/gui_app.h"
#include "ui/picture_button.h"
#include "ui/popups.h"
#include "ui/screen_router.h"

namespace {

// The values are row numbers into kSplit and kFull, so a new element needs its row at the same
// place in both tables. ELEMENTS stays last because it is the count that sizes them.
enum Element : std::uint32_t {
    QUESTION = 0,
    MODE_TEXT = 1,
    LEAF = 2,
    YES = 3,
    YES_LABEL = 4,
    NO = 5,
    NO_LABEL = 6,
    EXIT = 7,
    ELEMENTS = 8,
};

constexpr std::uint32_t kModeOn = 0;
constexpr std::uint32_t kModeExit = 1;
constexpr std::uint32_t kModeIdle = 2;
constexpr std::uint32_t kModeQuestion = 3;
constexpr std::uint32_t kModeNone = 4;  // and above: the panel shows nothing

constexpr std::uint16_t kTextQuestion = 182;
constexpr std::uint16_t kTextExit = 202;
// Indexed by mode, so the order must follow kModeOn, kModeExit and kModeIdle.
constexpr std::array<std::uint16_t, 3> kModeTexts = {180, 179, 567};  // ON, EXIT, UNIT MUST BE IDLE

constexpr UiTextDesc kQuestion{400, 70, &GUI_Font30, nullptr, nullptr, kTextQuestion, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullQuestion{800, 70, &GUI_Font32, nullptr, nullptr, kTextQuestion, GUI_BLACK, GUI_TA_CENTER};
// Text number 0 with a provider: the words come at run time from mode_text through kTexts, whereas
// the question above carries its fixed number.
constexpr UiTextDesc kModeText{400, 60, &GUI_Font30, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullModeText{800, 60, &GUI_Font32, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiBitmapDesc kLeaf{0, &bmEnergyLeaf};

constexpr UiButtonDesc kExit = UI_TextButton(kTextExit, &GUI_Font24, UI_SquareButtonBox(100, 80),
                                             UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE | UI_BTN_3D, UI_COLOR_FACE_3D);

// Panel coordinates; the panel stands 50 above the vat's origin.
constexpr std::array<UiElement, ELEMENTS> kSplit = {{
    {UI_ELEM_STATIC_TEXT, 0, 90, &kQuestion},
    {UI_ELEM_CALLBACK_TEXT, 0, 100, &kModeText},
    {UI_ELEM_BITMAP_ALT, 150, 180, &kLeaf},
    {UI_ELEM_BUTTON, 70, 200, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 70, 285, &kVatYesLabel},
    {UI_ELEM_BUTTON, 250, 200, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, 250, 285, &kVatNoLabel},
    {UI_ELEM_BUTTON, 150, 300, &kExit},
}};
// Same row order as kSplit, laid out for the full width. EXIT, 100 wide, starts at 350 and so has
// its middle at 400, half of the 800-wide text; in kSplit it starts at 150, with its middle at
// 200.
constexpr std::array<UiElement, ELEMENTS> kFull = {{
    {UI_ELEM_STATIC_TEXT, 0, 90, &kFullQuestion},
    {UI_ELEM_CALLBACK_TEXT, 0, 100, &kFullModeText},
    {UI_ELEM_BITMAP_ALT, 350, 180, &kLeaf},
    {UI_ELEM_BUTTON, 250, 200, &kVatYesButton},
    {UI_ELEM_STATIC_TEXT, 250, 285, &kVatYesLabel},
    {UI_ELEM_BUTTON, 470, 200, &kVatNoButton},
    {UI_ELEM_STATIC_TEXT, 470, 285, &kVatNoLabel},
    {UI_ELEM_BUTTON, 350, 300, &kExit},
}};

// Each row is a first mode, a last mode and the elements shown between them. Mode 7, for instance,
// falls in the last row and shows nothing. The question and the mode text lie almost on the same
// spot, as do the leaf and the YES and NO buttons, so no row may combine them.
constexpr std::array<VatStepShown, 5> kShown = {{
    {kModeOn, kModeOn, vat_shown({MODE_TEXT, LEAF})},
    {kModeExit, kModeExit, vat_shown({MODE_TEXT, LEAF, EXIT})},
    {kModeIdle, kModeIdle, vat_shown({MODE_TEXT})},
    {kModeQuestion, kModeQuestion, vat_shown({QUESTION, YES, YES_LABEL, NO, NO_LABEL})},
    {kModeNone, 0xFFFFFFFE, 0},
}};

// Mode 1 gives text 179. From mode 3 up the table has no entry, and the bounds check keeps the
// mode from indexing past its end.
VatText mode_text(const VatSubView&, std::uint32_t, std::uint32_t mode)
{
    return mode < kModeTexts.size() ? VatText::of(kModeTexts[mode]) : VatText::previous();
}
constexpr std::array<VatTextSlot, 1> kTexts = {{{MODE_TEXT, mode_text}}};

void yes_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t)
{
    GUI_App_EnergySaver_Enter(static_cast<std::uint8_t>(index));
}
void exit_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t)
{
    GUI_App_EnergySaver_Exit(static_cast<std::uint8_t>(index));
}
// Declared ahead because kButtons needs its address, while its body needs g_energy, which is built
// from kSpec and so from kButtons.
void no_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t);

constexpr std::array<VatButton, 3> kButtons = {{
    {YES, yes_clicked, 2804, 2805},
    {NO, no_clicked, 2806, 2807},
    {EXIT, exit_clicked, 2798, 2799},
}};

const VatSubViewTable kSpec{
    VAT_EL_ENERGY_PANEL, ngVAT_EnergySavingState, ELEMENTS, kSplit.data(), kSplit.data(), kFull.data(), {-155, -50},
    {-355, -50},         kShown,                  nullptr,  {},            nullptr,       kTexts,       kButtons,
    {},                  kModeNone,
};

VatSubView g_energy{kSpec};

// NO: the vat back to the view its manager's state calls for.
void no_clicked(std::uint32_t index, std::uintptr_t, std::uint32_t)
{
    // Checked before the cast below: an index of 256 would otherwise narrow to 0 and act on the
    // first vat.
    if (index >= VAT_VIEW_COUNT) return;
    const auto view = static_cast<std::uint8_t>(index);
    const std::uint8_t cook = ngVAT_CookState;
    NVM_vatViewStateSet(view, &cook);
    g_energy.button_delete(index);
    gCookVATSpecific_SetVATState(index, GUI_App_GetVatPowerState(view));
    UI_InvalidateScreen();
}

}  // namespace

VatSubView& gCookVATSpecific_EnergySaving_View() { return g_energy; }

void gCookVATSpecific_EnergySaving_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    g_energy.init(runtime, elements, vat);
}

void gCookVATSpecific_EnergySaving_SetState(std::uint32_t vat, std::uint32_t mode) { g_energy.set_state(vat, mode); }

// Takes the mode first and the vat second, the reverse of SetState. Both are plain 32-bit numbers,
// so swapped arguments compile without a warning. An unknown vat changes nothing.
void gCookVATSpecific_EnergySaving_SetMode(std::uint32_t mode, std::uint32_t vat)
{
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index)) return;
    g_energy.store_step(index, mode);
    g_energy.button_delete(index);
}

// Unlike SetMode, stores the mode without deleting the buttons.
void gCookVATSpecific_EnergySaving_SetModeOnly(std::uint32_t mode, std::uint32_t vat)
{
    g_energy.store_vat_step(vat, mode);
}

// Works on index 0 only. The lock is held until the function returns, so the screen switch, the
// new mode and the button removal happen as one step for other holders of the lock.
void gCookVATSpecific_EnergySaving_HeaderPressed(std::uint32_t mode)
{
    GUI_ScopedLock lock;
    UI_SwitchScreen(SCREEN_HOME);
    UI_InvalidateScreen();
    g_energy.store_step(0, mode);
    g_energy.button_delete(0);
    g_energy.show_unless_error(0);
}

void gCookVATSpecific_EnergySaving_Enter(std::uint32_t vat)
{
    UIC_TRACE("energy saving enter vat %u", vat);
    std::uint32_t index = 0;
    if (!VatSubView::index_of(vat, index)) return;
    // Copied to a local because the setter takes the state by address.
    const std::uint8_t state = ngVAT_EnergySavingState;
    NVM_vatViewStateSet(static_cast<std::uint8_t>(index), &state);
    g_energy.set_state(vat, kModeOn);
    GUI_App_EnergySaver_Enter(static_cast<std::uint8_t>(vat));
    UI_InvalidateScreen();
}

void gCookVATSpecific_EnergySaving_Delete(std::uint32_t vat) { g_energy.button_delete(vat); }

// The arguments arrive as value, element, vat and are passed on in the opposite order.
void gCookVATSpecific_EnergySaving_SetElementHidden(std::uint32_t value, std::uint32_t element, std::uint32_t vat)
{
    g_energy.set_hidden(vat, element, value);
}

// Returns 1 for status 1 to 4 and for 13 and above; 0 for status 0, for 5 to 12 and for a vat out
// of range. So 4 gives 1, 5 and 12 give 0, and 13 gives 1 again.
std::uint8_t gCookVATSpecific_IsVatActive(std::uint32_t vat)
{
    if (vat >= VAT_VIEW_COUNT) return 0;
    const std::uint8_t s = Get_Current_Vat_Status(static_cast<std::uint8_t>(vat));
    constexpr std::uint8_t kFirstBusy = 5;
    constexpr std::uint8_t kLastBusy = 12;
    return s != 0 && (s < kFirstBusy || s > kLastBusy) ? 1 : 0;
}
