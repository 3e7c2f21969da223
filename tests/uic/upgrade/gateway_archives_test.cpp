// The gateway's archives: loaders by name and kind, the copy into the work
// folder, and the installs of every agent and of configurations with the
// real tar and unzip on archives made by the stick maker, in the test's
// root.
#include "uic/upgrade/upgrade_fixture.h"
#include "screens/settings/upgrade/sw_upgrade.h"

#include "gateway/gateway_scripts.h"
#include "platform/fryer_config.h"
#include "stick/stick_maker.h"
#include "testkit/trace_capture.h"
#include "ui/app_flags.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using simstick::GatewayConfigOptions;
using simstick::GatewayFirmwareOptions;

// Archives go from the stick into one buffer for firmware and one for configuration, from there
// into this work folder, and are then installed by Update_Tobrix or Update_Tobrix_Cfg with the
// real tar and unzip. The order matters: the kind of firmware loaded decides which configuration
// file is looked for, and the installed agent decides the name under which a configuration is
// copied and installed. The first fixture covers loading and copying, and the second adds a
// prepared gateway tree for the installs. Buffers, node parameters and the remote upgrade flag are
// shared by the process, so the tests set what they depend on.
constexpr const char* WORK = "/opt/tobrix/can_app/tempFileDownload/";

class GatewayArchivesTest : public UpgradeTest {
protected:
    GatewayArchivesTest()
    {
        root.mkdir("/opt/tobrix/can_app/tempFileDownload");
        root.mkdir("/etc/init.d");
    }
    // The flag lives outside the fixture and influences which size a firmware copy uses, so a
    // value left behind would change later tests.
    ~GatewayArchivesTest() override { GUI_App_SetRemoteUpgrade(0); }

    // Reads the buffer without regard to the loaded size, which lets a test look at the bytes
    // behind the current archive.
    std::uint8_t gfw_byte(std::size_t at) const { return SWUP_gfwBuffer()[at]; }
    Bytes gfw_loaded() const { return Bytes(SWUP_gfwBuffer().begin(), SWUP_gfwBuffer().begin() + SWUP_gfwSizeGet()); }
    Bytes gcf_loaded() const { return Bytes(SWUP_gcfBuffer().begin(), SWUP_gcfBuffer().begin() + SWUP_gcfSizeGet()); }
};

TEST_F(GatewayArchivesTest, LoadersTakeTheFirstArchiveOfTheirKind)
{
    const Bytes aws = {1, 2, 3};
    const Bytes hivemq = {4, 5, 6};
    const Bytes model = {7, 8};
    const Bytes conf = {9};
    const Bytes aws_conf = {10, 11};
    // A kind is 2 for an agent's archive, 1 for the model archive or conf.zip, and 0 when nothing
    // was loaded. The expected bytes are compared only where the result is 0.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        int gfw_result;
        std::uint8_t gfw_kind;
        Bytes gfw;
        int gcf_result;
        std::uint8_t gcf_kind;
        Bytes gcf;
    };
    // The small contents all differ, so the bytes tell which file was taken. After firmware of
    // kind 2 an agent configuration is required and conf.zip is ignored; after kind 1 conf.zip is
    // taken although an agent configuration is there; with no firmware conf.zip is still accepted.
    // Empty files give 10, and one byte more than the buffer holds gives 11.
    const std::vector<Case> cases = {
        {"the AWS archive before HiveMQ's",
         {{"tobrix_hivemq.tar.gz", hivemq}, {"tobrix_aws.tar.gz", aws}, {"tobrix_config_aws.zip", aws_conf}},
         0, 2, aws, 0, 2, aws_conf},
        {"the model archive: only conf.zip",
         {{"kt2600.zip", model}, {"conf.zip", conf}, {"tobrix_config_aws.zip", aws_conf}},
         0, 1, model, 0, 1, conf},
        {"an agent archive and no agent configuration: conf.zip is not taken",
         {{"tobrix_vask.tar.gz", aws}, {"conf.zip", conf}},
         0, 2, aws, 3, 0, {}},
        {"no firmware: the agent configuration, else conf.zip",
         {{"conf.zip", conf}},
         3, 0, {}, 0, 1, conf},
        {"nothing at all", {}, 3, 0, {}, 3, 0, {}},
        {"empty files", {{"tobrix_generic.tar.gz", {}}, {"tobrix_config_generic.zip", {}}}, 10, 0, {}, 10, 0, {}},
        {"a configuration the buffer cannot hold",
         {{"tobrix_aws.tar.gz", aws}, {"tobrix_config_aws.zip", Bytes(GCF_BUFFER_SIZE + 1, 1)}},
         0, 2, aws, 11, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole stick folder is rebuilt, since an archive left from an earlier row could come
        // first in the search order.
        fs::remove_all(root.host(STICK));
        root.mkdir(STICK);
        for (const auto& [name, bytes] : c.files)
            put(name, bytes);
        // The firmware has to be loaded first, because Upload_GCF chooses its file by the firmware
        // kind this call leaves, even when the call fails.
        EXPECT_EQ(Upload_GFW(STICK), c.gfw_result);
        EXPECT_EQ(Upload_GCF(STICK), c.gcf_result);
        EXPECT_EQ(SWUP_gfwKindGet(), c.gfw_kind);
        EXPECT_EQ(SWUP_gcfKindGet(), c.gcf_kind);
        EXPECT_EQ(SWUP_gfwStatusGet(), c.gfw_result == 0 ? 0 : 1);
        EXPECT_EQ(SWUP_gcfStatusGet(), c.gcf_result == 0 ? 0 : 1);
        if (c.gfw_result == 0) {
            EXPECT_EQ(gfw_loaded(), c.gfw);
        }
        if (c.gcf_result == 0) {
            EXPECT_EQ(gcf_loaded(), c.gcf);
        }
    }
}

