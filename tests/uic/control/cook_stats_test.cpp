// Cook statistics of finished cooks: the counts, the commissioning and
// sensor dates, the minutes with cooks in progress, and the counting towards
// the next filtration prompt (counter and per-product paths).

#include "control/clock/clock_ao.h"
#include "control/vat/cook_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "screens/cook/lanes/lane_layout.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <limits>
#include <vector>

namespace {

constexpr std::uint32_t COOKS_TO_FILTER_ID = 0x74;
constexpr std::uint32_t COMMISSION_DATE_ID = 0x340;
constexpr ParamId COOKS_SINCE_DISPOSAL_LEFT = 292;
constexpr ParamId COOKS_SINCE_DISPOSAL_RIGHT = 293;
constexpr ParamId LIFETIME_COOKS_LEFT = 307;
constexpr ParamId LIFETIME_COOKS_RIGHT = 308;
constexpr ParamId OIL_LIFE_RESET_LEFT = 432;
constexpr ParamId OIL_LIFE_RESET_RIGHT = 433;
constexpr ParamId OQS_SENSOR_INSTALLED = 509;
constexpr ParamId COOK_INCREMENT_COUNTER = 593;
constexpr std::uint8_t FILTER_AFTER_COOK_FIELD = 24;
constexpr std::uint8_t FILTER_AFTER_TIME_FIELD = 25;

// The parameter functions take plain field numbers, and a scoped enum does not convert to one by
// itself.
constexpr auto AIF = static_cast<std::uint8_t>(ProductFieldId::AifEnable);
constexpr auto FILTER_COUNT = static_cast<std::uint8_t>(ProductFieldId::FilterCount);

// Runs the statistics on real parameter storage with a clock set by hand. A test writes the prompt
// settings, the product fields and the lane's product, finishes cooks with cook(), and reads the
// outcome from the parameters or from captured CAN frames.
class CookStatsTest : public ::testing::Test {
protected:
    CookStatsTest()
    {
        // The reset comes first, as it would wipe the settings made below it.
        nvm_reset_memory();
        RTC_init();
        at(10, 0, 0);
        COOK_statsReset();
        gCook_SelectBasketMaps(BASKET_CONFIG_ALL);
        // Commissioned already, unless a test says otherwise.
        NVM_paramSet(Commission_Date, std::array<std::uint8_t, 3>{1, 1, 24}.data());
        // Keeps cooks from stamping the sensor's installation date in tests that are not about it.
        NVM_paramSetValue(OQS_ENABLE, 0);
    }
    ~CookStatsTest() override { nvm_reset_memory(); }

    static void at(std::uint8_t h, std::uint8_t m, std::uint8_t s)
    {
        // The record starts with seconds, minutes and hours, then the date 15, 4, 24. Stored time
        // stamps use the same order: 09:45:12 is read back as 12, 45, 9, 15, 4, 24, 2.
        RTC_getAO()->setClock(ClockRecord{s, m, h, 15, 4, 24, 2});
    }
    // A cook of `product` on `lane` of a vat, started and finished now.
    static void cook(std::uint8_t vat, std::uint32_t lane, std::uint8_t product)
    {
        // Each done needs its start, or the in-progress count would not balance. Both happen at
        // the same clock time, so such a cook adds no minutes.
        COOK_statsCookStarted();
        COOK_statsCookDone(vat, lane, product);
    }
    // Counting towards the filter prompt depends on the product stored for the lane, not just on
    // the one passed with the cook: with 0xFF stored, a cook of product 1 counts nothing.
    static void lane_holds(std::uint32_t lane, std::uint8_t product)
    {
        NVM_paramSetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane), product);
    }
    // A non-zero k selects the common counter with k as its initial target. With k at 0 the
    // products count separately, and a non-zero t then stops that as well.
    static void prompt_settings(std::uint32_t prompt, std::uint32_t skipped, std::uint32_t smart, std::uint16_t k,
                                std::uint16_t t)
    {
        NVM_paramSetValue(FILTER_PROMPT_TYPE, prompt);
        NVM_paramSetValue(SKIPPED_FILTER_TYPE, skipped);
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, smart);
        // Both fields belong to one tuning record, so they must be written under the id in use or
        // the counting would not see them.
        const std::uint32_t tuning = gAR_Base_GetVATTuningId();
        NVM_vatLibFieldSetValue(FILTER_AFTER_COOK_FIELD, tuning, k);
        NVM_vatLibFieldSetValue(FILTER_AFTER_TIME_FIELD, tuning, t);
    }
    // The parameter holds the bit pattern of a float in a 32-bit value, so the bits are
    // reinterpreted; a numeric conversion would give a different number.
    static float increment_counter() { return std::bit_cast<float>(NVM_paramGetValue(COOK_INCREMENT_COUNTER)); }
    static std::vector<std::uint8_t> cooks_to_filter_sent(const CanCapture& can)
    {
        // The cooks left are in the second data byte of the frame. The result keeps the order of
        // sending, so repeats stay visible.
        std::vector<std::uint8_t> out;
        for (const CanMsg& m : can.frames(COOKS_TO_FILTER_ID))
            out.push_back(m.data[1]);
        return out;
    }

    // Members are constructed before the constructor body and destroyed after the destructor body,
    // so the temporary root exists during both memory resets.
    TempRoot root;
};

