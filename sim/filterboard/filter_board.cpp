/*
 * Plays a CAN peer whose own thread does all the sending; the public calls only read or change
 * state, or queue timed steps, under one lock. Each pass of the thread waits for a frame, a wake
 * or the nearest deadline, handles what was received, then does what is due. A received frame may
 * settle a reliable message, then goes to the firmware receiver and otherwise to the rules, whose
 * answer joins the schedule. Due steps change the status or go out as frames, the reliable ones
 * through lanes that repeat them until acknowledged or given up. Functions ending in _locked
 * expect the caller to hold the lock.
 */
#include "filterboard/filter_board.h"

#include "filterboard/roads.h"

#include "can/reliable_messages.h"

#include <algorithm>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace simfib {

namespace {

constexpr std::uint8_t PAN_OUT_BIT = 0x20;
constexpr std::uint8_t RESERVOIR_BITS = 0x03;
constexpr std::size_t STATUS_PAN_BYTE = 2;
constexpr std::uint8_t DISPOSE_A_BIT = 0x80;  // byte 2
constexpr std::uint8_t DISPOSE_B_BIT = 0x02;  // byte 3
constexpr std::uint8_t NODE_BITS = 0x3F;  // bits 0..5; bit 6 names the left vat

// A reliable id's lane per node mask addressed: each panel board checks the
// sequence bit of the messages addressed to it alone, so the bit toggles per
// board (a message to another board must not look like a repetition).
constexpr int LANE_MASK_SHIFT = 16;
// The left vat's bit is dropped, so both vats of a board share one lane and one sequence bit: id
// 0x26 with mask 0x41 gives key 0x10026, the same as with mask 0x01.
constexpr std::uint32_t lane_key(std::uint32_t id, std::uint8_t mask)
{
    return id | static_cast<std::uint32_t>(mask & NODE_BITS) << LANE_MASK_SHIFT;
}
constexpr std::uint32_t lane_id(std::uint32_t key) { return key & ((1u << LANE_MASK_SHIFT) - 1); }
// The count shares its byte with the sequence bit, which leaves it seven bits.
constexpr std::uint8_t MAX_RETRY_COUNT = 0x7F;
constexpr int WAIT_POLL_MS = 10;
constexpr int IDLE_WAIT_MS = 1000;

// Null means the id is not reliable and its frames go out once, as they are.
const ReliableMessage* reliable_message(std::uint32_t id)
{
    const auto it = std::find_if(RELIABLE_MESSAGES.begin(), RELIABLE_MESSAGES.end(),
                                 [id](const ReliableMessage& m) { return m.id == id; });
    return it != RELIABLE_MESSAGES.end() ? &*it : nullptr;
}

bool matches(const Match& m, const can_frame& f)
{
    // A rule length of 0 accepts any length. NO_FRAME_DLC can never equal the length of a classic
    // CAN frame, which ends at 8, so such a rule stays silent.
    if ((f.can_id & CAN_SFF_MASK) != m.id || (m.dlc != 0 && f.len != m.dlc))
        return false;
    // A condition on a byte beyond the frame's length fails rather than reading leftover data;
    // with no conditions the id and length alone decide.
    return std::all_of(m.bytes.begin(), m.bytes.end(),
                       [&](const auto& b) { return b.first < f.len && f.data[b.first] == b.second; }) &&
           std::all_of(m.bits.begin(), m.bits.end(), [&](const MatchBits& b) {
               return b.index < f.len && (f.data[b.index] & b.mask) == b.value;
           });
}

}  // namespace

std::vector<std::uint8_t> script_bytes(const std::vector<ScriptByte>& script, const can_frame* request)
{
    std::vector<std::uint8_t> out;
    out.reserve(script.size());
    for (ScriptByte b : script) {
        if (b < REQUEST_BYTE) {
            out.push_back(static_cast<std::uint8_t>(b));
            continue;
        }
        // For example 0x102 is byte 2 of the request. Without a request, or with one of two bytes
        // or fewer, it becomes 0, so the scripted frame keeps its length.
        const std::size_t i = b - REQUEST_BYTE;
        out.push_back(request != nullptr && i < request->len ? request->data[i] : 0);
    }
    return out;
}

