#pragma once
// What every message encoder of this directory shares: this board's node and
// its mask bit, the fryer's vat layout, a frame of an id and length, the send
// and the ids of the messages, in one table. Encoders read the node at each
// call.

#include "can/can_link.h"
#include "params/param_db.h"
#include "params/param_ids.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace can_encode {

// Nodes above this have no bit in a node mask.
inline constexpr std::uint8_t NODE_MASK_BITS = 8;
// Added to the node mask of a message about the left vat of a split fryer.
inline constexpr std::uint8_t LEFT_VAT_MASK = 0x40;
// VAT_LIB_SIZE values.
inline constexpr std::uint32_t FULL_VAT = 0;
inline constexpr std::uint32_t SPLIT_VAT = 1;
// The vat code of a full-vat fryer.
inline constexpr std::uint8_t FULL_VAT_CODE = 2;
inline constexpr std::uint8_t FULL_FRAME = 8;
inline constexpr std::uint8_t MASTER = 0;

// SYS_ERROR_FLAGS: byte 0 is the E41 flag; the messages also carry byte 2.
inline constexpr std::size_t SYS_ERROR_FLAGS_SIZE = 8;
inline constexpr std::size_t E41_BYTE = 0;
inline constexpr std::size_t SYS_ERROR_BYTE2 = 2;

// The system settings message (0x2E): flags in bytes 3, 4 and 7.
namespace system_settings {
inline constexpr std::uint8_t BIT0 = 0x01;
inline constexpr std::uint8_t BIT1 = 0x02;
inline constexpr std::uint8_t BIT2 = 0x04;
inline constexpr std::uint8_t TWO_BITS = 0x03;
inline constexpr unsigned BRIGHTNESS_SHIFT = 4;
inline constexpr unsigned CLEAN_TYPE_SHIFT = 2;
inline constexpr unsigned ATO_TYPE_SHIFT = 4;
inline constexpr std::uint8_t BRIGHTNESS_STEP = 10;
}  // namespace system_settings

// The access-code message (0x160): the code of level selector 0..3, its
// decimal digits as nibbles, 0xF where no digit is.
namespace access_code {
inline constexpr std::array<ParamId, 4> PARAMS = {PASSCODE_LEVEL0, PASSCODE_LEVEL1, PASSCODE_LEVEL2, PASSCODE_LEVEL3};
inline constexpr std::size_t TEXT_SIZE = 15;
inline constexpr std::uint8_t NO_DIGIT = 0xF;
inline constexpr std::uint8_t LAST_DIGIT = 9;
inline constexpr std::uint8_t SELECTOR_MASK = 0x0F;
}  // namespace access_code

inline std::uint8_t node() { return CAN_UiNodeId(); }

// 1 << node, 0 for a node above 7.
inline std::uint8_t node_bit()
{
    const std::uint8_t n = node();
    return n < NODE_MASK_BITS ? static_cast<std::uint8_t>(1u << n) : 0;
}

inline std::uint32_t vat_lib_size() { return NVM_paramGetValue(VAT_LIB_SIZE); }
inline bool split_fryer() { return vat_lib_size() == SPLIT_VAT; }

// Mask bits shifted to this board's node (0 for a node above 7).
inline std::uint8_t node_shifted(std::uint8_t mask_bits)
{
    const std::uint8_t n = node();
    return n < NODE_MASK_BITS ? static_cast<std::uint8_t>(mask_bits << n) : 0;
}

// The node bit, with the left-vat bit for vat 0 of a split fryer.
inline std::uint8_t vat_mask(std::uint8_t vat)
{
    const std::uint8_t bit = node_bit();
    return split_fryer() && vat == 0 ? static_cast<std::uint8_t>(bit | LEFT_VAT_MASK) : bit;
}

inline std::uint8_t byte_of(ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); }

