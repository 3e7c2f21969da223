/*
 * Does the slow upgrade work one request after the other in a task of its own: loading images,
 * starting transfers to other boards and installing on this one. upgrade_task waits for event
 * flags, SWUP_serveRequests picks the handlers from kRequests, and each handler blocks until done
 * and normally reports by posting an event to the HMI object or the sequencer. The handlers share
 * g_pattern, the image kinds of the last transfer request, and g_result, the code of the last
 * install. node_install goes by g_pattern, so start_transfer must have run before it.
 */
#include "upgrade/upgrade_task.h"

#include "can/can_send.h"
#include "can/firmware_transfer.h"
#include "can/gateway_messages.h"
#include "params/nvm_tasks.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/install_root.h"
#include "platform/tasks.h"
#include "platform/services_slot.h"
#include "platform/trace.h"
#include "platform/usb_files.h"
#include "screens/settings/upgrade/sw_upgrade_screen_states.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "upgrade/board_images.h"
#include "upgrade/firmware_package.h"
#include "upgrade/gateway_archives.h"
#include "upgrade/image_integrity.h"
#include "upgrade/menu_package.h"
#include "upgrade/program_image.h"
#include "upgrade/swup_hmi.h"
#include "upgrade/swup_seq.h"
#include "upgrade/upgrade_files.h"
#include "upgrade/upgrade_signals.h"
#include "upgrade/upgrade_state.h"

#include <array>
#include <atomic>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int FIRST_STATE_WAIT_MS = 1000;
constexpr int STEP_WAIT_MS = 3000;
constexpr int PARAM_WAIT_MS = 100;
constexpr mode_t PROGRAM_MODE = 0770;
constexpr std::uint16_t MENU_PATTERN = 1u << SWUP_IMAGE_MENU;
constexpr const char* GATEWAY_MENU_NAME = "?MENU.cbr";

// Bit n stands for image kind n. The mask and the step result are atomic because getters hand them
// to other threads, such as the sequencer's.
std::atomic<std::uint16_t> g_pattern{0};
std::atomic<std::uint8_t> g_result{SWUP_STEP_OK};
// A menu install has succeeded since start-up.
std::atomic<bool> g_menu_installed{false};

// The static events the task posts, one per signal.
constexpr std::array<QEvt, 12> kEvents{{
    {SWUP_IMAGES_SCANNED_SIG, 0, 0},
    {SWUP_NODE_UPGRADE_FAIL_SIG, 0, 0},
    {SWUP_CBR_NODE_DONE_SIG, 0, 0},
    {SWUP_CBR_NODE_FAIL_SIG, 0, 0},
    {SWUP_CBR_FILE_MISSING_SIG, 0, 0},
    {SWUP_USB_READ_ERROR_SIG, 0, 0},
    {SWUP_NO_IMAGE_SIG, 0, 0},
    {SWUP_USB_ABSENT_SIG, 0, 0},
    {SWUP_SEQ_STEP_SIG, 0, 0},
    {SWUP_NODE_UPGRADE_DONE_SIG, 0, 0},
    {SWUP_COPY_FLASH_DONE_SIG, 0, 0},
    {SWUP_COPY_FLASH_FAIL_SIG, 0, 0},
}};

// Posts the address of a kEvents entry, which is never freed, so it stays valid however long it
// waits in a queue. A new signal needs an entry there, otherwise the loop finds no match and
// nothing is posted.
void post_to(QActive* ao, QSignal sig)
{
    for (const QEvt& e : kEvents)
        if (e.sig == sig && ao != nullptr)
            ao->post(&e);
    if (ao == nullptr)
        UIC_TRACE("signal %u has no receiver yet", sig);
}

void default_post_hmi(QSignal sig) { SWUP_HMI_post(sig); }
void default_post_seq(QSignal sig) { post_to(SWUP_SEQ_getAO(), sig); }
// The transfer object is fetched on each call, as is the writer's task handle below, so neither
// has to exist when the table is built.
std::uint8_t default_image_received(std::uint8_t type) { return FT_imageReadyGet(FT_getAO(), type); }
void default_settings_writer(OsEventFlags flags) { os_evt_set(flags, tasks().nvm_writer.load()); }
void default_config_status(std::uint8_t value) { CAN_Send_Config_Status(value); }
void default_complete_ack(std::uint8_t kind, std::uint8_t error) { Send_SwComplete_Ack_To_SUI(kind, error); }

