/*
 * Checks how four fixed-size parameter records, each kept as a primary and a backup copy in an
 * EEPROM image, survive damage. A load takes a valid primary, otherwise the backup, otherwise
 * factory values, and repairs the copy that was bad. The first word of a record holds a checksum,
 * or 0xFFFFFFFF for the statistics, and the second holds a layout mark. The tests share the
 * fixture's image and its log of writes, so a test that compares exact writes clears the log
 * first.
 */
#include "params_fixture.h"

#include "testkit/trace_capture.h"

#include <cstring>

namespace {

using EepromRecords = ParamsTest;
using W = std::pair<std::uint32_t, std::uint32_t>;

TEST_F(EepromRecords, AnEmptyImageGetsEveryFactoryRecordInBothCopies)
{
    TraceCapture trace;
    ASSERT_EQ(NVM_loadAll(), 1);
    // 11292 is 11264 + 28, the end of the commission backup, which is the highest copy read here.
    EXPECT_GE(root.read_bytes(EEPROM_IMAGE_PATH).size(), 11292u);

    // The first word is a byte sum that starts at 0xFFFFFFFF, so adding the mark byte 48 wraps
    // round to 47, or 0x2F.
    const Bytes commission{0x2F, 0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(image(10240, 28), commission);
    EXPECT_EQ(image(11264, 28), commission);
    EXPECT_TRUE(trace.contains("Writing commission default"));
    EXPECT_TRUE(trace.contains("else part of CW Struct Updtd"));
    EXPECT_TRUE(trace.contains("total size of stat = 744"));

    struct Record {
        std::uint32_t primary, backup, size, mark;
        const GroupInfo* info;
    };
    for (const Record& r : {Record{0, 1024, 152, 67, &GROUP_CW}, Record{2048, 4096, 248, 54, &GROUP_VATLIB},
                            Record{6144, 8192, 744, 53, &GROUP_STATISTICS}}) {
        const Bytes p = image(r.primary, r.size);
        ASSERT_EQ(p.size(), r.size);
        EXPECT_EQ(p, image(r.backup, r.size)) << r.primary;
        EXPECT_EQ(get_le32(&p[4]), r.mark) << r.primary;
        Bytes expected(factory_image(r.info->store).begin(), factory_image(r.info->store).end());
        // The statistics carry a fixed validity word instead of a sum and get two dates stamped at
        // load. The other records differ from the factory image only in the checksum.
        if (r.info != &GROUP_STATISTICS) {
            EXPECT_EQ(get_le32(&p[0]), group_checksum(*r.info, p.data()));
            put_le32(expected.data(), group_checksum(*r.info, expected.data()));
        } else {
            put_le32(expected.data(), 0xFFFFFFFF);
            std::memcpy(&expected[8], "\x0a\x03\x18\x0a\x03\x18", 6);  // today in 290 and 291
        }
        EXPECT_EQ(p, expected) << r.primary;
    }
    EXPECT_EQ(image(6144 + 448 + 4, 2), (Bytes{3, 3}));
    EXPECT_EQ(image(6144 + 736, 2), (Bytes{10, 0}));
    // Primaries first, chunk by chunk: 152 = 64 + 64 + 24.
    ASSERT_GE(image_writes().size(), 3u);
}

TEST_F(EepromRecords, ADamagedPrimaryIsRepairedChunkByChunkFromTheBackup)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(ENERGY_SAVING_IDLE_TIME_MIN, 30);
    NVM_flushDirtyGroups();
    Bytes p = image(0, 152);
    // Byte 20 lies in the first 64-byte chunk, so the repair must rewrite that chunk alone and
    // leave the 64 and 24 bytes after it.
    p[20] ^= 0xFF;
    put_image(0, p);
    image_writes().clear();

    restart();
    EXPECT_EQ(NVM_paramGetValue(ENERGY_SAVING_IDLE_TIME_MIN), 30u);
    EXPECT_EQ(image_writes(), (std::vector<W>{{0, 64}}));
    EXPECT_EQ(image(0, 152), image(1024, 152));

    // And the other way round: a damaged backup is rewritten from the primary.
    Bytes b = image(1024 + 128, 24);
    // This is the last chunk of the record, 152 - 128 = 24 bytes long, so its repair is a short
    // write.
    b[3] ^= 1;
    put_image(1024 + 128, b);
    image_writes().clear();
    restart();
    EXPECT_EQ(image_writes(), (std::vector<W>{{1024 + 128, 24}}));
}

TEST_F(EepromRecords, SavingUnchangedParametersWritesNothing)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    image_writes().clear();
    nvm_record_save(RECORD_COMMISSION);
    EXPECT_TRUE(image_writes().empty());
    const std::uint8_t date[3] = {1, 2, 3};
    NVM_paramSet(Commission_Date, date);
    nvm_record_save(RECORD_COMMISSION);
    // One changed field rewrites both copies, primary first. The 28 bytes fit in one chunk, so
    // each copy takes a single write.
    EXPECT_EQ(image_writes(), (std::vector<W>{{10240, 28}, {11264, 28}}));
}

