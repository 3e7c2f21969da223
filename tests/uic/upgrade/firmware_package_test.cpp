// The firmware-manager package: chunks loaded and rebuilt on a receiving
// board, the compatibility check, the same-version shortcut, and the
// hand-over to the simulated firmware manager on a private bus.
#include "uic/upgrade/upgrade_fixture.h"
#include "screens/settings/upgrade/sw_upgrade.h"

#include "fum/firmware_manager.h"
#include "fum/private_bus.h"
#include "platform/install_root.h"
#include "platform/usb_files.h"
#include "stick/stick_maker.h"
#include "upgrade/firmware_manager_client.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using simfum::ManagerSignal;
using simfum::SignalArg;
using simstick::PackageOptions;

// A package goes from the stick through Upload_FUM_Package, which packs it into a file and puts
// one chunk into a shared buffer, then through copyFUMPackage_SDRAMToFlash, which puts the chunk
// in place, and last through installFUMPackage. The install unpacks the package, checks its rules
// and version, and hands it to the manager over D-Bus, whose signals decide the result. The root,
// the node id, the announced transfer size and the progress are process-wide, so a test sets them
// before the step that reads them. The second fixture adds a private bus with a simulated manager.
class FirmwarePackageTest : public UpgradeTest {
protected:
    // DBUS_SYSTEM_BUS_ADDRESS overrides the usual system bus socket for D-Bus clients. It is
    // removed so that a value from the caller's environment cannot lead an install to a bus
    // outside the test's root.
    FirmwarePackageTest()
    {
        run_tools_in_root();
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    // The connection belongs to the client code and not to the fixture, so it would otherwise
    // outlive the test and its bus.
    ~FirmwarePackageTest() override { fum_disconnect(); }

    void put_package(const PackageOptions& o) const
    {
        root.write_bytes(std::string(STICK) + o.name, simstick::firmware_package(o));
    }
    // Loaded from the stick on node 0 and copied into place.
    void load_package(const PackageOptions& o = {}) const
    {
        put_package(o);
        // The two steps signal success differently: the load with 0, the copy with 1. A failed
        // ASSERT here leaves only this helper, and the calling test runs on.
        ASSERT_EQ(Upload_FUM_Package(STICK), 0);
        ASSERT_EQ(copyFUMPackage_SDRAMToFlash(), 1);
    }
    // The bytes of chunk n in the buffer.
    static Bytes chunk(std::uint32_t n = 0)
    {
        // The recorded size is that of the whole packed file, while the buffer holds a single
        // chunk. So n does not select a place in the buffer; it must be the number of the chunk
        // loaded last, and it serves to work out how many bytes of that chunk count.
        const std::uint32_t size = SWUP_fumSizeGet();
        const std::uint32_t count = std::min<std::uint32_t>(size - n * FUM_BUFFER_SIZE, FUM_BUFFER_SIZE);
        return Bytes(SWUP_fumBuffer().begin(), SWUP_fumBuffer().begin() + count);
    }
};

TEST_F(FirmwarePackageTest, APackageTravelsInChunksAndIsRebuiltByteForByte)
{
    // About 15 MiB of bytes no compressor shrinks: three chunks of 7, 7 and 1 MiB.
    PackageOptions o;
    // The 300 KiB taken off leave room for what the archive adds. The size checks below make sure
    // that the packed file really needs a third chunk and no fourth.
    o.payload_size = 15 * 1024 * 1024 - 300 * 1024;
    put_package(o);
    // A second root plays the receiving board. uic_set_root decides which of the two the code
    // under test works on, so one process can act as both boards in turn.
    TempRoot board1;
    const std::string master = root.path();
    uic_set_root(master);

    ASSERT_EQ(Upload_FUM_Package(STICK), 0);
    EXPECT_EQ(root.read(FUM_NAME_PATH), o.name);
    const Bytes packed = root.read_bytes(FUM_PACKED_PATH);
    ASSERT_EQ(SWUP_fumSizeGet(), packed.size());
    ASSERT_GT(packed.size(), 2 * FUM_BUFFER_SIZE);
    ASSERT_LT(packed.size(), 3 * FUM_BUFFER_SIZE);

    std::vector<std::size_t> appended;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // Chunk 0 is already in the buffer from the load above. For the later ones the root and
        // node id first go back to the master, because the previous pass left them on board 1; a
        // null folder then asks for the next chunk of the package already begun.
        if (n > 0) {
            uic_set_root(master);
            NVM_paramSetValue(UI_NODE_ID, 0);
            ASSERT_EQ(Upload_FUM_Package(nullptr), 0);
        }
        const Bytes sent = chunk(static_cast<std::uint32_t>(n));
        EXPECT_TRUE(std::equal(sent.begin(), sent.end(), packed.begin() + n * FUM_BUFFER_SIZE));
        // The receiving board: the transfer recorded the packed size.
        uic_set_root(board1.path());
        NVM_paramSetValue(UI_NODE_ID, 1);
        FT_imageSizeSet(SWUP_IMAGE_PACKAGE, static_cast<std::uint32_t>(packed.size()));
        // Zeroed before each copy, so that the check below tells whether this copy moved the
        // progress.
        gSwUpgrade_SetProgress(0);
        ASSERT_EQ(copyFUMPackage_SDRAMToFlash(), 1);
        // The file size after each copy shows that chunks are appended: one buffer, two buffers,
        // then the full packed size.
        appended.push_back(fs::file_size(board1.host(FUM_PACKED_PATH)));
        // Whole chunks go as they are; the last one shows its progress.
        EXPECT_EQ(gSwUpgrade_ProgressGet(), n < 2 ? 0 : 100);
    }
    EXPECT_EQ(appended, (std::vector<std::size_t>{FUM_BUFFER_SIZE, 2 * FUM_BUFFER_SIZE, packed.size()}));
    EXPECT_EQ(board1.read_bytes(FUM_PACKED_PATH), packed);
    uic_set_root(master);
    NVM_paramSetValue(UI_NODE_ID, 0);
    // Nothing is left to read.
    EXPECT_EQ(Upload_FUM_Package(nullptr), 11);