constexpr UpgradeTaskServices kDefaults{
    default_post_hmi,
    default_post_seq,
    FT_startRequest,
    default_image_received,
    default_settings_writer,
    default_config_status,
    default_complete_ack,
    GUI_App_LoadMenuFile,
    GUI_App_CheckMenuImage,
    gSwUpgrade_SelectedCbrPath,
};
// Calls that can be replaced go through this slot, which starts with the defaults.
ServicesSlot<UpgradeTaskServices> svc{kDefaults};

void post_hmi(QSignal sig) { svc().post_hmi(sig); }
void post_seq(QSignal sig) { svc().post_seq(sig); }
void screen(std::uint32_t state) { swup_request_state(state); }
// Each hold needs a resume: end_install and install_menu give it on failure as well as on success,
// otherwise the settings writer would stay held.
void hold_writer() { svc().settings_writer(NVM_WRITER_HOLD); }
void resume_writer() { svc().settings_writer(NVM_WRITER_RESUME); }

// Kind 3 tests the value 8, so a pattern of 0xA holds kinds 1 and 3.
bool bit(std::uint16_t pattern, ImageType type) { return (pattern & (1u << type)) != 0; }

// ---------------------------------------------------------------------------
// Loading

// The stick's folder (ending in "/"), reporting a missing stick, which does
// not stop the load: the loaders then find nothing.
void stick_folder(SwupPath& folder)
{
    if (SWUP_HMI_isUsbUninitialised() != 0)
        SWUP_HMI_setUsbUninitialised(0);
    // A non-zero USB_Detect means no stick. One missing from start to end causes two reports: this
    // one, and SWUP_USB_ABSENT_SIG from the caller in place of the result.
    if (USB_Detect() != 0)
        post_hmi(SWUP_USB_READ_ERROR_SIG);
    USB_BuildPath("", folder.data(), folder.size());
}

// The end of a load or a menu check: a stick gone meanwhile is reported
// instead of the result.
bool stick_gone(std::uint8_t source) { return source == MENU_SOURCE_USB && USB_Detect() != 0; }

void load_images(std::uint8_t source)
{
    // Recorded before loading because node_install asks for the source later, to decide whether
    // the gateway folders are emptied.
    GUI_App_SetMenuUpgradeSource(source);
    if (source == MENU_SOURCE_USB) {
        screen(SWUP_STATE_READING_USB);
        swup_wait(FIRST_STATE_WAIT_MS);
    }
    SwupPath folder{};
    // Joining with an empty name simply copies the folder into the buffer.
    if (source == MENU_SOURCE_GATEWAY)
        swup_join(folder, BRIDGE_DIR_PATH, "");
    else
        stick_folder(folder);
    const char* f = folder.data();
    // While this flag is set the one-second and 10 ms ticks stand still, so it must be cleared
    // again on every path, before the early return below.
    SWUP_setUpgradeActive();
    Upload_SIB(f);
    Upload_VIB(f);
    Upload_FIB(f);
    if (GUI_App_IsWashDownHoseEnabled() != 0)
        Upload_IOB(f);
    Upload_OQS(f, SWUP_IMAGE_OQS);
    Upload_OQS(f, SWUP_IMAGE_OQS_OC);
    // Each UI kind is copied to memory only after its own check; an invalid or absent one is
    // passed over without ending the load.
    for (std::uint8_t ui = 0; ui < UI_TYPE_COUNT; ++ui)
        if (check_program_ui_image(f, ui) == SWUP_STATUS_VALID)
            UI_CopyUSBToSDRAM(f, ui);
    // A package or gateway archive already valid in memory is kept and not read again, unlike the
    // board images above.
    if (SWUP_fumStatusGet() != SWUP_STATUS_VALID)
        Upload_FUM_Package(f);
    if (SWUP_gfwStatusGet() != SWUP_STATUS_VALID)
        Upload_GFW(f);
    if (SWUP_gcfStatusGet() != SWUP_STATUS_VALID)
        Upload_GCF(f);
    SWUP_clearUpgradeActive();
    if (stick_gone(source)) {
        post_hmi(SWUP_USB_ABSENT_SIG);
        return;
    }
    // Reached only when the load ended with its source still there, and done before the HMI hears
    // of it.
    NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 0);
    post_hmi(SWUP_IMAGES_SCANNED_SIG);
}

