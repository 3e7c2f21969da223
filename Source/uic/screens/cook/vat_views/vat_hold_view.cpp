// The high-limit test view (element 18, view state 5): the face of the
// per-vat UI machine's high-limit test. A technician holds the large button
// to heat; the machine reports the test's stage as a mode (0 running, 1 and
// 2 the first and second limit, 3 failure) and the view shows it with the
// oil temperature.

#include "screens/cook/vat_views/vat_sub_view.h"

#include "control/audio/audio_ao.h"
#include "gui/button.h"
#include "gui/fonts.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_power.h"
#include "ui/gui_app.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

namespace {

// Draws the high-limit test for each vat and turns touches on its button into hold and release
// posts to the vat's machine. The machine answers through gCookVATSpecific_Hold_SetState(), whose
// mode picks the visible elements from kShown and, through layout(), the stage text. g_held keeps
// the hold per button, while g_hold and the posts go by view index, so index_of_button() and
// button_of_index() translate between them. A hold ends on release, on sliding off, or when the
// button is deleted. The enumerators are positions in the element tables, so their order must
// match the rows there.
enum Element : std::uint32_t {
    BUTTON = 0,
    TITLE = 1,
    HELD_TITLE = 2,
    HELD_HINT = 3,
    TEMP_LABEL = 4,
    VALUE_BOX = 5,
    VALUE = 6,
    PICTURE = 7,
    STAGE = 8,
    FAILURE = 9,
    DISCONNECT = 10,
    ELEMENTS = 11,
};

constexpr std::uint32_t kModeRunning = 0;
constexpr std::uint32_t kModeHi1 = 1;
constexpr std::uint32_t kModeHi2 = 2;
constexpr std::uint32_t kModeFailure = 3;

constexpr std::uint16_t kTextPressAndHold = 429;
constexpr std::uint16_t kTextRelease = 447;
// A press re-posted while the finger stays on the button: at most every 5 s.
constexpr int kRepostMs = 5000;

// The three buttons: the one-vat button and the split fryer's left and right.
enum Button : std::uint32_t { FULL_BUTTON = 0, LEFT_BUTTON = 1, RIGHT_BUTTON = 2, BUTTONS = 3 };
constexpr int kFullSize = 232;
constexpr int kSplitSize = 102;

void on_full(WM_MESSAGE* msg) { gCookVATSpecific_Hold_OnButton(msg, FULL_BUTTON); }
void on_left(WM_MESSAGE* msg) { gCookVATSpecific_Hold_OnButton(msg, LEFT_BUTTON); }
void on_right(WM_MESSAGE* msg) { gCookVATSpecific_Hold_OnButton(msg, RIGHT_BUTTON); }

constexpr UiPlainButtonDesc kFullButton{0, 0, &on_full, 0, 0, kFullSize, kFullSize};
constexpr UiPlainButtonDesc kLeftButton{0, 0, &on_left, 0, 0, kSplitSize, kSplitSize};
constexpr UiPlainButtonDesc kRightButton{0, 0, &on_right, 0, 0, kSplitSize, kSplitSize};

// ---- element tables ------------------------------------------------------------------------

constexpr UiTextDesc kTitle{400, 40, &GUI_Font30, nullptr, nullptr, 266, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kHeldTitle{205, 25, &GUI_Font20, nullptr, nullptr, 266, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kHeldHint{205, 50, &GUI_Font16, nullptr, nullptr, 449, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kTempLabel{205, 25, &GUI_Font20, nullptr, nullptr, 5, GUI_BLACK, GUI_TA_CENTER};
constexpr UiBitmapDesc kBox{0, &bmValueBoxSmall};
constexpr UiTextDesc kValue{70, 35, &GUI_Font24, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiBitmapDesc kPicture{0, &bmHiLimitTest};
constexpr UiTextDesc kHot1{160, 40, &GUI_Font26, nullptr, nullptr, 273, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kHelp2{160, 40, &GUI_Font26, nullptr, nullptr, 274, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFailure{175, 30, &GUI_Font20, nullptr, nullptr, 269, UI_COLOR_RED, GUI_TA_CENTER};
constexpr UiTextDesc kDisconnect{175, 30, &GUI_Font20, nullptr, nullptr, 120, GUI_BLACK, GUI_TA_CENTER};

constexpr UiTextDesc kFullTitle{800, 40, &GUI_Font32, nullptr, nullptr, 266, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullHeldTitle{450, 30, &GUI_Font24, nullptr, nullptr, 266, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullHeldHint{460, 30, &GUI_Font22, nullptr, nullptr, 449, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullTempLabel{300, 30, &GUI_Font26, nullptr, nullptr, 5, GUI_BLACK, GUI_TA_CENTER};
constexpr UiBitmapDesc kFullBox{0, &bmValueBox};
constexpr UiTextDesc kFullValue{140, 60, &GUI_Font32, nullptr, VatSubView::provide_text, 0, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullHot1{290, 40, &GUI_Font30, nullptr, nullptr, 273, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullHelp2{290, 40, &GUI_Font30, nullptr, nullptr, 274, GUI_BLACK, GUI_TA_CENTER};
constexpr UiTextDesc kFullFailure{440, 40, &GUI_Font30, nullptr, nullptr, 269, UI_COLOR_RED, GUI_TA_CENTER};
constexpr UiTextDesc kFullDisconnect{440, 40, &GUI_Font30, nullptr, nullptr, 120, GUI_BLACK, GUI_TA_CENTER};

// The view stands 50 above the vat's origin: its top is the screen's top.
constexpr std::array<UiElement, ELEMENTS> split_table(const UiPlainButtonDesc* button, int picture_x)
{
    return {{
        {UI_ELEM_PLAIN_BUTTON, 70, 110, button},
        {UI_ELEM_STATIC_TEXT, 0, 60, &kTitle},
        {UI_ELEM_STATIC_TEXT, 185, 110, &kHeldTitle},
        {UI_ELEM_STATIC_TEXT, 185, 135, &kHeldHint},
        {UI_ELEM_STATIC_TEXT, 185, 190, &kTempLabel},
        {UI_ELEM_BITMAP, 250, 218, &kBox},
        {UI_ELEM_CALLBACK_TEXT, 250, 218, &kValue},
        {UI_ELEM_BITMAP, picture_x, 250, &kPicture},
        {UI_ELEM_STATIC_TEXT, 235, 300, &kHot1},
        {UI_ELEM_STATIC_TEXT, 0, 270, &kFailure},
        {UI_ELEM_STATIC_TEXT, 0, 310, &kDisconnect},
    }};
}
constexpr auto kLeft = split_table(&kLeftButton, 220);
constexpr auto kRight = split_table(&kRightButton, 180);
constexpr std::array<UiElement, ELEMENTS> kFull = {{
    {UI_ELEM_PLAIN_BUTTON, 70, 110, &kFullButton},
    {UI_ELEM_STATIC_TEXT, 0, 60, &kFullTitle},
    {UI_ELEM_STATIC_TEXT, 330, 110, &kFullHeldTitle},
    {UI_ELEM_STATIC_TEXT, 330, 145, &kFullHeldHint},
    {UI_ELEM_STATIC_TEXT, 330, 205, &kFullTempLabel},
    {UI_ELEM_BITMAP, 650, 190, &kFullBox},
    {UI_ELEM_CALLBACK_TEXT, 650, 190, &kFullValue},
    {UI_ELEM_BITMAP, 560, 255, &kPicture},
    {UI_ELEM_STATIC_TEXT, 490, 300, &kFullHot1},
    {UI_ELEM_STATIC_TEXT, 60, 270, &kFullFailure},
    {UI_ELEM_STATIC_TEXT, 60, 320, &kFullDisconnect},
}};

// HELD_TITLE and HELD_HINT are in no mask here, because they follow the finger and not the mode;
// show_held() switches them.
constexpr std::uint32_t kRunning = vat_shown({BUTTON, TITLE, TEMP_LABEL, VALUE_BOX, VALUE});
// Each row covers a closed range of modes: 1 and 2 both match the second row, which adds the
// picture and the stage text. Failure leaves out BUTTON and STAGE, so that face offers nothing to
// hold.
constexpr std::array<VatStepShown, 3> kShown = {{
    {kModeRunning, kModeRunning, kRunning},
    {kModeHi1, kModeHi2, kRunning | vat_shown({PICTURE, STAGE})},
    {kModeFailure, kModeFailure, vat_shown({TITLE, TEMP_LABEL, VALUE_BOX, VALUE, PICTURE, FAILURE, DISCONNECT})},
}};
// At the limits the picture stands left of the value.
constexpr std::array<VatMove, 2> kMoves = {{
    {kModeHi1, kModeHi2, VAT_TABLE_SPLIT, PICTURE, 80, 250},
    {kModeHi1, kModeHi2, VAT_TABLE_FULL, PICTURE, 330, 255},
}};

// ---- held buttons ----------------------------------------------------------------------------

// Per button: held, the key click of this hold done, and the monotonic time
// (ms) of the last accepted press. GUI task, mode 3 from the machine's
// thread under the kit's lock.
struct Held {
    std::uint8_t held = 0;
    std::uint8_t clicked = 0;
    // False until a press is accepted, so that the first press passes the 5 s gate whatever
    // pressed_at holds.
    bool timed = false;
    int pressed_at = 0;
};
// Indexed by Button and not by view index: on a split vat index 0 is entry 1 and index 1 is entry
// 2; on a one-vat fryer entry 0 is used.
std::array<Held, BUTTONS> g_held{};

std::uint32_t index_of_button(std::uint32_t button) { return button == RIGHT_BUTTON ? 1 : 0; }
std::uint32_t button_of_index(std::uint32_t index)
{
    if (!gLaneConf_SplitVat()) return FULL_BUTTON;
    return index == 1 ? RIGHT_BUTTON : LEFT_BUTTON;
}

void layout(VatSubView& view, std::uint32_t index, std::uint32_t mode);

VatText value(const VatSubView&, std::uint32_t index, std::uint32_t)
{
    // On a one-vat fryer the reading is asked for under number 1, not under the view index, which
    // is 0 there.
    return VatText::str(gCookVATSpecific_TempText(gLaneConf_SplitVat() ? index : 1, VAT_TEMP_ACTUAL));
}
constexpr std::array<VatTextSlot, 1> kTexts = {{{VALUE, value}}};
constexpr std::array<VatButton, 1> kButtons = {{{BUTTON, nullptr, 2800, 2801}}};

const VatSubViewTable kSpec{
    VAT_EL_HOLD_PANEL, ngVAT_HoldState, ELEMENTS, kLeft.data(), kRight.data(), kFull.data(), {-155, -50}, {-350, -50},
    kShown,            nullptr,         kMoves,   layout,       kTexts,        kButtons,     {},          kModeRunning,
};

VatSubView g_hold{kSpec};

// The vat's half of the screen (split) or the whole screen.
void repaint(std::uint32_t index)
{
    if (!gLaneConf_SplitVat()) {
        UI_InvalidateScreen();
        return;
    }
    // The rectangle's corners are inclusive, hence the - 1: index 0 gives x 0 to 399 and index 1
    // gives 400 to 799, so the halves do not overlap.
    constexpr int kHalf = 400;
    const int x0 = index == 1 ? kHalf : 0;
    const GUI_RECT r{x0, 0, x0 + kHalf - 1, 479};
    WM_InvalidateArea(&r);
}

void show_held(std::uint32_t index, bool shown)
{
    g_hold.set_hidden(index, HELD_TITLE, shown ? 0 : 1);
    g_hold.set_hidden(index, HELD_HINT, shown ? 0 : 1);
}

void layout(VatSubView& view, std::uint32_t index, std::uint32_t mode)
{
    // Both limits share one row in kShown, so the text has to be changed here: mode 1 gets text
    // 273 and mode 2 text 274, in the size for the split or the one-vat face.
    if (mode == kModeHi1 || mode == kModeHi2) {
        const bool full = !gLaneConf_SplitVat();
        const UiTextDesc* stage = mode == kModeHi1 ? (full ? &kFullHot1 : &kHot1) : (full ? &kFullHelp2 : &kHelp2);
        view.set_descriptor(index, STAGE, stage);
    }
    if (mode == kModeFailure) {
        // The vat must not be switched off from the panel now; the test's
        // machine ends the test itself, so the button goes without a release.
        gPower_DeleteButton(index);
        // Must come before the delete: gCookVATSpecific_Hold_DeleteButton() posts a release when
        // it finds `held` set, and with 0 here it removes the widget and returns.
        g_held[button_of_index(index)].held = 0;
        gCookVATSpecific_Hold_DeleteButton(index);
    }
}

void post_press(std::uint32_t index) { GUI_App_ManualFill_HoldPressed(static_cast<std::uint8_t>(index)); }
void post_release(std::uint32_t index) { GUI_App_ManualFill_HoldReleased(static_cast<std::uint8_t>(index)); }

// Draws a coloured rounded face with a white panel inside it, so the colour is seen as a frame
// around the label. Colour and text both come from `held`, so code that changes it must also
// invalidate the window. On the full button the face spans 0 to 229 and the panel 15 to 214; on a
// split one 0 to 99 and 10 to 89.
void paint(std::uint32_t button, WM_HWIN window)
{
    const bool full = button == FULL_BUTTON;
    const int face = full ? 230 : 100;
    const int inset = full ? 15 : 10;
    const bool held = g_held[button].held != 0;
    // The clear fills the pixels outside the rounded corners and the two-pixel rim beyond the
    // face, which the later calls leave untouched.
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    GUI_SetColor(held ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D);
    GUI_FillRoundedRect(0, 0, face - 1, face - 1, 8);
    GUI_SetColor(GUI_BLACK);
    GUI_DrawRoundedRect(0, 0, face - 1, face - 1, 8);
    GUI_SetColor(GUI_WHITE);
    GUI_FillRoundedRect(inset, inset, face - 1 - inset, face - 1 - inset, 8);
    GUI_SetColor(GUI_BLACK);
    GUI_DrawRoundedRect(inset, inset, face - 1 - inset, face - 1 - inset, 8);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetFont(full ? &GUI_Font30 : &GUI_Font16);
    const GUI_RECT r{inset, inset, face - 1 - inset, face - 1 - inset};
    GUI_DispStringInRect(UI_GetText(held ? kTextRelease : kTextPressAndHold), &r, GUI_TA_HCENTER | GUI_TA_VCENTER);
    (void)window;
}

}  // namespace

VatSubView& gCookVATSpecific_Hold_View() { return g_hold; }

void gCookVATSpecific_Hold_Init(void** runtime, UiElement* elements, std::uint32_t vat)
{
    g_hold.init(runtime, elements, vat);
    g_held.fill(Held{});
}

void gCookVATSpecific_Hold_SetState(std::uint32_t index, std::uint32_t mode)
{
    if (index >= VAT_VIEW_COUNT) return;
    // The machine's thread can call in here while the GUI task paints, so the step is changed
    // under the kit's lock.
    GUI_ScopedLock lock;
    g_hold.store_step(index, mode);
}

std::uint32_t gCookVATSpecific_Hold_GetMode(std::uint32_t index) { return g_hold.step(index); }

// Removes the button's widget and, if a finger still holds it, ends the hold as a release would,
// since a deleted window gets no touch message to do so. Without that post the machine would not
// hear that the hold is over.
void gCookVATSpecific_Hold_DeleteButton(std::uint32_t index)
{
    if (index >= VAT_VIEW_COUNT) return;
    GUI_ScopedLock lock;
    g_hold.button_delete(index);
    Held& h = g_held[button_of_index(index)];
    if (h.held == 0) return;
    h = Held{};
    post_release(index);
    show_held(index, false);
    repaint(index);
}

std::uint8_t gCookVATSpecific_Hold_IsHeld(std::uint32_t index)
{
    return index < VAT_VIEW_COUNT ? g_held[button_of_index(index)].held : 0;
}

// Handles paint and touch itself and leaves the other messages to the kit's button. A touch comes
// in three forms: no state when the finger slid off, Pressed nonzero while it is down, Pressed
// zero when it lifts. Repeated messages of one hold are thinned out by the time gate.
void gCookVATSpecific_Hold_OnButton(WM_MESSAGE* msg, std::uint32_t button)
{
    if (msg == nullptr || button >= BUTTONS) return;
    const std::uint32_t index = index_of_button(button);
    Held& h = g_held[button];
    switch (msg->MsgId) {
    case WM_PAINT:
        paint(button, msg->hWin);
        return;
    case WM_TOUCH: {
        const auto* s = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        if (s == nullptr) {
            // The finger slid off: the heat stops even when the press had
            // been ignored.
            h.clicked = 0;
            // `timed` stays set on this path, unlike on a release, so a finger that slides back
            // within 5 s of the last accepted press is still dropped by the gate.
            post_release(index);
            h.held = 0;
            WM_InvalidateWindow(msg->hWin);
            return;
        }
        if (s->Pressed != 0) {
            // The gate counts on the kit's monotonic clock: setting the time
            // of day (or midnight) cannot open or close it.
            const int now = GUI_GetTime();
            // The difference is taken modulo 2^32, so it stays right when the
            // millisecond count wraps.
            const auto since = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                         static_cast<std::uint32_t>(h.pressed_at));
            // With an accepted press at 10000, a message at 12000 gives 2000 and is dropped; one
            // at 15000 gives 5000, passes, and moves pressed_at to 15000. Across the wrap,
            // 0x7FFFFF00 to 0x80000064 still gives 356.
            if (h.timed && since < kRepostMs) return;
            // `clicked` outlives the re-posts, so a long hold beeps once although its press is
            // posted again and again.
            if (h.clicked == 0) {
                AUDIO_keyBeep(AUDIO_getAO(), 1);
                h.clicked = 1;
            }
            h.timed = true;
            h.pressed_at = now;
            h.held = 1;
            show_held(index, true);
            repaint(index);
            post_press(index);
            return;
        }
        // A lift with no hold on record posts nothing: the slide-off, the delete or the failure
        // has dealt with it before.
        if (h.held == 0) return;
        h.clicked = 0;
        // Opens the gate, so a new press after a proper release is accepted at once, even within 5
        // s.
        h.timed = false;
        h.held = 0;
        post_release(index);
        show_held(index, false);
        repaint(index);
        return;
    }
    default:
        BUTTON_Callback(msg);
        return;
    }
}

void gCookVATSpecific_PressHold_Delete(std::uint32_t vat)
{
    std::uint32_t index = 0;
    // index_of() fills `index` and tells whether the vat has one; otherwise nothing is deleted.
    if (VatSubView::index_of(vat, index)) gCookVATSpecific_Hold_DeleteButton(index);
}