TEST_F(CookStatsTest, SixCooksOfAProductWithFilterCountSixCountTwelveDownToTheFilterPrompt)
{
    CanCapture can;
    prompt_settings(2, 1, 0, 12, 0);
    NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 12);
    NVM_productFieldSetValue(AIF, 5, 1);
    NVM_productFieldSetValue(FILTER_COUNT, 5, 6);
    lane_holds(3, 5);

    // One cook adds 12 / 6 = 2.0 to the counter and takes the same 2 off the cooks left. These
    // small whole numbers are exact in a float, so comparing for equality is sound.
    for (const std::uint32_t left : {10U, 8U, 6U, 4U, 2U}) {
        cook(1, 3, 5);
        EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), left);
        EXPECT_EQ(increment_counter(), static_cast<float>(12 - left));
    }
    // The sixth cook brings the counter to the target of 12: cooks left goes to 0 and the counter
    // starts over. This cook sends 0 twice, hence seven frames for six cooks.
    cook(1, 3, 5);
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), 0U);
    EXPECT_EQ(increment_counter(), 0.0F);
    EXPECT_EQ(cooks_to_filter_sent(can), (std::vector<std::uint8_t>{10, 8, 6, 4, 2, 0, 0}));
    // The counter is a 32-bit float stored little-endian.
    cook(1, 3, 5);
    std::array<std::uint8_t, 4> stored{};
    NVM_paramGet(COOK_INCREMENT_COUNTER, stored.data());
    EXPECT_EQ(get_le32(stored.data()), std::bit_cast<std::uint32_t>(2.0F));
}

