// The upgrade task's requests, served by hand: what each asks of the rest
// of the program (posts, transfers, screen states, the settings writer, CAN
// answers, the menu library) in order, with the waits it takes; the files
// it writes in the test's root with the standard tools run there.
#include "uic/upgrade/upgrade_fixture.h"
#include "uic/upgrade/task_log.h"

#include "can/gateway_messages.h"
#include "gateway/gateway_scripts.h"
#include "platform/usb_files.h"
#include "stick/stick_maker.h"
#include "testkit/trace_capture.h"
#include "ui/app_flags.h"
#include "upgrade/upgrade_signals.h"
#include "upgrade/swup_hmi.h"
#include "upgrade/upgrade_state.h"

#include <cstdio>
#include <functional>
#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The gateway's exchange folder. The install skips the gateway steps when it is missing, and a
// load can take its images from here in place of the stick.
constexpr const char* BRIDGE = "/opt/tobrix/can_app/fileUploadDownload/";
// The gateway install's working folder. Putting a plain file in its place is how a test below
// makes the firmware copy fail.
constexpr const char* WORK = "/opt/tobrix/can_app/tempFileDownload/";

// Built on the first call and shared by the tests after it. Building it disturbs the process's
// settings, so the fixture's constructor makes the first call before it opens the parameter store
// again.
const Bytes& sample_menu()
{
    static const Bytes menu = simstick::sample_menu();
    return menu;
}

// Adds the recorded services to the upgrade fixture, so that serve() can return everything one
// request asked for. The images live in the upgrade modules' own buffers, and the helpers below
// bring them into a known state before a request is served.
class UpgradeTaskTest : public UpgradeTest {
protected:
    UpgradeTaskTest()
    {
        (void)sample_menu();
        // Making the sample menu reloads this process's settings.
        EEPROM_Close();
        EEPROM_Init();
        // The store is opened again and its memory reset after the sample menu was built, so each
        // test starts from default parameters and not from those the menu build left.
        nvm_reset_memory();
        // The base constructor has already installed its own wait and state recorders. This call
        // replaces them, so waits and states land in TaskLog::events among the other calls and
        // their order can be compared.
        record_task();
        run_tools_in_root();
        simgateway::prepare_gateway_tree(root.path());
        GUI_App_SetRemoteUpgrade(0);
        GUI_App_SetMenuUpgradeSource(MENU_SOURCE_USB);
        CAN_CBRUpgradeSlaveEnableSetAll(0);
        SWUP_HMI_setUsbUninitialised(0);
    }
    ~UpgradeTaskTest() override
    {
        // Only what this class installed or changed is undone here; the wait hook, the state
        // observer and the command mode are taken back by the base destructor.
        SWUP_setUpgradeTaskServices(nullptr);
        GUI_App_SetRemoteUpgrade(0);
        GUI_App_SetMenuUpgradeSource(MENU_SOURCE_USB);
        CAN_CBRUpgradeSlaveEnableSetAll(0);
    }

    simstick::StickContents stick(simstick::StickOptions o, const char* folder = STICK) const
    {
        o.menu = sample_menu();
        // The marker is what makes a folder count as a stick, so the gateway folder gets none. The
        // comparison goes through std::string because comparing two const char* would compare
        // addresses.
        o.marker = std::string(folder) == STICK;
        return simstick::write_stick(root.host(folder), o);
    }
    static simstick::StickOptions everything()
    {
        simstick::StickOptions o;
        o.gateway_firmware = simstick::GatewayFirmwareOptions{};
        o.gateway_config = simstick::GatewayConfigOptions{};
        // The package must hold a value here, since a later test reaches its rules through
        // o.package->rules.
        o.package = simstick::PackageOptions{};
        return o;
    }

