/*
 * Paces the panel's GUI work and the one-second event. One task sets a flag on the GUI task every
 * 5 ms. The GUI task paints, counts the pass, waits for that flag, then does the housekeeping that
 * the pass counter says is due. The other ticker holds until it is released, then publishes a
 * constant event at each deadline unless an upgrade is active. Both tickers sleep on the same
 * deadline class, and tasks reach each other through the handles in tasks().
 */
#include "system_tasks.h"

#include "can/panel_messages.h"
#include "gui/gui.h"
#include "params/nvm_tasks.h"
#include "platform/display.h"
#include "platform/platform_signals.h"
#include "platform/screen_report.h"
#include "platform/soft_timer.h"
#include "platform/tasks.h"
#include "qf/qf.h"
#include "screens/cook/cook_screen.h"
#include "screens/settings/information/oqs_badge.h"
#include "screens/settings/main_menu/settings_access.h"
#include "screens/settings/information/software_version.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/screen_request.h"
#include "ui/screen_router.h"
#include "upgrade/upgrade_state.h"

#include <cerrno>
#include <ctime>

std::atomic<std::uint8_t> g_gui_running{0};

namespace {

constexpr std::uint8_t kSecondTickPrio = 10;
constexpr std::uint32_t kSecondTickStack = 1024;
constexpr WM_HWIN kNoScreenWindow = -1;

constexpr QEvt kTick1s{TICK_1S_SIG, 0, 0};
constexpr std::int64_t kNsPerMs = 1000000;
constexpr std::int64_t kNsPerSecond = 1000000000;
// A tick more than this many periods late starts the count afresh (the
// machine was suspended) instead of catching up in a burst.
constexpr std::int64_t kMaxLatePeriods = 100;

// A period kept on absolute deadlines of the monotonic clock, so that the
// time a pass takes and the wake-up latency never add up to a drift.
class Period {
public:
    explicit Period(std::int64_t ns) : period_ns_(ns) { clock_gettime(CLOCK_MONOTONIC, &next_); }
    // Sleeps until the next deadline (a cancellation point).
    void sleep()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        advance();
        // Lateness is measured against the deadline just advanced. At 5 ms, up to 500 ms late
        // keeps the old grid: past deadlines return at once, so the missed ticks still come.
        // Beyond that the next deadline is now plus 5 ms.
        if (ns(now) - ns(next_) > kMaxLatePeriods * period_ns_) {
            next_ = now;
            advance();
        }
        // The deadline is absolute, so a sleep cut short by a signal resumes with the same value
        // and does not grow longer.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next_, nullptr) == EINTR) {
        }
    }

private:
    static std::int64_t ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec; }
    void advance()
    {
        // Adding in whole nanoseconds carries into the seconds and keeps tv_nsec below one second:
        // 0.998 s plus 5 ms gives tv_sec 1, tv_nsec 3000000.
        const std::int64_t next = ns(next_) + period_ns_;
        next_.tv_sec = static_cast<time_t>(next / kNsPerSecond);
        next_.tv_nsec = static_cast<long>(next % kNsPerSecond);
    }

    std::int64_t period_ns_;
    timespec next_{};
};

}  // namespace

void GuiTaskPasses::count_pass()
{
    // Each count needs its after_wait() before the next one: that call reloads the countdown at 0,
    // and without it the unsigned value would wrap.
    --countdown_;
    ++passes_;
}

GuiTaskPasses::AfterWait GuiTaskPasses::after_wait()
{
    // Odd passes carry the timer tick. The one-second steps fall on passes 600, 800, 1000 and so
    // on, all even, so the two never share a pass.
    AfterWait out{false, false, (passes_ & 1U) != 0};
    if (countdown_ == 0) {
        out.second_step = true;
        countdown_ = SECOND_COUNTDOWN;
        if (++refresh_ >= SECONDS_PER_SLOW_STEP) {
            refresh_ = 0;
            out.five_second_step = true;
        }
    }
    return out;
}

namespace {

void gui_step(const GuiTaskPasses::AfterWait& step)
{
    if (step.second_step) {
        const WM_HWIN screen = UI_GetScreenWindow();
        if (screen != kNoScreenWindow) {
            UI_BlinkStatusWindows();
            gOqsBadge_Refresh();
            gCookVATSpecific_InvalidateTemperatures(screen);
            gSoftwareVersion_RefreshPage();
            UI_ScreenRequestPoll();
        }
    }
    if (step.five_second_step) {
        gSettingsAccess_UpdateButtons();
        CAN_FrypotStatusClear();
    }
    if (step.timer_tick)
        TIMER_Tick();
}

}  // namespace

void gui_task()
{
    // The painting keeps its real 5 ms pace; when the program's time runs
    // faster, each tick counts as that many 5 ms steps of its time.
    const std::uint32_t steps = os_time_scale();
    GuiTaskPasses passes;
    for (;;) {
        UI_RunDeferredAction();
        if (g_gui_running.load() != 0) {
            // The display copy is refreshed only when GUI_Exec reports that it did some work.
            if (GUI_Exec() != 0) {
                display_copy_changed();
                screen_report_frame_copied();
            }
        } else if (passes.full_copy_due()) {
            // Until the desktop runs, the countdown from 600 makes this due on the first pass and
            // then every 20 counted passes, about 100 ms at normal speed.
            display_copy_full();
            screen_report_frame_copied();
        }
        passes.count_pass();
        os_evt_wait(GUI_TASK_TICK_FLAG, OS_WAIT_FOREVER, 0);
        gui_step(passes.after_wait());
        // The first step is done above, so k starts at 1. With a scale of 4, one tick counts four
        // passes and a one-second step comes every 50 real ticks.
        for (std::uint32_t k = 1; k < steps; ++k) {
            passes.count_pass();
            gui_step(passes.after_wait());
        }
    }
}

void gui_tick_task()
{
    Period period(GUI_TICK_MS * kNsPerMs);
    for (;;) {
        period.sleep();
        os_evt_set(GUI_TASK_TICK_FLAG, tasks().gui.load());
    }
}

void second_tick_task()
{
    os_evt_wait(TICK_TASK_RELEASE_FLAG, OS_WAIT_FOREVER, 0);
    // Created after the release, so the first event comes one full period later. The scale must
    // not be 0; a scale of 10 gives 100 ms.
    Period period(SECOND_TICK_MS * kNsPerMs / os_time_scale());
    for (;;) {
        period.sleep();
        if (SWUP_isUpgradeActive() == 0)
            QF_publish_(&kTick1s);
    }
}

void start_second_tick_task()
{
    if (tasks().second_tick.load() == OsTaskId::none)
        tasks().second_tick.store(os_tsk_create(second_tick_task, kSecondTickPrio, nullptr, kSecondTickStack, 0));
}

void stop_second_tick_task()
{
    const OsTaskId task = tasks().second_tick.load();
    // The handle is cleared only when the deletion succeeded; otherwise start_second_tick_task()
    // still sees a task and creates no second one. A task started again waits for a new
    // release_tick_tasks().
    if (task != OsTaskId::none && os_tsk_delete(task) == 0)
        tasks().second_tick.store(OsTaskId::none);
}

void release_tick_tasks()
{
    os_evt_set(TICK_TASK_RELEASE_FLAG, tasks().second_tick.load());
    os_evt_set(TICK_TASK_RELEASE_FLAG, tasks().gui_tick.load());
}

void signal_reset_all_task() { os_evt_set(NVM_SAVEALL_START, tasks().nvm_saveall.load()); }
