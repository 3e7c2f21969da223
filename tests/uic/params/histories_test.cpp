// Resets and histories: the error-history ring, the oil-disposal record with
// its three-slot history, the access-code, recovery-fault, error-history and
// oil-life resets.
#include "params_fixture.h"

#include "control/clock/clock_ao.h"
#include "params/histories.h"
#include "can/can_send.h"
#include "testkit/can_capture.h"

#include <algorithm>

#include <string>

namespace {

// CAN identifiers used to pick the expected messages out of the captured traffic.
constexpr std::uint32_t LON_ALARM = 0x241;
constexpr std::uint32_t RECOVERY_COUNT = 0x19A;
constexpr std::uint32_t REMOTE_MON_ERROR = 0x10D;

// Sets the clock to a known moment before each test, so that the dates and times stamped into the
// histories can be compared as fixed bytes. The clock record runs second, minute, hour, day,
// month, year, weekday.
class Histories : public ParamsTest {
protected:
    Histories()
    {
        RTC_init();
        clock = RTC_getAO();
        // 10 March 2024, 14:25:36
        clock->setClock(ClockRecord{36, 25, 14, 10, 3, 24, 1});
        NVM_paramSetValue(UI_NODE_ID, 0);
    }

    Bytes entry(unsigned i) const { return param(static_cast<ParamId>(ERROR_HISTORY_BASE + i)); }

