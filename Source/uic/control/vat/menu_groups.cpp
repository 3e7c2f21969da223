/*
 * Keeps a sorted list of the day's menu-group start times and decides from the clock which group
 * should be in use. Loading rebuilds the list from the settings, a vat switched on applies the
 * current group once, and the periodic check applies the next group when its minute comes. A
 * shared cursor links these paths by marking the next change due. The clock is read before the
 * lock is taken and a group is changed only after it is released, so the lock covers nothing but
 * the schedule.
 */
#include "control/vat/menu_groups.h"

#include "control/clock/clock_ao.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "screens/cook/recipes/recipe_groups.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// Two kinds of index are in use: a group number for hours and minutes, a schedule position for
// start and group. Only the first count positions are valid.
struct Schedule {
    std::array<std::uint8_t, MENU_GROUP_SLOTS> hours{};    // by group number
    std::array<std::uint8_t, MENU_GROUP_SLOTS> minutes{};  // by group number
    std::array<std::uint16_t, MENU_GROUP_SLOTS> start{};   // by schedule position
    std::array<std::uint8_t, MENU_GROUP_SLOTS> group{};    // by schedule position
    std::uint8_t count = 0;
    std::uint8_t cursor = 0;  // schedule position of the next change
    // Loading a new schedule leaves this flag alone; only a switch-off clears it.
    std::uint8_t applied = 0;
};

std::mutex g_schedule_lock;
Schedule g_schedule;  // guarded by g_schedule_lock

std::uint16_t now_minutes()
{
    ClockTime t{};
    RTC_timeGet(RTC_getAO(), &t);
    return VAT_menuGroupMinutes(t.hour, t.minute);
}

void sort_locked(Schedule& s)
{
    for (std::uint8_t i = 0; i + 1 < s.count; ++i) {
        for (std::uint8_t k = i + 1; k < s.count; ++k) {
            // The group number moves with its start time, otherwise a start would select another
            // group. Equal starts are not swapped against each other.
            if (s.start[k] < s.start[i]) {
                std::swap(s.start[k], s.start[i]);
                std::swap(s.group[k], s.group[i]);
            }
        }
    }
}

// Returns a schedule position, not a group number. With starts at 360, 660 and 1020, minute 700
// gives position 1, while minute 100 gives position 2, the group still running from the evening
// before.
std::uint8_t active_find_locked(Schedule& s, std::uint16_t now)
{
    if (s.count == 0)
        return MENU_GROUP_NONE;
    sort_locked(s);
    const std::uint8_t last = static_cast<std::uint8_t>(s.count - 1);
    if (now < s.start[0]) {
        UIC_TRACE("index_val[MaxONactiveGroups-1] = %d MaxONactiveGroups-1 = %d", s.group[last], last);
        return last;
    }
    if (now == s.start[0]) {
        UIC_TRACE("loopCount = %d", 0);
        return 0;
    }
    for (std::uint8_t k = 1; k < s.count; ++k) {
        if (now == s.start[k]) {
            UIC_TRACE("loopCount = %d", k);
            return k;
        }
        if (now < s.start[k]) {
            UIC_TRACE("loopCount-1 = %d", k - 1);
            // Finding the group also moves the cursor, but only when the minute falls between two
            // starts. VAT_menuGroupApplyOnce therefore sets the cursor itself afterwards.
            s.cursor = k;
            return static_cast<std::uint8_t>(k - 1);
        }
    }
    return last;
}

std::uint8_t after(const Schedule& s, std::uint8_t position)
{
    // Past the last start the schedule wraps to the first one of the next day.
    const auto next = static_cast<std::uint8_t>(position + 1);
    return next < s.count ? next : 0;
}

}  // namespace

