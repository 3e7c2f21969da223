// The small always-on-top status windows: the top-off alert, the auto-top-off
// icon, the oil-quality button, the sampling icon and a vat's request icon.

#include "control/clock/clock_ao.h"
#include "control/vat/vat_manager.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/rtc.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/information/oqs_badge.h"
#include "screens/settings/information/tpm_stats.h"
#include "ui/desktop.h"
#include "ui/gui_app.h"
#include "ui/header_bar.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>
#include <cstdio>

namespace {

constexpr std::uint16_t kTextTopOff = 634;
// GUI_COLOR holds its bytes in blue, green, red order, so 0x0000FF is full red and 0x00FFFF is
// yellow.
constexpr GUI_COLOR kBlueGrey = 0x734218;
constexpr GUI_COLOR kOqsGreen = 0x008000;
constexpr GUI_COLOR kOqsYellow = 0x00FFFF;
constexpr GUI_COLOR kOqsRed = 0x0000FF;
// Marks the cached switch in g_status as not yet read; oqs_paint then replaces it with the
// OQS_ENABLE parameter.
constexpr std::uint32_t kOqsEnableReload = 4;
constexpr std::uint32_t kOqsEnableOff = 2;
// This is 21 hours: a reading taken at 18:00 falls due at 15:00 the next day.
constexpr std::int32_t kOqsDueSeconds = 75600;
// Readings are kept in tenths, while the discard limits are stored as whole numbers and multiplied
// by this before the two are compared.
constexpr std::int32_t kTenths = 10;

struct WindowSpec {
    int x;
    int y;
    int width;
    int height;
};
constexpr WindowSpec kTopOff{690, 415, 105, 55};
constexpr WindowSpec kAto{732, 0, 35, 27};
constexpr WindowSpec kOqs{625, 415, 50, 50};
constexpr int kSamplingY = 190;
constexpr int kSamplingWidth = 105;
constexpr int kSamplingHeight = 55;
constexpr std::array<int, 2> kSamplingSplitX = {150, 550};
constexpr int kSamplingFullX = 350;
constexpr std::array<WindowSpec, 2> kRequestSplit = {{{40, 115, 50, 50}, {410, 115, 50, 50}}};
constexpr WindowSpec kRequestFull{100, 175, 100, 100};

// State shared by the callbacks and the functions below. A handle of 0 means that the window does
// not exist. The phase fields flip between 0 and 1 on paints and carry the blinking.
struct StatusWindows {
    WM_HWIN top_off = 0;
    WM_HWIN ato = 0;
    WM_HWIN oqs = 0;
    WM_HWIN sampling = 0;
    WM_HWIN request = 0;
    // Has meaning only while request is not 0; UI_VatPopupDelete compares it with the vat it is
    // given.
    std::uint32_t request_vat = 0;
    std::uint8_t top_off_phase = 0;
    std::uint8_t sampling_phase = 0;
    std::uint8_t request_phase = 0;
    std::uint8_t blink_phase = 0;
    std::uint32_t oqs_enable = kOqsEnableReload;
};
StatusWindows g_status;
// Set by the clock object and the filtration's bookkeeping, read by the GUI task.
std::atomic<std::uint8_t> g_badge_visible{0};
// Stops UI_CheckOqsReadingDue from opening the button again until UI_SetOqsShownToday or
// UI_StatusWindowsReset puts it back to 0.
std::atomic<std::uint8_t> g_shown_today{0};
// Set by the oil-life decision from the CAN receive thread and the clock object.
std::atomic<std::uint8_t> g_cloud_blink{0};

WM_HWIN create_on_top(const WindowSpec& s, WM_CALLBACK* cb)
{
    return WM_CreateWindow(s.x, s.y, s.width, s.height, WM_CF_SHOW | WM_CF_STAYONTOP, cb, 0);
}

// Takes the handle by reference and zeroes it, so a second hide does nothing and the next show
// creates a new window.
void delete_window(WM_HWIN& w)
{
    if (w != 0) WM_DeleteWindow(w);
    w = 0;
}

void top_off_cb(WM_MESSAGE* msg)
{
    if (msg->MsgId != WM_PAINT) {
        WM_DefaultProc(msg);
        return;
    }
    GUI_DrawBitmap(&bmTopoffAlert, 0, 0);
    // The phase flips on each paint, whatever caused it, so the text appears on every other paint
    // over a bitmap that is always drawn.
    g_status.top_off_phase ^= 1;
    if (g_status.top_off_phase == 0) return;
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(GUI_WHITE);
    GUI_SetFont(&GUI_Font16);
    const GUI_RECT r{0, 0, kTopOff.width, kTopOff.height};
    GUI_DispStringInRect(UI_GetText(kTextTopOff), &r, GUI_TA_CENTER);
}

void ato_cb(WM_MESSAGE* msg)
{
    if (msg->MsgId == WM_PAINT) {
        GUI_DrawBitmap(&bmAtoIcon, 0, 0);
    } else {
        WM_DefaultProc(msg);
    }
}

void sampling_cb(WM_MESSAGE* msg)
{
    if (msg->MsgId != WM_PAINT) {
        WM_DefaultProc(msg);
        return;
    }
    g_status.sampling_phase ^= 1;
    GUI_DrawBitmap(g_status.sampling_phase != 0 ? &bmSamplingA : &bmSamplingB, 0, 0);
}

void request_cb(WM_MESSAGE* msg)
{
    if (msg->MsgId != WM_PAINT) {
        WM_DefaultProc(msg);
        return;
    }
    g_status.request_phase ^= 1;
    const GUI_BITMAP& bm = g_status.request_phase != 0 ? bmRequestA : bmRequestB;
    // The scale is in thousandths: 500 halves the bitmap for the 50 by 50 split window, and 1000
    // keeps its full size for the 100 by 100 one.
    const int scale = gLaneConf_IsSplitVat() != 0 ? 500 : 1000;
    GUI_DrawBitmapEx(&bm, 0, 0, 0, 0, scale, scale);
}

// The TPM statistics may be opened from the OQS button.
bool tpm_statistics_allowed()
{
    // Any one of these status values refuses the screen, as does each test that follows; the
    // sensor parameter decides last.
    const std::uint8_t s = Get_Current_Vat_Status(1);
    if (s == 11 || s == 6 || s == 1 || s == 4 || s == 9 || s == 10) return false;
    if (UI_IsVatErrorShown(gLaneConf_IsSplitVat() != 0 ? 1 : 0) != 0) return false;
    if (gCookVATSpecific_Error_GetErrorType(gLaneConf_IsSplitVat() != 0 ? 1 : 0) == 37) return false;
    if (gCommon_IsLowTempPopupActive() != 0) return false;
    if (NVM_paramGetValue(VAT_VIEW_STATE_RIGHT) == ngVAT_CommonState) return false;
    return NVM_paramGetValue(OQS_SENSOR_DAYS) != OQS_SENSOR_DAYS_DISABLED;
}

void oqs_paint()
{
    GUI_DrawBitmap(&bmOqsButton, 0, 0);
    // GUI_RECT includes both corners, so a width of 50 runs from 0 to 49.
    const GUI_RECT square{0, 0, kOqs.width - 1, kOqs.height - 1};
    // With the sensor disabled, black covers the bitmap, and the early return leaves the cached
    // switch and the blink phase untouched.
    if (NVM_paramGetValue(OQS_SENSOR_DAYS) == OQS_SENSOR_DAYS_DISABLED) {
        GUI_SetColor(GUI_BLACK);
        GUI_FillRectEx(&square);
        return;
    }
    if (g_status.oqs_enable == kOqsEnableReload) g_status.oqs_enable = NVM_paramGetValue(OQS_ENABLE);
    // Switching the function off clears the badge flag, but a cloud blink still makes the button
    // flash below.
    if (g_status.oqs_enable == kOqsEnableOff) g_badge_visible.store(0);
    const std::uint32_t state = gOqsBadge_GetLevel();
    std::int32_t reading = static_cast<std::int32_t>(NVM_paramGetValue(OQS_LAST_TPM));
    // A stored limit of 24 becomes 240, so in state 4 a reading of 243 is over it: the square
    // turns red and shows 24.3.
    const std::int32_t now = static_cast<std::int32_t>(NVM_paramGetValue(OQS_DISCARD_NOW)) * kTenths;
    const std::int32_t soon = static_cast<std::int32_t>(NVM_paramGetValue(OQS_DISCARD_SOON)) * kTenths;
    GUI_COLOR fill = UI_OqsColour(state, reading, soon, now);
    GUI_COLOR text = UI_OqsTextColour(state, reading, soon, now);
    // A zero reading in these states shows 1.0 on green.
    if (reading == 0 && (state == 4 || state == 5)) {
        // Ten tenths print as 1.0. The colours are set as well, because a limit stored as 0 would
        // make UI_OqsColour return red for a zero reading.
        reading = kTenths;
        fill = kOqsGreen;
        text = GUI_WHITE;
    }
    // Either flag alone is enough to blink. Only the fill alternates with blue-grey; the number
    // and its colour stay the same.
    if (g_badge_visible.load() != 0 || g_cloud_blink.load() != 0) {
        g_status.blink_phase ^= 1;
        if (g_status.blink_phase != 0) fill = kBlueGrey;
    }
    GUI_SetColor(fill);
    GUI_FillRectEx(&square);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "OQS\n%d.%d", static_cast<int>(reading / kTenths), static_cast<int>(reading % kTenths));
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(text);
    GUI_SetFont(&GUI_Font16);
    GUI_DispStringInRect(buffer, &square, GUI_TA_CENTER);
}

