/*
 * Plays the gateway on the emulated CAN bus: callers send its messages directly, while on_frame
 * answers what the boards send. Announced data from a board is gathered per node until its CRC
 * arrives, then kept as a block, and a sound product record is also queued for relay_loop, which
 * offers it to the other boards through send_block. A second thread, announce_loop, repeats the
 * filter system's parameters. lock_ guards the state these threads share; it is not recursive, so
 * it is released before anything is sent. start() brings up the bus before the threads, and stop()
 * ends them in the reverse order.
 */
#include "gateway/simulated_gateway.h"

#include "ioboard/io_board.h"
#include "platform/byte_order.h"
#include "upgrade/image_integrity.h"

#include <algorithm>
#include <bit>
#include <chrono>

namespace simgateway {

namespace {

constexpr std::size_t FRAME_BYTES = 8;
constexpr std::uint8_t INFO_IMEI_FIRST = 5;
constexpr std::uint8_t INFO_IMEI_SECOND = 6;
constexpr std::uint8_t INFO_SIM_FIRST = 7;
constexpr std::array<std::uint8_t, 3> INFO_SIM_NEXT = {8, 9, 10};
constexpr std::size_t IMEI_BYTES = 11;
constexpr std::size_t SIM_FIRST_CHARS = 5;
constexpr std::size_t SIM_NEXT_CHARS = 6;
constexpr std::uint8_t CONFIG_START = 0;
constexpr std::uint8_t CONFIG_STOP = 1;
constexpr std::uint8_t TYPE_PRODUCT = 0;
// How long a relayed step waits for the receiving board's answer.
constexpr int RELAY_ANSWER_MS = 3000;
// A board busy with a block of its own ignores an announcement, and one
// whose vat is in use refuses the clear to send: the record is offered again,
// as often as a board announces its own, and a pause after a refusal.
constexpr int RELAY_TRIES = 10;
constexpr auto RELAY_PAUSE = std::chrono::seconds(2);

// Used both to sign blocks sent to a board and to check those received, so the two directions
// agree on the checksum.
std::uint16_t crc_of(const std::vector<std::uint8_t>& b)
{
    return crc16_compute(b.data(), static_cast<std::uint32_t>(b.size()));
}

// The upper bound keeps the gateway's own ids out: announcements are 0x257 to 0x25C, and 0x25D is
// already its clear to send. It also keeps id - base a valid index into collecting_.
bool in_range(std::uint32_t id, std::uint32_t base) { return id >= base && id < base + NODES; }

// Node 3 gives 0x08, the form used in masks and as a block's target.
std::uint8_t bit_of(std::uint8_t node) { return static_cast<std::uint8_t>(1u << node); }

}  // namespace

SimulatedGateway::SimulatedGateway()
{
    bus_.on_frame([this](const can_frame& f) { on_frame(f); });
}

// Destroying a std::thread that is still joinable terminates the program, so the threads have to
// be joined here at the latest.
SimulatedGateway::~SimulatedGateway() { stop(); }

bool SimulatedGateway::start(const std::string& bus_path)
{
    if (!bus_.start(bus_path))
        return false;
    std::lock_guard lock(lock_);
    // Assigning to a joinable std::thread would terminate the program, so threads already running
    // are kept. After stop() they are no longer joinable, and a new start() clears the flag and
    // creates them again.
    if (!relay_thread_.joinable()) {
        stopping_ = false;
        relay_thread_ = std::thread([this] { relay_loop(); });
        announce_thread_ = std::thread([this] { announce_loop(); });
    }
    return true;
}

void SimulatedGateway::stop()
{
    {
        // The flag changes under the lock so that a thread between testing it and going to sleep
        // cannot miss the wake-up. The lock is released before the joins because both loops need
        // it to finish.
        std::lock_guard lock(lock_);
        stopping_ = true;
    }
    relay_wake_.notify_all();
    announce_wake_.notify_all();
    // This can take a while: a send_block under way first waits out its answers, up to
    // RELAY_ANSWER_MS for each of two.
    if (relay_thread_.joinable())
        relay_thread_.join();
    if (announce_thread_.joinable())
        announce_thread_.join();
    // Last, because both threads send through the bus until they are joined.
    bus_.stop();
}

// ---------------------------------------------------------------------------
// The gateway's own messages

bool SimulatedGateway::upgrade_notice(std::uint8_t images) { return bus_.send(ID_UPGRADE_NOTICE, {images}); }

bool SimulatedGateway::upgrade_files(std::uint16_t files)
{
    // High byte first, so 0x0110 goes out as 01 10; config_version uses the opposite order.
    return bus_.send(ID_UPGRADE_FILES, {static_cast<std::uint8_t>(files >> 8), static_cast<std::uint8_t>(files)});
}

bool SimulatedGateway::upgrade_done(std::uint8_t which) { return bus_.send(ID_UPGRADE_DONE, {which}); }

bool SimulatedGateway::config_start(std::uint8_t kind) { return bus_.send(ID_REMOTE_CONFIG, {CONFIG_START, kind}); }

bool SimulatedGateway::config_stop(std::uint8_t kind) { return bus_.send(ID_REMOTE_CONFIG, {CONFIG_STOP, kind}); }

bool SimulatedGateway::config_version(std::uint16_t version)
{
    // Low byte first, so 0x0102 goes out as 02 01.
    return bus_.send(ID_CONFIG_VERSION, {static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8)});
}

