/*
 * Runs a whole fryer on one machine: a folder tree per board, the simulated peers as objects in
 * this process, and each board's controller as a child process. Preparing the tree comes first,
 * then the peers, then the controllers that talk to them; stopping goes the other way round. A
 * watcher thread restarts a controller whose commands log asks for a reboot. It shares the table
 * of child pids with the callers under one lock, which must be recursive because the methods
 * holding it call each other.
 */
#include "fryer/simulated_fryer.h"

#include "gateway/gateway_scripts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace simfryer {

namespace {

constexpr std::uintmax_t kFrameBytes = 1024 * 600 * 2;
constexpr int kPollMs = 20;
// The gateway thread looks at its stop flag between receives, so this wait also bounds how long
// stopping takes to join it.
constexpr int kGatewayWaitMs = 200;
// How often the commands logs are looked at for a reboot.
constexpr int kRebootLookMs = 100;
constexpr std::uint8_t kMaxBoard = 5;
// This machine's zone files, and where the controller looks for them under
// its root.
constexpr const char* kHostZoneInfo = "/usr/share/zoneinfo";

// Leaves an existing file as it is, so a root used again keeps the settings changed in it.
void write_if_missing(const fs::path& path, const std::string& content)
{
    if (fs::exists(path))
        return;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A name no other fryer on this machine uses at the same time.
std::string unique_prefix()
{
    // The pid separates processes and the counter separates fryers within one: in process 4711 the
    // first gets fs4711x0_, the second fs4711x1_.
    static std::atomic<unsigned> counter{0};
    return "fs" + std::to_string(::getpid()) + "x" + std::to_string(counter.fetch_add(1)) + "_";
}

// The gateway's table of zones when the root has none: this machine's zone
// table (a small one when it has none) and the UTC line the gateway adds.
void install_zone_table(const fs::path& root)
{
    const fs::path table = root / "opt/tobrix/can_app/config/vendaltisZone.tab";
    if (fs::exists(table))
        return;
    std::error_code ec;
    fs::create_directories(table.parent_path(), ec);
    fs::copy_file(fs::path(kHostZoneInfo) / "zone1970.tab", table, ec);
    // Opened after the copy, because copy_file refuses a target that exists. Append mode keeps the
    // copied table, or creates the file when the copy failed; ec then still holds the copy's
    // result and selects the small table.
    std::ofstream out(table, std::ios::app);
    if (ec)
        out << "# code\tcoordinates\tTZ\nDE\t+5230+01322\tEurope/Berlin\n"
               "US\t+404251-0740023\tAmerica/New_York\nAU\t-3352+15113\tAustralia/Sydney\n";
    out << "ZZ\t+0000+00000\tUTC\n";
}

// The zone the board's gateway configuration names, taken from this
// machine's zone files, and the gateway's table of zones when the root has
// none: the controller reads them under its root, as on a fryer.
void install_time_zone(const fs::path& root)
{
    // Done before the zone is looked at, so the table is there even when the configuration names
    // no zone.
    install_zone_table(root);
    std::ifstream conf(root / "opt/tobrix/can_app/config/fryer.conf");
    std::string line;
    std::string zone;
    constexpr std::string_view key = "TIMEZONE=";
    while (std::getline(conf, line))
        if (line.starts_with(key))
            zone = line.substr(key.size());
    // The zone becomes part of a path under the root. A leading slash would make the path join
    // discard the root, and a ".." could climb out of it, so both leave the board without a copied
    // zone.
    if (zone.empty() || zone.find("..") != std::string::npos || zone.front() == '/')
        return;
    const fs::path host_zones = kHostZoneInfo;
    // relative_path drops the leading slash so that the join stays under the root: Europe/Berlin
    // lands in usr/share/zoneinfo/Europe/Berlin there. A failed copy is ignored and does not keep
    // the controller from starting.
    const fs::path to = root / fs::path(kHostZoneInfo).relative_path() / zone;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(host_zones / zone, to, fs::copy_options::overwrite_existing, ec);
}

// A recorded command line that restarts the board.
bool is_reboot(const std::string& line)
{
    // Words that are not there stay empty and match nothing. "shutdown -r now" and "shutdown now
    // -r" count as a restart, "shutdown -h now" does not. The command must be the bare name,
    // without a path.
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second >> third;
    return first == "reboot" || (first == "systemctl" && second == "reboot") ||
           (first == "shutdown" && (second == "-r" || third == "-r"));
}

}  // namespace

std::string board_folder(const std::string& fryer_root, std::uint8_t board)
{
    return fryer_root + "/board" + std::to_string(board);
}

bool insert_stick(const std::string& board_root, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path stick = fs::path(board_root) / "media/usbstorage/stick";
    fs::create_directories(stick, ec);
    if (ec) return false;
    fs::copy(folder, stick, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    // Written after the copy, so a copy that fails on a new stick leaves no marker behind.
    std::ofstream marker(stick / ".usb-stick");
    return static_cast<bool>(marker);
}

// Takes single digits from 0 to kMaxBoard separated by commas, keeping their order: "0,2,5" gives
// 0, 2, 5. "6", "1,1", "1,,2" and an empty text are refused, and boards is then left unchanged.
bool parse_boards(const std::string& text, std::vector<std::uint8_t>& boards)
{
    std::vector<std::uint8_t> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.size() != 1 || item[0] < '0' || item[0] > '0' + kMaxBoard)
            return false;
        const auto n = static_cast<std::uint8_t>(item[0] - '0');
        for (std::uint8_t b : out)
            if (b == n)
                return false;
        out.push_back(n);
    }
    if (out.empty())
        return false;
    boards = out;
    return true;
}