    // The receiving board takes a second package from its first chunk, not
    // onto the end of the last one.
    uic_set_root(board1.path());
    NVM_paramSetValue(UI_NODE_ID, 1);
    // At 1000 bytes the package is complete with its first chunk. The test fills the buffer
    // itself, as the transfer would.
    FT_imageSizeSet(SWUP_IMAGE_PACKAGE, 1000);
    const Bytes second = pattern(1000, 9);
    std::copy(second.begin(), second.end(), SWUP_fumBuffer().begin());
    ASSERT_EQ(copyFUMPackage_SDRAMToFlash(), 1);
    EXPECT_EQ(board1.read_bytes(FUM_PACKED_PATH), second);
    uic_set_root(master);
}

TEST_F(FirmwarePackageTest, ASecondLoadInOneRunStartsOverAndPacksAnew)
{
    PackageOptions o;
    put_package(o);
    ASSERT_EQ(Upload_FUM_Package(STICK), 0);
    const Bytes first = chunk();
    // Another package under the same name on the next stick.
    o.version = "2.0.0\n";
    // Another seed changes the contents under an unchanged name, so a packed file reused from the
    // first load would show up as equal bytes.
    o.seed = 7;
    put_package(o);
    ASSERT_EQ(Upload_FUM_Package(STICK), 0);
    // This package fits one chunk, so the buffer must equal the whole packed file. A load that
    // continued from the old read position could not give that.
    EXPECT_EQ(chunk(), root.read_bytes(FUM_PACKED_PATH));
    EXPECT_NE(chunk(), first);
}

