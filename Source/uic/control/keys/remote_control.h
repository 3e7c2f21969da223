#pragma once
// The remote-control object decides whose keys the key monitor sees. In
// local mode the key presses and releases the screens publish become key
// downs and ups; in remote mode the keys of a remote source do, the screens'
// keys are dropped, and 15 s without a remote-on from the source end remote
// mode. Leaving remote mode releases the remote keys still down. No object
// of this system is a remote source yet: without one the object stays local.

#include "control/keys/key_events.h"
#include "qf/qf.h"

#include <atomic>
#include <cstdint>

inline constexpr QTimeEvtCtr REMOTE_SILENCE_TICKS = 1500;

class RemoteControlAO : public QActive {
public:
    // Registers itself as the object (RemoteControlAO_getAO) while it lives.
    RemoteControlAO();
    ~RemoteControlAO();

    bool remote() const { return remote_.load() != 0; }
    // Bit n while remote key n is down.
    std::uint64_t held() const { return held_.load(); }

private:
    QState initial(QEvt const* e);
    QState RemoteControlAO_Local(QEvt const* e);
    QState RemoteControlAO_Remote(QEvt const* e);

    // The key of a remote key event, or KEY_COUNT (reported) for one above 47.
    std::uint32_t remoteKey(QEvt const* e) const;

    QTimeEvt silence_{this, REMOTE_TIMEOUT_SIG};
    std::atomic<std::uint64_t> held_{0};  // written in the object's thread
    std::atomic<std::uint8_t> remote_{0};
};

// Constructs the program's object (a second call is reported).
void RemoteControlAO_init();
// The object; reported when none is constructed.
RemoteControlAO* RemoteControlAO_getAO();