namespace {

std::int64_t clock_ns(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

// Wall and monotonic time are read once here and handed to every accelerated controller, so one
// restarted later continues on the same clock instead of beginning a new one.
SimulatedFryer::SimulatedFryer(FryerOptions options)
    : options_(std::move(options)),
      origin_wall_ns_(clock_ns(CLOCK_REALTIME)),
      origin_mono_ns_(clock_ns(CLOCK_MONOTONIC)),
      mq_prefix_(unique_prefix())
{
}

// The time as the controllers see it: the wall time at construction plus the monotonic time since
// then, multiplied by the scale. At scale 10, six real seconds later it is 60 seconds on. A scale
// below 1 counts as 1, and a later change of the host's wall clock has no effect.
std::time_t SimulatedFryer::clock_now() const
{
    const std::int64_t scale = std::max(1, options_.controller_time_scale);
    return static_cast<std::time_t>((origin_wall_ns_ + (clock_ns(CLOCK_MONOTONIC) - origin_mono_ns_) * scale) /
                                    1000000000LL);
}

// Harmless after an explicit stop, which leaves nothing joinable and the peers' pointers and maps
// empty.
SimulatedFryer::~SimulatedFryer() { stop(); }

std::string SimulatedFryer::board_root(std::uint8_t board) const { return board_folder(root_, board); }

std::string SimulatedFryer::bus_path() const { return root_ + "/tmp/canbus/can0"; }

bool SimulatedFryer::prepare()
{
    // The root is chosen once and kept for later calls. Without one in the options a fresh
    // temporary folder is made; mkdtemp writes the final name into the template itself. The tree
    // is not removed on stopping.
    if (root_.empty()) {
        root_ = options_.root;
        if (root_.empty()) {
            std::string tmpl = (fs::temp_directory_path() / "fryer-sim-XXXXXX").string();
            if (::mkdtemp(tmpl.data()) == nullptr)
                return false;
            root_ = tmpl;
        }
    }
    std::error_code ec;
    fs::create_directories(root_ + "/tmp/canbus", ec);
    if (ec)
        return false;
    for (std::uint8_t board : options_.boards)
        if (!prepare_board(board))
            return false;
    // Set only when every board's tree is complete, so that start_peers prepares again after a
    // failure.
    prepared_ = true;
    return true;
}

bool SimulatedFryer::prepare_board(std::uint8_t board)
{
    const fs::path r = board_root(board);
    std::error_code ec;
    for (const char* dir : {"opt/KT2600/bin", "opt/tobrix/can_app/config", "tmp/wdt", "media/usbstorage", "dev/input",
                            "sys/class/backlight/backlight", "sys/class/graphics/fb0"})
        fs::create_directories(r / dir, ec);
    if (ec)
        return false;
    write_if_missing(r / "opt/KT2600/vat_id.cfg", "vat_id = " + std::to_string(board) + "\n");
    // Sound goes to ALSA's null device; the clock runs at the host's time.
    write_if_missing(r / "opt/KT2600/asound.conf", "pcm.default { type null }\n");
    write_if_missing(r / "dev/rtc0", "offset=0\n");
    write_if_missing(r / "sys/class/backlight/backlight/bl_power", "0\n");
    write_if_missing(r / "sys/class/backlight/backlight/brightness", "7\n");
    write_if_missing(r / "sys/class/graphics/fb0/blank", "0\n");
    const fs::path touch = r / "dev/input/event0";
    // A FIFO takes the place of the touch device, so another process can write events into it;
    // whatever already exists at that path is kept.
    if (!fs::exists(touch) && ::mkfifo(touch.c_str(), 0666) != 0)
        return false;
    const fs::path frame = r / "dev/fb0";
    // A frame file of another size is made anew. resize_file needs an existing file, hence the
    // truncating open first; it then extends the file with zeros to 1,228,800 bytes.
    if (!fs::exists(frame) || fs::file_size(frame) != kFrameBytes) {
        std::ofstream(frame, std::ios::binary | std::ios::trunc);
        fs::resize_file(frame, kFrameBytes, ec);
        if (ec)
            return false;
    }
    // Board 0 serves the gateway: its network is configured and the
    // gateway's file-exchange folder exists, so the bridge queues are used.
    if (board == 0) {
        write_if_missing(r / "opt/tobrix/can_app/config/fryer.conf", "NETWORK_MODE=ETHERNET\n");
        // The agent's name is used as part of a single folder name, so one with a slash or ".."
        // gets no folder.
        if (!options_.iot_agent.empty() && options_.iot_agent.find('/') == std::string::npos &&
            options_.iot_agent.find("..") == std::string::npos)
            fs::create_directories(r / ("opt/tobrix/iotagent_" + options_.iot_agent), ec);
        if (!simgateway::prepare_gateway_tree(r.string()))
            return false;
    }
    return true;
}

// The peers come first, so that the bus, the queues and the D-Bus sockets exist when a controller
// looks for them; if they fail, no controller is started.
bool SimulatedFryer::start() { return start_peers() && start_controllers(); }

// Ends at the first failure without undoing anything: if board 1 of 0, 1, 2 fails, board 0 runs on
// until stop.
bool SimulatedFryer::start_controllers()
{
    for (std::uint8_t board : options_.boards)
        if (!start_controller(board))
            return false;
    return true;
}

// Each peer is created only where its pointer or map entry is empty, so a second call leaves the
// existing ones alone, and a call after stop builds them again.
bool SimulatedFryer::start_peers()
{
    if (!prepared_ && !prepare())
        return false;
    // The hub goes first because the other bus members connect to its path.
    if (!hub_) {
        hub_ = std::make_unique<CanHub>(bus_path());
        if (!hub_->start())
            return false;
    }
    if (!bus_gateway_) {
        bus_gateway_ = std::make_unique<simgateway::SimulatedGateway>();
        if (!bus_gateway_->start(bus_path()))
            return false;
        // One bit per panel board: boards 0 and 2 give 1 + 4 = 5. A board number beyond the
        // gateway's nodes adds no bit.
        std::uint8_t panels = 0;
        for (const std::uint8_t b : options_.boards)
            panels = static_cast<std::uint8_t>(panels | (b < simgateway::NODES ? 1u << b : 0u));
        bus_gateway_->relay_products(panels);
    }
    if (options_.filter_board && !filter_board_) {
        simfib::FilterBoardOptions fib;
        fib.time_scale = options_.controller_time_scale;
        fib.io_board = options_.io_board;
        filter_board_ = std::make_unique<simfib::FilterBoard>(bus_path(), fib);
        if (!filter_board_->start())
            return false;
    }
    // After the gateway, which hears the IO board's version as it starts.
    if (options_.io_board && !io_board_) {
        io_board_ = std::make_unique<simiob::IoBoard>();
        if (!io_board_->start(bus_path()))
            return false;
    }
    if (options_.oqs_sensor && !oqs_sensor_) {
        simoqs::OqsSensorOptions oqs;
        // A shorter period keeps the sensor in step with accelerated controllers: at scale 10 it
        // is a tenth. The lower bound of 1 prevents a division by zero.
        oqs.period /= std::max(1, options_.controller_time_scale);
        oqs_sensor_ = std::make_unique<simoqs::OqsSensor>(oqs);
        if (!oqs_sensor_->start(bus_path()))
            return false;
    }
    simbus::OilModel model;
    // The oil runs at least as fast as the controllers' clock: 4 with a controller scale of 10
    // gives 10, while 20 stays 20. The valves take the same scale.
    model.time_scale = std::max(options_.time_scale, static_cast<double>(options_.controller_time_scale));
    simbus::ValveModel valves;
    valves.time_scale = model.time_scale;
    for (std::uint8_t board : options_.boards)
        if (ports_.find(board) == ports_.end())
            ports_[board] = std::make_unique<simbus::SerialPorts>(board_root(board), model, valves);
    for (std::uint8_t board : options_.boards) {
        if (buses_.find(board) != buses_.end())
            continue;
        // Every board has a bus of its own under its root. The manager needs its address, so the
        // bus is started before it. Both enter the maps only once both run, so a failed pair is
        // tried anew at the next call.
        auto bus = std::make_unique<simfum::PrivateBus>(board_root(board) + "/var/run/dbus/system_bus_socket");
        if (!bus->start())
            return false;
        auto manager = std::make_unique<simfum::SimulatedFirmwareManager>(bus->address());
        if (!manager->start())
            return false;
        manager->set_script(simfum::install_script(true));
        buses_[board] = std::move(bus);
        managers_[board] = std::move(manager);
    }
    if (!gateway_ && std::find(options_.boards.begin(), options_.boards.end(), 0) != options_.boards.end()) {
        // The queue names follow this process's setting, as the controller's do.
        ::setenv("UIC_MQ_PREFIX", mq_prefix_.c_str(), 1);
        gateway_ = std::make_unique<GatewayQueueEnd>();
        if (!gateway_->open())
            return false;
        // Cleared before the thread starts, since an earlier stop leaves it set and the loop would
        // end at once.
        gateway_stop_.store(false);
        gateway_thread_ = std::thread([this] { gateway_loop(); });
    }
    return true;
}

void SimulatedFryer::gateway_loop()
{
    // The gateway takes what the controller sends and answers nothing yet.
    while (!gateway_stop_.load()) {
        LocalQueueMsg msg;
        if (gateway_->receive(msg, kGatewayWaitMs))
            gateway_frames_.fetch_add(1);
    }
}

std::vector<std::string> SimulatedFryer::controller_environment(std::uint8_t board) const
{
    std::vector<std::string> env;
    // The names include the equals sign so that the prefix test matches whole names. Inherited
    // values are dropped even where nothing replaces them: a trace path from the caller's shell
    // must not reach a board started without tracing.
    const std::vector<std::string> ours{"UIC_ROOT=",         "UIC_CANBUS=",          "UIC_MQ_PREFIX=",
                                        "UIC_COMMANDS=",     "UIC_SCREEN_TEXTS=",    "UIC_SCREEN_REQUESTS=",
                                        "UIC_TRACE=",        "DBUS_SYSTEM_BUS_ADDRESS=", "UIC_TIME_SCALE=",
                                        "UIC_TIME_ORIGIN="};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& key : ours)
            replaced = replaced || entry.rfind(key, 0) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.push_back("UIC_ROOT=" + board_root(board));
    env.push_back("UIC_CANBUS=" + bus_path());
    env.push_back("UIC_MQ_PREFIX=" + mq_prefix_);
    env.push_back("UIC_COMMANDS=host");
    if (options_.controller_time_scale > 1) {
        env.push_back("UIC_TIME_SCALE=" + std::to_string(options_.controller_time_scale));
        // Both origins in nanoseconds, wall time first, the same pair that clock_now counts from.
        env.push_back("UIC_TIME_ORIGIN=" + std::to_string(origin_wall_ns_) + "," + std::to_string(origin_mono_ns_));
    }
    if (const auto bus = buses_.find(board); bus != buses_.end())
        env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + bus->second->address());
    if (options_.screen_texts) {
        env.push_back("UIC_SCREEN_TEXTS=1");
        env.push_back("UIC_SCREEN_REQUESTS=1");
    }
    if (options_.trace)
        env.push_back("UIC_TRACE=" + board_root(board) + "/trace.txt");
    return env;
}

