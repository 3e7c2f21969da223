// What the heating-control board's reads turn into: status events, the
// blower-switch watch, the top-off debounce, restart detection and the lane
// inputs that tap the home screen.

#include "sib_fixture.h"

#include "gui/gui.h"
#include "gui/wm.h"
#include "platform/display.h"
#include "platform/platform_signals.h"
#include "platform/tasks.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

namespace {

// The zero pool number marks a static event, which the framework does not recycle, so the same
// object can be published again and again.
constexpr QEvt kSecond{TICK_1S_SIG, 0, 0};

// A status read publishes the temperature whether or not anything changed, so it is left out and
// the tests can compare just the events caused by a change.
std::vector<QSignal> sigs(const std::vector<Status>& got)
{
    std::vector<QSignal> out;
    for (const auto& s : got)
        if (s.sig != SIB_STATUS_TEMPERATURE)
            out.push_back(s.sig);
    return out;
}

// Adds two ways to drive the objects: a poll with chosen error and status words, and the
// one-second signal. They are independent, as second() does not advance the tick clock and so lets
// no poll run.
class SibStatusTest : public SibTest {
protected:
    // One poll of the vat's board with these words; the events it published.
    std::vector<QSignal> read_with(std::uint8_t vat, std::uint16_t error, std::uint16_t status)
    {
        board(vat).input[sib::IN_ERROR_WORD] = error;
        board(vat).input[sib::IN_STATUS_WORD] = status;
        // Cleared after the words are set and before the poll, so the list returned holds the
        // events of this poll alone. The board must already have been started.
        listener.got.clear();
        next_poll(vat);
        return sigs(listener.got);
    }
    void second(unsigned n = 1)
    {
        for (unsigned i = 0; i < n; ++i) {
            QF_publish_(&kSecond);
            // Each second is handled before the next is published, so the objects count them one
            // by one.
            fw.settle();
        }
    }
};

// Each bit goes through three polls, set, still set and cleared, which also returns the error word
// to 0 for the next case. Of the nine bits, the first high limit alone publishes an event when it
// clears.
TEST_F(SibStatusTest, ErrorBitsThatRisePublishTheirEventOnceWithTheVat)
{
    struct Case {
        std::uint16_t bit;
        QSignal sig;
    };
    const Case cases[] = {
        {sib::ERR_HOT_HI_3, SIB_STATUS_HOT_HI_3},         {sib::ERR_HOT_HI_2, SIB_STATUS_HOT_HI_2},
        {sib::ERR_HOT_HI_1, SIB_STATUS_HOT_HI_1},         {sib::ERR_IGNITION_LOCKOUT, SIB_STATUS_IGNITION_LOCKOUT},
        {sib::ERR_BLOWER_FAIL, SIB_STATUS_BLOWER_FAIL},   {sib::ERR_PROBE_FAIL, SIB_STATUS_PROBE_FAIL},
        {sib::ERR_NOT_HEATING, SIB_STATUS_NOT_HEATING},   {sib::ERR_BLOWER_CFG_FAIL, SIB_STATUS_BLOWER_CFG_FAIL},
        {sib::ERR_HEATING_FAIL, SIB_STATUS_HEATING_FAIL},
    };
    start_and_poll(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        EXPECT_EQ(read_with(1, c.bit, 0), std::vector<QSignal>{c.sig});
        EXPECT_EQ(listener.of(c.sig)[0].vat, 1U);
        EXPECT_TRUE(read_with(1, c.bit, 0).empty()) << "a bit that stays set is not reported again";
        const auto cleared = read_with(1, 0, 0);
        if (c.sig == SIB_STATUS_HOT_HI_1)
            EXPECT_EQ(cleared, std::vector<QSignal>{SIB_STATUS_HOT_HI_1_CLEARED});
        else
            EXPECT_TRUE(cleared.empty());
    }
    // Unused bits publish nothing; ignition lockout only on a gas fryer.
    EXPECT_TRUE(read_with(1, 1u << 3 | 1u << 8 | 0xF800, 0).empty());
    NVM_paramSetValue(ENERGY_TYPE, 1);
    EXPECT_TRUE(read_with(1, sib::ERR_IGNITION_LOCKOUT, 0).empty());
}

// Walks the error word through overlapping high limits. Events follow from comparing a read with
// the one before: going from bit one to both publishes the second alone, and dropping the second
// again publishes nothing.
TEST_F(SibStatusTest, HotHighOneThenTwoAndTheClearedEventOnlyWhenBitZeroClears)
{
    board(0).input[sib::IN_ERROR_WORD] = sib::ERR_HOT_HI_1;
    start_and_poll(0);
    EXPECT_EQ(sigs(listener.got), std::vector<QSignal>{SIB_STATUS_HOT_HI_1}) << "set before polling started";
    EXPECT_EQ(read_with(0, sib::ERR_HOT_HI_1 | sib::ERR_HOT_HI_2, 0), std::vector<QSignal>{SIB_STATUS_HOT_HI_2});
    EXPECT_TRUE(read_with(0, sib::ERR_HOT_HI_1, 0).empty());
    EXPECT_EQ(read_with(0, 0, 0), std::vector<QSignal>{SIB_STATUS_HOT_HI_1_CLEARED});
    EXPECT_TRUE(read_with(0, 0, 0).empty());
    // A configuration write makes the next read report every set bit afresh.
    read_with(0, sib::ERR_PROBE_FAIL, 0);
    SIB_configWrite(&sib0, nullptr);
    fw.settle();
    // 170 ticks end before the next status read, which is due 175 ticks after the write is
    // answered. The read that reports the bit again therefore falls inside read_with.
    tick(SIB_SETTLE_TICKS + 20);
    EXPECT_EQ(read_with(0, sib::ERR_PROBE_FAIL, 0), std::vector<QSignal>{SIB_STATUS_PROBE_FAIL});
}

// The vat writes the configuration as it leaves its state for the high limit;
// the board may clear the fault before the next read.
TEST_F(SibStatusTest, AHighLimitOneClearedBeforeTheReadAfterAConfigurationWriteIsReportedCleared)
{
    start_and_poll(0);
    EXPECT_EQ(read_with(0, sib::ERR_HOT_HI_1, 0), std::vector<QSignal>{SIB_STATUS_HOT_HI_1});
    SIB_configWrite(&sib0, nullptr);
    // The fault goes away before the write's frames are even sent, so no read ever sees the bit
    // again.
    board(0).input[sib::IN_ERROR_WORD] = 0;
    listener.got.clear();
    fw.settle();
    tick(SIB_SETTLE_TICKS + 20);
    next_poll(0);
    EXPECT_EQ(sigs(listener.got), std::vector<QSignal>{SIB_STATUS_HOT_HI_1_CLEARED});
    EXPECT_TRUE(read_with(0, 0, 0).empty()) << "reported once";
}

// Changes one part of the status word at a time, going back to 0 in between for the relay, the
// drain and the rate of rise. The relay and the drain publish both directions with the new state
// as value; the rate of rise publishes when it appears.
TEST_F(SibStatusTest, StatusWordChangesPublishRelayDrainRateOfRiseAndBoardState)
{
    start_and_poll(0);
    listener.got.clear();
    next_poll(0);
    EXPECT_TRUE(sigs(listener.got).empty()) << "nothing changed";

    EXPECT_EQ(read_with(0, 0, sib::ST_HEAT_RELAY), std::vector<QSignal>{SIB_STATUS_HEAT_RELAY});
    EXPECT_EQ(listener.of(SIB_STATUS_HEAT_RELAY)[0].value, 1U);
    EXPECT_EQ(services_state().indicator.back(), (std::pair<std::uint8_t, bool>{0, true}));
    EXPECT_EQ(SIB_heatRelayGet(&sib0), 1);
    EXPECT_EQ(read_with(0, 0, 0), std::vector<QSignal>{SIB_STATUS_HEAT_RELAY});
    EXPECT_EQ(listener.of(SIB_STATUS_HEAT_RELAY)[0].value, 0U);
    EXPECT_EQ(services_state().indicator.back(), (std::pair<std::uint8_t, bool>{0, false}));
    setDemoMode(1);
    read_with(0, 0, sib::ST_HEAT_RELAY);
    setDemoMode(0);
    EXPECT_EQ(listener.of(SIB_STATUS_HEAT_RELAY)[0].value, 0U) << "demo mode shows the relay off";
    // Brings the status word back to 0, so that the drain is the one change in the next read.
    read_with(0, 0, 0);

    EXPECT_EQ(read_with(0, 0, sib::ST_DRAIN_OPEN), std::vector<QSignal>{SIB_STATUS_DRAIN});
    EXPECT_EQ(listener.of(SIB_STATUS_DRAIN)[0].value, 1U);
    EXPECT_EQ(read_with(0, 0, 0), std::vector<QSignal>{SIB_STATUS_DRAIN});
    EXPECT_EQ(listener.of(SIB_STATUS_DRAIN)[0].value, 0U);

    EXPECT_EQ(read_with(0, 0, sib::ST_RATE_OF_RISE), std::vector<QSignal>{SIB_STATUS_RATE_OF_RISE});
    EXPECT_TRUE(read_with(0, 0, 0).empty()) << "only a rise";

    struct State {
        std::uint16_t bits;
        QSignal sig;
    };
    // When several bits are set, the unconfigured bit wins over bit 3 and bit 3 over bit 2. The
    // fourth entry publishes SIB_STATE_BIT3 a second time in a row, so the event follows a change
    // of the bits and not of the resulting state.
    const State states[] = {
        {sib::ST_UNCONFIGURED, SIB_STATE_UNCONFIGURED},
        {sib::ST_STATE_BIT2, SIB_STATE_BIT2},
        {sib::ST_STATE_BIT3, SIB_STATE_BIT3},
        {sib::ST_STATE_BIT2 | sib::ST_STATE_BIT3, SIB_STATE_BIT3},
        {sib::ST_STATE_BIT2 | sib::ST_UNCONFIGURED, SIB_STATE_UNCONFIGURED},
        {0, SIB_STATE_NONE},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.bits);
        EXPECT_EQ(read_with(0, 0, s.bits), std::vector<QSignal>{s.sig});
    }
}

