// Upgrade, mode and start-up messages.

#include "can/can_encode.h"
#include "can/can_send.h"
#include "can/gateway_messages.h"
#include "platform/trace.h"

#include <atomic>

using namespace can_encode;

namespace {

// Values of enter_exit in CAN_Send_ProgramMode; a call with another value sends no frame.
constexpr std::uint8_t PROGRAM_ENTER = 0;
constexpr std::uint8_t PROGRAM_EXIT = 1;

// The level of the last programming-mode call.
std::atomic<std::uint8_t> g_program_level{0};

}  // namespace

int CAN_Send_UI_Reboot_Cmd(std::uint8_t value)
{
    const int rc = send_byte(UI_REBOOT_ID, value);
    debug_printf("CAN_Send_UI_Reboot_Cmd sent\n");
    return rc;
}

int CAN_Send_Config_Status(std::uint8_t value) { return send_byte(CONFIG_STATUS_ID, value); }

int CAN_Send_Upgrade_Cmd_To_SUI(std::uint8_t kind)
{
    debug_printf("TO SUI");
    return send_byte(UPGRADE_TO_SUI_ID, kind);
}

int CAN_Send_CBRUpgrade_SlaveEnable_Cmd()
{
    CanMsg m = frame(CBR_SLAVE_ENABLE_ID, CAN_UI_NODES);
    // The node number is the byte index, so byte 0 holds node 0's enable value. The frame length
    // is CAN_UI_NODES as well, and the trace below prints bytes 0 to 5.
    for (std::uint8_t n = 0; n < CAN_UI_NODES; ++n)
        m.data[n] = CAN_CBRUpgradeSlaveEnableGet(n);
    const int rc = send(m);
    debug_printf("CAN_Send_CBRUpgrade_SlaveEnable_Cmd sent");
    debug_printf("CAN_Send_CBRUpgrade_SlaveEnable_Cmd : %d, %d  %d, %d  %d, %d, ", m.data[0], m.data[1], m.data[2],
                 m.data[3], m.data[4], m.data[5]);
    return rc;
}

int CAN_Send_Ack_To_SUI(std::uint8_t value)
{
    const int rc = send_byte(ACK_TO_SUI_ID, value);
    debug_printf("Ack to SUI SENT");
    return rc;
}

int Send_SwComplete_Ack_To_SUI(std::uint8_t image_code, std::uint8_t error_code)
{
    UIC_TRACE("Image_Type %d Error_type %d", image_code, error_code);
    // The first byte here is the node's bit, while the file event below carries the plain node
    // number.
    return send(frame(SW_COMPLETE_ACK_ID, 3, {node_bit(), image_code, error_code}));
}

int CAN_Send_File_Event_To_SUI(std::uint8_t file_type, std::uint8_t error_type, std::uint8_t event_type)
{
    UIC_TRACE("File_Type %d Error_type %d Event_Type %d", file_type, error_type, event_type);
    return send(frame(FILE_EVENT_ID, 4, {node(), file_type, error_type, event_type}));
}

int CAN_Send_ProgramMode(std::uint8_t enter_exit, std::uint8_t level)
{
    // The level is swapped in before the arguments are judged, so a call that sends nothing still
    // replaces it. Enter with level 3 sends 3 and remembers it; exit with level 0 then sends exit
    // with 3 and leaves 0 behind, so a second exit with 0 sends nothing and returns CAN_RESULT_OK.
    // An exit with a level other than 0 also sends nothing.
    const std::uint8_t remembered = g_program_level.exchange(level);
    std::uint8_t sent_level = 0;
    if (enter_exit == PROGRAM_EXIT && level == 0 && remembered != 0)
        sent_level = remembered;
    else if (enter_exit == PROGRAM_ENTER)
        sent_level = level;
    else
        return CAN_RESULT_OK;
    UIC_TRACE("enterExit %d programLevel %d", enter_exit, level);
    return send(frame(PROGRAM_MODE_ID, 3, {node(), enter_exit, sent_level}));
}

int CAN_Send_Fryer_Type_Message()
{
    // Read once, so the trace and the frame carry the same node number.
    const std::uint8_t n = node();
    const std::uint8_t type = byte_of(FRYER_TYPE);
    UIC_TRACE("Fryer_Type_Message UI_Id %d type %d", n, type);
    return send(frame(FRYER_TYPE_ID, 2, {n, type}));
}
