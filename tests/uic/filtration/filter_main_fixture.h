#pragma once
// The filtration main machine's test world, shared by its test files: its
// services recorded, its CAN frames captured, the machine started in the
// deterministic framework.

#include "can/can_encode.h"
#include "can/can_signals.h"
#include "can/fib_messages.h"
#include "control/boards/board_signals.h"
#include "control/vat/vat_signals.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filtration_signals.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/platform_signals.h"
#include "qf/qf_test.h"
#include "signal_events.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace filter_main_test {

inline constexpr std::uint32_t ID_FILTER_REQUEST = 0x25;
inline constexpr std::uint32_t ID_RESET = 0x109;
inline constexpr std::uint32_t ID_COOKS_TO_FILTER = 0x74;

struct World {
    std::array<std::uint8_t, 2> vat_state{3, 3};
    std::uint32_t filter_busy = 0;
    std::uint8_t vib_busy = 0;
    std::array<std::uint16_t, 2> valve_status{1, 1};
    std::array<std::uint8_t, 4> valve_state{1, 1, 1, 1};
    std::uint8_t oib = 2;
    std::uint8_t aif_by_time = 0;
    std::uint8_t selected_vat = 0;
    std::uint8_t oil_in_pan_held = 0;
    std::array<std::uint8_t, 2> sib_comm_fail{0, 0};
    std::uint32_t vat_status = 3;
    std::vector<std::string> log;
};
// One world for every test file of the machine (defined in the fixture's
// .cpp), so that the recorded services and the tests see the same one.
extern World g;

inline void note(std::string s) { g.log.push_back(std::move(s)); }
inline std::string n(unsigned v) { return std::to_string(v); }

// The program's services with every effect recorded into the world.
extern const FilterMainServices kServices;

inline std::vector<std::vector<std::uint8_t>> frames(const CanCapture& can, std::uint32_t id) { return can.payloads(id); }

class FilterMainTest : public ::testing::Test {
protected:
    FilterMainTest()
    {
        nvm_reset_memory();
        g = World{};
        inBoilOut_l.store(0);
        inBoilOut_r.store(0);
        FILTER_currentVat.store(1);
        fw.start(fm, 17, 16);
        fw.settle();
        can.clear();
        g.log.clear();
    }
    ~FilterMainTest() override { nvm_reset_memory(); }

    void publish(QSignal sig) { filtration_test::publish_settled(fw, sig); }
    void post(QSignal sig) { filtration_test::post_settled(fw, fm, sig); }
    void request(std::uint32_t kind, std::uint32_t vat, std::uint32_t option)
    {
        FILTER_MAIN_request(kind, vat, option);
        fw.settle();
    }
    // A request of the kind accepted by the board.
    void accepted(std::uint32_t kind, std::uint32_t vat = 1, std::uint32_t option = 1)
    {
        request(kind, vat, option);
        publish(FIB_REQUEST_ACCEPTED_SIG);
    }
    bool logged(const std::string& s) const { return std::find(g.log.begin(), g.log.end(), s) != g.log.end(); }
    std::size_t count(const std::string& s) const { return static_cast<std::size_t>(std::count(g.log.begin(), g.log.end(), s)); }
    std::vector<std::vector<std::uint8_t>> requests() const { return frames(can, ID_FILTER_REQUEST); }

    TempRoot root;
    CanCapture can;
    qf_test::Deterministic fw;
    FilterMain fm{&kServices};
};

}  // namespace filter_main_test