    // Every image kind missing or bad.
    void all_bad() const
    {
        // An empty folder makes each loader fail and leave its image bad. The UI images have no
        // loader call here, so their statuses are set directly.
        root.mkdir("/empty/");
        for (auto load : {Upload_SIB, Upload_VIB, Upload_FIB, Upload_IOB})
            load("/empty/");
        Upload_OQS("/empty/", SWUP_IMAGE_OQS);
        Upload_OQS("/empty/", SWUP_IMAGE_OQS_OC);
        for (std::uint8_t ui = 0; ui < UI_TYPE_COUNT; ++ui)
            SWUP_uiImageStatusSet(ui, SWUP_STATUS_BAD);
        Upload_FUM_Package("/empty/");
        Upload_GFW("/empty/");
        Upload_GCF("/empty/");
    }
    // The image kinds of the list loaded from a stick holding only them.
    void only(const std::vector<ImageType>& kinds, simstick::StickOptions o = everything()) const
    {
        // The order matters: everything is made bad first, then the stick is rewritten, then the
        // listed kinds are loaded. The stick carries all that the options ask for; the list
        // decides which of its files are read.
        all_bad();
        // Files of an earlier stick, such as a package with other rules, would otherwise stay
        // beside the new ones.
        fs::remove_all(root.host(STICK));
        stick(o);
        for (ImageType t : kinds) {
            switch (t) {
            case SWUP_IMAGE_UI0:
            case SWUP_IMAGE_UI1:
            case SWUP_IMAGE_UI2: {
                // The UI kinds are not consecutive (their pattern bits are 0, 9 and 10), so the UI
                // type cannot be computed by subtraction.
                const std::uint8_t ui = t == SWUP_IMAGE_UI0 ? 0 : t == SWUP_IMAGE_UI1 ? 1 : 2;
                ASSERT_EQ(check_program_ui_image(STICK, ui), 0);
                ASSERT_EQ(UI_CopyUSBToSDRAM(STICK, ui), 0);
                break;
            }
            case SWUP_IMAGE_SIB: ASSERT_EQ(Upload_SIB(STICK), 0); break;
            case SWUP_IMAGE_VIB: ASSERT_EQ(Upload_VIB(STICK), 0); break;
            case SWUP_IMAGE_FIB: ASSERT_EQ(Upload_FIB(STICK), 0); break;
            case SWUP_IMAGE_IOB: ASSERT_EQ(Upload_IOB(STICK), 0); break;
            case SWUP_IMAGE_OQS:
            case SWUP_IMAGE_OQS_OC: ASSERT_EQ(Upload_OQS(STICK, t), 0); break;
            case SWUP_IMAGE_PACKAGE: ASSERT_EQ(Upload_FUM_Package(STICK), 0); break;
            case SWUP_IMAGE_GATEWAY_FIRMWARE: ASSERT_EQ(Upload_GFW(STICK), 0); break;
            case SWUP_IMAGE_GATEWAY_CONFIG: ASSERT_EQ(Upload_GCF(STICK), 0); break;
            // FAIL and the ASSERT checks leave only this helper; the calling test goes on and
            // reports its own mismatches as well.
            default: FAIL() << int(t);
            }
        }
        // The pattern the install reads.
        serve(OS_EVT_SWUL_CLONE_UPGRADE);
    }
    // The IO board takes part in loads and transfers only while this parameter is on.
    void hose(bool on) const { NVM_paramSetValue(WASH_DOWN_HOSE_ON_OFF, on ? 1 : 0); }
    // fs::is_empty throws for a path that does not exist, so a true result means that the folder
    // was emptied but not removed.
    bool folder_empty(const char* path) const { return fs::is_empty(root.host(path)); }
};

// ---------------------------------------------------------------------------
// Loading