// ---------------------------------------------------------------------------
// Transfers to the other boards

void start_transfer()
{
    // Bit n for each valid image of kind n: the package before the gateway
    // archives, the IO board only with the wash-down hose.
    const std::uint16_t pattern = SWUP_imagePresenceMaskGet();
    // Stored even when it is 0, so that a later node_install cannot act on the mask of an earlier
    // transfer.
    g_pattern.store(pattern);
    if (pattern == 0) {
        post_hmi(SWUP_NO_IMAGE_SIG);
        return;
    }
    debug_printf("u8RequiredPattern(): %X", pattern);
    svc().start_transfer(pattern);
}

void start_menu_transfer()
{
    if (get_cbr_status() != SWUP_STATUS_VALID) {
        post_hmi(SWUP_CBR_FILE_MISSING_SIG);
        g_pattern.store(0);
        return;
    }
    // The menu bit replaces the whole mask; image kinds from an earlier start_transfer are
    // forgotten.
    g_pattern.store(MENU_PATTERN);
    svc().start_transfer(MENU_PATTERN);
}

// ---------------------------------------------------------------------------
// Installs on this board. Each step keeps its own failure code in the step
// result.

// The own program and its update script: 1, or the failed step's code.
std::uint8_t install_program()
{
    const int written = SWUP_programImageWrite(UI_TYPE_OWN);
    // The script is written only after the program itself is in place; a failed write returns its
    // own code.
    if (written != SWUP_INSTALL_DONE)
        return static_cast<std::uint8_t>(written);
    ::chmod(RootPath(SWUP_PROGRAM_PATH).c_str(), PROGRAM_MODE);
    // Passed on unchanged, so the script writer's success value must equal SWUP_STEP_OK, which the
    // callers compare with.
    return static_cast<std::uint8_t>(SWUP_updateScriptWrite());
}

// Copies the package and hands it over: 1, or 12.
std::uint8_t install_package()
{
    if (copyFUMPackage_SDRAMToFlash() != SWUP_INSTALL_DONE)
        return SWUP_STEP_PACKAGE_FAILED;
    if (installFUMPackage() != SWUP_INSTALL_DONE)
        return SWUP_STEP_PACKAGE_FAILED;
    // Acknowledged only when both the copy and the hand-over succeeded.
    svc().complete_ack(SWUP_ACK_PACKAGE, 0);
    return SWUP_STEP_OK;
}

// What differs between the two gateway archives: screen, copy, install, failure code and
// acknowledgement. install_gateway uses all of it, while received_install_steps reads the fields
// itself and sends no acknowledgement.
struct GatewayStep {
    std::uint32_t state;
    int (*copy)();
    int (*install)();
    std::uint8_t failed;
    std::uint8_t ack;
};
constexpr GatewayStep kGatewayFirmware{SWUP_STATE_GATEWAY_FIRMWARE, copyGFW_SDRAMToFlash, Update_Tobrix,
                                       SWUP_STEP_GATEWAY_FIRMWARE_FAILED, SWUP_ACK_GATEWAY_FIRMWARE};
constexpr GatewayStep kGatewayConfig{SWUP_STATE_GATEWAY_CONFIG, copyGCF_SDRAMToFlash, Update_Tobrix_Cfg,
                                     SWUP_STEP_GATEWAY_CONFIG_FAILED, SWUP_ACK_GATEWAY_CONFIG};

// A gateway archive into the work folder and installed: 1, or its code.
std::uint8_t install_gateway(const GatewayStep& step, bool ack)
{
    // The state goes through the deferred UI slot, so the 3 s wait gives the screen time to appear
    // before the copy occupies this task.
    screen(step.state);
    swup_wait(STEP_WAIT_MS);
    if (step.copy() != SWUP_INSTALL_DONE)
        return step.failed;
    if (step.install() != SWUP_INSTALL_DONE)
        return step.failed;
    if (ack)
        svc().complete_ack(step.ack, 0);
    return SWUP_STEP_OK;
}

void empty_gateway_folders()
{
    // Only files go: without -r, rm leaves subfolders, and the pattern leaves out names beginning
    // with ".". The results are not examined, so a failed removal does not change the install's
    // outcome.
    swup_remove_matches("-f", "/opt/tobrix/can_app/fileUploadDownload/*");
    swup_remove_matches("-f", "/opt/tobrix/can_app/tempFileDownload/*");
}