// Counts reads, not ticks: 31 reads with the blower on and the switch open publish nothing, and
// the 32nd publishes the failure.
TEST_F(SibStatusTest, ABlowerRunningWithItsSwitchOpenIsReportedFromThe32ndRead)
{
    const std::uint16_t fault = sib::ST_BLOWER_ON;
    start_and_poll(1);
    for (int read = 1; read < SIB_BLOWER_COUNTDOWN; ++read)
        ASSERT_TRUE(read_with(1, 0, fault).empty()) << read;
    EXPECT_EQ(read_with(1, 0, fault), std::vector<QSignal>{SIB_STATUS_BLOWER_SWITCH_FAIL});
    // Once the count has run out, a further faulty read publishes the failure again.
    EXPECT_EQ(read_with(1, 0, fault), std::vector<QSignal>{SIB_STATUS_BLOWER_SWITCH_FAIL});
    // The switch closes: the count starts again.
    read_with(1, 0, fault | sib::ST_BLOWER_SWITCH);
    for (int read = 1; read < SIB_BLOWER_COUNTDOWN; ++read)
        ASSERT_TRUE(read_with(1, 0, fault).empty()) << read;
    EXPECT_EQ(read_with(1, 0, fault), std::vector<QSignal>{SIB_STATUS_BLOWER_SWITCH_FAIL});
    EXPECT_EQ(SIB_blowerSwitchGet(&sib1), 0);
}