TEST_F(FirmwarePackageTest, LoadFailures)
{
    EXPECT_EQ(Upload_FUM_Package(STICK), 3);
    EXPECT_EQ(SWUP_fumStatusGet(), 1);
    // No folder and nothing begun: nothing to read.
    EXPECT_EQ(Upload_FUM_Package(nullptr), 3);
    // The extraction folder cannot be made.
    put_package({});
    fs::remove_all(root.host("/opt/KT2600"));
    // A plain file now stands where the parent of the extraction folder should be, so no folder
    // can be created below it.
    root.write("/opt/KT2600", "");
    EXPECT_EQ(Upload_FUM_Package(STICK), 9);
}

TEST_F(FirmwarePackageTest, CompatibilityResults)
{
    // with_rules keeps an empty rules file apart from a missing one, since the two give different
    // results.
    struct Case {
        const char* name;
        std::string rules;
        bool with_rules;
        bool a_tar;
        int result;
    };
    // Result 0 means that a rule names this board, 2 that rules were read and none does, and 3
    // that no rules could be read. In the first row the matching name is on the second line behind
    // another word, so the search has to go past the first line and past line starts.
    for (const Case& c : std::vector<Case>{
             {"a rule for this board", "QAZ3_UIB\nmodel QAZ4_UIX\n", true, true, 0},
             {"rules for other boards only", "QAZ3_UIB\nQAZ5_X\n", true, true, 2},
             {"an empty rules file", "", true, true, 2},
             {"no rules file", "", false, true, 3},
             {"not a tar at all", "", true, false, 3},
         }) {
        SCOPED_TRACE(c.name);
        PackageOptions o;
        o.rules = c.rules;
        o.with_rules = c.with_rules;
        const std::string path = std::string(FUM_EXTRACT_DIR) + "varnostel-check.tar";
        if (c.a_tar)
            root.write_bytes(path, simstick::firmware_package(o));
        else
            root.write(path, "not a tar");
        EXPECT_EQ(checkPackageCompatibility(path.c_str()), c.result);
    }
    EXPECT_EQ(checkPackageCompatibility(nullptr), 3);
    EXPECT_EQ(checkPackageCompatibility(""), 3);
    EXPECT_EQ(SendDataToIoTAgent(nullptr), 3);
}

TEST_F(FirmwarePackageTest, TheSameVersionEndsAtState57WithoutTheManager)
{
    // No bus at all: only the shortcut can succeed.
    root.write("/opt/firmware_manager/packages/fryer_system/version.txt", "1.0.0\n");
    load_package();
    EXPECT_EQ(installFUMPackage(), 1);
    // State 57 alone: the states 55 and 56 of an install through the manager must not appear.
    EXPECT_EQ(upgrade_states(), (std::vector<std::uint32_t>{57}));
    EXPECT_EQ(gSwUpgrade_ProgressGet(), 100);
    EXPECT_NE(std::find(upgrade_waits().begin(), upgrade_waits().end(), 15000), upgrade_waits().end());
    EXPECT_FALSE(root.exists(FUM_EXTRACT_DIR));
}

TEST_F(FirmwarePackageTest, APackageForAnotherBoardIsNotHandedOver)
{
    PackageOptions o;
    o.rules = "QAZ3_UIB\n";
    load_package(o);
    EXPECT_EQ(installFUMPackage(), 12);
    // Without a bus the install would end with 12 as well. The check result 2 is what proves that
    // the package was turned down for its rules.
    EXPECT_EQ(SWUP_fumCheckResultGet(), 2);
    EXPECT_FALSE(root.exists(FUM_EXTRACT_DIR));
    // A package that cannot be unpacked.
    put("varnostel-broken.tar", pattern(100));
    root.write_bytes(FUM_PACKED_PATH, pattern(500));
    EXPECT_EQ(installFUMPackage(), 12);
}

// ---------------------------------------------------------------------------
// With the simulated firmware manager on a private bus

