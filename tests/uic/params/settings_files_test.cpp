/*
 * Drives the storage of parameter groups from the first start to damaged files. A settings group
 * lives in two equal files, A and B, each opening with a checksum word and a version word; some
 * records live in the EEPROM image instead, again as two copies. The tests load, change a
 * parameter, flush, alter or remove files, restart and compare bytes. A value that was set but not
 * flushed exists in memory alone, so the flush has to come before a restart that should find it.
 */
#include "params_fixture.h"

#include "testkit/trace_capture.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using SettingsFiles = ParamsTest;

TEST_F(SettingsFiles, FirstStartWritesEveryGroupFromTheFactoryImage)
{
    TraceCapture trace;
    ASSERT_EQ(NVM_loadAll(), 1);

    // These two images are spelled out byte by byte, so the layout is pinned without the
    // group_checksum helper: 0x38 is the checksum, 0x30 the version 48, and the values begin at
    // byte 8.
    EXPECT_EQ(file("/opt/KT2600/NVMSETT"),
              (Bytes{0x38, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(file("/opt/KT2600/NVMCLN"),
              (Bytes{0x98, 0x01, 0, 0, 48, 0, 0, 0, 0, 0, 0x2C, 0x01, 3, 0, 20, 0, 0, 0, 8, 0, 0x2C, 0x01,
                     0,    0,    8, 0, 30, 0, 120, 0, 0, 0, 0x2C, 0x01, 30, 0, 7, 0, 0, 0, 0, 0, 0, 0}));
    for (const SettingsFile* g : ALL_FILES) {
        const Bytes a = file(g->a);
        EXPECT_EQ(a.size(), store_size(g->info->store)) << g->a;
        EXPECT_EQ(a, file(g->b)) << g->a;
        EXPECT_EQ(get_le32(&a[0]), group_checksum(*g->info, a.data())) << g->a;
        EXPECT_EQ(get_le32(&a[4]), g->info->version) << g->a;
    }
    // The group of parameter 126 is "NVMSYSPA" with its B copy "NVMSYSPB".
    EXPECT_TRUE(root.exists("/opt/KT2600/NVMSYSPA"));
    EXPECT_FALSE(root.exists("/opt/KT2600/NVMSYSP"));
    EXPECT_EQ(get_le32(&file("/opt/KT2600/NVMSYSPA")[4]), 54u);

    // Stamped groups carry the start-up moment.
    const Bytes sys = file("/opt/KT2600/NVMSYSSETT");
    for (std::size_t off : {164u, 171u, 290u})
        EXPECT_EQ(Bytes(sys.begin() + off, sys.begin() + off + 7), TEST_NOW_BYTES) << off;
    EXPECT_EQ(get_le16(&sys[122]), 15);
    EXPECT_TRUE(trace.contains("write_SystemSettings_default"));
    EXPECT_EQ(NVM_paramGetValue(709), 1u);
    const Bytes oil = file("/opt/KT2600/NVMOILA");
    EXPECT_EQ(Bytes(oil.begin() + 8, oil.begin() + 14), (Bytes{10, 3, 24, 36, 25, 14}));
    const Bytes model = file("/opt/KT2600/NVMKT2600A");
    EXPECT_EQ(Bytes(model.begin() + 1640, model.begin() + 1647), TEST_NOW_BYTES);
    EXPECT_EQ(get_le16(&model[8]), 1684);
    EXPECT_TRUE(trace.contains("write_KT2600Settings_default 1684"));
    EXPECT_TRUE(trace.contains("KT2600 default config"));

    // Defaults leave nothing dirty.
    for (ParamId id = 0; id <= PARAM_LAST_PERSISTENT; ++id)
        ASSERT_FALSE(NVM_paramIsDirty(id)) << id;
    // Later tests store 42 and take a return to 100 as proof that defaults replaced the file.
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 100u);
}

TEST_F(SettingsFiles, ASecondStartReadsAndWritesNothing)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(BRIGHTNESS, 42);
    NVM_flushDirtyGroups();
    std::vector<long long> before;
    for (const SettingsFile* g : ALL_FILES) {
        before.push_back(mtime(g->a));
        before.push_back(mtime(g->b));
    }
    const long long image_before = mtime(EEPROM_IMAGE_PATH);
    image_writes().clear();

    restart();
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 42u);
    std::size_t i = 0;
    for (const SettingsFile* g : ALL_FILES) {
        EXPECT_EQ(mtime(g->a), before[i++]) << g->a;
        EXPECT_EQ(mtime(g->b), before[i++]) << g->b;
    }
    EXPECT_EQ(mtime(EEPROM_IMAGE_PATH), image_before);
    EXPECT_TRUE(image_writes().empty());
}

