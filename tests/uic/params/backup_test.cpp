/*
 * Runs the backup and restore of the settings against files in a temporary root and against the
 * record image. A test loads, changes parameters, makes the C copies, then changes or damages
 * something and checks what a later backup or restore leaves in memory, on disk and after a
 * restart. The order counts: NVM_loadAll comes first, and a value meant to come back must be
 * backed up before it is overwritten. Refusals are tested by spoiling a copy's checksum, layout
 * mark or length.
 */
#include "params_fixture.h"

#include "params/product_library.h"
#include "params/record_access.h"
#include "testkit/can_capture.h"
#include "testkit/trace_capture.h"

#include <cstring>
#include <filesystem>

namespace {

using Backups = ParamsTest;

struct CCopy {
    const char* path;
    std::size_t size;
};
// Each file's length in full. The last one is 240 bytes although its record takes 248 in the
// image: the copy leaves out the 8 bytes in front of the tuning values.
const CCopy C_COPIES[] = {
    {"/opt/KT2600/NVMHDRC", 88},     {"/opt/KT2600/NVMSETTC", 28},          {"/opt/KT2600/NVMSYSSETTC", 312},
    {"/opt/KT2600/NVMKT2600C", 1684}, {"/opt/KT2600/NVMSYSPC", 144},        {"/opt/KT2600/NVMCLNC", 44},
    {"/opt/KT2600/NVMOILC", 36},     {"/opt/KT2600/VATLIBEEPROMC", 152}, {"/opt/KT2600/VATLIBCUSTOMEEPROMC", 240},
};

bool no_temporary_files(const TempRoot& root)
{
    for (const auto& e : std::filesystem::directory_iterator(root.host("/opt/KT2600")))
        if (e.path().extension() == ".tmp")
            return false;
    return true;
}

TEST_F(Backups, MissingCCopiesAreCreatedFromTheLoadedBlocks)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    EXPECT_EQ(NVM_backupCreateIfMissing(), 1);
    for (const CCopy& c : C_COPIES)
        EXPECT_EQ(file(c.path).size(), c.size) << c.path;
    for (const SettingsFile* g : ALL_FILES)
        EXPECT_EQ(file(g->c), file(g->a)) << g->c;
    EXPECT_EQ(file("/opt/KT2600/VATLIBEEPROMC"), image(0, 152));
    EXPECT_EQ(file("/opt/KT2600/VATLIBCUSTOMEEPROMC"), image(2048 + 8, 240));
    EXPECT_TRUE(no_temporary_files(root));

    // All present: nothing is written.
    std::vector<long long> before;
    for (const CCopy& c : C_COPIES)
        before.push_back(mtime(c.path));
    // 0 says that no copy was missing. The unchanged times prove that nothing was rewritten with
    // the same bytes, which a comparison of contents would not show.
    EXPECT_EQ(NVM_backupCreateIfMissing(), 0);
    for (std::size_t i = 0; i < std::size(C_COPIES); ++i)
        EXPECT_EQ(mtime(C_COPIES[i].path), before[i]) << C_COPIES[i].path;

    // One of another size counts as missing.
    root.write("/opt/KT2600/NVMCLNC", "short");
    EXPECT_EQ(NVM_backupCreateIfMissing(), 1);
    EXPECT_EQ(file("/opt/KT2600/NVMCLNC"), file("/opt/KT2600/NVMCLN"));
}

TEST_F(Backups, ABlockThatNoLongerMatchesItsChecksumIsReloadedBeforeTheBackup)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(BRIGHTNESS, 42);
    NVM_flushDirtyGroups();
    // Memory changed behind the table's back (no checksum update).
    {
        // Byte 27 of the block is the brightness. The inner braces give the lock back before
        // NVM_backupAll is called.
        ParamLock lock;
        store_block(Store::SysSett)[27] = 7;
    }
    EXPECT_EQ(NVM_backupAll(), 1);
    EXPECT_EQ(file("/opt/KT2600/NVMSYSSETTC")[27], 42);
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 42u);
}

TEST_F(Backups, ChangesNotYetWrittenSurviveTheBackup)
{
    // Start-up changes settings after the load and before it checks the
    // backups; the backup must not reload the files over them.
    ASSERT_EQ(NVM_loadAll(), 1);
    // No flush follows, so at the backup these values exist in memory alone. Parameter 598 is byte
    // 1636 of its group's file, and the checks below find it in the A file too: pending changes
    // are written out along with the copy.
    NVM_paramSetValue(598, 1);
    NVM_paramSetValue(BASKET_CONFIG, 6);
    EXPECT_EQ(NVM_backupCreateIfMissing(), 1);
    EXPECT_EQ(NVM_paramGetValue(598), 1u);
    EXPECT_EQ(NVM_paramGetValue(BASKET_CONFIG), 6u);
    EXPECT_EQ(file("/opt/KT2600/NVMKT2600C")[1636], 1);
    EXPECT_EQ(file("/opt/KT2600/NVMKT2600A")[1636], 1);
    EXPECT_EQ(file("/opt/KT2600/VATLIBEEPROMC")[12], 6);
    EXPECT_EQ(image(12, 1), Bytes{6});
}