bool SimulatedFryer::start_controller(std::uint8_t board)
{
    std::lock_guard lock(pids_lock_);
    // The watcher begins with the first controller. It is assigned under the lock that the watcher
    // needs before it restarts a board, so when the watcher itself comes through here it finds the
    // thread joinable and makes no second one.
    if (!reboot_thread_.joinable()) {
        reboot_stop_.store(false);
        reboot_thread_ = std::thread([this] { reboot_loop(); });
    }
    // Also reaps a controller that has ended, which frees its entry for the new pid.
    if (controller_running(board))
        return true;
    // Repeated at each start, so a time zone changed in the configuration takes effect with the
    // reboot.
    install_time_zone(board_root(board));
    // All strings and pointers are built before the fork: other threads may hold the allocator's
    // lock at that moment, and the child could then block on it for good. envp points into env,
    // which must stay unchanged until execve.
    std::vector<std::string> env = controller_environment(board);
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = options_.controller;
    char* argv[] = {program.data(), nullptr};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Only async-signal-safe calls until exec. A group of its own: a
        // Ctrl-C in the terminal reaches the simulator, which ends the
        // controllers itself.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent ended before prctl took effect, its death signal would not come; the
        // changed parent pid shows that case.
        if (::getppid() != parent)
            _exit(127);
        // The signal mask survives exec, so a signal blocked in the calling thread would stay
        // blocked in the controller and a SIGTERM would remain pending.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(program.c_str(), argv, envp.data());
        // _exit leaves out the exit handlers and stdio buffers copied from the parent. The caller
        // of start_controller has already been told of success; a program that cannot be executed
        // shows up later as exit code 127.
        _exit(127);
    }
    pids_[board] = pid;
    return true;
}

