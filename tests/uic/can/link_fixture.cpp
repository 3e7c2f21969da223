/*
 * Gives the CAN link tests a private bus and a record of what reception did. SetUp() starts the
 * hub and connects the probe, start() hands the test's tables to the receiver, and the record<N>
 * handlers in those tables append each frame to a shared list. The wait functions block until that
 * list holds what a test needs.
 */
#include "params/param_db.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "params/param_ids.h"
#include "link_fixture.h"

#include "can/can_manager_post.h"
#include "can/gateway_bridge.h"
#include "platform/board_number.h"
#include "upgrade/upgrade_state.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace {

// Guards both lists below, because handlers run on other threads than the test.
std::mutex g_lock;
std::condition_variable g_changed;
std::vector<Received> g_received;
std::vector<std::uint16_t> g_posts;

void record_post(std::uint16_t sig)
{
    std::lock_guard lock(g_lock);
    g_posts.push_back(sig);
}

}  // namespace

// N is stored with the frame, as the frame alone does not tell which row matched.
template <int N>
void record(const CanRxFrame* frame)
{
    std::lock_guard lock(g_lock);
    g_received.push_back({N, *frame});
    g_changed.notify_all();
}
// The template body is visible in this source alone, so tables elsewhere can link just these
// numbers.
template void record<1>(const CanRxFrame*);
template void record<2>(const CanRxFrame*);
template void record<3>(const CanRxFrame*);
template void record<4>(const CanRxFrame*);
template void record<5>(const CanRxFrame*);
template void record<9>(const CanRxFrame*);

std::vector<Received> received()
{
    std::lock_guard lock(g_lock);
    return g_received;
}

bool wait_received(std::size_t n)
{
    std::unique_lock lock(g_lock);
    return g_changed.wait_for(lock, std::chrono::milliseconds(WAIT_MS), [n] { return g_received.size() >= n; });
}

bool wait_handler(int handler, std::size_t from)
{
    std::unique_lock lock(g_lock);
    return g_changed.wait_for(lock, std::chrono::milliseconds(WAIT_MS), [&] {
        // `from` may lie beyond the end, for example after a clear; min() then gives an empty
        // range.
        return std::any_of(g_received.begin() + static_cast<std::ptrdiff_t>(std::min(from, g_received.size())),
                           g_received.end(), [&](const Received& r) { return r.handler == handler; });
    });
}

void clear_received()
{
    std::lock_guard lock(g_lock);
    g_received.clear();
}

std::vector<std::uint16_t> manager_posts()
{
    std::lock_guard lock(g_lock);
    return g_posts;
}

void clear_manager_posts()
{
    std::lock_guard lock(g_lock);
    g_posts.clear();
}

namespace {

template <typename Frame>
Frame frame_of(std::uint32_t id, std::initializer_list<std::uint8_t> data)
{
    Frame f;
    f.id = id;
    // Bytes after the eighth are dropped.
    f.dlc = static_cast<std::uint8_t>(std::min<std::size_t>(data.size(), 8));
    std::copy_n(data.begin(), f.dlc, f.data.begin());
    return f;
}

}  // namespace

CanRxFrame rx_frame(std::uint32_t id, std::initializer_list<std::uint8_t> data)
{
    return frame_of<CanRxFrame>(id, data);
}

CanMsg can_msg(std::uint32_t id, std::initializer_list<std::uint8_t> data) { return frame_of<CanMsg>(id, data); }

std::vector<std::string> board_environment(const std::string& root, const std::string& bus_path)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view v(*e);
        // Inherited values are left out, so that none of these variables appears twice.
        if (!v.starts_with("UIC_ROOT=") && !v.starts_with("UIC_CANBUS=") && !v.starts_with("UIC_COMMANDS="))
            env.emplace_back(v);
    }
    env.push_back("UIC_ROOT=" + root);
    env.push_back("UIC_CANBUS=" + bus_path);
    env.push_back("UIC_COMMANDS=record");
    return env;
}

// Compares padding and reserved bytes too, so both frames must have been zeroed when built.
bool same_frame(const can_frame& a, const can_frame& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void LinkTest::SetUp()
{
    ::unsetenv("UIC_CANBUS");
    // The process id keeps test programs running side by side off each other's queues.
    prefix_ = "uic-test-" + std::to_string(::getpid()) + "-";
    ::setenv("UIC_MQ_PREFIX", prefix_.c_str(), 1);
    clear_received();
    gSwUpgrade_Reset();
    clear_manager_posts();
    CAN_ManagerPostHookSet(record_post);
    set_node(0);
    ASSERT_TRUE(hub.start());
    ASSERT_TRUE(probe.connect(hub.path()));
}

void LinkTest::TearDown()
{
    // Reception stops first, since it uses the tables, which belong to the fixture.
    CAN_StopRx();
    CAN_RxTablesUse(nullptr);
    CAN_ManagerPostHookSet(nullptr);
    CAN_firmwareUpdateSet(0);
    CAN_txFailureCountReset();
    CAN_setReadTimeout(70000);
    SWUP_setUpgradeActive(0);
    SWUP_setBoardUpgradeActive(0);
    // Has to happen before the prefix is unset, or other names would be unlinked.
    mq_unlink(gatewayQueueName(GatewayQueue::ReceiveLocal).c_str());
    mq_unlink(gatewayQueueName(GatewayQueue::SendLocal).c_str());
    ::unsetenv("UIC_MQ_PREFIX");
}

void LinkTest::start()
{
    CAN_RxTablesUse(&tables);
    ASSERT_EQ(CAN_StartRx(), 1);
    // The two members are the probe and the board's own link.
    ASSERT_TRUE(hub.wait_members(2, WAIT_MS));
}

void LinkTest::send_then_sentinel(std::initializer_list<can_frame> frames)
{
    // Taken before sending, so an earlier sentinel cannot end the wait.
    const std::size_t before = received().size();
    for (const can_frame& f : frames)
        ASSERT_TRUE(probe.send(f));
    ASSERT_TRUE(probe.send(can_frame_make(SENTINEL_ID, {0x5E})));
    ASSERT_TRUE(wait_handler(9, before));
}

can_frame LinkTest::next_on_bus()
{
    // Stays zeroed on a timeout, which is recorded as a failure but does not end the test.
    can_frame f{};
    EXPECT_TRUE(probe.receive(f, WAIT_MS));
    return f;
}

void LinkTest::set_node(std::uint8_t node) const { NVM_paramSet(UI_NODE_ID, &node); }
