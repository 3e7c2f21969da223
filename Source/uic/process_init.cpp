/*
 * Runs the board's start-up as one fixed sequence on the calling thread: devices, device tasks,
 * settings, GUI, fault check, framework, then the messages to the other boards. Device checks
 * leave their results in the shared g_state; the later steps read it to decide which tasks to
 * create, whether settings may be loaded and whether start-up halts. The order matters: settings
 * load before values are forced over them, the GUI exists before an error can be shown, and the
 * framework runs before events are posted. Twice the sequence waits for an event flag that another
 * thread must set.
 */
#include "process_init.h"

#include "audiotask.h"
#include "can/can_manager.h"
#include "can/can_send.h"
#include "can/settings_messages.h"
#include "control/audio/audio_ao.h"
#include "gui/gui.h"
#include "params/factory_defaults.h"
#include "params/nvm_tasks.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/ao_bootstrap.h"
#include "platform/audio_output.h"
#include "platform/board_number.h"
#include "platform/command_runner.h"
#include "platform/display.h"
#include "platform/eeprom_file.h"
#include "platform/fryer_config.h"
#include "platform/os_layer.h"
#include "platform/rtc.h"
#include "platform/screen_report.h"
#include "platform/serial.h"
#include "platform/tasks.h"
#include "platform/touch.h"
#include "platform/trace.h"
#include "platform/watchdog.h"
#include "qf/qf.h"
#include "screens/cook/lanes/lane_products.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "screens/settings/widgets/busy_spinner.h"
#include "screens/settings/service/settings_broadcast.h"
#include "screens/settings/startup/startup_screen.h"
#include "screens/settings/startup/system_error_popup.h"
#include "system_tasks.h"
#include "ui/desktop.h"
#include "ui/gui_app.h"
#include "ui/screen_request.h"
#include "ui/time_zone.h"
#include "ui/ui_text.h"
#include "upgrade/upgrade_task.h"

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace {

// Task priorities and stack sizes.
struct TaskShape {
    std::uint8_t prio;
    std::uint32_t stack;
};
constexpr TaskShape kWatchdogTask{90, 0};
constexpr TaskShape kGuiTickTask{20, 2 * 1024};
constexpr TaskShape kUpgradeTask{11, 2 * 1024};
constexpr TaskShape kUartTxDoneTask{8, 2 * 1024};
constexpr TaskShape kAudioTask{8, 4 * 1024};
constexpr TaskShape kUartRxPollTask{7, 2 * 1024};
constexpr TaskShape kGuiTask{6, 64 * 1024};
constexpr TaskShape kTouchTask{5, 2 * 1024};
constexpr TaskShape kNvmWriterTask{3, 4 * 1024};
constexpr TaskShape kNvmSaveAllTask{3, 4 * 1024};
constexpr TaskShape kBootstrapTask{9, 32 * 1024};

// Event flag 1 of the touch task: set when it is created (nobody waits on it).
constexpr OsEventFlags kTouchStartFlag = 1;

constexpr const char* kOldLogs = "/opt/KT2600/log*";
constexpr std::uint8_t kAudioStartVolume = 9;
constexpr std::uint16_t kBasketConfigAll = 12;
constexpr std::uint32_t kVatTuningDone = 2;
constexpr std::uint8_t kSkippedToday = 4;
// The values of AUTO_UPGRADE_SKIPPED that startup_auto_upgrade_rule replaces by kSkippedToday; 1
// and 4 are left as they are.
constexpr std::array<std::uint32_t, 3> kSkipDecisions{0, 2, 3};
constexpr std::uint32_t kEnergyElectric = 1;
constexpr std::uint8_t kPopupKindReminder = 22;
constexpr std::uint32_t kTuneReminder = 7;
constexpr std::uint8_t kMasterBoard = 0;
constexpr std::uint8_t kCountStart = 0;

// A static event: pool number 0 tells the framework that it came from no pool and must not be
// recycled, and it outlives the post.
constexpr QEvt kCanManagerStart{CAN_MANAGER_START_SIG, 0, 0};

// The atomics have public getters or setters that other threads may call. The three ready flags
// are plain, since only the start-up steps and startup_reset in this file use them.
struct StartupState {
    std::atomic<std::uint8_t> error{STARTUP_ERROR_NONE};
    std::atomic<std::uint8_t> vat_id_error{0};
    bool touch_ready = false;
    bool audio_ready = false;
    bool storage_ready = false;
    std::atomic<bool> settings_loaded{false};
    std::atomic<bool> framework_ended{false};
};
StartupState g_state;

OsTaskId create(OsTaskEntry entry, const TaskShape& task)
{
    return os_tsk_create(entry, task.prio, nullptr, task.stack, 0);
}

// Old log files go; the pattern is expanded here, not by a shell.
void remove_old_logs()
{
    const std::vector<std::string> logs = path_glob(kOldLogs);
    // Without a match rm would be started with no file to remove.
    if (logs.empty())
        return;
    // Holds bare pointers into the strings of logs, so logs must stay unchanged until command_run
    // returns.
    std::vector<const char*> argv{"rm", "-f"};
    for (const std::string& log : logs)
        argv.push_back(log.c_str());
    command_run(argv);
}

bool try_touch()
{
    // Waits only between tries: three failures add two waits of 1000 ms, 2 s in all.
    for (int attempt = 1; attempt <= TOUCH_INIT_TRIES; ++attempt) {
        if (touch_init() == 1)
            return true;
        if (attempt < TOUCH_INIT_TRIES)
            os_dly_wait(TOUCH_RETRY_WAIT_MS);
    }
    return false;
}

bool try_audio()
{
    // Waits after each failed try, the last one included: three failures add 3 x 10000 ms, 30 s,
    // before start-up goes on without audio.
    for (int attempt = 1; attempt <= AUDIO_INIT_TRIES; ++attempt) {
        if (init_audio() == 1)
            return true;
        os_dly_wait(AUDIO_RETRY_WAIT_MS);
    }
    return false;
}

// Steps 1 to 10: configuration, devices and checks.
std::uint8_t check_devices()
{
    const int config_missing = readConfig();
    remove_old_logs();
    // Published before this sequence creates its first task, so that whoever has to set an event
    // flag for the start-up thread finds its id.
    tasks().startup.store(os_tsk_self());
    debug_printf("UIB software version : %d.%d.%d", UIB_SW_VERSION_MAJOR, UIB_SW_VERSION_MINOR, UIB_SW_VERSION_BUILD);
    if (EEPROM_Init() == 0)
        debug_printf("EEPROM Init Fails....");
    if (rtc_mcp_init() == 0) {
        debug_printf("RTC Init Fails....");
        startup_error_set(STARTUP_ERROR_RTC);
    }
    g_state.touch_ready = try_touch();
    if (!g_state.touch_ready) {
        debug_printf("Touch Init Fails....");
        startup_error_set(STARTUP_ERROR_TOUCH);
    }
    const std::uint8_t board = read_vat_id();
    // The board number counts from 0, the printed one from 1: the master board, 0, shows as 1.
    debug_printf("\nUI_BOARD_ID : %d", board + 1);
    if (board == kMasterBoard) {
        debug_printf(" Read Config data from fryer.conf");
        const char* zone = getConfigString(CFG_TIMEZONE);
        // The time zone is used only when the configuration was read and names a zone; a null or
        // empty entry turns it off.
        TZ_SetEnabled(config_missing == 0 && zone != nullptr && zone[0] != '\0' ? 1 : 0);
    }
    // Created only when no watchdog task is registered yet. It comes ahead of the audio tries,
    // which can wait 30 s, so the heartbeat already runs during them.
    if (tasks().watchdog.load() == OsTaskId::none)
        tasks().watchdog.store(create(watchdog_task, kWatchdogTask));
    g_state.audio_ready = try_audio();
    if (g_state.audio_ready) {
        unmute_audio();
    } else {
        debug_printf("Audio Init Fails....");
        startup_error_set(STARTUP_ERROR_AUDIO);
    }
    g_state.storage_ready = storage_check() == 0;
    if (!g_state.storage_ready) {
        // The settings will not be loaded in this case, so the brightness gets a usable value
        // here.
        NVM_paramSetValue(BRIGHTNESS, 100);
        debug_printf("SPIFI Init Fail....");
    }
    return board;
}

// Steps 11 and 12: the device tasks.
void start_device_tasks()
{
    // A device that failed its check gets no task. Its id in tasks() is then not written here.
    if (g_state.touch_ready) {
        tasks().touch.store(create(touch_task, kTouchTask));
        os_evt_set(kTouchStartFlag, tasks().touch.load());
    }
    if (g_state.audio_ready) {
        set_audio_volume(kAudioStartVolume);
        tasks().audio.store(create(audio_task, kAudioTask));
    }
}

}  // namespace