namespace {

// What follows a rule that fired: each rule of a dialogue replaces that
// dialogue's rules, ahead of the others; any other the rule of its name, in
// its place (or goes first where there is none).
void follow(std::vector<Rule>& rules, const std::vector<Rule>& then)
{
    // New rules are gathered here and inserted only at the end, so several rules of one dialogue
    // in the same list do not erase each other, and they keep their order at the front.
    std::vector<Rule> first;
    for (const Rule& next : then) {
        if (!next.dialogue.empty()) {
            std::erase_if(rules, [&](const Rule& r) { return r.dialogue == next.dialogue; });
            first.push_back(next);
            continue;
        }
        const auto same = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.name == next.name; });
        if (same != rules.end())
            *same = next;
        else
            first.push_back(next);
    }
    rules.insert(rules.begin(), first.begin(), first.end());
}

}  // namespace

std::optional<Sequence> take_rule(std::vector<Rule>& rules, const can_frame& frame)
{
    // The first rule that listens and matches takes effect, then the frame
    // goes on to the rules that answer.
    const auto heard =
        std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.listens && matches(r.when, frame); });
    const bool listened = heard != rules.end();
    if (listened) {
        // Copied because the list lives inside a rule that follow() may erase or move.
        const std::vector<Rule> then = heard->then;
        follow(rules, then);
    }
    // The search runs on the list as the listening rule left it, so a rule it just put in place
    // can answer this very frame.
    const auto it =
        std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return !r.listens && matches(r.when, frame); });
    // An empty sequence tells the caller that the frame was heard though nothing answers it;
    // nullopt means that no rule took it.
    if (it == rules.end())
        return listened ? std::optional<Sequence>(Sequence{}) : std::nullopt;
    // The answer and the following rules are copied first, since erasing the dialogue below
    // destroys the rule they belong to.
    Sequence answer = it->answer;
    // A dialogue's rule goes once it answered; what follows replaces the
    // rules of its own dialogue (a new start begins the dialogue afresh).
    const std::vector<Rule> then = it->then;
    if (!it->dialogue.empty()) {
        const std::string dialogue = it->dialogue;
        // The whole dialogue goes, including the alternatives that did not match, so a later frame
        // cannot take a branch that was passed over. Only then are the next rules added, which may
        // carry the same dialogue name.
        std::erase_if(rules, [&](const Rule& r) { return r.dialogue == dialogue; });
    }
    follow(rules, then);
    return answer;
}

namespace {

ScriptByte low(std::uint16_t v) { return static_cast<ScriptByte>(v & 0xFF); }
ScriptByte high(std::uint16_t v) { return static_cast<ScriptByte>(v >> 8); }

// A panel board's configuration carries its node in its id; the answer
// carries node + 1 (the configuration id) and 1 (accepted).
Rule poll_rule(std::uint8_t node)
{
    // Node 2, for example, sends its configuration with id 0x03 and is answered with the bytes 3
    // and 1.
    return {poll_rule_name(node), {SYSTEM_CONFIG_FIRST_ID + node, {}, 0},
            {{CONFIG_ANSWER_ID, {static_cast<ScriptByte>(node + 1), 1}}}};
}

}  // namespace

// The version and reset rules must stay first and second: set_version() and set_reset_answer()
// pick them by position. Each version number takes two bytes, low byte first, so 300 goes out as
// 0x2C 0x01.
std::vector<Rule> default_rules(const Version& version, ScriptByte reset_answer, bool io_board)
{
    Sequence version_answer{{VERSION_ID,
                             {low(version[0]), high(version[0]), low(version[1]), high(version[1]), low(version[2]),
                              high(version[2]), low(version[3]), high(version[3])}}};
    std::vector<Rule> rules{
        {VERSION_RULE, {VERSION_REQUEST_ID, {}, 0}, version_answer},
        {RESET_RULE, {RESET_REQUEST_ID, {}, 0}, {{RESET_ANSWER_ID, {0, reset_answer}}}},
    };
    for (std::uint8_t node = 0; node < PANEL_NODES; ++node)
        rules.push_back(poll_rule(node));
    for (Rule& rule : filtration_rules(io_board))
        rules.push_back(std::move(rule));
    return rules;
}

std::string poll_rule_name(std::uint8_t node) { return std::string(POLL_RULE) + " " + std::to_string(node); }

FilterBoard::FilterBoard(std::string bus_path, FilterBoardOptions options)
    : bus_path_(std::move(bus_path)), options_(options),
      rules_(default_rules(options.version, options.reset_answer, options.io_board)), firmware_(3, options.firmware_ids)
{
}

FilterBoard::~FilterBoard() { stop(); }

