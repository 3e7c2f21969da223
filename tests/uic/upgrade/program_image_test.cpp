// The UI program images: copy into RAM, block copies of the firmware
// transfer, the check in RAM, "ProgramA.bin" written and verified, and the
// update scripts.

#include "upgrade_fixture.h"
#include "screens/settings/upgrade/sw_upgrade.h"

#include "qf/probe.h"
#include "qf/qf_test.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Brings UI program images from the stick, or from received blocks, into their RAM buffers, checks
// them there and writes the program file, then generates the scripts that put the new program in
// place. An image in RAM is a header followed by the payload; the program file gets the payload
// alone. UI_NODE_ID and SWUP_IMAGES_FROM_TRANSFER decide whether the install size is the one
// copied from the stick or the one set by the transfer, so tests set them before a check or a
// write. Most image tests begin with loaded(), as the write takes its bytes from RAM.
class ProgramImageTest : public UpgradeTest {
protected:
    // A UI image of the type copied into RAM from the stick.
    Bytes loaded(std::uint8_t ui_type, const Bytes& payload)
    {
        // The header of type 2 adds 18 bytes, so a payload of 2000 gives a file of 2018.
        const Bytes file = ui_file(ui_type, payload);
        put(UI_IMAGE_FILE_NAMES[ui_type][0], file);
        EXPECT_EQ(UI_CopyUSBToSDRAM(STICK, ui_type), SWUP_COPY_OK);
        return file;
    }

    std::string mode_of(const char* path) const
    {
        // Zeroed, so a file that cannot be examined gives 0000, which fails the execute checks
        // made on the result.
        struct stat st{};
        ::stat(root.host(path).c_str(), &st);
        char m[8];
        // The mask drops the file type and leaves four octal digits, such as 0755; with the
        // closing zero they fit the eight bytes.
        std::snprintf(m, sizeof m, "%04o", st.st_mode & 07777);
        return m;
    }

};

TEST_F(ProgramImageTest, CopiesFromTheStickByFile)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        int result;
        std::uint32_t size;
        std::uint8_t status;
    };
    const Bytes image = ui_file(2, pattern(2000));
    // With both names on the stick the first one wins: 2018 bytes, not the 30 of the other. A file
    // one byte over the capacity is refused with size 0 and not cut, while one of exactly the
    // capacity is taken.
    const std::vector<Case> cases = {
        {"the first name", {{"QXUIXImg.bin", image}, {"ZRUIXImg.bin", pattern(30)}}, SWUP_COPY_OK, 2018, 0},
        {"the second name", {{"ZRUIXImg.bin", image}}, SWUP_COPY_OK, 2018, 0},
        {"no file", {}, SWUP_COPY_NOT_FOUND, 0, 1},
        {"an empty file", {{"QXUIXImg.bin", {}}}, SWUP_COPY_EMPTY, 0, 1},
        {"a file larger than the buffer", {{"QXUIXImg.bin", Bytes(UI_IMAGE_CAPACITY[2] + 1, 7)}}, SWUP_COPY_SHORT, 0, 1},
        {"a file exactly the buffer's size", {{"QXUIXImg.bin", Bytes(UI_IMAGE_CAPACITY[2], 7)}}, SWUP_COPY_OK,
         UI_IMAGE_CAPACITY[2], 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both names go, or a file of the case before would be found.
        root.remove(std::string(STICK) + "QXUIXImg.bin");
        root.remove(std::string(STICK) + "ZRUIXImg.bin");
        for (const auto& [name, bytes] : c.files)
            put(name, bytes);
        // Valid beforehand, so the 1 expected after a failed copy has to come from the copy
        // itself.
        SWUP_uiImageStatusSet(2, SWUP_STATUS_VALID);
        EXPECT_EQ(UI_CopyUSBToSDRAM(STICK, 2), c.result);
        EXPECT_EQ(SWUP_uiImageSizeGet(2), c.size);
        EXPECT_EQ(SWUP_imageSizeGet(SWUP_IMAGE_UI2), c.size);
        EXPECT_EQ(SWUP_uiImageStatusGet(2), c.status);
        // The size picks out the cases that used image; the full-capacity case holds other bytes.
        if (c.result == SWUP_COPY_OK && c.size == image.size()) {
            EXPECT_TRUE(std::equal(image.begin(), image.end(), SWUP_uiImageBuffer(2).begin()));
        }
    }
    // A type past 2 is answered like a missing file.
    EXPECT_EQ(UI_CopyUSBToSDRAM(STICK, 3), SWUP_COPY_NOT_FOUND);
}