TEST_F(Backups, RestoreBringsBackEverySoundCCopy)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(BRIGHTNESS, 42);
    NVM_paramSetValue(130, 5);
    NVM_paramSetValue(LANE_ASSIGNMENT, 4);
    NVM_flushDirtyGroups();
    ASSERT_EQ(NVM_backupAll(), 1);
    const Bytes sys_c = file("/opt/KT2600/NVMSYSSETTC");

    NVM_paramSetValue(BRIGHTNESS, 60);
    NVM_paramSetValue(130, 6);
    NVM_paramSetValue(LANE_ASSIGNMENT, 8);
    NVM_flushDirtyGroups();
    // A damaged C copy is left alone, with its group.
    Bytes sysp_c = file("/opt/KT2600/NVMSYSPC");
    // Flips one byte and leaves the checksum as it was, so this copy no longer matches it.
    // Parameter 130 is byte 20 here and therefore keeps 6, while the other groups go back.
    sysp_c[20] ^= 0xFF;
    root.write_bytes("/opt/KT2600/NVMSYSPC", sysp_c);

    NVM_restoreFromBackup();
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 42u);
    EXPECT_EQ(file("/opt/KT2600/NVMSYSSETT"), sys_c);
    EXPECT_EQ(file("/opt/KT2600/NVMSYSSETTB"), sys_c);
    EXPECT_EQ(NVM_paramGetValue(130), 6u);
    EXPECT_EQ(file("/opt/KT2600/NVMSYSPA")[20], 6);
    EXPECT_EQ(NVM_paramGetValue(LANE_ASSIGNMENT), 4u);
    // The configuration record stands twice in the image, at 0 and 1024, and the lane assignment
    // is byte 148 of it. Both must change, or the two would disagree at the next start.
    EXPECT_EQ(image(148, 1), Bytes{4});
    EXPECT_EQ(image(1024 + 148, 1), Bytes{4});
    restart();
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 42u);
    EXPECT_EQ(NVM_paramGetValue(LANE_ASSIGNMENT), 4u);
}

TEST_F(Backups, ACopyOfAnotherLayoutOrLongerThanItsBlockIsNotRestored)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(2, 9);
    NVM_paramSetValue(BRIGHTNESS, 42);
    NVM_flushDirtyGroups();
    ASSERT_EQ(NVM_backupAll(), 1);
    NVM_paramSetValue(2, 5);
    NVM_paramSetValue(BRIGHTNESS, 60);
    NVM_flushDirtyGroups();
    const Bytes sett = file("/opt/KT2600/NVMSETT");
    const Bytes sys = file("/opt/KT2600/NVMSYSSETT");

    // A settings copy of layout 49, its checksum right: restored, the next
    // start would put the factory values in its place.
    Bytes foreign = file("/opt/KT2600/NVMSETTC");
    // The layout mark is the 32-bit number at byte 4. with_checksum then makes the checksum fit
    // the changed bytes, so the mark is the one thing left to refuse the copy for.
    put_le32(&foreign[4], 49);
    root.write_bytes("/opt/KT2600/NVMSETTC", with_checksum(GROUP_SETT, foreign));
    // A copy with bytes after its block.
    Bytes longer = file("/opt/KT2600/NVMSYSSETTC");
    // 313 bytes instead of 312, the first 312 unchanged and still matching their checksum, so a
    // check of the block alone would accept it.
    longer.push_back(0);
    root.write_bytes("/opt/KT2600/NVMSYSSETTC", longer);

    TraceCapture trace;
    NVM_restoreFromBackup();
    EXPECT_TRUE(trace.contains("NVMSETTC not restored"));
    EXPECT_EQ(NVM_paramGetValue(2), 5u);
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 60u);
    EXPECT_EQ(file("/opt/KT2600/NVMSETT"), sett);
    EXPECT_EQ(file("/opt/KT2600/NVMSYSSETT"), sys);
    restart();
    EXPECT_EQ(NVM_paramGetValue(2), 5u);
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 60u);
}

TEST_F(Backups, AConfigurationCopyOfAnotherLayoutIsNotRestored)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSetValue(LANE_ASSIGNMENT, 4);
    NVM_flushDirtyGroups();
    ASSERT_EQ(NVM_backupAll(), 1);
    NVM_paramSetValue(LANE_ASSIGNMENT, 8);
    NVM_flushDirtyGroups();
    const Bytes record = image(0, 152);

    // Layout mark 66, its checksum right: taken, the next start would put
    // the factory record in its place.
    Bytes foreign = file("/opt/KT2600/VATLIBEEPROMC");
    put_le32(&foreign[4], 66);
    root.write_bytes("/opt/KT2600/VATLIBEEPROMC", with_checksum(GROUP_CW, foreign));

    TraceCapture trace;
    NVM_restoreFromBackup();
    EXPECT_TRUE(trace.contains("VATLIBEEPROMC not restored"));
    EXPECT_EQ(NVM_paramGetValue(LANE_ASSIGNMENT), 8u);
    EXPECT_EQ(image(0, 152), record);
    EXPECT_EQ(image(1024, 152), record);
    restart();
    EXPECT_EQ(NVM_paramGetValue(LANE_ASSIGNMENT), 8u);
}