bool FilterBoard::start()
{
    // The thread stays joinable until stop() joins it, even when its loop has already ended, so a
    // new start needs a stop() first.
    if (thread_.joinable())
        return true;
    if (!member_.connect(bus_path_))
        return false;
    // Non-blocking, so that neither a wake nor the read that clears it can hold up a thread.
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
        member_.close();
        return false;
    }
    stopping_.store(false);
    {
        std::lock_guard lock(lock_);
        // Makes the first status due at once instead of a period after the start.
        next_status_ = Clock::now();
    }
    thread_ = std::thread([this] { loop(); });
    return true;
}

void FilterBoard::stop()
{
    if (!thread_.joinable())
        return;
    // The flag is set before the wake, so the thread finds it when poll returns instead of
    // sleeping out its wait. The descriptors are closed only after the join, because the loop
    // polls them until it ends.
    stopping_.store(true);
    wake();
    thread_.join();
    member_.close();
    ::close(wake_fd_);
    wake_fd_ = -1;
}

void FilterBoard::wake()
{
    // Before the start there is no descriptor and nothing to wake; what was queued stays in the
    // schedule until the thread runs.
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_fd_, &one, sizeof one);
    }
}

// ---- scripting ------------------------------------------------------------

void FilterBoard::send(std::uint32_t id, std::vector<std::uint8_t> data)
{
    {
        std::lock_guard lock(lock_);
        // Queued as due now rather than written here, so frames leave from the board's thread
        // only. Entries with the same time keep the order in which they were added.
        scheduled_.emplace(Clock::now(), Outgoing{id, std::move(data), false, std::nullopt});
    }
    wake();
}

void FilterBoard::send_raw(std::uint32_t id, std::vector<std::uint8_t> data)
{
    {
        std::lock_guard lock(lock_);
        scheduled_.emplace(Clock::now(), Outgoing{id, std::move(data), true, std::nullopt});
    }
    wake();
}

void FilterBoard::run(const Sequence& sequence)
{
    {
        std::lock_guard lock(lock_);
        // There is no request, so every request_byte() in the sequence becomes 0.
        schedule_locked(sequence, nullptr, Clock::now());
    }
    wake();
}

// A replaced rule keeps its place and so its priority; a new one goes first and wins over the
// rules already there. No wake is needed, as the rules are read when the next frame arrives.
void FilterBoard::set_rule(const Rule& rule)
{
    std::lock_guard lock(lock_);
    const auto it =
        std::find_if(rules_.begin(), rules_.end(), [&](const Rule& r) { return r.name == rule.name; });
    if (it != rules_.end())
        *it = rule;
    else
        rules_.insert(rules_.begin(), rule);
}

void FilterBoard::remove_rule(const std::string& name)
{
    std::lock_guard lock(lock_);
    std::erase_if(rules_, [&](const Rule& r) { return r.name == name; });
}

void FilterBoard::set_rules(std::vector<Rule> rules)
{
    std::lock_guard lock(lock_);
    rules_ = std::move(rules);
}

std::vector<Rule> FilterBoard::rules() const
{
    std::lock_guard lock(lock_);
    return rules_;
}

void FilterBoard::set_version(const Version& version)
{
    // Only the version rule is taken from the fresh set, so the reset answer of 0 given here has
    // no effect.
    Rule rule = default_rules(version, 0)[0];
    set_rule(rule);
}

void FilterBoard::set_reset_answer(ScriptByte answer)
{
    Rule rule = default_rules(Version{}, answer)[1];
    set_rule(rule);
}

void FilterBoard::set_poll_answered(bool answered)
{
    for (std::uint8_t node = 0; node < PANEL_NODES; ++node) {
        // A poll rule that was removed comes back at the front of the list, not in its former
        // place.
        if (answered)
            set_rule(poll_rule(node));
        else
            remove_rule(poll_rule_name(node));
    }
}

void FilterBoard::set_inputs(std::uint8_t byte1, std::uint8_t byte2, std::uint8_t byte3)
{
    std::lock_guard lock(lock_);
    // Byte 0 is left alone here and in every other change of the status, so it stays 0. The new
    // inputs go out with the next status frame, not at once.
    status_[1] = byte1;
    status_[2] = byte2;
    status_[3] = byte3;
}

void FilterBoard::set_pan_out(bool out)
{
    std::lock_guard lock(lock_);
    status_[STATUS_PAN_BYTE] =
        static_cast<std::uint8_t>(out ? status_[STATUS_PAN_BYTE] | PAN_OUT_BIT : status_[STATUS_PAN_BYTE] & ~PAN_OUT_BIT);
}