TEST_F(ProgramImageTest, BlockCopiesStayInTheirBufferAndPublishTheirSignals)
{
    qf_test::Deterministic fw;
    // Collects what the block functions publish. It is started and settled before the first block,
    // so that no signal is missed.
    qf_probe::Probe transfer({FT_IMAGE_BLOCK_COPIED_SIG, FT_IMAGE_BLOCK_STORED_SIG});
    fw.start(transfer, 3, 8);
    fw.settle();

    const Bytes block = pattern(128, 4);
    struct Case {
        const char* name;
        ImagePosition at;
        std::uint32_t count;
        bool copied;
    };
    // The limits are tried from both sides: capacity - 128 plus 128 ends exactly at the end,
    // capacity - 127 goes one byte too far. 0xFFFFFF80 + 128 wraps to 0 in 32 bits, so a check on
    // the plain sum would let that position through.
    const std::vector<Case> cases = {
        {"the start of a UI image", {SWUP_IMAGE_UI2, 0}, 128, true},
        {"the last bytes of a UI image", {SWUP_IMAGE_UI2, UI_IMAGE_CAPACITY[2] - 128}, 128, true},
        {"one byte past a UI image", {SWUP_IMAGE_UI2, UI_IMAGE_CAPACITY[2] - 127}, 128, false},
        {"a position far past the buffer", {SWUP_IMAGE_UI0, 0xFFFFFF80u}, 128, false},
        {"the menu package", {SWUP_IMAGE_MENU, 512}, 128, true},
        {"the end of the VIB image", {SWUP_IMAGE_VIB, SWUP_VIB_IMAGE_CAPACITY - 100}, 100, true},
        {"the end of the gateway configuration", {SWUP_IMAGE_GATEWAY_CONFIG, 8192 - 16}, 16, true},
        {"one byte past the gateway configuration", {SWUP_IMAGE_GATEWAY_CONFIG, 8192 - 15}, 16, false},
        {"a kind that does not exist", {13, 0}, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transfer.seen.clear();
        EXPECT_EQ(SWUP_uiImageBlockWrite(block.data(), c.at, c.count), c.copied);
        // Zeros, so that a refused read can be seen to leave the destination alone.
        Bytes back(c.count, 0);
        EXPECT_EQ(SWUP_uiImageBlockRead(back.data(), c.at, c.count), c.copied);
        // The probe gets its signals when the framework runs, so this has to come before seen is
        // examined.
        fw.settle();
        if (c.copied) {
            EXPECT_EQ(back, Bytes(block.begin(), block.begin() + c.count));
            // A write and a read together give exactly these two signals in this order; a refused
            // pair gives none.
            EXPECT_EQ(transfer.seen, (std::vector<QSignal>{FT_IMAGE_BLOCK_COPIED_SIG, FT_IMAGE_BLOCK_STORED_SIG}));
        } else {
            EXPECT_EQ(back, Bytes(c.count, 0));
            EXPECT_TRUE(transfer.seen.empty());
        }
    }
}

TEST_F(ProgramImageTest, TheInstallSizeComesFromTheTransferOnAnotherNodeOrAfterATransfer)
{
    // 1018 bytes copied against 777 transferred: the result tells which source was used.
    loaded(2, pattern(1000));
    FT_imageSizeSet(SWUP_IMAGE_UI2, 777);
    struct Case {
        std::uint32_t node;
        std::uint32_t from_transfer;
        std::uint32_t size;
    };
    // The copied size counts for node 0 with the flag off. Another node or the flag, each by
    // itself, switches to the transferred size.
    for (const Case& c : std::vector<Case>{{0, 0, 1018}, {1, 0, 777}, {0, 1, 777}, {3, 1, 777}}) {
        NVM_paramSetValue(UI_NODE_ID, c.node);
        NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, c.from_transfer);
        EXPECT_EQ(SWUP_uiImageInstallSize(2), c.size) << c.node << " " << c.from_transfer;
    }
}