bool SimulatedFryer::signal_controller(std::uint8_t board, int sig)
{
    // Held from the lookup to the kill: until it is reaped, an ended child keeps its pid, so the
    // signal cannot hit an unrelated process that got the number.
    std::lock_guard lock(pids_lock_);
    const pid_t pid = controller_pid(board);
    // The test for a positive pid matters, as kill with -1 would signal every process it may.
    return pid > 0 && ::kill(pid, sig) == 0;
}

pid_t SimulatedFryer::controller_pid(std::uint8_t board) const
{
    std::lock_guard lock(pids_lock_);
    const auto it = pids_.find(board);
    return it != pids_.end() ? it->second : -1;
}

// More than a query: a controller found ended is reaped and its entry erased. Its exit status is
// lost with that, and a later wait_controller returns -1.
bool SimulatedFryer::controller_running(std::uint8_t board)
{
    std::lock_guard lock(pids_lock_);
    const pid_t pid = controller_pid(board);
    if (pid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0)
        return true;
    pids_.erase(board);
    return false;
}

// Looks every kPollMs until the controller has ended and returns its exit code, or 128 plus the
// signal that ended it: 137 after SIGKILL (9). -1 can mean a timeout as well as no child, so
// callers check again before they kill. The lock is released between looks unless the caller holds
// it; a timeout of 0 still looks once.
int SimulatedFryer::wait_controller(std::uint8_t board, int timeout_ms)
{
    const pid_t pid = controller_pid(board);
    if (pid <= 0)
        return -1;
    for (int waited = 0;; waited += kPollMs) {
        {
            std::lock_guard lock(pids_lock_);
            if (controller_pid(board) != pid)
                return -1;  // ended and reaped by another thread meanwhile
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pids_.erase(board);
                if (WIFEXITED(status))
                    return WEXITSTATUS(status);
                if (WIFSIGNALED(status))
                    return 128 + WTERMSIG(status);
                return -1;
            }
            if (r < 0 && errno != EINTR) {
                pids_.erase(board);
                return -1;
            }
        }
        if (waited >= timeout_ms)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

// Counts the watcher's restarts; a power cycle is not included.
int SimulatedFryer::reboots(std::uint8_t board) const
{
    std::lock_guard lock(pids_lock_);
    const auto it = reboots_.find(board);
    return it != reboots_.end() ? it->second : 0;
}

bool SimulatedFryer::power_cycle(std::uint8_t board)
{
    // Kept over the whole cycle, so the watcher cannot start the board between the kill and the
    // new start.
    std::lock_guard lock(pids_lock_);
    if (controller_running(board)) {
        // SIGKILL gives the controller no chance to save or tidy up, as when the power goes.
        signal_controller(board, SIGKILL);
        wait_controller(board, REBOOT_GRACE_MS);
    }
    const auto ports = ports_.find(board);
    if (ports != ports_.end()) {
        // The heating and valve boards restart along with the controller, which a reboot through
        // the log does not do to them.
        ports->second->heating_board(0).restart();
        ports->second->heating_board(1).restart();
        ports->second->valve_board().restart();
    }
    // The screen the old process reported is gone with it.
    std::error_code ec;
    fs::remove(fs::path(board_root(board)) / "tmp/uic-screen.txt", ec);
    return start_controller(board);
}

// True when the board's commands log holds a reboot since the last look.
bool SimulatedFryer::reboot_asked(std::uint8_t board)
{
    const fs::path log = fs::path(board_root(board)) / "tmp/uic-commands.log";
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(log, ec);
    // A reference into the map, so what is added below is kept for the next look; a board not seen
    // before starts at 0.
    std::uintmax_t& read = commands_read_[board];
    if (ec || size < read) {  // none yet, or begun anew
        read = 0;
        if (ec)
            return false;
    }
    if (size == read)
        return false;
    std::ifstream in(log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read));
    std::string line;
    bool asked = false;
    // Only whole lines: a line being written is read at the next look.
    while (std::getline(in, line) && !in.eof()) {
        // The 1 is for the newline. With "ls" and a newline followed by an unfinished "reb", the
        // offset moves to 3; the rest meets the end of file and is read again from there.
        read += line.size() + 1;
        asked = asked || is_reboot(line);
    }
    return asked;
}

