// The key path: the publisher, the remote-control object in local and
// remote mode, and the key monitor's machines, from a screen's press to the
// key signal the per-vat UI machines take.

#include "key_signal_recorder.h"

#include "control/keys/key_events.h"
#include "control/keys/key_monitor.h"
#include "control/keys/remote_control.h"
#include "platform/serial.h"
#include "qf/qf_test.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Seen = KeySignalRecorder::Seen;

constexpr QEvt kRemoteOn{REMOTE_ON_SIG, 0, 0};
constexpr QEvt kRemoteOff{REMOTE_OFF_SIG, 0, 0};

// Joins the real remote control and key monitor with two recorders: signals takes the final key
// signals and path the steps between them. Each test empties both through take(), so an
// expectation covers only what came since the last call.
class KeyPath : public ::testing::Test {
protected:
    KeyPath()
    {
        // Runs before the objects start and before a key is pressed, so a test begins with fresh
        // key records.
        KEY_eventsInit();
        fw.start(remote, 1, 24);
        fw.start(monitor, 12, 24);
        fw.start(signals, 30, 64);
        fw.start(path, 31, 64);
        fw.settle();
    }
    ~KeyPath() override { UART_InitClient(UART_PORT_CONSOLE); }

    // Stands in for the remote source: sig chooses press or release. It settles at once, so calls
    // made one after another are handled in that order.
    void remoteKey(QSignal sig, std::uint32_t key)
    {
        QF_publish_(qf::new_event<KeyEvent>(sig, key));
        fw.settle();
    }

    TraceCapture trace;
    qf_test::Deterministic fw;
    RemoteControlAO remote;
    KeyMonitor monitor;
    // What the per-vat UI machines would take, and what passes on the way.
    KeySignalRecorder signals{VAT_KEY_RIGHT_SIG, VAT_KEY_LEFT_SIG, ENERGY_SAVER_REQ_SIG, LANE_KEY_LEFT_SIG,
                        LANE_KEY_RIGHT_SIG, KEY_SPARE_53_SIG, KEY_SPARE_55_SIG, KEY_SPARE_57_SIG,
                        KEY_SPARE_63_SIG, KEY_SPARE_65_SIG, KEY_SPARE_73_SIG};
    KeySignalRecorder path{KEY_PRESS_SIG, KEY_RELEASE_SIG, KEY_DOWN_SIG, KEY_UP_SIG, REMOTE_OFF_SIG};
};

// The remote control turns the screen's press into a key down, and the key monitor answers with a
// release. That passes through the remote control again as a key up, and only then does the key's
// machine send its signal.
TEST_F(KeyPath, OneTapOnALaneButtonIsOneLaneKeyAfterTwoPassesThroughTheRemoteControl)
{
    KEY_pressPublish(LANE_START_KEYS[0]);
    fw.settle();
    EXPECT_EQ(signals.take(), (std::vector<Seen>{{LANE_KEY_LEFT_SIG, 9}}));
    EXPECT_EQ(path.take(), (std::vector<Seen>{{KEY_PRESS_SIG, 9}, {KEY_DOWN_SIG, 9}, {KEY_RELEASE_SIG, 9}, {KEY_UP_SIG, 9}}));
    EXPECT_EQ(KEY_stateGet(9), 1u) << "released by the key monitor";
    EXPECT_FALSE(monitor.machine(9).pressed());
}

TEST_F(KeyPath, EveryKeyTheScreensPressYieldsItsSignal)
{
    struct Case {
        std::uint32_t key;
        QSignal sig;
    };
    std::vector<Case> cases{{KEY_VAT_RIGHT, VAT_KEY_RIGHT_SIG}, {KEY_VAT_LEFT, VAT_KEY_LEFT_SIG}};
    for (std::uint32_t lane = 0; lane < KEY_LANES; ++lane) {
        // The first two lanes belong to the left vat and the others to the right. Start and cancel
        // of a lane share one signal, so the receiver tells them apart by key number.
        const QSignal sig = lane < 2 ? LANE_KEY_LEFT_SIG : LANE_KEY_RIGHT_SIG;
        cases.push_back({LANE_START_KEYS[lane], sig});
        cases.push_back({LANE_CANCEL_KEYS[lane], sig});
    }
    for (const Case& c : cases) {
        KEY_pressPublish(c.key);
        fw.settle();
        EXPECT_EQ(signals.take(), (std::vector<Seen>{{c.sig, c.key}})) << "key " << c.key;
    }
}

