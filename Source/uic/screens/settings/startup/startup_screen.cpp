/*
 * Shows the identity and version lines at power-up with a spinner and three beeps, then lets the
 * waiting tasks go on. gStartup_StartRefreshTimer builds the lines, draws them once and starts a
 * periodic timer. gStartup_Tick does the rest from that timer and, when the countdown reaches 0,
 * deletes it and sets the event flags of the start-up and audio tasks. gStartup_ShowInitError
 * draws a different picture for a failed start. The state is kept in g_screen, and drawing happens
 * under the GUI lock.
 */
#include "screens/settings/startup/startup_screen.h"

#include "audiotask.h"
#include "gui/fonts.h"
#include "gui/gui.h"
#include "gui/wm.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "platform/audio_output.h"
#include "platform/soft_timer.h"
#include "platform/tasks.h"
#include "platform/trace.h"
#include "process_init.h"
#include "screens/settings/settings_images.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Text ids.
constexpr std::uint16_t kTextFamily = 352;
constexpr std::uint16_t kTextVat = 531;
constexpr std::uint16_t kTextFull = 249;
constexpr std::uint16_t kTextEnergy = 526;
constexpr std::uint16_t kTextElectric = 169;
constexpr std::uint16_t kTextGas = 250;
constexpr std::uint16_t kTextBoardId = 525;
constexpr std::uint16_t kTextUix = 1200;
constexpr std::uint16_t kTextSib = 503;
constexpr std::uint16_t kTextVib = 532;
constexpr std::uint16_t kTextFib = 527;
constexpr std::uint16_t kTextIob = 1238;
constexpr std::uint16_t kTextInitiating = 287;
constexpr std::uint16_t kTextVatIdMissing = 1104;

// Layout (screen coordinates, colours 0xBBGGRR).
constexpr GUI_COLOR kBarColour = 0x734218;
constexpr GUI_RECT kBar{0, 29, 799, 67};
constexpr int kLogoX = 250;
constexpr int kLogoY = 70;
constexpr int kInitiatingX = 305;
constexpr int kInitiatingY = 368;
constexpr int kLineX = 25;
constexpr int kLine1Y = 100;
constexpr int kLine2Y = 125;
constexpr int kLine3Y = 150;
constexpr int kLineStep = 25;
constexpr int kSpinnerX = 410;
constexpr int kSpinnerY = 256;
constexpr int kErrorBitmapX = 300;
constexpr int kErrorBitmapY = 75;
constexpr int kErrorTextY = 320;
constexpr GUI_RECT kVatIdArea{0, 270, 800, 380};
// The language whose long texts need the smaller font.
constexpr std::uint32_t kLanguageSmallFont = 5;

// The error lines by start-up error code 1..4: text and x.
struct ErrorLine {
    std::uint16_t text;
    int x;
};
// Indexed by code - 1: code 2 shows text 663 at x 170.
constexpr std::array<ErrorLine, 4> kErrorLines{{{662, 250}, {663, 170}, {664, 230}, {665, 180}}};

// The beeps: screen tick and frequency code.
struct Beep {
    int tick;
    std::uint16_t code;
};
constexpr std::array<Beep, 3> kBeeps{{{10, 600}, {20, 800}, {30, 1000}}};

constexpr int kProgressWrap = 100;
constexpr std::uint16_t kBuildMask = 0x3FF;
constexpr std::array<std::uint32_t, 5> kKeptLaneAssignments{0, 1, 2, 3, 8};
constexpr std::uint32_t kLaneAssignmentFallback = 1;
constexpr std::uint8_t kVatLibNameField = 1;
// Upper limit for the vat library name, which therefore need not be terminated within these 17
// characters.
constexpr std::size_t kVatLibNameLength = 17;

struct StartupScreen {
    std::array<StartupInfoLine, STARTUP_INFO_LINES> lines{};
    int countdown = STARTUP_COUNTDOWN;
    int ticks = 0;
    int progress = 0;
    // 0 stands for no timer.
    int timer = 0;
};
StartupScreen g_screen;

// The picture's decoding space.
std::array<std::uint8_t, 300 * 100 * 2> g_logo_work{};

std::uint16_t param16(ParamId id) { return static_cast<std::uint16_t>(NVM_paramGetValue(id)); }

// Formats into the line's fixed buffer; a text that is too long is cut and still terminated. The
// caption is kept as a pointer, so its text must stay valid until the line is drawn.
void set_value(StartupInfoLine& line, const char* caption, const char* fmt, auto... args)
{
    line.caption = caption;
    std::snprintf(line.value.data(), line.value.size(), fmt, args...);
}

