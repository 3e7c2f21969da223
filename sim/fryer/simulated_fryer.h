#pragma once
// The simulated fryer: an install root per panel board, the CAN bus hub they
// share, each board's serial ports with its heating-control boards and valve
// board on the RS-485 line, the gateway on the bus and its end of the bridge
// queues for board 0 (whose root also holds the gateway's install tree with
// stand-ins for its two scripts), each board's system bus (a private
// dbus-daemon) with the simulated firmware manager on it, and the controller
// processes. Used by the fryer_sim command, the system tests and the
// measuring tool.
//
// Layout of the fryer's folder:
//   <root>/tmp/canbus/can0        the bus hub's socket
//   <root>/board<N>/              board N's install root (UIC_ROOT)
//   <root>/board<N>/var/run/dbus/system_bus_socket   board N's system bus
//
// The fryer's filter board is a simulated peer on the bus
// (filterboard/filter_board.h), started with the bus unless left out; so are
// its IO board (ioboard/io_board.h) and its oil-quality sensor
// (oqs/oqs_sensor.h).
//
// A controller runs with UIC_ROOT, UIC_CANBUS, UIC_MQ_PREFIX (unique per
// fryer), UIC_COMMANDS=host (file tools run in its root, anything else is
// recorded in <board root>/tmp/uic-commands.log), DBUS_SYSTEM_BUS_ADDRESS
// (its board's bus) and, when asked, UIC_SCREEN_TEXTS=1; the rest of the
// environment is passed on. Controllers, bus daemons and the managers are
// ended when the process that started them dies.
//
// A controller that asks for a reboot (a reboot command in its commands log)
// is ended and started again in the same root, as the board restarts.

#include "canbus/can_hub.h"
#include "filterboard/filter_board.h"
#include "fum/firmware_manager.h"
#include "fum/private_bus.h"
#include "gateway/gateway_queues.h"
#include "gateway/simulated_gateway.h"
#include "ioboard/io_board.h"
#include "modbus/serial_ports.h"
#include "oqs/oqs_sensor.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace simfryer {

struct FryerOptions {
    // The controller program.
    std::string controller;
    // The fryer's folder; empty: a new temporary one (kept after the run).
    std::string root;
    // The panel boards' numbers, each a controller process.
    std::vector<std::uint8_t> boards{0};
    // The fryer's seconds per real second (at least 1): the controllers run
    // their time that many times faster (UIC_TIME_SCALE), and so do the
    // filter board's sequences and status and the oil-quality sensor's
    // announcements. Line and answer times stay real.
    int controller_time_scale = 1;
    // Model seconds per real second of the oil and valve models; they run at
    // least as fast as the controllers' time (controller_time_scale).
    double time_scale = 1.0;
    // Controllers write the texts on their screen (UIC_SCREEN_TEXTS=1) and
    // take screen requests (UIC_SCREEN_REQUESTS=1).
    bool screen_texts = false;
    // Controllers write their trace to <board root>/trace.txt.
    bool trace = false;
    // The simulated filter board joins the bus with the other peers.
    bool filter_board = true;
    // The simulated IO board joins the bus with the other peers; without
    // it the filter board plays its side as it does on a fryer without one
    // (FilterBoardOptions::io_board).
    bool io_board = true;
    // The simulated oil-quality sensor joins the bus with the other peers.
    bool oqs_sensor = true;
    // The IoT agent installed on board 0 ("generic", "vask"; empty: none):
    // its folder decides the rows of the connectivity screen.
    std::string iot_agent;
};

class SimulatedFryer {
public:
    explicit SimulatedFryer(FryerOptions options);
    ~SimulatedFryer();
    SimulatedFryer(const SimulatedFryer&) = delete;
    SimulatedFryer& operator=(const SimulatedFryer&) = delete;

    // Builds the folders and the device stand-ins a board needs, keeping
    // whatever exists already (a test may change or remove a file between
    // prepare and start). False when the folder cannot be made.
    bool prepare();
    // prepare() unless done, then the hub, the serial ports, the gateway end and every
    // controller. False when any of them could not be started.
    bool start();
    // The two halves of start(): everything but the controllers (a test may
    // join the bus in between), then the controllers.
    bool start_peers();
    bool start_controllers();
    // Ends the controllers (SIGTERM; SIGKILL after the grace time), then the
    // peers and the hub. Safe to call more than once.
    void stop();

    // One controller: start (again), signal, wait for its end.
    bool start_controller(std::uint8_t board);
    bool signal_controller(std::uint8_t board, int sig);
    // The controller's exit status (0..255, 128 + signal when killed), or -1
    // when it did not end within timeout_ms.
    int wait_controller(std::uint8_t board, int timeout_ms);
    pid_t controller_pid(std::uint8_t board) const;
    bool controller_running(std::uint8_t board);
    // How often the fryer restarted a board's controller because it asked
    // for a reboot.
    int reboots(std::uint8_t board) const;
    // The fryer's power switch, off and on again: the board's controller is
    // cut off where it stands (SIGKILL), its heating-control and valve
    // boards lose their configuration, and the controller starts again in
    // the same root. What the screens ask for after an upgrade ("RESTART THE
    // SYSTEM"). False when the controller could not be started again.
    bool power_cycle(std::uint8_t board);