inline std::array<std::uint8_t, SYS_ERROR_FLAGS_SIZE> sys_error_flags()
{
    std::array<std::uint8_t, SYS_ERROR_FLAGS_SIZE> f{};
    NVM_paramGet(SYS_ERROR_FLAGS, f.data());
    return f;
}

// A standard data frame of an id and length, data zero.
inline CanMsg frame(std::uint32_t id, std::uint8_t dlc)
{
    CanMsg m;
    m.id = id;
    m.dlc = dlc;
    return m;
}

// The same with its first bytes given.
inline CanMsg frame(std::uint32_t id, std::uint8_t dlc, std::initializer_list<std::uint8_t> bytes)
{
    CanMsg m = frame(id, dlc);
    std::size_t i = 0;
    for (std::uint8_t b : bytes) {
        if (i >= m.data.size())
            break;
        m.data[i++] = b;
    }
    return m;
}

inline int send(const CanMsg& m) { return CAN_Send(&m); }
inline int send_byte(std::uint32_t id, std::uint8_t value) { return send(frame(id, 1, {value})); }

// The result of several sends: the first failure, else success.
inline int first_failure(std::initializer_list<int> results)
{
    for (int r : results)
        if (r != CAN_RESULT_OK)
            return r;
    return CAN_RESULT_OK;
}

// Packs values of 9 bits each, least significant bit first, from bit 0 of
// out[0] on (the layout of the temperature messages); a value above the
// field's top is sent as the top.
inline constexpr std::uint16_t PACK9_MAX = 0x1FF;
void pack9(std::initializer_list<std::uint16_t> values, std::uint8_t* out);

// ---------------------------------------------------------------------------
// The ids of the messages this board sends, by message.

// Settings and configuration (can_send_settings.cpp).
inline constexpr std::uint32_t VOLUME_TONE_ID = 0x70;
inline constexpr std::uint32_t FILTER_PROMPT_ID = 0x72;
inline constexpr std::uint32_t COOKS_TO_FILTER_ID = 0x74;
inline constexpr std::uint32_t FILTER_LOCKOUT_ID = 0x75;
inline constexpr std::uint32_t SKIPPED_FILTER_TYPE_ID = 0x77;
inline constexpr std::uint32_t FILTER_OFF_TIME_ID = 0x7A;
inline constexpr std::uint32_t FILTER_OFF_SLOT_ID = 0x7B;
inline constexpr std::uint32_t NIGHTLY_FILTER_ID = 0x87;
inline constexpr std::uint32_t ENERGY_SAVING_ID = 0x8A;
inline constexpr std::uint32_t LANE_ASSIGNMENT_ID = 0x8D;
inline constexpr std::uint32_t ALARM_SETTINGS_ID = 0x8E;
inline constexpr std::uint32_t BASKET_LIFT_ID = 0x92;
inline constexpr std::uint32_t MENU_BOOK_ID = 0x93;
inline constexpr std::uint32_t AUTOMENU_ID = 0x94;
inline constexpr std::uint32_t ATO_ENABLE_ID = 0x9C;
inline constexpr std::uint32_t LOW_TEMP_ALARM_ID = 0x9D;
inline constexpr std::uint32_t SEDIMENT_TRAY_ID = 0x9E;
inline constexpr std::uint32_t TEMPERATURE_DISPLAY_ID = 0x9F;
inline constexpr std::uint32_t CUSTOMER_TYPE_ID = 0xA1;
inline constexpr std::uint32_t TRANSFER_COUNT_ID = 0xA2;
inline constexpr std::uint32_t TRANSFER_ACK_ID = 0xA3;
inline constexpr std::uint32_t SYNC_END_ID = 0xA4;
inline constexpr std::uint32_t BYPASS_BUTTON_ID = 0xA5;
inline constexpr std::uint32_t OQS_SETTINGS_ID = 0x14F;
inline constexpr std::uint32_t FLOW_RATE_ID = 0x150;
inline constexpr std::uint32_t DEMO_MODE_ID = 0x151;
inline constexpr std::uint32_t ACCESS_CODE_ID = 0x160;
inline constexpr std::uint32_t DST_ID = 0x161;
inline constexpr std::uint32_t BLOWER_TYPE_ID = 0x166;
inline constexpr std::uint32_t FILTER_TIMES_ID = 0x167;
inline constexpr std::uint32_t SCREEN_SAVER_ID = 0x170;
inline constexpr std::uint32_t OIL_ROTATION_ID = 0x19C;
inline constexpr std::uint32_t FILTER_TIMES_2_ID = 0x1A0;
inline constexpr std::uint32_t CLEAN_SCREEN_ID = 0x1B0;
inline constexpr std::uint32_t SETTING_CHANGED_ID = 0x652;