void SimulatedFryer::reboot_loop()
{
    while (!reboot_stop_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kRebootLookMs));
        for (const std::uint8_t board : options_.boards) {
            std::lock_guard lock(pids_lock_);
            // The log is asked first so that its lines are used up even when no controller runs;
            // otherwise an old request would restart a controller started later. The stop flag is
            // read last, to avoid a new start while the fryer is stopping.
            if (!reboot_asked(board) || !controller_running(board) || reboot_stop_.load())
                continue;
            signal_controller(board, SIGTERM);
            // A negative result alone does not prove a timeout, so SIGKILL follows only if the
            // controller is still running.
            if (wait_controller(board, REBOOT_GRACE_MS) < 0 && controller_running(board)) {
                signal_controller(board, SIGKILL);
                wait_controller(board, REBOOT_GRACE_MS);
            }
            // The screen the old process reported is gone with it.
            std::error_code ec;
            fs::remove(fs::path(board_root(board)) / "tmp/uic-screen.txt", ec);
            if (start_controller(board))
                ++reboots_[board];
        }
    }
}

void SimulatedFryer::stop()
{
    // The watcher ends first, or it could restart a controller that is being ended here. It is
    // joined without holding pids_lock_, which it may need to finish its round.
    if (reboot_thread_.joinable()) {
        reboot_stop_.store(true);
        reboot_thread_.join();
    }
    // A copy of the board numbers, because wait_controller erases entries from pids_ while the
    // loops below run.
    std::vector<std::uint8_t> running;
    for (const auto& [board, pid] : pids_)
        running.push_back(board);
    // All controllers are signalled before the first is waited for, so they shut down side by side
    // rather than one after another.
    for (std::uint8_t board : running)
        signal_controller(board, SIGTERM);
    for (std::uint8_t board : running) {
        if (wait_controller(board, STOP_GRACE_MS) < 0 && controller_pid(board) > 0) {
            signal_controller(board, SIGKILL);
            wait_controller(board, STOP_GRACE_MS);
        }
    }
    // The thread uses the queue end, so it must be joined before that is closed and destroyed.
    if (gateway_thread_.joinable()) {
        gateway_stop_.store(true);
        gateway_thread_.join();
    }
    if (gateway_) {
        gateway_->close();
        gateway_->unlink();
        gateway_.reset();
    }
    ports_.clear();
    // Managers go before the buses they were started on.
    managers_.clear();
    buses_.clear();
    if (bus_gateway_) {
        bus_gateway_->stop();
        bus_gateway_.reset();
    }
    if (filter_board_) {
        filter_board_->stop();
        filter_board_.reset();
    }
    if (io_board_) {
        io_board_->stop();
        io_board_.reset();
    }
    if (oqs_sensor_) {
        oqs_sensor_->stop();
        oqs_sensor_.reset();
    }
    // The hub goes last, after the members that use its bus.
    if (hub_) {
        hub_->stop();
        hub_.reset();
    }
}

std::string SimulatedFryer::screen_texts(std::uint8_t board) const
{
    return read_file(fs::path(board_root(board)) / "tmp/uic-screen.txt");
}

}  // namespace simfryer