void SimulatedGateway::set_version(std::array<std::uint16_t, 4> words)
{
    std::lock_guard lock(lock_);
    // Replaces words 1 to 3 too, until the IO board's next announcement overwrites them. Nothing
    // is sent here.
    version_ = words;
}

void SimulatedGateway::set_status(std::uint8_t bits)
{
    std::lock_guard lock(lock_);
    status_ = bits;
}

void SimulatedGateway::set_imei(const std::string& digits)
{
    std::lock_guard lock(lock_);
    imei_ = digits;
}

void SimulatedGateway::set_sim_number(const std::string& text)
{
    std::lock_guard lock(lock_);
    sim_ = text;
}

bool SimulatedGateway::send_version()
{
    std::array<std::uint8_t, FRAME_BYTES> d{};
    {
        // The words are copied out under the lock and sent after it is released. Four words of two
        // bytes fill the frame exactly.
        std::lock_guard lock(lock_);
        for (std::size_t i = 0; i < version_.size(); ++i)
            put_le16(&d[2 * i], version_[i]);
    }
    return bus_.send(ID_VERSION, d);
}

bool SimulatedGateway::send_status()
{
    std::uint8_t bits = 0;
    {
        std::lock_guard lock(lock_);
        bits = status_;
    }
    return bus_.send(ID_STATUS, {bits});
}

void SimulatedGateway::set_filter_system(const FilterSystem& values)
{
    {
        std::lock_guard lock(lock_);
        // Unchanged values cause no extra frame; the periodic one still goes out.
        if (filter_system_ == values)
            return;
        filter_system_ = values;
    }
    // Outside the block above, because send_filter_system takes lock_ again to read the values.
    send_filter_system();
}

FilterSystem SimulatedGateway::filter_system() const
{
    std::lock_guard lock(lock_);
    return filter_system_;
}

bool SimulatedGateway::send_filter_system()
{
    const FilterSystem v = filter_system();
    // The subcode goes before the code, so the default values go out as 0, 0, 10, 0, 0.
    return bus_.send(ID_FILTER_SYSTEM, {0, v.subcode, v.code, v.third, v.boil_out});
}

void SimulatedGateway::announce_loop()
{
    std::unique_lock lock(lock_);
    while (!stopping_) {
        // The lock is dropped for the send, which takes it itself. Sending comes before the wait,
        // so the boards hear the values as soon as the thread starts.
        lock.unlock();
        send_filter_system();
        lock.lock();
        // Returns early when stop() sets the flag; the loop condition then ends the thread, so the
        // result is not needed.
        announce_wake_.wait_for(lock, FILTER_SYSTEM_PERIOD, [this] { return stopping_; });
    }
}

bool SimulatedGateway::send_imei()
{
    std::string digits;
    {
        std::lock_guard lock(lock_);
        digits = imei_;
    }
    std::array<std::uint8_t, IMEI_BYTES> packed{};
    // Even positions go to the high half of a byte, odd ones to the low half: "49" becomes 0x49.
    // Fifteen digits fill bytes 0 to 6 and the high half of byte 7, and the count of 15 tells the
    // receiver where they end. Digits past 22 are dropped.
    for (std::size_t i = 0; i < digits.size() && i < 2 * IMEI_BYTES; ++i) {
        const auto nibble = static_cast<std::uint8_t>((digits[i] - '0') & 0x0F);
        packed[i / 2] |= i % 2 == 0 ? static_cast<std::uint8_t>(nibble << 4) : nibble;
    }
    const auto count = static_cast<std::uint8_t>(std::min<std::size_t>(digits.size(), 2 * IMEI_BYTES));
    return bus_.send(ID_INFO, {INFO_IMEI_FIRST, packed[0], packed[1], packed[2], packed[3], packed[4], packed[5]}) &&
           bus_.send(ID_INFO, {INFO_IMEI_SECOND, packed[6], packed[7], packed[8], packed[9], packed[10], count});
}

