// Messages a panel board sends to the other panel boards: configuration, date
// and time, shared settings and the per-second status.

#include "can/can_encode.h"
#include "can/can_send.h"
#include "can/can_services.h"
#include "control/clock/clock_ao.h"
#include "control/clock/clock_timers.h"
#include "params/record_access.h"
#include "platform/byte_order.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "screens/settings/information/oil_life.h"
#include "ui/status_bar.h"

#include <algorithm>
#include <array>

using namespace can_encode;
using namespace can_encode::system_settings;

namespace {

constexpr std::uint8_t MASTER_MASK = 1;

// System configuration flags.
constexpr std::uint8_t CONFIG_SPLIT = 0x01;
constexpr std::uint8_t CONFIG_SPLIT_LEFT_ATO = 0x04;
constexpr std::uint8_t CONFIG_ATO = 0x10;

// Vat-library record fields of the status message.
constexpr std::uint8_t VATLIB_FIELD_8 = 8;
constexpr std::array<std::uint8_t, 4> VATLIB_BYTE_FIELDS = {11, 12, 13, 14};

constexpr std::uint8_t BOTH = 1;

// Keeps bit 0 alone, so a stored 2 is sent as 0.
std::uint8_t bit_of(ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id) & BIT0); }

// A temperature field holds 0..511 F: a reading below zero (a cold or failed
// probe) is sent as 0, never as the field's wrapped top.
std::uint16_t temperature(int whole_degrees)
{
    return static_cast<std::uint16_t>(std::clamp(whole_degrees, 0, static_cast<int>(can_encode::PACK9_MAX)));
}

}  // namespace

// Packs the values end to end, lowest bit first: value k takes bits 9k to 9k + 8, so a second
// value of 1 sets bit 9, which is bit 1 of byte 1. Bits are only ever set, so out must start
// zeroed, and it must have room for 9 bits per value, rounded up to whole bytes.
void can_encode::pack9(std::initializer_list<std::uint16_t> values, std::uint8_t* out)
{
    constexpr unsigned WIDTH = 9;
    unsigned bit = 0;
    for (std::uint16_t v : values) {
        // Without the limit, 512 would lose its tenth bit and be sent as 0; it is sent as 511
        // instead.
        const std::uint16_t field = std::min(v, PACK9_MAX);
        for (unsigned i = 0; i < WIDTH; ++i, ++bit)
            if ((field >> i) & 1u)
                out[bit / 8] = static_cast<std::uint8_t>(out[bit / 8] | (1u << (bit % 8)));
    }
}

int CAN_Send_System_Config_Cmd()
{
    const std::uint8_t n = node();
    // Stored one higher than the node number, before either frame is sent: node 0 stores 1 and
    // node 5 stores 6.
    NVM_paramSetValue(CONFIG_ID_SENT, n + 1u);
    const std::uint32_t size = vat_lib_size();
    std::uint8_t flags = 0;
    if (size == SPLIT_VAT)
        flags |= CONFIG_SPLIT;
    if (size == SPLIT_VAT && NVM_paramGetValue(ATO_ENABLE_LEFT) == 1)
        flags |= CONFIG_SPLIT_LEFT_ATO;
    // A split vat with both ATO parameters at 1 gives 0x01 + 0x04 + 0x10 = 0x15, a full vat with
    // ATO_ENABLE at 1 gives 0x10, and another size gives 0.
    if ((size == FULL_VAT || size == SPLIT_VAT) && NVM_paramGetValue(ATO_ENABLE) == 1)
        flags |= CONFIG_ATO;
    const std::uint8_t waste = byte_of(WASTE_OIL_TYPE);
    debug_printf("CAN_Send_System_Config_Cmd %u", waste);
    const int rc = send(frame(SYSTEM_CONFIG_BASE + n, 4, {flags, byte_of(OIL_SYSTEM_TYPE), waste, byte_of(ENERGY_TYPE)}));
    // The second frame is sent even when the first failed; both results are then combined in
    // sending order.
    return first_failure({rc, send(frame(SYSTEM_CONFIG_2_ID, 2, {node_bit(), byte_of(RETURN_VALVES_NUMBER)}))});
}