TEST_F(GatewayArchivesTest, ALoadClearsTheBufferOfTheLastOne)
{
    put("tobrix_aws.tar.gz", Bytes(100, 0xEE));
    ASSERT_EQ(Upload_GFW(STICK), 0);
    put("tobrix_aws.tar.gz", Bytes(10, 0x11));
    ASSERT_EQ(Upload_GFW(STICK), 0);
    EXPECT_EQ(gfw_byte(9), 0x11);
    // Index 9 is the last byte of the second archive. Indexes 10 and 99 held 0xEE after the first
    // load, so zeros there show that the rest of the buffer was cleared and not merely covered by
    // a smaller size.
    EXPECT_EQ(gfw_byte(10), 0);
    EXPECT_EQ(gfw_byte(99), 0);
}

TEST_F(GatewayArchivesTest, CopiesGoToTheWorkFolderWithProgress)
{
    const Bytes firmware = pattern(5000, 3);
    put("tobrix_aws.tar.gz", firmware);
    put("tobrix_config_aws.zip", pattern(300, 4));
    ASSERT_EQ(Upload_GFW(STICK), 0);
    ASSERT_EQ(Upload_GCF(STICK), 0);
    // The copy has to create the work folder again itself. Its parent folder is still there.
    fs::remove_all(root.host(WORK));

    EXPECT_EQ(copyGFW_SDRAMToFlash(), 1);
    EXPECT_EQ(root.read_bytes(GATEWAY_FIRMWARE_COPY), firmware);
    EXPECT_EQ(gSwUpgrade_ProgressGet(), 100);
    // 50 + blocks x 512 x 50 / 5000 changes after each of the 9 blocks; then 100.
    EXPECT_EQ(std::count(upgrade_waits().begin(), upgrade_waits().end(), 10), 10);

    // The configuration is named after the installed agent.
    EXPECT_EQ(copyGCF_SDRAMToFlash(), 9);
    // The agent's folder is what makes an agent count as installed. Without one there is no name
    // for the configuration, and the copy just above ends with 9.
    root.mkdir("/opt/tobrix/iotagent_hivemq");
    EXPECT_EQ(copyGCF_SDRAMToFlash(), 1);
    // The file was loaded as tobrix_config_aws.zip but is stored under hivemq: the installed agent
    // decides, not the name on the stick.
    EXPECT_EQ(root.read_bytes("/opt/tobrix/can_app/tempFileDownload/tobrix_config_hivemq.zip"), pattern(300, 4));
}

