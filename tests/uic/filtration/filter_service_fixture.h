#pragma once
// The filter service machine's test world, shared by its tests by road: the
// services recorded into one world, the CAN frames captured, the machine
// started in the deterministic framework, and the walks through a service
// step by step.

#include "can/can_signals.h"
#include "can/fib_messages.h"
#include "can/panel_messages.h"
#include "can/can_encode.h"
#include "control/vat/vat_signals.h"
#include "filtration/filter_main/auto_filter.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_service/filter_service.h"
#include "filtration/filtration_signals.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/platform_signals.h"
#include "qf/qf_test.h"
#include "signal_events.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace filter_service_test {

inline constexpr std::uint32_t ID_FILTER_REQUEST = 0x25;
inline constexpr std::uint32_t ID_FILTER_RESPONSE = 0x29;
inline constexpr std::uint32_t ID_ROTATE_VALVES = 0x19F;
inline constexpr std::uint32_t ID_FRYPOT_STATUS_REQUEST = 0x19D;
inline constexpr std::uint32_t ID_MANUAL_FILTER = 0x105;
inline constexpr std::uint32_t ID_SINCE_TOP_OFF = 0x341;
inline constexpr ParamId OQS_LAST_TIME_STAMP = 116;
inline constexpr ParamId ATO_HOUR = 237;
inline constexpr ParamId ATO_DAY = 238;
inline constexpr ParamId ATO_DISPOSE = 239;

struct World {
    std::array<std::uint8_t, 2> vat_state{3, 3};
    std::array<std::uint32_t, 2> vat_status{0, 0};
    std::array<std::uint8_t, 2> from_off{0, 0};  // filtering from off
    std::array<std::uint8_t, 2> view{2, 2};
    std::array<std::uint8_t, 2> previous{0, 0};
    std::uint8_t valve_error = 0;
    std::uint8_t tpm_done = 0;
    std::uint8_t main_vat = 1;
    std::uint32_t suspended = 0;
    std::uint32_t status_at_reserve = 0;
    std::uint8_t frypot = 0;  // chosen for a rotation
    RtcTimeDate now{0, 0, 12, 14, 3, 24, 5};
    std::vector<std::string> log;
};
// One world for every test file of the machine (defined in the fixture's
// .cpp), so that the recorded services and the tests see the same one.
extern World g;

inline void note(std::string s) { g.log.push_back(std::move(s)); }
inline std::string n(unsigned v) { return std::to_string(v); }

// The program's services with every effect recorded into the world.
extern const FilterServiceServices kServices;

class FilterServiceTest : public ::testing::Test {
protected:
    FilterServiceTest()
    {
        nvm_reset_memory();
        g = World{};
        tpmDisplayPending.store(0);
        fillErrorSecondFill.store(0);
        powerOffRequired.store(0);
        // A deep clean an earlier test left running keeps its vat in filter
        // mode when the main machine goes idle.
        inBoilOut_l.store(0);
        inBoilOut_r.store(0);
        fw.start(fs, 18, 16);
        fw.settle();
        clear();
    }
    ~FilterServiceTest() override { nvm_reset_memory(); }