// A board's version as the screen shows it: major and minor 8 bits, the
// build its low 10 bits.
void set_board_version(StartupInfoLine& line, std::uint16_t caption, ParamId base)
{
    // The three parts are read from base, base + 1 and base + 2, so their ids must be consecutive.
    // A build of 0x0405 is masked to 5 and shown as 005.
    set_value(line, UI_GetText(caption), " v%.2d.%.2d.%.3d", param16(base) & 0xFF,
              param16(static_cast<ParamId>(base + 1)) & 0xFF, param16(static_cast<ParamId>(base + 2)) & kBuildMask);
}

// Replaces stored values outside the accepted set before anything is shown. The fryer type goes
// first because the lane check reads it again.
void correct_stored_settings()
{
    if (NVM_paramGetValue(FRYER_TYPE) > FRYER_TYPE_KT20)
        NVM_paramSetValue(FRYER_TYPE, FRYER_TYPE_KT10);
    if (NVM_paramGetValue(FRYER_TYPE) <= FRYER_TYPE_KT20) {
        const std::uint32_t lanes = NVM_paramGetValue(LANE_ASSIGNMENT);
        // 0 to 3 and 8 are kept; a stored 5, for example, becomes 1. An accepted value is not
        // written again.
        if (std::find(kKeptLaneAssignments.begin(), kKeptLaneAssignments.end(), lanes) == kKeptLaneAssignments.end())
            NVM_paramSetValue(LANE_ASSIGNMENT, kLaneAssignmentFallback);
    }
}

void draw_header()
{
    GUI_DrawBitmap(&bmStartupHeader, 0, 0);
    // Filled after the bitmap, so the bar lies on top where the two overlap.
    GUI_SetColor(kBarColour);
    GUI_FillRectEx(&kBar);
}

// The selected window and the text mode are shared GUI state, so each drawing function sets them
// again. Callers hold the GUI lock.
void select_screen()
{
    WM_SelectWindow(WM_HBKWIN);
    GUI_SetTextMode(GUI_TM_TRANS);
}

}  // namespace

void gStartup_BuildInfo()
{
    // Has to run before the lines are filled, because it may change the stored parameters.
    correct_stored_settings();
    auto& l = g_screen.lines;
    set_value(l[0], nullptr, "%s", UI_GetText(kTextFamily));
    const char* name = nullptr;
    NVM_vatLibFieldGet(kVatLibNameField, gAR_Base_GetVATTuningId(), &name);
    // A missing name gives precision 0 and an empty string, which leaves the line blank instead of
    // printing a null pointer.
    set_value(l[1], nullptr, "%.*s", static_cast<int>(name != nullptr ? strnlen(name, kVatLibNameLength) : 0),
              name != nullptr ? name : "");
    set_value(l[2], UI_GetText(kTextVat), " %s", UI_GetText(kTextFull));
    set_value(l[3], UI_GetText(kTextEnergy), " %s",
              UI_GetText(NVM_paramGetValue(ENERGY_TYPE) != 0 ? kTextElectric : kTextGas));
    // Node ids are stored from 0 and shown from 1: node 0 appears as board 1.
    set_value(l[4], UI_GetText(kTextBoardId), " %d", static_cast<int>(NVM_paramGetValue(UI_NODE_ID)) + 1);
    // This board's own version is printed as stored, without the masks used for the other boards.
    set_value(l[5], UI_GetText(kTextUix), " v%.2d.%.2d.%.3d", param16(UI_SW_VERSION_MAJOR),
              param16(UI_SW_VERSION_MINOR), param16(UI_SW_VERSION_BUILD));
    set_board_version(l[6], kTextSib, SIB_VERSION_BASE);
    set_board_version(l[7], kTextVib, VIB_VERSION_BASE);
    set_board_version(l[8], kTextFib, FIB_VERSION_BASE);
    set_board_version(l[9], kTextIob, IOB_VERSION_BASE);
}

void gStartup_DrawScreen()
{
    GUI_ScopedLock lock;
    select_screen();
    draw_header();
    GUI_LZF_DrawPicture(&picStartupLogo, g_logo_work, kLogoX, kLogoY);
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font24);
    GUI_DispStringAt(UI_GetText(kTextInitiating), kInitiatingX, kInitiatingY);
    GUI_SetFont(&GUI_Font20);
    for (std::size_t i = 0; i < g_screen.lines.size(); ++i) {
        // The first two lines have fixed heights; from the third on they are 25 apart. Index 9
        // lands at 150 + 7 * 25 = 325, above the text at 368.
        const int y = i == 0 ? kLine1Y : i == 1 ? kLine2Y : kLine3Y + static_cast<int>(i - 2) * kLineStep;
        const StartupInfoLine& line = g_screen.lines[i];
        GUI_GotoXY(kLineX, y);
        if (line.caption != nullptr)
            GUI_DispString(line.caption);
        // Continues at the cursor where the caption ended, which is why the formats of captioned
        // lines begin with a blank.
        GUI_DispString(line.value.data());
    }
}