// The load comes first and the fixed values after it, because the load would otherwise put back
// what the last run had stored, such as an old version number or board number.
void startup_settings(std::uint8_t board, bool storage_ready)
{
    if (storage_ready) {
        // A failed write during the load is only logged: the settings still count as loaded, which
        // later allows the shutdown to save them.
        if (NVM_loadAll() == 0)
            debug_printf("settings load: a record of the EEPROM image could not be written");
        NVM_paramSetValue(SETTINGS_LOADED, 1);
        g_state.settings_loaded.store(true);
    } else {
        startup_error_set(STARTUP_ERROR_STORAGE);
    }
    const std::uint32_t tuning = NVM_paramGetValue(VAT_TUNING_FLAG);
    debug_printf("VAT Tuning Flag = %d", static_cast<int>(tuning));
    // Flag values 0 and 1 get the vat-tuning defaults. The flag then becomes 2, so a later start
    // that reads 2 keeps the tuned values.
    if (tuning == 0 || tuning == 1) {
        NVM_vatLibDefaultsInit();
        NVM_paramSetValue(VAT_TUNING_FLAG, kVatTuningDone);
    }
    NVM_paramSetValue(VALVE_OWNER_NODE, VALVE_OWNER_NONE);
    NVM_paramSetValue(UI_NODE_ID, board);
    NVM_paramSetValue(UI_SW_VERSION_MAJOR, UIB_SW_VERSION_MAJOR);
    NVM_paramSetValue(UI_SW_VERSION_MINOR, UIB_SW_VERSION_MINOR);
    NVM_paramSetValue(UI_SW_VERSION_BUILD, UIB_SW_VERSION_BUILD);
    NVM_paramSetValue(MENU_UPGRADE_PENDING, 0);
    NVM_paramSetValue(BASKET_CONFIG, kBasketConfigAll);
    startup_auto_upgrade_rule();
    NVM_backupCreateIfMissing();
}

