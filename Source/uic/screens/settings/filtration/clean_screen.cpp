// CLEAN (91), CLEANING DISPOSAL TYPE (92) and CLEAN SCREEN (120).

#include "screens/settings/filtration/clean_screen.h"

#include "can/can_send.h"
#include "control/clock/clock_timers.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "screens/settings/widgets/button_pair.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace {

constexpr std::uint8_t kNone = 0;
constexpr int kSquare = 192;
constexpr int kLeftX = 160;
constexpr int kRightX = 448;
constexpr int kSquareY = 110;

// ---- CLEAN and CLEANING DISPOSAL TYPE: two square buttons that store a value ----

struct TwoChoice {
    ParamId param;
    std::uint8_t setting;
    int (*send)();
    std::uint32_t popup;
    std::array<UiButtonDesc, 2> desc;
    std::array<UiElementState, 2> states;
    // elements points into desc, runtime into states and layout into both of those arrays, within
    // the same object, so a linked TwoChoice must stay where it is.
    std::array<UiElement, 2> elements;
    std::array<void*, 2> runtime;
    UiScreenLayout layout;
    // Widget id of the button last marked through mark(); kNone until then, even while UNIT is
    // shown green by default.
    int marked;
};

void chosen(std::uint32_t value, std::uintptr_t widget, std::uint32_t);

// Fills in the values and button faces but no internal pointers: the object is returned by value,
// so addresses taken here could be those of a local. link() sets them once the global exists.
TwoChoice make(ScreenId screen, ParamId param, std::uint8_t setting, int (*send)(), std::uint32_t popup,
               std::array<std::uint16_t, 2> texts, std::array<int, 2> ids, std::array<std::uint32_t, 2> values)
{
    TwoChoice c{param, setting, send, popup, {}, {}, {}, {}, {}, kNone};
    for (std::size_t i = 0; i < 2; ++i) {
        c.desc[i] = gSetting_ChoiceButton(texts[i], kSquare, kSquare, &GUI_Font32);
        // The button's value goes into the target slot, where load() compares it with the stored
        // parameter.
        c.states[i] = UiElementState{0, chosen, screen, values[i], 0, static_cast<std::uint32_t>(ids[i])};
    }
    return c;
}

// The left button comes first in all three lists: COLD SOAK stores 1, BOIL OUT stores 0.
TwoChoice g_clean = make(SCREEN_CLEAN, CLEAN_TYPE, 94, CAN_Send_System_Settings_Cmd, 35, {1148, 1149},
                         {CLEAN_COLD_SOAK_ID, CLEAN_BOIL_OUT_ID}, {1, 0});
TwoChoice g_disposal = make(SCREEN_CLEANING_DISPOSAL_TYPE, CLEANING_DISPOSAL_TYPE, 95,
                            CAN_Send_FilterTimePart2Param_Cmd, 75, {1260, 1261}, {DISPOSAL_HOSE_ID, DISPOSAL_UNIT_ID},
                            {1, 0});

// Wires the arrays together at their final address. It must have run before the layout is handed
// to the screen code, which clean() and disposal() see to.
void link(TwoChoice& c, ScreenId screen)
{
    c.elements = {{{UI_ELEM_BUTTON, kLeftX, kSquareY, &c.desc[0]}, {UI_ELEM_BUTTON, kRightX, kSquareY, &c.desc[1]}}};
    c.runtime = {&c.states[0], &c.states[1]};
    c.layout = UiScreenLayout{screen, 2, c.elements.data(), c.runtime.data(), nullptr};
}

// Links on first use; a null layout.elements is the sign that it has not happened yet, so the
// pointers are set once.
TwoChoice& clean() { return g_clean.layout.elements != nullptr ? g_clean : (link(g_clean, SCREEN_CLEAN), g_clean); }
TwoChoice& disposal()
{
    if (g_disposal.layout.elements == nullptr) {
        link(g_disposal, SCREEN_CLEANING_DISPOSAL_TYPE);
        // Nothing chosen since start-up shows UNIT green.
        gSetting_MarkChoice(g_disposal.desc[1], true);
    }
    return g_disposal;
}

void mark(TwoChoice& c, int id)
{
    c.marked = id;
    for (std::size_t i = 0; i < 2; ++i) gSetting_MarkChoice(c.desc[i], static_cast<int>(c.states[i].id) == id);
}

// Marks the button of the stored value; false when the value is neither.
bool load(TwoChoice& c)
{
    const std::uint32_t v = NVM_paramGetValue(c.param);
    for (const UiElementState& s : c.states) {
        // With CLEAN_TYPE 0 the first button (1) does not match and the second does, so BOIL OUT,
        // id 2895, is marked.
        if (s.target == v) {
            mark(c, static_cast<int>(s.id));
            return true;
        }
    }
    return false;
}

// The release stores the button's value and returns to the list, where the popup shows.
void chosen(std::uint32_t value, std::uintptr_t widget, std::uint32_t)
{
    // Both screens share this callback, so the current screen tells which pair was touched; it has
    // to be read before the switch below changes it.
    TwoChoice& c = UI_GetCurrentScreen() == SCREEN_CLEAN ? clean() : disposal();
    const int id = WM_GetId(static_cast<WM_HWIN>(widget));
    mark(c, id);
    gSetting_Store8(c.param, value, c.setting);
    c.send();
    UI_SwitchScreen(SCREEN_FILTRATION_SETTINGS);
    UI_ShowPopup(SCREEN_FILTRATION_SETTINGS, c.popup);
}

// ---- CLEAN SCREEN ----

