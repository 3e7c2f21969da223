/*
 * Reports what a panel message would carry by tracing the arguments, without building a frame or
 * handing anything to a bus. Each function stands alone, keeps no state and returns the constant
 * 1, so the result tells a caller nothing about delivery. The calls can therefore come in any
 * order and be repeated freely.
 */
#include "can/can_send.h"

#include "platform/trace.h"

// Until the link exists the encoders only report what they would send.

int CAN_Send_Setting_Changed(std::uint16_t setting_id, std::uint16_t new_value, std::uint16_t old_value)
{
    UIC_TRACE("setting %d newValue %d oldValue %d", setting_id, new_value, old_value);
    return 1;
}

int CAN_Send_Config_Status(std::uint8_t value)
{
    UIC_TRACE("config status %d", value);
    return 1;
}

int CAN_Send_ProgramMode(std::uint8_t enter_exit, std::uint8_t level)
{
    UIC_TRACE("program mode %d level %d", enter_exit, level);
    return 1;
}

int CAN_Send_Product_Name(std::uint8_t product)
{
    UIC_TRACE("product name %d", product);
    return 1;
}

int CAN_Send_Remote_Mon_Error(std::uint8_t e_number, std::uint8_t place)
{
    UIC_TRACE("remote monitoring error %d place %d", e_number, place);
    return 1;
}

int CAN_Send_Lon_Alarm_Status(std::uint8_t alarm_code, std::uint8_t vat, std::uint8_t on)
{
    UIC_TRACE("alarm %d vat %d on %d", alarm_code, vat, on);
    return 1;
}

int CAN_Send_VIB_E36_ERROR()
{
    UIC_TRACE("valve board state");
    return 1;
}

int CAN_Send_FIB_Reset_Req(std::uint8_t value)
{
    UIC_TRACE("filter board reset %d", value);
    return 1;
}

int CAN_Send_Cook_Status(const CookStatusRecord* record)
{
    // The record is read only for the trace, so a null pointer merely skips that line and the
    // result stays 1.
    if (record != nullptr)
        UIC_TRACE("cook status vat %u lane %u status %u product %u time %u", static_cast<unsigned>(record->vat),
                  record->lane, record->status, record->product, static_cast<unsigned>(record->time));
    return 1;
}
