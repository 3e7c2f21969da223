#pragma once
// The firmware transfer of the heating-control and valve-interface boards:
// a sub-machine of each board object's running state. It resets the board
// into its bootloader, takes hold of it, learns the write mailbox, writes the
// image block by block into the mailbox with function 16, lets the
// bootloader go and reads the board once more. Progress goes to the upgrade
// screen; the requester of the transfer gets the board's done or fail signal
// whatever ends it. The two boards differ only in the data of their
// FirmwareBoardKind and in the requests their FirmwareBoardPort makes.

#include "control/boards/board_bootloader.h"
#include "control/boards/board_request.h"
#include "control/boards/board_signals.h"
#include "control/boards/modbus_client.h"
#include "qf/qf.h"

#include <array>
#include <cstdint>

// How one board kind takes its firmware.
struct FirmwareBoardKind {
    const char* name;             // the block builder's name in assertion reports
    std::uint32_t largest_image;  // bytes
    std::uint16_t reply_timeout_ms;  // the client's reply time-out after block writing
    QSignal start_sig;
    QSignal stop_sig;
    // What the board's running state keeps handling during a transfer (the
    // board's start and stop, ...).
    std::array<QSignal, 3> running_sigs;
    QSignal timeout_sig;  // the owner's transfer time event
    QSignal delay_sig;    // the owner's poll time event, used for the reset delay
    QSignal done_sig;
    QSignal fail_sig;
    bool final_silence_done;   // a final read without a reply still ends as done
    bool traces;               // failure traces and the debug log of each step
    std::uint16_t mailbox;     // the one mailbox address the board may use; 0: any
    const char* last_block_trace;
    void (*image_read)(std::uint8_t* destination, std::uint32_t offset, std::uint32_t count);
};

extern const FirmwareBoardKind SIB_FIRMWARE;
extern const FirmwareBoardKind VIB_FIRMWARE;

inline constexpr QTimeEvtCtr FW_TRANSFER_TICKS = 24000;
inline constexpr QTimeEvtCtr FW_RESET_DELAY_TICKS = 300;
inline constexpr std::int8_t FW_PROBE_RETRIES = 5;
inline constexpr std::uint8_t FW_PROBE_CLIENT_RETRIES = 1;
inline constexpr std::uint8_t FW_COMMAND_RETRIES = 10;
inline constexpr std::uint8_t FW_BLOCK_RETRIES = 3;
inline constexpr std::uint16_t FW_BLOCK_REPLY_TIMEOUT_MS = 3000;

// What a board object does for its transfer. Requests go out on the board's
// own record (the transfer marks it) with the board as requester.
class FirmwareBoardPort {
public:
    virtual bool resetSend() = 0;
    virtual bool finalReadSend() = 0;
    // The final read's reply is in the board's read array.
    virtual void finalReadTaken() = 0;
    // The firmware version copy of the register image := 0.
    virtual void versionClear() = 0;
    // The image has no acceptable length: the board's own report to the
    // requester (may be null).
    virtual void imageRejected(QActive* requester) = 0;

protected:
    ~FirmwareBoardPort() = default;
};

class BoardFirmwareTransfer : public QHsm {
public:
    // The owner's record, its poll time event (the reset delay) and its
    // transfer time event.
    BoardFirmwareTransfer(const FirmwareBoardKind& kind, QActive* owner, FirmwareBoardPort* port,
                          QpModbusClient* client, std::uint8_t slave, BoardRequestRecord* record, QTimeEvt* delay,
                          QTimeEvt* timeout);

    // The owner's transfer state: entry, every event, exit. A transfer that
    // is left before its end answers the fail signal.
    enum class Step : std::uint8_t {
        taken,   // the transfer goes on (an event for the board itself is lost)
        ended,   // the owner goes back to idle
        passed,  // the owner's running state handles it
    };
    void begin(QActive* requester);
    Step take(QEvt const* e);
    void end();

    bool running() { return !isIn(&BoardFirmwareTransfer::inactive); }

private:
    QState initial(QEvt const* e);
    QState inactive(QEvt const* e);
    QState transfer(QEvt const* e);
    QState imageCheck(QEvt const* e);
    QState bootloader(QEvt const* e);
    QState reset(QEvt const* e);
    QState resetDelay(QEvt const* e);
    QState probe(QEvt const* e);
    QState holdBoot(QEvt const* e);
    QState bootMode(QEvt const* e);
    QState readMailbox(QEvt const* e);
    QState blockWriting(QEvt const* e);
    QState readChunk(QEvt const* e);
    QState writeBlock(QEvt const* e);
    QState leaveBoot(QEvt const* e);
    QState finalRead(QEvt const* e);

    void log(const char* text) const;
    void finish(bool done, const char* failure_trace);
    bool mailboxAddressAccepted() const;
    void bootModeWrite(std::uint16_t key);
    void blockBuild();

    const FirmwareBoardKind& kind_;
    QActive* owner_;
    FirmwareBoardPort* port_;
    QpModbusClient* client_;
    std::uint8_t slave_;
    BoardRequestRecord* record_;
    QTimeEvt* delay_;
    QTimeEvt* timeout_;
    QActive* requester_ = nullptr;
    bool waitingForLine_ = false;  // an earlier request's result is still due

    std::array<std::uint16_t, boot::REGISTERS> bootRegisters_{};
    std::array<std::uint16_t, boot::BOOT_MODE_REGISTERS> bootWords_{};
    std::array<std::uint8_t, boot::LENGTH_FIELD_BYTES> header_{};
    std::array<std::uint8_t, boot::MAX_CHUNK> chunk_{};
    std::array<std::uint16_t, boot::MAX_MAILBOX> block_{};
    std::uint16_t mailboxAddress_ = 0;
    std::uint16_t mailboxSize_ = 0;
    std::uint16_t dataBytes_ = 0;
    std::uint16_t chunkBytes_ = 0;
    std::uint32_t imageOffset_ = 0;
    std::uint32_t bytesSent_ = 0;
    std::uint32_t blocksLeft_ = 0;
    std::uint32_t imageLength_ = 0;
    std::int8_t probeRetries_ = 0;
};
