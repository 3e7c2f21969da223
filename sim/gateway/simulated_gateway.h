#pragma once
// The simulated connectivity gateway as a member of the emulated CAN bus. It
// speaks the gateway's side of the messages a panel board exchanges with it:
// upgrade notices and their end, remote configuration start, stop and
// version, its own version (carrying the IO board's) and status (also when
// asked with 0x602 and 0x603), its cellular identity (the IMEI, the SIM number over several
// frames), energy-saver and vat-off commands, the status, vat-library and
// identify requests, and both directions of the block transfer with its own
// announce, clear-to-send, data, CRC and acknowledgement steps. Tests script
// it (faults included: a bad CRC, too many bytes, a refused clear to send,
// withheld or negative acknowledgements) and read back every frame the
// boards sent it through bus(). Like the fryer's gateway it passes a product
// record one board sent on to the fryer's other boards (relay_products), and
// tells the boards the filter system's parameters (0x162) from its start and
// every few seconds, so a board started later learns them too.

#include "canbus/scripted_member.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simgateway {

// Ids the gateway sends.
inline constexpr std::uint32_t ID_UPGRADE_NOTICE = 0x152;
inline constexpr std::uint32_t ID_UPGRADE_FILES = 0x1A2;
inline constexpr std::uint32_t ID_UPGRADE_DONE = 0x157;
inline constexpr std::uint32_t ID_REMOTE_CONFIG = 0x163;
inline constexpr std::uint32_t ID_CONFIG_VERSION = 0x165;
inline constexpr std::uint32_t ID_INFO = 0x175;
inline constexpr std::uint32_t ID_FILTER_SYSTEM = 0x162;
inline constexpr std::uint32_t ID_STATUS = 0x600;
inline constexpr std::uint32_t ID_VERSION = 0x601;
inline constexpr std::uint32_t ID_ENERGY_SAVER = 0x186;
inline constexpr std::uint32_t ID_VAT_OFF = 0x188;
inline constexpr std::uint32_t ID_STATUS_REQUEST = 0x240;
inline constexpr std::uint32_t ID_IDENTIFY = 0x253;
inline constexpr std::uint32_t ID_VATLIB_REQUEST = 0x255;
inline constexpr std::uint32_t ID_BLOCK_ANNOUNCE = 0x256;
inline constexpr std::uint32_t ID_BLOCK_ANNOUNCE_2 = 0x279;
inline constexpr std::uint32_t ID_BLOCK_CTS = 0x25D;
inline constexpr std::uint32_t ID_BLOCK_DATA = 0x264;
inline constexpr std::uint32_t ID_BLOCK_DATA_2 = 0x27A;
inline constexpr std::uint32_t ID_BLOCK_CRC = 0x26B;
inline constexpr std::uint32_t ID_BLOCK_CRC_2 = 0x27B;
inline constexpr std::uint32_t ID_BLOCK_ACK = 0x272;
// Ids the boards send it.
inline constexpr std::uint32_t ID_ACK_TO_GATEWAY = 0x155;
inline constexpr std::uint32_t ID_CONFIG_STATUS = 0x164;
inline constexpr std::uint32_t ID_VERSION_REQUEST = 0x602;
inline constexpr std::uint32_t ID_DATA_REQUEST = 0x603;
inline constexpr std::uint32_t ID_ENERGY_SAVER_ANSWER = 0x187;
inline constexpr std::uint32_t ID_VAT_OFF_ANSWER = 0x189;
inline constexpr std::uint32_t ID_BOARD_CTS_BASE = 0x25E;       // + log2(target bit)
inline constexpr std::uint32_t ID_BOARD_ACK_BASE = 0x273;       // + log2(target bit)
inline constexpr std::uint32_t ID_BOARD_ANNOUNCE_BASE = 0x257;  // + node
inline constexpr std::uint32_t ID_BOARD_DATA_BASE = 0x265;      // + node
inline constexpr std::uint32_t ID_BOARD_CRC_BASE = 0x26C;       // + node
inline constexpr std::uint8_t NODES = 6;

// The filter system's parameters, 0x162's bytes 1..4 (byte 0 is 0). The
// fryer's own: a filter board that filters by itself, no boil-out running.
struct FilterSystem {
    std::uint8_t subcode = 0;
    std::uint8_t code = 10;
    std::uint8_t third = 0;
    std::uint8_t boil_out = 0;
    bool operator==(const FilterSystem&) const = default;
};
inline constexpr auto FILTER_SYSTEM_PERIOD = std::chrono::seconds(2);

// A block the gateway sends to a board.
struct BlockToBoard {
    std::uint8_t type = 3;
    std::uint8_t target_bit = 1;
    std::vector<std::uint8_t> bytes;  // more than 60 is outside the protocol, and allowed
    bool bad_crc = false;
    bool second_ids = false;  // 0x279, 0x27A, 0x27B
};
// How the board answered: -1 for no answer within the wait.
struct BlockResult {
    int cts = -1;
    int ack = -1;
};