void oqs_cb(WM_MESSAGE* msg)
{
    switch (msg->MsgId) {
    case WM_PAINT:
        oqs_paint();
        return;
    case WM_TOUCH: {
        const auto* s = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        // The window manager sends a null state when the pointer leaves the window, so the button
        // acts only on a release inside it.
        if (s == nullptr || s->Pressed != 0) return;
        // The current screen has to be read before GUI_App_GoToMenuScreen changes it, so that the
        // screen remembered is the one where the button was touched.
        UI_SetVatSelectReturnScreen(static_cast<std::uint32_t>(UI_GetCurrentScreen()));
        UI_SetOqsShortcut(1);
        if (!tpm_statistics_allowed()) return;
        gTpmStats_Prepare();
        GUI_App_GoToMenuScreen(SCREEN_TPM_STATISTICS);
        return;
    }
    default:
        WM_DefaultProc(msg);
        return;
    }
}

}  // namespace

// ---- top-off alert and auto-top-off icon ------------------------------------------------

void UI_TopOffOilEmptyAlertShow()
{
    // The lock covers both the test and the creation; without it two tasks could each see 0 and
    // create a window, and one handle would be lost.
    GUI_ScopedLock lock;
    if (g_status.top_off == 0) g_status.top_off = create_on_top(kTopOff, top_off_cb);
}

