/*
 * Chooses the source of the KEY_DOWN_SIG and KEY_UP_SIG events with a two-state machine. The local
 * state translates the publisher's presses and releases; the remote state translates remote key
 * events and records the keys still down in held_. REMOTE_ON_SIG and REMOTE_OFF_SIG switch between
 * the two. The down and up events come from constant tables, so translating a key takes nothing
 * from the pool.
 */
#include "control/keys/remote_control.h"

#include "platform/serial.h"
#include "qf/qf_instance.h"

namespace {

constexpr int LOC_INIT_TWICE = 10;
constexpr int LOC_NOT_BUILT = 11;
constexpr int LOC_BAD_KEY = 12;

// Shared read-only with every subscriber.
constexpr std::array<KeyEvent, KEY_COUNT> kKeyDown = KEY_staticEvents(KEY_DOWN_SIG);
constexpr std::array<KeyEvent, KEY_COUNT> kKeyUp = KEY_staticEvents(KEY_UP_SIG);
constexpr QEvt kRemoteOff{REMOTE_OFF_SIG, 0, 0};

// The shift is done in 64 bits because key numbers reach 47, past the width of a 32-bit integer.
constexpr std::uint64_t bit(std::uint32_t key) { return std::uint64_t{1} << key; }

qf::Published<RemoteControlAO> g_object;

}  // namespace

RemoteControlAO::RemoteControlAO() : QActive(&RemoteControlAO::initial) { g_object.publish(this); }

RemoteControlAO::~RemoteControlAO() { g_object.withdraw(this); }

std::uint32_t RemoteControlAO::remoteKey(QEvt const* e) const
{
    const std::uint32_t key = static_cast<const KeyEvent*>(e)->key;
    if (key < KEY_COUNT)
        return key;
    qf::assert_report_id("RemoteControlAO_Remote", LOC_BAD_KEY, static_cast<int>(key));
    return KEY_COUNT;
}

QState RemoteControlAO::initial(QEvt const*)
{
    subscribe(REMOTE_ON_SIG);
    subscribe(REMOTE_OFF_SIG);
    subscribe(KEY_PRESS_SIG);
    subscribe(KEY_RELEASE_SIG);
    subscribe(REMOTE_KEY_PRESS_SIG);
    subscribe(REMOTE_KEY_RELEASE_SIG);
    held_.store(0);
    UART_RegisterClient(UART_PORT_CONSOLE, this);
    return tran(&RemoteControlAO::RemoteControlAO_Local);
}

QState RemoteControlAO::RemoteControlAO_Local(QEvt const* e)
{
    switch (e->sig) {
    case KEY_PRESS_SIG:
    case KEY_RELEASE_SIG: {
        const std::uint32_t key = static_cast<const KeyEvent*>(e)->key;
        // A key past the tables is dropped silently here, while the remote state reports it
        // through remoteKey().
        if (key < KEY_COUNT)
            QF_publish_(e->sig == KEY_PRESS_SIG ? &kKeyDown[key] : &kKeyUp[key]);
        return handled();
    }
    case REMOTE_ON_SIG:
        return tran(&RemoteControlAO::RemoteControlAO_Remote);
    case UART_RX_SIG:
        return handled();
    }
    return super(&RemoteControlAO::top);
}

QState RemoteControlAO::RemoteControlAO_Remote(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        remote_.store(1);
        silence_.armX(REMOTE_SILENCE_TICKS);
        return handled();
    case QSIG_EXIT: {
        silence_.disarm();
        // exchange() reads and clears the set in one step. With held at 0x201, bits 0 and 9 are
        // set, so keys 0 and 9 get a key up; without it their key machines would stay pressed.
        // remote_ drops to 0 only after these events are published.
        const std::uint64_t held = held_.exchange(0);
        for (std::uint32_t k = 0; k < KEY_COUNT; ++k)
            if ((held & bit(k)) != 0)
                QF_publish_(&kKeyUp[k]);
        remote_.store(0);
        return handled();
    }
    case REMOTE_ON_SIG:
        silence_.armX(REMOTE_SILENCE_TICKS);
        return handled();
    case REMOTE_OFF_SIG:
        return tran(&RemoteControlAO::RemoteControlAO_Local);
    case REMOTE_KEY_PRESS_SIG: {
        const std::uint32_t key = remoteKey(e);
        if (key < KEY_COUNT) {
            QF_publish_(&kKeyDown[key]);
            held_.fetch_or(bit(key));
        }
        return handled();
    }
    case REMOTE_KEY_RELEASE_SIG: {
        const std::uint32_t key = remoteKey(e);
        if (key < KEY_COUNT) {
            QF_publish_(&kKeyUp[key]);
            held_.fetch_and(~bit(key));
        }
        return handled();
    }
    case REMOTE_TIMEOUT_SIG:
        // The timeout does not change the state itself. It publishes REMOTE_OFF_SIG, to which this
        // object also subscribes, so remote mode ends when that event comes back, and other
        // subscribers learn of it too.
        QF_publish_(&kRemoteOff);
        return handled();
    case UART_RX_SIG:
        return handled();
    }
    return super(&RemoteControlAO::top);
}

void RemoteControlAO_init()
{
    g_object.init("RemoteControlAO_init", LOC_INIT_TWICE);
}

RemoteControlAO* RemoteControlAO_getAO()
{
    return g_object.get("RemoteControlAO_getAO", LOC_NOT_BUILT);
}