TEST_F(GatewayArchivesTest, CopySizesComeFromTheTransferOnAReceivingBoard)
{
    const Bytes firmware = pattern(2000, 5);
    put("tobrix_aws.tar.gz", firmware);
    ASSERT_EQ(Upload_GFW(STICK), 0);
    // 2000 bytes are loaded and 700 are announced by the transfer, so the length of the written
    // file shows which size the copy used.
    FT_imageSizeSet(SWUP_IMAGE_GATEWAY_FIRMWARE, 700);
    struct Case {
        const char* name;
        std::uint8_t node;
        std::uint8_t from_transfer;
        std::uint8_t remote;
        std::size_t written;
    };
    // Each row after the first changes one input. Node 1, images by transfer and remote upgrade 2
    // each switch to the announced 700. Remote upgrade 3 concerns the configuration and leaves the
    // firmware at the loaded 2000.
    for (const Case& c : std::vector<Case>{{"loaded here", 0, 0, 0, 2000},
                                           {"node 1", 1, 0, 0, 700},
                                           {"images by transfer", 0, 1, 0, 700},
                                           {"a remote firmware upgrade", 0, 0, 2, 700},
                                           {"a remote configuration upgrade", 0, 0, 3, 2000}}) {
        SCOPED_TRACE(c.name);
        // All three inputs are set in every pass, so that nothing carries over from the row
        // before.
        NVM_paramSetValue(UI_NODE_ID, c.node);
        NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, c.from_transfer);
        GUI_App_SetRemoteUpgrade(c.remote);
        ASSERT_EQ(copyGFW_SDRAMToFlash(), 1);
        // The second row writes 700 bytes where the first wrote 2000, so the comparison also
        // requires that the old, longer file is cut and not just overwritten at its start.
        EXPECT_EQ(root.read_bytes(GATEWAY_FIRMWARE_COPY), Bytes(firmware.begin(), firmware.begin() + c.written));
    }
    // A size announced past the buffer writes nothing.
    NVM_paramSetValue(UI_NODE_ID, 1);
    // One byte more than the buffer holds. The size comes from the other board, so it has to be
    // checked against the buffer before anything is copied.
    FT_imageSizeSet(SWUP_IMAGE_GATEWAY_FIRMWARE, GFW_BUFFER_SIZE + 1);
    EXPECT_EQ(copyGFW_SDRAMToFlash(), 9);
}

TEST_F(GatewayArchivesTest, CopyFailures)
{
    put("tobrix_aws.tar.gz", pattern(100));
    ASSERT_EQ(Upload_GFW(STICK), 0);
    // The target's name taken by a folder: the file cannot be made.
    root.mkdir("/opt/tobrix/can_app/tempFileDownload/tobrix.tar.gz/x");
    // The work folder exists but the file in it cannot be opened, which gives 2; trouble with the
    // folder itself gives 9.
    EXPECT_EQ(copyGFW_SDRAMToFlash(), 2);
    // No gateway tree: the work folder cannot be made.
    fs::remove_all(root.host("/opt/tobrix"));
    // Here the parents are gone too. The copy creates the work folder but not the tree above it.
    EXPECT_EQ(copyGFW_SDRAMToFlash(), 9);
}

// ---------------------------------------------------------------------------
// Installs with the real tools

class GatewayInstallTest : public GatewayArchivesTest {
protected:
    GatewayInstallTest()
    {
        // The tools and the gateway tree must be in place before an install, which runs tar, unzip
        // and the gateway's scripts inside the test's root.
        run_tools_in_root();
        simgateway::prepare_gateway_tree(root.path());
        root.write("/opt/tobrix/can_app/config/fryer.conf", "NETWORK_MODE=ETHERNET\nNTP=pool.example\n");
    }