TEST_F(UpgradeTaskTest, ALoadFromTheStickReadsEveryImageInOrder)
{
    // Bad statuses are needed first because the package and the archives are not read again once
    // they are loaded.
    all_bad();
    stick(everything());
    // The two flags are set to the opposite of what the load should leave, so the checks below
    // prove that the load clears them.
    NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 1);
    SWUP_HMI_setUsbUninitialised(1);
    TraceCapture traces;
    EXPECT_EQ(serve(OS_EVT_SWUL_USB_LOAD), (Events{"state 9", "wait 1000", "hmi 138"}));
    EXPECT_EQ(GUI_App_GetMenuUpgradeSource(), MENU_SOURCE_USB);
    EXPECT_EQ(SWUP_HMI_isUsbUninitialised(), 0);
    EXPECT_EQ(NVM_paramGetValue(SWUP_IMAGES_FROM_TRANSFER), 0);
    EXPECT_EQ(SWUP_isUpgradeActive(), 0);
    // The IO board is left alone while the hose is off.
    EXPECT_EQ(SWUP_imagePresenceMaskGet(), 0x166F);
    // The mask 0x166F has bits 0 to 3, 5, 6, 9, 10 and 12: the three UI types, the SIB, VIB and
    // filter boards, the two sensor images and the package. Bit 11, the IO board, is absent.
    EXPECT_EQ(SWUP_boardImageStatusGet(SWUP_IMAGE_IOB), 1);
    // Both archives were read, yet their bits 7 and 8 are not in the mask, because a valid package
    // hides them.
    EXPECT_EQ(SWUP_gfwStatusGet(), 0);
    EXPECT_EQ(SWUP_gcfStatusGet(), 0);
    // Returns the index of the first trace line holding the text. A text that was not traced gives
    // the number of lines, so the earlier text of each pair below must be present for the check to
    // pass.
    const auto at = [&](const char* text) {
        const auto lines = traces.lines();
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                   return l.find(text) != std::string::npos;
               }) - lines.begin();
    };
    EXPECT_LT(at("FUM read start"), at("GFW read start"));
    EXPECT_LT(at("GFW read start"), at("GCF read start"));

    // With the hose on, the IO board's image is read and counted too; the
    // archives and the package already loaded are not read again.
    hose(true);
    // Drops the first load's traces, which would otherwise make the two checks for no second read
    // fail.
    traces.clear();
    serve(OS_EVT_SWUL_USB_LOAD);
    EXPECT_EQ(SWUP_boardImageStatusGet(SWUP_IMAGE_IOB), 0);
    EXPECT_FALSE(traces.contains("GFW read start"));
    EXPECT_FALSE(traces.contains("FUM read start"));
    // The earlier mask 0x166F with the IO board's 0x0800 added gives 0x1e6f.
    EXPECT_EQ(serve(OS_EVT_SWUL_CLONE_UPGRADE), (Events{"transfer 0x1e6f"}));
    hose(false);
}

TEST_F(UpgradeTaskTest, AStickMissingAtTheStartOrGoneAtTheEnd)
{
    // The stick's folder exists but holds no marker, so it counts as missing. The load still runs
    // to its end, where "hmi 764" takes the place of "hmi 138".
    all_bad();
    EXPECT_EQ(serve(OS_EVT_SWUL_USB_LOAD), (Events{"state 9", "wait 1000", "hmi 762", "hmi 764"}));
    EXPECT_EQ(SWUP_imagePresenceMaskGet(), 0);

    // Pulled while the package is packed: the flag is up meanwhile, and the
    // end reports the stick gone.
    stick(everything());
    bool active = false;
    CommandRecorder rec;
    // The recorder answers the commands in place of the real tools. The tar call is a point inside
    // the load, and so the one place here where the active flag can be seen raised; a load that
    // never packed would leave the variable false.
    rec.set_responder([&](const std::vector<std::string>& argv) {
        if (argv[0] == "tar") {
            active = SWUP_isUpgradeActive() == 1;
            fs::remove(root.host(std::string(STICK) + USB_STICK_MARKER));
        }
        return 0;
    });
    // There is no "hmi 762" this time: the stick was present at the start and its loss is noticed
    // at the end.
    EXPECT_EQ(serve(OS_EVT_SWUL_USB_LOAD), (Events{"state 9", "wait 1000", "hmi 764"}));
    EXPECT_TRUE(active);
    EXPECT_EQ(SWUP_isUpgradeActive(), 0);
}

TEST_F(UpgradeTaskTest, ALoadFromTheGatewayFolder)
{
    all_bad();
    NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 1);
    // No marker is written here, and none is needed: this load shows no state, takes no wait and
    // reports no missing stick.
    stick(everything(), BRIDGE);
    EXPECT_EQ(serve(OS_EVT_SWUL_GATEWAY_LOAD), (Events{"hmi 138"}));
    EXPECT_EQ(GUI_App_GetMenuUpgradeSource(), MENU_SOURCE_GATEWAY);
    EXPECT_EQ(NVM_paramGetValue(SWUP_IMAGES_FROM_TRANSFER), 0);
    EXPECT_EQ(SWUP_imagePresenceMaskGet(), 0x166F);
}

// ---------------------------------------------------------------------------
// Transfers