TEST_F(ProgramImageTest, TheRamCheckUsesTheHeaderCrcOfItsType)
{
    const Bytes payload = pattern(5000, 2);
    loaded(1, payload);
    EXPECT_EQ(SWUP_uiImageSdramCrcCheck(1), 1);
    // The same bytes in the type-2 buffer fail: another offset.
    const Bytes type1 = ui_file(1, payload);
    // The bytes go in directly and not through UI_CopyUSBToSDRAM, so their size is handed over by
    // the transfer settings below.
    std::copy(type1.begin(), type1.end(), SWUP_uiImageBuffer(2).begin());
    NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 1);
    FT_imageSizeSet(SWUP_IMAGE_UI2, static_cast<std::uint32_t>(type1.size()));
    EXPECT_EQ(SWUP_uiImageSdramCrcCheck(2), 0);
    // A payload byte changed in RAM.
    SWUP_uiImageBuffer(1)[700] ^= 1;
    // Type 1 got its size from the stick copy, so the flag goes back to 0; the changed byte is
    // then what makes the check fail.
    NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 0);
    EXPECT_EQ(SWUP_uiImageSdramCrcCheck(1), 0);
    EXPECT_EQ(SWUP_uiImageSdramCrcCheck(3), 0);
}

TEST_F(ProgramImageTest, ProgramFileWrittenReadBackAndItsProgress)
{
    // With the header this makes 1318 bytes, so the payload is written as 512, 512 and 276.
    const Bytes payload = pattern(1300, 6);
    loaded(2, payload);
    // Done before the trace capture starts, so the lines collected below come from the write.
    gSwUpgrade_SetProgress(0);
    TraceCapture trace;
    EXPECT_EQ(SWUP_programImageWrite(2), SWUP_INSTALL_DONE);
    EXPECT_EQ(root.read_bytes(SWUP_PROGRAM_PATH), payload);
    EXPECT_EQ(SWUP_uiImageStatusGet(2), SWUP_STATUS_VALID);
    // 1318 bytes: blocks end at buffer offsets 530 and 1042; after the rest, 100.
    EXPECT_EQ(upgrade_waits(), (std::vector<int>{10, 10, 10}));
    std::vector<std::string> shown;
    for (const std::string& l : trace.lines())
        if (l.find("progress ") != std::string::npos)
            shown.push_back(l.substr(l.find("progress ") + 9));
    // The values fit 50 + 50 * offset / 1318 in whole numbers: offset 530 gives 50 + 20, offset
    // 1042 gives 50 + 39. A payload of another length changes them.
    EXPECT_EQ(shown, (std::vector<std::string>{"70", "89", "100"}));
    EXPECT_TRUE(trace.contains("Verifying Program A\n"));
}

TEST_F(ProgramImageTest, ADamagedReadBackIsWrittenOnceMore)
{
    const Bytes payload = pattern(3000, 1);
    loaded(2, payload);
    // The lambda stands in for the plain write, so that after each call the status is compared
    // with the result, and after a success the file with the payload.
    expect_one_rewrite_after_a_damaged_read_back(root, SWUP_PROGRAM_PATH, [&] {
        const int result = SWUP_programImageWrite(2);
        EXPECT_EQ(SWUP_uiImageStatusGet(2), result == 1 ? SWUP_STATUS_VALID : SWUP_STATUS_BAD);
        if (result == 1) {
            EXPECT_EQ(root.read_bytes(SWUP_PROGRAM_PATH), payload);
        }
        return result;
    });
}

TEST_F(ProgramImageTest, InstallSizesAndImagesThatAreRefused)
{
    // An image of its header alone writes an empty program file, checked
    // against the header's CRC.
    loaded(2, {});
    EXPECT_EQ(SWUP_programImageWrite(2), SWUP_INSTALL_DONE);
    EXPECT_TRUE(root.exists(SWUP_PROGRAM_PATH));
    EXPECT_TRUE(root.read_bytes(SWUP_PROGRAM_PATH).empty());

    loaded(2, pattern(600));
    // Node 1 takes its size from the transfer, so the one loaded image of 618 bytes can be tried
    // with different sizes without loading it again.
    NVM_paramSetValue(UI_NODE_ID, 1);
    struct Case {
        const char* name;
        std::uint32_t transfer_size;
        int result;
    };
    // 17 is one below the header. 300 is within the limits but leaves 282 of the 600 payload
    // bytes, so the CRC cannot match. The last case shows that the refusals left the image in RAM
    // intact.
    for (const Case& c : std::vector<Case>{
             {"a size below the header", 17, SWUP_INSTALL_FAILED},
             {"nothing transferred", 0, SWUP_INSTALL_FAILED},
             {"a size beyond the buffer", UI_IMAGE_CAPACITY[2] + 1, SWUP_INSTALL_FAILED},
             {"a size that cuts the payload", 300, SWUP_INSTALL_FAILED},
             {"the transferred size", 618, SWUP_INSTALL_DONE},
         }) {
        SCOPED_TRACE(c.name);
        FT_imageSizeSet(SWUP_IMAGE_UI2, c.transfer_size);
        EXPECT_EQ(SWUP_programImageWrite(2), c.result);
    }
    EXPECT_EQ(SWUP_programImageWrite(3), SWUP_INSTALL_FAILED);

    // A program file that cannot be created.
    NVM_paramSetValue(UI_NODE_ID, 0);
    // The file has to go before a folder can take its name. Node 0 has brought back the copied
    // size of 618, so the image is sound and the failure comes from the file.
    root.remove(SWUP_PROGRAM_PATH);
    root.mkdir(std::string(SWUP_PROGRAM_PATH) + "/in_the_way");
    EXPECT_EQ(SWUP_programImageWrite(2), SWUP_INSTALL_NO_FILE);
}