TEST_F(Backups, TheVatTuningCopyIsAdoptedAndItsChecksumRecomputed)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    ASSERT_EQ(NVM_backupAll(), 1);
    Bytes tuning = file("/opt/KT2600/VATLIBCUSTOMEEPROMC");
    // The 240 bytes are four records of 60, so record 1 starts at 60 and field 8 lies 30 bytes
    // into it. The copy carries no checksum, so the changed value is taken as it is and the
    // block's checksum must be worked out anew.
    put_le16(&tuning[60 + 30], 400);  // record 1, field 8
    root.write_bytes("/opt/KT2600/VATLIBCUSTOMEEPROMC", tuning);

    NVM_restoreFromBackup();
    EXPECT_EQ(NVM_vatLibFieldGetValue(8, 1), 400);
    const Bytes block = image(2048, 248);
    EXPECT_EQ(Bytes(block.begin() + 8, block.end()), tuning);
    EXPECT_EQ(get_le32(&block[0]), group_checksum(GROUP_VATLIB, block.data()));
    EXPECT_EQ(image(4096, 248), block);
    restart();
    EXPECT_EQ(NVM_vatLibFieldGetValue(8, 1), 400);

    // A copy of another size is not taken.
    root.write("/opt/KT2600/VATLIBCUSTOMEEPROMC", "short");
    NVM_vatLibFieldSetValue(8, 1, 401);
    NVM_restoreFromBackup();
    EXPECT_EQ(NVM_vatLibFieldGetValue(8, 1), 401);
}

TEST_F(Backups, TheFullSaveWritesEveryGroupStampsAndBacksUp)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    // A remote configuration: written through the map, nothing dirty.
    const std::uint8_t brightness = 33;
    ASSERT_EQ(NVM_DB_configSet(4 + (BRIGHTNESS - 36), &brightness, 1), 1);
    const std::uint8_t energy[2] = {1, 0};
    ASSERT_EQ(NVM_DB_configSet(216, energy, 2), 1);
    // Not dirty means that a flush of changed groups would pass this value over, so the full save
    // has to write every group whatever its marks say.
    EXPECT_FALSE(NVM_paramIsDirty(BRIGHTNESS));

    TraceCapture trace;
    CanCapture sent;
    NVM_saveAllAndBackup();
    EXPECT_EQ(file("/opt/KT2600/NVMSYSSETT")[27], 33);
    EXPECT_EQ(file("/opt/KT2600/NVMSYSSETTB")[27], 33);
    EXPECT_EQ(file("/opt/KT2600/NVMSYSSETTC")[27], 33);
    EXPECT_EQ(image(8, 2), (Bytes{1, 0}));
    EXPECT_EQ(file("/opt/KT2600/VATLIBEEPROMC"), image(0, 152));
    // The stamps come from the clock: first a date of three bytes, twice, then a full reading of
    // seven bytes, twice, with the seconds first.
    EXPECT_EQ(image(6144 + 8, 6), (Bytes{10, 3, 24, 10, 3, 24}));
    EXPECT_EQ(image(10240 + 11, 14), (Bytes{36, 25, 14, 10, 3, 24, 1, 36, 25, 14, 10, 3, 24, 1}));
    ASSERT_EQ(sent.frames(0x164).size(), 1u);
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x164)[0]), (Bytes{0}));
    EXPECT_TRUE(trace.contains("configuration done"));

    // Group 0 named in the first two languages and the only group on.
    const std::uint8_t* groups = gPLIBCBR_WkCpy.groups;
    // Eight on/off bytes stand at 3 to 10 and the names start at 11, with the second language's
    // names 224 bytes after the first's.
    EXPECT_STREQ(reinterpret_cast<const char*>(groups + 11), "ALL RECIPE");
    EXPECT_STREQ(reinterpret_cast<const char*>(groups + 11 + 224), "TODA LA RECETA");
    EXPECT_EQ(Bytes(groups + 3, groups + 11), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(NVM_paramIsDirty(427));
    // The configuration record's copy in the model group.
    EXPECT_EQ(param(CW_RECORD_BACKUP), image(0, 152));
    EXPECT_TRUE(NVM_paramIsDirty(CW_RECORD_BACKUP));
    EXPECT_TRUE(no_temporary_files(root));
}

}  // namespace
