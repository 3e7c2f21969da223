/*
 * Turns the oil-quality source, the cloud's oil life and the last TPM reading into one shared oil
 * state, and serves the screen that acknowledges a discard-soon notice. Both public entry points
 * of the decision take the GUI lock, then the decision lock, and run decide_locked, which updates
 * the state, the notice flag, the dispose parameter and the daily record. After a disposal the
 * receive time and life are rewritten first, so the decision works on them. Getters read the
 * atomics without a lock and may see one of them updated before another.
 */
#include "screens/settings/information/oil_life.h"

#include "control/clock/clock_ao.h"
#include "filtration/filter_main/filter_main.h"
#include "gui/fonts.h"
#include "gui/gui.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/rtc.h"
#include "screens/settings/information/oqs_badge.h"
#include "screens/settings/information/stats_screen.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/desktop.h"
#include "ui/header_bar.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace {

constexpr ParamId OIL_LIFE_MSG_TIME = OIL_CHANGE_DATE;
constexpr std::uint8_t kVirtual = 2;
constexpr std::uint8_t kPredictive = 3;
constexpr std::uint8_t kTypeUnread = 4;
constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::uint32_t kTenths = 10;
constexpr std::uint32_t kMostDays = 255;

std::mutex g_decision_lock;  // one run of the decision at a time
std::atomic<std::uint8_t> g_state{OIL_LIFE_GOOD};
std::atomic<std::uint8_t> g_type{kTypeUnread};
std::atomic<std::uint8_t> g_notice{0};

// Reads OQS_ENABLE on first use and caches it, so a later change of the parameter counts only
// after gOilLife_Reset. The decision lock held by the caller keeps a reset from falling between
// the load and the store.
std::uint8_t oqs_type()
{
    if (g_type.load() == kTypeUnread) g_type.store(static_cast<std::uint8_t>(NVM_paramGetValue(OQS_ENABLE)));
    return g_type.load();
}

// The whole screen again, from whichever thread decided.
void redraw_screen()
{
    // A deciding caller holds this lock already, so it has to nest within one thread.
    GUI_ScopedLock lock;
    const WM_HWIN w = UI_GetScreenWindow();
    if (w != 0) WM_InvalidateWindow(w);
}

// On a virtual-OQS fryer the decision goes into today's report-card record.
void record_day(std::uint8_t type, std::uint8_t status)
{
    if (type != kVirtual) return;
    NVM_dailyStatsSetValue(DAILY_STATS_OQS_ERROR_RIGHT, 0);
    NVM_dailyStatsSetValue(DAILY_STATS_OIL_STATUS_RIGHT, status);
}

// Needs both locks held. The good, soon, now and sensor branches return when the state is already
// theirs, so their parameter writes, records and redraws happen on a change and not on each
// repeated run.
void decide_locked()
{
    UI_SetOqsCloudBlink(0);
    const std::uint8_t type = oqs_type();
    if (type != kVirtual && type != kPredictive) {
        g_state.store(OIL_LIFE_NOT_APPLICABLE);
        return;
    }
    const std::uint32_t days = gGetCloudMsgReceivedDays();
    const std::uint32_t life = NVM_paramGetValue(OIL_LIFE_DAYS_FROM_CLOUD);
    const std::uint8_t state = g_state.load();
    if (life >= days && days == 0) {
        const std::uint32_t left = life - days;
        const std::uint32_t notice = NVM_paramGetValue(OQS_ADVANCE_OIL_NOTICE);
        // With a notice of 3, 3 days left means discard soon and 4 means good; 0 left falls
        // through to discard now.
        if (left > 0 && notice >= left) {
            if (state == OIL_LIFE_DISCARD_SOON) return;
            record_day(type, OIL_STATUS_DISCARD_SOON);
            g_state.store(OIL_LIFE_DISCARD_SOON);
            UI_OqsButtonCreate();
        } else if (left > 0) {
            if (state == OIL_LIFE_GOOD) return;
            record_day(type, OIL_STATUS_GOOD);
            NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);
            g_notice.store(0);
            g_state.store(OIL_LIFE_GOOD);
            redraw_screen();
        } else {
            if (state == OIL_LIFE_DISCARD_NOW) return;
            record_day(type, OIL_STATUS_DISCARD_NOW);
            NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
            g_notice.store(0);
            g_state.store(OIL_LIFE_DISCARD_NOW);
            UI_HeaderBarRefresh();
            redraw_screen();
        }
        return;
    }
    if (type == kVirtual) {
        if (UI_IsOqsCloudBlink() == 0) {
            UI_SetOqsCloudBlink(1);
            UI_OqsButtonCreate();
        }
        return;
    }
    // The TPM is judged on entry to this state; while the state stays here, later runs return
    // before reading it.
    if (state == OIL_LIFE_SENSOR_BASED) return;
    g_state.store(OIL_LIFE_SENSOR_BASED);
    const std::uint32_t tpm = NVM_paramGetValue(OQS_LAST_TPM);
    // The reading is in tenths of the limits' unit. With limits of 20 for soon and 24 for now, 240
    // sets the dispose flag, 199 clears it together with the notice, and 200 to 239 raises the
    // notice.
    if (tpm >= NVM_paramGetValue(OQS_DISCARD_NOW) * kTenths) {
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
        g_notice.store(0);
        UI_HeaderBarRefresh();
    } else if (tpm < NVM_paramGetValue(OQS_DISCARD_SOON) * kTenths) {
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);
        g_notice.store(0);
    } else {
        g_notice.store(1);
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);
    }
    redraw_screen();
}