bool FilterBoard::pan_out() const
{
    std::lock_guard lock(lock_);
    return (status_[STATUS_PAN_BYTE] & PAN_OUT_BIT) != 0;
}

void FilterBoard::set_reservoir(std::uint8_t state)
{
    std::lock_guard lock(lock_);
    // Only the two low bits of the state are used, so the pan bit and the rest of the byte keep
    // their values.
    status_[STATUS_PAN_BYTE] =
        static_cast<std::uint8_t>((status_[STATUS_PAN_BYTE] & ~RESERVOIR_BITS) | (state & RESERVOIR_BITS));
}

void FilterBoard::set_dispose_switches(bool a, bool b)
{
    std::lock_guard lock(lock_);
    status_[2] = static_cast<std::uint8_t>(a ? status_[2] | DISPOSE_A_BIT : status_[2] & ~DISPOSE_A_BIT);
    status_[3] = static_cast<std::uint8_t>(b ? status_[3] | DISPOSE_B_BIT : status_[3] & ~DISPOSE_B_BIT);
}

std::array<std::uint8_t, 4> FilterBoard::status() const
{
    std::lock_guard lock(lock_);
    return status_;
}

void FilterBoard::set_talking(bool talking)
{
    talking_.store(talking);
    // The thread may be in the long wait of a silent board, so it is woken to work out its next
    // deadline afresh.
    wake();
}

std::vector<can_frame> FilterBoard::received() const
{
    std::lock_guard lock(lock_);
    return {received_.begin(), received_.end()};
}

// Counts only the frames still kept; once received_kept is passed the oldest are dropped and the
// count of an id can fall.
std::size_t FilterBoard::received_count(std::uint32_t id) const
{
    std::lock_guard lock(lock_);
    return static_cast<std::size_t>(std::count_if(
        received_.begin(), received_.end(), [id](const can_frame& f) { return (f.can_id & CAN_SFF_MASK) == id; }));
}

bool FilterBoard::wait_received(std::uint32_t id, std::size_t count, int timeout_ms) const
{
    // Frames received before the call count too, so a test that waits for a further frame must add
    // the count it already had. The count is checked at least once, even with a timeout of 0.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (received_count(id) < count) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_POLL_MS));
    }
    return true;
}

// Counts frames, not messages: a reliable message repeated twice adds three.
std::size_t FilterBoard::sent_count(std::uint32_t id) const
{
    std::lock_guard lock(lock_);
    const auto it = sent_.find(id);
    return it != sent_.end() ? it->second : 0;
}

std::size_t FilterBoard::given_up() const
{
    std::lock_guard lock(lock_);
    return given_up_;
}

std::size_t FilterBoard::unacknowledged() const
{
    std::lock_guard lock(lock_);
    std::size_t n = 0;
    // The message in flight stays at the head of its queue until it is settled, so the queue sizes
    // already include it.
    for (const auto& [id, lane] : lanes_)
        n += lane.waiting.size();
    return n;
}

// ---- the board's thread ---------------------------------------------------

void FilterBoard::loop()
{
    while (!stopping_.load()) {
        int wait_ms = IDLE_WAIT_MS;
        {
            std::lock_guard lock(lock_);
            const Clock::time_point now = Clock::now();
            const auto until = next_deadline_locked(now) - now;
            // Rounding up keeps poll from returning just before the deadline and spinning with
            // waits of 0 ms. A deadline already passed gives 0, a distant one at most a second.
            wait_ms = static_cast<int>(std::clamp<std::int64_t>(
                std::chrono::ceil<std::chrono::milliseconds>(until).count(), 0, IDLE_WAIT_MS));
        }
        pollfd fds[2] = {{member_.fd(), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int n = ::poll(fds, 2, wait_ms);
        if (n > 0 && (fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            // One read resets the counter however many wakes came in; left unread, it would make
            // every later poll return at once.
            [[maybe_unused]] const auto r = ::read(wake_fd_, &count, sizeof count);
        }
        // While frames can still be read they are handled first; the thread ends only when the bus
        // is closed and nothing is left.
        if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR)) != 0 && (fds[0].revents & POLLIN) == 0)
            return;  // the bus is gone
        can_frame frame{};
        // Taken only after the wait, so callers are not blocked while the board sleeps, and kept
        // for the whole pass, so they never see a frame half handled.
        std::lock_guard lock(lock_);
        while (member_.receive(frame, 0))
            handle_locked(frame, Clock::now());
        tick_locked(Clock::now());
    }
}

