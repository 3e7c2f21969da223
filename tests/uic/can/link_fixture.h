#pragma once
// A CAN link on the emulated bus of a fresh root, with a probe member on the
// bus, handlers that record what reaches them, and the CAN manager's posts.

#include "can/can_dispatch.h"
#include "can/can_link.h"
#include "canbus/can_hub.h"
#include "platform/command_runner.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

inline constexpr int WAIT_MS = 5000;

// What reached a recording handler: which one, and the frame.
struct Received {
    int handler;
    CanRxFrame frame;
};

// Every recording handler call, in order.
std::vector<Received> received();
// Waits until at least n calls were recorded; false after WAIT_MS.
bool wait_received(std::size_t n);
// Waits until the handler was called at index `from` or later.
bool wait_handler(int handler, std::size_t from);
void clear_received();

// Recording handler number N.
template <int N>
void record(const CanRxFrame* frame);
extern template void record<1>(const CanRxFrame*);
extern template void record<2>(const CanRxFrame*);
extern template void record<3>(const CanRxFrame*);
extern template void record<4>(const CanRxFrame*);
extern template void record<5>(const CanRxFrame*);
extern template void record<9>(const CanRxFrame*);

// The signals posted to the CAN manager, in order.
std::vector<std::uint16_t> manager_posts();
void clear_manager_posts();

CanRxFrame rx_frame(std::uint32_t id, std::initializer_list<std::uint8_t> data);

// The environment of a board process of the tests: this one's, with its own
// install root and bus, and the commands that would change this machine
// recorded.
std::vector<std::string> board_environment(const std::string& root, const std::string& bus_path);
CanMsg can_msg(std::uint32_t id, std::initializer_list<std::uint8_t> data);
bool same_frame(const can_frame& a, const can_frame& b);

// Sentinel frame: 0x39 (1) is recorded by handler 9 in the test tables.
inline constexpr std::uint32_t SENTINEL_ID = 0x39;

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the link and waits until it joined the bus.
    void start();
    // Sends a frame from the probe and waits for the sentinel that follows it.
    void send_then_sentinel(std::initializer_list<can_frame> frames);
    // The next frame the probe sees, which must come within WAIT_MS.
    can_frame next_on_bus();
    void set_node(std::uint8_t node) const;
    std::string queue_prefix() const { return prefix_; }

    TempRoot root;
    CommandRecorder commands;
    TraceCapture trace;
    CanHub hub{root.host("/tmp/canbus/can0")};
    CanBusMember probe;
    CanRxTables tables{};

private:
    std::string prefix_;
};