void begin_install()
{
    // The hold is an event flag without an answer; the 3 s wait is what gives the writer time to
    // notice it before files are written.
    hold_writer();
    swup_wait(STEP_WAIT_MS);
    // Reset before the steps, which test this value: a failure left from an earlier install would
    // otherwise stop this one.
    g_result.store(SWUP_STEP_OK);
}

void end_install()
{
    // Runs after success and failure alike, and before the parameter below is set.
    resume_writer();
    if (g_result.load() == SWUP_STEP_OK) {
        swup_wait(PARAM_WAIT_MS);
        NVM_paramSetValue(MENU_UPGRADE_PENDING, 1);
    }
}

// The steps of a node install; false at the first that fails.
bool node_install_steps()
{
    // The order is program, package, gateway firmware, gateway configuration, and the first
    // failure ends the chain with its code in g_result. Kinds not in the mask are skipped, so a
    // mask of 0 succeeds without installing anything.
    const std::uint16_t pattern = g_pattern.load();
    if (bit(pattern, SWUP_IMAGE_UI2)) {
        g_result.store(install_program());
        if (g_result.load() != SWUP_STEP_OK)
            return false;
    }
    if (bit(pattern, SWUP_IMAGE_PACKAGE) && g_result.load() == SWUP_STEP_OK) {
        screen(SWUP_STATE_PACKAGE_COPY);
        swup_wait(STEP_WAIT_MS);
        g_result.store(install_package());
        if (g_result.load() != SWUP_STEP_OK)
            return false;
    }
    const bool bridge = gSwUpgrade_IsBridgeDirPresent() == 1;
    // An archive of another kind, or a board without the bridge folder, skips the step and does
    // not count as a failure.
    if (bit(pattern, SWUP_IMAGE_GATEWAY_FIRMWARE) && SWUP_gfwKindGet() == GATEWAY_ARCHIVE_AGENT && bridge) {
        if (g_result.load() != SWUP_STEP_OK)
            return false;
        g_result.store(install_gateway(kGatewayFirmware, true));
        if (g_result.load() != SWUP_STEP_OK)
            return false;
    }
    if (bit(pattern, SWUP_IMAGE_GATEWAY_CONFIG) && SWUP_gcfKindGet() == GATEWAY_ARCHIVE_AGENT && bridge) {
        if (g_result.load() != SWUP_STEP_OK)
            return false;
        g_result.store(install_gateway(kGatewayConfig, true));
    }
    // The configuration step has no return of its own; its failure is caught here.
    return g_result.load() == SWUP_STEP_OK;
}

void node_install()
{
    begin_install();
    if (node_install_steps()) {
        // Emptied only after success, so a failed install leaves the gateway's files in place.
        if (GUI_App_GetMenuUpgradeSource() == MENU_SOURCE_GATEWAY)
            empty_gateway_folders();
        // Success goes to the sequencer and failure to the HMI; the sequencer does not hear of a
        // failed node install from here.
        post_seq(SWUP_NODE_UPGRADE_DONE_SIG);
    } else {
        post_hmi(SWUP_NODE_UPGRADE_FAIL_SIG);
    }
    end_install();
}