// On a split fryer the two boards are judged together. Vat 1's blower is off, yet vat 1 fails too,
// because a blower is on somewhere and neither switch is closed.
TEST_F(SibStatusTest, OnASplitFryerAnyEnabledBlowerWithoutAnyClosedSwitchFailsBothVats)
{
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    start_and_poll(0);
    start_and_poll(1);
    board(0).input[sib::IN_STATUS_WORD] = sib::ST_BLOWER_ON;
    board(1).input[sib::IN_STATUS_WORD] = 0;
    // Allowing 45 ticks per poll, 40 polls take 1800 ticks, which leaves room for both boards to
    // pass their 32 reads.
    tick(40 * (SIB_POLL_TICKS + 20));
    const auto fails = listener.of(SIB_STATUS_BLOWER_SWITCH_FAIL);
    EXPECT_TRUE(std::any_of(fails.begin(), fails.end(), [](const Status& s) { return s.vat == 0; }));
    EXPECT_TRUE(std::any_of(fails.begin(), fails.end(), [](const Status& s) { return s.vat == 1; }));
    // The other board's switch closed: no fault.
    board(1).input[sib::IN_STATUS_WORD] = sib::ST_BLOWER_SWITCH;
    // Both boards are read once with the new words before the list is cleared, so a failure still
    // due from the old words is not counted below.
    next_poll(1);
    next_poll(0);
    listener.got.clear();
    tick(40 * (SIB_POLL_TICKS + 20));
    EXPECT_EQ(listener.count(SIB_STATUS_BLOWER_SWITCH_FAIL), 0);
}

