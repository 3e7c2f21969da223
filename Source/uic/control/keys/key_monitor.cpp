/*
 * Turns a key down followed by a key up into one event with the key's own signal. KeyMonitor
 * subscribes to both and hands each event to the machine of its key. On entering KEY_pressed the
 * machine publishes a release, which the remote-control object in local mode translates into the
 * key up that completes the pair. The KEY_MON_ functions work on the monitor held in g_monitor, so
 * KEY_MON_init must come before KEY_MON_getAO.
 */
#include "control/keys/key_monitor.h"

#include "qf/qf_instance.h"

namespace {

constexpr int LOC_INIT_TWICE = 10;
constexpr int LOC_NOT_BUILT = 11;
constexpr int LOC_BAD_KEY = 12;
constexpr int LOC_BAD_MODE = 13;
constexpr int LOC_NO_MONITOR = 14;

// The key signal of every key machine, by key number.
constexpr std::array<QSignal, KEY_MACHINES> kKeySignals{
    VAT_KEY_RIGHT_SIG,     // 0
    KEY_SPARE_55_SIG,      // 1
    KEY_SPARE_73_SIG,      // 2
    KEY_SPARE_73_SIG,      // 3
    KEY_SPARE_73_SIG,      // 4
    KEY_SPARE_73_SIG,      // 5
    LANE_KEY_LEFT_SIG,     // 6
    KEY_SPARE_53_SIG,      // 7
    LANE_KEY_LEFT_SIG,     // 8
    LANE_KEY_LEFT_SIG,     // 9
    LANE_KEY_RIGHT_SIG,    // 10
    LANE_KEY_RIGHT_SIG,    // 11
    KEY_SPARE_73_SIG,      // 12
    VAT_KEY_LEFT_SIG,      // 13
    LANE_KEY_LEFT_SIG,     // 14
    LANE_KEY_LEFT_SIG,     // 15
    LANE_KEY_RIGHT_SIG,    // 16
    LANE_KEY_RIGHT_SIG,    // 17
    KEY_SPARE_63_SIG,      // 18
    KEY_SPARE_73_SIG,      // 19
    KEY_SPARE_73_SIG,      // 20
    LANE_KEY_LEFT_SIG,     // 21
    LANE_KEY_RIGHT_SIG,    // 22
    LANE_KEY_RIGHT_SIG,    // 23
    KEY_SPARE_65_SIG,      // 24
    KEY_SPARE_57_SIG,      // 25
    KEY_SPARE_73_SIG,      // 26
    KEY_SPARE_73_SIG,      // 27
    KEY_SPARE_73_SIG,      // 28
    KEY_SPARE_73_SIG,      // 29
    ENERGY_SAVER_REQ_SIG,  // 30
    LANE_KEY_RIGHT_SIG,    // 31
    LANE_KEY_RIGHT_SIG,    // 32
    LANE_KEY_RIGHT_SIG,    // 33
    LANE_KEY_RIGHT_SIG,    // 34
    LANE_KEY_RIGHT_SIG,    // 35
    LANE_KEY_RIGHT_SIG,    // 36
    LANE_KEY_RIGHT_SIG,    // 37
    LANE_KEY_RIGHT_SIG,    // 38
    LANE_KEY_RIGHT_SIG,    // 39
    LANE_KEY_RIGHT_SIG,    // 40
    LANE_KEY_RIGHT_SIG,    // 41
    LANE_KEY_RIGHT_SIG,    // 42
    LANE_KEY_RIGHT_SIG,    // 43
    LANE_KEY_RIGHT_SIG,    // 44
    LANE_KEY_RIGHT_SIG,    // 45
    LANE_KEY_RIGHT_SIG,    // 46
};

qf::Published<KeyMonitor> g_monitor;

// Reporting does not end the call, so the callers return on false before they use me.
bool monitor_check(const KeyMonitor* me, const char* where)
{
    if (me == nullptr)
        qf::assert_report(where, LOC_NO_MONITOR);
    return me != nullptr;
}

}  // namespace

// Key 47 is a valid key number but has no machine, so it gets 0, like any larger number.
QSignal KEY_signalOf(std::uint32_t key) { return key < kKeySignals.size() ? kKeySignals[key] : 0; }

// ---- key machine ------------------------------------------------------------------------

void KeyMachine::setup(std::uint32_t key, QSignal signal)
{
    key_ = key;
    signal_ = signal;
    soundMode_.store(1);
    init();
}

