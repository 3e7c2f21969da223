// The Modbus client and the heating-control boards with the program's time
// running 8 times faster than real time (UIC_TIME_SCALE=8): the line's
// timing and a board's answer time keep their real length, and a board's
// status poll never follows the last sooner than one poll's real time, so
// the polls cannot crowd the line however fast the program's time runs.

#include "sib_fixture.h"

#include "platform/os_layer.h"
#include "platform/rtc.h"
#include "testkit/temp_root.h"
#include "testkit/utc_time.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr std::uint32_t kScale = 8;
// Before anything reads the factor (it is read once, at the first use).
const bool kScaleSet = ::setenv("UIC_TIME_SCALE", "8", 1) == 0;

std::int64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The fryer's clock started at midnight of 1 January 2030, ten real seconds
// before this program: so its controllers (and one started again) all read
// one clock.
const std::int64_t kOriginMono = monotonic_ns() - 10 * 1000000000LL;
const bool kOriginSet =
    ::setenv("UIC_TIME_ORIGIN",
             (std::to_string(utc_seconds(2030, 1, 1, 0, 0, 0) * 1000000000LL) + "," + std::to_string(kOriginMono)).c_str(),
             1) == 0;

constexpr std::uint8_t SIB0 = 0x10;

TEST(TimeScale, TheFactorIsReadFromTheEnvironmentAndRealTicksGrowByIt)
{
    ASSERT_TRUE(kScaleSet);
    ASSERT_EQ(os_time_scale(), kScale);
    EXPECT_EQ(qf::real_ticks(MODBUS_SILENCE_TICKS), kScale * MODBUS_SILENCE_TICKS);
    EXPECT_EQ(qf::real_ticks(0), 0U);
}

TEST(TimeScale, TheClockOfDayRunsFromTheFryersOriginAtTheFactor)
{
    ASSERT_TRUE(kOriginSet);
    TempRoot root;
    root.write(RTC_DEVICE_PATH, "offset=0\n");
    RtcTimeDate now{};
    const double real_s = static_cast<double>(monotonic_ns() - kOriginMono) / 1e9;
    ASSERT_EQ(HAL_getTimeDate(&now), 1);
    EXPECT_EQ(now.year, 30);
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.day, 1);
    const double read_s = now.hour * 3600.0 + now.minute * 60.0 + now.second;
    EXPECT_NEAR(read_s, real_s * kScale, 2.0 * kScale);
}

class ScaledModbusTest : public SibTest {
protected:
    bool read_regs(std::uint8_t retries)
    {
        return QpModbusClient_inputRegistersRead(&client, SIB0, 0, 1, retries, regs, &req, &requester);
    }
    std::array<std::uint16_t, 4> regs{};
    ModbusRequest req;
};

TEST_F(ScaledModbusTest, TheReplyTimeOutTheSilenceAndThePauseLastTheirRealTime)
{
    ASSERT_EQ(os_time_scale(), kScale);
    // A board that never answers: the time-out runs 8 times its ticks.
    board(0).silent = true;
    ASSERT_TRUE(read_regs(0));
    fw.settle();
    const unsigned timeout = kScale * (QpModbusClient_pollTimeOutGet(&client) / qf::kTickPeriodMs);
    tick(timeout - 1);
    EXPECT_TRUE(requester.got.empty()) << "given up before a board could answer";
    tick();
    EXPECT_EQ(requester.got, std::vector<QSignal>{MBC_REPLY_TIMEOUT});

    // An answer is judged only after the line's real silence; the next
    // request waits the real pause.
    const unsigned pause = kScale * (MODBUS_POLL_DELAY_MS / qf::kTickPeriodMs);
    tick(pause);
    board(0).silent = false;
    requester.got.clear();
    line.clear_sent();
    line.sent_at.clear();
    ASSERT_TRUE(read_regs(0));
    ModbusRequest second;
    std::array<std::uint16_t, 4> second_regs{};
    ASSERT_TRUE(QpModbusClient_inputRegistersRead(&client, SIB0, 0, 1, 0, second_regs, &second, &listener));
    fw.settle();
    ASSERT_EQ(line.sent().size(), 1U);
    tick(kScale * MODBUS_SILENCE_TICKS - 1);
    EXPECT_TRUE(requester.got.empty()) << "a reply judged before the line fell silent";
    tick();
    EXPECT_EQ(requester.got, std::vector<QSignal>{MBC_REPLY_OK_SIG});
    tick(pause - 1);
    EXPECT_EQ(line.sent().size(), 1U) << "the next request without the pause";
    tick();
    EXPECT_EQ(line.sent().size(), 2U);
}

TEST_F(ScaledModbusTest, AStatusPollFollowsTheLastNoSoonerThanOnePollsRealTime)
{
    ASSERT_EQ(os_time_scale(), kScale);
    SIB_start(&sib0, nullptr);
    SIB_start(&sib1, nullptr);
    fw.settle();
    const unsigned run = 4000;  // 5 s of real time
    tick(run);
    // Every status read of a board comes at least one poll's real time after
    // the end of the board's last transaction (its reply taken after the
    // silence), never less, and the line was never asked for two at once.
    const unsigned gap = kScale * MODBUS_TRANSACTION_TICKS;
    ASSERT_GT(gap, SIB_POLL_TICKS) << "the program's period alone would crowd the line";
    for (std::uint8_t vat = 0; vat < 2; ++vat) {
        std::vector<unsigned> reads;
        for (std::size_t i = 0; i < line.sent().size(); ++i)
            if (line.sent()[i][0] == SIB0 + vat && line.sent()[i][1] == MODBUS_FN_READ_INPUT_REGISTERS)
                reads.push_back(line.sent_at[i]);
        ASSERT_GE(reads.size(), 3U) << "vat " << int(vat);
        for (std::size_t i = 1; i < reads.size(); ++i) {
            // A cycle: the input read, its silence, the pause, the discrete
            // read and its silence, then the gap.
            const unsigned cycle = reads[i] - reads[i - 1];
            EXPECT_GE(cycle, 2 * kScale * MODBUS_SILENCE_TICKS + gap) << "vat " << int(vat) << " read " << i;
        }
    }
    // Each transaction starts after the previous one ended: the sends are at
    // least a silence apart.
    for (std::size_t i = 1; i < line.sent_at.size(); ++i)
        EXPECT_GE(line.sent_at[i] - line.sent_at[i - 1], kScale * MODBUS_SILENCE_TICKS) << "send " << i;
}

}  // namespace