FilterBoard::Clock::time_point FilterBoard::next_deadline_locked(Clock::time_point now) const
{
    // A silent board has no deadlines; overdue steps would otherwise turn the loop into a busy
    // one, since nothing removes them while it is silent.
    if (!talking_.load())
        return now + std::chrono::milliseconds(IDLE_WAIT_MS);
    Clock::time_point next = next_status_;
    if (!scheduled_.empty())
        next = std::min(next, scheduled_.begin()->first);
    for (const auto& [id, lane] : lanes_)
        if (lane.in_flight)
            next = std::min(next, lane.next_copy);
    return next;
}

void FilterBoard::handle_locked(const can_frame& frame, Clock::time_point now)
{
    received_.push_back(frame);
    while (received_.size() > options_.received_kept)
        received_.pop_front();
    const std::uint32_t id = frame.can_id & CAN_SFF_MASK;
    // Byte 0 of the acknowledgement names the board, byte 1 the id and bit 0 of byte 2 the
    // sequence bit. A late acknowledgement of the message before carries the other bit and is
    // ignored. Where a message addresses several boards, the first of them to acknowledge settles
    // it.
    if (id == ACK_ID && frame.len >= CAN_ACK_DLC) {
        // The acknowledgement of the copy in flight from a board it addresses.
        for (auto& [key, lane] : lanes_) {
            if (lane_id(key) != frame.data[1] || !lane.in_flight || lane.waiting.empty())
                continue;
            // The queue holds no empty message: transmit_locked() only lets in data long enough to
            // contain the sequence byte.
            const std::uint8_t mask = lane.waiting.front()[0];
            if ((frame.data[2] & 1) == lane.bit && (frame.data[0] & mask & NODE_BITS) != 0) {
                lane.waiting.pop_front();
                lane.in_flight = false;
                if (talking_.load() && !lane.waiting.empty())
                    send_copy_locked(key, lane, now);
                break;
            }
        }
    }
    // Recording and acknowledgements come before this check, so a silent board still keeps what it
    // hears and settles its messages, but starts no answer.
    if (!talking_.load())
        return;
    // The answer is written before the board falls silent, so the block that reaches the limit
    // still gets its reply.
    if (auto answer = firmware_.take(frame)) {
        write_locked(answer->id, answer->data);
        if (firmware_.silenced())
            talking_.store(false);
        return;
    }
    // During a transfer the rules are passed over, so other frames go unanswered; the status and
    // the steps already scheduled go on.
    if (firmware_.active())
        return;
    if (const auto answer = take_rule(rules_, frame))
        schedule_locked(*answer, &frame, now);
}

FilterBoard::Clock::duration FilterBoard::real_time(std::chrono::milliseconds fryer_time) const
{
    // With a scale of 10, 1000 ms of fryer time last 100 ms. A scale below 1 counts as 1, which
    // also prevents a division by zero.
    return std::chrono::duration_cast<Clock::duration>(fryer_time) / std::max(1, options_.time_scale);
}

void FilterBoard::schedule_locked(const Sequence& sequence, const can_frame* request, Clock::time_point now)
{
    // Delays add up from step to step: steps of 100 ms and 1500 ms fall due after 100 ms and 1600
    // ms, or after 10 ms and 160 ms at a scale of 10. Request bytes are filled in now, because the
    // request is gone by the time the steps are sent.
    Clock::time_point at = now;
    for (const ScriptFrame& step : sequence) {
        at += real_time(step.after);
        scheduled_.emplace(at, Outgoing{step.id, script_bytes(step.data, request), step.raw, step.status});
    }
}

void FilterBoard::tick_locked(Clock::time_point now)
{
    if (!talking_.load()) {
        // A silent board starts its status again a period after it talks.
        next_status_ = now + real_time(options_.status_period);
        return;
    }
    if (now >= next_status_) {
        write_locked(STATUS_ID, {status_.begin(), status_.end()});
        // Counted from now, not from the missed time, so a delayed thread sends one status instead
        // of a burst to catch up.
        next_status_ = now + real_time(options_.status_period);
    }
    while (!scheduled_.empty() && scheduled_.begin()->first <= now) {
        // Copied and removed before sending, so the entry is gone from the schedule whatever the
        // sending does.
        const Outgoing out = scheduled_.begin()->second;
        scheduled_.erase(scheduled_.begin());
        transmit_locked(out);
    }
    for (auto& [id, lane] : lanes_) {
        if (!lane.in_flight || now < lane.next_copy)
            continue;
        // The count includes the first copy, so a limit of 30 allows that one and 30 repetitions.
        // The last copy still gets a full retry period to be acknowledged before the message is
        // dropped.
        if (lane.copies > options_.max_retries) {
            lane.waiting.pop_front();
            lane.in_flight = false;
            ++given_up_;
            if (!lane.waiting.empty())
                send_copy_locked(id, lane, now);
            continue;
        }
        send_copy_locked(id, lane, now);
    }
    // Picks up queues left idle, as when an acknowledgement came while the board was silent and
    // the next message could not start.
    for (auto& [id, lane] : lanes_)
        if (!lane.in_flight && !lane.waiting.empty())
            send_copy_locked(id, lane, now);
}

