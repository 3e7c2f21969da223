#include "can/can_link.h"

#include "params/param_db.h"
#include "params/param_ids.h"

#include "can/can_dispatch.h"
#include "can/can_manager_post.h"
#include "can/gateway_bridge.h"
#include "can/reliable_messages.h"
#include "can/rx_task.h"
#include "platform/tasks.h"
#include "platform/trace.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "upgrade/upgrade_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>

namespace {

constexpr std::chrono::milliseconds NOT_INITED_RETRY{1000};

// Single bytes shared by every sending thread and the receive threads.
std::atomic<std::uint8_t> g_bus_down{1};
std::atomic<std::uint8_t> g_tx_failures{0};
std::atomic<std::uint8_t> g_firmware_update{0};
std::atomic<std::uint32_t> g_rx_frames{0};
// The gateway bridge was found on at start-up and its queues set up.
std::atomic<bool> g_bridge_on{false};
std::atomic<CanSendObserver> g_send_observer{nullptr};
RxTask g_rx_task;

void count_tx_failure()
{
    std::uint8_t n = g_tx_failures.load();
    while (n < CAN_TX_FAILURE_MAX && !g_tx_failures.compare_exchange_weak(n, static_cast<std::uint8_t>(n + 1))) {
    }
}

// The receive thread runs at priority 7 from the first firmware-transfer
// frame on, keeping its scheduling policy.
class RxPriority {
public:
    RxPriority()
    {
        sched_param sp{};
        pthread_getschedparam(pthread_self(), &policy_, &sp);
        priority_ = sp.sched_priority;
    }

    void firmware_transfer_frame()
    {
        if (priority_ == CAN_RX_FT_PRIORITY)
            return;
        // Ordinary scheduling (real-time priorities switched off or refused)
        // has no priority to set.
        if (policy_ != SCHED_OTHER) {
            sched_param sp{};
            sp.sched_priority = CAN_RX_FT_PRIORITY;
            pthread_setschedparam(pthread_self(), policy_, &sp);
        }
        priority_ = CAN_RX_FT_PRIORITY;
        debug_printf("%s %d prio = %d", "CanRxMessage", __LINE__, priority_);
    }

private:
    int policy_ = SCHED_OTHER;
    int priority_ = 0;
};

void handle_bus_frame(const CanMsg& msg, RxPriority& priority)
{
    if (SWUP_isUpgradeActive() == 1 || SWUP_isBoardUpgradeActive() == 1)
        return;
    // The system uses standard data frames only; an extended or remote frame
    // would otherwise pass for the standard id it masks to.
    if (msg.extended != 0 || msg.remote != 0)
        return;
    CanRxFrame frame;
    frame.id = msg.id;
    frame.data = msg.data;
    frame.dlc = msg.dlc;
    if (CAN_RxClassOf(frame.id) == CanRxClass::FirmwareTransfer)
        priority.firmware_transfer_frame();
    CAN_RxDispatch(frame);
}

}  // namespace

int CAN_StartRx()
{
    if (CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE) != CAN_RESULT_OK)
        return 0;
    CAN_SequenceReset();
    g_bus_down.store(1);
    g_bridge_on.store(gSwUpgrade_IsCanBridgeOn() == 1);
    if (g_bridge_on.load()) {
        initmqueue();
        gatewayQueueThreadStart();
    }
    if (!g_rx_task.start(CanRxMessage, RX_TASK_PRIO, RX_TASK_STACK, tasks().can_rx))
        return 0;
    debug_printf("can Rx task id : %d \n ", static_cast<int>(static_cast<std::uint64_t>(tasks().can_rx.load())));
    return 1;
}

void CAN_StopRx()
{
    g_rx_task.request_stop();
    // Closing the port wakes the read the thread waits in.
    CAN_deinit(CAN_PORT);
    g_rx_task.wait_ended(tasks().can_rx);
    gatewayBridgeStop();
    g_bridge_on.store(false);
}

void CanRxMessage()
{
    RxTask::Running running(g_rx_task);
    RxPriority priority;
    while (!g_rx_task.stopping()) {
        CanMsg msg;
        const int rc = CAN_read(CAN_PORT, &msg);
        if (g_rx_task.stopping())
            break;
        if (rc != CAN_RESULT_OK) {
            g_bus_down.store(1);
            debug_printf("can is down");
            if (rc == CAN_RESULT_NOT_INITED)
                g_rx_task.pause_until(std::chrono::steady_clock::now() + NOT_INITED_RETRY);
            continue;
        }
        g_bus_down.store(0);
        // From the first bus frame on nothing goes through the queues.
        if (g_bridge_on.load())
            deinitMqueueLocal();
        handle_bus_frame(msg, priority);
        g_rx_frames.fetch_add(1);
    }
}

int CAN_Send(const CanMsg* msg) { return CAN_SendMessage(msg); }

int CAN_SendMessage(const CanMsg* msg)
{
    if (msg == nullptr)
        return CAN_RESULT_WRITE_INCOMPLETE;
    if (g_tx_failures.load() > CAN_TX_FAILURE_REPORT)
        CAN_ManagerPost(CAN_TX_ERROR_SIG);
    CanMsg frame;
    frame.id = msg->id;
    frame.dlc = std::min(msg->dlc, CAN_DATA_MAX);
    std::copy_n(msg->data.begin(), frame.dlc, frame.data.begin());
    if (CanSendObserver observer = g_send_observer.load())
        observer(frame);
    if (g_bus_down.load() != 0 && g_bridge_on.load()) {
        LocalQueueMsg queued;
        queued.id = frame.id;
        queued.len = frame.dlc;
        std::copy_n(frame.data.begin(), frame.dlc, queued.data.begin());
        sendMqueueLocal(&queued);
    }
    const int rc = CAN_write(CAN_PORT, &frame);
    if (rc == CAN_RESULT_OK) {
        g_tx_failures.store(0);
        CAN_ManagerPost(CAN_TX_OK_SIG);
        return rc;
    }
    debug_printf(rc == CAN_RESULT_WRITE_INCOMPLETE ? "CAN internal buffer is full" : "CAN UNKNOWN ERROR");
    count_tx_failure();
    return rc;
}

bool CAN_isBusDown() { return g_bus_down.load() != 0; }

std::uint32_t CAN_rxFrameCount() { return g_rx_frames.load(); }

std::uint8_t CAN_txFailureCount() { return g_tx_failures.load(); }

void CAN_txFailureCountReset() { g_tx_failures.store(0); }

void CAN_firmwareUpdateSet(std::uint8_t on)
{
    // Traced on each change: while set, the main table's messages are not taken.
    if (g_firmware_update.exchange(on) != on)
        debug_printf("FW mngr: firmware update %s", on != 0 ? "on: main messages held" : "off");
}

std::uint8_t CAN_firmwareUpdateGet() { return g_firmware_update.load(); }

CanSendObserver CAN_SendObserverSet(CanSendObserver observer) { return g_send_observer.exchange(observer); }

std::uint8_t CAN_UiNodeId()
{
    std::uint8_t node = 0;
    NVM_paramGet(UI_NODE_ID, &node);
    return node;
}