void gStartup_StartRefreshTimer()
{
    gStartup_BuildInfo();
    gStartup_DrawScreen();
    {
        GUI_ScopedLock lock;
        UI_SpinnerReset();
    }
    // The state is set before the timer starts, so the first tick finds fresh counters.
    g_screen.countdown = STARTUP_COUNTDOWN;
    g_screen.ticks = 0;
    g_screen.progress = 0;
    // A periodic timer fires every reload + 1 ticks.
    g_screen.timer = TIMER_Create(TIMER_TYPE_PERIODIC, STARTUP_TICK_PERIOD_TICKS - 1, gStartup_Tick);
    // A negative result means no timer could be had; it is replaced by 0, the mark for none, and
    // there is nothing to start.
    if (g_screen.timer < 0) {
        UIC_TRACE("no soft timer for the start-up screen");
        g_screen.timer = 0;
        return;
    }
    TIMER_Start(g_screen.timer, TIMER_MODE_RELOAD, 0);
}

// Runs once per timer period. While the countdown is 1 or more it animates and beeps; at 0 it
// finishes. The decrement at the end then makes it negative, so a late tick does neither and the
// flags are not set twice.
void gStartup_Tick()
{
    if (g_screen.countdown >= 1) {
        {
            GUI_ScopedLock lock;
            select_screen();
            UI_SpinnerDraw(kSpinnerX, kSpinnerY, g_screen.progress);
            ++g_screen.progress;
            // Progress runs from 0 to 99; on reaching 100 it returns to 0 and the spinner is reset
            // for a new round.
            if (g_screen.progress >= kProgressWrap) {
                g_screen.progress %= kProgressWrap;
                UI_SpinnerReset();
            }
        }
        ++g_screen.ticks;
        // ticks was raised just before, so the first call counts as 1. Testing for equality sounds
        // each beep once, at ticks 10, 20 and 30.
        for (const Beep& b : kBeeps)
            if (g_screen.ticks == b.tick)
                play_audio_tone_if_unmuted(b.code, STARTUP_BEEP_MS);
        if (g_screen.ticks == STARTUP_TONE_STOP_TICK)
            stop_audio_tone();
    } else if (g_screen.countdown == 0) {
        // Silences a beep that may still sound before the audio task is released.
        stop_audio_tone();
        TIMER_Delete(g_screen.timer);
        // Cleared after the delete, so gStartup_Reset does not delete the same timer again.
        g_screen.timer = 0;
        // Signals the start-up task first, then the audio task, through the ids held in tasks().
        os_evt_set(STARTUP_CONTINUE_FLAG, tasks().startup.load());
        os_evt_set(AUDIO_TASK_START_FLAG, tasks().audio.load());
        g_screen.ticks = 0;
    }
    --g_screen.countdown;
}

void gStartup_ShowInitError()
{
    GUI_ScopedLock lock;
    select_screen();
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    draw_header();
    GUI_DrawBitmap(&bmStartupError, kErrorBitmapX, kErrorBitmapY);
    GUI_SetColor(GUI_BLACK);
    // Codes 1 to 4 pick a line of kErrorLines. The missing vat id is shown only with code 0 and
    // its flag at 1, so a start-up error takes precedence. Any other code leaves the picture
    // without text.
    const std::uint8_t code = get_startup_error_code();
    if (code >= 1 && code <= kErrorLines.size()) {
        const ErrorLine& line = kErrorLines[code - 1];
        GUI_SetFont(&GUI_Font32);
        GUI_DispStringAt(UI_GetText(line.text), line.x, kErrorTextY);
    } else if (code == 0 && get_vat_id_error_flag() == 1) {
        GUI_SetFont(NVM_paramGetValue(CURRENT_LANGUAGE) == kLanguageSmallFont ? &GUI_Font24 : &GUI_Font30);
        GUI_DispStringInRect(UI_GetText(kTextVatIdMissing), &kVatIdArea, GUI_TA_CENTER);
    }
}

const std::array<StartupInfoLine, STARTUP_INFO_LINES>& gStartup_InfoLines() { return g_screen.lines; }

int gStartup_TimerSlot() { return g_screen.timer; }

void gStartup_Reset()
{
    // The timer is deleted before the state is overwritten; otherwise its number would be lost and
    // it would keep calling gStartup_Tick.
    if (g_screen.timer > 0)
        TIMER_Delete(g_screen.timer);
    g_screen = StartupScreen{};
}