TEST_F(EepromRecords, BothCopiesDamagedOrAForeignMarkGiveTheFactoryRecord)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(431, 0x010203);
    NVM_flushDirtyGroups();
    // A foreign layout mark with a right checksum.
    Bytes c = image(10240, 28);
    // The right mark is 48. The checksum is recomputed afterwards so that only the mark can cause
    // the refusal, and both copies get the record so that no valid backup remains.
    put_le32(&c[4], 47);
    c = with_checksum(GROUP_COMMISSION, c);
    put_image(10240, c);
    put_image(11264, c);
    TraceCapture trace;
    restart();
    EXPECT_TRUE(trace.contains("Writing commission default"));
    EXPECT_EQ(NVM_paramGetValue(431), 0u);
    EXPECT_EQ(image(10244, 1), Bytes{48});
}

TEST_F(EepromRecords, TheConfigurationBackupReplacesADamagedRecordWhenAsked)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    Bytes backup(152, 0);
    put_le32(&backup[4], 67);
    put_le16(&backup[8], 1);   // ENERGY_TYPE
    backup[148] = 5;           // LANE_ASSIGNMENT
    NVM_paramSet(CW_RECORD_BACKUP, backup.data());
    NVM_paramSetValue(CW_RECORD_RESTORE, 1);
    NVM_flushDirtyGroups();
    // Neither fill pattern gives 67 in the second word, so both copies are refused and the load
    // has to turn to the configuration backup.
    put_image(0, Bytes(152, 0x11));
    put_image(1024, Bytes(152, 0x22));

    // The model group is loaded after this record at start-up, so the backup
    // serves a later load (the C-copy check and the restore).
    TraceCapture trace;
    nvm_record_load(RECORD_CW);
    EXPECT_TRUE(trace.contains("CW Struct Updtd"));
    // The factory path logs a line that also contains the text checked above, so only this check
    // tells the two paths apart.
    EXPECT_FALSE(trace.contains("else part"));
    EXPECT_EQ(NVM_paramGetValue(ENERGY_TYPE), 1u);
    EXPECT_EQ(NVM_paramGetValue(LANE_ASSIGNMENT), 5u);
    EXPECT_EQ(image(0, 152), image(1024, 152));
}

TEST_F(EepromRecords, StatisticsNeedTheFullValidityWord)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(307, 77);
    NVM_flushDirtyGroups();
    // A primary whose first word is 0x0000FFFF is invalid: the backup is taken.
    put_image(6144, Bytes{0xFF, 0xFF, 0, 0});
    restart();
    EXPECT_EQ(NVM_paramGetValue(307), 77u);
    EXPECT_EQ(image(6144, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // Both invalid: the factory record.
    put_image(6144, Bytes{0xFF, 0xFF, 0, 0});
    put_image(8192, Bytes{0xFF, 0xFF, 0, 0});
    restart();
    EXPECT_EQ(NVM_paramGetValue(307), 0u);
    EXPECT_EQ(param(290), (Bytes{10, 3, 24}));
}

TEST_F(EepromRecords, AnImageThatCannotBeWrittenIsReportedAtStartAndRestartsLater)
{
    // At start-up: the storage error instead of hanging.
    EEPROM_Close();
    EXPECT_EQ(NVM_loadAll(), 0);
    EXPECT_TRUE(root.exists("/opt/KT2600/NVMSETT"));

    // Afterwards: four attempts, then the software reset.
    EXPECT_EQ(EEPROM_Init(), 1);
    restart();
    EEPROM_Close();
    // ENERGY_TYPE belongs to the CW record, so the flush has to write to the closed EEPROM. The
    // reset arrives here as an exception.
    NVM_paramSetValue(ENERGY_TYPE, 1);
    EXPECT_THROW(NVM_flushDirtyGroups(), ResetRequested);
}

}  // namespace
