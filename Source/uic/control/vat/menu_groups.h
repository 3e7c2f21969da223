#pragma once
// The timed menu-group change: up to eight menu groups each start at a time
// of day. The schedule of the enabled groups, sorted by start time, is
// shared by both vat managers and the settings screens: a vat switched on
// applies the group active now (once until a vat is switched off again), and
// every second the vat managers change to the next group when the clock
// reaches its start minute. The change itself belongs to the menu-group
// screens (gRG_ChangeRecipeGroupAuto).
//
// The schedule is guarded by one lock; the group changes are made outside it.

#include <array>
#include <cstdint>

inline constexpr std::uint8_t MENU_GROUP_SLOTS = 8;
// VAT_menuGroupActiveFind with an empty schedule.
inline constexpr std::uint8_t MENU_GROUP_NONE = 255;

// Hours and minutes as minutes after midnight.
constexpr std::uint16_t VAT_menuGroupMinutes(std::uint8_t hours, std::uint8_t minutes)
{
    return static_cast<std::uint16_t>(hours * 60U + minutes);
}

// Rebuilds the schedule from the settings (sorted) and points the next change
// at the first start from the clock's minute on; the count of enabled groups.
std::uint8_t VAT_menuGroupTimesLoad();
// Sorts the schedule by start time.
void VAT_menuGroupTimesSort();
// The schedule position of the group active now: the last one started at or
// before the clock's minute, the day's last one before the first start;
// MENU_GROUP_NONE when the schedule is empty.
std::uint8_t VAT_menuGroupActiveFind();
// Applies the group active now, once after a vat was switched on.
void VAT_menuGroupApplyOnce();
// A vat was switched off: the next switch-on applies the group again.
void VAT_menuGroupAppliedClear();
// The once-a-second check for the next start time.
void VAT_menuGroupChangeCheck();

// What the schedule holds, for the settings screens and tests.
struct MenuGroupScheduleView {
    std::uint8_t count;
    std::uint8_t cursor;
    std::uint8_t applied;
    std::array<std::uint16_t, MENU_GROUP_SLOTS> start;  // by schedule position
    std::array<std::uint8_t, MENU_GROUP_SLOTS> group;
};
MenuGroupScheduleView VAT_menuGroupScheduleGet();