class FirmwareManagerTest : public FirmwarePackageTest {
protected:
    // The bus has to run first, because the manager connects to its address. The socket lies at
    // the system bus path inside the test's root, where the client looks for it. EXPECT is used
    // since the fatal assertions cannot be used in a constructor.
    FirmwareManagerTest() : bus(root.host(SYSTEM_BUS_SOCKET))
    {
        EXPECT_TRUE(bus.start());
        manager = std::make_unique<simfum::SimulatedFirmwareManager>(bus.address());
        EXPECT_TRUE(manager->start());
    }
    // Taken down from the outside in: the client's connection, then the manager, then the bus that
    // both depend on.
    ~FirmwareManagerTest() override
    {
        fum_disconnect();
        manager->stop();
        bus.stop();
    }

    // Installs in a thread of its own while the test drives the manager.
    void install_async()
    {
        // installFUMPackage blocks until the manager has answered, so it needs a thread of its
        // own. The wait below returns once the request has arrived, and signals sent after that
        // count as answers to it.
        installer = std::thread([this] { result = installFUMPackage(); });
        ASSERT_TRUE(manager->wait_requests(1, 10000));
    }
    // Joining before the read makes the installer's write to result visible here. A test that
    // calls install_async must also call this, because destroying a thread that was not joined
    // ends the process.
    int finish()
    {
        installer.join();
        return result;
    }

    simfum::PrivateBus bus;
    std::unique_ptr<simfum::SimulatedFirmwareManager> manager;
    std::thread installer;
    int result = -1;
};

TEST_F(FirmwareManagerTest, StatesAndProgressFollowTheManagersPayloads)
{
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        // The recorded states pile up over installs, so the second pass would otherwise also see
        // those of the first.
        upgrade_states().clear();
        manager->set_script(simfum::install_script(installed));
        gSwUpgrade_SetProgress(0);
        load_package();
        EXPECT_EQ(installFUMPackage(), installed ? 1 : 12);
        // Both outcomes pass through the same two states and reach the same progress; the return
        // value alone tells them apart.
        EXPECT_EQ(upgrade_states(), (std::vector<std::uint32_t>{55, 56}));
        EXPECT_EQ(gSwUpgrade_ProgressGet(), 40);
        EXPECT_EQ(SWUP_fumPackageNameGet(), std::string("varnostel-fryer-1.0.tar"));
        EXPECT_EQ(SWUP_fumCheckResultGet(), 0);
        EXPECT_FALSE(root.exists(FUM_EXTRACT_DIR));
    }
    EXPECT_EQ(manager->requests(), (std::vector<std::string>{"/opt/KT2600/extracted_package/varnostel-fryer-1.0.tar",
                                                             "/opt/KT2600/extracted_package/varnostel-fryer-1.0.tar"}));
}