// ---------------------------------------------------------------------------
// Scripts

const std::string kUpdateHead =
    "#!/bin/sh\n"
    "rm -f /opt/KT2600/bin/KT2600_backup\n"
    "mv /opt/KT2600/bin/KT2600 /opt/KT2600/bin/KT2600_backup\n"
    "tar -xf /opt/KT2600/bin/ProgramA.bin -C /opt/KT2600/bin\n"
    "rm /opt/KT2600/bin/ProgramA.bin\n"
    "rm -f /opt/KT2600/log_*\n"
    "chmod 755 /opt/KT2600/bin/*.sh\n"
    "mv -f /opt/KT2600/bin/S95kt2600_qaz4 /etc/init.d/\n"
    "chmod +x /etc/init.d/S95kt2600_qaz4\n";
// Has to stay behind the agent block, which still moves files out of these folders.
const std::string kUpdateTail = "rm -rf /opt/KT2600/bin/tobrix*\n";

// Shell text for one agent, which acts only if the unpacked package brought that agent's folder.
// The existing configuration is backed up before files are replaced. prestart_kt2600.sh is moved
// ahead of the *.sh line, which would otherwise take it to the other folder.
std::string agent_block(const std::string& a)
{
    return "if [ -d \"/opt/KT2600/bin/tobrix_" + a + "/\" ]; then\n"
           "  sh /opt/tobrix/can_app/script/create_tobrix_backup.sh firmware_config\n"
           "  mv -f /opt/KT2600/bin/tobrix_" + a + "/tobrix_can_app /opt/tobrix/can_app/bin/\n"
           "  mv -f /opt/KT2600/bin/tobrix_" + a + "/iotagent_" + a + " /opt/tobrix/iotagent_" + a + "/bin/\n"
           "  mv -f /opt/KT2600/bin/tobrix_" + a + "/config/version.txt /opt/tobrix/can_app/config/\n"
           "  mv -f /opt/KT2600/bin/tobrix_" + a + "/script/prestart_kt2600.sh /opt/KT2600/bin/\n"
           "  mv -f /opt/KT2600/bin/tobrix_" + a + "/script/*.sh /opt/tobrix/can_app/script/\n"
           "  mv -f /opt/KT2600/bin/tobrix_" + a + "/service/* /lib/systemd/system/\n"
           "fi\n";
}