// The poll brings in the fault value and the one-second signal times it, so a read is needed after
// each change of the register before the seconds are counted.
TEST_F(SibStatusTest, ATopOffProbeFaultIsPublishedAfterThirtySecondsAndItsClearingOnce)
{
    start_and_poll(0);
    board(0).input[sib::IN_TOP_OFF_FAULT] = 77;
    next_poll(0);
    second(30);
    board(0).input[sib::IN_TOP_OFF_FAULT] = 0;
    next_poll(0);
    // This would be the 31st second, but the fault has gone in the meantime, so the waiting time
    // is dropped and the next fault starts from zero.
    second();
    EXPECT_EQ(listener.count(SIB_STATUS_ATO_PROBE), 0) << "30 seconds are not enough";

    board(0).input[sib::IN_TOP_OFF_FAULT] = 77;
    next_poll(0);
    second(31);
    // The event carries the register's own value, 77, and not just a flag.
    EXPECT_EQ(listener.of(SIB_STATUS_ATO_PROBE), (std::vector<Status>{{28, 0, 77}}));
    second(10);
    EXPECT_EQ(listener.count(SIB_STATUS_ATO_PROBE), 1);
    // A reset publishes it again 30 seconds later.
    SIB_atoAlarmReset(&sib0);
    second(31);
    EXPECT_EQ(listener.count(SIB_STATUS_ATO_PROBE), 2);
    board(0).input[sib::IN_TOP_OFF_FAULT] = 0;
    next_poll(0);
    // The clearing is not delayed: one second is enough, against 31 for the fault.
    second();
    EXPECT_EQ(listener.of(SIB_STATUS_ATO_PROBE).back(), (Status{28, 0, 0}));

    // With ATO_TYPE 1 nothing is published.
    listener.got.clear();
    NVM_paramSetValue(ATO_TYPE, 1);
    board(0).input[sib::IN_TOP_OFF_FAULT] = 77;
    next_poll(0);
    second(40);
    EXPECT_EQ(listener.count(SIB_STATUS_ATO_PROBE), 0);
}

// Plays a restart by setting the configuration echo to 0. The object answers with a configuration
// write of its own, and the fake board sets the echo right again when coil 16 arrives.
TEST_F(SibStatusTest, ARestartedBoardIsConfiguredAgainAndAHeatingVatSwitchedOff)
{
    start_and_poll(0);
    TraceCapture trace;
    services_state().vat_state[0] = 3;
    board(0).input[sib::IN_CONFIG_ECHO] = 0;  // the board lost its configuration
    const int blocks = board(0).block_writes;
    next_poll(0);
    tick(60);
    EXPECT_TRUE(trace.contains("SIB board is restarted"));
    EXPECT_TRUE(trace.contains("sent config command left"));
    EXPECT_EQ(board(0).block_writes, blocks + 1);
    EXPECT_EQ(board(0).input[sib::IN_CONFIG_ECHO], ECHO) << "applied by the board";
    // State 3 counts as heating, so the vat is switched off through the services as well as
    // configured again.
    EXPECT_EQ(services_state().switched_off, std::vector<std::uint8_t>{0});
    EXPECT_EQ(requester.count(SIB_CONFIG_DONE_SIG), 0);

    // Off (0) or state 6: configured again, not switched off.
    for (std::uint8_t state : {0, 6}) {
        services_state().vat_state[0] = state;
        board(0).input[sib::IN_CONFIG_ECHO] = 0;
        // The echo is set back while the configuration before it may still be settling, so the
        // test waits that out before it looks for the next poll.
        tick(SIB_SETTLE_TICKS);
        next_poll(0);
        tick(SIB_SETTLE_TICKS + 40);
    }
    // One block for the restart in state 3 and one each for states 0 and 6 make three; the
    // switch-off list still holds the single entry from state 3.
    EXPECT_EQ(board(0).block_writes, blocks + 3);
    EXPECT_EQ(services_state().switched_off.size(), 1U);
}

