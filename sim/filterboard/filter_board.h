#pragma once
// The simulated filter board: a peer on the emulated CAN bus (canbus/can_hub.h)
// that talks to the panel boards as the filter board does.
//
// It sends its periodic status (0x22) every second, with its input fields
// settable; it answers frames by rules (a received frame that matches a rule
// starts the rule's sequence of frames); and it sends its reliable messages
// (0x23, 0x26, 0x28, 0x32, 0x40, 0x46) with the sequence bit toggled for each
// new message to a board, repeating each copy with the retry count in the
// sequence byte until a panel board it addresses acknowledges it (0x41); each
// board addressed has its own bit and its own queue. It keeps every frame
// it received.
//
// Rules and sequences are data: the board starts with its own (the version
// request 0x2A answered with 0xE, the reset request 0x109 answered with
// 0x10A), and a test or a filtration sequence adds, replaces or removes rules
// by name. A scripted byte is a value or a byte of the frame that started the
// sequence (request_byte), so that an answer can carry the requester's node
// mask.
//
//   simfib::FilterBoard board(fryer.bus_path());
//   board.start();
//   board.set_rule({"filter start", {0x25, {{1, 1}}},
//                   {{0x26, {simfib::request_byte(0), 1, 3, 0, 0, 0}},
//                    {0x26, {simfib::request_byte(0), 1, 11, 0, 0, 0}, std::chrono::seconds(2)}}});
//
// Every call may come from any thread; the board runs in a thread of its own.

#include "firmware/firmware_receiver.h"
#include "canbus/can_hub.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace simfib {

// A byte of a scripted frame: 0..255 is itself; request_byte(i) is byte i of
// the frame that started the sequence (0 when it had none).
using ScriptByte = std::uint16_t;
inline constexpr ScriptByte REQUEST_BYTE = 0x100;
constexpr ScriptByte request_byte(std::uint8_t index) { return static_cast<ScriptByte>(REQUEST_BYTE + index); }

// A change of the periodic status instead of a frame: the bits of `mask` in
// status byte `byte` (1..3) take those of `value`, and the status goes out at
// once (a pump switched on or off, a pan pulled).
struct StatusChange {
    std::uint8_t byte = 0;
    std::uint8_t mask = 0;
    std::uint8_t value = 0;
};

// One step of a sequence, `after` the previous one (or the start): a frame,
// or a status change when `status` holds one. A reliable id gets the board's
// sequence byte (whatever the script holds there) and its repetitions,
// unless raw.
struct ScriptFrame {
    std::uint32_t id = 0;
    std::vector<ScriptByte> data;
    std::chrono::milliseconds after{0};
    bool raw = false;
    std::optional<StatusChange> status{};
};
using Sequence = std::vector<ScriptFrame>;

// A byte of a frame that must hold given bits: (byte & mask) == value.
struct MatchBits {
    std::uint8_t index = 0;
    std::uint8_t mask = 0xFF;
    std::uint8_t value = 0;
};

// The frames a rule answers: the id, the length unless 0, bytes that must
// hold given values and bytes that must hold given bits. A length of
// NO_FRAME_DLC matches no frame (a rule kept only to be put back in use).
struct Match {
    std::uint32_t id = 0;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> bytes;  // index, value
    std::uint8_t dlc = 0;
    std::vector<MatchBits> bits{};
};

// When a rule fires, the rules of `then` are put first, each replacing the
// rules of its dialogue; a rule of a dialogue (non-empty `dialogue`) answers
// once: it goes with the rest of its dialogue. So a sequence waits for the
// panel's answer before its next step. A rule of `then` outside any dialogue
// takes the place of the rule of its name where there is one (so a frame can
// switch the road a later request takes, without moving it ahead of a
// test's own rules). A rule that only listens (`listens`) answers nothing:
// the first of them that matches a frame has its `then` take effect, and the
// frame goes on to the rules that answer (a setting heard in a frame that
// something else answers).
struct Rule {
    std::string name;
    Match when;
    Sequence answer;
    std::string dialogue{};
    std::vector<Rule> then{};
    bool listens = false;
};

