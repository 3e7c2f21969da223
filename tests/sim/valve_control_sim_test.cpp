// The valve-control machine with the real valve-interface board object and
// the simulated valve board behind the pseudo-terminal: every valve opened,
// then closed, one after the other in their order, each only once the one
// before it finished its travel, and the requester answered after the last.

#include "board_line_fixture.h"

#include "can/can_send.h"
#include "filtration/devices/valve_control.h"
#include "params/param_db.h"
#include "params/param_ids.h"

#include <utility>

namespace {

using namespace std::chrono_literals;

// The machine answers the fixture's recorder, as if it were the filtration
// main machine.
Recorder* g_requester = nullptr;

ValveControlServices recorder_services()
{
    ValveControlServices s = VALVE_CONTROL_programServices();
    s.filter_main = [] { return static_cast<QActive*>(g_requester); };
    return s;
}

class ValveControlOnTheLine : public BoardsOnTheLine {
protected:
    void SetUp() override
    {
        g_requester = &recorder_;
        services_ = recorder_services();
        BoardsOnTheLine::SetUp();
        NVM_paramSetValue(RETURN_VALVES_NUMBER, 3);
        // The board has valve data to report (register 142).
        valve_board().set_register(vib::REG_142, 1);
        VIB_start(&vib_, nullptr);
        ASSERT_TRUE(eventually([&] { return valve_board().configured(); }));
        ASSERT_TRUE(eventually([&] { return VIB_valveStatusGet(&vib_, vib::VALVE_RV4) == vib::VALVE_CLOSED; }));
        ASSERT_TRUE(eventually([] { return VIB_reg142Get() != 0; }));
        // The CAN valve-status report, which posts a command per valve to
        // the machine; the program sends it once a second, this one every
        // 20 ms: only into an empty queue, so that a machine held up on a
        // loaded processor never finds its queue full (a post that must
        // succeed and finds no room stops the program).
        watching_ = true;
        reporter_ = std::thread([this] {
            while (watching_) {
                if (valves_.queueLength() == 0)
                    CAN_Send_Valve_Status(1);
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    void TearDown() override
    {
        watching_ = false;
        if (reporter_.joinable())
            reporter_.join();
        BoardsOnTheLine::TearDown();
        g_requester = nullptr;
    }
    void start_more() override { fw_.start(valves_, 23, 16); }

    void request(QSignal sig)
    {
        ValveRequest.requester.store(VALVE_REQUESTER_FILTER_MAIN);
        ValveRequest.valveSet.store(VALVE_SET_ALL);
        static const QEvt open{VALVE_OPEN_REQ_SIG, 0, 0};
        static const QEvt close{VALVE_CLOSE_REQ_SIG, 0, 0};
        drives_from_ = valve_board().drive_count();
        QACTIVE_POST(&valves_, sig == VALVE_OPEN_REQ_SIG ? &open : &close);
    }
    // The order in which the board was told to drive its valves towards
    // `end` since the request, each checked to have found the one before it
    // at `end` (the board's own record: a sampling thread starved on a
    // loaded machine would miss a short travel).
    std::vector<std::uint8_t> travel_order(std::uint16_t end)
    {
        std::vector<std::uint8_t> order;
        for (const auto& d : valve_board().drives(drives_from_)) {
            if (d.open != (end == vib::VALVE_OPEN))
                continue;
            if (!order.empty()) {
                EXPECT_EQ(d.statuses[order.back()], end) << "valve " << int(d.valve) << " began too early";
            }
            order.push_back(d.valve);
        }
        return order;
    }

    ValveControlServices services_{};
    ValveControl valves_{&services_};
    std::atomic<bool> watching_{false};
    std::thread reporter_;
    std::size_t drives_from_ = 0;
};

TEST_F(ValveControlOnTheLine, AllValvesOpenThenCloseInTheirOrderEachAfterTheTravelOfTheOneBefore)
{
    const std::vector<std::uint8_t> order{vib::VALVE_DV2, vib::VALVE_RV1, vib::VALVE_RV3, vib::VALVE_RV4};
    for (const auto& [sig, reply, end] :
         {std::tuple{VALVE_OPEN_REQ_SIG, VALVES_OPEN_DONE, vib::VALVE_OPEN},
          std::tuple{VALVE_CLOSE_REQ_SIG, VALVES_CLOSE_DONE, vib::VALVE_CLOSED}}) {
        SCOPED_TRACE(sig == VALVE_OPEN_REQ_SIG ? "open" : "close");
        recorder_.clear();
        request(sig);
        ASSERT_TRUE(eventually([&] { return recorder_.count(reply) == 1; }));
        for (std::uint8_t valve : order)
            EXPECT_EQ(valve_board().valve_status(valve), end) << int(valve);
        EXPECT_EQ(travel_order(end), order);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(recorder_.count(reply), 1) << "one reply";
    }
}

}  // namespace
