/*
 * Builds and starts the program's active objects from a table, then serves the framework's clock
 * tick. ao_bootstrap_start goes over the table twice: first it constructs objects in build order,
 * since several builds are handed a pointer to another row's object, then it starts them in table
 * order, each with its own slice of one queue storage. The finish steps and the framework-started
 * flag follow, and QF_run takes over the thread. From then on QF_onClockTick advances the time
 * events and calls the hooks, which are atomics so that they can be changed while the clock ticks.
 */
#include "platform/ao_bootstrap.h"

#include "can/blob_transfer.h"
#include "can/firmware_transfer.h"
#include "can/can_link.h"
#include "can/can_manager.h"
#include "control/audio/audio_ao.h"
#include "control/clock/clock_ao.h"
#include "control/errors/error_manager.h"
#include "control/keys/key_events.h"
#include "control/keys/key_monitor.h"
#include "control/errors/main_supervisor.h"
#include "control/keys/remote_control.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/audio_output.h"
#include "platform/rtc.h"
#include "control/boards/modbus_client.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/vat_ui/vat_ui.h"
#include "control/boards/vib_board.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/deep_clean/deep_clean_exit.h"
#include "filtration/devices/filter_board.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_service/filter_service.h"
#include "filtration/devices/valve_control.h"
#include "platform/serial.h"
#include "platform/tasks.h"
#include "platform/trace.h"
#include "screens/cook/lanes/lane_config.h"
#include "ui/ui_utils.h"
#include "upgrade/swup_hmi.h"
#include "upgrade/swup_seq.h"
#include "upgrade/upgrade_state.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <vector>