// ---- DISCARD SOON notice (118) ------------------------------------------------------------

constexpr std::uint16_t kTextDiscardSoon = 741;

void acknowledge(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    // Cleared before the switch, as the home screen opens this notice again while the flag is set.
    gDiscardSoon_SetNoticePending(0);
    UI_SwitchScreen(SCREEN_HOME);
}

const UiButtonDesc kConfirm = gSetting_PictureButton(&bmSettingSave, true);
UiElementState g_confirm{0, acknowledge, SCREEN_DISCARD_SOON_NOTICE, SCREEN_HOME, 0, DISCARD_SOON_CONFIRM_ID};
const std::array<UiElement, 1> kNoticeElements = {{{UI_ELEM_BUTTON, 370, 300, &kConfirm}}};
std::array<void*, 1> g_notice_runtime = {&g_confirm};
const UiScreenLayout kNoticeLayout{SCREEN_DISCARD_SOON_NOTICE, 1, kNoticeElements.data(), g_notice_runtime.data(),
                                   nullptr};

void draw_notice(WM_HWIN) { gStats_DrawCentredText(kTextDiscardSoon, GUI_RECT{0, 150, 799, 250}, &GUI_Font40); }

}  // namespace

std::uint16_t gGetCloudMsgReceivedDays()
{
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
    NVM_paramGet(OIL_LIFE_MSG_TIME, stamp.data());
    const ClockRecord now = RTC_now();
    const std::int32_t then_s = rtc_stamp_seconds(stamp.data());
    const std::int32_t now_s = rtc_seconds_since_2000(now);
    if (now_s < then_s) {
        NVM_paramSetStamp(OIL_LIFE_MSG_TIME, now);
        return 0;
    }
    // Rounds down: 86399 seconds are still 0 days, 86400 are 1. A span of 32-bit seconds is at
    // most 24855 days, so the cast loses nothing.
    return static_cast<std::uint16_t>((now_s - then_s) / kSecondsPerDay);
}

void gCheckUpdateForOilLife()
{
    // The kit's lock first, as a screen event that decides already holds it:
    // the decision makes the button and redraws the screen under it.
    GUI_ScopedLock gui;
    const std::lock_guard lock(g_decision_lock);
    decide_locked();
}

void gUpdateOilLifeAfterDispose()
{
    GUI_ScopedLock gui;
    const std::lock_guard lock(g_decision_lock);
    // Both inputs must be stored before decide_locked reads them. A notice of 3 gives a life of 4:
    // no day has passed, 4 are left, more than the notice, so the oil is good. At the cap, a
    // notice of 255 leaves 255 days, which is discard soon.
    NVM_paramSetStamp(OIL_LIFE_MSG_TIME, RTC_now());
    // An imported notice of 255 would wrap to 0 days, "discard now" on fresh oil.
    const std::uint32_t life = std::min(NVM_paramGetValue(OQS_ADVANCE_OIL_NOTICE) + 1, kMostDays);
    NVM_paramSetValue(OIL_LIFE_DAYS_FROM_CLOUD, life);
    FILTER_lastFilterTimeStamp();
    decide_locked();
}

std::uint8_t gOqsBadge_GetLevel() { return g_state.load(); }

std::uint8_t gDiscardSoon_IsNoticePending() { return g_notice.load(); }

void gDiscardSoon_SetNoticePending(std::uint8_t pending) { g_notice.store(pending); }

// No inactivity timer: the notice stays until acknowledged.
int gEvDiscardSoonNoticeHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextDiscardSoon, &kNoticeLayout, nullptr, draw_notice};
    const int result = gSetting_ScreenEvent(screen, event);
    // Comes after the shared handler, so a timer started in there is stopped as well.
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA))
        gCommon_StopInactivityTimer();
    return result;
}

void gOilLife_Reset()
{
    const std::lock_guard lock(g_decision_lock);
    g_state.store(OIL_LIFE_GOOD);
    g_type.store(kTypeUnread);
    g_notice.store(0);
    g_confirm.widget = 0;
}