TEST_F(SibStatusTest, WithLocaleOneAnEchoOf4100IsARestartOnEveryRead)
{
    NVM_paramSetValue(LOCALE_TYPE, 1);
    start_and_poll(0);  // the board echoes 4100
    tick(SIB_SETTLE_TICKS + 40);
    const int blocks = board(0).block_writes;
    EXPECT_GE(blocks, 1);
    EXPECT_EQ(board(0).holding[sib::REG_CONFIG_ECHOED], sib::ECHO_LOCALE_1);
    // This board keeps echoing 4100.
    for (int i = 0; i < 3; ++i) {
        // Applying the block copies the right echo into the input, so the wrong one has to be put
        // back before each read to play a board that keeps sending 4100.
        board(0).input[sib::IN_CONFIG_ECHO] = sib::ECHO_OTHER;
        next_poll(0);
        tick(SIB_SETTLE_TICKS + 40);
    }
    EXPECT_EQ(board(0).block_writes, blocks + 3);
}

// With vat_off set, a restart ends in a communication failure, but not at once: the first read
// with the wrong echo publishes none, and the failure comes after further reads even though the
// echo is right by then.
TEST_F(SibStatusTest, ARestartWhileTheVatIsOffFailsTheBoardFiveReadsLater)
{
    start_and_poll(1);
    services_state().vat_off[1] = 1;
    board(1).input[sib::IN_CONFIG_ECHO] = 0;
    next_poll(1);
    EXPECT_EQ(listener.count(SIB_STATUS_COMM_FAIL), 0);
    // The restart's configuration runs first; the board then echoes right.
    tick(4 * (SIB_POLL_TICKS + 20) + SIB_SETTLE_TICKS);
    EXPECT_EQ(listener.of(SIB_STATUS_COMM_FAIL), (std::vector<Status>{{26, 1, 0}}));
    EXPECT_EQ(SIB_commFailRightGet(&sib1), 1);
}

// The flag needs both a running vat and a temperature of at least 3000: 3000 with the vat off and
// 2999 with it running leave it at 0. Once set it outlasts a fall to 2000.
TEST_F(SibStatusTest, HotReachedIsSetAbove2999WhileTheVatRunsAndClearedOnRequest)
{
    board(1).input[sib::IN_TEMPERATURE] = 3000;
    start_and_poll(1);
    EXPECT_EQ(SIB_hotReachedGet(&sib1), 0) << "the vat is off";
    services_state().vat_state[1] = 3;
    board(1).input[sib::IN_TEMPERATURE] = 2999;
    next_poll(1);
    EXPECT_EQ(SIB_hotReachedGet(&sib1), 0);
    board(1).input[sib::IN_TEMPERATURE] = 3000;
    next_poll(1);
    EXPECT_EQ(SIB_hotReachedGet(&sib1), 1);
    board(1).input[sib::IN_TEMPERATURE] = 2000;
    next_poll(1);
    EXPECT_EQ(SIB_hotReachedGet(&sib1), 1) << "kept until cleared";
    SIB_hotReachedClear(&sib1);
    EXPECT_EQ(SIB_hotReachedGet(&sib1), 0);
}

// Both directions are published, with the input's new level as the value.
TEST_F(SibStatusTest, InputTwelvePublishesItsNewState)
{
    start_and_poll(0);
    board(0).inputs = 1u << sib::INPUT_12;
    next_poll(0);
    EXPECT_EQ(listener.of(SIB_STATUS_INPUT_12), (std::vector<Status>{{31, 0, 1}}));
    board(0).inputs = 0;
    next_poll(0);
    EXPECT_EQ(listener.of(SIB_STATUS_INPUT_12).back(), (Status{31, 0, 0}));
}