TEST_F(SettingsFiles, OneChangeRewritesOnlyItsGroupAndAnEqualValueNothing)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    for (const SettingsFile* g : ALL_FILES) {
        root.remove(g->a);
        root.remove(g->b);
    }
    image_writes().clear();

    EXPECT_EQ(NVM_paramSetValue(OQS_ENABLE, 0), 1);
    NVM_flushDirtyGroups();
    for (const SettingsFile* g : ALL_FILES) {
        const bool expected = g == &FILE_SYSSETT;
        EXPECT_EQ(root.exists(g->a), expected) << g->a;
        EXPECT_EQ(root.exists(g->b), expected) << g->b;
    }
    EXPECT_TRUE(image_writes().empty());
    const Bytes a = file("/opt/KT2600/NVMSYSSETT");
    EXPECT_EQ(a[281], 0);
    EXPECT_EQ(get_le32(&a[0]), group_checksum(GROUP_SYSSETT, a.data()));
    EXPECT_EQ(a, file("/opt/KT2600/NVMSYSSETTB"));
    EXPECT_FALSE(NVM_paramIsDirty(OQS_ENABLE));

    root.remove("/opt/KT2600/NVMSYSSETT");
    root.remove("/opt/KT2600/NVMSYSSETTB");
    // Setting returns 1 for a changed value and 0 for an equal one; the equal one leaves no mark,
    // so the flush does not bring the deleted files back.
    EXPECT_EQ(NVM_paramSetValue(OQS_ENABLE, 0), 0);
    EXPECT_FALSE(NVM_paramIsDirty(OQS_ENABLE));
    NVM_flushDirtyGroups();
    EXPECT_FALSE(root.exists("/opt/KT2600/NVMSYSSETT"));
    EXPECT_FALSE(root.exists("/opt/KT2600/NVMSYSSETTB"));
}

TEST_F(SettingsFiles, ARecordChangeWritesOnlyItsChangedChunk)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    const long long sett = mtime("/opt/KT2600/NVMSETT");
    image_writes().clear();
    NVM_paramSetValue(LANE_ASSIGNMENT, 3);
    NVM_flushDirtyGroups();
    // Offset 148 and the checksum word: chunks 0 and 2 of the primary copy,
    // then the same chunks of the backup copy.
    using W = std::pair<std::uint32_t, std::uint32_t>;
    // 148 = 2 * 64 + 20 falls in chunk 2, which starts at 128 and is only 24 bytes long; the
    // checksum is in chunk 0. Chunk 1 is skipped. The backup lies 1024 higher, so its chunk 2
    // starts at 1152.
    EXPECT_EQ(image_writes(), (std::vector<W>{{0, 64}, {128, 24}, {1024, 64}, {1152, 24}}));
    EXPECT_EQ(mtime("/opt/KT2600/NVMSETT"), sett);
    EXPECT_EQ(image(148, 1), Bytes{3});
    EXPECT_EQ(image(1024 + 148, 1), Bytes{3});
}

// One way to damage the two copies before a restart. The value survives as long as one copy is
// still good; a copy is either removed or corrupted, since corrupting needs the file to read.
struct Damage {
    const char* name;
    bool remove_a;
    bool corrupt_a;
    bool remove_b;
    bool corrupt_b;
    bool keeps_values;  // the stored value survives
};

