// The timed menu-group change: the schedule of the enabled groups, the group
// applied at a switch-on, the change at the next start minute, and a
// schedule that shrinks or is empty.

#include "control/clock/clock_ao.h"
#include "control/vat/menu_groups.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// Checks that a vat applies the right recipe group at switch-on and changes it when the clock
// reaches the next start minute. Tests write start times to the parameters, set the clock, then
// load the schedule and apply or check it. Parameters, clock and applied flag are shared state
// outside the fixture, so it resets them before each test. Since root is a member, it exists
// before the constructor body runs and until the destructor body has ended.
class MenuGroupsTest : public ::testing::Test {
protected:
    MenuGroupsTest()
    {
        nvm_reset_memory();
        RTC_init();
        const std::uint8_t groups = 8;
        NVM_groupFieldSet(1, 0, &groups, 0);
        // One byte per group, with the 1 marking the active one. Starting from group 0 lets a test
        // tell an applied group from an untouched one.
        const std::array<std::uint8_t, 8> only_first{1, 0, 0, 0, 0, 0, 0, 0};
        NVM_groupFieldSet(2, 0, only_first.data(), 0);
        VAT_menuGroupAppliedClear();
    }
    ~MenuGroupsTest() override
    {
        VAT_menuGroupAppliedClear();
        nvm_reset_memory();
        VAT_menuGroupTimesLoad();
    }

    static void at(std::uint8_t h, std::uint8_t m, std::uint8_t s = 0)
    {
        // The record runs seconds, minutes, hours. The last four fields stay fixed, so only the
        // time of day differs between calls.
        RTC_getAO()->setClock(ClockRecord{s, m, h, 15, 4, 24, 2});
    }
    static void enable(std::uint8_t group, std::uint8_t h, std::uint8_t m)
    {
        // Each parameter kind has consecutive ids per group, so a zero-based group is the offset:
        // group 3 uses the RECIPE1 id + 3. This changes only the stored values; the schedule
        // follows at the next VAT_menuGroupTimesLoad.
        NVM_paramSetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_ON_OFF + group), 1);
        NVM_paramSetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_HRS + group), h);
        NVM_paramSetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_MIN + group), m);
    }
    static void disable(std::uint8_t group)
    {
        NVM_paramSetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_ON_OFF + group), 0);
    }
    // What a vat's switch-on does.
    static void switch_on()
    {
        VAT_menuGroupTimesLoad();
        VAT_menuGroupApplyOnce();
    }
    static std::uint8_t cursor() { return VAT_menuGroupScheduleGet().cursor; }

    TempRoot root;
};

TEST_F(MenuGroupsTest, ASwitchOnBeforeTheFirstStartAppliesTheDaysLastGroupThenTheClockChangesIt)
{
    enable(3, 11, 0);
    enable(1, 6, 0);
    at(5, 30);
    switch_on();
    // At 05:30 neither 06:00 nor 11:00 has been reached, so the choice wraps to the latest start,
    // group 3, while the cursor points at index 0, the 06:00 entry.
    EXPECT_EQ(gRG_GetActiveGroup(), 3U);
    const MenuGroupScheduleView s = VAT_menuGroupScheduleGet();
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.start[0], VAT_menuGroupMinutes(6, 0));
    EXPECT_EQ(s.group[0], 1);
    EXPECT_EQ(s.cursor, 0);

    at(5, 59, 59);
    VAT_menuGroupChangeCheck();
    EXPECT_EQ(gRG_GetActiveGroup(), 3U);
    at(6, 0);
    VAT_menuGroupChangeCheck();
    EXPECT_EQ(gRG_GetActiveGroup(), 1U);
    EXPECT_EQ(cursor(), 1);
    at(6, 0, 1);
    VAT_menuGroupChangeCheck();  // the other vat in the same minute: already moved on
    EXPECT_EQ(cursor(), 1);

    // A second switch-on applies nothing until a vat was switched off.
    NVM_groupFieldSet(2, 0, std::array<std::uint8_t, 8>{1, 0, 0, 0, 0, 0, 0, 0}.data(), 0);
    // Group 0 was just written back by hand. The applied flag is still set, so this switch-on
    // leaves it alone; once the flag is cleared, 07:00 selects the 06:00 entry, group 1.
    at(7, 0);
    switch_on();
    EXPECT_EQ(gRG_GetActiveGroup(), 0U);
    VAT_menuGroupAppliedClear();
    switch_on();
    EXPECT_EQ(gRG_GetActiveGroup(), 1U);

    at(11, 0);
    VAT_menuGroupChangeCheck();
    EXPECT_EQ(gRG_GetActiveGroup(), 3U);
    // The 11:00 entry is the last of two, so the cursor wraps from 1 to 0.
    EXPECT_EQ(cursor(), 0);
}

