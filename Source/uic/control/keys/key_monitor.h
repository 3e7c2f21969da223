#pragma once
// The key monitor: 47 key machines, one per key 0..46, each pairing its key's
// down with the key up that follows and publishing the key's own signal
// (with the key number) when the key comes up. A key down makes the machine
// publish the key's release at once, so that a screen button, which sends
// only a press, yields one key signal per press. The machines run in the
// monitor's thread; their sound mode is stored for the keys' owners and
// changes nothing here.

#include "control/keys/key_events.h"
#include "qf/qf.h"

#include <array>
#include <atomic>
#include <cstdint>

inline constexpr std::uint32_t KEY_MACHINES = 47;
inline constexpr std::uint32_t KEY_SOUND_MODE_MAX = 2;

// The signal each key's machine publishes when the key comes up.
QSignal KEY_signalOf(std::uint32_t key);

class KeyMachine : public QHsm {
public:
    KeyMachine() : QHsm(&KeyMachine::initial) {}
    // Gives the machine its key and signal, sound mode 1, and starts it released.
    void setup(std::uint32_t key, QSignal signal);

    std::uint32_t key() const { return key_; }
    QSignal signal() const { return signal_; }
    bool pressed() const { return pressed_.load() != 0; }
    std::uint32_t soundMode() const { return soundMode_.load(); }
    void soundModeSet(std::uint32_t mode) { soundMode_.store(mode); }

private:
    QState initial(QEvt const* e);
    QState KEY_key(QEvt const* e);
    QState KEY_released(QEvt const* e);
    QState KEY_pressed(QEvt const* e);

    std::uint32_t key_ = 0;
    QSignal signal_ = 0;
    std::atomic<std::uint32_t> soundMode_{1};
    std::atomic<std::uint8_t> pressed_{0};  // read by tests from other threads
};

class KeyMonitor : public QActive {
public:
    // Registers itself as the monitor (KEY_MON_getAO) while it lives.
    KeyMonitor();
    ~KeyMonitor();
    static KeyMonitor* find();

    KeyMachine& machine(std::uint32_t key) { return machines_[key]; }
    const KeyMachine& machine(std::uint32_t key) const { return machines_[key]; }

private:
    QState initial(QEvt const* e);
    QState KEY_MON_monitoring(QEvt const* e);

    std::array<KeyMachine, KEY_MACHINES> machines_;
};

// Constructs the program's monitor (a second call is reported).
void KEY_MON_init();
// The monitor; reported when none is constructed.
KeyMonitor* KEY_MON_getAO();
// A key above 46 is reported and nothing stored; a mode above 2 is reported
// and stored all the same.
void KEY_MON_soundModeSet(KeyMonitor* me, std::uint32_t key, std::uint32_t mode);
// Every key's mode; a mode above 2 is reported and stored.
void KEY_MON_soundModeSetAll(KeyMonitor* me, std::uint32_t mode);