    // Loads and installs an agent archive: Update_Tobrix's result.
    int install_firmware(const GatewayFirmwareOptions& o)
    {
        root.write_bytes(std::string(STICK) + simstick::gateway_firmware_name(o.agent),
                         simstick::gateway_firmware_archive(o));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(Upload_GFW(STICK), 0);
        // The archive leaves the stick once it is in the buffer. Otherwise a later install of
        // another agent could pick up this one, as the loader takes the first name it finds.
        fs::remove(root.host(std::string(STICK) + simstick::gateway_firmware_name(o.agent)));
        EXPECT_EQ(copyGFW_SDRAMToFlash(), 1);
        return Update_Tobrix();
    }
    // Needs an installed agent, because the copy step takes the configuration's name from it.
    int install_config(const GatewayConfigOptions& o)
    {
        root.write_bytes(std::string(STICK) + simstick::gateway_config_name(o.agent),
                         simstick::gateway_config_archive(o));
        EXPECT_EQ(Upload_GCF(STICK), 0);
        fs::remove(root.host(std::string(STICK) + simstick::gateway_config_name(o.agent)));
        EXPECT_EQ(copyGCF_SDRAMToFlash(), 1);
        return Update_Tobrix_Cfg();
    }
    // is_empty throws when the folder is missing, so a true result also shows that the install
    // kept the work folder and removed just its contents.
    bool work_folder_empty() const { return fs::is_empty(root.host(WORK)); }
    std::string installed(const std::string& path) const { return root.read("/opt/tobrix/" + path); }
};

TEST_F(GatewayInstallTest, EachAgentInstallsFresh)
{
    // The agents differ in which configuration files they install and in whether certificates come
    // with them; vask is the one without.
    struct Case {
        const char* agent;
        std::vector<const char*> config;  // files of the installed config folder
        bool certs;
    };
    for (const Case& c : std::vector<Case>{
             {"vask", {"deviceConfig", "imsConfig", "awsConfig_IMS", "endpoint.dat", "version.txt"}, false},
             {"aws", {"deviceConfig", "imsConfig", "awsConfig_IMS", "endpoint.dat", "modem/modem.conf"}, true},
             {"generic", {"deviceConfig", "endpoint.dat", "version.txt"}, true},
             {"hivemq", {"deviceConfig", "imsConfig", "endpoint.dat", "modem/modem.conf"}, true},
         }) {
        SCOPED_TRACE(c.agent);
        // The tree is built anew for each agent. With the last agent still there, this would be a
        // switch and not a fresh install.
        fs::remove_all(root.host("/opt/tobrix"));
        simgateway::prepare_gateway_tree(root.path());
        GatewayFirmwareOptions o;
        o.agent = c.agent;
        ASSERT_EQ(install_firmware(o), 1);
        const std::string program = std::string("iotagent_") + c.agent;
        // The expected text is derived from the same options as the archive, so this checks that
        // the right member reached the right place and not merely that a file exists.
        EXPECT_EQ(installed(program + "/bin/" + program), simstick::gateway_file_text(o, program));
        EXPECT_EQ(installed("can_app/bin/tobrix_can_app"), simstick::gateway_file_text(o, "tobrix_can_app"));
        EXPECT_EQ(installed("can_app/config/version.txt"), simstick::gateway_file_text(o, "version.txt"));
        for (const char* f : c.config)
            EXPECT_TRUE(root.exists(std::string("/opt/tobrix/can_app/config/") + f)) << f;
        EXPECT_EQ(root.exists("/opt/tobrix/can_app/certs/root-ca.pem"), c.certs);
        EXPECT_EQ(root.read("/etc/init.d/K96tobrix"), simstick::gateway_file_text(o, "service/K96tobrix"));
        EXPECT_TRUE(root.exists("/opt/tobrix/can_app/script/fixCRfile.sh"));
        // A single line means that the backup ran once for this install. A configuration install
        // logs another word.
        EXPECT_EQ(installed("can_app/backup.log"), "firmware\n");
        EXPECT_TRUE(work_folder_empty());
        // A fresh install leaves no other agent behind.
        for (const char* other : {"vask", "aws", "generic", "hivemq"}) {
            if (std::string(other) != c.agent) {
                EXPECT_FALSE(root.exists(std::string("/opt/tobrix/iotagent_") + other)) << other;
            }
        }
    }
}