TEST_F(UpgradeTaskTest, TheRequiredPatternByImageStatusesAndTheHose)
{
    struct Case {
        const char* name;
        std::vector<ImageType> valid;
        bool hose;
        std::uint16_t pattern;
    };
    // Each image kind is one bit of the pattern. The package with both archives would be 0x1180 if
    // the bits were simply joined; the package hides the archives and leaves 0x1000.
    const std::vector<Case> cases = {
        {"no valid image", {}, false, 0},
        {"UI type 1 alone", {SWUP_IMAGE_UI1}, false, 0x0200},
        {"the IO board with the hose off", {SWUP_IMAGE_IOB}, false, 0},
        {"the IO board with the hose on", {SWUP_IMAGE_IOB}, true, 0x0800},
        {"the package hides the gateway archives",
         {SWUP_IMAGE_PACKAGE, SWUP_IMAGE_GATEWAY_FIRMWARE, SWUP_IMAGE_GATEWAY_CONFIG}, false, 0x1000},
        {"the gateway archives without a package", {SWUP_IMAGE_GATEWAY_FIRMWARE, SWUP_IMAGE_GATEWAY_CONFIG}, false,
         0x0180},
        {"the boards and the sensor", {SWUP_IMAGE_SIB, SWUP_IMAGE_VIB, SWUP_IMAGE_FIB, SWUP_IMAGE_OQS,
                                       SWUP_IMAGE_OQS_OC}, false, 0x006E},
        {"the three UI types", {SWUP_IMAGE_UI0, SWUP_IMAGE_UI1, SWUP_IMAGE_UI2}, false, 0x0601},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before only(), which ends by serving a transfer request, so the pattern read below
        // already depends on the hose.
        hose(c.hose);
        only(c.valid);
        EXPECT_EQ(SWUP_requiredPatternGet(), c.pattern);
        char transfer[32];
        // The width of six counts the "0x", so 0x0200 is written in full, just as
        // TaskLog::start_transfer writes it. A pattern of 0 starts no transfer and is expected as
        // "hmi 763".
        std::snprintf(transfer, sizeof transfer, "transfer %#06x", c.pattern);
        EXPECT_EQ(serve(OS_EVT_SWUL_CLONE_UPGRADE), c.pattern == 0 ? Events{"hmi 763"} : Events{transfer});
    }
    hose(false);
}

TEST_F(UpgradeTaskTest, AMenuTransferNeedsAValidMenuPackage)
{
    EXPECT_EQ(serve(OS_EVT_SWUL_MENU_CLONE), (Events{"hmi 759"}));
    EXPECT_EQ(SWUP_requiredPatternGet(), 0);
    root.write_bytes(std::string(STICK) + "A.cbr", sample_menu());
    // The check marks the menu package valid, which is what the transfer request looks at. The
    // menu then travels alone, as bit 4.
    ASSERT_EQ(check_cbr_image((std::string(STICK) + "A.cbr").c_str()), 0);
    EXPECT_EQ(serve(OS_EVT_SWUL_MENU_CLONE), (Events{"transfer 0x0010"}));
    EXPECT_EQ(SWUP_requiredPatternGet(), 0x0010);
}

// ---------------------------------------------------------------------------
// The node install

