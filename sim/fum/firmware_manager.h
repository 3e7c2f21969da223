#pragma once
// The simulated firmware-manager service: owns the manager's bus name and
// object on a (private) bus, takes forcePackageUpdate and answers each with
// the signals of a script, which a test writes: backup started, progress,
// update started, installed true or false, or argument lists of any shape.
// A test may also send a signal at any moment. The manager installs
// nothing; what it was asked for is recorded.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

struct DBusConnection;

namespace simfum {

inline constexpr const char* kManagerName = "org.norvale.firmwaremanager";
inline constexpr const char* kManagerPath = "/instance";
inline constexpr const char* kManagerInterface = "org.norvale.firmwaremanager.FirmwareInterface";

using SignalArg = std::variant<bool, std::string, std::int32_t>;
struct ManagerSignal {
    std::string member;  // packageUpdateState, newPackageInstalled, ...
    std::vector<SignalArg> args;
};

// An install as the manager reports it: backup started, backup at 40 %,
// update started, then installed with the status given.
std::vector<ManagerSignal> install_script(bool installed);

class SimulatedFirmwareManager {
public:
    explicit SimulatedFirmwareManager(std::string bus_address);
    ~SimulatedFirmwareManager();
    SimulatedFirmwareManager(const SimulatedFirmwareManager&) = delete;
    SimulatedFirmwareManager& operator=(const SimulatedFirmwareManager&) = delete;

    // Connects, takes the name (false when another owns it) and serves.
    bool start();
    void stop();

    // The signals sent after each forcePackageUpdate, in order.
    void set_script(std::vector<ManagerSignal> script);
    // Sends one signal now from the manager's object.
    bool emit(const ManagerSignal& signal);

    // The paths forcePackageUpdate was called with, in order.
    std::vector<std::string> requests() const;
    // Waits until that many requests came; false after the time-out.
    bool wait_requests(std::size_t count, int timeout_ms) const;
    // The manager's unique connection name.
    std::string unique_name() const;

private:
    void serve();
    bool send_signal(const ManagerSignal& signal);

    std::string address_;
    DBusConnection* connection_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<ManagerSignal> script_;
    std::vector<std::string> requests_;
};

// Sends a signal on the manager's interface and object from a connection of
// its own (not the manager's): a forgery the controller must ignore. With a
// destination (a connection's unique name) it goes to that connection
// alone, whatever it listens for.
bool send_forged_signal(const std::string& bus_address, const ManagerSignal& signal,
                        const std::string& destination = {});

}  // namespace simfum