namespace {

// Steps 18 to 22: the GUI kit and its tasks.
void start_gui()
{
    // The kit and everything the painting relies on are set up before gui_task and gui_tick_task
    // are created, since both can run as soon as they exist.
    GUI_Init();
    screen_report_init();
    UI_ScreenRequestInit();
    gBusySpinner_InitFrames();
    display_init_scaling();
    tasks().gui.store(create(gui_task, kGuiTask));
    tasks().gui_tick.store(create(gui_tick_task, kGuiTickTask));
    debug_printf("audio task id : %d \n ", static_cast<int>(static_cast<std::uint64_t>(tasks().audio.load())));
    NVM_paramSetValue(VAT_LIB_SIZE, 0);
    GUI_UC_SetEncodeUTF8();
    UI_LoadLanguage();
}

// Sleeps instead of spinning, so the other tasks keep running and the error screen stays up.
[[noreturn]] void halt(int sleep_ms)
{
    for (;;)
        os_dly_wait(sleep_ms);
}

// Steps 23 and 24: a fatal fault shows the error screen and ends the start-up
// here; an audio fault only delays it.
void stop_on_fatal_fault(std::uint8_t board)
{
    // Checked before the error code, because a bad board number has its own flag and may come with
    // STARTUP_ERROR_NONE. The halt does not return.
    if (board > VAT_ID_MAX) {
        startup_vat_id_error_set();
        gStartup_ShowInitError();
        halt(BOARD_NUMBER_HALT_SLEEP_MS);
    }
    const std::uint8_t code = get_startup_error_code();
    if (code == STARTUP_ERROR_NONE)
        return;
    gStartup_ShowInitError();
    if (code != STARTUP_ERROR_AUDIO)
        halt(FATAL_HALT_SLEEP_MS);
    os_dly_wait(AUDIO_ERROR_SHOW_MS);
}

// Steps 30 to 34: the desktop and the start-up messages.
void announce(std::uint8_t board)
{
    // Needs the framework running, which is why process_init waits for the continue flag after
    // framework_start and before this call.
    QACTIVE_POST_X(CAN_getAO(), &kCanManagerStart, 0);
    {
        // The lock ends with this block, ahead of the settle wait, so that the GUI task can draw
        // the desktop during that wait.
        GUI_ScopedLock lock;
        UI_StartDesktop();
    }
    g_gui_running.store(1);
    os_dly_wait(DESKTOP_SETTLE_MS);
    // process_init muted the output before the framework start; it is opened again only when the
    // audio device works.
    if (g_state.audio_ready) {
        unmute_audio();
        if (gSystemErrorPopup_GetKind() == kPopupKindReminder)
            Play_Tune(kTuneReminder);
    }
    gRG_EnsureActiveGroup();
    CAN_Send_UI_Reboot_Cmd(board);
    // The master keeps its time zone setting and sends out the date and time. The other boards
    // turn theirs off and report their own start instead.
    if (board != kMasterBoard) {
        TZ_SetEnabled(0);
        CAN_Send_UI_Startup_Cmd();
    } else {
        CAN_Send_Date_Time_Status_Cmd();
        CAN_Send_NTP_Status();
    }
}

// The framework thread: the bootstrap, and a mark when the framework stopped.
void framework_thread()
{
    ao_bootstrap();
    g_state.framework_ended.store(true);
}

}  // namespace