std::uint8_t VAT_menuGroupTimesLoad()
{
    // A damaged group count must not reach past the eight settings.
    const auto groups = static_cast<std::uint8_t>(std::min<std::uint32_t>(gRG_GetNumGroups(), MENU_GROUP_SLOTS));
    const std::uint16_t now = now_minutes();
    std::lock_guard lock(g_schedule_lock);
    Schedule& s = g_schedule;
    s.count = 0;
    s.start.fill(0);
    s.group.fill(0);
    for (std::uint8_t j = 0; j < groups; ++j) {
        // Only the exact value 1 enables a group; any other stored value leaves it out, and the
        // enabled ones close up without gaps.
        if (NVM_paramGetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_ON_OFF + j)) != 1)
            continue;
        s.hours[j] = static_cast<std::uint8_t>(NVM_paramGetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_HRS + j)));
        s.minutes[j] = static_cast<std::uint8_t>(NVM_paramGetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_MIN + j)));
        s.start[s.count] = VAT_menuGroupMinutes(s.hours[j], s.minutes[j]);
        s.group[s.count] = j;
        ++s.count;
    }
    // A schedule that shrank must not leave the cursor behind its end: the
    // next change is the first start from this minute on (a change already
    // made this minute is made once more rather than missed).
    sort_locked(s);
    // The search needs the sorted order made just above. With starts 360, 660 and 1020, minute 660
    // gives cursor 1, and minute 1021 finds nothing and wraps to 0.
    const std::uint16_t* next = std::lower_bound(s.start.data(), s.start.data() + s.count, now);
    s.cursor = next != s.start.data() + s.count ? static_cast<std::uint8_t>(next - s.start.data()) : 0;
    return s.count;
}

void VAT_menuGroupTimesSort()
{
    std::lock_guard lock(g_schedule_lock);
    sort_locked(g_schedule);
}

std::uint8_t VAT_menuGroupActiveFind()
{
    const std::uint16_t now = now_minutes();
    std::lock_guard lock(g_schedule_lock);
    return active_find_locked(g_schedule, now);
}

void VAT_menuGroupApplyOnce()
{
    const std::uint16_t now = now_minutes();
    std::uint8_t group = 0;
    {
        std::lock_guard lock(g_schedule_lock);
        Schedule& s = g_schedule;
        // An empty schedule leaves the flag at 0, so a group can still be applied once a schedule
        // has been loaded.
        if (s.applied != 0 || s.count == 0)
            return;
        const std::uint8_t p = active_find_locked(s, now);
        group = s.group[p];
        s.cursor = after(s, p);
        // Set before the lock is released, so the other vat manager calling at the same moment
        // returns without applying the group again.
        s.applied = 1;
    }
    gRG_ChangeRecipeGroupAuto(group);
}

void VAT_menuGroupAppliedClear()
{
    std::lock_guard lock(g_schedule_lock);
    g_schedule.applied = 0;
}

void VAT_menuGroupChangeCheck()
{
    const std::uint16_t now = now_minutes();
    std::uint8_t group = 0;
    std::uint8_t next_group = 0;
    {
        std::lock_guard lock(g_schedule_lock);
        Schedule& s = g_schedule;
        if (s.count == 0)
            return;
        if (s.cursor >= s.count)
            s.cursor = 0;
        // Compares for the exact minute, so a start the clock jumps over is not made up here; the
        // cursor keeps waiting for that minute.
        if (s.start[s.cursor] != now)
            return;
        group = s.group[s.cursor];
        // Moving on at once keeps the following checks in this minute from repeating the change.
        // With starts 360 and 660, the check at 360 leaves the cursor at 660.
        s.cursor = after(s, s.cursor);
        next_group = s.group[s.cursor];
    }
    gRG_ChangeRecipeGroupAuto(group);
    UIC_TRACE("indexgroupvalue in change = %d", next_group);
}

MenuGroupScheduleView VAT_menuGroupScheduleGet()
{
    std::lock_guard lock(g_schedule_lock);
    const Schedule& s = g_schedule;
    // Returns copies made under the lock, so callers can read them without holding it.
    return {s.count, s.cursor, s.applied, s.start, s.group};
}