namespace {

// Location numbers of this module's assertion reports.
constexpr int LOC_MISSING_OBJECT = 10;
constexpr int LOC_HOOK_SLOT = 20;

void can_start_rx() { CAN_StartRx(); }

QActive* clock_ao() { return RTC_getAO(); }
void clock_first_read() { HAL_requestTimeDateRead(); }
QActive* audio_ao() { return AUDIO_getAO(); }
QActive* error_manager() { return ERROR_getAO(); }
void error_enable() { ERROR_enable(ERROR_getAO(), 1); }
void clock_start() { RTC_start(RTC_getAO()); }
QActive* can_manager() { return CAN_getAO(); }
QActive* main_supervisor() { return MAIN_getAO(); }
// The Modbus client's frame buffers.
std::array<std::uint8_t, MODBUS_BUFFER_SIZE> g_modbus_tx{};
std::array<std::uint8_t, MODBUS_BUFFER_SIZE> g_modbus_rx{};

// The client is set up at build place 7, before the boards at places 8, 9 and 19, whose builds are
// handed its address. The buffers are static because the client gets only pointers and sizes.
void modbus_client_build()
{
    QpModbusClient* client = QpModbusClient_getAO();
    QpModbusClient_ctor(client);
    QpModbusClient_setBuffers(client, g_modbus_tx.data(), g_modbus_rx.data(),
                              static_cast<std::uint16_t>(g_modbus_tx.size()),
                              static_cast<std::uint16_t>(g_modbus_rx.size()));
    QpModbusClient_portSet(client, UART_PORT_PBUS);
}
QActive* modbus_client_get() { return QpModbusClient_getAO(); }
void sib0_build() { SIB_init(0, QpModbusClient_getAO()); }
void sib1_build() { SIB_init(1, QpModbusClient_getAO()); }
QActive* sib0_get() { return SIB_getAO(0); }
QActive* sib1_get() { return SIB_getAO(1); }
void vib_build() { VIB_init(QpModbusClient_getAO()); }
QActive* vib_get() { return VIB_getAO(); }
void vib_start() { VIB_start(VIB_getAO(), nullptr); }
// Each vat manager is handed the heating-control board of its own vat, so the boards are built
// first: they have places 8 and 9, the managers 10 and 11.
void vat1_build() { VAT_init(VAT_ID_RIGHT, SIB_getAO(VAT_ID_RIGHT)); }
void vat0_build() { VAT_init(VAT_ID_LEFT, SIB_getAO(VAT_ID_LEFT)); }
QActive* vat1_get() { return VAT_getAO(VAT_ID_RIGHT); }
QActive* vat0_get() { return VAT_getAO(VAT_ID_LEFT); }
void vat_ui1_build() { VAT_UI_init(VAT_ID_RIGHT, VAT_getAO(VAT_ID_RIGHT)); }
// Then each vat manager is told its UI machine.
void vat_ui0_build()
{
    // This build has place 13, after the managers at 10 and 11 and the other UI machine at 12, so
    // the four objects linked here have all been built.
    VAT_UI_init(VAT_ID_LEFT, VAT_getAO(VAT_ID_LEFT));
    VAT_uiAOSet(VAT_getAO(VAT_ID_RIGHT), VAT_UI_getAO(VAT_ID_RIGHT));
    VAT_uiAOSet(VAT_getAO(VAT_ID_LEFT), VAT_UI_getAO(VAT_ID_LEFT));
}
QActive* vat_ui1_get() { return VAT_UI_getAO(VAT_ID_RIGHT); }
QActive* vat_ui0_get() { return VAT_UI_getAO(VAT_ID_LEFT); }
// Vat 1 always; vat 0 only on a split fryer, whose UI machine of vat 0 is
// stopped before it takes anything.
void vats_enable()
{
    // This runs as the after-start step of the last of the four vat rows, so both managers and
    // both UI machines have been started by the time they are enabled or posted to.
    const bool full = UI_IsFullVat() != 0;
    VatUi* ui1 = VAT_UI_getAO(VAT_ID_RIGHT);
    VatUi* ui0 = VAT_UI_getAO(VAT_ID_LEFT);
    VAT_enable(VAT_getAO(VAT_ID_RIGHT), 1);
    VAT_enable(VAT_getAO(VAT_ID_LEFT), full ? 0 : 1);
    VAT_UI_setFullVat(ui1, full ? 1 : 0);
    VAT_UI_startPost(ui1);
    if (full)
        VAT_UI_lifoPost(ui0);
    else
        VAT_UI_startPost(ui0);
}
QActive* key_monitor_get() { return KEY_MON_getAO(); }
QActive* remote_control_get() { return RemoteControlAO_getAO(); }
QActive* blob_get() { return BLOB_getAO(); }
QActive* swup_hmi_get() { return SWUP_HMI_getAO(); }
QActive* swup_seq_get() { return SWUP_SEQ_getAO(); }
QActive* ft_get() { return FT_getAO(); }
QActive* filter_main_get() { return FILTER_MAIN_active(); }
void deep_clean1_build() { DeepClean_Init(VAT_ID_RIGHT); }
void deep_clean0_build() { DeepClean_Init(VAT_ID_LEFT); }
// Each row starts its own instance, whatever the fryer's vats.
QActive* deep_clean1_get() { return DeepClean_instance(VAT_ID_RIGHT); }
QActive* deep_clean0_get() { return DeepClean_instance(VAT_ID_LEFT); }
void dc_exit0_build() { deepCleanExit_Init(VAT_ID_LEFT); }
void dc_exit1_build() { deepCleanExit_Init(VAT_ID_RIGHT); }
QActive* dc_exit0_get() { return deepCleanExit_instanceGet(VAT_ID_LEFT); }
QActive* dc_exit1_get() { return deepCleanExit_instanceGet(VAT_ID_RIGHT); }

// The start table. Objects not yet in the program have no functions.
constexpr std::array<AoStartRow, 27> kActiveObjectTable{{
    {"remote control", 1, 1, 24, 4, RemoteControlAO_init, remote_control_get, nullptr},
    {"Modbus client", 2, 2, 60, 7, modbus_client_build, modbus_client_get, nullptr},
    {"heating-control board, vat 0", 3, 3, 60, 9, sib0_build, sib0_get, nullptr},
    {"heating-control board, vat 1", 4, 4, 60, 8, sib1_build, sib1_get, nullptr},
    {"valve-interface board", 5, 5, 60, 19, vib_build, vib_get, nullptr},
    {"clock", 6, 6, 24, 1, RTC_init, clock_ao, clock_first_read},
    {"vat manager, vat 1", 7, 7, 60, 10, vat1_build, vat1_get, nullptr},
    {"vat manager, vat 0", 8, 8, 60, 11, vat0_build, vat0_get, nullptr},
    {"vat UI, vat 1", 9, 9, 60, 12, vat_ui1_build, vat_ui1_get, nullptr},
    {"vat UI, vat 0", 10, 10, 60, 13, vat_ui0_build, vat_ui0_get, vats_enable},
    {"audio", 11, 11, 60, 2, AUDIO_init, audio_ao, nullptr},
    {"key monitor", 12, 12, 24, 3, KEY_MON_init, key_monitor_get, nullptr},
    {"error manager", 13, 13, 24, 14, ERROR_init, error_manager, nullptr},
    {"CAN manager", 14, 14, 60, 0, CAN_Init_Manager, can_manager, nullptr},
    {"filter board", 15, 15, 24, 0, FIB_Init_Manager, FIB_GetAO, vib_start},
    {"main supervisor", 16, 16, 24, 0, MAIN_Init_Manager, main_supervisor, nullptr},
    {"filtration main machine", 17, 17, 16, 5, FILTER_init, filter_main_get, nullptr},
    {"filter service machine", 18, 18, 16, 5, nullptr, FILTER_SERVICE_getAO, nullptr},
    {"deep clean, vat 1", 19, 19, 16, 15, deep_clean1_build, deep_clean1_get, nullptr},
    {"deep clean, vat 0", 0, 20, 16, 17, deep_clean0_build, deep_clean0_get, nullptr},
    {"deep-clean exit, vat 0", 0, 21, 16, 18, dc_exit0_build, dc_exit0_get, nullptr},
    {"deep-clean exit, vat 1", 20, 22, 16, 16, dc_exit1_build, dc_exit1_get, nullptr},
    {"upgrade screens", 21, 23, 32, 6, SWUP_HMI_init, swup_hmi_get, nullptr},
    {"board-upgrade sequencer", 22, 24, 32, 20, SWUP_SEQ_init, swup_seq_get, nullptr},
    {"valve control", 23, 25, 16, 23, VALVE_CONTROL_Init, VALVE_CONTROL_getAO, nullptr},
    {"firmware transfer", 24, 26, 60, 21, FT_init, ft_get, nullptr},
    {"block transfer", 25, 27, 16, 22, BLOB_init, blob_get, nullptr},
}};

// Rows that will be skipped on this fryer count too, because the start loop moves past their
// places as well. The program's table adds up to 996 places before scaling.
constexpr std::size_t queue_total(std::span<const AoStartRow> table)
{
    std::size_t n = 0;
    for (const auto& row : table)
        n += row.queue_len;
    return n;
}

// Each object's queue is a slice of this storage; no two share a place.
std::vector<QEvt const*> g_queue_storage;
// The framework takes its event blocks from this array, so it must live as long as the framework
// runs and keep the pool's alignment.
alignas(qf::kPoolBlockAlign) std::array<std::byte, qf::kPoolBytes> g_pool_storage{};

void release_waiting_tasks()
{
    // The three tasks are released before the later finish steps run, while g_framework_started is
    // still 0.
    os_evt_set(AO_STARTED_FLAG, tasks().startup.load());
    os_evt_set(AO_STARTED_FLAG, tasks().second_tick.load());
    os_evt_set(AO_STARTED_FLAG, tasks().gui_tick.load());
}

// What follows the starts, in order. Steps of objects not yet in the program
// have no function.
constexpr std::array<AoFinishStep, 6> kFinishSteps{{
    {"CAN_StartRx", can_start_rx},
    {"release the waiting tasks", release_waiting_tasks},
    {"ERROR_enable", error_enable},
    {"KEY_eventsInit", KEY_eventsInit},
    {"RTC_start", clock_start},
    {"FIB_start", FIB_start},
}};

// The hook is atomic because it can be swapped while the clock ticks. The count needs only relaxed
// order, since no other data is published through it.
struct SecondSlot {
    std::atomic<ClockTickHook> hook{nullptr};
    std::atomic<std::uint8_t> count{0};  // written by the tick thread only
};

std::atomic<ClockTickHook> g_rtc_hook{nullptr};
std::array<SecondSlot, CLOCK_TICK_SECOND_SLOTS> g_second_slots;

// A priority of 0 in the chosen column leaves the row out. Deep clean for vat 0 has 0 and 20, so
// it runs on a split fryer only; a one-vat fryer runs 25 of the 27 rows.
bool row_runs(const AoStartRow& row, bool split) { return (split ? row.prio_split : row.prio) != 0; }

}  // namespace