TEST_F(MenuGroupsTest, ASwitchOnAtAStartMinuteAppliesThatGroupAndPointsAtTheNext)
{
    enable(1, 6, 0);
    enable(3, 11, 0);
    at(11, 0);
    switch_on();
    EXPECT_EQ(gRG_GetActiveGroup(), 3U);
    EXPECT_EQ(cursor(), 0);
    // The result is an index into the sorted schedule, not a group number: 1 means the 11:00
    // entry, which holds group 3.
    EXPECT_EQ(VAT_menuGroupActiveFind(), 1);
    at(8, 0);
    EXPECT_EQ(VAT_menuGroupActiveFind(), 0);
    at(23, 59);
    EXPECT_EQ(VAT_menuGroupActiveFind(), 1);
}

TEST_F(MenuGroupsTest, WithNoGroupEnabledNothingIsAppliedOrChanged)
{
    TraceCapture trace;
    at(6, 0);
    switch_on();
    VAT_menuGroupChangeCheck();
    EXPECT_EQ(VAT_menuGroupActiveFind(), MENU_GROUP_NONE);
    EXPECT_EQ(gRG_GetActiveGroup(), 0U);
    EXPECT_EQ(VAT_menuGroupScheduleGet().applied, 0);
    EXPECT_FALSE(trace.contains("by time"));
}

// With one entry the cursor wraps back onto itself, so the check matches during the whole minute.
// That gives 1 request at switch-on plus 60 for 14:30:00 to 14:30:59, hence 61, and 14:31 adds
// none.
TEST_F(MenuGroupsTest, ASingleGroupIsAskedForOnEverySecondOfItsStartMinute)
{
    TraceCapture trace;
    enable(2, 14, 30);
    at(9, 0);
    switch_on();
    EXPECT_EQ(trace.count("recipe group 2 by time"), 1);
    for (std::uint8_t s = 0; s < 60; ++s) {
        at(14, 30, s);
        VAT_menuGroupChangeCheck();
    }
    at(14, 31);
    VAT_menuGroupChangeCheck();
    EXPECT_EQ(trace.count("recipe group 2 by time"), 61);
    EXPECT_EQ(cursor(), 0);
}

TEST_F(MenuGroupsTest, AScheduleThatShrinksKeepsTheNextChangeWithinIt)
{
    for (std::uint8_t g = 0; g < 5; ++g)
        enable(g, static_cast<std::uint8_t>(g + 1), 0);  // 01:00 .. 05:00
    at(4, 30);
    switch_on();
    EXPECT_EQ(gRG_GetActiveGroup(), 3U);
    EXPECT_EQ(cursor(), 4);

    // Down to one group: the next change is that group's, nothing beyond.
    for (std::uint8_t g = 1; g < 5; ++g)
        disable(g);
    // The cursor was 4, which lies outside a schedule of one entry, so loading must bring it back
    // to 0.
    EXPECT_EQ(VAT_menuGroupTimesLoad(), 1);
    EXPECT_EQ(cursor(), 0);
    at(5, 0);
    VAT_menuGroupChangeCheck();
    // The 05:00 entry is gone, so its old start minute changes nothing.
    EXPECT_EQ(gRG_GetActiveGroup(), 3U);
    at(1, 0);
    VAT_menuGroupChangeCheck();
    EXPECT_EQ(gRG_GetActiveGroup(), 0U);

    // Empty: the check does nothing.
    disable(0);
    EXPECT_EQ(VAT_menuGroupTimesLoad(), 0);
    VAT_menuGroupChangeCheck();
    EXPECT_EQ(gRG_GetActiveGroup(), 0U);
}

TEST_F(MenuGroupsTest, GroupsAreTakenInTimeOrderAndOnlyTheEightThatExist)
{
    // A stored group count of 200 must not take the load past the eight groups; group 7, the last,
    // still takes part.
    const std::uint8_t damaged = 200;
    NVM_groupFieldSet(1, 0, &damaged, 0);
    enable(7, 20, 0);
    enable(0, 12, 15);
    enable(4, 12, 5);
    enable(2, 7, 45);
    at(12, 10);
    EXPECT_EQ(VAT_menuGroupTimesLoad(), 4);
    const MenuGroupScheduleView s = VAT_menuGroupScheduleGet();
    EXPECT_EQ(s.group, (std::array<std::uint8_t, 8>{2, 4, 0, 7, 0, 0, 0, 0}));
    EXPECT_EQ(s.start[1], VAT_menuGroupMinutes(12, 5));
    // At 12:10 the entry in force is index 1 (12:05) and the next is index 2 (12:15). Unused slots
    // stay 0.
    EXPECT_EQ(s.cursor, 2);
    EXPECT_EQ(VAT_menuGroupActiveFind(), 1);

    // Only the groups the menu has take part.
    const std::uint8_t three = 3;
    NVM_groupFieldSet(1, 0, &three, 0);
    // A count of 3 leaves groups 0 to 2, so of the four enabled only 0 and 2 remain.
    EXPECT_EQ(VAT_menuGroupTimesLoad(), 2);
}

}  // namespace
