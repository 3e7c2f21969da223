// A cook from the key press to done and hold on the whole control stack
// against the simulated boards: the key publisher, the remote-control object
// and the key monitor, the per-vat UI machine with its lanes, the vat manager
// on the real serial driver, the Modbus client and the board objects, the
// error manager and the audio object with its note timer running. The tunes
// are recorded as the machines request and release them and as the speaker
// would play them. The framework runs threaded on a fast tick; the oil model
// runs faster than real time.

#include "board_line_fixture.h"

#include "control/audio/audio_ao.h"
#include "control/clock/clock_ao.h"
#include "control/vat/cook_stats.h"
#include "control/errors/error_manager.h"
#include "control/keys/key_events.h"
#include "control/keys/key_monitor.h"
#include "control/keys/remote_control.h"
#include "control/vat/vat_manager.h"
#include "control/vat_ui/vat_ui.h"
#include "params/param_ids.h"
#include "platform/audio_output.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_config.h"
#include "testkit/trace_capture.h"
#include "ui/gui_app.h"
#include "uic/control/vat_objects.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr unsigned TICKS_PER_SECOND = 100;
constexpr auto SOON = 60s;

struct Note {
    std::uint16_t code;
    std::uint16_t ms;
    bool operator==(const Note&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Note& n) { return os << "{" << n.code << ", " << n.ms << "}"; }
};

std::mutex g_notes_lock;
std::vector<Note> g_notes;  // guarded by g_notes_lock

void record_note(std::uint16_t code, std::uint16_t ms)
{
    std::lock_guard lock(g_notes_lock);
    g_notes.push_back({code, ms});
}