    ClockAo* clock = nullptr;
};

TEST_F(Histories, ElevenErrorsLeaveTheNewestInTheFirstEntry)
{
    CanCapture can;
    for (std::uint8_t n = 1; n <= 11; ++n) {
        // The second is set to n, so each entry shows which call wrote it.
        clock->setClock(ClockRecord{n, 25, 14, 10, 3, 24, 1});
        NVM_errorHistoryAdd(static_cast<std::uint8_t>(40 + n), n % 3);
    }
    // An entry holds the error number, the second argument, day, month, year, second, minute and
    // hour. The eleventh call gives 40 + 11 = 51 and 11 % 3 = 2.
    EXPECT_EQ(entry(0), (Bytes{51, 2, 10, 3, 24, 11, 25, 14}));  // the eleventh overwrote the first
    // Entry i still comes from call i + 1: entry 9 was written by the tenth call and holds 50, 1
    // and second 10.
    for (unsigned i = 1; i < ERROR_HISTORY_ENTRIES; ++i)
        EXPECT_EQ(entry(i), (Bytes{std::uint8_t(41 + i), std::uint8_t((i + 1) % 3), 10, 3, 24, std::uint8_t(i + 1), 25,
                                   14}))
            << i;
    // The index names the entry to be written next. Eleven calls on ten entries leave it at 1.
    EXPECT_EQ(NVM_paramGetValue(ERROR_HISTORY_INDEX), 1U);
    const auto reports = can.frames(REMOTE_MON_ERROR);
    ASSERT_EQ(reports.size(), 11U);
    EXPECT_EQ(reports.back().data[6], 51);  // the E-number
}

TEST_F(Histories, ADamagedIndexStartsTheRingAgain)
{
    // 200 is no valid entry number, so the add must fall back to entry 0 instead of computing a
    // parameter id far beyond the ring.
    NVM_paramSetValue(ERROR_HISTORY_INDEX, 200);
    NVM_errorHistoryAdd(63, 1);
    EXPECT_EQ(entry(0), (Bytes{63, 1, 10, 3, 24, 36, 25, 14}));
    EXPECT_EQ(NVM_paramGetValue(ERROR_HISTORY_INDEX), 1U);
    // 9 is the last valid index: the entry is still used, and the index then wraps to 0.
    NVM_paramSetValue(ERROR_HISTORY_INDEX, 9);
    NVM_errorHistoryAdd(64, 2);
    EXPECT_EQ(entry(9)[0], 64);
    EXPECT_EQ(NVM_paramGetValue(ERROR_HISTORY_INDEX), 0U);
}

TEST_F(Histories, ClearingTheErrorHistoryEmptiesEveryEntry)
{
    for (std::uint8_t n = 0; n < 4; ++n)
        NVM_errorHistoryAdd(40, 0);
    NVM_clearErrorHistory();
    for (unsigned i = 0; i < ERROR_HISTORY_ENTRIES; ++i)
        EXPECT_EQ(entry(i), Bytes(8, 0));
    EXPECT_EQ(NVM_paramGetValue(ERROR_HISTORY_INDEX), 0U);
}

// The parameters of one vat's disposal: oil life since the last disposal,
// totals, history, date, cleared counters.
struct DisposalParams {
    ParamId since, total, count, history, date, cleared_a, cleared_b;
};
// The two sides do not follow one numbering rule. The right vat has the higher id of each pair for
// oil life, history, date and cleared counters, but the lower one for total and count.
constexpr DisposalParams RIGHT{293, 439, 441, 299, 291, 295, 297};
constexpr DisposalParams LEFT{292, 440, 442, 298, 290, 294, 296};

// Byte 0 of the 8-byte history is the index of the next slot. Three 16-bit slots start at byte 2,
// so slot 2 fills bytes 6 and 7.
std::uint16_t history_slot(const Bytes& h, unsigned slot) { return get_le16(&h[2 + 2 * slot]); }

TEST_F(Histories, DisposalsFillTheThreeSlotsOfTheOilLifeHistoryInTurn)
{
    struct Case {
        std::uint8_t vat;
        DisposalParams p;
    };
    // Vat 7 is expected to be treated like vat 0, as the left one.
    for (const Case& c : {Case{1, RIGHT}, Case{0, LEFT}, Case{7, LEFT}}) {
        SCOPED_TRACE("vat " + std::to_string(c.vat));
        nvm_reset_memory();
        NVM_paramSetValue(OQS_ADVANCE_OIL_NOTICE, 2);
        NVM_paramSetValue(239, 777);
        CanCapture can;
        // The four disposals book 100, 200, 300 and 400. The last one wraps into slot 0 and leaves
        // the index at 1, while the total still counts all four: 1000.
        for (std::uint16_t n = 1; n <= 4; ++n) {
            NVM_paramSetValue(c.p.since, 100 * n);
            NVM_paramSetValue(c.p.cleared_a, 5);
            NVM_paramSetValue(c.p.cleared_b, 6);
            NVM_oilDisposeRecord(c.vat);
            // Only the first round can show this move. For the right vat it empties 239, so the
            // 777 is gone afterwards.
            if (n == 1) {
                // The right vat's disposal carries 239 into 236.
                EXPECT_EQ(NVM_paramGetValue(236), c.vat == 1 ? 777U : 0U);
                EXPECT_EQ(NVM_paramGetValue(239), c.vat == 1 ? 0U : 777U);
            }
            EXPECT_EQ(NVM_paramGetValue(c.p.since), 0U);
            EXPECT_EQ(NVM_paramGetValue(c.p.cleared_a), 0U);
            EXPECT_EQ(NVM_paramGetValue(c.p.cleared_b), 0U);
        }
        const Bytes h = param(c.p.history);
        EXPECT_EQ(history_slot(h, 0), 400);  // the fourth overwrote the first
        EXPECT_EQ(history_slot(h, 1), 200);
        EXPECT_EQ(history_slot(h, 2), 300);
        EXPECT_EQ(h[0], 1);
        EXPECT_EQ(NVM_paramGetValue(c.p.total), 1000U);
        EXPECT_EQ(NVM_paramGetValue(c.p.count), 4U);
        EXPECT_EQ(param(c.p.date), (Bytes{10, 3, 24}));
        // The oil life restarts: the change date and the notice days.
        EXPECT_EQ(param(OIL_CHANGE_DATE), (Bytes{36, 25, 14, 10, 3, 24, 1}));
        EXPECT_EQ(NVM_paramGetValue(601), 3U);
        EXPECT_EQ(can.frames(0x300).size(), 4U);
        // Each disposal sends one message common to both sides and one that depends on the side,
        // and the other side's message must not appear.
        EXPECT_EQ(can.frames(c.vat == 1 ? 0x306 : 0x312).size(), 4U);
        EXPECT_EQ(can.frames(c.vat == 1 ? 0x312 : 0x306).size(), 0U);
    }
}

TEST_F(Histories, ADamagedHistoryIndexWritesTheFirstSlot)
{
    Bytes h(8, 0);
    // Used as it stands, index 9 would point at byte 2 + 2 * 9 = 20, well outside the 8-byte
    // record.
    h[0] = 9;
    NVM_paramSet(299, h.data());
    NVM_paramSetValue(293, 55);
    NVM_oilDisposeRecord(1);
    const Bytes after = param(299);
    EXPECT_EQ(history_slot(after, 0), 55);
    EXPECT_EQ(after[0], 1);
}

TEST_F(Histories, TheRecoveryFaultResetClearsTheRightVatAndTheLeftOnASplitFryer)
{
    for (std::uint16_t split : {0, 1}) {
        SCOPED_TRACE(split != 0 ? "split" : "full vat");
        NVM_paramSetValue(VAT_LIB_SIZE, split);
        const Bytes raised{1, 2, 3, 4, 5, 24, 1};
        // All values are raised again in each round because the round before cleared some of them.
        // The even ids belong to the left vat, the odd ones to the right.
        for (ParamId id : {366, 367})
            NVM_paramSetValue(id, 4);
        for (ParamId id : {368, 369})
            NVM_paramSetValue(id, 3);
        for (ParamId id : {370, 371})
            NVM_paramSet(id, raised.data());
        // The alarms are raised before the capture starts, so the capture holds only the messages
        // of the reset itself.
        CAN_Send_Lon_Alarm_Status(7, 0, 1);
        CAN_Send_Lon_Alarm_Status(7, 1, 1);
        CanCapture can;
        NVM_clearRecoveryFault();
        EXPECT_EQ(NVM_paramGetValue(367), 0U);
        EXPECT_EQ(NVM_paramGetValue(369), 0U);
        EXPECT_EQ(param(371), Bytes(7, 0));
        EXPECT_EQ(NVM_paramGetValue(366), split != 0 ? 0U : 4U);
        EXPECT_EQ(NVM_paramGetValue(368), split != 0 ? 0U : 3U);
        EXPECT_EQ(param(370), split != 0 ? Bytes(7, 0) : raised);
        // One count message goes out for each vat that was cleared.
        EXPECT_EQ(can.frames(RECOVERY_COUNT).size(), split != 0 ? 2U : 1U);
        // Alarm 7 is cleared on both vats either way.
        const auto alarms = can.frames(LON_ALARM);
        ASSERT_EQ(alarms.size(), 2U);
        // The 0x10 bit of byte 1 has to be off in the message of a cleared alarm.
        for (const CanMsg& m : alarms)
            EXPECT_EQ(m.data[1] & 0x10, 0);
    }
}

TEST_F(Histories, TheOilLifeResetStampsNowAndClearsTheVatsCounters)
{
    struct Case {
        std::uint8_t vat;
        ParamId stamp;
        std::array<ParamId, 3> cleared;
    };
    // The list joins the parameters of both vats, so a reset that touches the wrong vat is
    // noticed.
    const std::array<ParamId, 8> watched = {432, 433, 307, 308, 344, 345, 309, 310};
    for (const Case& c : {Case{0, 432, {307, 344, 309}}, Case{1, 433, {308, 345, 310}}}) {
        // The 4-byte counters take a number. The 7-byte stamps have no numeric value and need a
        // byte pattern.
        for (ParamId id : watched)
            if (NVM_paramLength(id) == 4)
                NVM_paramSetValue(id, 11);
            else
                NVM_paramSet(id, Bytes(7, 9).data());
        NVM_oilLifeReset(c.vat);
        EXPECT_EQ(param(c.stamp), (Bytes{36, 25, 14, 10, 3, 24, 1}));
        for (ParamId id : c.cleared)
            EXPECT_EQ(NVM_paramGetValue(id), 0U) << id;
        for (ParamId id : watched) {
            // What this reset had to change was checked above; everything else must still hold its
            // preset value.
            if (id == c.stamp || std::find(c.cleared.begin(), c.cleared.end(), id) != c.cleared.end())
                continue;
            EXPECT_EQ(param(id), NVM_paramLength(id) == 4 ? (Bytes{11, 0, 0, 0}) : Bytes(7, 9)) << id;
        }
    }
    // Another vat changes nothing.
    for (ParamId id : watched)
        NVM_paramSet(id, Bytes(NVM_paramLength(id), 5).data());
    NVM_oilLifeReset(2);
    for (ParamId id : watched)
        EXPECT_EQ(param(id), Bytes(NVM_paramLength(id), 5)) << id;
}

// Builds a 15-byte code field: the digits as characters, then zeros. The digits must stay below 15
// characters, or no closing zero is left.
Bytes code(const char* digits)
{
    Bytes b(15, 0);
    for (std::size_t i = 0; digits[i] != '\0'; ++i)
        b[i] = static_cast<std::uint8_t>(digits[i]);
    return b;
}

TEST_F(Histories, TheAccessCodeResetsRestoreTheirFactoryCodes)
{
    // The list is wider than what either reset restores, so the codes that must stay untouched are
    // checked too.
    const std::array<ParamId, 11> codes = {68, 69, 70, 71, 72, 78, 79, 84, 92, 98, 99};
    const auto scramble = [&] {
        for (ParamId id : codes)
            NVM_paramSet(id, code("1111").data());
    };
    scramble();
    NVM_resetPasscodes();
    for (ParamId id : codes) {
        // This reset restores 68, 70, 71 and 78 only; the one tested below also covers 69 and 72.
        const char* expected = id == 68 || id == 78 ? "8739" : id == 70 || id == 71 ? "8247" : "1111";
        EXPECT_EQ(param(id), code(expected)) << id;
    }
    // Scrambling again keeps the results of the first reset from passing for those of the second.
    scramble();
    NVM_resetPasswords();
    for (ParamId id : codes) {
        const char* expected = id == 68 || id == 78 || id == 72 ? "8739"
                               : id == 69                      ? "5913"
                               : id == 70 || id == 71          ? "8247"
                                                               : "1111";
        EXPECT_EQ(param(id), code(expected)) << id;
    }
}

TEST_F(Histories, ResettingFactoryCodesMarksNothingForWriting)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_flushDirtyGroups();
    // After a fresh load the codes already equal the factory ones, so both resets write identical
    // bytes and no flag may be set.
    NVM_resetPasscodes();
    NVM_resetPasswords();
    EXPECT_FALSE(params_any_dirty(GROUP_SYSSETT.first, GROUP_SYSSETT.last));
}

TEST_F(Histories, ClearingTheDailyFilterStatisticsZeroesAllSeven)
{
    // The loop relies on the ids of the daily statistics being consecutive, today's first.
    for (ParamId id = DAILY_FILTER_STATS_TODAY; id <= DAILY_FILTER_STATS_LAST; ++id)
        NVM_paramSet(id, Bytes(14, 3).data());
    NVM_clearDailyFilterStats();
    for (ParamId id = DAILY_FILTER_STATS_TODAY; id <= DAILY_FILTER_STATS_LAST; ++id)
        EXPECT_EQ(param(id), Bytes(14, 0)) << id;
}

}  // namespace
