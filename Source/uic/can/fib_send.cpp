// Messages to the filter board.

#include "can/can_encode.h"
#include "can/can_send.h"
#include "can/can_services.h"
#include "control/boards/vib_registers.h"
#include "filtration/devices/valve_control.h"
#include "platform/byte_order.h"
#include "platform/trace.h"

#include <array>

using namespace can_encode;

namespace {

// Valve positions as the report carries them.
constexpr std::uint8_t POSITION_CLOSED = 0;
constexpr std::uint8_t POSITION_OPEN = 1;
constexpr std::uint8_t POSITION_NONE = 2;  // status 0
// Sent when the status matches none of the three known values, and for every valve when register
// 142 reads 0.
constexpr std::uint8_t POSITION_OTHER = 3;
// A valve the valve-interface board reports nothing for.
constexpr std::uint16_t STATUS_NONE = 0;

// The report's valves in byte order, with their valve-board index and the
// commands that tell the valve-control object their position.
struct ReportedValve {
    std::uint8_t index;
    std::uint16_t closed_sig;
    std::uint16_t open_sig;
};
// Row order is the wire order: row i fills data byte 1 + i, so RV3 is byte 1 and DV2 is byte 4.
// Reordering rows changes the message, and another row needs a longer frame than the 5 bytes set
// in CAN_Send_Valve_Status.
constexpr std::array<ReportedValve, 4> REPORTED_VALVES{{
    {vib::VALVE_RV3, VALVE_RV3_CLOSED_SIG, VALVE_RV3_OPEN_SIG},
    {vib::VALVE_RV1, VALVE_RV1_CLOSED_SIG, VALVE_RV1_OPEN_SIG},
    {vib::VALVE_RV4, VALVE_RV4_CLOSED_SIG, VALVE_RV4_OPEN_SIG},
    {vib::VALVE_DV2, VALVE_DRAIN_CLOSED_SIG, VALVE_DRAIN_OPEN_SIG},
}};

// The version request's last byte.
constexpr std::uint8_t VERSION_ASKED = 1;
constexpr std::uint8_t NIBBLE = 0x0F;
constexpr unsigned HIGH_NIBBLE_SHIFT = 4;

constexpr std::uint8_t OIB_AIR_CONFIRMED = 1;
constexpr std::uint8_t OIB_AIR_UNCONFIRMED = 2;

}  // namespace

int CAN_Send_FIB_Reset_Req(std::uint8_t value)
{
    debug_printf("FIB RESET REQUEST SENT = %d", value);
    return send(frame(FIB_RESET_ID, 2, {node_bit(), value}));
}

int CAN_Send_Version_Request() { return send(frame(VERSION_REQUEST_ID, 4, {node_bit(), 0, 0, VERSION_ASKED})); }

int CAN_Send_FILTER_REQ_Cmd(std::uint8_t request, std::uint8_t value, std::uint8_t extra, std::uint8_t vat)
{
    debug_printf("CAN_Send_FILTER_REQ_Cmd %d %d %d ", request, value, extra);
    return send(frame(FILTER_REQUEST_ID, 4, {vat_mask(vat), request, value, extra}));
}

int CAN_Send_FILTER_RESP_Cmd(std::uint8_t mask_bits, std::uint16_t response, std::uint16_t extra)
{
    // Only the mask byte is given here; the two 16-bit values fill the other four bytes, low byte
    // first, so response 0x0102 goes out as 02 01.
    CanMsg m = frame(FIB_FILTER_RESPONSE_ID, 5, {node_shifted(mask_bits)});
    put_le16(&m.data[1], response);
    put_le16(&m.data[3], extra);
    return send(m);
}

int CAN_Send_Manual_Filter_Cmd(std::uint8_t vat, std::uint8_t command1, std::uint8_t command2, std::uint8_t command3,
                               std::uint8_t command4)
{
    // Two commands share one byte, command1 in the low nibble and command2 in the high one: 3 and
    // 2 give 0x23. Bits above the low four of either are dropped, while command3 and command4 keep
    // their full byte.
    const auto commands12 = static_cast<std::uint8_t>((command1 & NIBBLE) | ((command2 & NIBBLE) << HIGH_NIBBLE_SHIFT));
    const int rc = send(frame(MANUAL_FILTER_ID, 4, {vat_mask(vat), commands12, command3, command4}));
    debug_printf("message id  Manual filter is sent.................");
    return rc;
}

int CAN_Send_Filter_Pad_Time_Cmd()
{
    const std::uint8_t pad = byte_of(CHANGE_FILTER_PAD);
    debug_printf("Filter_Pad_Time = %d", pad);
    return send(frame(FILTER_PAD_ID, 1, {pad}));
}

int CAN_Send_FIB_Output_Cmd(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return send(frame(FIB_OUTPUT_ID, 5, {node_bit(), a, b, c, d}));
}

// Besides sending the report, this passes each open or closed position to the valve-control
// object, so a call has an effect on this board too. Those commands go out before the frame is
// sent, whatever send returns.
int CAN_Send_Valve_Status(std::uint8_t mask_bits)
{
    const CanServices& s = CAN_services();
    CanMsg m = frame(VALVE_STATUS_ID, 5, {node_shifted(mask_bits)});
    // When this register is 0 the valve statuses are not read: all four positions go out as 3 and
    // no valve command is given.
    const bool no_data = s.vib_reg142() == 0;
    for (std::size_t i = 0; i < REPORTED_VALVES.size(); ++i) {
        const ReportedValve& v = REPORTED_VALVES[i];
        std::uint8_t position = POSITION_OTHER;
        if (!no_data) {
            const std::uint16_t status = s.vib_valve_status(v.index);
            if (status == vib::VALVE_CLOSED) {
                position = POSITION_CLOSED;
                s.valve_command(v.closed_sig);
            } else if (status == vib::VALVE_OPEN) {
                position = POSITION_OPEN;
                s.valve_command(v.open_sig);
            } else if (status == STATUS_NONE) {
                // Position 2 goes only into the report; valve control is told nothing.
                position = POSITION_NONE;
            }
        }
        m.data[1 + i] = position;
    }
    return send(m);
}

int CAN_Send_OIB_Sensor_Status(std::uint8_t vat)
{
    const CanServices& s = CAN_services();
    std::uint8_t state = s.vib_oib_state(vat);
    // Only the air state is refined by the vat's flag, to 1 when it is set and 2 when it is not;
    // any other state is sent as read.
    if (state == vib::OIB_AIR)
        state = s.vib_vat_flag(vat) != 0 ? OIB_AIR_CONFIRMED : OIB_AIR_UNCONFIRMED;
    return send(frame(OIB_SENSOR_ID, 2, {vat_mask(vat), state}));
}
