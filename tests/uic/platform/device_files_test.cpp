/*
 * Checks three small users of device files inside a temporary root: the heartbeat that copies the
 * uptime, the board number kept in a text file, and the EEPROM image. A software reset stops the
 * heartbeat for good within the test, and a missing board file is created on reading. The EEPROM
 * calls work on one image that EEPROM_Init opens and EEPROM_Close shuts, so they succeed only
 * between the two.
 */
#include "platform/board_number.h"
#include "platform/eeprom_file.h"
#include "platform/watchdog.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

struct ResetCalled {};
// Throwing leaves software_reset at once and brings control back to the test, which catches it
// with EXPECT_THROW.
void throw_on_reset() { throw ResetCalled{}; }

TEST(Heartbeat, WritesTheWholeSecondsOfTheUptime)
{
    TempRoot root;
    root.write("/proc/uptime", "12345.67 9.1\n");
    root.mkdir("/tmp/wdt");
    software_reset_set_hook(throw_on_reset);
    EXPECT_EQ(watchdog_beat(), 1);
    // The fraction is cut, not rounded: 12345.67 gives 12345.
    EXPECT_EQ(root.read("/tmp/wdt/KT2600"), "12345\n");

    // After a software reset the file keeps its last value.
    EXPECT_THROW(software_reset(), ResetCalled);
    EXPECT_TRUE(software_reset_requested());
    root.write("/proc/uptime", "20000.00 1.0\n");
    EXPECT_EQ(watchdog_beat(), 0);
    EXPECT_EQ(root.read("/tmp/wdt/KT2600"), "12345\n");
    // The hook is shared state, so it is taken out again for the tests that follow.
    software_reset_set_hook(nullptr);
}

TEST(Heartbeat, UnreadableUptimeSkipsTheRound)
{
    TempRoot root;
    root.mkdir("/tmp/wdt");
    root.write("/proc/uptime", "garbage");
    EXPECT_EQ(watchdog_beat(), 0);
    EXPECT_FALSE(root.exists("/tmp/wdt/KT2600"));
}

TEST(BoardNumber, ReadCreatesMissingFileAndParsesTheFormat)
{
    TempRoot root;
    EXPECT_EQ(read_vat_id(), 0);
    EXPECT_EQ(root.read("/opt/KT2600/vat_id.cfg"), "vat_id = 0\n");

    struct Case {
        const char* content;
        int expected;
    };
    // The line break is optional, and a wrong key or an empty file gives 0. A value of 300 is held
    // at 255; cutting it to eight bits would give 44.
    for (const Case& c : {Case{"vat_id = 3\n", 3}, Case{"vat_id = 5", 5}, Case{"board=3\n", 0}, Case{"", 0},
                          Case{"vat_id = 6\n", 6}, Case{"vat_id = 300\n", 255}}) {
        root.write("/opt/KT2600/vat_id.cfg", c.content);
        EXPECT_EQ(read_vat_id(), c.expected) << c.content;
    }
    EXPECT_EQ(write_vat_id(4), 4);
    EXPECT_EQ(root.read("/opt/KT2600/vat_id.cfg"), "vat_id = 4\n");
}

TEST(BoardNumber, UncreatableFileGivesSeven)
{
    TempRoot root;
    // Without the folder the file can be neither read nor created, so both calls report the error
    // value instead of a board number.
    root.remove("/opt/KT2600");
    EXPECT_EQ(read_vat_id(), VAT_ID_FILE_ERROR);
    EXPECT_EQ(write_vat_id(2), VAT_ID_FILE_ERROR);
}

// The root is a member and so exists before SetUp opens the image, and TearDown closes the image
// before the root goes away.
class EepromImage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(EEPROM_Init(), 1); }
    void TearDown() override { EEPROM_Close(); }
    TempRoot root;
};

TEST_F(EepromImage, WritePastTheEndGrowsTheFileWithZeroGap)
{
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(EEPROM_Write(11264, data, sizeof data), 1);
    struct stat st{};
    ASSERT_EQ(::stat(root.host(EEPROM_IMAGE_PATH).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 11264 + 4);
    std::uint8_t back[8] = {};
    // Bytes 11260 to 11267 straddle the border: four from the gap, then the four written at 11264.
    EXPECT_EQ(EEPROM_Read(11260, back, 8), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 8), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 3, 4}));
}

TEST_F(EepromImage, ReadPastTheEndFails)
{
    std::vector<std::uint8_t> block(100, 0xAB);
    ASSERT_EQ(EEPROM_Write(0, block.data(), 100), 1);
    std::uint8_t buf[28];
    // A read is all or nothing: 90 + 28 = 118 runs past the 100 bytes, while 72 + 28 = 100 ends
    // exactly at the end.
    EXPECT_EQ(EEPROM_Read(90, buf, 28), 0);
    EXPECT_EQ(EEPROM_Read(72, buf, 28), 1);
}

TEST_F(EepromImage, ClosedImageFailsWithoutTouchingFiles)
{
    // TearDown closes the image once more, so closing twice has to be harmless.
    EEPROM_Close();
    std::uint8_t b = 1;
    EXPECT_EQ(EEPROM_Write(0, &b, 1), 0);
    EXPECT_EQ(EEPROM_Read(0, &b, 1), 0);
}

TEST_F(EepromImage, ConcurrentWritersNeverLandAtAnotherWritersOffset)
{
    constexpr int kWriters = 4;
    constexpr int kRecord = 64;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([w] {
            // Each writer fills its own 64 bytes with its number plus one, so a byte tells who
            // wrote it and 0 means nobody. If positioning and writing could be split by another
            // thread, a record would land in a neighbour's slot.
            std::vector<std::uint8_t> rec(kRecord, static_cast<std::uint8_t>(w + 1));
            for (int i = 0; i < 200; ++i)
                EEPROM_Write(static_cast<std::uint32_t>(w * kRecord), rec.data(), kRecord);
        });
    }
    for (auto& t : writers)
        t.join();
    for (int w = 0; w < kWriters; ++w) {
        std::vector<std::uint8_t> rec(kRecord);
        ASSERT_EQ(EEPROM_Read(static_cast<std::uint32_t>(w * kRecord), rec.data(), kRecord), 1);
        EXPECT_EQ(rec, std::vector<std::uint8_t>(kRecord, static_cast<std::uint8_t>(w + 1)));
    }
}

}  // namespace