// Puts a real window on a display kept in a temporary file and lets vat 1's board report the lane
// buttons. A tap is seen as the pointer states the object puts into the GUI's queue. The button
// inputs are low when pressed, so a set bit means released.
class SibLaneTapTest : public SibStatusTest {
protected:
    void SetUp() override
    {
        // The frame buffer file has to exist at full size, two bytes per pixel, before GUI_Init
        // opens the display.
        root_.write_bytes("/dev/fb0",
                          std::vector<std::uint8_t>(DISPLAY_PANEL_XSIZE * DISPLAY_PANEL_YSIZE * 2));
        ASSERT_EQ(GUI_Init(), 0);
        drain();
        lane_ = WM_CreateWindow(100, 200, 180, 90, WM_CF_SHOW, nullptr, 0);
        services_state().home_shown = 1;
        services_state().lane_button = lane_;
        // Set before the board is started, so the first read finds both buttons released and no
        // press is seen in it.
        board(1).inputs = 1u << sib::INPUT_LANE_0 | 1u << sib::INPUT_LANE_6;  // both released
        start_and_poll(1);
    }
    void TearDown() override
    {
        // The window goes while the display is still open.
        WM_DeleteWindow(lane_);
        display_close();
    }
    static void drain()
    {
        while (GUI_PID_GetQueuedState(nullptr) != 0) {
        }
    }
    static std::vector<std::tuple<int, int, int>> pointer()
    {
        std::vector<std::tuple<int, int, int>> out;
        GUI_PID_STATE s;
        while (GUI_PID_GetQueuedState(&s) != 0)
            out.emplace_back(s.x, s.y, s.Pressed);
        return out;
    }
    // Takes the levels of all inputs, not a button: a lane bit missing from the word is a pressed
    // button, so press(0) presses both.
    void press(std::uint32_t inputs)
    {
        board(1).inputs = inputs;
        next_poll(1);
    }

    TempRoot root_;
    WM_HWIN lane_ = 0;
};

TEST_F(SibLaneTapTest, ALaneButtonPressTapsTheLaneNearItsLowerRightCorner)
{
    EXPECT_TRUE(pointer().empty()) << "released buttons tap nothing";
    press(1u << sib::INPUT_LANE_6);  // input 17 pressed (reads 0)
    // The window is 180 by 90 at (100, 200), so its last column and row are 179 and 89 further on.
    // Twenty pixels inside that corner gives (259, 269), pressed first and then released.
    const std::vector<std::tuple<int, int, int>> tap{{100 + 179 - 20, 200 + 89 - 20, 0x20},
                                                     {100 + 179 - 20, 200 + 89 - 20, 0}};
    EXPECT_EQ(pointer(), tap);
    // The timer service returns -1 here, so the object goes on to ask for the button. The ids
    // asked for are 2182 for lane 0 and 2188 for lane 6, that is 2182 plus the lane.
    EXPECT_EQ(services_state().timer_asked, std::vector<int>{2182}) << "the timer first, then the button";
    EXPECT_EQ(services_state().tap_waits, 1);
    press(1u << sib::INPUT_LANE_0 | 1u << sib::INPUT_LANE_6);
    EXPECT_TRUE(pointer().empty()) << "a release taps nothing";
    press(1u << sib::INPUT_LANE_0);  // input 18 pressed: lane 6
    // The tap is at the same place because the button service returns the one test window for
    // whichever lane is asked.
    EXPECT_EQ(pointer(), tap);
    EXPECT_EQ(services_state().timer_asked.back(), 2188);
}

// Goes through the conditions that suppress a tap one at a time. Both buttons are released between
// the steps, since a tap comes from the change to pressed and a button still held would prove
// nothing.
TEST_F(SibLaneTapTest, NoTapOffTheHomeScreenOnASplitFryerOrForLane6OfLayout4)
{
    services_state().home_shown = 0;
    press(0);
    EXPECT_TRUE(pointer().empty());
    press(1u << sib::INPUT_LANE_0 | 1u << sib::INPUT_LANE_6);
    services_state().home_shown = 1;

    NVM_paramSetValue(LANE_ASSIGNMENT, 4);
    // Leaves just lane 6 pressed, the lane that layout 4 does not tap.
    press(1u << sib::INPUT_LANE_0);
    EXPECT_TRUE(pointer().empty());
    press(1u << sib::INPUT_LANE_0 | 1u << sib::INPUT_LANE_6);
    NVM_paramSetValue(LANE_ASSIGNMENT, 2);
    press(0);
    EXPECT_TRUE(pointer().empty());
    NVM_paramSetValue(LANE_ASSIGNMENT, 0);
    // The release is read while layout 0 is already back, so the split fryer is the one thing left
    // to stop the next press.
    press(1u << sib::INPUT_LANE_0 | 1u << sib::INPUT_LANE_6);

    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    press(0);
    EXPECT_TRUE(pointer().empty());
    // No lane widget at all: nothing is tapped.
    NVM_paramSetValue(VAT_LIB_SIZE, 0);
    press(1u << sib::INPUT_LANE_0 | 1u << sib::INPUT_LANE_6);
    // With the timer service at -1 as well, neither lookup finds a window.
    services_state().lane_button = -1;
    press(0);
    EXPECT_TRUE(pointer().empty());
}

}  // namespace