// Status and events (can_send_status.cpp); a _BASE id is followed by one id per vat or record.
inline constexpr std::uint32_t FRYPOT_STATUS_BASE = 0x1B;
inline constexpr std::uint32_t FILTER_RESPONSE_ID = 0x26;
inline constexpr std::uint32_t DUPLICATE_UNIT_ID = 0x42;
inline constexpr std::uint32_t OIP_ID = 0x45;
inline constexpr std::uint32_t REMOTE_MON_BASE = 0x10D;
inline constexpr std::uint32_t PROBE_TEMP_ID = 0x14B;
inline constexpr std::uint32_t DATA_REQUEST_ACK_ID = 0x169;
inline constexpr std::uint32_t VIB_STATUS_BYTE_IDS[] = {0x16B, 0x16D, 0x16F};
inline constexpr std::uint32_t E64_CLEAR_ID = 0x171;
inline constexpr std::uint32_t AIF_TEMP_ID = 0x173;
inline constexpr std::uint32_t OQS_DATA_BASE = 0x178;
inline constexpr std::uint32_t MISC_ON_TIME_BASE = 0x180;
inline constexpr std::uint32_t ENERGY_SAVER_ACK_ID = 0x187;
inline constexpr std::uint32_t VAT_OFF_ACK_ID = 0x189;
inline constexpr std::uint32_t QUERY_18A_ACK_ID = 0x18B;
inline constexpr std::uint32_t PRODUCT_NAME_ID = 0x18D;
inline constexpr std::uint32_t COOK_STATUS_ID = 0x18F;
inline constexpr std::uint32_t COOK_TEMPERATURES_ID = 0x190;
inline constexpr std::uint32_t SMART_FILTER_ID = 0x193;
inline constexpr std::uint32_t E83_RESET_ID = 0x194;
inline constexpr std::uint32_t CFP_RESET_ID = 0x196;
inline constexpr std::uint32_t RECIPE_CHANGE_ID = 0x198;
inline constexpr std::uint32_t OQS_SENSOR_RESET_ID = 0x199;
inline constexpr std::uint32_t RECOVERY_COUNT_ID = 0x19A;
inline constexpr std::uint32_t FRYPOT_REQUEST_ID = 0x19D;
inline constexpr std::uint32_t FRYPOT_RESPONSE_ID = 0x19E;
inline constexpr std::uint32_t ROTATE_OIL_ID = 0x19F;
inline constexpr std::uint32_t LANE_ASSIGNMENT_STATUS_ID = 0x1A3;
inline constexpr std::uint32_t AF_CFP_RESET_ID = 0x1A4;
inline constexpr std::uint32_t FIB_STATUS_REQUEST_ID = 0x1E0;
inline constexpr std::uint32_t LON_ALARM_BASE = 0x241;
inline constexpr std::uint32_t VAT_STATISTICS_BASE = 0x24D;
inline constexpr std::uint32_t ACCESS_LEVEL_LOGIN_ID = 0x254;
inline constexpr std::uint32_t OIL_LIFE_DATES_BASE = 0x300;
inline constexpr std::uint32_t OIL_COUNTERS_RIGHT_BASE = 0x306;
inline constexpr std::uint32_t OIL_COUNTERS_LEFT_BASE = 0x312;
inline constexpr std::uint32_t OQS_REQUEST_BASE = 0x522;
inline constexpr std::uint32_t GATEWAY_DATA_REQUEST_ID = 0x603;
inline constexpr std::uint32_t NTP_STATUS_ID = 0x654;