int CAN_Send_Commission_Date()
{
    // Boards other than the master send nothing and still report success.
    if (node() != MASTER)
        return CAN_RESULT_OK;
    std::uint8_t date[3] = {};  // day, month, year
    NVM_paramGet(Commission_Date, date);
    UIC_TRACE("Commission_Date %d/%d/%d", date[0], date[1], date[2]);
    // The stored date starts with the day, but the frame carries the month first, hence the
    // swapped indexes.
    return send(frame(COMMISSION_DATE_ID, FULL_FRAME, {node_bit(), date[1], date[0], date[2]}));
}

int CAN_Send_Time_SinceATO_Event()
{
    std::uint8_t last[RTC_TIME_DATE_SIZE] = {};  // second, minute, hour, day, month, year
    NVM_paramGet(ATO_LAST_TIME, last);
    const ClockRecord now = RTC_now();
    const std::int64_t then_s = rtc_stamp_seconds(last);
    const std::int64_t now_s = rtc_seconds_since_2000(now);
    // A stored time in the future (the clock was set back) counts as none.
    const auto minutes = static_cast<std::uint32_t>(now_s > then_s ? (now_s - then_s) / SECONDS_PER_MINUTE : 0);
    UIC_TRACE("Time_deff %d", static_cast<int>(minutes));
    CanMsg m = frame(TIME_SINCE_ATO_ID, FULL_FRAME, {node_bit()});
    // The node mask fills byte 0, so the 32-bit count sits unaligned in bytes 1 to 4 and is
    // written little-endian.
    put_le32(&m.data[1], minutes);
    return send(m);
}

int CAN_Send_Filtration_Availibility()
{
    // The service reports "blocked" while the frame reports "available", so the value is inverted.
    const std::uint8_t available = CAN_services().filtration_blocked() == 0 ? 1 : 0;
    UIC_TRACE("filterAvail %d", available);
    return send(frame(FILTRATION_AVAILABLE_ID, FULL_FRAME, {node_bit(), available}));
}

int CAN_Send_UI_Startup_Cmd() { return send(frame(STARTUP_ID, 1, {MASTER_MASK})); }

int CAN_Send_Date_Time_Status_Cmd()
{
    // One reading supplies all fields, so date and time belong to the same moment. The byte order
    // must match CAN_Received_Date_Time_Status_Cmd.
    const ClockRecord now = RTC_now();
    const int rc = send(frame(DATE_TIME_ID, 7,
                              {now.month, now.day, now.year, now.hour, now.minute, now.second, byte_of(DST_APPLIED)}));
    // These follow-up checks run whether or not the frame could be sent.
    oqssensortime();
    UI_CheckOqsReadingDue();
    gCheckUpdateForOilLife();
    debug_printf("Date ane time changed  with oqs sensor installed ");
    return rc;
}