void UI_TopOffOilEmptyAlertHide()
{
    GUI_ScopedLock lock;
    delete_window(g_status.top_off);
}

void UI_AtoIconShow()
{
    GUI_ScopedLock lock;
    if (g_status.ato == 0) g_status.ato = create_on_top(kAto, ato_cb);
}

void UI_AtoIconHide()
{
    GUI_ScopedLock lock;
    delete_window(g_status.ato);
}

// Invalidating a window leads to a WM_PAINT, and the paint flips the phase, so the rate of these
// calls sets the blink rate. The request icon is redrawn separately through UI_VatPopupRedraw.
void UI_BlinkStatusWindows()
{
    GUI_ScopedLock lock;
    if (g_status.top_off != 0) WM_InvalidateWindow(g_status.top_off);
    if (g_status.sampling != 0) WM_InvalidateWindow(g_status.sampling);
}

// ---- the oil-quality button ----------------------------------------------------------------

void UI_OqsButtonCreate()
{
    GUI_ScopedLock lock;
    // Unlike the show functions, this replaces an existing button with a new one.
    delete_window(g_status.oqs);
    g_status.oqs = create_on_top(kOqs, oqs_cb);
}

void UI_OqsButtonDelete()
{
    GUI_ScopedLock lock;
    delete_window(g_status.oqs);
}

// Read without the GUI lock; 0 means that there is no button at that moment.
WM_HWIN UI_OqsButtonWindow() { return g_status.oqs; }

// States 1 and 2 have fixed colours, and only 3 and 4 look at the reading. With soon at 200 and
// now at 240, a reading of 199 is green, 200 is yellow and 240 is red. All three values must be in
// tenths.
GUI_COLOR UI_OqsColour(std::uint32_t state, std::int32_t reading, std::int32_t soon, std::int32_t now)
{
    switch (state) {
    case 1:
        return kOqsYellow;
    case 2:
        return kOqsRed;
    case 3:
    case 4:
        // The discard-now test comes first: it matters when discard-now is
        // set below discard-soon.
        if (reading >= now) return kOqsRed;
        if (reading >= soon) return kOqsYellow;
        return kOqsGreen;
    default:
        return kOqsGreen;
    }
}

// Gives black exactly where UI_OqsColour gives yellow, and white on red and green. Change the two
// functions together.
GUI_COLOR UI_OqsTextColour(std::uint32_t state, std::int32_t reading, std::int32_t soon, std::int32_t now)
{
    if (state == 1) return GUI_BLACK;
    if ((state == 3 || state == 4) && reading >= soon && reading < now) return GUI_BLACK;
    return GUI_WHITE;
}