TEST_F(SettingsFiles, DamagedCopiesAreRepairedFromTheOtherOrReplacedByDefaults)
{
    const Damage cases[] = {
        {"A missing", true, false, false, false, true},
        {"A corrupt", false, true, false, false, true},
        {"B missing", false, false, true, false, true},
        {"B corrupt", false, false, false, true, true},
        {"both corrupt", false, true, false, true, false},
        {"both missing", true, false, true, false, false},
        {"A missing, B corrupt", true, false, false, true, false},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        nvm_reset_memory();
        ASSERT_EQ(NVM_loadAll(), 1);
        // Memory is reset but the files stay from the previous case. After a case that ended in
        // defaults this writes 42 again; otherwise the value is equal and the repaired files are
        // already good.
        NVM_paramSetValue(BRIGHTNESS, 42);
        NVM_flushDirtyGroups();
        const Bytes good = file("/opt/KT2600/NVMSYSSETT");
        auto corrupt = [&](const char* path) {
            Bytes b = file(path);
            // Byte 200 lies beyond the checksum and version words, so the checksum no longer fits
            // while size and version stay right.
            b[200] ^= 0x5A;
            root.write_bytes(path, b);
        };
        if (d.remove_a)
            root.remove("/opt/KT2600/NVMSYSSETT");
        if (d.corrupt_a)
            corrupt("/opt/KT2600/NVMSYSSETT");
        if (d.remove_b)
            root.remove("/opt/KT2600/NVMSYSSETTB");
        if (d.corrupt_b)
            corrupt("/opt/KT2600/NVMSYSSETTB");

        restart();
        EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), d.keeps_values ? 42u : 100u);
        const Bytes a = file("/opt/KT2600/NVMSYSSETT");
        EXPECT_EQ(a, file("/opt/KT2600/NVMSYSSETTB"));
        if (d.keeps_values) {
            EXPECT_EQ(a, good);
        }
        EXPECT_EQ(get_le32(&a[0]), group_checksum(GROUP_SYSSETT, a.data()));
    }
}

TEST_F(SettingsFiles, AForeignLayoutVersionIsReplacedEvenWithARightChecksum)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(2, 9);
    NVM_flushDirtyGroups();
    Bytes foreign = file("/opt/KT2600/NVMSETT");
    put_le32(&foreign[4], 49);
    // Renewing the checksum leaves the version, 49 instead of 48, as the only thing wrong.
    foreign = with_checksum(GROUP_SETT, foreign);
    // In the second round B is good and holds 9, yet the result is 0: a foreign version in A leads
    // straight to defaults for both files, unlike a corrupt A, which is repaired from B.
    for (bool b_too : {true, false}) {
        SCOPED_TRACE(b_too);
        root.write_bytes("/opt/KT2600/NVMSETT", foreign);
        if (b_too)
            root.write_bytes("/opt/KT2600/NVMSETTB", foreign);
        restart();
        EXPECT_EQ(NVM_paramGetValue(2), 0u);
        EXPECT_EQ(file("/opt/KT2600/NVMSETT"), (Bytes{0x38, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 2, 0,
                                                       0,    0, 0, 0, 0,    0, 0, 0, 0, 0}));
        EXPECT_EQ(file("/opt/KT2600/NVMSETTB"), file("/opt/KT2600/NVMSETT"));
        // Puts 9 back in both files, so the next round starts with a good B and 0 remains a sign
        // of defaults.
        NVM_paramSetValue(2, 9);
        NVM_flushDirtyGroups();
    }
    // A bad A with a foreign B: defaults too.
    Bytes bad = file("/opt/KT2600/NVMSETT");
    // Flipping a bit without renewing the checksum makes A corrupt, not foreign. A good B would
    // repair it, but this one has the wrong version.
    bad[9] ^= 1;
    root.write_bytes("/opt/KT2600/NVMSETT", bad);
    root.write_bytes("/opt/KT2600/NVMSETTB", foreign);
    restart();
    EXPECT_EQ(NVM_paramGetValue(2), 0u);
}

TEST_F(SettingsFiles, BytesAfterABlockAreNeverCarriedAlongAndTheValuesAreKept)
{
    struct Case {
        const char* name;
        bool a_long;
        bool b_long;
        bool b_corrupt;
    };
    const Case cases[] = {
        {"A long", true, false, false},
        {"B long", false, true, false},
        {"both long", true, true, false},
        {"A long, B damaged", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvm_reset_memory();
        ASSERT_EQ(NVM_loadAll(), 1);
        NVM_paramSetValue(BRIGHTNESS, 42);
        NVM_flushDirtyGroups();
        const Bytes good = file("/opt/KT2600/NVMSYSSETT");
        Bytes longer = good;
        // The block in front is unchanged, so its checksum and version still hold; the five extra
        // bytes must be gone from both files after the restart.
        longer.insert(longer.end(), {'S', 'S', 'I', 'D', '='});
        if (c.a_long)
            root.write_bytes("/opt/KT2600/NVMSYSSETT", longer);
        if (c.b_long)
            root.write_bytes("/opt/KT2600/NVMSYSSETTB", longer);
        if (c.b_corrupt) {
            Bytes b = good;
            b[200] ^= 0x5A;
            root.write_bytes("/opt/KT2600/NVMSYSSETTB", b);
        }
        restart();
        EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 42u);
        EXPECT_EQ(file("/opt/KT2600/NVMSYSSETT"), good);
        EXPECT_EQ(file("/opt/KT2600/NVMSYSSETTB"), good);
    }
}

