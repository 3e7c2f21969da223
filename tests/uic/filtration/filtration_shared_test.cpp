// What the filtration machines share: the seconds between two clock
// readings, and the counters that several threads add to and roll over.

#include "filtration/filtration_time.h"
#include "params/param_db.h"
#include "params/settings_files.h"
#include "platform/rtc.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(FiltrationTime, TheSecondsBetweenTwoReadingsAreNeverNegative)
{
    struct Case {
        std::int64_t earlier, later;
        std::uint32_t seconds;
    };
    for (const Case& c : {Case{100, 100, 0}, Case{100, 160, 60}, Case{160, 100, 0},  // the clock set back
                          Case{0, INT64_C(0x100000000), UINT32_C(0xFFFFFFFF)}, Case{-5, 5, 10}})
        EXPECT_EQ(FILTER_secondsBetween(c.earlier, c.later), c.seconds) << c.earlier << " " << c.later;
}

TEST(FiltrationTime, AStoredStampAndAClockRecordGiveTheSameSeconds)
{
    const RtcTimeDate t{36, 25, 14, 10, 3, 24, 1};
    std::uint8_t stamp[RTC_TIME_DATE_SIZE] = {};
    rtc_to_bytes(t, stamp);
    EXPECT_EQ(rtc_stamp_seconds(stamp), rtc_seconds_since_2000(t));
    EXPECT_EQ(rtc_seconds_since_2000(RtcTimeDate{1, 0, 0, 10, 3, 24, 1}) - rtc_seconds_since_2000(RtcTimeDate{0, 0, 0, 10, 3, 24, 1}), 1);
}

class SharedCounters : public ::testing::Test {
protected:
    SharedCounters() { nvm_reset_memory(); }
    ~SharedCounters() override { nvm_reset_memory(); }
    TempRoot root;
};

constexpr ParamId HOUR_SECONDS = 237;      // 16-bit
constexpr ParamId DISPOSE_SECONDS = 239;   // 32-bit
constexpr ParamId LAST_HOUR_SECONDS = 234;

TEST_F(SharedCounters, AnAddWrapsAtTheParametersWidthAndMarksItForTheWriter)
{
    NVM_paramSetValue(HOUR_SECONDS, 65530);
    EXPECT_EQ(NVM_paramAddValue(HOUR_SECONDS, 10), 4U);
    EXPECT_EQ(NVM_paramGetValue(HOUR_SECONDS), 4U);
    EXPECT_TRUE(NVM_paramIsDirty(HOUR_SECONDS));
    NVM_paramSetValue(DISPOSE_SECONDS, 70000);
    EXPECT_EQ(NVM_paramAddValue(DISPOSE_SECONDS, 12), 70012U);
    EXPECT_EQ(NVM_paramAddValue(PARAM_COUNT, 1), 0U);
    EXPECT_EQ(NVM_paramAddValue(300, 1), 0U) << "a record longer than four bytes";
}

// One thread adds pump seconds while another rolls the hour over again and
// again: every second ends up either in the current or in a rolled-over
// count. A read-change-write outside the table's lock loses some.
TEST_F(SharedCounters, AddsAndRollOversFromTwoThreadsLoseNoSecond)
{
    constexpr std::uint32_t kAdds = 20000;
    std::atomic<bool> done{false};
    std::uint64_t rolled = 0;
    std::thread roller([&] {
        while (!done.load()) {
            const std::uint32_t taken = NVM_paramExchangeValue(HOUR_SECONDS, 0);
            NVM_paramSetValue(LAST_HOUR_SECONDS, taken);
            rolled += taken;
        }
    });
    for (std::uint32_t i = 0; i < kAdds; ++i)
        NVM_paramAddValue(HOUR_SECONDS, 1);
    done.store(true);
    roller.join();
    EXPECT_EQ(rolled + NVM_paramGetValue(HOUR_SECONDS), kAdds);
}

}  // namespace
