#pragma once
// The two serial ports: port 0, the write-only console ("/dev/ttySTM0",
// 115200 8N1), and port 1, the RS-485 bus ("/dev/ttySTM2", 57600 8E1) on
// which the Modbus client talks to the boards.
//
// Input on port 1 raises SIGIO; the receive-poll task turns the flag into a
// UART_RX_SIG event for the port's registered client at most once per 1 ms
// poll, and the transmit-done task posts UART_TX_DONE_SIG after every send
// on port 1 (once the bytes were handed to the driver, not when they left the
// wire). On a host the devices are pseudo-terminals made by the simulator and
// linked at the board's paths in the install root; a port without the kernel's
// RS-485 mode traces that and goes on.
//
// Results follow the drivers' rule: byte counts, 0 on error or for a port
// other than 0 and 1.

#include "control/boards/board_signals.h"
#include "qf/qf_active.h"

#include <cstdint>
#include <span>

inline constexpr std::uint8_t UART_PORT_CONSOLE = 0;
inline constexpr std::uint8_t UART_PORT_PBUS = 1;
inline constexpr std::uint8_t UART_PORT_COUNT = 2;
// A transfer's length is one byte wide.
inline constexpr std::size_t UART_MAX_TRANSFER = 255;

// Event flags of the transmit-done task: UART_Send on port 1 sets both.
inline constexpr std::uint16_t UART_TXDONE_FLAGS = 0x3;

// Installs the SIGIO handler, opens and configures port 0 then port 1 and
// clears port 1's client record.
void serial_init();

// Opens and configures one port; a port that cannot be opened keeps no
// descriptor (its transfers return 0).
void UART_Init(std::uint8_t port);
void UART_InitClient(std::uint8_t port);
void UART_RegisterClient(std::uint8_t port, QActive* client);

// Writes the bytes (at most 255); the number written. On port 1 the
// transmit-done task is woken whatever the write returned.
std::uint16_t UART_Send(std::uint8_t port, std::span<const std::uint8_t> data);
// Reads up to buffer.size() (at most 255) waiting bytes of port 1 without
// waiting; 0 when none wait, on error and for other ports.
std::uint16_t UART_Receive(std::uint8_t port, std::span<std::uint8_t> buffer);
// Bytes waiting on port 0 or 1.
std::uint16_t UART_RxCount(std::uint8_t port);
// Discards unread input; 1.
std::uint8_t UART_FlushRx(std::uint8_t port);
// Closes port 1 and opens and configures it again; the client stays registered.
// Transfers of other threads wait while it runs.
void UART_Reinit_PBUS();
void UART_ClosePort(std::uint8_t port);

// Posts port 1's receive event to its client when bytes wait.
void USART_Send_Rx_Event();
// Posts port 1's transmit-done event to its client.
void USART_Send_Tx_Event();

// The tasks: receive poll (priority 7, every 1 ms) and transmit done
// (priority 8, event flags 1 or 2). Neither returns.
void uart_rxpoll_task();
void uart_txdone_task();

// What a port's transfers reach: the device by default. Tests put a scripted
// line in its place; the rest of the driver (client, events) is unchanged.
class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Bytes taken, or -1 on error.
    virtual int send(std::span<const std::uint8_t> bytes) = 0;
    // Bytes read without waiting (0 when none), or -1 on error.
    virtual int receive(std::span<std::uint8_t> buffer) = 0;
    // Bytes waiting, or -1 on error.
    virtual int waiting() = 0;
    virtual void flush_rx() = 0;
};
// Puts a line in place of a port's device (nullptr: the device again).
void UART_SetLine(std::uint8_t port, SerialLine* line);