TEST_F(CookStatsTest, TheCounterTargetFollowsThePromptSettings)
{
    struct Case {
        const char* what;
        std::uint32_t prompt, skipped, smart;
        std::uint8_t skipped_cooks, percentage_target;
        // The target divided by what a cook adds. At 2.0 a cook, the initial count 8 takes 4
        // cooks, a skipped count of 6 takes 3 and a percentage target of 10 takes 5.
        std::uint32_t cooks_to_satisfy;  // 0: never within 20 cooks
    };
    // Product filter count 4, K 8: every cook adds 2.0.
    const std::vector<Case> cases{
        {"initial count", 2, 1, 0, 0, 0, 4},
        {"skipped cook count", 2, 1, 2, 6, 0, 3},
        {"skipped percentage", 2, 2, 2, 0, 10, 5},
        {"invalid skipped type", 2, 3, 0, 0, 0, 4},   // S 0: the initial count
        {"no counting", 2, 3, 2, 0, 0, 0},            // Y 3 with S set ends the counting
        {"timer based", 1, 1, 2, 4, 0, 4},            // K := N = 4: 1.0 a cook, target N
        {"time prompt without skips", 1, 2, 2, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wipes the counter and the settings of the previous case, which would otherwise shift the
        // number of cooks needed.
        nvm_reset_memory();
        prompt_settings(c.prompt, c.skipped, c.smart, 8, 5);
        NVM_paramSetValue(SKIPPED_COOK_COUNT, c.skipped_cooks);
        NVM_paramSetValue(594, c.percentage_target);
        NVM_productFieldSetValue(AIF, 2, 1);
        NVM_productFieldSetValue(FILTER_COUNT, 2, 4);
        lane_holds(0, 2);
        std::uint32_t satisfied_at = 0;
        for (std::uint32_t n = 1; n <= 20 && satisfied_at == 0; ++n) {
            // Set again before each cook, so a 0 afterwards must come from that cook. The counter
            // alone would not do, as it also reads 0 when nothing is being counted.
            NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 99);
            cook(0, 0, 2);
            if (NVM_paramGetValue(COOKS_TO_FILTER_RIGHT) == 0 && increment_counter() == 0.0F)
                satisfied_at = n;
        }
        EXPECT_EQ(satisfied_at, c.cooks_to_satisfy);
    }
}

TEST_F(CookStatsTest, EachProductCountsItsOwnCooksWhenNoCookCountIsSet)
{
    prompt_settings(2, 1, 0, 0, 0);
    NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 9);
    NVM_productFieldSetValue(AIF, 3, 1);
    NVM_productFieldSetValue(FILTER_COUNT, 3, 3);
    // Product 7 gets a count although it is never cooked, to show that reaching the prompt clears
    // the counts of all products and not just that of product 3.
    NVM_paramSetValue(static_cast<ParamId>(PRODUCT_COOK_COUNT_BASE + 7), 5);
    lane_holds(2, 3);

    cook(0, 2, 3);
    // Cooks of both vats add to the same product count, so this is the second of the three that
    // product 3 needs.
    cook(1, 2, 3);
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(PRODUCT_COOK_COUNT_BASE + 3)), 2U);
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), 9U);
    cook(0, 2, 3);
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), 0U);
    for (std::uint32_t p = 0; p < PLIB_PRODUCT_COUNT; ++p)
        EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(PRODUCT_COOK_COUNT_BASE + p)), 0U) << p;

    // With a filtration time set the products count nothing.
    prompt_settings(2, 1, 0, 0, 30);
    cook(0, 2, 3);
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(PRODUCT_COOK_COUNT_BASE + 3)), 0U);
}

TEST_F(CookStatsTest, ALaneWithoutAValidProductOrAProductWithoutAifCountsNothing)
{
    prompt_settings(2, 1, 0, 0, 0);
    NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 9);
    // The parameter just below the product counts serves as a guard: a stored 0xFF taken as -1 for
    // an index would land on it.
    constexpr ParamId BEFORE_FIRST_COUNT = PRODUCT_COOK_COUNT_BASE - 1;
    NVM_paramSetValue(BEFORE_FIRST_COUNT, 7);
    // With AIF on and a filter count of 1 everywhere, a single cook wrongly credited to any
    // product would bring the prompt at once and change the 9.
    for (std::uint8_t p = 0; p < PLIB_PRODUCT_COUNT; ++p) {
        NVM_productFieldSetValue(AIF, p, 1);
        NVM_productFieldSetValue(FILTER_COUNT, p, 1);
    }
    for (const std::uint8_t stored : {std::uint8_t{0xFF}, std::uint8_t{40}, std::uint8_t{200}}) {
        lane_holds(4, stored);
        cook(0, 4, 1);
    }
    EXPECT_EQ(NVM_paramGetValue(BEFORE_FIRST_COUNT), 7U);
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), 9U);

    // The lane now holds a valid product, so the switched-off AIF field is the one thing left to
    // stop the count.
    NVM_productFieldSetValue(AIF, 1, 0);
    lane_holds(4, 1);
    cook(0, 4, 1);
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), 9U);
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(PRODUCT_COOK_COUNT_BASE + 1)), 0U);
}