void UI_CheckOqsReadingDue()
{
    if (NVM_paramGetValue(DEMO_MODE) == 1) {
        g_badge_visible.store(0);
        return;
    }
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stored{};
    NVM_paramGet(OQS_READING_TIME, stored.data());
    const RtcTimeDate reading{stored[0], stored[1], stored[2], stored[3], stored[4], stored[5], stored[6]};
    const ClockRecord now = RTC_now();
    const std::int32_t then_s = rtc_seconds_since_2000(reading);
    const std::int32_t now_s = rtc_seconds_since_2000(now);
    // A stored time later than the clock also counts as due; otherwise setting the clock back
    // could hold the reminder off for a long time.
    const bool due = then_s > now_s || now_s - then_s >= kOqsDueSeconds;
    // The clock object and a date set from the panel both ask: one shows it.
    GUI_ScopedLock lock;
    // The test and the setting of the flag happen under one lock, so two callers cannot both open
    // the button. UI_OqsButtonCreate takes the GUI lock again, which relies on it being nestable.
    if (due && g_shown_today.load() == 0) {
        UI_OqsButtonCreate();
        g_badge_visible.store(1);
        g_shown_today.store(1);
    }
}

void UI_SetOqsBadgeVisible(std::uint8_t value) { g_badge_visible.store(value); }
std::uint8_t UI_IsOqsBadgeVisible() { return g_badge_visible.load(); }
void UI_SetOqsShownToday(std::uint8_t value) { g_shown_today.store(value); }
std::uint8_t UI_IsOqsCloudBlink() { return g_cloud_blink.load(); }
void UI_SetOqsCloudBlink(std::uint8_t value) { g_cloud_blink.store(value); }

// ---- sampling and request icons -------------------------------------------------------------

void UI_TpmSamplingIconShow(std::uint8_t vat)
{
    GUI_ScopedLock lock;
    // There is one sampling icon for both vats: while it is up, a second call is ignored even for
    // the other vat.
    if (g_status.sampling != 0) return;
    const int x = gLaneConf_IsSplitVat() != 0 ? kSamplingSplitX[vat != 0 ? 1 : 0] : kSamplingFullX;
    g_status.sampling = create_on_top(WindowSpec{x, kSamplingY, kSamplingWidth, kSamplingHeight}, sampling_cb);
}

void UI_TpmSamplingIconHide()
{
    GUI_ScopedLock lock;
    delete_window(g_status.sampling);
}

void UI_VatPopupCreate(std::uint32_t vat)
{
    GUI_ScopedLock lock;
    // The range test protects the two-entry kRequestSplit table, which is indexed with vat
    // directly.
    if (g_status.request != 0 || vat > 1) return;
    const WindowSpec s = gLaneConf_IsSplitVat() != 0 ? kRequestSplit[vat] : kRequestFull;
    // As a child, the icon is placed relative to the screen window and is deleted together with
    // it.
    g_status.request = WM_CreateWindowAsChild(s.x, s.y, s.width, s.height, UI_GetScreenWindow(), WM_CF_SHOW, request_cb, 0);
    g_status.request_vat = vat;
}

void UI_VatPopupRedraw()
{
    GUI_ScopedLock lock;
    if (g_status.request != 0) WM_InvalidateWindow(g_status.request);
}

void UI_VatPopupDelete(std::uint32_t vat)
{
    GUI_ScopedLock lock;
    // A call for the other vat leaves the icon alone, so one vat cannot remove the other's
    // request.
    if (g_status.request != 0 && g_status.request_vat == vat) delete_window(g_status.request);
}

WM_HWIN UI_TopOffAlertWindow() { return g_status.top_off; }
WM_HWIN UI_AtoIconWindow() { return g_status.ato; }
WM_HWIN UI_SamplingIconWindow() { return g_status.sampling; }
WM_HWIN UI_VatPopupWindow() { return g_status.request; }

void UI_StatusWindowsReset()
{
    GUI_ScopedLock lock;
    for (WM_HWIN* w : {&g_status.top_off, &g_status.ato, &g_status.oqs, &g_status.sampling, &g_status.request}) {
        // The window manager may already have deleted a window along with its parent, so each
        // handle is checked before it is deleted.
        if (*w != 0 && WM_IsWindow(*w) != 0) WM_DeleteWindow(*w);
        *w = 0;
    }
    // This also puts kOqsEnableReload back, so the next paint of the oil-quality button reads
    // OQS_ENABLE afresh.
    g_status = StatusWindows{};
    g_badge_visible.store(0);
    g_shown_today.store(0);
    g_cloud_blink.store(0);
}
