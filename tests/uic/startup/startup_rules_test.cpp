// The rules the start-up applies to stored settings, and its error codes.
#include "params/param_ids.h"
#include "params/param_store.h"
#include "process_init.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

namespace {

// Parameters are reset before each test and the start-up state both before and after it. The error
// code test relies on this: it expects STARTUP_ERROR_NONE before it has set anything.
class StartupRules : public ::testing::Test {
protected:
    StartupRules()
    {
        params_reset_memory();
        startup_reset();
    }
    ~StartupRules() override { startup_reset(); }
    TempRoot root_;
};

TEST_F(StartupRules, AnAutomaticUpgradeNotYetDecidedTodayIsSkipped)
{
    struct Case {
        std::uint32_t enable;
        std::uint32_t skipped;
        std::uint32_t after;
    };
    // With the setting at 1, the skipped values 0, 2 and 3 become 4, while 1 and 4 stay. With it
    // at 0 or 2 the skipped value is left alone, so the rule acts on exactly 1 and not on every
    // non-zero value.
    for (const Case c : {Case{1, 0, 4}, Case{1, 1, 1}, Case{1, 2, 4}, Case{1, 3, 4}, Case{1, 4, 4}, Case{0, 0, 0},
                         Case{0, 3, 3}, Case{2, 0, 0}}) {
        NVM_paramSetValue(AUTO_UPGRADE_ENABLE, c.enable);
        NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, c.skipped);
        // Made anew for each case, so a line traced by an earlier case cannot satisfy the check
        // below.
        TraceCapture trace;
        startup_auto_upgrade_rule();
        EXPECT_EQ(NVM_paramGetValue(AUTO_UPGRADE_SKIPPED), c.after) << c.enable << " " << c.skipped;
        // The trace line belongs to a change: {1, 4, 4} ends at 4 like its neighbours but must
        // trace nothing.
        EXPECT_EQ(trace.contains("Auto Upgrade skipped"), c.after != c.skipped);
    }
}

TEST_F(StartupRules, AnElectricFryerAlwaysUsesBasicAutoFilter)
{
    NVM_paramSetValue(ENERGY_TYPE, 1);
    NVM_paramSetValue(BASIC_AUTO_FILTER, 0);
    CanCapture can;
    startup_basic_auto_filter_rule();
    EXPECT_EQ(NVM_paramGetValue(BASIC_AUTO_FILTER), 1U);
    // Unlike the gas fryer's case below, this correction stays on the board: no frame of any
    // identifier may go out.
    EXPECT_TRUE(can.frames().empty());
}

TEST_F(StartupRules, AGasFryerOfTypeOneWithBasicAutoFilterGetsTheFryerTypesDefaults)
{
    NVM_paramSetValue(ENERGY_TYPE, 0);
    NVM_paramSetValue(FRYER_TYPE, 1);
    NVM_paramSetValue(BASIC_AUTO_FILTER, 1);
    CanCapture can;
    startup_basic_auto_filter_rule();
    EXPECT_EQ(NVM_paramGetValue(BASIC_AUTO_FILTER), 0U);
    // The other boards hear of it: the system settings.
    EXPECT_EQ(can.frames(0x2E).size(), 1U);
}

TEST_F(StartupRules, OtherGasFryersKeepTheirSetting)
{
    NVM_paramSetValue(ENERGY_TYPE, 0);
    for (std::uint32_t type : {0U, 2U}) {
        NVM_paramSetValue(FRYER_TYPE, type);
        NVM_paramSetValue(BASIC_AUTO_FILTER, 1);
        startup_basic_auto_filter_rule();
        EXPECT_EQ(NVM_paramGetValue(BASIC_AUTO_FILTER), 1U) << type;
    }
    // The other half of the condition: type 1 with the filter already at 0 stays at 0.
    NVM_paramSetValue(FRYER_TYPE, 1);
    NVM_paramSetValue(BASIC_AUTO_FILTER, 0);
    startup_basic_auto_filter_rule();
    EXPECT_EQ(NVM_paramGetValue(BASIC_AUTO_FILTER), 0U);
}

TEST_F(StartupRules, TheErrorCodeNamesTheLastFailingCheck)
{
    EXPECT_EQ(get_startup_error_code(), STARTUP_ERROR_NONE);
    startup_error_set(STARTUP_ERROR_RTC);
    startup_error_set(STARTUP_ERROR_TOUCH);
    startup_error_set(STARTUP_ERROR_AUDIO);
    // Three codes are set one after the other and the last one stays; they are neither combined
    // nor ranked.
    EXPECT_EQ(get_startup_error_code(), STARTUP_ERROR_AUDIO);
    EXPECT_EQ(get_vat_id_error_flag(), 0);
    startup_vat_id_error_set();
    // The vat id error is a flag of its own, still 0 after the three codes above.
    EXPECT_EQ(get_vat_id_error_flag(), 1);
    EXPECT_EQ(storage_check(), 0);
}

}  // namespace