TEST_F(CookStatsTest, ADamagedCounterStartsAgain)
{
    prompt_settings(2, 1, 0, 12, 0);
    NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 12);
    NVM_productFieldSetValue(AIF, 5, 1);
    NVM_productFieldSetValue(FILTER_COUNT, 5, 6);
    lane_holds(0, 5);
    // NaN, infinity and a negative value are dropped and counting restarts from 0, giving 2.0
    // after one cook. NaN matters most, since it fails every ordered comparison and would not
    // reach a target by itself.
    for (const float damaged : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -5.0F,
                                3.0e38F}) {
        NVM_paramSetValue(COOK_INCREMENT_COUNTER, std::bit_cast<std::uint32_t>(damaged));
        cook(0, 0, 5);
        // 3e38 is a valid count far past the target: the prompt is due.
        EXPECT_EQ(increment_counter(), damaged == 3.0e38F ? 0.0F : 2.0F) << damaged;
    }
}

TEST_F(CookStatsTest, AFinishedCookIsCountedPerVatAndForToday)
{
    NVM_paramSetValue(LIFETIME_COOKS_LEFT, 100);
    cook(0, 0, 0);
    cook(1, 0, 0);
    cook(1, 0, 0);
    EXPECT_EQ(NVM_paramGetValue(LIFETIME_COOKS_LEFT), 101U);
    EXPECT_EQ(NVM_paramGetValue(LIFETIME_COOKS_RIGHT), 2U);
    EXPECT_EQ(NVM_paramGetValue(COOKS_SINCE_DISPOSAL_LEFT), 1U);
    EXPECT_EQ(NVM_paramGetValue(COOKS_SINCE_DISPOSAL_RIGHT), 2U);
    std::array<std::uint8_t, 14> today{};
    NVM_paramGet(DAILY_FILTER_STATS_TODAY, today.data());
    // Today's record keeps 16-bit little-endian counts, for vat 0 at byte 4 and for vat 1 at byte
    // 6.
    EXPECT_EQ(get_le16(today.data() + 4), 1U);
    EXPECT_EQ(get_le16(today.data() + 6), 2U);
}

TEST_F(CookStatsTest, TheTwentyFifthCookCommissionsTheFryer)
{
    CanCapture can;
    NVM_paramSet(Commission_Date, std::array<std::uint8_t, 3>{}.data());
    // The lifetime cooks of both vats are added up: 20 + 3 = 23, so the next cook is the 24th and
    // the one after it the 25th, whichever vat it is in.
    NVM_paramSetValue(LIFETIME_COOKS_LEFT, 20);
    NVM_paramSetValue(LIFETIME_COOKS_RIGHT, 3);
    cook(1, 0, 0);  // the 24th
    std::array<std::uint8_t, 3> date{};
    NVM_paramGet(Commission_Date, date.data());
    EXPECT_EQ(date[0], 0);
    EXPECT_TRUE(can.frames(COMMISSION_DATE_ID).empty());

    // Moves the clock away from the fixture's 10:00:00, so the stamps must have been taken at the
    // 25th cook.
    at(9, 45, 12);
    cook(0, 0, 0);  // the 25th
    NVM_paramGet(Commission_Date, date.data());
    EXPECT_EQ(date, (std::array<std::uint8_t, 3>{15, 4, 24}));
    ASSERT_EQ(can.frames(COMMISSION_DATE_ID).size(), 1U);
    // Both vats get the stamp, although the cook that commissioned the fryer was in vat 0.
    for (const ParamId stamp : {OIL_LIFE_RESET_LEFT, OIL_LIFE_RESET_RIGHT}) {
        std::array<std::uint8_t, 7> t{};
        NVM_paramGet(stamp, t.data());
        EXPECT_EQ(t, (std::array<std::uint8_t, 7>{12, 45, 9, 15, 4, 24, 2})) << stamp;
    }
}

