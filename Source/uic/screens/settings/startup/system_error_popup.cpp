/*
 * Shows fryer-wide faults in one full-screen window drawn from a single static layout of 14
 * elements. Each change of kind or step runs through set_step, which stores the pair; apply_step
 * then rewrites the shared positions, descriptors, text ids and hidden flags from it, and the old
 * buttons are deleted so that a repaint builds them to match. All state is file-wide, so there is
 * one pop-up at a time, and changes need the GUI lock. Kind, step, window and open flag are
 * atomics, so other threads can read them without it. Closing through the public call also
 * restores the vat views.
 */
#include "screens/settings/startup/system_error_popup.h"

#include "control/audio/audio_ao.h"
#include "control/vat/vat_manager.h"
#include "gui/fonts.h"
#include "gui/gui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/soft_timer.h"
#include "platform/trace.h"
#include "screens/cook/cook_images.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/vat_views/vat_power.h"
#include "screens/settings/settings_images.h"
#include "ui/desktop.h"
#include "ui/element_kinds.h"
#include "ui/gui_app.h"
#include "ui/gui_app_upgrade.h"
#include "ui/header_bar.h"
#include "ui/layout.h"
#include "ui/picture_button.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>

namespace {

// ---- kinds and texts -------------------------------------------------------------------

struct KindTexts {
    std::uint8_t kind;
    std::uint16_t title;         // steps 0, 5 and 6
    std::uint16_t instructions;  // steps 0, 5 and 6
    bool compact;                // steps 0 and 5 use the compact arrangement
    // Keeps the kind's own title where steps 1 and 2 would replace it.
    bool title_every_step;
};
// A kind with no row still opens, but with empty kind texts and never in the compact arrangement.
// Rows may stand in any order.
constexpr auto kKinds = std::to_array<KindTexts>({
    {SYSERR_KIND_DUPLICATE_ID, 1004, 1004, false, false},
    {SYSERR_KIND_CAN_BUS, 159, 1020, true, false},
    {SYSERR_KIND_USB, 160, 581, false, true},
    {SYSERR_KIND_UI_LOSS, 1013, 200, false, false},
    {SYSERR_KIND_FILTER_BOARD, 163, 1057, true, false},
    {SYSERR_KIND_IO_BOARD, 1245, 1246, true, false},
    {SYSERR_KIND_PUMP_NOT_FILLING, 1008, 1023, true, false},
    {SYSERR_KIND_ENERGY_TYPE, 162, 383, true, false},
});
constexpr std::uint16_t kTextServiceRequired = 1043;
constexpr std::uint16_t kTextFixed = 1046;
constexpr std::uint16_t kTextError = 187;
constexpr std::uint16_t kTextSelectVatId = 1190;

// Linear search by kind. The result is nullptr for a kind without a row, such as the 0 left by a
// reset, so callers must test it.
const KindTexts* texts_of(std::uint8_t kind)
{
    for (const KindTexts& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Steps 1 and 2 ask something else of the crew, so their instruction text is emptied. Step 1 still
// shows the instruction element, just without words.
bool shows_instructions(std::uint8_t step)
{
    return step == SYSERR_STEP_ERROR || step == SYSERR_STEP_VAT_FAULT || step == SYSERR_STEP_DUPLICATE_ID;
}

// ---- layout ----------------------------------------------------------------------------

enum Element : std::uint32_t {
    // These values index g_elements, g_records, g_runtime, g_hidden and the Places tables, and 0
    // to 9 are also bit numbers in the step masks. A new or moved element has to change in all of
    // them together.
    E_TITLE = 0,
    E_INSTRUCTIONS = 1,
    E_YES = 2,
    E_NO = 3,
    E_ACK = 4,
    E_WARNING = 5,
    E_HEADING = 6,
    E_YES_LABEL = 7,
    E_NO_LABEL = 8,
    E_ACK_LABEL = 9,
    E_LANGUAGE = 10,
    E_POWER_LEFT = 11,
    E_POWER_RIGHT = 12,
    E_SELECT_VAT_ID = 13,
    E_COUNT = 14,
    // The flag that keeps the select-vat-id button hidden until its timer ran.
    F_SELECT_VAT_ID_WAITS = 14,
    // One more than E_COUNT: only g_hidden has this extra slot, and the layout itself never counts
    // it as an element.
    F_COUNT = 15,
};

constexpr GUI_COLOR kHeaderBand = 0x734218;
constexpr GUI_RECT kHeaderRect{0, 29, 799, 67};
constexpr GUI_COLOR kCompactPanel = GUI_WHITE;
// The compact arrangement's second background, unpacked once.
constexpr int kCompactPanelX = 180;
constexpr int kCompactPanelY = 72;
// 480 x 338 pixels at two bytes each, 324480 bytes. Static, so the unpacked picture outlives the
// window and serves the next pop-up too.
std::array<std::uint8_t, 480 * 338 * 2> g_compact_pixels{};
GUI_BITMAP g_compact_panel{};
bool g_compact_ready = false;
constexpr std::uint32_t kDuplicateIdTicks = 300;  // 3 s
constexpr std::uint32_t kTuneVatAlert = 9;
constexpr ParamId kAirNotDetected = AIR_SWITCH_ERROR_POSTED;  // combustion air not detected
constexpr std::uint8_t kVatOffStateLimit = 6;
constexpr std::uint32_t kErrorTypeNoKeys = 3;

// The callbacks below look these ids up when they are called, so a new text needs only a new id
// and a repaint.
std::uint16_t g_title_text = UI_TEXT_EMPTY;
std::uint16_t g_instruction_text = UI_TEXT_EMPTY;
const char* title_cb(std::uintptr_t, std::uintptr_t) { return UI_GetText(g_title_text); }
const char* instructions_cb(std::uintptr_t, std::uintptr_t) { return UI_GetText(g_instruction_text); }

// Not const, because place() rewrites size and font for each arrangement. The height of 90 given
// here lasts only until the first call, which sets 80 or 60.
UiTextDesc g_title_desc{760, 90, &GUI_Font32, nullptr, title_cb, 0, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_VCENTER};
UiTextDesc g_instructions_desc{600, 120, &GUI_Font24, nullptr, instructions_cb, 0, GUI_BLACK,
                               GUI_TA_HCENTER | GUI_TA_VCENTER};
constexpr UiTextDesc label(std::uint16_t text)
{
    return UiTextDesc{88, 30, &GUI_Font24, nullptr, nullptr, text, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP};
}
const UiTextDesc kYesLabel = label(UI_TEXT_YES);
const UiTextDesc kNoLabel = label(UI_TEXT_NO);
const UiTextDesc kAckLabel = label(UI_TEXT_YES);
const UiTextDesc kHeading{800, 38, &GUI_Font30, nullptr, nullptr, kTextError, GUI_WHITE,
                          GUI_TA_HCENTER | GUI_TA_VCENTER};

// The descriptor keeps pointers to the bitmaps, so they must outlive it. The normal picture
// doubles as the disabled one.
constexpr UiButtonDesc picture(const GUI_BITMAP& normal, const GUI_BITMAP& pressed)
{
    UiButtonDesc d{};
    d.bitmap_normal = &normal;
    d.bitmap_disabled = &normal;
    d.bitmap_pressed = &pressed;
    d.flags = UI_BTN_BITMAP_ONLY | UI_BTN_SIZE_FROM_BITMAP | UI_BTN_ALWAYS_CLICKABLE;
    return d;
}
const UiButtonDesc kYesButton = picture(bmPopupOk, bmPopupOkPressed);
const UiButtonDesc kNoButton = picture(bmPopupCancel, bmPopupCancelPressed);
const UiButtonDesc kAckButton = picture(bmPopupOk, bmPopupOkPressed);
const UiButtonDesc kLanguageButton = picture(bmHeaderLanguage, bmHeaderLanguagePressed);
const UiButtonDesc kPowerButton = picture(bmPowerKey, bmPowerKeyPressed);
UiButtonDesc select_vat_id_button()
{
    UiButtonDesc d = UI_TextButton(kTextSelectVatId, &GUI_Font26, UiButtonBox{300, 80, 280, 64},
                                   UI_BTN_3D | UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE, 0x009600);
    d.style = 1;
    return d;
}
const UiButtonDesc kSelectVatIdButton = select_vat_id_button();
const UiBitmapDesc kWarningLarge{0, &bmWarningTriangleLarge};
const UiBitmapDesc kWarningSmall{0, &bmWarningTriangle};

void on_yes(std::uint32_t, std::uintptr_t, std::uint32_t) { GUI_App_MainConfirmPressed(); }
void on_no(std::uint32_t, std::uintptr_t, std::uint32_t) { GUI_App_MainCancelPressed(); }
// Declared ahead because g_records below takes the handlers' addresses before their bodies appear.
void on_ack(std::uint32_t, std::uintptr_t, std::uint32_t);
void on_language(std::uint32_t, std::uintptr_t, std::uint32_t);
void on_power_left(std::uint32_t, std::uintptr_t, std::uint32_t) { gPower_SwitchOffAction(0); }
void on_power_right(std::uint32_t, std::uintptr_t, std::uint32_t) { gPower_SwitchOffAction(1); }
void on_select_vat_id(std::uint32_t, std::uintptr_t, std::uint32_t);

// Row n belongs to element n. Texts and pictures have empty rows, which keeps the index the same
// as in the other tables.
std::array<UiElementState, E_COUNT> g_records = {{
    {},
    {},
    {0, on_yes, 0, 0, 0, 2246},
    {0, on_no, 0, 0, 0, 2247},
    {0, on_ack, 0, 0, 0, 2248},
    {},
    {},
    {},
    {},
    {},
    {0, on_language, 0, 0, 0, 2250},
    {0, on_power_left, 0, 0, 0, 2251},
    {0, on_power_right, 0, 0, 0, 2252},
    {0, on_select_vat_id, 0, 0, 0, 2249},
}};
// Only buttons have a record here; nullptr marks an element without a widget, and
// gSystemErrorPopup_GetElementWidget relies on that.
std::array<void*, E_COUNT> g_runtime = {nullptr,      nullptr,      &g_records[2],  &g_records[3],  &g_records[4],
                                        nullptr,      nullptr,      nullptr,        nullptr,        nullptr,
                                        &g_records[10], &g_records[11], &g_records[12], &g_records[13]};

// Positions of elements 0..9 and 13 in each arrangement; 10..12 stay put.
enum class Arrangement : std::uint8_t { Full, Compact, DuplicateId };
struct Place {
    std::int16_t x;
    std::int16_t y;
};
using Places = std::array<Place, E_COUNT>;
// Each label lies 74 pixels below its button: 120 and 194, 250 and 324, 290 and 364, and 200 and
// 274 in the compact table. Move a button and its label together.
constexpr Places kFullPlaces = {{{20, 235},  {100, 300}, {690, 120}, {690, 250}, {690, 290}, {325, 75}, {0, 29},
                                 {690, 194}, {690, 324}, {690, 364}, {10, 420}, {7, 320},  {743, 320}, {250, 360}}};
constexpr Places kCompactPlaces = {{{188, 78},  {190, 160}, {690, 120}, {690, 250}, {670, 200}, {20, 90}, {0, 29},
                                    {690, 194}, {690, 324}, {670, 274}, {10, 420},  {7, 320},  {743, 320}, {250, 360}}};
// Without a title the instructions move up to 205. Their box is 120 high and so ends at 325, just
// above the select-vat-id button's 330.
constexpr Places kDuplicatePlaces = {{{20, 235}, {100, 205}, {690, 120}, {690, 250}, {690, 290}, {325, 75}, {0, 29},
                                      {690, 194}, {690, 324}, {690, 364}, {10, 420}, {7, 320}, {743, 320}, {250, 330}}};
// The compact instructions start at x 190, so this width ends them at 660, the right edge of the
// plain panel in paint().
constexpr std::int16_t kCompactTextWidth = 470;

// The zero positions are placeholders: place() fills in all of them from the chosen arrangement
// before the window is painted.
std::array<UiElement, E_COUNT> g_elements = {{
    {UI_ELEM_CALLBACK_TEXT, 0, 0, &g_title_desc},
    {UI_ELEM_CALLBACK_TEXT, 0, 0, &g_instructions_desc},
    {UI_ELEM_BUTTON, 0, 0, &kYesButton},
    {UI_ELEM_BUTTON, 0, 0, &kNoButton},
    {UI_ELEM_BUTTON, 0, 0, &kAckButton},
    {UI_ELEM_BITMAP, 0, 0, &kWarningLarge},
    {UI_ELEM_STATIC_TEXT, 0, 0, &kHeading},
    {UI_ELEM_STATIC_TEXT, 0, 0, &kYesLabel},
    {UI_ELEM_STATIC_TEXT, 0, 0, &kNoLabel},
    {UI_ELEM_STATIC_TEXT, 0, 0, &kAckLabel},
    {UI_ELEM_BUTTON, 0, 0, &kLanguageButton},
    {UI_ELEM_BUTTON, 0, 0, &kPowerButton},
    {UI_ELEM_BUTTON, 0, 0, &kPowerButton},
    {UI_ELEM_BUTTON, 0, 0, &kSelectVatIdButton},
}};
// The wait flag starts hidden and the timer sets it to shown. Nothing but a reset hides it again,
// so a later duplicate-id pop-up offers the button at once.
std::array<std::uint32_t, F_COUNT> g_hidden = [] {
    std::array<std::uint32_t, F_COUNT> h{};
    h[F_SELECT_VAT_ID_WAITS] = UI_HIDDEN;
    return h;
}();
UiScreenLayout g_layout{0, E_COUNT, g_elements.data(), g_runtime.data(), g_hidden.data()};

// Which of 0..9 each step shows.
struct StepShows {
    std::uint8_t step;
    std::uint16_t mask;  // bit n: element n shown
};
// Builds a mask with one bit per element number; {0, 1, 5, 6} gives 1 + 2 + 32 + 64 = 99. Numbers
// must stay below 16 to fit.
constexpr std::uint16_t bits(std::initializer_list<std::uint32_t> elements)
{
    std::uint16_t m = 0;
    for (std::uint32_t e : elements) m = static_cast<std::uint16_t>(m | (1U << e));
    return m;
}
// Step 3 hides elements 0 to 9 but does not close the window, and the language button stays. A
// step without a row gets mask 0 and looks the same in these elements.
constexpr auto kStepShows = std::to_array<StepShows>({
    {SYSERR_STEP_ERROR, bits({E_TITLE, E_INSTRUCTIONS, E_WARNING, E_HEADING})},
    {SYSERR_STEP_SERVICE_REQUIRED, bits({E_TITLE, E_INSTRUCTIONS, E_ACK, E_WARNING, E_HEADING, E_ACK_LABEL})},
    {SYSERR_STEP_VAT_FAULT, bits({E_TITLE, E_INSTRUCTIONS, E_ACK, E_WARNING, E_HEADING, E_ACK_LABEL})},
    {SYSERR_STEP_FIXED,
     bits({E_TITLE, E_YES, E_NO, E_WARNING, E_HEADING, E_YES_LABEL, E_NO_LABEL})},
    {SYSERR_STEP_HIDDEN, 0},
    {SYSERR_STEP_DUPLICATE_ID, bits({E_INSTRUCTIONS, E_WARNING, E_HEADING})},
});

// ---- state -------------------------------------------------------------------------------

// Written under the kit's lock; the flags are read by the cook views and the
// glue from other threads.
std::atomic<WM_HWIN> g_window{0};
// Set when the window gets WM_CREATE, cleared on WM_DELETE and again by close_window.
std::atomic<std::uint8_t> g_open{0};
std::atomic<std::uint8_t> g_kind{0};
std::atomic<std::uint8_t> g_step{0};
// A timer exists only while this is above 0; every use tests for that, so a failed creation counts
// as no timer.
int g_timer = 0;
// Kept for paint(), which needs it to decide on the compact panel.
Arrangement g_arrangement = Arrangement::Full;

// A vat that is off, in a state above 6, or in the error state with error type 3 gets no power
// key. The view number is 0 for left and 1 for right.
std::uint32_t key_hidden_for(std::uint32_t view)
{
    const std::uint32_t state = gCookVATSpecific_GetVATState(view);
    if (state == ngVAT_PoweredOff || state > kVatOffStateLimit) return UI_HIDDEN;
    if (state == ngVAT_ErrorState && gCookVATSpecific_Error_GetErrorType(view) == kErrorTypeNoKeys) return UI_HIDDEN;
    return UI_SHOWN;
}

// Runs only as part of apply_step, so a vat that changes state while the pop-up stands affects the
// keys at the next step change. Duplicate-id and energy-type faults offer no key at all, and an
// undivided vat has only the left one.
void update_power_keys()
{
    const std::uint8_t kind = g_kind.load();
    if (kind == SYSERR_KIND_DUPLICATE_ID || kind == SYSERR_KIND_ENERGY_TYPE) {
        g_hidden[E_POWER_LEFT] = UI_HIDDEN;
        g_hidden[E_POWER_RIGHT] = UI_HIDDEN;
        return;
    }
    g_hidden[E_POWER_LEFT] = key_hidden_for(0);
    g_hidden[E_POWER_RIGHT] = gLaneConf_SplitVat() ? key_hidden_for(1) : UI_HIDDEN;
}

// The descriptors are shared by all arrangements, so every property that one of them changes must
// be set here for the others too. Otherwise the compact fonts or sizes would carry over into the
// next full view.
void place(Arrangement a)
{
    g_arrangement = a;
    const Places& p = a == Arrangement::Compact ? kCompactPlaces
                      : a == Arrangement::DuplicateId ? kDuplicatePlaces
                                                      : kFullPlaces;
    for (std::uint32_t e = 0; e < E_COUNT; ++e) {
        g_elements[e].x = p[e].x;
        g_elements[e].y = p[e].y;
    }
    const bool compact = a == Arrangement::Compact;
    g_elements[E_WARNING].descriptor = compact ? &kWarningSmall : &kWarningLarge;
    g_title_desc.width = compact ? kCompactTextWidth : 760;
    g_title_desc.height = compact ? 80 : 60;
    g_title_desc.font = compact ? &GUI_Font20 : &GUI_Font32;
    g_instructions_desc.width = compact ? kCompactTextWidth : 600;
    g_instructions_desc.height = compact ? 250 : 120;
    g_instructions_desc.font = compact ? &GUI_Font14 : (a == Arrangement::DuplicateId ? &GUI_Font32 : &GUI_Font24);
    g_instructions_desc.align = compact ? GUI_TA_LEFT | GUI_TA_TOP : GUI_TA_HCENTER | GUI_TA_VCENTER;
}

// Derives the whole appearance from g_kind and g_step, which must be stored first. Kind 24 at step
// 0 gives the compact arrangement, title 159, instructions 1020 and elements 0, 1, 5 and 6. At
// step 1 it gives the full arrangement, title 1043, no instruction text, and the acknowledge
// button with its label.
void apply_step()
{
    const std::uint8_t kind = g_kind.load();
    const std::uint8_t step = g_step.load();
    const KindTexts* t = texts_of(kind);
    const bool compact = t != nullptr && t->compact && (step == SYSERR_STEP_ERROR || step == SYSERR_STEP_VAT_FAULT);
    place(step == SYSERR_STEP_DUPLICATE_ID ? Arrangement::DuplicateId
          : compact                        ? Arrangement::Compact
                                           : Arrangement::Full);

    if (step == SYSERR_STEP_SERVICE_REQUIRED) {
        g_title_text = kTextServiceRequired;
    } else if (step == SYSERR_STEP_FIXED) {
        g_title_text = kTextFixed;
    } else {
        g_title_text = t != nullptr ? t->title : UI_TEXT_EMPTY;
    }
    // Must follow the choice above to override it: kind 25 at step 1 first gets 1043 and then its
    // own 160 back.
    if (t != nullptr && t->title_every_step) g_title_text = t->title;
    g_instruction_text = t != nullptr && shows_instructions(step) ? t->instructions : UI_TEXT_EMPTY;

    std::uint16_t mask = 0;
    for (const StepShows& s : kStepShows)
        if (s.step == step) mask = s.mask;
    // The mask covers elements 0 to 9 only; the language, power and select-vat-id buttons are
    // decided separately below.
    for (std::uint32_t e = 0; e <= E_ACK_LABEL; ++e) g_hidden[e] = (mask & (1U << e)) != 0 ? UI_SHOWN : UI_HIDDEN;
    g_hidden[E_LANGUAGE] = UI_SHOWN;
    // Needs both the duplicate-id step and the elapsed wait, so the button cannot leak into
    // another step once the flag is set.
    g_hidden[E_SELECT_VAT_ID] =
        step == SYSERR_STEP_DUPLICATE_ID && g_hidden[F_SELECT_VAT_ID_WAITS] == UI_SHOWN ? UI_SHOWN : UI_HIDDEN;
    update_power_keys();
}

// Existing buttons belong to the previous arrangement, so they are dropped and made again for the
// new one.
void delete_buttons()
{
    const WM_HWIN w = g_window.load();
    UI_DeleteLayout(w, &g_layout, g_runtime.data());
}

void redraw()
{
    if (const WM_HWIN w = g_window.load(); w != 0) WM_InvalidateWindow(w);
    if (const WM_HWIN s = UI_GetScreenWindow(); s != 0) WM_InvalidateWindow(s);
}

// The flag is set first because apply_step reads it. If the step has moved on meanwhile, the
// layout is left alone and only the flag is remembered.
void duplicate_id_timeout()
{
    GUI_ScopedLock lock;
    g_hidden[F_SELECT_VAT_ID_WAITS] = UI_SHOWN;
    UI_ClearKeypadActive();
    if (g_step.load() == SYSERR_STEP_DUPLICATE_ID) {
        apply_step();
        delete_buttons();
    }
    if (g_timer > 0) TIMER_Delete(g_timer);
    g_timer = 0;
    redraw();
}

// Kind 22 shows its select-vat-id button only after 3 s.
void start_duplicate_id_timer()
{
    // A running wait is not restarted. Closing the pop-up does not stop the timer, so one reopened
    // after 2 s shows the button about 1 s later.
    if (g_timer > 0 || g_hidden[F_SELECT_VAT_ID_WAITS] != UI_HIDDEN) return;
    g_timer = TIMER_Create(TIMER_TYPE_ONE_SHOT, kDuplicateIdTicks, duplicate_id_timeout);
    if (g_timer > 0) TIMER_Start(g_timer, 0, kDuplicateIdTicks);
}

// The caller holds the GUI lock. Kind and step are stored before apply_step reads them, and the
// buttons go only after the tables are final. With no window open this updates the stored state
// and opens nothing.
void set_step(std::uint8_t kind, std::uint8_t step)
{
    if (kind == SYSERR_KIND_DUPLICATE_ID && step == SYSERR_STEP_ERROR) step = SYSERR_STEP_DUPLICATE_ID;
    g_kind.store(kind);
    g_step.store(step);
    apply_step();
    if (step == SYSERR_STEP_DUPLICATE_ID) start_duplicate_id_timer();
    delete_buttons();
    if (const WM_HWIN w = g_window.load(); w != 0) WM_InvalidateWindow(w);
}

// The steps other tasks set, under the kit's lock.
void set_step_locked(std::uint8_t kind, std::uint8_t step)
{
    GUI_ScopedLock lock;
    set_step(kind, step);
}

// Draws from back to front: desktop picture or plain white, the compact panel, the header band,
// then the elements, so the heading text lands on the band.
void paint(WM_HWIN window)
{
    if (const GUI_BITMAP* bg = UI_DesktopBackground(); bg != nullptr) {
        GUI_DrawBitmap(bg, 0, 0);
    } else {
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
    }
    if (g_arrangement == Arrangement::Compact) {
        // The compact arrangement's own background: a panel for the long
        // instructions beside the warning picture (a plain one should the
        // picture not unpack).
        if (!g_compact_ready && picSyserrCompactPanel.XSize * picSyserrCompactPanel.YSize * 2u <= g_compact_pixels.size())
            g_compact_ready = GUI_LZF_Decode(&picSyserrCompactPanel, g_compact_pixels, &g_compact_panel) != 0;
        // After a failed unpacking the flag stays false, so the plain panel is drawn and the next
        // paint tries again.
        if (g_compact_ready) {
            GUI_DrawBitmap(&g_compact_panel, kCompactPanelX, kCompactPanelY);
        } else {
            GUI_SetColor(kCompactPanel);
            // The corners match the picture buffer's size: 180 + 480 = 660 and 72 + 338 = 410.
            GUI_FillRoundedRect(kCompactPanelX, kCompactPanelY, 660, 410, 8);
        }
    }
    GUI_SetColor(kHeaderBand);
    GUI_FillRect(kHeaderRect.x0, kHeaderRect.y0, kHeaderRect.x1, kHeaderRect.y1);
    UI_DrawLayout(window, &g_layout, g_runtime.data());
}

void window_cb(WM_MESSAGE* msg)
{
    switch (msg->MsgId) {
    case WM_CREATE:
        g_open.store(1);
        if (!gLaneConf_SplitVat()) g_hidden[E_POWER_RIGHT] = UI_HIDDEN;
        return;
    case WM_DELETE:
        g_open.store(0);
        UI_DeleteLayout(msg->hWin, &g_layout, g_runtime.data());
        return;
    case WM_PAINT:
        paint(msg->hWin);
        return;
    case WM_NOTIFY_PARENT:
        // Only press and release reach the layout; other child notifications are dropped here.
        if (msg->Data.v == WM_NOTIFICATION_CLICKED || msg->Data.v == WM_NOTIFICATION_RELEASED)
            UI_LayoutTouch(msg, &g_layout, g_runtime.data());
        return;
    default:
        WM_DefaultProc(msg);
        return;
    }
}

// An undivided vat uses view 0 alone, and its state comes from the right-hand parameter.
void restore_vat_views()
{
    const auto left = NVM_paramGetValue(VAT_VIEW_STATE_LEFT);
    const auto right = NVM_paramGetValue(VAT_VIEW_STATE_RIGHT);
    if (gLaneConf_SplitVat()) {
        gCookVATSpecific_SetVATState(0, left);
        gCookVATSpecific_SetVATState(1, right);
    } else {
        gCookVATSpecific_SetVATState(0, right);
    }
}

// Taking the handle with an exchange makes a second call harmless and hides the window from
// readers before it is destroyed. The buttons go first, while their parent still exists. The vat
// views are not restored here, since open() also uses this to replace one pop-up with another.
void close_window()
{
    const WM_HWIN w = g_window.exchange(0);
    if (w == 0) return;
    UI_DeleteLayout(w, &g_layout, g_runtime.data());
    WM_DeleteWindow(w);
    g_open.store(0);
}

void open(std::uint8_t kind, std::uint8_t step)
{
    close_window();
    const WM_HWIN w = WM_CreateWindow(0, 0, 800, 480, WM_CF_SHOW, window_cb, 0);
    // Stored before set_step, which takes the window from g_window to delete buttons and
    // invalidate.
    g_window.store(w);
    set_step(kind, step);
    redraw();
}

// Normally the supervisor's glue gets the key press and this handler leaves the window open. When
// the air parameter is 1, the pop-up closes here, each vat object that exists is turned off and
// the alert is silenced.
void on_ack(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    if (NVM_paramGetValue(kAirNotDetected) != 1) {
        GUI_App_SystemErrorPopup_OkPressed();
        return;
    }
    gSystemErrorPopup_Close();
    for (std::uint8_t vat : {VAT_ID_LEFT, VAT_ID_RIGHT})
        if (Vat* v = VAT_getAO(vat); v != nullptr) VAT_turnOff(v);
    // Undoes what gSystemErrorPopup_ShowVatError started; with the flag back at 0 the next vat
    // fault can sound again.
    if (NVM_paramGetValue(VAT_ALERT_SOUNDING) == 1) {
        NVM_paramSetValue(VAT_ALERT_SOUNDING, 0);
        Stop_Tune(kTuneVatAlert);
    }
}

// Repaints the pop-up and the screen beneath it, as both show text in the chosen language.
void on_language(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    UI_ToggleLanguage();
    redraw();
}

// Closes first, which also restores the vat views, and then asks the router for the vat id setup
// screen.
void on_select_vat_id(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    gSystemErrorPopup_Close();
    UiEvent e{UI_EVT_SWITCH, 0, SCREEN_VAT_ID_SETUP, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

bool upgrade_busy() { return GUI_App_SwUpgrade_IsBusy() != 0; }

}  // namespace

void gSystemErrorPopup_Show(std::uint8_t kind)
{
    GUI_ScopedLock lock;
    // The request is dropped, not queued, and a pop-up already open stays as it is because open()
    // is never reached.
    if (upgrade_busy()) return;
    UIC_TRACE("system error popup %u", kind);
    open(kind, SYSERR_STEP_ERROR);
}

void gSystemErrorPopup_ShowServiceRequired(std::uint8_t kind)
{
    GUI_ScopedLock lock;
    if (upgrade_busy()) return;
    UIC_TRACE("system error popup %u step 1", kind);
    open(kind, SYSERR_STEP_SERVICE_REQUIRED);
}

void gSystemErrorPopup_ShowVatError(std::uint8_t kind)
{
    GUI_ScopedLock lock;
    if (upgrade_busy()) return;
    // Only an open duplicate-id pop-up keeps it out: the energy-type fault is
    // a gas-safety fault and must show once that pop-up has gone.
    if (g_open.load() != 0 && g_kind.load() == SYSERR_KIND_DUPLICATE_ID) return;
    // The parameter remembers that the tune is playing, so repeated faults do not start it again.
    // gSystemErrorPopup_Close leaves both alone; the acknowledge handler clears them.
    if (NVM_paramGetValue(VAT_ALERT_SOUNDING) == 0) {
        NVM_paramSetValue(VAT_ALERT_SOUNDING, 1);
        Play_Tune(kTuneVatAlert);
    }
    UIC_TRACE("system error popup, vat kind %u", kind);
    open(kind, SYSERR_STEP_VAT_FAULT);
}

void gSystemErrorPopup_SetStep0(std::uint8_t kind) { set_step_locked(kind, SYSERR_STEP_ERROR); }
void gSystemErrorPopup_SetStep1(std::uint8_t kind) { set_step_locked(kind, SYSERR_STEP_SERVICE_REQUIRED); }
void gSystemErrorPopup_SetStep2(std::uint8_t kind) { set_step_locked(kind, SYSERR_STEP_FIXED); }
void gSystemErrorPopup_SetStep3(std::uint8_t kind) { set_step_locked(kind, SYSERR_STEP_HIDDEN); }

// Without a window it returns early, so a needless call does not overwrite the vat views' states.
// Kind, step and a running duplicate-id wait survive the closing.
void gSystemErrorPopup_Close()
{
    GUI_ScopedLock lock;
    if (g_window.load() == 0) return;
    UIC_TRACE("system error popup closed");
    close_window();
    restore_vat_views();
    if (const WM_HWIN s = UI_GetScreenWindow(); s != 0) WM_InvalidateWindow(s);
}

std::uint8_t gSystemErrorPopup_IsOpen() { return g_open.load(); }

// Kind and step are separate atomics, with kind written first. A reader without the lock can
// briefly see a new kind with the old step.
std::uint8_t gSystemErrorPopup_GetKind() { return g_kind.load(); }

std::uint8_t gSystemErrorPopup_GetStep() { return g_step.load(); }

WM_HWIN gSystemErrorPopup_GetWindow() { return g_window.load(); }

WM_HWIN gSystemErrorPopup_GetElementWidget(std::uint32_t element)
{
    GUI_ScopedLock lock;
    // The range test comes first and guards both array reads; texts and pictures yield 0 through
    // their nullptr record.
    return element < E_COUNT && g_runtime[element] != nullptr ? g_records[element].widget : 0;
}

std::uint8_t gSystemErrorPopup_IsElementHidden(std::uint32_t element)
{
    GUI_ScopedLock lock;
    // An index of 14 or more gives 0, so the wait flag stored behind the elements is not exposed.
    return element < E_COUNT && g_hidden[element] == UI_HIDDEN ? 1 : 0;
}

// Closes without restoring the vat views. Arrangement and text ids keep their last values until
// the next set_step replaces them.
void gSystemErrorPopup_Reset()
{
    GUI_ScopedLock lock;
    close_window();
    if (g_timer > 0) TIMER_Delete(g_timer);
    g_timer = 0;
    g_kind.store(0);
    g_step.store(0);
    g_hidden.fill(UI_SHOWN);
    // Has to follow the fill, which also overwrites the wait flag; otherwise the button would
    // appear without its 3 s wait.
    g_hidden[F_SELECT_VAT_ID_WAITS] = UI_HIDDEN;
}