QState KeyMachine::initial(QEvt const*) { return tran(&KeyMachine::KEY_key); }

// Parent of KEY_released and KEY_pressed, so a key down is taken in either. A second key down
// while pressed leaves and re-enters KEY_pressed, which publishes a release once more. A key up
// while released finds no case here and is dropped, so no key signal goes out without a down
// before it.
QState KeyMachine::KEY_key(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_INIT:
        return tran(&KeyMachine::KEY_released);
    case KEY_DOWN_SIG:
        return tran(&KeyMachine::KEY_pressed);
    }
    return super(&KeyMachine::top);
}

QState KeyMachine::KEY_released(QEvt const* e)
{
    (void)e;
    return super(&KeyMachine::KEY_key);
}

QState KeyMachine::KEY_pressed(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        pressed_.store(1);
        // A screen button sends no release of its own, so without this call its machine would wait
        // in KEY_pressed for a key up.
        KEY_releasePublish();
        return handled();
    case QSIG_EXIT:
        pressed_.store(0);
        return handled();
    case KEY_UP_SIG:
        if (static_cast<const KeyEvent*>(e)->key != key_)
            return unhandled();
        // Many keys share a signal, for example 8 and 9 both use LANE_KEY_LEFT_SIG, so subscribers
        // need the key number in the event to tell them apart.
        QF_publish_(qf::new_event<KeyEvent>(signal_, key_));
        return tran(&KeyMachine::KEY_released);
    }
    return super(&KeyMachine::KEY_key);
}

// ---- monitor --------------------------------------------------------------------------------

KeyMonitor::KeyMonitor() : QActive(&KeyMonitor::initial)
{
    // The machines get their keys and enter KEY_released before publish() makes the monitor
    // reachable, so find() does not hand out a monitor with machines still to be set up.
    for (std::uint32_t k = 0; k < machines_.size(); ++k)
        machines_[k].setup(k, kKeySignals[k]);
    g_monitor.publish(this);
}

KeyMonitor::~KeyMonitor() { g_monitor.withdraw(this); }

KeyMonitor* KeyMonitor::find() { return g_monitor.find(); }

QState KeyMonitor::initial(QEvt const*)
{
    subscribe(KEY_DOWN_SIG);
    subscribe(KEY_UP_SIG);
    return tran(&KeyMonitor::KEY_MON_monitoring);
}

QState KeyMonitor::KEY_MON_monitoring(QEvt const* e)
{
    switch (e->sig) {
    case KEY_DOWN_SIG:
    case KEY_UP_SIG: {
        const std::uint32_t key = static_cast<const KeyEvent*>(e)->key;
        // Key 47 passes the publisher's range check but lies past the last machine, so it is
        // dropped here without a report.
        if (key < machines_.size())
            machines_[key].dispatch(e);
        return handled();
    }
    }
    return super(&KeyMonitor::top);
}

// ---- functions ------------------------------------------------------------------------------

void KEY_MON_init()
{
    g_monitor.init("KEY_MON_init", LOC_INIT_TWICE);
}

KeyMonitor* KEY_MON_getAO()
{
    return g_monitor.get("KEY_MON_getAO", LOC_NOT_BUILT);
}

void KEY_MON_soundModeSet(KeyMonitor* me, std::uint32_t key, std::uint32_t mode)
{
    if (!monitor_check(me, "KEY_MON_soundModeSet"))
        return;
    if (key >= KEY_MACHINES) {
        qf::assert_report_id("KEY_MON_soundModeSet", LOC_BAD_KEY, static_cast<int>(key));
        return;
    }
    if (mode > KEY_SOUND_MODE_MAX)
        qf::assert_report_id("KEY_MON_soundModeSet", LOC_BAD_MODE, static_cast<int>(mode));
    me->machine(key).soundModeSet(mode);
}

void KEY_MON_soundModeSetAll(KeyMonitor* me, std::uint32_t mode)
{
    if (!monitor_check(me, "KEY_MON_soundModeSetAll"))
        return;
    // Checked before the loop, so a mode out of range gives one report and not 47.
    if (mode > KEY_SOUND_MODE_MAX)
        qf::assert_report_id("KEY_MON_soundModeSetAll", LOC_BAD_MODE, static_cast<int>(mode));
    for (std::uint32_t k = 0; k < KEY_MACHINES; ++k)
        me->machine(k).soundModeSet(mode);
}