void FilterBoard::transmit_locked(const Outgoing& out)
{
    if (out.status.has_value()) {
        const StatusChange& c = *out.status;
        // Byte 0 and bytes past the end are not changed, though the status still goes out.
        // Otherwise only the masked bits move: 0x25 with mask and value 0x80 becomes 0xA5.
        if (c.byte > 0 && c.byte < status_.size())
            status_[c.byte] = static_cast<std::uint8_t>((status_[c.byte] & ~c.mask) | (c.value & c.mask));
        write_locked(STATUS_ID, {status_.begin(), status_.end()});
        return;
    }
    const ReliableMessage* reliable = reliable_message(out.id);
    // Data too short to hold the sequence byte is sent once, like a raw frame, and is not
    // repeated.
    if (out.raw || reliable == nullptr || out.data.size() <= reliable->sequence_byte) {
        write_locked(out.id, out.data);
        return;
    }
    // The first data byte is the node mask, which chooses the lane. If a message is already in
    // flight there, this one waits its turn, because a lane tracks a single sequence bit at a
    // time.
    const std::uint32_t key = lane_key(out.id, out.data[0]);
    ReliableLane& lane = lanes_[key];
    lane.waiting.push_back(out.data);
    if (!lane.in_flight)
        send_copy_locked(key, lane, Clock::now());
}

// The next copy of the lane's first message: a new message toggles the bit,
// each repetition counts up.
void FilterBoard::send_copy_locked(std::uint32_t key, ReliableLane& lane, Clock::time_point now)
{
    const std::uint32_t id = lane_id(key);
    // Needs a message in the queue. The bit starts at 1, so a lane's first message carries 0;
    // repetitions keep their bit, which lets the receiver tell them from a new message.
    if (!lane.in_flight) {
        lane.in_flight = true;
        lane.bit ^= 1;
        lane.copies = 0;
    }
    const ReliableMessage* reliable = reliable_message(id);
    std::vector<std::uint8_t> data = lane.waiting.front();
    const auto retry = static_cast<std::uint8_t>(std::min<int>(lane.copies, MAX_RETRY_COUNT));
    // The third copy of a message with bit 1 has retry count 2 and gets (2 << 1) | 1 = 5. Only
    // this copy of the data is changed, not the queued message.
    data[reliable->sequence_byte] = static_cast<std::uint8_t>((retry << 1) | lane.bit);
    write_locked(id, data);
    ++lane.copies;
    // Real time on purpose, not passed through real_time().
    lane.next_copy = now + options_.retry_period;
}

void FilterBoard::write_locked(std::uint32_t id, const std::vector<std::uint8_t>& data)
{
    // Every frame the board sends passes here, and only those the bus member reports as sent are
    // counted.
    if (member_.send(can_frame_make(id, data)))
        ++sent_[id];
}

}  // namespace simfib

namespace simfib {

std::vector<std::uint8_t> FilterBoard::firmware_image() const
{
    // The board's thread feeds the receiver under this lock, so the image must be copied under it
    // too.
    std::lock_guard lock(lock_);
    return firmware_.image();
}

bool FilterBoard::firmware_complete() const
{
    std::lock_guard lock(lock_);
    return firmware_.complete();
}

void FilterBoard::firmware_refuse(std::uint8_t code)
{
    std::lock_guard lock(lock_);
    firmware_.refuse(code);
}

void FilterBoard::firmware_silence_after(std::size_t bytes)
{
    std::lock_guard lock(lock_);
    // The limit acts when a later transfer frame is handled: handle_locked() then asks the
    // receiver and stops the board talking. set_talking(true) is what lets it talk again.
    firmware_.silence_after(bytes);
}

}  // namespace simfib