TEST_F(GatewayInstallTest, SwitchingBetweenAwsAndHivemqKeepsEachOnesCertificates)
{
    GatewayFirmwareOptions aws;
    aws.agent = "aws";
    GatewayFirmwareOptions hivemq;
    hivemq.agent = "hivemq";
    ASSERT_EQ(install_firmware(aws), 1);
    // The fryer's own AWS certificate, made after the install.
    root.write("/opt/tobrix/can_app/certs/aws-device.crt", "aws device\n");

    ASSERT_EQ(install_firmware(hivemq), 1);
    // Switching away from AWS moves its certificates to a folder outside the gateway tree, so the
    // fryer's own certificate outlasts the removal of the agent.
    EXPECT_EQ(root.read("/media/service/aws_backup/certs/aws-device.crt"), "aws device\n");
    EXPECT_FALSE(root.exists("/opt/tobrix/iotagent_aws"));
    EXPECT_FALSE(root.exists("/opt/tobrix/can_app/config/awsConfig_IMS"));
    EXPECT_FALSE(root.exists("/opt/tobrix/can_app/certs/aws-device.crt"));
    EXPECT_TRUE(root.exists("/opt/tobrix/iotagent_hivemq/bin/iotagent_hivemq"));
    root.write("/opt/tobrix/can_app/certs/hivemq-device.crt", "hivemq device\n");

    // Back to AWS: HiveMQ's certificates kept, AWS's restored.
    ASSERT_EQ(install_firmware(aws), 1);
    EXPECT_EQ(root.read("/media/service/hivemq_backup/certs/hivemq-device.crt"), "hivemq device\n");
    EXPECT_EQ(root.read("/opt/tobrix/can_app/certs/aws-device.crt"), "aws device\n");
    EXPECT_FALSE(root.exists("/opt/tobrix/can_app/certs/hivemq-device.crt"));
    // Restoring uses up the backup. After each switch, only the agent that is not installed has a
    // backup folder.
    EXPECT_FALSE(root.exists("/media/service/aws_backup"));
    // A fresh AWS install has this file, but a switch from HiveMQ to AWS ends without it, so the
    // two ways do not lead to the same set of files.
    EXPECT_FALSE(root.exists("/opt/tobrix/can_app/config/imsConfig"));
    EXPECT_TRUE(root.exists("/opt/tobrix/iotagent_aws/bin/iotagent_aws"));

    // And HiveMQ once more takes its own back.
    ASSERT_EQ(install_firmware(hivemq), 1);
    EXPECT_EQ(root.read("/opt/tobrix/can_app/certs/hivemq-device.crt"), "hivemq device\n");
    EXPECT_FALSE(root.exists("/media/service/hivemq_backup"));
    // The AWS certificates are saved again on the second switch, although their earlier backup was
    // removed when it was restored.
    EXPECT_EQ(root.read("/media/service/aws_backup/certs/aws-device.crt"), "aws device\n");
}

TEST_F(GatewayInstallTest, AnAwsUpdateTakesTheEndpointOnlyAcrossVersionClasses)
{
    // The two numbers go into version_middle of the first and the second archive, and copied says
    // whether the second one replaces the endpoint.
    struct Case {
        int installed;
        int fresh;
        bool copied;
    };
    // 85 and 90 count as one class and 65 as another, so 85 to 65 and 65 to 90 take the new
    // endpoint, while 85 to 90 keeps the old one. Going from 85 to 50 keeps it too, as does an
    // installed version that cannot be read.
    for (const Case& c : std::vector<Case>{{85, 65, true}, {65, 90, true}, {85, 90, false}, {85, 50, false},
                                           {-1, 65, false}}) {
        SCOPED_TRACE(testing::Message() << c.installed << " -> " << c.fresh);
        fs::remove_all(root.host("/opt/tobrix"));
        simgateway::prepare_gateway_tree(root.path());
        GatewayFirmwareOptions o;
        o.version_middle = c.installed;
        ASSERT_EQ(install_firmware(o), 1);
        // The row with -1 replaces the installed version file with text that holds no version.
        if (c.installed < 0)
            root.write("/opt/tobrix/can_app/config/version.txt", "no version here\n");
        // A text that no archive contains, so any replacement of the file can be noticed.
        root.write("/opt/tobrix/can_app/config/endpoint.dat", "the fryer's own endpoint\n");
        // This file must be replaced in every row. It proves that the update ran in the rows where
        // the endpoint is kept.
        root.write("/opt/tobrix/can_app/config/deviceConfig", "old\n");
        o.version_middle = c.fresh;
        // Another seed gives the second archive contents of its own, so its files can be told from
        // those of the first.
        o.seed = 2;
        ASSERT_EQ(install_firmware(o), 1);
        EXPECT_EQ(root.read("/opt/tobrix/can_app/config/endpoint.dat") != "the fryer's own endpoint\n", c.copied);
        EXPECT_EQ(root.read("/opt/tobrix/can_app/config/deviceConfig"),
                  simstick::gateway_file_text(o, "config/deviceConfig"));
    }
}