std::span<const AoStartRow> ao_start_table() { return kActiveObjectTable; }

std::span<const AoFinishStep> ao_finish_steps() { return kFinishSteps; }

std::size_t ao_bootstrap_start(std::span<const AoStartRow> table, bool split, std::span<const AoFinishStep> finish,
                               std::uint32_t queue_scale)
{
    // Cleared first and set only after the last finish step, so a reader sees 0 during the whole
    // start.
    g_framework_started.store(0);
    // The pool and the subscriber table must be ready before the first build or start, since an
    // object may need events or subscriptions from then on.
    qf::pool_init(g_pool_storage, qf::kPoolBlockSize);
    qf::pubsub_init(qf::kMaxPubSignal);
    // A scale of 0 would leave the queues without places, so it counts as 1.
    const std::size_t scale = std::max<std::uint32_t>(queue_scale, 1);
    // The storage gets its full size before any queue is cut from it. The queues are spans into
    // this vector, so resizing it later would leave started objects with dangling queues.
    g_queue_storage.assign(queue_total(table) * scale, nullptr);

    // The highest build place in the table; an empty table gives 0 and the construction loop does
    // not run.
    const std::uint8_t last_build =
        std::accumulate(table.begin(), table.end(), std::uint8_t{0},
                        [](std::uint8_t m, const AoStartRow& r) { return std::max(m, r.build_order); });
    // Scanning the table once for each place lets it stay in start order while construction
    // follows its own: clock 1, audio 2, key monitor 3. Rows that share a place are built in table
    // order. Numbered builds are finished before the first object starts.
    for (std::uint8_t order = 1; order <= last_build; ++order)
        for (const auto& row : table)
            if (row.build_order == order && row.build != nullptr && row_runs(row, split))
                row.build();

    std::size_t started = 0;
    std::size_t offset = 0;
    for (const auto& row : table) {
        // The offset moves on for skipped rows too, so a row's slice does not depend on the fryer
        // type. With scale 1 the remote control gets places 0 to 23 and the Modbus client 24 to
        // 83; with scale 2 they get 0 to 47 and 48 to 167.
        const std::span<QEvt const*> queue(g_queue_storage.data() + offset, row.queue_len * scale);
        offset += row.queue_len * scale;
        if (!row_runs(row, split))
            continue;
        // Place 0 puts the build off until the rows above have been started. In the program's
        // table this holds for the CAN manager, the filter board and the main supervisor.
        if (row.build_order == 0 && row.build != nullptr)
            row.build();
        if (row.get == nullptr) {
            // The step belongs to the start order: it runs at the row's place
            // while the row's own object is not in the program yet.
            if (row.after_start != nullptr)
                row.after_start();
            continue;
        }
        const std::uint8_t prio = split ? row.prio_split : row.prio;
        QActive* ao = row.get();
        // A getter that yields no object is reported with the row's priority. The row is then
        // dropped together with its after_start, unlike a row without a getter, and the rows below
        // still start.
        if (ao == nullptr) {
            qf::assert_report_id("ao_bootstrap", LOC_MISSING_OBJECT, prio);
            continue;
        }
        ao->start(prio, queue);
        ++started;
        // The object has its queue by now. The filter board's row calls VIB_start here, ten rows
        // after the valve-interface board itself was started.
        if (row.after_start != nullptr)
            row.after_start();
    }

    for (const auto& step : finish)
        if (step.run != nullptr)
            step.run();
    g_framework_started.store(1);
    // Each start writes 0 to FILTER_PAN_SWITCH, whatever it held before.
    const std::uint8_t zero = 0;
    NVM_paramSet(FILTER_PAN_SWITCH, &zero);
    return started;
}