inline constexpr std::uint8_t NO_FRAME_DLC = 0xFF;

inline constexpr std::uint32_t VERSION_REQUEST_ID = 0x2A;
inline constexpr std::uint32_t VERSION_ID = 0x0E;
inline constexpr std::uint32_t RESET_REQUEST_ID = 0x109;
inline constexpr std::uint32_t RESET_ANSWER_ID = 0x10A;
inline constexpr std::uint32_t STATUS_ID = 0x22;
inline constexpr std::uint32_t ACK_ID = 0x41;
inline constexpr std::uint32_t SYSTEM_CONFIG_FIRST_ID = 0x01;  // + the panel board's node
inline constexpr std::uint32_t CONFIG_ANSWER_ID = 0x0D;
inline constexpr std::uint8_t PANEL_NODES = 6;
inline constexpr char VERSION_RULE[] = "version";
inline constexpr char RESET_RULE[] = "reset";
// "poll <node>": the answer to a panel board's configuration.
inline constexpr char POLL_RULE[] = "poll";

using Version = std::array<std::uint16_t, 4>;

// The board's own rules: its version for a version request, for a reset
// request the answer given (request_byte(1) echoes the value asked for), and
// each panel board's configuration (its start-up poll) accepted, named
// "poll 0" .. "poll 5". The board's roads (roads.h) follow them, as the
// board plays them with its IO board or without it.
std::vector<Rule> default_rules(const Version& version, ScriptByte reset_answer, bool io_board = true);
std::string poll_rule_name(std::uint8_t node);

// What the board does with a received frame, without the bus: the first rule
// that matches answers (its sequence is returned), and the rules change as
// the rule says (its dialogue gone, its `then` armed). Nothing when no rule
// matches.
std::optional<Sequence> take_rule(std::vector<Rule>& rules, const can_frame& frame);
// A scripted frame's bytes, request_byte(i) read from the request (0 when
// there is none or it is shorter).
std::vector<std::uint8_t> script_bytes(const std::vector<ScriptByte>& script, const can_frame* request);

struct FilterBoardOptions {
    // The fryer's seconds per real second, as the controllers' UIC_TIME_SCALE
    // (at least 1): the status period and the steps of the sequences, both
    // in fryer time, pass that many times faster. The repetition period of a
    // reliable message stays real: it is the time a controller on a loaded
    // machine has to acknowledge, and copies sent sooner would use up the
    // repetitions before the controller could answer.
    int time_scale = 1;
    std::chrono::milliseconds status_period{1000};
    std::chrono::milliseconds retry_period{100};
    // Copies of one reliable message before the board gives it up.
    int max_retries = 30;
    Version version{2, 1, 7, 120};
    ScriptByte reset_answer = request_byte(1);
    // Frames kept of what the board received (the oldest go first).
    std::size_t received_kept = 65536;
    // The ids the board answers a firmware transfer on (0x201.. or 0x400..).
    simfw::AnswerIds firmware_ids = simfw::kFirstIds;
    // The fryer has its IO board; without it the board refuses every
    // filtration and top-off with the IO board's error (roads.h).
    bool io_board = true;
};

class FilterBoard {
public:
    explicit FilterBoard(std::string bus_path, FilterBoardOptions options = {});
    ~FilterBoard();
    FilterBoard(const FilterBoard&) = delete;
    FilterBoard& operator=(const FilterBoard&) = delete;

    // Joins the bus and runs; false when the bus cannot be joined.
    bool start();
    void stop();

    // Sending. send() sends as the board does (a reliable id with its
    // sequence byte and repetitions); send_raw() exactly the bytes given.
    void send(std::uint32_t id, std::vector<std::uint8_t> data);
    void send_raw(std::uint32_t id, std::vector<std::uint8_t> data);
    // Starts a sequence now, as a rule's answer to no frame.
    void run(const Sequence& sequence);