TEST_F(SettingsFiles, AGoodBIsKeptWhenACannotBeRepaired)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(BRIGHTNESS, 42);
    NVM_flushDirtyGroups();
    const Bytes b = file("/opt/KT2600/NVMSYSSETTB");
    // A is replaced by a folder that can be neither removed nor written.
    root.remove("/opt/KT2600/NVMSYSSETT");
    root.write("/opt/KT2600/NVMSYSSETT/blocker", "x");

    nvm_reset_memory();
    // A cannot be repaired, so the load ends in ResetRequested. The values must already be in
    // memory by then, and B must not be touched before A is good.
    EXPECT_THROW(NVM_loadAll(), ResetRequested);
    // B's values were taken, and B itself is still there for the next start.
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 42u);
    EXPECT_EQ(file("/opt/KT2600/NVMSYSSETTB"), b);
}

TEST_F(SettingsFiles, ACopyThatCannotBeWrittenRestartsTheBoardAfterFourAttempts)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    root.remove("/opt/KT2600/NVMSETTB");
    root.write("/opt/KT2600/NVMSETTB/blocker", "x");
    NVM_paramSetValue(2, 1);
    EXPECT_THROW(NVM_flushDirtyGroups(), ResetRequested);
    // A was written before B was tried.
    EXPECT_EQ(file("/opt/KT2600/NVMSETT")[8], 1);
}

TEST_F(SettingsFiles, TheFlushLockHoldsEveryWriteUntilItIsCleared)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    root.remove("/opt/KT2600/NVMSETT");
    root.remove("/opt/KT2600/NVMHDR");
    NVM_flushLock.store(1);
    NVM_paramSetValue(2, 1);
    NVM_paramSetValue(12, 1);
    NVM_flushDirtyGroups();
    EXPECT_FALSE(root.exists("/opt/KT2600/NVMSETT"));
    // The locked flush must keep the mark; without it the flush after unlocking would find nothing
    // to write and the change would be lost.
    EXPECT_TRUE(NVM_paramIsDirty(2));
    NVM_flushLock.store(0);
    NVM_flushDirtyGroups();
    EXPECT_EQ(file("/opt/KT2600/NVMSETT")[8], 1);
    EXPECT_EQ(file("/opt/KT2600/NVMHDR")[38], 1);
}

TEST_F(SettingsFiles, AGroupIsWrittenAsOneConsistentImageWhileItChanges)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    char first[15] = "ZZZZZZZZZZZZZZ";
    // Stored before the thread starts, so the code is uniform even if the first flush comes before
    // the writer's first change.
    NVM_paramSet(68, first);
    std::atomic<bool> stop{false};
    // Another thread keeps rewriting a 15-byte access code and a counter.
    std::thread writer([&] {
        char code[15] = {};
        for (std::uint32_t i = 0; !stop.load(); ++i) {
            // All fourteen characters are the same letter, so two different letters in a file mean
            // a copy taken halfway through a change.
            std::memset(code, 'A' + static_cast<int>(i % 26), 14);
            NVM_paramSet(68, code);
            NVM_paramSetValue(86, i);
        }
    });
    // A failed ASSERT returns from the test early, and destroying a std::thread that is still
    // joinable ends the program. The destructor therefore stops and joins on the early return too;
    // stop is set first, because the writer's loop ends on nothing else.
    struct Joiner {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joiner()
        {
            stop.store(true);
            thread.join();
        }
    } joiner{stop, writer};
    for (int round = 0; round < 200; ++round) {
        // Marked by hand so that a round has something to write even if the writer changed nothing
        // since the last flush.
        NVM_paramMarkDirty(68);
        NVM_flushDirtyGroups();
        const Bytes a = file("/opt/KT2600/NVMSYSSETT");
        // Fails if bytes change between computing the checksum and writing the file.
        ASSERT_EQ(get_le32(&a[0]), group_checksum(GROUP_SYSSETT, a.data())) << round;
        for (int k = 1; k < 14; ++k)
            ASSERT_EQ(a[44 + k], a[44]) << round;
    }
}

}  // namespace