bool SimulatedGateway::send_sim_number()
{
    std::string text;
    {
        std::lock_guard lock(lock_);
        text = sim_;
    }
    // Gives 0 past the end of the text, which pads a short frame without further checks.
    const auto at = [&](std::size_t i) { return i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{0}; };
    std::array<std::uint8_t, 7> first{INFO_SIM_FIRST, static_cast<std::uint8_t>(text.size())};
    for (std::size_t i = 0; i < SIM_FIRST_CHARS; ++i)
        first[2 + i] = at(i);
    if (!bus_.send(ID_INFO, first))
        return false;
    std::size_t part = 0;
    // A text of up to 5 characters needs no further frame. One of 24 sends 5, then 6, 6 and 6 in
    // kinds 8, 9 and 10, and its last character in kind 8 again.
    for (std::size_t from = SIM_FIRST_CHARS; from < text.size(); from += SIM_NEXT_CHARS, ++part) {
        std::array<std::uint8_t, 7> next{INFO_SIM_NEXT[part % INFO_SIM_NEXT.size()]};
        for (std::size_t i = 0; i < SIM_NEXT_CHARS; ++i)
            next[1 + i] = at(from + i);
        if (!bus_.send(ID_INFO, next))
            return false;
    }
    return true;
}

bool SimulatedGateway::send_info(std::uint8_t kind, std::vector<std::uint8_t> bytes)
{
    bytes.insert(bytes.begin(), kind);
    // Pads with zeros or cuts: two bytes go out as the kind, the two and four zeros, while bytes
    // after the sixth are dropped.
    bytes.resize(7, 0);
    return bus_.send(ID_INFO, bytes);
}

bool SimulatedGateway::energy_saver(std::uint8_t node_mask, std::uint8_t vat, bool leave)
{
    return bus_.send(ID_ENERGY_SAVER, {node_mask, vat, static_cast<std::uint8_t>(leave ? 1 : 0)});
}

bool SimulatedGateway::vat_off(std::uint8_t node_mask, std::uint8_t vat) { return bus_.send(ID_VAT_OFF, {node_mask, vat}); }

bool SimulatedGateway::status_request() { return bus_.send(ID_STATUS_REQUEST, std::span<const std::uint8_t>{}); }

bool SimulatedGateway::vatlib_request(std::uint8_t node_mask) { return bus_.send(ID_VATLIB_REQUEST, {node_mask}); }

bool SimulatedGateway::identify() { return bus_.send(ID_IDENTIFY, std::span<const std::uint8_t>{}); }

// ---------------------------------------------------------------------------
// Blocks to a board

int SimulatedGateway::answer_after(std::uint32_t id, std::size_t before, int timeout_ms) const
{
    // The caller takes the count before it asks, so index `before` is the first answer since then
    // and older ones are ignored. An answer without data also gives -1.
    if (!bus_.wait_count(id, before + 1, timeout_ms))
        return -1;
    const std::vector<can_frame> answers = bus_.received(id);
    return answers[before].can_dlc > 0 ? answers[before].data[0] : -1;
}