    const std::string& root() const { return root_; }
    std::string board_root(std::uint8_t board) const;
    std::string bus_path() const;
    const std::string& mq_prefix() const { return mq_prefix_; }
    simbus::SerialPorts& serial_ports(std::uint8_t board) { return *ports_.at(board); }
    const FryerOptions& options() const { return options_; }
    // The fryer's clock of day (seconds since the epoch) as its controllers
    // read it: the host's clock at this fryer's making, advancing
    // controller_time_scale seconds a real second since.
    std::time_t clock_now() const;
    // The simulated filter board; nullptr when left out or before the peers
    // start.
    simfib::FilterBoard* filter_board() { return filter_board_.get(); }
    // The simulated IO board; nullptr when left out or before the peers
    // start.
    simiob::IoBoard* io_board() { return io_board_.get(); }
    // The simulated oil-quality sensor; nullptr when left out or before the
    // peers start.
    simoqs::OqsSensor* oqs_sensor() { return oqs_sensor_.get(); }
    // Frames the gateway end took from board 0.
    std::uint64_t gateway_frames() const { return gateway_frames_.load(); }
    // The gateway on the bus, started with the peers.
    simgateway::SimulatedGateway& gateway() { return *bus_gateway_; }
    // A board's system bus and its firmware manager, started with the peers
    // (the manager answers an install with a successful one's signals).
    simfum::PrivateBus& system_bus(std::uint8_t board) { return *buses_.at(board); }
    simfum::SimulatedFirmwareManager& firmware_manager(std::uint8_t board) { return *managers_.at(board); }

    // The texts on a board's screen as its controller last reported them
    // ("" before the first report).
    std::string screen_texts(std::uint8_t board) const;

    // How long stop() waits for a controller after SIGTERM.
    static constexpr int STOP_GRACE_MS = 30000;
    // How long a controller that asked for a reboot has to end after SIGTERM.
    static constexpr int REBOOT_GRACE_MS = 5000;

private:
    bool prepare_board(std::uint8_t board);
    std::vector<std::string> controller_environment(std::uint8_t board) const;
    void gateway_loop();
    // Restarts the controllers that asked for a reboot since the last look.
    void reboot_loop();
    bool reboot_asked(std::uint8_t board);

    FryerOptions options_;
    // One instant on the host's clock and the monotonic one: the origin of
    // the fryer's clock (UIC_TIME_ORIGIN).
    std::int64_t origin_wall_ns_ = 0;
    std::int64_t origin_mono_ns_ = 0;
    std::string root_;
    bool prepared_ = false;
    std::string mq_prefix_;
    std::unique_ptr<CanHub> hub_;
    std::unique_ptr<simfib::FilterBoard> filter_board_;
    std::unique_ptr<simiob::IoBoard> io_board_;
    std::unique_ptr<simoqs::OqsSensor> oqs_sensor_;
    std::map<std::uint8_t, std::unique_ptr<simbus::SerialPorts>> ports_;
    // Guards pids_ and the reboot bookkeeping: the reboot thread ends and
    // starts controllers beside the caller's thread.
    mutable std::recursive_mutex pids_lock_;
    std::map<std::uint8_t, pid_t> pids_;
    std::map<std::uint8_t, std::uintmax_t> commands_read_;
    std::map<std::uint8_t, int> reboots_;
    std::thread reboot_thread_;
    std::atomic<bool> reboot_stop_{false};
    std::unique_ptr<GatewayQueueEnd> gateway_;
    std::unique_ptr<simgateway::SimulatedGateway> bus_gateway_;
    std::map<std::uint8_t, std::unique_ptr<simfum::PrivateBus>> buses_;
    std::map<std::uint8_t, std::unique_ptr<simfum::SimulatedFirmwareManager>> managers_;
    std::thread gateway_thread_;
    std::atomic<bool> gateway_stop_{false};
    std::atomic<std::uint64_t> gateway_frames_{0};
};

// The program path of board N's root inside a fryer folder.
std::string board_folder(const std::string& fryer_root, std::uint8_t board);

// Copies a folder (such as the stick maker writes) into a board's root as its
// mounted USB stick ("/media/usbstorage/stick/", with the stick marker);
// false when it cannot be copied.
bool insert_stick(const std::string& board_root, const std::string& folder);

// Parses "0,1" into board numbers 0..5; false on anything else.
bool parse_boards(const std::string& text, std::vector<std::uint8_t>& boards);

}  // namespace simfryer