// A block a board sent to the gateway.
struct BlockFromBoard {
    std::uint8_t node = 0;
    std::uint8_t type = 0;
    std::vector<std::uint8_t> bytes;
    std::uint16_t crc = 0;  // as received
    bool crc_ok = false;
    int ack = -1;  // what the gateway answered, -1 withheld
};

class SimulatedGateway {
public:
    SimulatedGateway();
    ~SimulatedGateway();
    SimulatedGateway(const SimulatedGateway&) = delete;
    SimulatedGateway& operator=(const SimulatedGateway&) = delete;

    bool start(const std::string& bus_path);
    void stop();
    // The gateway's connection: any frame, scripted answers, what it received.
    ScriptedBusMember& bus() { return bus_; }

    // Upgrade coordination.
    bool upgrade_notice(std::uint8_t images);  // bit 0 menu, bits 1..7 images
    bool upgrade_files(std::uint16_t files);   // bit 4 menu, any other an image
    bool upgrade_done(std::uint8_t which);     // bit 0 menu, bit 1 software
    // Remote configuration.
    bool config_start(std::uint8_t kind);
    bool config_stop(std::uint8_t kind);
    bool config_version(std::uint16_t version);

    // Its own version, status and cellular identity, sent now and as the
    // answers to 0x602 (version) and 0x603 (status, IMEI, SIM number). Words
    // 1..3 of the version are the IO board's as it last announced it
    // (ioboard/io_board.h), 0 while none did.
    void set_version(std::array<std::uint16_t, 4> words);
    void set_status(std::uint8_t bits);
    void set_imei(const std::string& digits);
    void set_sim_number(const std::string& text);
    bool send_version();
    bool send_status();
    // The IMEI's digits packed two a byte (kinds 5 and 6) with the digit count.
    bool send_imei();
    // Kind 7 with the length and 5 characters, then 6 characters a frame in
    // kinds 8, 9, 10, 8, ... until the text is out, the last padded with zeros.
    bool send_sim_number();
    // Gateway information of kinds 0..4: the kind, then up to 6 bytes.
    bool send_info(std::uint8_t kind, std::vector<std::uint8_t> bytes);

    // The filter system's parameters, sent at once when they change. A
    // 0x162 another member sends (a tool or a test playing this part) sets
    // them as well, and the gateway sends them again at once, so that frame's
    // values are the ones the boards keep.
    void set_filter_system(const FilterSystem& values);
    FilterSystem filter_system() const;
    bool send_filter_system();

    // Commands and requests to the boards.
    bool energy_saver(std::uint8_t node_mask, std::uint8_t vat, bool leave);
    bool vat_off(std::uint8_t node_mask, std::uint8_t vat);
    bool status_request();
    bool vatlib_request(std::uint8_t node_mask);
    bool identify();

    // Sends a block to a board through all its steps and waits for each
    // answer up to timeout_ms: announce, clear to send, data in frames of 8,
    // CRC, acknowledgement. A refused clear to send ends it there.
    BlockResult send_block(const BlockToBoard& block, int timeout_ms);

    // Blocks from the boards: the clear to send (refused while set), and the
    // acknowledgement (withheld, or 0 for every block, while set).
    void refuse_cts(bool on);
    void withhold_acks(bool on);
    void nack_blocks(bool on);
    std::vector<BlockFromBoard> blocks() const;
    bool wait_blocks(std::size_t n, int timeout_ms) const;

    // The boards (bits of their nodes) a product record is passed on to: each
    // sound product record (type 0) a board sent goes on to every other board
    // of the mask, in a thread of its own, as the gateway shares an edited
    // product within the fryer; a board that ignores or refuses it is offered
    // it again, up to ten times. 0 (the start) passes nothing on.
    void relay_products(std::uint8_t node_mask);
    // The records passed on so far: the receiving node and how it answered
    // the last offer.
    struct Relayed {
        std::uint8_t node = 0;
        std::vector<std::uint8_t> bytes;
        BlockResult result;
    };
    std::vector<Relayed> relayed() const;

private:
    struct Collection {
        bool open = false;
        std::uint8_t type = 0;
        std::vector<std::uint8_t> bytes;
    };
    void on_frame(const can_frame& f);
    void relay_loop();
    void announce_loop();
    int answer_after(std::uint32_t id, std::size_t before, int timeout_ms) const;

    ScriptedBusMember bus_;
    mutable std::mutex lock_;  // guards everything below
    std::array<std::uint16_t, 4> version_{1, 0, 0, 0};
    std::uint8_t status_ = 0;
    std::string imei_;
    std::string sim_;
    FilterSystem filter_system_{};
    bool refuse_cts_ = false;
    bool withhold_acks_ = false;
    bool nack_ = false;
    std::array<Collection, NODES> collecting_{};
    std::vector<BlockFromBoard> blocks_;
    std::uint8_t relay_mask_ = 0;
    std::deque<BlockFromBoard> to_relay_;
    std::vector<Relayed> relayed_;
    bool stopping_ = false;
    std::condition_variable relay_wake_;
    std::condition_variable announce_wake_;
    std::thread relay_thread_;  // last: started after everything they read
    std::thread announce_thread_;
};

}  // namespace simgateway