TEST_F(GatewayInstallTest, AFailedUnpackOrCopyFailsTheInstall)
{
    GatewayFirmwareOptions o;
    // An archive without an agent program installs nothing.
    o.with_agent = false;
    EXPECT_EQ(install_firmware(o), 11);
    EXPECT_FALSE(root.exists("/opt/tobrix/iotagent_aws"));
    // An archive tar cannot read.
    put("tobrix_aws.tar.gz", pattern(3000));
    ASSERT_EQ(Upload_GFW(STICK), 0);
    ASSERT_EQ(copyGFW_SDRAMToFlash(), 1);
    EXPECT_EQ(Update_Tobrix(), 11);
    fs::remove(root.host(std::string(STICK) + "tobrix_aws.tar.gz"));
    // A copy that fails: the service folder is a file.
    fs::remove_all(root.host("/etc/init.d"));
    // With a file in place of the folder, unpacking still works and the later copy of the service
    // script is what fails.
    root.write("/etc/init.d", "");
    o.with_agent = true;
    EXPECT_EQ(install_firmware(o), 11);
    // No work folder at all.
    fs::remove_all(root.host(WORK));
    EXPECT_EQ(Update_Tobrix(), 11);
    // The two installs report failure with different codes: firmware with 11, configuration with
    // 10.
    EXPECT_EQ(Update_Tobrix_Cfg(), 10);
}

TEST_F(GatewayInstallTest, ConfigurationArchives)
{
    GatewayFirmwareOptions agent;
    ASSERT_EQ(install_firmware(agent), 1);
    root.write("/opt/tobrix/can_app/certs/old-device.crt", "old\n");
    root.write("/opt/tobrix/can_app/certs/.keep", "");
    // certs and certs_folder are separate, so an archive can have a certificates folder without
    // any visible certificate in it.
    struct Case {
        const char* name;
        std::map<std::string, std::string> certs;
        bool certs_folder;
        std::vector<std::string> installed_certs;
    };
    // New certificates are added beside the installed ones. A folder that holds hidden entries
    // only leaves no visible certificate behind, while an archive without the folder leaves the
    // installed ones alone.
    for (const Case& c : std::vector<Case>{
             {"certificates", {{"new-device.crt", "new\n"}}, true, {"new-device.crt", "old-device.crt", "root-ca.pem"}},
             {"hidden entries only", {{".hidden", "x"}}, true, {}},
             {"no certificates folder", {}, false, {"old-device.crt", "root-ca.pem"}},
         }) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same certificates and an empty log, so the single line expected
        // in backup.log comes from this install alone.
        fs::remove_all(root.host("/opt/tobrix/can_app/certs"));
        root.write("/opt/tobrix/can_app/certs/old-device.crt", "old\n");
        root.write("/opt/tobrix/can_app/certs/root-ca.pem", "ca\n");
        root.write("/opt/tobrix/can_app/certs/.keep", "");
        root.write("/opt/tobrix/can_app/backup.log", "");
        GatewayConfigOptions o;
        o.certs = c.certs;
        o.certs_folder = c.certs_folder;
        // The row's name is part of the contents, so a file left by the previous row cannot pass
        // the check below.
        o.config = {{"deviceConfig", std::string("device of ") + c.name + "\n"}};
        ASSERT_EQ(install_config(o), 1);
        std::vector<std::string> certs;
        for (const auto& e : fs::directory_iterator(root.host("/opt/tobrix/can_app/certs")))
            if (e.path().filename().string()[0] != '.')
                certs.push_back(e.path().filename().string());
        // A directory iterator gives no fixed order, so the names are sorted before the comparison
        // with the sorted list.
        std::sort(certs.begin(), certs.end());
        EXPECT_EQ(certs, c.installed_certs);
        EXPECT_TRUE(root.exists("/opt/tobrix/can_app/certs/.keep"));
        EXPECT_EQ(root.read("/opt/tobrix/can_app/config/deviceConfig"), std::string("device of ") + c.name + "\n");
        EXPECT_EQ(root.read("/opt/tobrix/can_app/backup.log"), "config\n");
        EXPECT_TRUE(work_folder_empty());
    }
}

