#pragma once
// A private D-Bus bus: a dbus-daemon of its own, listening on a socket in a
// test's or a simulated board's root, that anyone on this machine may use
// and on which any name may be owned. It stands in for the board's system
// bus; the controller reaches it through DBUS_SYSTEM_BUS_ADDRESS or through
// the root's "/var/run/dbus/system_bus_socket".
//
// The daemon is a child process that dies with the thread that started it.

#include <string>
#include <sys/types.h>

namespace simfum {

class PrivateBus {
public:
    // A bus on this socket (its folder is made on start).
    explicit PrivateBus(std::string socket_path);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the daemon and waits until it listens; false when it could not.
    bool start();
    // Ends the daemon (the bus is lost for every client). Safe twice.
    void stop();
    bool running() const { return pid_ > 0; }

    // The bus address ("unix:path=...", escaped).
    const std::string& address() const { return address_; }
    const std::string& socket_path() const { return socket_; }

private:
    std::string socket_;
    std::string address_;
    pid_t pid_ = -1;
};

// The address of a socket path, escaped as D-Bus addresses are.
std::string unix_address(const std::string& socket_path);

}  // namespace simfum