TEST_F(KeyPath, KeysWithoutAProducerStillMapToTheirSignals)
{
    // The mapping follows no simple range: 17 is a right lane key while the higher 21 is a left
    // one. A change to one key therefore needs its own entry here.
    const std::vector<std::pair<std::uint32_t, QSignal>> cases{
        {1, KEY_SPARE_55_SIG}, {7, KEY_SPARE_53_SIG}, {18, KEY_SPARE_63_SIG}, {24, KEY_SPARE_65_SIG},
        {25, KEY_SPARE_57_SIG}, {2, KEY_SPARE_73_SIG}, {29, KEY_SPARE_73_SIG}, {30, ENERGY_SAVER_REQ_SIG},
        {14, LANE_KEY_LEFT_SIG}, {21, LANE_KEY_LEFT_SIG}, {17, LANE_KEY_RIGHT_SIG}, {22, LANE_KEY_RIGHT_SIG},
    };
    for (const auto& [key, sig] : cases) {
        KEY_pressPublish(key);
        fw.settle();
        EXPECT_EQ(signals.take(), (std::vector<Seen>{{sig, key}})) << "key " << key;
    }
}

TEST_F(KeyPath, KeyFortySevenHasARecordButNoMachineAndKeysAboveAreReported)
{
    KEY_pressPublish(47);
    fw.settle();
    EXPECT_TRUE(signals.take().empty());
    // Key 47 gets as far as the key down. A release comes from a key's machine, and machines exist
    // for keys 0 to 46 only, so none follows.
    EXPECT_EQ(path.take(), (std::vector<Seen>{{KEY_PRESS_SIG, 47}, {KEY_DOWN_SIG, 47}}));

    KEY_pressPublish(48);
    KEY_pressPublish(1000);
    fw.settle();
    EXPECT_TRUE(path.take().empty());
    EXPECT_TRUE(signals.take().empty());
    // One report for each of 48 and 1000. The check comes before anything is published or stored,
    // which is why the current key stays 47.
    EXPECT_EQ(trace.count("QP ASSERT !: KEY_pressPublish"), 2);
    EXPECT_EQ(KEY_currentKey(), 47u) << "the current key is left alone";
}

TEST_F(KeyPath, AKeyDownForAKeyAlreadyDownPublishesTheReleaseAgain)
{
    // The remote source holds key 5 down: its machine stays pressed.
    QF_publish_(&kRemoteOn);
    fw.settle();
    KEY_pressPublish(5);  // the current key; the press itself is dropped in remote mode
    fw.settle();
    remoteKey(REMOTE_KEY_PRESS_SIG, 5);
    EXPECT_TRUE(monitor.machine(5).pressed());
    // Drops the events of the first press, so the next expectation shows only what the repeated
    // one does.
    path.take();
    remoteKey(REMOTE_KEY_PRESS_SIG, 5);
    EXPECT_EQ(path.take(), (std::vector<Seen>{{KEY_DOWN_SIG, 5}, {KEY_RELEASE_SIG, 5}}))
        << "the pressed state is entered again; the screen's release is dropped in remote mode";
    // The signal belongs to the key up, so a second key down sends nothing; one signal follows
    // when the remote source releases the key.
    EXPECT_TRUE(signals.take().empty());
    remoteKey(REMOTE_KEY_RELEASE_SIG, 5);
    EXPECT_EQ(signals.take(), (std::vector<Seen>{{KEY_SPARE_73_SIG, 5}}));
}

TEST_F(KeyPath, AKeyUpForAKeyThatIsNotDownChangesNothing)
{
    QF_publish_(&kRemoteOn);
    fw.settle();
    remoteKey(REMOTE_KEY_PRESS_SIG, 9);
    // The remote control publishes a key up even for a key it does not hold, so it is the idle
    // machine of key 15 that has to ignore it.
    remoteKey(REMOTE_KEY_RELEASE_SIG, 15);  // another key
    EXPECT_TRUE(monitor.machine(9).pressed());
    EXPECT_FALSE(monitor.machine(15).pressed());
    EXPECT_TRUE(signals.take().empty());
    remoteKey(REMOTE_KEY_RELEASE_SIG, 9);
    EXPECT_EQ(signals.take(), (std::vector<Seen>{{LANE_KEY_LEFT_SIG, 9}}));
}

TEST_F(KeyPath, RemoteModeDropsTheScreensKeysAndEndsAfterFifteenSilentSeconds)
{
    QF_publish_(&kRemoteOn);
    fw.settle();
    ASSERT_TRUE(remote.remote());
    path.take();
    KEY_pressPublish(9);
    fw.settle();
    EXPECT_EQ(path.take(), (std::vector<Seen>{{KEY_PRESS_SIG, 9}})) << "no key down in remote mode";
    EXPECT_TRUE(signals.take().empty());

    // A remote-on every 10 s keeps it remote.
    for (int i = 0; i < 3; ++i) {
        // 1000 ticks are 10 s. Three rounds make 30 s, twice the limit, so remote mode survives
        // only because each remote-on restarts the count.
        fw.tick(1000);
        QF_publish_(&kRemoteOn);
        fw.settle();
    }
    EXPECT_TRUE(remote.remote());
    EXPECT_TRUE(path.take().empty());
    // Counted from the last remote-on: 1499 ticks are just short of 15 s, and one more ends remote
    // mode.
    fw.tick(1499);
    EXPECT_TRUE(remote.remote());
    fw.tick(1);
    EXPECT_FALSE(remote.remote());
    EXPECT_EQ(path.take(), (std::vector<Seen>{{REMOTE_OFF_SIG, 0}})) << "everyone hears the end of remote mode";

    KEY_pressPublish(9);
    fw.settle();
    EXPECT_EQ(signals.take(), (std::vector<Seen>{{LANE_KEY_LEFT_SIG, 9}})) << "local again";
}