TEST_F(GatewayInstallTest, ConfigurationArchivesThatCannotBeInstalled)
{
    GatewayFirmwareOptions agent;
    ASSERT_EQ(install_firmware(agent), 1);
    GatewayConfigOptions vask;
    vask.agent = "vask";
    vask.fryer_conf.clear();
    // Installed under the AWS agent's name, whatever its contents.
    root.write_bytes("/opt/tobrix/can_app/tempFileDownload/tobrix_config_vask.zip",
                     simstick::gateway_config_archive(vask));
    // The archive is placed by hand, past the copy step that would have named it after the agent.
    // With AWS installed, the install looks for the AWS name and does not take this file.
    EXPECT_EQ(Update_Tobrix_Cfg(), 10);
    fs::remove_all(root.host(WORK));
    root.mkdir(WORK);
    EXPECT_EQ(Update_Tobrix_Cfg(), 10);
    root.write("/opt/tobrix/can_app/tempFileDownload/tobrix_config_aws.zip", "not a zip");
    // The name is right this time, so it is unzip that has to fail and pass its failure on.
    EXPECT_EQ(Update_Tobrix_Cfg(), 10);
}

TEST_F(GatewayInstallTest, TheMergeChangesOnlyTheLinesOfItsKeys)
{
    GatewayFirmwareOptions agent;
    ASSERT_EQ(install_firmware(agent), 1);
    root.write(FRYER_CONF_PATH, "NETWORK_MODE=ETHERNET\nSSID=shop\nPSK=old secret\nNTP=pool.example\nTIMEZONE=UTC\n");
    GatewayConfigOptions o;
    // Windows line ends, a value that names another key, a secret.
    o.fryer_conf = "SSID=kitchen NTP=evil\r\nPSK=new secret\r\nPASSWORD=mqtt secret\r\nUNKNOWN=1\r\n";
    // Started before the install, so that the traces of the merge are captured as well.
    TraceCapture traces;
    ASSERT_EQ(install_config(o), 1);
    const std::string conf = root.read(FRYER_CONF_PATH);
    // The text after the first equals sign is one value, spaces and a second equals sign included.
    // It stays on the SSID line and does not reach the NTP setting, which keeps pool.example.
    EXPECT_NE(conf.find("SSID=kitchen NTP=evil\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("NTP=pool.example\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("PSK=new secret\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("NETWORK_MODE=ETHERNET\n"), std::string::npos) << conf;
    // A key that the fryer's file does not know is dropped and not appended.
    EXPECT_EQ(conf.find("UNKNOWN"), std::string::npos);
    // The carriage returns of the Windows line ends must go, or they would become part of the
    // values.
    EXPECT_EQ(conf.find('\r'), std::string::npos);
    // Neither secret may show up in the traces, including the one whose key is not in the fryer's
    // file beforehand.
    EXPECT_FALSE(traces.contains("new secret"));
    EXPECT_FALSE(traces.contains("mqtt secret"));
    // A missing file merges nothing.
    const std::string before = root.read(FRYER_CONF_PATH);
    // Called directly after an install that has emptied the work folder, so there is no file to
    // merge from, and the configuration must stay as it is, byte for byte.
    mergeFryerConfig();
    EXPECT_EQ(root.read(FRYER_CONF_PATH), before);
}

}  // namespace