// Upgrade, mode and start-up (can_send_upgrade.cpp).
inline constexpr std::uint32_t UPGRADE_TO_SUI_ID = 0x153;
inline constexpr std::uint32_t CBR_SLAVE_ENABLE_ID = 0x154;
inline constexpr std::uint32_t ACK_TO_SUI_ID = 0x155;
inline constexpr std::uint32_t SW_COMPLETE_ACK_ID = 0x156;
inline constexpr std::uint32_t CONFIG_STATUS_ID = 0x164;
inline constexpr std::uint32_t UI_REBOOT_ID = 0x195;
inline constexpr std::uint32_t FILE_EVENT_ID = 0x650;
inline constexpr std::uint32_t PROGRAM_MODE_ID = 0x651;
inline constexpr std::uint32_t FRYER_TYPE_ID = 0x653;

// To the filter board (fib_send.cpp).
inline constexpr std::uint32_t FIB_OUTPUT_ID = 0x21;
inline constexpr std::uint32_t VALVE_STATUS_ID = 0x24;
inline constexpr std::uint32_t FILTER_REQUEST_ID = 0x25;
inline constexpr std::uint32_t FIB_FILTER_RESPONSE_ID = 0x29;
inline constexpr std::uint32_t VERSION_REQUEST_ID = 0x2A;
inline constexpr std::uint32_t MANUAL_FILTER_ID = 0x105;
inline constexpr std::uint32_t OIB_SENSOR_ID = 0x31;
inline constexpr std::uint32_t FILTER_PAD_ID = 0x43;
inline constexpr std::uint32_t FIB_RESET_ID = 0x109;

// To the other panel boards (panel_send.cpp).
inline constexpr std::uint32_t SYSTEM_CONFIG_BASE = 0x01;
inline constexpr std::uint32_t TEMPERATURES_BASE = 0x0F;
inline constexpr std::uint32_t AIF_TEMPERATURES_BASE = 0x15;
inline constexpr std::uint32_t DATE_TIME_ID = 0x27;
inline constexpr std::uint32_t SYSTEM_SETTINGS_ID = 0x2E;
inline constexpr std::uint32_t VATLIB_STATUS_BASE = 0x33;
inline constexpr std::uint32_t STARTUP_ID = 0x39;
inline constexpr std::uint32_t LANGUAGE_ID = 0x10B;
inline constexpr std::uint32_t VIB_STATE_ID = 0x10C;
inline constexpr std::uint32_t SYSTEM_CONFIG_2_ID = 0x1D0;
inline constexpr std::uint32_t COMMISSION_DATE_ID = 0x340;
inline constexpr std::uint32_t TIME_SINCE_ATO_ID = 0x341;
inline constexpr std::uint32_t FILTRATION_AVAILABLE_ID = 0x342;

// Technician-mode answers (tech_mode.cpp).
inline constexpr std::uint32_t MODE_ANSWER_ID = 0x124;
inline constexpr std::uint32_t QUERY_ANSWER_ID = 0x126;
inline constexpr std::uint32_t VERSION_ANSWER_ID = 0x128;
inline constexpr std::uint32_t OIL_LEVEL_ANSWER_ID = 0x132;
inline constexpr std::uint32_t DRAIN_VALVE_ANSWER_ID = 0x136;
inline constexpr std::uint32_t RETURN_VALVE_ANSWER_ID = 0x138;
inline constexpr std::uint32_t TEMP_ANSWER_ID = 0x149;

}  // namespace can_encode