TEST_F(FirmwareManagerTest, OddArgumentListsAndTheSameVersionPayload)
{
    struct Case {
        const char* name;
        std::vector<ManagerSignal> script;
        int result;
        std::uint8_t progress;
    };
    // A false boolean in one of the manager's signals ends the wait with 12. In the first row
    // false is followed by true, so the wait goes on, and 70% replaces 10%. In the second row the
    // integer stops the reading before false is reached, and it is the next signal, with false in
    // front, that gives 12. A newPackageInstalled without a boolean counts as success.
    const std::vector<Case> cases = {
        {"the last string and the last boolean count",
         {{"packageUpdateState", {std::string("System Backup 10%"), false, true, std::string("System Backup 70%")}},
          {"newPackageInstalled", {std::string("done")}}},
         1, 70},
        {"another type ends the reading", {{"packageUpdateState", {std::int32_t{5}, false}},
                                           {"forcedPackageChecked", {false, std::int32_t{1}}}},
         12, 0},
        {"a backup payload without a number", {{"packageCheckResults", {std::string("System Backup")}},
                                               {"newPackageAvailable", {false}}},
         12, 0},
        {"Same Version ends the wait", {{"packageCheckResults", {true, std::string("Same Version")}}}, 1, 100},
        {"other members are not the manager's", {{"somethingElse", {false}}, {"newPackageInstalled", {}}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->set_script(c.script);
        load_package();
        // Zeroed after the load, because the copy can leave progress of its own, and three rows
        // expect 0.
        gSwUpgrade_SetProgress(0);
        EXPECT_EQ(installFUMPackage(), c.result);
        EXPECT_EQ(gSwUpgrade_ProgressGet(), c.progress);
    }
}

TEST_F(FirmwareManagerTest, ASignalFromAnotherConnectionIsIgnored)
{
    load_package();
    install_async();
    // It reports success, so accepting it would make the install return 1 instead of 12.
    const ManagerSignal forged{"newPackageInstalled", {true, std::string("System Update Started")}};
    // Broadcast, and sent to the controller's connection alone.
    EXPECT_TRUE(simfum::send_forged_signal(bus.address(), forged));
    // A signal addressed to one connection is delivered even when no match rule asks for it, so
    // the sender has to be checked on receipt. The unique name exists by now because the install
    // has already connected and sent its request.
    EXPECT_TRUE(simfum::send_forged_signal(bus.address(), forged, fum_unique_name()));
    // Gives both signals time to arrive before the manager's real answer ends the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(manager->emit({"newPackageInstalled", {false, std::string("Package installation failed")}}));
    EXPECT_EQ(finish(), 12);
    EXPECT_TRUE(upgrade_states().empty());
}

TEST_F(FirmwareManagerTest, ASignalFromBeforeTheRequestAnswersNothing)
{
    // The connection listens from the start; an install ended long ago is
    // no answer to the next request.
    ASSERT_TRUE(fum_connect());
    EXPECT_TRUE(manager->emit({"newPackageInstalled", {true, std::string("Package installed")}}));
    // Lets the early signal reach the listening connection before the request goes out. Taken as
    // an answer, it would turn the expected 12 into 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    manager->set_script(simfum::install_script(false));
    load_package();
    EXPECT_EQ(installFUMPackage(), 12);
}

TEST_F(FirmwareManagerTest, ALostBusEndsTheWaitWith12)
{
    load_package();
    install_async();
    // The request has been received by now, so the bus goes away in the middle of the wait and not
    // before it.
    bus.stop();
    EXPECT_EQ(finish(), 12);
    // The next install connects again, or fails at once without a bus.
    load_package();
    EXPECT_EQ(installFUMPackage(), 12);
}

TEST_F(FirmwareManagerTest, NamesFromTheStickAreNeverCommandText)
{
    // Folder and file name together hold spaces, both kinds of quotes, command substitutions and a
    // semicolon. The five touch commands have different targets, so a file that appears shows
    // which part a shell had run.
    const std::string odd_stick = "/media/usbstorage/st ick'\"$(touch pwned1)`touch pwned2`/";
    root.mkdir(odd_stick);
    root.write(odd_stick + USB_STICK_MARKER, "");
    PackageOptions o;
    o.name = "varnostel-a b'\"$(touch pwned3)`touch pwned4`;touch pwned5.tar";
    root.write_bytes(odd_stick + o.name, simstick::firmware_package(o));
    manager->set_script(simfum::install_script(true));
    ASSERT_EQ(Upload_FUM_Package(odd_stick.c_str()), 0);
    EXPECT_EQ(root.read(FUM_NAME_PATH), o.name);
    ASSERT_EQ(copyFUMPackage_SDRAMToFlash(), 1);
    EXPECT_EQ(installFUMPackage(), 1);
    // The manager must receive the name unchanged, as one string.
    EXPECT_EQ(manager->requests(), (std::vector<std::string>{std::string(FUM_EXTRACT_DIR) + o.name}));
    EXPECT_TRUE(nothing_made_by_names(root));
}

}  // namespace