class CookOnTheLine : public BoardsOnTheLine {
protected:
    void SetUp() override
    {
        oil_time_scale_ = 200.0;
        ticks_.period(1ms);
        ticks_.seconds(TICKS_PER_SECOND);
        {
            std::lock_guard lock(g_notes_lock);
            g_notes.clear();
        }
        BoardsOnTheLine::SetUp();
        // The audio task's 10 ms note timer, as fast as the framework's tick.
        note_timer_ = std::thread([this] {
            while (!stop_notes_.load()) {
                AUDIO_noteTimerTick();
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    void TearDown() override
    {
        stop_notes_.store(true);
        note_timer_.join();
        BoardsOnTheLine::TearDown();
        audio_set_tone_player(nullptr);
        UART_InitClient(UART_PORT_CONSOLE);
    }
    void start_more() override
    {
        setDemoMode(0);
        COOK_statsReset();
        RTC_init();
        vat_test_settings();
        gLaneConf_LoadVatType();
        GUI_App_Reset();
        NVM_paramSetValue(TONE, 1);
        NVM_paramSetValue(SHAKE_ALARM_MODE, 0);  // the lane acknowledges a shake itself
        NVM_paramSetValue(SHAKE_TIMER, 1);
        NVM_paramSetValue(HOLD_ALARM_MODE, 1);  // the hold-expired alarm waits for the key
        const auto field = [](ProductFieldId f, std::uint16_t v) {
            NVM_productFieldSetValue(static_cast<std::uint8_t>(f), VAT_TEST_PRODUCT, v);
        };
        field(ProductFieldId::CookTime, 6);
        field(ProductFieldId::AlertTime, 2);
        field(ProductFieldId::HldTime, 20);
        unmute_audio();
        audio_set_tone_player(record_note);
        KEY_eventsInit();

        board(1).set_temperature(700);
        valve_board().set_oil_in_basin(1, vib::OIB_OIL);
        ui1_.emplace(VAT_ID_RIGHT, &vat1_);
        fw_.start(remote_, 1, 24);
        vat_objects_start(fw_, vat1_, vat0_, &*ui1_, nullptr);
        AUDIO_init();
        fw_.start(*AUDIO_getAO(), 11, 60);
        fw_.start(monitor_, 12, 24);
        VAT_UI_setFullVat(&*ui1_, 1);
        VAT_UI_startPost(&*ui1_);
        VIB_start(&vib_, nullptr);
    }

    static bool soon(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + SOON;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    static std::uint32_t lane_state(std::uint32_t lane)
    {
        return NVM_paramGetValue(static_cast<ParamId>(LANE_STATE_BASE + lane));
    }
    // "+n" for a tune requested, "-n" for one released, in order.
    std::vector<std::string> tunes() const
    {
        std::vector<std::string> out;
        for (const std::string& l : trace_.lines()) {
            unsigned t = 0;
            if (const auto at = l.find("Play_Tune "); at != std::string::npos && std::sscanf(l.c_str() + at, "Play_Tune %u", &t) == 1)
                out.push_back("+" + std::to_string(t));
            if (const auto at = l.find("Stop_Tune "); at != std::string::npos && std::sscanf(l.c_str() + at, "Stop_Tune %u", &t) == 1)
                out.push_back("-" + std::to_string(t));
        }
        return out;
    }
    // The notes sounded, each once, in the order they first sounded.
    static std::vector<Note> first_notes()
    {
        std::lock_guard lock(g_notes_lock);
        std::vector<Note> out;
        for (const Note& n : g_notes)
            if (n.code != 0 && std::find(out.begin(), out.end(), n) == out.end())
                out.push_back(n);
        return out;
    }

    TraceCapture trace_;
    Vat vat0_{VAT_ID_LEFT, &sib0_};
    Vat vat1_{VAT_ID_RIGHT, &sib1_};
    std::optional<VatUi> ui1_;  // built once the fryer's settings are in place
    RemoteControlAO remote_;
    KeyMonitor monitor_;
    std::thread note_timer_;
    std::atomic<bool> stop_notes_{false};
};

TEST_F(CookOnTheLine, AKeyPressCooksToDoneAndHoldWithItsTunes)
{
    const std::uint32_t lane = 0;
    const std::uint32_t key = LANE_START_KEYS[lane];

    VAT_enable(&vat1_, 1);
    ASSERT_TRUE(soon([&] { return trace_.contains("Vat off entry"); })) << "the vat manager is off";
    ASSERT_TRUE(soon([&] { return lane_state(lane) == LANE_OFF; })) << "the machine shows the vat off";
    KEY_pressPublish(KEY_VAT_RIGHT);  // the power key
    ASSERT_TRUE(soon([&] { return VAT_stateGet(&vat1_) == VAT_STATE_MELT; })) << "cold shortening melts first";
    ASSERT_TRUE(soon([&] { return lane_state(lane) == LANE_READY; })) << "the oil heats, the lane becomes ready";

    KEY_pressPublish(key);
    ASSERT_TRUE(soon([&] { return VAT_anyCookActive(&vat1_) == 1; }));
    ASSERT_TRUE(soon([&] { return lane_state(lane) == LANE_DONE; })) << "through the shake to the end";
    EXPECT_EQ(VAT_stateGet(&vat1_), VAT_STATE_COOKING_BUSY) << "a lane still cooks";

    ASSERT_TRUE(soon([] { return first_notes().size() >= 3; })) << "the done tune sounds";
    KEY_pressPublish(key);  // done acknowledged: the hold starts
    ASSERT_TRUE(soon([&] { return lane_state(lane) == LANE_HOLD; }));
    ASSERT_TRUE(soon([&] { return lane_state(lane) == LANE_HOLD_EXPIRED; }));
    ASSERT_TRUE(soon([] { return first_notes().size() >= 4; })) << "the hold-expired alarm sounds";
    KEY_pressPublish(key);  // the expired hold acknowledged
    ASSERT_TRUE(soon([&] { return lane_state(lane) == LANE_READY; })) << "ready for the next cook";
    EXPECT_EQ(VAT_anyCookActive(&vat1_), 0);

    EXPECT_EQ(tunes(), (std::vector<std::string>{"+5", "-5", "+4", "-4", "+6", "-6"}))
        << "shake, done and hold expired, each requested once and released";
    ASSERT_TRUE(soon([] {
        for (std::uint32_t t = 0; t < TUNE_COUNT; ++t)
            if (AUDIO_requestCount(t) != 0)
                return false;
        return true;
    })) << "the switch-on tune ends by itself and nothing else is left requested";
    EXPECT_EQ(ui1_->tunesHeld(), 0u);
    const std::vector<Note> sounded{{300, 150}, {800, 1000}, {800, 100}, {1000, 500}};
    const std::vector<Note> notes = first_notes();
    ASSERT_GE(notes.size(), sounded.size());
    EXPECT_EQ(std::vector<Note>(notes.begin(), notes.begin() + 4), sounded)
        << "the first notes of the switch-on, shake, done and hold-expired tunes";
    EXPECT_EQ(ERROR_activeMaskGet(ERROR_getAO(), ERROR_KIND_RIGHT), 0u) << "no vat error on the way";
}

}  // namespace