TEST_F(CookStatsTest, TheOilQualitySensorGetsItsInstallationDateOnceCommissioned)
{
    struct Case {
        std::uint8_t oqs_enable;
        std::uint8_t installed_first_byte;
        std::uint8_t commission_day;
        bool stamped;
    };
    // Three things must hold together: an enable value of 1 or 3, a first byte of 0 in the stored
    // date, and a non-zero commissioning day. The last four rows each break one of them.
    for (const Case c : {Case{1, 0, 1, true}, Case{3, 0, 1, true}, Case{2, 0, 1, false}, Case{0, 0, 1, false},
                         Case{1, 5, 1, false}, Case{1, 0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << int(c.oqs_enable) << " " << int(c.installed_first_byte) << " "
                                        << int(c.commission_day));
        NVM_paramSetValue(OQS_ENABLE, c.oqs_enable);
        NVM_paramSet(OQS_SENSOR_INSTALLED, std::array<std::uint8_t, 7>{c.installed_first_byte, 0, 0, 0, 0, 0, 0}.data());
        NVM_paramSetValue(OQS_SENSOR_DAYS, 0);
        NVM_paramSet(Commission_Date, std::array<std::uint8_t, 3>{c.commission_day, 1, 24}.data());
        // Keeps the total far below 25, so the cook cannot itself commission the fryer in the case
        // with day 0.
        NVM_paramSetValue(LIFETIME_COOKS_LEFT, 0);
        at(10, 20, 30);
        cook(0, 0, 0);
        std::array<std::uint8_t, 7> installed{};
        NVM_paramGet(OQS_SENSOR_INSTALLED, installed.data());
        if (c.stamped) {
            EXPECT_EQ(installed, (std::array<std::uint8_t, 7>{30, 20, 10, 15, 4, 24, 2}));
            EXPECT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), 1U);
        } else {
            EXPECT_EQ(installed[0], c.installed_first_byte);
            EXPECT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), 0U);
        }
    }
}

TEST_F(CookStatsTest, OverlappingCooksCountTheMinutesWithACookInProgress)
{
    at(10, 0, 0);
    COOK_statsCookStarted();
    at(10, 2, 0);
    // A second start does not restart the running span: the first done at 10:05 still yields the
    // full 5 minutes since 10:00.
    COOK_statsCookStarted();
    at(10, 5, 0);
    COOK_statsCookDone(0, 0, 0);
    EXPECT_EQ(NVM_paramGetValue(COOK_MINUTES_LEFT), 5U);
    at(10, 8, 30);
    // The time counts from the last done at 10:05, not from this cook's start at 10:02, so
    // overlapping minutes are not counted twice. 10:05:00 to 10:08:30 is 3 minutes and 30 s.
    COOK_statsCookDone(1, 1, 0);
    EXPECT_EQ(NVM_paramGetValue(COOK_MINUTES_RIGHT), 3U);  // 30 s carried over
    EXPECT_EQ(COOK_statsInProgressGet(), 0);

    // A cancelled cook changes nothing; the carried 30 s complete a minute.
    at(10, 20, 0);
    COOK_statsCookStarted();
    at(10, 30, 0);
    COOK_statsCookCancelled();
    EXPECT_EQ(NVM_paramGetValue(COOK_MINUTES_LEFT), 5U);
    EXPECT_EQ(NVM_paramGetValue(COOK_MINUTES_RIGHT), 3U);
    at(10, 40, 0);
    COOK_statsCookStarted();
    at(10, 40, 30);
    // This cook lasts 30 s, and with the 30 s carried over it makes one full minute, from 3 to 4.
    // The ten cancelled minutes in between left the carry untouched.
    COOK_statsCookDone(1, 0, 0);
    EXPECT_EQ(NVM_paramGetValue(COOK_MINUTES_RIGHT), 4U);
}

}  // namespace
