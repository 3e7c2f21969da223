#pragma once
// The Modbus client and both heating-control board objects set up as the
// bootstrap sets them up, started on a test's framework.

#include "control/boards/modbus_client.h"
#include "control/boards/sib_board.h"
#include "platform/serial.h"
#include "qf/qf_test.h"

#include <array>

// The client's buffers and port, as the bootstrap gives them.
inline void client_prepare(QpModbusClient& client, std::array<std::uint8_t, MODBUS_BUFFER_SIZE>& tx,
                           std::array<std::uint8_t, MODBUS_BUFFER_SIZE>& rx)
{
    QpModbusClient_setBuffers(&client, tx.data(), rx.data(), static_cast<std::uint16_t>(tx.size()),
                              static_cast<std::uint16_t>(rx.size()));
    QpModbusClient_portSet(&client, UART_PORT_PBUS);
}

inline void start_client_and_boards(qf_test::Framework& fw, QpModbusClient& client, SibBoard& sib0, SibBoard& sib1,
                                    std::array<std::uint8_t, MODBUS_BUFFER_SIZE>& tx,
                                    std::array<std::uint8_t, MODBUS_BUFFER_SIZE>& rx)
{
    client_prepare(client, tx, rx);
    QpModbusClient_setPollTimeOut(&client, SIB_REPLY_TIMEOUT_MS);
    fw.start(client, 2, 60);
    fw.start(sib0, 3, 60);
    fw.start(sib1, 4, 60);
}