TEST_F(KeyPath, LeavingRemoteModeReleasesTheRemoteKeysStillDownInKeyOrder)
{
    QF_publish_(&kRemoteOn);
    fw.settle();
    remoteKey(REMOTE_KEY_PRESS_SIG, 40);
    remoteKey(REMOTE_KEY_PRESS_SIG, 3);
    remoteKey(REMOTE_KEY_PRESS_SIG, 47);
    remoteKey(REMOTE_KEY_RELEASE_SIG, 47);
    remoteKey(REMOTE_KEY_RELEASE_SIG, 11);  // not held: published all the same
    // One bit per held key. Key 40 needs the 64-bit constant, as shifting a 32-bit one that far is
    // undefined.
    EXPECT_EQ(remote.held(), (std::uint64_t{1} << 3) | (std::uint64_t{1} << 40));
    path.take();
    signals.take();

    QF_publish_(&kRemoteOff);
    fw.settle();
    EXPECT_FALSE(remote.remote());
    EXPECT_EQ(remote.held(), 0u);
    // The key ups go in ascending key number, 3 before 40, although 40 was pressed first. Keys 47
    // and 11 are missing because neither is held any more.
    const std::vector<Seen> ups{{REMOTE_OFF_SIG, 0}, {KEY_UP_SIG, 3}, {KEY_UP_SIG, 40}};
    EXPECT_EQ(path.take(), ups);
    EXPECT_EQ(signals.take(), (std::vector<Seen>{{KEY_SPARE_73_SIG, 3}, {LANE_KEY_RIGHT_SIG, 40}}));
}

TEST_F(KeyPath, RemoteKeysAboveFortySevenAreReportedAndIgnored)
{
    QF_publish_(&kRemoteOn);
    fw.settle();
    path.take();
    remoteKey(REMOTE_KEY_PRESS_SIG, 48);
    remoteKey(REMOTE_KEY_RELEASE_SIG, 200);
    EXPECT_TRUE(path.take().empty());
    EXPECT_EQ(remote.held(), 0u);
    // Press and release are each checked, giving one report apiece. 48 is the first number
    // refused, since key 47 can still be held.
    EXPECT_EQ(trace.count("QP ASSERT !: RemoteControlAO_Remote"), 2);
}

TEST_F(KeyPath, SoundModesAreStoredForTheKeysOwners)
{
    for (std::uint32_t k = 0; k < KEY_MACHINES; ++k)
        ASSERT_EQ(monitor.machine(k).soundMode(), 1u);
    KEY_MON_soundModeSet(&monitor, 30, 2);
    EXPECT_EQ(monitor.machine(30).soundMode(), 2u);
    KEY_MON_soundModeSet(&monitor, 47, 0);
    EXPECT_TRUE(trace.contains("QP ASSERT !: KEY_MON_soundModeSet"));
    // A mode outside the range is reported but still stored, whereas key 47 above has no machine
    // to store it in.
    KEY_MON_soundModeSet(&monitor, 4, 3);
    EXPECT_EQ(monitor.machine(4).soundMode(), 3u) << "reported and stored";
    // Counted before the call with mode 7, because this text is also the start of the
    // KEY_MON_soundModeSetAll report.
    EXPECT_EQ(trace.count("QP ASSERT !: KEY_MON_soundModeSet"), 2);
    KEY_MON_soundModeSetAll(&monitor, 0);
    for (std::uint32_t k = 0; k < KEY_MACHINES; ++k)
        EXPECT_EQ(monitor.machine(k).soundMode(), 0u);
    KEY_MON_soundModeSetAll(&monitor, 7);
    EXPECT_TRUE(trace.contains("QP ASSERT !: KEY_MON_soundModeSetAll"));
    EXPECT_EQ(monitor.machine(46).soundMode(), 7u);

    KEY_pressPublish(30);
    fw.settle();
    EXPECT_EQ(signals.take(), (std::vector<Seen>{{ENERGY_SAVER_REQ_SIG, 30}})) << "the mode changes nothing here";
}

// Uses no fixture, so neither object exists: the getters report and return null, and the setter
// reports a null monitor and does nothing with it.
TEST(KeyMonitorAccess, GettersReportMissingObjects)
{
    TraceCapture trace;
    EXPECT_EQ(KEY_MON_getAO(), nullptr);
    EXPECT_EQ(RemoteControlAO_getAO(), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: KEY_MON_getAO"));
    EXPECT_TRUE(trace.contains("QP ASSERT !: RemoteControlAO_getAO"));
    KEY_MON_soundModeSet(nullptr, 0, 1);
    EXPECT_TRUE(trace.contains("QP ASSERT !: KEY_MON_soundModeSet"));
}

}  // namespace