void process_init()
{
    const std::uint8_t board = check_devices();
    start_device_tasks();
    startup_settings(board, g_state.storage_ready);
    start_gui();
    stop_on_fatal_fault(board);
    {
        // gui_task has been running since start_gui, so display and layout are changed only under
        // the GUI lock.
        GUI_ScopedLock lock;
        UI_InitDisplay(0, nullptr);
        gLaneProducts_InitLayout();
    }
    // The same flag gates two points: here the start of the framework, and below the start-up
    // messages. Both waits have no time limit, so start-up stands still until the flag is set.
    os_evt_wait(STARTUP_CONTINUE_FLAG, OS_WAIT_FOREVER, 0);
    mute_audio();
    framework_start();
    os_evt_wait(STARTUP_CONTINUE_FLAG, OS_WAIT_FOREVER, 0);
    announce(board);
    startup_basic_auto_filter_rule();
    startup_settings_broadcast(board);
}

void framework_start()
{
    // Must precede the tasks below and the framework thread, which may use the framework as soon
    // as they run.
    QF_init();
    GUI_App_ClearStartupParams();
    tasks().uart_txdone.store(create(uart_txdone_task, kUartTxDoneTask));
    tasks().uart_rxpoll.store(create(uart_rxpoll_task, kUartRxPollTask));
    tasks().nvm_writer.store(create(nvm_writer_task, kNvmWriterTask));
    tasks().nvm_saveall.store(create(nvm_saveall_task, kNvmSaveAllTask));
    tasks().upgrade.store(create(upgrade_task, kUpgradeTask));
    start_second_tick_task();
    // Joinable, with the creator's scheduling: main waits for it.
    tasks().ao_bootstrap.store(os_tsk_create(framework_thread, kBootstrapTask.prio, nullptr, kBootstrapTask.stack, 1));
}

std::uint8_t get_startup_error_code() { return g_state.error.load(); }

std::uint8_t get_vat_id_error_flag() { return g_state.vat_id_error.load(); }

int storage_check() { return 0; }

void startup_error_set(std::uint8_t code) { g_state.error.store(code); }

void startup_vat_id_error_set() { g_state.vat_id_error.store(1); }

void startup_auto_upgrade_rule()
{
    const std::uint32_t skipped = NVM_paramGetValue(AUTO_UPGRADE_SKIPPED);
    if (NVM_paramGetValue(AUTO_UPGRADE_ENABLE) != 1)
        return;
    // Runs only with automatic upgrade enabled. Example: a stored 2 becomes 4, while a stored 1
    // matches no entry and stays.
    for (std::uint32_t decision : kSkipDecisions) {
        if (skipped == decision) {
            NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, kSkippedToday);
            debug_printf("Auto Upgrade skipped");
            return;
        }
    }
}

void startup_basic_auto_filter_rule()
{
    // For an electric fryer the setting is forced on at each start. Otherwise only an
    // FRYER_TYPE_KT20 fryer that has it on is changed; the rest keep their choice.
    if (NVM_paramGetValue(ENERGY_TYPE) == kEnergyElectric)
        NVM_paramSetValue(BASIC_AUTO_FILTER, 1);
    else if (NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20 && NVM_paramGetValue(BASIC_AUTO_FILTER) == 1)
        gBasicAutoFilter_ApplyFryerTypeDefaults(BASIC_AUTO_FILTER_DISABLE_BUTTON);
}

void startup_settings_broadcast(std::uint8_t board)
{
    if (NVM_paramGetValue(SETTINGS_BROADCAST_PENDING) != 1 || board != kMasterBoard)
        return;
    // The start, the count, the settings and the end go out in this order, before any echo is
    // checked.
    startIniSettingsBroadcast();
    CAN_Send_Settings_Transfer_Count(kCountStart);
    sendAllSettingsToNodes();
    endIniSettingsBroadcast();
    // Waits at most 5 x 250 ms, 1.25 s. Without a good echo the pending flag stays 1, so the next
    // call sends everything again.
    for (int attempt = 0; attempt < BROADCAST_ECHO_TRIES; ++attempt) {
        iniBroadcastWait(BROADCAST_ECHO_WAIT_MS);
        if (checkIniSettingsEcho() == 1) {
            NVM_paramSetValue(SETTINGS_BROADCAST_PENDING, 0);
            CAN_Send_Settings_Sync_End();
            return;
        }
    }
}

bool startup_settings_loaded() { return g_state.settings_loaded.load(); }

bool framework_ended() { return g_state.framework_ended.load(); }

void startup_settings_loaded_set() { g_state.settings_loaded.store(true); }

// Resets only the state above and g_gui_running. Running tasks and the ids in tasks() stay, so
// another process_init would find the watchdog task and not create a second one.
void startup_reset()
{
    g_state.settings_loaded.store(false);
    g_state.framework_ended.store(false);
    g_state.error.store(STARTUP_ERROR_NONE);
    g_state.vat_id_error.store(0);
    g_state.touch_ready = false;
    g_state.audio_ready = false;
    g_state.storage_ready = false;
    g_gui_running.store(0);
}