void ao_bootstrap()
{
    ao_bootstrap_start(ao_start_table(), gLaneConf_SplitVat(), ao_finish_steps());
    QF_run();
}

void QF_onStartup() {}

void QF_onCleanup() {}

void QF_onClockTick()
{
    // Read once, so the audio wake-up and the early return act on the same answer within a tick.
    const bool upgrading = SWUP_isUpgradeActive();
    // The note timer has work only while a tune plays; an idle audio task is
    // left asleep.
    if (!upgrading && !is_audio_muted() && AUDIO_isPlaying() != 0)
        os_evt_set(AUDIO_TASK_TICK_FLAG, tasks().audio.load());
    // No time event advances while a USB upgrade runs.
    if (upgrading)
        return;
    // Time events advance before the hooks run. The hooks are called on this same thread, so a
    // slow one holds up the rest of the tick.
    QF_tickX_(0);
    // The hook is loaded into a local, so clearing it between the test and the call cannot lead to
    // a null call. A hook cleared at that instant may still run once more.
    if (ClockTickHook hook = g_rtc_hook.load())
        hook();
    for (auto& slot : g_second_slots) {
        ClockTickHook hook = slot.hook.load();
        if (hook == nullptr)
            continue;
        // A count of 99 becomes 100, which puts it back to 0 and fires the hook. The 0 is stored
        // before the call, so a hook that asks for its slot's count sees the new second.
        const std::uint8_t n = static_cast<std::uint8_t>(slot.count.load(std::memory_order_relaxed) + 1);
        if (n >= CLOCK_TICKS_PER_SECOND) {
            slot.count.store(0, std::memory_order_relaxed);
            hook();
        } else {
            slot.count.store(n, std::memory_order_relaxed);
        }
    }
}

void clock_tick_set_rtc_hook(ClockTickHook hook) { g_rtc_hook.store(hook); }

// A null hook empties the slot. Slots 0 and 1 exist; any other number is reported and changes
// nothing.
void clock_tick_set_second_hook(std::size_t slot, ClockTickHook hook)
{
    if (slot >= g_second_slots.size()) {
        qf::assert_report_id("clock_tick_set_second_hook", LOC_HOOK_SLOT, static_cast<int>(slot));
        return;
    }
    g_second_slots[slot].hook.store(hook);
}

// A slot out of range reads as 0, the same as a slot that has just fired.
std::uint8_t clock_tick_second_count(std::size_t slot)
{
    return slot < g_second_slots.size() ? g_second_slots[slot].count.load(std::memory_order_relaxed) : 0;
}

// Each store is atomic but the reset as a whole is not: a tick running in between could write its
// old count plus one over the 0.
void clock_tick_reset()
{
    g_rtc_hook.store(nullptr);
    for (auto& slot : g_second_slots) {
        slot.hook.store(nullptr);
        slot.count.store(0, std::memory_order_relaxed);
    }
}
