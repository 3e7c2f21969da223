#pragma once
// The technician's manual filtration on the front panel: MANUAL FILTRATION on
// the service menu reserves the filter board and opens the return-valve
// screen; the return valve is driven open at the valve board, then the filter
// pump runs while its button is held and stops on release (the pump bytes of
// the output frames the filter board receives). Shared by the touch-panel
// test and the front-page browser test, which presses with the mouse.

#include "diagnostics_walk.h"
#include "filterboard/filter_sequences.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace system_test {

// The return-valve screen (one return valve): the RETURN VALVE and FILTER
// PUMP buttons lie this far below their labels.
inline constexpr int RETURN_VALVE_BUTTON_BELOW_LABEL = 95;
inline constexpr std::uint32_t FIB_OUTPUT_ID = 0x21;         // node, ATO pump, filter pump, ..
inline constexpr std::uint32_t GATEWAY_PARAMS_ID = 0x162;    // filter-system subcode and code, ..
inline constexpr std::uint8_t FILTER_SYSTEM_MANUAL[] = {1, 11};  // what lets the panel drive the valves

template <class Base>
class ManualFiltrationWalk : public DiagnosticsWalk<Base> {
protected:
    using Tap = typename DiagnosticsWalk<Base>::Tap;
    // A press held for a while (ms) at a screen point.
    using Hold = std::function<void(int x, int y, int ms)>;

    // A filtration started before the controller finds its filter board is
    // taken for one left over from a restart and reset: tests wait for it.
    bool filter_board_found(std::uint8_t board)
    {
        return wait_until([&] { return this->read(board, "/trace.txt").find("filter board present") != std::string::npos; },
                          START_MS);
    }

    // The filter pump bytes of the output frames the filter board received, in order.
    std::vector<int> filter_pump_asked()
    {
        std::vector<int> out;
        for (const can_frame& f : this->fryer().filter_board()->received())
            if ((f.can_id & CAN_SFF_MASK) == FIB_OUTPUT_ID && f.can_dlc >= 3) out.push_back(f.data[2]);
        return out;
    }

    // From the home screen of a fryer whose filter board is found.
    void manual_filtration_walk(std::uint8_t board, const Tap& tap, const Hold& hold)
    {
        constexpr int kHoldMs = 2500;
        simbus::ValveBoard& valves = this->fryer().serial_ports(board).valve_board();
        BusRecorder bus(this->fryer().bus_path());
        ASSERT_TRUE(bus.connected());
        // The filter system as it stands while a technician filters by hand.
        ASSERT_TRUE(bus.send(GATEWAY_PARAMS_ID, {0, FILTER_SYSTEM_MANUAL[0], FILTER_SYSTEM_MANUAL[1], 0, 0}));

        this->to_service_menu(board, tap);
        const std::string pump = text_in(LANGUAGE_ENGLISH, 234);    // FILTER PUMP
        const std::string valve = text_in(LANGUAGE_ENGLISH, 462);   // RETURN VALVE
        this->tap_row(board, tap, text_in(LANGUAGE_ENGLISH, 347), pump);  // MANUAL FILTRATION
        ASSERT_TRUE(this->wait_screen(board, valve)) << this->screen_dump(board);

        // The return valve driven open, and seen open on the screen.
        int x = 0, y = 0;
        ASSERT_TRUE(this->centre_of(board, valve, x, y));
        ASSERT_FALSE(valves.valve_commanded_open(vib::VALVE_RV1));
        tap(x, y + RETURN_VALVE_BUTTON_BELOW_LABEL);
        ASSERT_TRUE(wait_until([&] { return valves.valve_commanded_open(vib::VALVE_RV1); }, WAIT_MS))
            << this->screen_dump(board);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 415))) << this->screen_dump(board);  // OPENED

        // The filter pump on while held, off on release. The pump's button
        // takes no press for a second after the valve's command: a press
        // within it starts nothing, and the technician presses again.
        ASSERT_TRUE(this->centre_of(board, pump, x, y));
        const auto pump_asked_on = [&] {
            const auto a = filter_pump_asked();
            return std::find(a.begin(), a.end(), 1) != a.end();
        };
        ASSERT_TRUE(wait_until(
            [&] {
                if (pump_asked_on()) return true;
                hold(x, y + RETURN_VALVE_BUTTON_BELOW_LABEL, kHoldMs);
                return wait_until(pump_asked_on, 1000);
            },
            WAIT_MS))
            << this->screen_dump(board);
        ASSERT_TRUE(wait_until([&] { const auto a = filter_pump_asked(); return !a.empty() && a.back() == 0; },
                               WAIT_MS));
        const std::vector<int> asked = filter_pump_asked();
        ASSERT_GE(asked.size(), 2u);
        EXPECT_EQ(asked[asked.size() - 2], 1);
    }
};

}  // namespace system_test