// The steps of installing what the master sent; false when one fails.
bool received_install_steps(std::uint8_t remote)
{
    // Goes by what arrived on this board, not by g_pattern, which is filled when a transfer is
    // started.
    auto received = [](ImageType type) { return svc().image_received(type) != 0; };
    if (received(SWUP_IMAGE_UI2)) {
        g_result.store(install_program());
        if (g_result.load() != SWUP_STEP_OK)
            return false;
    }
    if (received(SWUP_IMAGE_PACKAGE)) {
        screen(SWUP_STATE_PACKAGE_COPY);
        if (copyFUMPackage_SDRAMToFlash() != SWUP_INSTALL_DONE) {
            g_result.store(SWUP_STEP_PACKAGE_FAILED);
            return false;
        }
        // Unlike a failed copy, a failed installation does not return at once: a gateway step may
        // still run. Nothing sets g_result back to OK, so the last line still reports the failure.
        if (installFUMPackage() == SWUP_INSTALL_DONE)
            svc().complete_ack(SWUP_ACK_PACKAGE, 0);
        else
            g_result.store(SWUP_STEP_PACKAGE_FAILED);
    }
    const bool bridge = gSwUpgrade_IsBridgeDirPresent() == 1;
    for (const auto& [kind, type, step] :
         {std::tuple{std::uint8_t{3}, SWUP_IMAGE_GATEWAY_CONFIG, &kGatewayConfig},
          std::tuple{std::uint8_t{2}, SWUP_IMAGE_GATEWAY_FIRMWARE, &kGatewayFirmware}}) {
        // At most one entry can match: remote kind 3 takes the configuration and 2 the firmware.
        // With kind 2, a received configuration archive is left alone.
        if (remote != kind || !received(type) || !bridge)
            continue;
        screen(step->state);
        swup_wait(STEP_WAIT_MS);
        if (step->copy() != SWUP_INSTALL_DONE) {
            g_result.store(step->failed);
            return false;
        }
        if (step->install() != SWUP_INSTALL_DONE)
            g_result.store(step->failed);
    }
    return g_result.load() == SWUP_STEP_OK;
}

void received_install()
{
    begin_install();
    // Read once, so that the steps and the report below work with the same kind.
    const std::uint8_t remote = GUI_App_IsRemoteUpgrade();
    const bool gateway_upgrade = remote == 2 || remote == 3;
    if (received_install_steps(remote)) {
        debug_printf("AO_NodeSWUpgrade():%d", g_result.load());
        if (gateway_upgrade) {
            empty_gateway_folders();
            svc().config_status(0);
        }
        post_seq(SWUP_COPY_FLASH_DONE_SIG);
    } else {
        // Only gateway upgrades send a status, 0 for success and 1 for failure; the sequencer gets
        // its signal in either case.
        if (gateway_upgrade)
            svc().config_status(1);
        post_seq(SWUP_COPY_FLASH_FAIL_SIG);
    }
    end_install();
}

// ---------------------------------------------------------------------------
// Menu package

void check_menu(std::uint8_t source)
{
    // Comes first, so that start_menu_transfer cannot rely on the verdict for an earlier menu if
    // this check fails.
    SWUP_cbrStatusInvalidate();
    GUI_App_SetMenuUpgradeSource(source);
    if (source == MENU_SOURCE_USB) {
        screen(SWUP_STATE_READING_USB);
        swup_wait(FIRST_STATE_WAIT_MS);
    } else {
        debug_printf("OS_EVT_MENU_UPGRADE_USB_INIT");
    }
    SwupPath path{};
    if (source == MENU_SOURCE_GATEWAY) {
        swup_join(path, BRIDGE_DIR_PATH, MENU_NAME_DEFAULT);
    } else {
        SwupPath stick{};
        // Called for its report of a missing stick; the path comes from the file selected on the
        // screen.
        stick_folder(stick);
        svc().selected_menu_path(path.data(), path.size());
    }
    SWUP_setUpgradeActive();
    // The file is read only after its check has passed, and the name is recorded only when both
    // succeeded.
    if (check_cbr_image(path.data()) == SWUP_STATUS_VALID && read_cbr_image(path.data()) == CBR_READ_OK) {
        std::uint8_t nodes = 0;
        // One bit per enabled slave: nodes 0 and 2 give 1 + 4 = 5.
        for (std::uint8_t n = 0; n < MENU_NAME_NODES; ++n)
            if (CAN_CBRUpgradeSlaveEnableGet(n) == 1)
                nodes = static_cast<std::uint8_t>(nodes | (1u << n));
        // Keeps what follows the last slash, so "/a/b/x.cbr" gives "x.cbr"; a path without a slash
        // is used whole.
        const char* slash = std::strrchr(path.data(), '/');
        const char* name = slash != nullptr ? slash + 1 : path.data();
        write_cbr_name(source == MENU_SOURCE_USB ? name : GATEWAY_MENU_NAME, nodes);
    }
    SWUP_clearUpgradeActive();
    // Posted for an invalid menu too: the signal says that the check is over, not that it passed.
    post_hmi(stick_gone(source) ? SWUP_USB_ABSENT_SIG : SWUP_IMAGES_SCANNED_SIG);
}