BlockResult SimulatedGateway::send_block(const BlockToBoard& block, int timeout_ms)
{
    BlockResult result;
    // Turns the single target bit into the board's node: 0x08 gives 3, so the answers are expected
    // on 0x261 and 0x276. With several bits set, only the lowest board would be listened to.
    const auto bit_index = static_cast<std::uint32_t>(std::countr_zero(static_cast<unsigned>(block.target_bit)));
    const std::uint32_t cts_id = ID_BOARD_CTS_BASE + bit_index;
    const std::uint32_t ack_id = ID_BOARD_ACK_BASE + bit_index;
    // Both counts are taken before the announcement, so a quick answer is not missed and one to an
    // earlier block is not mistaken for this one's.
    const std::size_t cts_before = bus_.count(cts_id);
    const std::size_t ack_before = bus_.count(ack_id);
    if (!bus_.send(block.second_ids ? ID_BLOCK_ANNOUNCE_2 : ID_BLOCK_ANNOUNCE, {block.type, block.target_bit}))
        return result;
    result.cts = answer_after(cts_id, cts_before, timeout_ms);
    // Refusal (0) and silence (-1) both end here, with ack left at -1.
    if (result.cts != 1)
        return result;
    const std::uint32_t data_id = block.second_ids ? ID_BLOCK_DATA_2 : ID_BLOCK_DATA;
    // Twenty bytes go out as frames of 8, 8 and 4. An empty block sends no data frame but still
    // its CRC.
    for (std::size_t at = 0; at < block.bytes.size(); at += FRAME_BYTES) {
        const std::size_t n = std::min(FRAME_BYTES, block.bytes.size() - at);
        bus_.send(data_id, std::span<const std::uint8_t>(block.bytes.data() + at, n));
    }
    std::uint16_t crc = crc_of(block.bytes);
    // XOR with a constant other than zero changes any value, so the CRC sent is wrong whatever the
    // data.
    if (block.bad_crc)
        crc = static_cast<std::uint16_t>(crc ^ 0x5A5A);
    bus_.send(block.second_ids ? ID_BLOCK_CRC_2 : ID_BLOCK_CRC,
              {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    result.ack = answer_after(ack_id, ack_before, timeout_ms);
    return result;
}

// ---------------------------------------------------------------------------
// Blocks from the boards, and the answers to requests

void SimulatedGateway::refuse_cts(bool on)
{
    std::lock_guard lock(lock_);
    // Read when an announcement arrives, so a block already being collected is not affected.
    refuse_cts_ = on;
}

void SimulatedGateway::withhold_acks(bool on)
{
    std::lock_guard lock(lock_);
    // Read when a block's CRC arrives, and it takes precedence over nack_. The block is still
    // kept, with ack -1.
    withhold_acks_ = on;
}

void SimulatedGateway::nack_blocks(bool on)
{
    std::lock_guard lock(lock_);
    // Changes only the answer: a product record with a good CRC is still queued for the other
    // boards.
    nack_ = on;
}

std::vector<BlockFromBoard> SimulatedGateway::blocks() const
{
    std::lock_guard lock(lock_);
    return blocks_;
}

bool SimulatedGateway::wait_blocks(std::size_t n, int timeout_ms) const
{
    // n counts all blocks kept so far, not new ones. To wait for the next block, take
    // blocks().size() beforehand and pass one more.
    return bus_.wait([&] { return blocks().size() >= n; }, timeout_ms);
}

void SimulatedGateway::relay_products(std::uint8_t node_mask)
{
    std::lock_guard lock(lock_);
    // Read when a record arrives, where 0 keeps it out of the queue, and again when relay_loop
    // takes it up. Records that came while it was 0 are not passed on later.
    relay_mask_ = node_mask;
}

std::vector<SimulatedGateway::Relayed> SimulatedGateway::relayed() const
{
    std::lock_guard lock(lock_);
    return relayed_;
}

// Runs apart from the bus member's thread, whose frames carry the answers a
// relayed block waits for.
void SimulatedGateway::relay_loop()
{
    std::unique_lock lock(lock_);
    for (;;) {
        relay_wake_.wait(lock, [this] { return stopping_ || !to_relay_.empty(); });
        // Stopping goes ahead of records still queued.
        if (stopping_)
            return;
        const BlockFromBoard from = std::move(to_relay_.front());
        to_relay_.pop_front();
        // Copied once per record, so a change of mask during the offers applies from the next
        // record on.
        const std::uint8_t mask = relay_mask_;
        for (std::uint8_t node = 0; node < NODES; ++node) {
            // A record is not sent back to its source: with mask 0x07 and a record from node 1,
            // nodes 0 and 2 get it.
            if (node == from.node || (mask & bit_of(node)) == 0)
                continue;
            BlockResult r;
            for (int tries = 0; tries < RELAY_TRIES && r.ack != 1; ++tries) {
                // Only a refusal (cts 0) needs the pause; after silence the answer time has
                // already passed. A board that refuses every offer thus costs nine pauses, 18
                // seconds, and a silent one ten waits of 3 seconds. The wait gives true only when
                // stopping.
                if (r.cts == 0 && relay_wake_.wait_for(lock, RELAY_PAUSE, [this] { return stopping_; }))
                    return;
                // send_block may wait for seconds, and holding the lock that long would block
                // on_frame and stop().
                lock.unlock();
                r = send_block(BlockToBoard{TYPE_PRODUCT, bit_of(node), from.bytes}, RELAY_ANSWER_MS);
                lock.lock();
                if (stopping_)
                    return;
            }
            // One entry per board, not per offer, and also when all tries failed.
            relayed_.push_back(Relayed{node, from.bytes, r});
        }
    }
}

// Called for frames from the bus. A board's block passes through three branches in order: its
// announcement opens the node's collection, data frames add to it, and the CRC closes it. State is
// touched under lock_, and answers go out after it is released.
void SimulatedGateway::on_frame(const can_frame& f)
{
    const std::uint32_t id = frame_id(f);
    if (id == ID_VERSION_REQUEST) {
        send_version();
        return;
    }
    if (simiob::Version iob{}; id == simiob::ID_VERSION && simiob::version_of(f, iob)) {
        std::lock_guard lock(lock_);
        // Word 0, the gateway's own, stays: with 1 there and an IO board at 1, 4, 27 the words
        // become 1, 1, 4, 27.
        std::copy(iob.begin(), iob.end(), version_.begin() + 1);
        return;
    }
    if (id == ID_FILTER_SYSTEM && f.can_dlc >= 5) {
        {
            std::lock_guard lock(lock_);
            filter_system_ = {f.data[1], f.data[2], f.data[3], f.data[4]};
        }
        send_filter_system();
        return;
    }
    if (id == ID_DATA_REQUEST) {
        send_status();
        bool identity = false;
        {
            std::lock_guard lock(lock_);
            // Either one being set sends both, so the other goes out with a count or length of 0.
            // With neither set, only the status answers.
            identity = !imei_.empty() || !sim_.empty();
        }
        if (identity) {
            send_imei();
            send_sim_number();
        }
        return;
    }
    if (in_range(id, ID_BOARD_ANNOUNCE_BASE) && f.can_dlc >= 1) {
        const auto node = static_cast<std::uint8_t>(id - ID_BOARD_ANNOUNCE_BASE);
        bool refuse = false;
        {
            std::lock_guard lock(lock_);
            refuse = refuse_cts_;
            // Starts afresh, dropping bytes of an unfinished block from the same node. It happens
            // before the clear to send goes out, so the data that follows finds the collection
            // open; after a refusal it stays closed and data is ignored.
            collecting_[node] = Collection{!refuse, f.data[0], {}};
        }
        // The boards share this id, so the second byte names the one meant: node 2 is cleared with
        // 1, 0x04.
        bus_.send(ID_BLOCK_CTS, {static_cast<std::uint8_t>(refuse ? 0 : 1), bit_of(node)});
        return;
    }
    if (in_range(id, ID_BOARD_DATA_BASE)) {
        std::lock_guard lock(lock_);
        Collection& c = collecting_[id - ID_BOARD_DATA_BASE];
        // The length is capped at the frame's eight data bytes, so a larger can_dlc reads nothing
        // beyond them.
        if (c.open)
            c.bytes.insert(c.bytes.end(), f.data, f.data + std::min<std::size_t>(f.can_dlc, sizeof f.data));
        return;
    }
    if (in_range(id, ID_BOARD_CRC_BASE) && f.can_dlc >= 2) {
        const auto node = static_cast<std::uint8_t>(id - ID_BOARD_CRC_BASE);
        int ack = -1;
        {
            std::lock_guard lock(lock_);
            Collection& c = collecting_[node];
            // A CRC after a refusal, without an announcement or sent twice gets no answer and
            // leaves no block.
            if (!c.open)
                return;
            BlockFromBoard b{node, c.type, c.bytes, get_be16(f.data), false, -1};
            b.crc_ok = b.crc == crc_of(b.bytes);
            // Gives 1 for a good CRC and 0 for a bad one or while nack_ is set; -1 stays when
            // withheld, and then nothing is sent below.
            if (!withhold_acks_)
                b.ack = b.crc_ok && !nack_ ? 1 : 0;
            ack = b.ack;
            if (b.type == TYPE_PRODUCT && b.crc_ok && relay_mask_ != 0) {
                // Queued as a copy, and before the move into blocks_ below, which empties b.
                to_relay_.push_back(b);
                relay_wake_.notify_one();
            }
            blocks_.push_back(std::move(b));
            // Closes the collection, so the node must announce again before more data is taken.
            c = Collection{};
        }
        if (ack >= 0)
            bus_.send(ID_BLOCK_ACK, {static_cast<std::uint8_t>(ack)});
    }
}

}  // namespace simgateway