int CAN_Send_System_Settings_Cmd()
{
    const auto errors = sys_error_flags();
    // Bit 0 is the temperature mode, bit 1 the E41 flag and bit 2 the second error flag: mode 1
    // with just E41 set gives 3.
    const auto b3 = static_cast<std::uint8_t>(bit_of(TEMPERATURE_MODE) | ((errors[E41_BYTE] & BIT0) << 1) |
                                              ((errors[SYS_ERROR_BYTE2] & BIT0) << 2));
    const auto brightness = static_cast<std::uint8_t>(byte_of(BRIGHTNESS) / BRIGHTNESS_STEP);
    const auto b4 = static_cast<std::uint8_t>(bit_of(LOCALE_TYPE) | (bit_of(ENERGY_TYPE) << 1) |
                                              (brightness << BRIGHTNESS_SHIFT));
    // Each value is masked to two bits before its shift, so an oversized one cannot spill into the
    // neighbouring field.
    const auto b7 = static_cast<std::uint8_t>((byte_of(BASIC_AUTO_FILTER) & TWO_BITS) |
                                              ((byte_of(CLEAN_TYPE) & TWO_BITS) << CLEAN_TYPE_SHIFT) |
                                              ((byte_of(ATO_TYPE) & TWO_BITS) << ATO_TYPE_SHIFT));
    return send(frame(SYSTEM_SETTINGS_ID, FULL_FRAME,
                      {byte_of(WASTE_OIL_TYPE), byte_of(TIME_FORMAT), byte_of(DATE_FORMAT), b3, b4,
                       byte_of(OIL_SYSTEM_TYPE), byte_of(ATO_DELAY_TIME), b7}));
}

int CAN_Send_Language_Cmd()
{
    // The current language is not sent: the receiver sets its own to the primary.
    return send(frame(LANGUAGE_ID, 2, {byte_of(PRIMARY_LANGUAGE), byte_of(SECONDARY_LANGUAGE)}));
}

int CAN_Send_VIB_E36_ERROR()
{
    const CanServices& s = CAN_services();
    const std::uint8_t missing = s.vib_board_missing() != 0 ? 1 : 0;
    // One busy byte covers the whole board: an active filtration or a deep clean in either vat
    // sets it.
    const bool busy = NVM_paramGetValue(FILTRATION_ACTIVE) == 1 || s.deep_clean_running(0) != 0 ||
                      s.deep_clean_running(1) != 0;
    debug_printf("%s %d isVIB_board_missing = %d", "CAN_Send_VIB_E36_ERROR", __LINE__, missing);
    return send(frame(VIB_STATE_ID, 2, {missing, static_cast<std::uint8_t>(busy ? BOTH : 0)}));
}

int CAN_Send_Temperatures()
{
    const CanServices& s = CAN_services();
    // Six 9-bit fields make 54 bits, hence 7 data bytes with the top two bits unused. They go in
    // pairs for vats 0 and 1: actual, ATO, set point.
    CanMsg m = frame(TEMPERATURES_BASE + node(), 7);
    pack9({temperature(s.actual_temp(0)), temperature(s.actual_temp(1)), temperature(s.ato_temp(0)),
           temperature(s.ato_temp(1)), temperature(s.set_point(0)), temperature(s.set_point(1))},
          m.data.data());
    return send(m);
}

int CAN_Send_AIF_Temperatures()
{
    const CanServices& s = CAN_services();
    // Two 9-bit fields make 18 bits, hence 3 bytes.
    CanMsg m = frame(AIF_TEMPERATURES_BASE + node(), 3);
    pack9({temperature(s.aif_temp(0)), temperature(s.aif_temp(1))}, m.data.data());
    return send(m);
}

int CAN_Send_VatLib_Status()
{
    const CanServices& s = CAN_services();
    // Looked up once, so all fields in the frame come from the same record.
    const std::uint32_t record = gAR_Base_GetVATTuningId();
    CanMsg m = frame(VATLIB_STATUS_BASE + node(), FULL_FRAME);
    put_le16(&m.data[0], NVM_vatLibFieldGetValue(VATLIB_FIELD_8, record));
    // Fields 11 to 14 go to bytes 2 to 5, each cut to its low 8 bits; field 8 takes bytes 0 and 1
    // as a 16-bit value.
    for (std::size_t i = 0; i < VATLIB_BYTE_FIELDS.size(); ++i)
        m.data[2 + i] = static_cast<std::uint8_t>(NVM_vatLibFieldGetValue(VATLIB_BYTE_FIELDS[i], record));
    m.data[6] = s.sib_heat_relay(0);
    m.data[7] = s.sib_heat_relay(1);
    return send(m);
}