void install_menu()
{
    debug_printf("CBR Node upgrade start\n");
    // The writer is held and the active flag set before the 3 s wait; both are undone below
    // whichever branch ran.
    hold_writer();
    SWUP_setUpgradeActive();
    swup_wait(STEP_WAIT_MS);
    bool done = false;
    if (write_cbr_image() != SWUP_INSTALL_DONE) {
        post_hmi(SWUP_CBR_NODE_FAIL_SIG);
        svc().config_status(1);
    } else if (GUI_App_IsRemoteUpgrade() != 0) {
        // The library load reports 0 for a menu it took.
        done = svc().load_menu_file() == 0;
        post_hmi(done ? SWUP_CBR_NODE_DONE_SIG : SWUP_CBR_NODE_FAIL_SIG);
    } else {
        // Success is 1 here, whereas load_menu_file above reports it as 0.
        done = svc().make_default_menu() == 1;
        if (done)
            GUI_App_SetMenuLoaded(0);
        post_hmi(done ? SWUP_CBR_NODE_DONE_SIG : SWUP_CBR_NODE_FAIL_SIG);
        svc().config_status(done ? 0 : 1);
    }
    SWUP_clearUpgradeActive();
    resume_writer();
    if (done)
        g_menu_installed.store(true);
    // g_menu_installed stays set, so after one success a later failed install clears the parameter
    // too.
    if (done || g_menu_installed.load()) {
        swup_wait(PARAM_WAIT_MS);
        NVM_paramSetValue(MENU_UPGRADE_PENDING, 0);
    }
}

void pause_for_sequencer()
{
    // The wait blocks this task and not the sequencer's thread, which can still take events such
    // as a communication failure.
    swup_wait(STEP_WAIT_MS);
    post_seq(SWUP_SEQ_STEP_SIG);
}

struct Request {
    OsEventFlags flag;
    void (*serve)();
};
// The order counts when several flags arrive together: a stick load runs before a node install. A
// flag listed here must also be part of UPGRADE_TASK_EVENTS, or the task never wakes for it.
constexpr std::array<Request, 10> kRequests{{
    {OS_EVT_SWUL_USB_LOAD, [] { load_images(MENU_SOURCE_USB); }},
    {OS_EVT_SWUL_NODE_UPGRADE, node_install},
    {OS_EVT_SWUL_CLONE_UPGRADE, start_transfer},
    {OS_EVT_SWUL_CLONE_UPGRADE_COPY_FLASH, received_install},
    {OS_EVT_SWUL_RESULT, pause_for_sequencer},
    {OS_EVT_SWUL_MENU_CLONE, start_menu_transfer},
    {OS_EVT_MENUCONNECT_COPY_FLASH, install_menu},
    {OS_EVT_MENU_UPGRADE_USB_INIT, [] { check_menu(MENU_SOURCE_USB); }},
    {OS_EVT_SWUL_GATEWAY_LOAD, [] { load_images(MENU_SOURCE_GATEWAY); }},
    {OS_EVT_MENU_UPGRADE_GATEWAY_INIT, [] { check_menu(MENU_SOURCE_GATEWAY); }},
}};

}  // namespace

void SWUP_setUpgradeTaskServices(const UpgradeTaskServices* services)
{
    svc.set(services);
}

void SWUP_serveRequests(OsEventFlags requests)
{
    // Every matching entry is served, not just the first, in the caller's thread; the call returns
    // when the last handler is done.
    for (const Request& r : kRequests)
        if ((requests & r.flag) != 0)
            r.serve();
}

// Holds the last install's code until the next begin_install; before any install it reads
// SWUP_STEP_OK.
std::uint8_t SWUP_nodeUpgradeResultGet() { return g_result.load(); }

std::uint16_t SWUP_requiredPatternGet() { return g_pattern.load(); }

void upgrade_task()
{
    for (;;) {
        // A wait that ends with anything but OK is simply repeated; after a good one os_evt_get
        // tells which flags ended it.
        if (os_evt_wait(UPGRADE_TASK_EVENTS, OS_WAIT_FOREVER, 0) != OS_R_OK)
            continue;
        SWUP_serveRequests(os_evt_get());
    }
}

void swup_upgrade_task_reset()
{
    // Restores the start-up values only; replaced services stay in the slot.
    g_pattern.store(0);
    g_result.store(SWUP_STEP_OK);
    g_menu_installed.store(false);
}