    void clear()
    {
        can.clear();
        g.log.clear();
    }
    void publish(QSignal sig) { filtration_test::publish_settled(fw, sig); }
    void post(QSignal sig) { filtration_test::post_settled(fw, fs, sig); }
    void confirm() { post(UI_BUTTON_CONFIRM); }
    void cancel() { post(UI_BUTTON_CANCEL); }
    void request(std::uint32_t kind, std::uint8_t vat = 1)
    {
        FILTER_SERVICE_request(kind, vat);
        fw.settle();
    }
    bool logged(const std::string& s) const { return std::find(g.log.begin(), g.log.end(), s) != g.log.end(); }
    // The vat switched off before it is given back to the main machine, whose
    // filter-mode exit would send a vat still filtering back to heating.
    bool off_before_given_back() const
    {
        const auto off = std::find(g.log.begin(), g.log.end(), "vat off 1");
        return off != g.log.end() && off < std::find(g.log.begin(), g.log.end(), "main 705");
    }
    std::size_t count(const std::string& s) const
    {
        return static_cast<std::size_t>(std::count(g.log.begin(), g.log.end(), s));
    }
    // Filter requests as "kind action", answers as "answer n".
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const CanMsg& m : can.frames(ID_FILTER_REQUEST))
            out.push_back(n(m.data[1]) + " " + n(m.data[2]));
        return out;
    }
    std::vector<std::string> answers() const
    {
        std::vector<std::string> out;
        for (const CanMsg& m : can.frames(ID_FILTER_RESPONSE))
            out.push_back(n(static_cast<unsigned>(m.data[1] | (m.data[2] << 8))));
        return out;
    }
    void clockAt(std::uint8_t minute, std::uint8_t second)
    {
        g.now.minute = minute;
        g.now.second = second;
    }

    // A manual top-off up to the board's press and hold.
    void toReady()
    {
        request(WHICH_FILTER__MTO);
        confirm();
        publish(FIB_REQUEST_ACCEPTED_SIG);
        publish(FIB_STATUS_58_SIG);
        publish(FIB_PRESS_AND_HOLD_SIG);
    }
    // One top-off press-and-hold cycle from `from` to `to` seconds past the
    // minute 10.
    void cycle(std::uint8_t from, std::uint8_t to)
    {
        confirm();
        clockAt(10, from);
        publish(FIB_FILLING_SIG);
        cancel();
        clockAt(10, to);
        publish(FIB_STOP_FILLING_SIG);
    }
    // A disposal to the bulk tank up to the board's draining step.
    void bulkToDraining()
    {
        request(WHICH_FILTER__DISPOSE);
        confirm();
        NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
        fw.tick(25);
        confirm();  // pan empty
        confirm();  // start: the dispose start
        publish(FIB_DRAINING_SIG);
    }

    // A disposal with the disposal unit up to the board's disposing step.
    void unitToDisposing()
    {
        request(WHICH_FILTER__DISPOSE);
        confirm();
        NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
        fw.tick(25);
        confirm();                        // pan empty: dispose start
        publish(FIB_BUTTON_REQUEST_SIG);  // insert the unit
        publish(FIB_BUTTON_REQUEST_SIG);  // unit in place?
        confirm();                        // start the disposal
        confirm();                        // answer confirm to the board
        publish(FIB_DISPOSING_SIG);
    }

    TempRoot root;
    CanCapture can;
    qf_test::Deterministic fw;
    FilterService fs{&kServices};
};

// One step of a walk through a service: the input, what the panel and the
// vat see, the frames to the board ("kind action" requests, "answer n")
// and whether the machine is idle after it.
struct Step {
    std::string input;
    std::vector<std::string> shown;
    std::vector<std::string> frames;
    bool idle;
};

class DrainToPanTest : public FilterServiceTest {
protected:
    void give(const std::string& input)
    {
        if (input == "confirm")
            confirm();
        else if (input == "cancel")
            cancel();
        else if (input == "tick")
            publish(TICK_1S_SIG);
        else if (input == "request")
            request(WHICH_FILTER__DTP);
        else if (input == "dispose")
            request(WHICH_FILTER__DISPOSE);
        else
            publish(static_cast<QSignal>(std::stoul(input)));
    }
    // Filter requests, answers, the rotation's valve requests and frypot
    // status requests, the filter pump.
    std::vector<std::string> frames() const
    {
        std::vector<std::string> out = requests();
        for (const std::string& a : answers())
            out.push_back("answer " + a);
        for (const CanMsg& m : can.frames(ID_ROTATE_VALVES))
            if (m.data[1] == 1)
                out.push_back("rotate " + n(m.data[3]) + " " + n(m.data[4]));
        for (const CanMsg& m : can.frames(ID_FRYPOT_STATUS_REQUEST))
            out.push_back("status " + n(m.data[1]));
        for (const CanMsg& m : can.frames(ID_MANUAL_FILTER))
            out.push_back("pump " + n(m.data[2]));
        return out;
    }
    void walk(const std::vector<Step>& steps)
    {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.input);
            clear();
            give(s.input);
            for (const std::string& line : s.shown)
                EXPECT_TRUE(logged(line)) << line;
            EXPECT_EQ(frames(), s.frames);
            EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), s.idle ? 1 : 0);
        }
    }
};

inline std::string sig(QSignal s) { return std::to_string(s); }

// The disposal with the external wand; the rotation's tests start from it too.
class ExternalWandTest : public DrainToPanTest {
protected:
    void SetUp() override
    {
        NVM_paramSetValue(WASTE_OIL_TYPE, 3);
        NVM_paramSetValue(OIL_SYSTEM_TYPE, 1);
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            publish(TICK_1S_SIG);
    }
};

}  // namespace filter_service_test