    // Rules, first match answers. set_rule replaces the rule of the same name
    // or puts a new one first.
    void set_rule(const Rule& rule);
    void remove_rule(const std::string& name);
    void set_rules(std::vector<Rule> rules);
    std::vector<Rule> rules() const;
    void set_version(const Version& version);
    void set_reset_answer(ScriptByte answer);
    // Answers the panel boards' start-up poll (the factory way), or stays
    // silent to it while it goes on talking otherwise.
    void set_poll_answered(bool answered);

    // The periodic status: bytes 1..3 as a whole, or its fields.
    void set_inputs(std::uint8_t byte1, std::uint8_t byte2, std::uint8_t byte3);
    void set_pan_out(bool out);               // byte 2, bit 5
    bool pan_out() const;
    void set_reservoir(std::uint8_t state);   // byte 2, bits 0..1
    // The dispose valve's two switches (A byte 2 bit 7, B byte 3 bit 1): A
    // alone is closed, B alone open; both or neither a valve between.
    void set_dispose_switches(bool a, bool b);
    void set_dispose_valve_open(bool open) { set_dispose_switches(!open, open); }
    std::array<std::uint8_t, 4> status() const;
    // A silent board sends nothing (no status, answers or repetitions); it
    // still receives.
    void set_talking(bool talking);
    bool talking() const { return talking_.load(); }

    // The image the board received by firmware transfer (its kind, 3), and
    // whether its end was good; a code makes it refuse every block.
    std::vector<std::uint8_t> firmware_image() const;
    bool firmware_complete() const;
    void firmware_refuse(std::uint8_t code);
    // The board falls silent (answers and sends nothing) once it holds at
    // least this many bytes of an image.
    void firmware_silence_after(std::size_t bytes);

    // What it received, oldest first, and waits for it.
    std::vector<can_frame> received() const;
    std::size_t received_count(std::uint32_t id) const;
    bool wait_received(std::uint32_t id, std::size_t count, int timeout_ms) const;
    // Frames it sent of an id, and reliable messages given up unacknowledged.
    std::size_t sent_count(std::uint32_t id) const;
    std::size_t given_up() const;
    // Reliable messages sent or waiting that are not acknowledged yet.
    std::size_t unacknowledged() const;

private:
    using Clock = std::chrono::steady_clock;
    // The real time a span of fryer time lasts.
    Clock::duration real_time(std::chrono::milliseconds fryer_time) const;
    struct Outgoing {
        std::uint32_t id;
        std::vector<std::uint8_t> data;
        bool raw;
        std::optional<StatusChange> status;
    };
    // A reliable id's messages to one node mask: the one in flight first.
    struct ReliableLane {
        std::deque<std::vector<std::uint8_t>> waiting;
        bool in_flight = false;
        std::uint8_t bit = 1;  // toggled before the first message
        int copies = 0;
        Clock::time_point next_copy{};
    };

    void loop();
    void wake();
    void tick_locked(Clock::time_point now);
    void handle_locked(const can_frame& frame, Clock::time_point now);
    void schedule_locked(const Sequence& sequence, const can_frame* request, Clock::time_point now);
    void transmit_locked(const Outgoing& out);
    void send_copy_locked(std::uint32_t key, ReliableLane& lane, Clock::time_point now);
    void write_locked(std::uint32_t id, const std::vector<std::uint8_t>& data);
    Clock::time_point next_deadline_locked(Clock::time_point now) const;

    const std::string bus_path_;
    const FilterBoardOptions options_;
    CanBusMember member_;
    int wake_fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> talking_{true};

    mutable std::mutex lock_;  // guards everything below
    std::vector<Rule> rules_;
    std::array<std::uint8_t, 4> status_{};
    Clock::time_point next_status_{};
    std::multimap<Clock::time_point, Outgoing> scheduled_;
    std::map<std::uint32_t, ReliableLane> lanes_;  // by id and node mask
    std::deque<can_frame> received_;
    simfw::FirmwareReceiver firmware_;
    std::map<std::uint32_t, std::size_t> sent_;
    std::size_t given_up_ = 0;
};

}  // namespace simfib