constexpr std::uint16_t kTextCrewMode = 81;
constexpr std::uint16_t kTextCleanNow = 1141;
constexpr std::uint16_t kTextDisabled = 1142;
constexpr std::uint8_t kTenSeconds = 10;

// Starts as neither arrangement; draw_prompt tests for CLEANING alone, so that state is drawn like
// the prompt.
std::atomic<std::uint8_t> g_mode{CLEAN_SCREEN_OTHER};
// One shared buffer: the next call of gCleanScreen_CountdownText overwrites the text returned
// before.
std::array<char, 8> g_countdown{};

void yes(std::uint32_t, std::uintptr_t, std::uint32_t);
void no(std::uint32_t, std::uintptr_t, std::uint32_t);
ButtonPair g_prompt{SCREEN_CLEAN_SCREEN,
                    {{{0, yes, SCREEN_CLEAN_SCREEN, SCREEN_CLEAN_SCREEN, 0, CLEAN_SCREEN_YES_ID},
                      {0, no, SCREEN_CLEAN_SCREEN, SCREEN_HOME, 0, CLEAN_SCREEN_NO_ID}}},
                    {{{160, 220}, {440, 220}}},
                    {gSetting_ChoiceButton(606, 200, 100, &GUI_Font32), gSetting_ChoiceButton(389, 200, 100, &GUI_Font32)}};

void draw_prompt(WM_HWIN)
{
    const bool cleaning = g_mode.load() == CLEAN_SCREEN_CLEANING;
    g_prompt.hidden = {cleaning ? 1u : 0u, cleaning ? 1u : 0u};
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetFont(&GUI_Font32);
    const GUI_RECT text{50, 100, 750, 160};
    GUI_DispStringInRect(UI_GetText(cleaning ? kTextDisabled : kTextCleanNow), &text, GUI_TA_CENTER);
    if (!cleaning) return;
    GUI_DrawRect(300, 200, 500, 290);
    GUI_SetFont(&GUI_Font40);
    const GUI_RECT count{300, 200, 500, 290};
    GUI_DispStringInRect(gCleanScreen_CountdownText(), &count, GUI_TA_CENTER);
}

void yes(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    g_mode.store(CLEAN_SCREEN_CLEANING);
    // Entered again, the screen builds only the cleaning arrangement.
    UI_SwitchScreen(SCREEN_CLEAN_SCREEN);
}

void no(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    ResetCleanScreenParams();
    setFilterstatus(0);
    UI_SwitchScreen(SCREEN_HOME);
}

// The prompt starts no inactivity timer: it is the clock object that leaves it.
int clean_screen_event(const UiEvent* event)
{
    static const SettingScreen screen{kTextCrewMode, &g_prompt.layout, nullptr, draw_prompt};
    if (event == nullptr) return -1;
    const int r = gSetting_ScreenEvent(screen, event);
    // Placed after the shared handler so that a timer started there on entry is stopped again.
    if (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA) gCommon_StopInactivityTimer();
    return r;
}

}  // namespace

void gCleanType_LoadSelection() { load(clean()); }

void gCleaningDisposalTypeSelect_Init()
{
    // A value that is neither 0 nor 1 leaves a trace here; the CLEAN screen passes over it
    // silently.
    if (!load(disposal()))
        UIC_TRACE("%s Invalid disposalType %u", __func__, static_cast<unsigned>(NVM_paramGetValue(CLEANING_DISPOSAL_TYPE)));
}

int gCleanType_Marked() { return clean().marked; }
int gCleaningDisposalType_Marked() { return disposal().marked; }

int gEvCleanHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{50, &clean().layout};
    // Both choices mark the stored value whatever the road in.
    if (UI_IsFreshEntry(event)) gCleanType_LoadSelection();
    // Runs after the marks are loaded, so the buttons are created with their current faces.
    return gSetting_ScreenEvent(screen, event);
}

int gEvCleaningDisposalTypeHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{1259, &disposal().layout};
    if (UI_IsFreshEntry(event)) gCleaningDisposalTypeSelect_Init();
    return gSetting_ScreenEvent(screen, event);
}

int gEvCleanScreenHandler(std::size_t, const UiEvent* event) { return clean_screen_event(event); }

void gCleanScreen_ShowCleanNowPrompt() { g_mode.store(CLEAN_SCREEN_PROMPT); }

std::uint8_t gCleanScreen_GetMode() { return g_mode.load(); }

const char* gCleanScreen_CountdownText()
{
    const unsigned left = RTC_cleanScreenCountdownGet();
    // The format does not pad, so values below ten get their zero here: 7 gives 00:07.
    if (left < kTenSeconds) {
        std::snprintf(g_countdown.data(), g_countdown.size(), "00:0%u", left);
    } else {
        // Two separate digits: 30 gives 00:30. Higher places are dropped, so 125 would show 00:25
        // and the text stays within the eight characters.
        std::snprintf(g_countdown.data(), g_countdown.size(), "00:%u%u", left / 10 % 10, left % 10);
    }
    return g_countdown.data();
}

void gCleanScreen_Reset()
{
    g_mode.store(CLEAN_SCREEN_OTHER);
    for (TwoChoice* c : {&clean(), &disposal()}) {
        c->marked = kNone;
        for (std::size_t i = 0; i < 2; ++i) {
            // The old widget handles are dropped; the links between the arrays stay, so no second
            // link() is needed.
            c->states[i].widget = 0;
            gSetting_MarkChoice(c->desc[i], false);
        }
    }
    // disposal() turns UNIT green just when it links, so the start-up look has to be restored here
    // after the loop has cleared it.
    gSetting_MarkChoice(disposal().desc[1], true);
    for (UiElementState& s : g_prompt.record) s.widget = 0;
}