// Expected text of the script that guards a new program. It looks for the process after 1 s and
// again 15 s later. If the process is gone, or its PID has changed because it was restarted,
// run_backup puts back KT2600_backup, which the update script had set aside, and reboots. Without
// a backup file it prints a line and changes nothing.
const std::string kBackupScript =
    "#!/bin/sh\n"
    "BACKUP_PAUSE=15s\n"
    "app=/opt/KT2600/bin/KT2600\n"
    "backup=/opt/KT2600/bin/KT2600_backup\n"
    "application_PID1=\"1\"\n"
    "application_PID2=\"2\"\n"
    "function run_backup {\n"
    "echo \"start run_backup\"\n"
    "if [ -f \"$backup\" ]; then\n"
    "  echo \"activate backup $app\"\n"
    "  rm /opt/KT2600/bin/KT2600\n"
    "  mv /opt/KT2600/bin/KT2600_backup /opt/KT2600/bin/KT2600\n"
    "  rm /opt/KT2600/bin/backup_app.sh\n"
    "  reboot\n"
    "else\n"
    "  echo \"Not exist $backup\"\n"
    "fi\n"
    "}\n"
    "function first_checking {\n"
    "echo \"start first_checking\"\n"
    "application_PID1=`ps -ax | grep $app | grep -v grep | awk {'print $1'}`\n"
    "echo \"PID1=${application_PID1}\"\n"
    "if [ -z \"$application_PID1\" ]; then\n"
    "  run_backup\n"
    "else\n"
    "  echo \"$app is runned !!\"\n"
    "fi\n"
    "}\n"
    "function second_checking {\n"
    "echo \"start second_checking\"\n"
    "application_PID2=`ps -ax | grep $app | grep -v grep | awk {'print $1'}`\n"
    "echo \"PID1=${application_PID1}\"\n"
    "echo \"PID2=${application_PID2}\"\n"
    "if [ -z \"$application_PID2\" ]; then\n"
    "  run_backup\n"
    "else\n"
    "  if [  \"$application_PID1\" -ne \"$application_PID2\" ]; then\n"
    "    echo \"$app is not same\"\n"
    "    run_backup\n"
    "  else\n"
    "    echo \"$app is working ok\"\n"
    "  fi\n"
    "fi\n"
    "}\n"
    "sleep 1s\n"
    "first_checking\n"
    "sleep $BACKUP_PAUSE\n"
    "second_checking\n";

TEST_F(ProgramImageTest, ScriptsByteForByteByAgentAndWorkFolder)
{
    struct Case {
        const char* name;
        std::vector<const char*> agents;
        bool work_folder;
        std::string block;
    };
    // The block needs both an agent folder and the work folder. With hivemq, generic and vask
    // present the result is vask, so the fixed search order decides and not the order in which the
    // folders were made.
    const std::vector<Case> cases = {
        {"no agent", {}, true, ""},
        {"an agent without the work folder", {"aws"}, false, ""},
        {"the AWS agent", {"aws"}, true, agent_block("aws")},
        {"the first of several agents", {"hivemq", "generic", "vask"}, true, agent_block("vask")},
        {"the HiveMQ agent", {"hivemq"}, true, agent_block("hivemq")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder left from the case before could win the search.
        for (const char* a : {"vask", "aws", "generic", "hivemq"})
            root.remove(std::string("/opt/tobrix/iotagent_") + a);
        root.remove(SWUP_GATEWAY_WORK_DIR);
        for (const char* a : c.agents)
            root.mkdir(std::string("/opt/tobrix/iotagent_") + a);
        if (c.work_folder)
            root.mkdir(SWUP_GATEWAY_WORK_DIR);
        // An older, longer script is replaced whole.
        root.write(SWUP_UPDATE_SCRIPT_PATH, std::string(5000, '#'));
        // One call writes both scripts.
        EXPECT_EQ(SWUP_updateScriptWrite(), SWUP_INSTALL_DONE);
        EXPECT_EQ(root.read(SWUP_UPDATE_SCRIPT_PATH), kUpdateHead + c.block + kUpdateTail);
        EXPECT_EQ(root.read(SWUP_BACKUP_SCRIPT_PATH), kBackupScript);
        // An octal digit includes the execute bit when it is odd, so none of the last three may be
        // 0, 2, 4 or 6: 0755 passes, 0644 does not.
        EXPECT_EQ(mode_of(SWUP_UPDATE_SCRIPT_PATH).substr(1, 3).find_first_of("0246"), std::string::npos)
            << "executable by all: " << mode_of(SWUP_UPDATE_SCRIPT_PATH);
        EXPECT_EQ(mode_of(SWUP_BACKUP_SCRIPT_PATH).substr(1, 3).find_first_of("0246"), std::string::npos);
    }
}

TEST_F(ProgramImageTest, AScriptThatCannotBeWrittenFailsTheStep)
{
    // With the backup script's path taken by a folder, the step fails even though the update
    // script's own path is free.
    root.mkdir(std::string(SWUP_BACKUP_SCRIPT_PATH) + "/in_the_way");
    EXPECT_EQ(SWUP_updateScriptWrite(), SWUP_INSTALL_NO_FILE);
    // Takes the obstacle away together with the folder, so now neither script has a place to go.
    root.remove("/opt/KT2600/bin");
    EXPECT_EQ(SWUP_updateScriptWrite(), SWUP_INSTALL_NO_FILE);
    EXPECT_FALSE(root.exists(SWUP_UPDATE_SCRIPT_PATH));
}

}  // namespace