TEST_F(UpgradeTaskTest, NodeInstallStepsAndResults)
{
    // What a successful install does last. A failed one posts "hmi 712" and "writer 4" and takes
    // no closing wait.
    const Events success_end{"seq 743", "writer 4", "wait 100"};
    auto with_start = [](Events middle) {
        Events e{"writer 2", "wait 3000"};
        e.insert(e.end(), middle.begin(), middle.end());
        return e;
    };
    auto success = [&](Events middle) {
        middle.insert(middle.end(), success_end.begin(), success_end.end());
        return with_start(middle);
    };
    // One install: the kinds loaded, a change made after loading, the calls expected in order, the
    // result code and whether the program file must exist afterwards.
    struct Case {
        const char* name;
        std::vector<ImageType> valid;
        std::function<void()> arrange;
        Events events;
        // 1 is success; 9 stands for the program, 10 for the gateway configuration, 11 for the
        // gateway firmware and 12 for the package. The sequencer test turns the same codes into
        // screen states.
        std::uint8_t result;
        bool program;
    };
    simstick::PackageOptions foreign;
    foreign.rules = "QAZ3_UIB\n";
    const std::vector<Case> cases = {
        {"the own program", {SWUP_IMAGE_UI2}, [] {}, success({}), 1, true},
        {"no program bit: no program and no script", {SWUP_IMAGE_SIB, SWUP_IMAGE_UI1}, [] {}, success({}), 1, false},
        {"the package, installed already",
         {SWUP_IMAGE_PACKAGE},
         [&] { root.write("/opt/firmware_manager/packages/fryer_system/version.txt", "1.0.0\n"); },
         success({"state 53", "wait 3000", "state 57", "wait 15000", "ack 13 0"}), 1, false},
        {"the package for another board",
         {SWUP_IMAGE_PACKAGE},
         [&] {
             // only() has already loaded a fitting package. Here the stick is rebuilt and the
             // foreign one loaded over it, while the pattern from only() stays and still asks for
             // a package install.
             fs::remove_all(root.host(STICK));
             simstick::StickOptions o = everything();
             o.package = foreign;
             stick(o);
             ASSERT_EQ(Upload_FUM_Package(STICK), 0);
         },
         with_start({"state 53", "wait 3000", "hmi 712", "writer 4"}), 12, false},
        {"the gateway firmware and configuration",
         {SWUP_IMAGE_GATEWAY_FIRMWARE, SWUP_IMAGE_GATEWAY_CONFIG},
         [] {},
         success({"state 45", "wait 3000", "ack 11 0", "state 47", "wait 3000", "ack 12 0"}), 1, false},
        {"no gateway exchange folder: the gateway steps are skipped",
         {SWUP_IMAGE_GATEWAY_FIRMWARE, SWUP_IMAGE_GATEWAY_CONFIG},
         [&] { fs::remove_all(root.host(BRIDGE)); }, success({}), 1, false},
        {"the gateway firmware cannot be copied",
         {SWUP_IMAGE_GATEWAY_FIRMWARE, SWUP_IMAGE_GATEWAY_CONFIG},
         [&] {
             // With a plain file where the working folder should be, nothing can be copied into
             // it. The configuration step is not reached after this failure.
             fs::remove_all(root.host(WORK));
             root.write("/opt/tobrix/can_app/tempFileDownload", "");
         },
         with_start({"state 45", "wait 3000", "hmi 712", "writer 4"}), 11, false},
        {"the gateway configuration cannot be installed",
         {SWUP_IMAGE_GATEWAY_FIRMWARE, SWUP_IMAGE_GATEWAY_CONFIG},
         [&] {
             // Spoils the loaded configuration without changing its size. The firmware before it
             // is installed and acknowledged, so the expected calls hold "ack 11 0" ahead of the
             // failure.
             std::fill(SWUP_gcfBuffer().begin(), SWUP_gcfBuffer().begin() + SWUP_gcfSizeGet(), 'x');
         },
         with_start({"state 45", "wait 3000", "ack 11 0", "state 47", "wait 3000", "hmi 712", "writer 4"}), 10,
         false},
        {"the program image is damaged in RAM",
         {SWUP_IMAGE_UI2, SWUP_IMAGE_PACKAGE},
         [] { SWUP_uiImageBuffer(2)[UI_IMAGE_HEADER_SIZE + 5] ^= 0x01; },
         with_start({"hmi 712", "writer 4"}), 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the program or version file of an earlier case would decide the existence
        // checks of this one.
        fs::remove_all(root.host("/opt"));
        root.mkdir("/opt/KT2600/bin");
        simgateway::prepare_gateway_tree(root.path());
        NVM_paramSetValue(MENU_UPGRADE_PENDING, 0);
        only(c.valid);
        // Runs after only(), so it can damage the images in RAM or take folders away without the
        // loads noticing.
        c.arrange();
        EXPECT_EQ(serve(OS_EVT_SWUL_NODE_UPGRADE), c.events);
        EXPECT_EQ(SWUP_nodeUpgradeResultGet(), c.result);
        // The menu upgrade is marked pending after a success and left alone after a failure.
        EXPECT_EQ(NVM_paramGetValue(MENU_UPGRADE_PENDING), c.result == 1 ? 1 : 0);
        EXPECT_EQ(root.exists(SWUP_PROGRAM_PATH), c.program);
        EXPECT_EQ(root.exists(SWUP_UPDATE_SCRIPT_PATH), c.program);
        if (c.program) {
            struct stat st{};
            ASSERT_EQ(::stat(root.host(SWUP_PROGRAM_PATH).c_str(), &st), 0);
            // The mask keeps the set-user, set-group and sticky bits, so they must be clear as
            // well. The file is open to owner and group and closed to others.
            EXPECT_EQ(st.st_mode & 07777, 0770u);
        }
    }
}

TEST_F(UpgradeTaskTest, AGatewayInstallFromTheGatewayFolderEmptiesItsFolders)
{
    only({SWUP_IMAGE_GATEWAY_FIRMWARE});
    // The source decides whether the folders are emptied after the install. The image itself still
    // came from the stick, since only() reads from there.
    GUI_App_SetMenuUpgradeSource(MENU_SOURCE_GATEWAY);
    // Something must lie in the folder, or the check that it was emptied would prove nothing.
    root.write(std::string(BRIDGE) + "tobrix_aws.tar.gz", "offered");
    EXPECT_EQ(serve(OS_EVT_SWUL_NODE_UPGRADE),
              (Events{"writer 2", "wait 3000", "state 45", "wait 3000", "ack 11 0", "seq 743", "writer 4", "wait 100"}));
    EXPECT_TRUE(folder_empty(BRIDGE));
    EXPECT_TRUE(folder_empty(WORK));
    EXPECT_TRUE(root.exists("/opt/tobrix/iotagent_aws/bin/iotagent_aws"));
}

// ---------------------------------------------------------------------------
// Installing what the master sent

TEST_F(UpgradeTaskTest, ReceivedImagesByRemoteKind)
{
    // Turns an image kind into its bit of TaskLog::received, which image_received() shifts back
    // when the task asks.
    auto bit = [](ImageType t) { return static_cast<std::uint16_t>(1u << t); };
    struct Case {
        const char* name;
        std::uint8_t remote;
        std::uint16_t received;
        std::function<void()> arrange;
        Events events;
        std::uint8_t result;
    };
    // Remote kind 2 installs the firmware and passes over a configuration, and kind 3 installs the
    // configuration. These two report through "config", with 0 for success and 1 for failure; kind
    // 0 makes no such report. Success ends in "seq 753" and failure in "seq 756".
    const std::vector<Case> cases = {
        {"the own program", 0, bit(SWUP_IMAGE_UI2), [] {},
         {"writer 2", "wait 3000", "seq 753", "writer 4", "wait 100"}, 1},
        {"a remote configuration", 3, bit(SWUP_IMAGE_GATEWAY_CONFIG), [] {},
         {"writer 2", "wait 3000", "state 47", "wait 3000", "config 0", "seq 753", "writer 4", "wait 100"}, 1},
        {"a remote firmware", 2, bit(SWUP_IMAGE_GATEWAY_FIRMWARE), [] {},
         {"writer 2", "wait 3000", "state 45", "wait 3000", "config 0", "seq 753", "writer 4", "wait 100"}, 1},
        {"a firmware upgrade takes no configuration", 2, bit(SWUP_IMAGE_GATEWAY_CONFIG), [] {},
         {"writer 2", "wait 3000", "config 0", "seq 753", "writer 4", "wait 100"}, 1},
        {"a configuration that cannot be copied keeps its own code", 3, bit(SWUP_IMAGE_GATEWAY_CONFIG),
         [&] { FT_imageSizeSet(SWUP_IMAGE_GATEWAY_CONFIG, GCF_BUFFER_SIZE + 1); },
         {"writer 2", "wait 3000", "state 47", "wait 3000", "config 1", "seq 756", "writer 4"}, 10},
        {"a firmware that cannot be installed", 2, bit(SWUP_IMAGE_GATEWAY_FIRMWARE),
         [] { std::fill(SWUP_gfwBuffer().begin(), SWUP_gfwBuffer().begin() + 512, 'x'); },
         {"writer 2", "wait 3000", "state 45", "wait 3000", "config 1", "seq 756", "writer 4"}, 11},
        {"a package for another board", 0, bit(SWUP_IMAGE_PACKAGE), [] {},
         {"writer 2", "wait 3000", "state 53", "seq 756", "writer 4"}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root.host("/opt"));
        root.mkdir("/opt/KT2600/bin");
        simgateway::prepare_gateway_tree(root.path());
        root.mkdir("/opt/tobrix/iotagent_aws");
        simstick::StickOptions o = everything();
        // The package in every case carries foreign rules, so the case that receives it must end
        // with result 12.
        o.package->rules = "QAZ3_UIB\n";
        // Loading from the stick fills the same buffers a transfer would fill, so no transfer has
        // to run.
        only({SWUP_IMAGE_UI2, SWUP_IMAGE_GATEWAY_FIRMWARE, SWUP_IMAGE_GATEWAY_CONFIG, SWUP_IMAGE_PACKAGE}, o);
        // As a receiving board: the sizes the transfer recorded.
        NVM_paramSetValue(UI_NODE_ID, 1);
        // The install goes by these recorded sizes: the case that sets the configuration one byte
        // larger than its buffer fails with 10 before anything is copied.
        for (ImageType t : {SWUP_IMAGE_UI2, SWUP_IMAGE_GATEWAY_FIRMWARE, SWUP_IMAGE_GATEWAY_CONFIG})
            FT_imageSizeSet(t, SWUP_imageSizeGet(t));
        FT_imageSizeSet(SWUP_IMAGE_PACKAGE, SWUP_fumSizeGet());
        // A file in the exchange folder that shows at the end whether the folder was emptied.
        root.write(std::string(BRIDGE) + "offer", "x");
        GUI_App_SetRemoteUpgrade(c.remote);
        TaskLog::received = c.received;
        // Must follow the size settings above, since one case replaces a size and would otherwise
        // be overwritten.
        c.arrange();
        EXPECT_EQ(serve(OS_EVT_SWUL_CLONE_UPGRADE_COPY_FLASH), c.events);
        EXPECT_EQ(SWUP_nodeUpgradeResultGet(), c.result);
        EXPECT_EQ(root.exists(SWUP_PROGRAM_PATH), (c.received & bit(SWUP_IMAGE_UI2)) != 0);
        // The folder is emptied when a remote install succeeds. The own program, the foreign
        // package and both failed installs leave the offered file in place.
        EXPECT_EQ(folder_empty(BRIDGE), c.remote != 0 && c.result == 1);
        // The next case loads its images as node 0 again.
        NVM_paramSetValue(UI_NODE_ID, 0);
    }
}

// ---------------------------------------------------------------------------
// The menu package

TEST_F(UpgradeTaskTest, AMenuCheckFromTheStickAndFromTheGatewayFolder)
{
    root.mkdir(MENU_NAMES_DIR);
    // An empty file is enough: the marker's presence is what counts.
    put(USB_STICK_MARKER, {});
    put("FRY MENU.cbr", sample_menu());
    TaskLog::selected = std::string(STICK) + "FRY MENU.cbr";
    CAN_CBRUpgradeSlaveEnableSet(0, 1);
    CAN_CBRUpgradeSlaveEnableSet(2, 1);
    EXPECT_EQ(serve(OS_EVT_MENU_UPGRADE_USB_INIT), (Events{"state 9", "wait 1000", "hmi 138"}));
    EXPECT_EQ(get_cbr_status(), 0);
    EXPECT_EQ(get_cbr_size(), sample_menu().size());
    // One line for each slave, numbered from 0. Slaves 0 and 2 were enabled and get the name of
    // the selected file; the other four get the plain "MENU.cbr".
    EXPECT_EQ(root.read(MENU_NAMES_PATH), "FRY MENU.cbr\nMENU.cbr\nFRY MENU.cbr\nMENU.cbr\nMENU.cbr\nMENU.cbr\n");
    EXPECT_EQ(SWUP_isUpgradeActive(), 0);

    // A damaged file: the status tells the HMI.
    Bytes bad = sample_menu();
    // One changed byte in the middle keeps the name and size, so the content check alone can
    // refuse the file.
    bad[bad.size() / 2] ^= 0x55;
    put("FRY MENU.cbr", bad);
    EXPECT_EQ(serve(OS_EVT_MENU_UPGRADE_USB_INIT), (Events{"state 9", "wait 1000", "hmi 138"}));
    EXPECT_EQ(get_cbr_status(), 1);

    // From the gateway folder the name is "?MENU.cbr".
    root.write_bytes(std::string(BRIDGE) + "MENU.cbr", sample_menu());
    // All six are enabled, so no line falls back to the plain name.
    CAN_CBRUpgradeSlaveEnableSetAll(1);
    EXPECT_EQ(serve(OS_EVT_MENU_UPGRADE_GATEWAY_INIT), (Events{"hmi 138"}));
    EXPECT_EQ(get_cbr_status(), 0);
    EXPECT_EQ(GUI_App_GetMenuUpgradeSource(), MENU_SOURCE_GATEWAY);
    EXPECT_EQ(root.read(MENU_NAMES_PATH), "?MENU.cbr\n?MENU.cbr\n?MENU.cbr\n?MENU.cbr\n?MENU.cbr\n?MENU.cbr\n");

    // No stick: reported at the start and at the end.
    root.remove(std::string(STICK) + USB_STICK_MARKER);
    EXPECT_EQ(serve(OS_EVT_MENU_UPGRADE_USB_INIT), (Events{"state 9", "wait 1000", "hmi 762", "hmi 764"}));
}

TEST_F(UpgradeTaskTest, AMenuInstall)
{
    root.write_bytes(std::string(STICK) + "A.cbr", sample_menu());
    // The menu is read into memory once, and every case below installs it from there.
    ASSERT_EQ(read_cbr_image((std::string(STICK) + "A.cbr").c_str()), 0);
    struct Case {
        const char* name;
        std::uint8_t remote;
        // The two library calls count in opposite ways: default menu returns 1 for success, while
        // load menu returns 0. A 0 is therefore a refusal in the first case and a success in the
        // remote install.
        int library;  // the library call's result
        bool menu_file_blocked;
        Events events;
        bool pending_cleared;
    };
    const Events start{"writer 2", "wait 3000"};
    auto with = [&](Events tail) {
        Events e = start;
        e.insert(e.end(), tail.begin(), tail.end());
        return e;
    };
    // The order of the cases is part of the test. The first refusal comes before any success and
    // leaves the pending flag set, with no closing wait. The later failures follow a success, and
    // there the flag is cleared and the wait taken.
    const std::vector<Case> cases = {
        {"a local install refused before any success", 0, 0, false,
         with({"default menu", "hmi 758", "config 1", "writer 4"}), false},
        {"a local install", 0, 1, false, with({"default menu", "hmi 757", "config 0", "writer 4", "wait 100"}), true},
        {"a remote install", 4, 0, false, with({"load menu", "hmi 757", "writer 4", "wait 100"}), true},
        {"a remote install refused, after a success", 2, 1, false, with({"load menu", "hmi 758", "writer 4",
                                                                         "wait 100"}), true},
        {"the menu file cannot be written", 0, 1, true, with({"hmi 758", "config 1", "writer 4", "wait 100"}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUI_App_SetRemoteUpgrade(c.remote);
        // Both calls get the case's result because the remote kind decides which of them is made:
        // default menu for 0, load menu for the others.
        TaskLog::load_menu_result = c.library;
        TaskLog::default_menu_result = c.library;
        GUI_App_SetMenuLoaded(1);
        NVM_paramSetValue(MENU_UPGRADE_PENDING, 1);
        if (c.menu_file_blocked) {
            // The file written by the earlier cases gives way to a folder that is not empty, so
            // the menu cannot be written at this path. The folder stays, so this has to be the
            // last case.
            root.remove(PLIB_MENU_PATH);
            root.mkdir(std::string(PLIB_MENU_PATH) + "/in_the_way");
        }
        EXPECT_EQ(serve(OS_EVT_MENUCONNECT_COPY_FLASH), c.events);
        EXPECT_EQ(NVM_paramGetValue(MENU_UPGRADE_PENDING), c.pending_cleared ? 0 : 1);
        // A successful local install clears the loaded flag; a remote one leaves it. Entry 3 is
        // the post that follows the library call. In the blocked case no library call is made and
        // entry 3 is "config 1", so the flag is expected to stay 1.
        EXPECT_EQ(GUI_App_IsMenuLoaded(), c.events[3] == "hmi 757" && c.remote == 0 ? 0 : 1);
        EXPECT_EQ(SWUP_isUpgradeActive(), 0);
        if (!c.menu_file_blocked) {
            // The file is written before the library is asked, so it holds the new menu even when
            // the library refuses it.
            EXPECT_EQ(root.read_bytes(PLIB_MENU_PATH), sample_menu());
        }
    }
}

// ---------------------------------------------------------------------------
// The sequencer's pause and several requests at one wake-up

TEST_F(UpgradeTaskTest, SeveralRequestsAtOneWakeUpAreEachServedLowestFirst)
{
    EXPECT_EQ(serve(OS_EVT_SWUL_RESULT), (Events{"wait 3000", "seq 343"}));
    // With one valid image the transfer request shows as a transfer of bit 1 and not as the "hmi
    // 763" of an empty pattern.
    only({SWUP_IMAGE_SIB});
    // The order of the flags in this expression has no effect. The transfer is served first, then
    // the sequencer's pause, then the menu request, which finds no valid menu package and posts
    // "hmi 759".
    EXPECT_EQ(serve(OS_EVT_SWUL_RESULT | OS_EVT_SWUL_CLONE_UPGRADE | OS_EVT_SWUL_MENU_CLONE),
              (Events{"transfer 0x0002", "wait 3000", "seq 343", "hmi 759"}));
    // Bits outside the requests do nothing.
    EXPECT_EQ(serve(0x0001 | 0x0800 | 0x8000), Events{});
}

}  // namespace
