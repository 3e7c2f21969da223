/*
 * Takes in the oil-quality sensor's readings, version, identification and oil types, plus the
 * oil-life figures and settings addressed to this board, and turns them into stored parameters,
 * flags and follow-up requests. Readings count only while g_counting and g_sensor_state both allow
 * them, so a measurement needs start_stop_tpm_sample_count with 1 and CAN_OQSStateSet with 1
 * first; clearing old samples is a separate call. Oil-type frames drive a request-and-answer loop
 * that first collects the list and, once g_list_complete is set, steers the sensor to the user's
 * choice. The two mutexes are never held together, and effects on screens go through the services
 * table.
 */
#include "can/oqs_messages.h"

#include "can/can_encode.h"
#include "can/can_send.h"
#include "can/firmware_transfer.h"
#include "control/clock/clock_ao.h"
#include "params/daily_stats.h"
#include "platform/byte_order.h"
#include "platform/services_slot.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "screens/settings/information/oil_life.h"
#include "screens/settings/information/oqs_badge.h"
#include "screens/settings/filtration/oqs_oil_type.h"
#include "screens/settings/filtration/oqs_setup.h"
#include "ui/app_flags.h"
#include "ui/desktop.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

using namespace can_encode;

namespace {

constexpr std::uint8_t ERROR_FRAME = 0xFF;  // byte 0 of an error or type frame
constexpr std::uint8_t NAME_FRAME = 'O';
constexpr std::uint8_t SENSOR_ON = 1;
// Compared with a strict greater-than, so the 30th message is the one that satisfies it.
constexpr std::uint8_t COUNT_REACHED_ABOVE = 29;
// Exclusive limit: each of the four version numbers must be 0 to 99 for the frame to be stored.
constexpr std::uint8_t VERSION_NUMBER_LIMIT = 100;
constexpr std::size_t VERSION_NUMBERS = 4;
constexpr std::size_t ID_BYTES = 8;
constexpr std::size_t NAME_BYTES = 8;  // of a name frame
// The sensor is still stepped on through the 99th counted message; the 100th closes the list with
// whatever names have arrived.
constexpr std::uint8_t LAST_STEPPING_MESSAGE = 99;
// OQS_ENABLE kinds that take the cloud's oil-life figures, and the one that
// also takes its reading.
constexpr std::uint32_t OQS_VIRTUAL = 2;
constexpr std::uint32_t OQS_PREDICTIVE = 3;
constexpr std::uint8_t BADGE_DISCARD_SOON = 1;
constexpr std::uint8_t STATS_FIELD_TPM = 15;
constexpr std::uint8_t SENSOR_WAS_RESET = 1;

// The order is the byte order of the settings frame: byte 0 goes to OQS_ENABLE, byte 7 to
// OQS_ADVANCE_OIL_NOTICE. Reordering the entries would store settings under the wrong parameters.
constexpr std::array<ParamId, 8> SETTINGS_PARAMS = {OQS_ENABLE,
                                                   OQS_OIL_TYPE,
                                                   OQS_DISPLAY_TYPE,
                                                   OQS_DISCARD_NOW,
                                                   OQS_DISCARD_SOON,
                                                   OQS_DISPOSE_DELAY_TIME_HRS,
                                                   OQS_DISPOSE_DELAY_TIME_MIN,
                                                   OQS_ADVANCE_OIL_NOTICE};

// ---------------------------------------------------------------------------
// Samples: the receive thread adds, the filtration machines read and clear.

struct Samples {
    std::array<std::uint16_t, OQS_SAMPLES> values{};
    std::uint8_t count = 0;
};
std::mutex g_sample_lock;
Samples g_samples;  // guarded by g_sample_lock

// Gates two things: whether readings are taken and whether version messages advance
// g_message_counter.
std::atomic<std::uint8_t> g_counting{0};
std::atomic<std::uint8_t> g_sensor_state{0};
std::atomic<std::uint8_t> g_samples_complete{0};
std::atomic<std::uint8_t> g_error_code{0};
// Counts version messages that arrive while counting is on, not the samples held in g_samples.
std::atomic<std::uint8_t> g_message_counter{0};
std::atomic<std::uint8_t> g_version_stored{0};
std::atomic<std::uint8_t> g_id_stored{0};
std::atomic<std::uint8_t> g_fw_forward{0};

// ---------------------------------------------------------------------------
// Oil types: the receive thread collects, the screens read.

using OilTypeName = std::array<std::uint8_t, OQS_OIL_TYPE_NAME_SIZE>;
struct OilTypeList {
    std::array<OilTypeName, OQS_OIL_TYPES> names{};
    std::uint8_t count = 0;
    std::uint8_t current = 0;     // the sensor's type while the list is collected
    std::uint8_t first = 0;       // the first type seen in a type frame, 0 none
    bool cycled = false;          // stepped past the first type
    std::uint8_t reported = 0;    // the type reported after the list was complete
    bool type_set = false;        // the chosen type was set in the sensor
};
std::mutex g_oil_type_lock;
OilTypeList g_list;  // guarded by g_oil_type_lock
// These copies outside the list let other threads poll progress without waiting for
// g_oil_type_lock, which is held while parameters are written and requests are sent.
std::atomic<std::uint8_t> g_list_complete{0};
std::atomic<std::uint8_t> g_type_messages{0};
std::atomic<std::uint8_t> g_reported_type{0};

// ---------------------------------------------------------------------------
// Services

constexpr OqsServices kProgram{
    [](std::uint8_t vat, bool show) { show ? UI_TpmSamplingIconShow(vat) : UI_TpmSamplingIconHide(); },
    gCheckUpdateForOilLife,
    gOqsBadge_GetLevel,
    gDiscardSoon_SetNoticePending,
    GUI_App_RefreshCurrentScreen,
    gOqsSetup_StoreSensorInstalledDate,
    setOQSSensorFlag,
    gOqsOilType_IsSelectionPending,
    gOqsOilType_GetSelectedType,
    FT_sensorReplyForward,
};
// Calling services() gives the table in force, so a handler follows a replacement made with
// CAN_setOqsServices.
ServicesSlot<OqsServices> services{kProgram};

// Frames address boards from 1 while node() counts from 0: node 2 is addressed as 3.
bool for_this_node(std::uint8_t node_plus_one) { return node_plus_one == node() + 1; }

// ---------------------------------------------------------------------------
// The oil-type exchange (under g_oil_type_lock)

bool known_locked(const OilTypeName& name)
{
    // Compares only the first count entries; the unused ones behind them are zero-filled and must
    // not count as names.
    return std::any_of(g_list.names.begin(), g_list.names.begin() + g_list.count,
                       [&](const OilTypeName& n) { return n == name; });
}

// Adds a name the list does not hold yet. Repeats are expected, because stepping round the
// sensor's types returns to ones already seen, and a name arriving when all 24 places are taken is
// dropped.
void name_frame_locked(const CanRxFrame* f)
{
    if (g_list.count >= OQS_OIL_TYPES)
        return;
    OilTypeName name{};
    // The frame's marker byte 'O' is itself the first letter of the name, so all eight bytes are
    // copied. The remaining two of the ten stay zero and terminate the text.
    std::copy_n(f->data.begin(), NAME_BYTES, name.begin());
    if (g_list.count == 0) {
        g_list.names[0] = name;
        g_list.count = 1;
        debug_printf("canReceivedOQSData = %.8s\n", reinterpret_cast<const char*>(name.data()));
    } else if (!known_locked(name)) {
        g_list.names[g_list.count++] = name;
    }
}

// Sorted names into 485..508 (empty entries zero) and the sensor's type into
// OQS_OIL_TYPE.
void finish_locked()
{
    // Only the filled part is sorted; including the zeroed entries would move them to the front.
    std::sort(g_list.names.begin(), g_list.names.begin() + g_list.count);
    for (std::size_t i = g_list.count; i < g_list.names.size(); ++i)
        g_list.names[i].fill(0);
    // All 24 parameters are written, not just the filled ones, so a shorter list also overwrites
    // names left from an earlier, longer one.
    for (std::size_t i = 0; i < g_list.names.size(); ++i)
        NVM_paramSet(static_cast<ParamId>(OIL_TYPE_NAMES_FIRST + i), g_list.names[i].data());
    // current stays 0 when no identification frame named a type during collection; OQS_OIL_TYPE
    // then keeps its stored value.
    if (g_list.current >= 1 && g_list.current <= OQS_OIL_TYPES) {
        debug_printf("Update OQS oil type NVM received from sensor = %d", g_list.current);
        NVM_paramSetValue(OQS_OIL_TYPE, g_list.current);
    }
    // Set last, so whoever sees the list as ready finds the names and the type already in the
    // parameters. It also switches later type frames from collecting to choosing.
    g_list_complete.store(1);
}

// Unless the sensor has been stepped past its first type, this type is the
// first, and the sensor is asked for the one before it.
void closing_step_locked(std::uint8_t type)
{
    if (g_list.cycled)
        return;
    g_list.first = type;
    debug_printf("in checkFirstRecievedFlag == false Message->data[1] = %d\n", type);
    CAN_Send_OQS_Request(OQS_REQUEST_PREVIOUS);
}

// Walks the sensor backwards until its first type returns. If it answers 2, 1, 3, 2: the first 2
// is remembered as first and PREVIOUS is requested; 1 differs, so cycled is set and PREVIOUS
// requested; 3 does the same; the second 2 meets cycled and finishes the list. The message count
// bounds the walk if the first type does not come back.
void type_frame_collecting_locked(std::uint8_t type)
{
    std::uint8_t messages = g_type_messages.load();
    // The counter holds at 100 instead of wrapping, so the limit stays exceeded once it is
    // reached.
    if (messages != OQS_OIL_TYPE_MESSAGES_MAX)
        g_type_messages.store(++messages);
    debug_printf("firstOilTypeRecieved = %d\n", g_list.first);
    // The test for 0 keeps the very first frame out of this branch: with no first type recorded
    // yet, there is nothing it could differ from.
    if (type != g_list.first && g_list.first != 0) {
        if (messages <= LAST_STEPPING_MESSAGE) {
            CAN_Send_OQS_Request(OQS_REQUEST_PREVIOUS);
            g_list.cycled = true;
            return;
        }
        finish_locked();
    } else if (type == g_list.first && g_list.cycled) {
        finish_locked();
    } else if (messages <= LAST_STEPPING_MESSAGE) {
        debug_printf("in else Message->data[1] = %d\n", type);
    } else {
        finish_locked();
    }
    // Has an effect only before the sensor has moved: the first frame, or a repeat of the first
    // type, asks for PREVIOUS. After cycled is set it does nothing.
    closing_step_locked(type);
}

// The oil-type screen's choice: the sensor is stepped towards it and set
// there once.
void type_frame_choosing_locked(std::uint8_t type)
{
    const OqsServices& sv = services();
    // Without a pending selection the frame is ignored altogether, so CAN_OQSOilTypeGet keeps the
    // type reported last.
    if (sv.selection_pending() != 1)
        return;
    g_list.reported = type;
    g_reported_type.store(type);
    debug_printf("received current Oil type = %d\n", type);
    const std::uint8_t chosen = sv.selected_type();
    debug_printf("userOilType = %d", chosen);
    // Each frame causes at most one request, and the sensor's answer to it brings the next frame
    // here. With 5 chosen, a reported 3 sends NEXT, 7 sends PREVIOUS and 5 sends SET.
    if (type < chosen) {
        CAN_Send_OQS_Request(OQS_REQUEST_NEXT);
        debug_printf("GET_NEXT_OIL_TYPE CAN Send\n");
    } else if (type > chosen) {
        CAN_Send_OQS_Request(OQS_REQUEST_PREVIOUS);
        debug_printf("GET_PREV_OIL_TYPE CAN Send\n");
    } else if (!g_list.type_set) {
        g_list.type_set = true;
        CAN_Send_OQS_Request(OQS_REQUEST_SET);
        debug_printf("OQS Oil type set successfully userOilType = %d", chosen);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Samples

void start_stop_tpm_sample_count(std::uint8_t start, std::uint8_t vat)
{
    debug_printf("%s %u %u", "start_stop_tpm_sample_count", start, vat);
    if (start == 1) {
        services().sampling_icon(vat, true);
        // Zeroed before counting is switched on, so that a version message arriving in between is
        // not added to the previous run's count.
        g_message_counter.store(0);
        g_counting.store(1);
    } else {
        services().sampling_icon(vat, false);
        g_counting.store(start);
    }
}

void CAN_TPMSamplesClear()
{
    std::lock_guard lock(g_sample_lock);
    g_samples = Samples{};
}

// Integer division drops the remainder before the offset is added: samples 150, 151 and 153 give
// 454 / 3 = 151, and 171 is returned. Samples are below 400, so the result is at most 419 and fits
// 16 bits.
std::uint16_t CAN_TPMAverageGet()
{
    std::uint32_t total = 0;
    std::uint8_t count = 0;
    {
        // The lock covers only the copy of the count and the summing, so the receive thread is not
        // held up by the trace output.
        std::lock_guard lock(g_sample_lock);
        count = g_samples.count;
        for (std::size_t i = 0; i < count; ++i)
            total += g_samples.values[i];
    }
    debug_printf("num_tpm_sample_count = %d\n", count);
    std::uint32_t tpm = 0;
    if (count > 0) {
        debug_printf("Total TPM = %d count = %d\n", static_cast<int>(total), count);
        tpm = total / count;
    }
    debug_printf("actual_tpm before offset = %d\n", static_cast<int>(tpm));
    tpm += OQS_TPM_OFFSET;
    debug_printf("actual_tpm = %d\n", static_cast<int>(tpm));
    return static_cast<std::uint16_t>(tpm);
}

std::uint8_t CAN_TPMSampleCountGet()
{
    std::lock_guard lock(g_sample_lock);
    return g_samples.count;
}

std::uint8_t CAN_TPMSampleCountReached() { return g_message_counter.load() > COUNT_REACHED_ABOVE ? 1 : 0; }

void CAN_OQSStateSet(std::uint8_t state)
{
    g_sensor_state.store(state);
    // Switching on discards the outcome of the previous measurement. Other states leave the flag
    // and the error bits readable, and the samples are untouched either way.
    if (state == SENSOR_ON) {
        g_samples_complete.store(0);
        g_error_code.store(0);
    }
}

std::uint8_t CAN_OQSErrorCodeGet()
{
    const std::uint8_t code = g_error_code.load();
    debug_printf("oqs_errorCode = %d\n", code);
    return code;
}

// Reports that the sample array is full; the sensor's error bits are read with
// CAN_OQSErrorCodeGet.
std::uint8_t CAN_OQSErrorFlagGet() { return g_samples_complete.load(); }

// ---------------------------------------------------------------------------
// Oil types

std::uint8_t CAN_OQSOilTypeMsgCountGet() { return g_type_messages.load(); }

std::uint8_t CAN_OQSOilTypeGet() { return g_reported_type.load(); }

std::uint8_t CAN_OQSOilTypeListReady() { return g_list_complete.load(); }

void CAN_OQSFwForwardSet(std::uint8_t flag) { g_fw_forward.store(flag); }

// ---------------------------------------------------------------------------
// Handlers

void CAN_Receive_OQS_Reading(const CanRxFrame* frame)
{
    if (g_counting.load() == 0 || g_sensor_state.load() != SENSOR_ON)
        return;
    // A first byte of 0xFF cannot belong to a usable reading, since it would mean at least 65280.
    // Error bits accumulate: 0x01 followed by 0x04 leaves 0x05.
    if (frame->data[0] == ERROR_FRAME) {
        g_error_code.fetch_or(frame->data[1]);
        debug_printf("OQS error messgae received= %d\n", frame->data[1]);
        return;
    }
    const std::uint16_t value = get_be16(&frame->data[0]);
    // Held from the count check to the store, so a CAN_TPMSamplesClear from another thread cannot
    // fall between them. Bytes 0x01 0x2C make 300 and are taken; 0x01 0x90 make 400 and are
    // dropped, as is an eleventh sample.
    std::lock_guard lock(g_sample_lock);
    const std::uint8_t count = g_samples.count;
    if (count >= OQS_SAMPLES || value >= OQS_TPM_LIMIT) {
        debug_printf("TPM value reached greater than %u > 400 or %u > 10", value, count);
        return;
    }
    g_samples.values[count] = value;
    debug_printf("tpm_count : %d TPM value received  = %d ", count, value);
    g_samples.count = static_cast<std::uint8_t>(count + 1);
    if (g_samples.count == OQS_SAMPLES) {
        debug_printf("TPM value reached maximum\n");
        debug_printf("num_tpm_sample_count =%d", g_samples.count);
        g_samples_complete.store(1);
    }
}

void CAN_Receive_OQS_OilLife(const CanRxFrame* frame)
{
    const std::uint8_t addressed = frame->data[0];
    debug_printf("UI_Id = %d vatId = %d", addressed, node());
    if (!for_this_node(addressed))
        return;
    const std::uint32_t kind = NVM_paramGetValue(OQS_ENABLE);
    const std::uint16_t tpm = get_be16(&frame->data[1]);
    debug_printf("OQSFiltrationSelect = %d tpmValueTemp = %d", static_cast<int>(kind), tpm);
    if (kind == OQS_VIRTUAL || kind == OQS_PREDICTIVE) {
        NVM_paramSetValue(OIL_LIFE_DAYS_FROM_CLOUD, frame->data[3]);
        debug_printf("OilLifeDaysFromCloud %d", frame->data[3]);
        // Value-initialised because the clock may not exist yet; the stamp is then written from
        // this empty record.
        ClockRecord now{};
        if (ClockAo* clock = RTC_getAO())
            RTC_dateTimeGet(clock, &now);
        NVM_paramSetStamp(OIL_CHANGE_DATE, now);
        // Only the virtual kind takes the reading from the frame; the predictive kind stores just
        // the days and the date.
        if (kind == OQS_VIRTUAL && tpm < OQS_TPM_LIMIT) {
            NVM_paramSetValue(OQS_LAST_TPM, tpm);
            NVM_dailyStatsSetValue(STATS_FIELD_TPM, tpm);
        }
    }
    const OqsServices& sv = services();
    // Runs for every kind, and after the parameters are written, so the update and the badge level
    // that follows work with the new figures.
    sv.oil_life_update();
    if (sv.badge_level() == BADGE_DISCARD_SOON) {
        debug_printf("Discard soon true");
        sv.discard_soon_notice(1);
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);
        sv.redraw();
    }
}

// Carries no board address: every board that receives the frame stores all eight bytes, unchecked.
void CAN_Receive_OQS_Settings(const CanRxFrame* frame)
{
    for (std::size_t i = 0; i < SETTINGS_PARAMS.size(); ++i)
        NVM_paramSetValue(SETTINGS_PARAMS[i], frame->data[i]);
}

void CAN_Receive_OQS_Settings_Request(const CanRxFrame* frame)
{
    debug_printf("Request_OQS_Settings UI_Id = %d vatId = %d", frame->data[0], node());
    if (for_this_node(frame->data[0]))
        CAN_Send_OQS_Settings_Cmd();
}

void CAN_Receive_OQS_Sensor_Reset(const CanRxFrame* frame)
{
    if (frame->data[0] != SENSOR_WAS_RESET)
        return;
    const OqsServices& sv = services();
    sv.sensor_installed();
    // Kind 1 is neither of the cloud kinds, so later oil-life frames stop storing their figures
    // until the settings change again.
    NVM_paramSetValue(OQS_ENABLE, 1);
    sv.sensor_flag(1);
}

void CAN_Receive_OQS_Version(const CanRxFrame* frame)
{
    const bool plausible = std::all_of(frame->data.begin() + 1, frame->data.begin() + 1 + VERSION_NUMBERS,
                                       [](std::uint8_t v) { return v < VERSION_NUMBER_LIMIT; });
    // The plausibility test must come first: exchange marks the version as stored, and an
    // implausible frame would otherwise use up the single chance. Numbers 1, 2, 3, 100 are refused
    // and the next plausible frame is stored.
    if (plausible && g_version_stored.exchange(1) == 0) {
        NVM_paramSetValue(SENSOR_VERSION_TYPE, frame->data[0]);
        for (std::size_t i = 0; i < VERSION_NUMBERS; ++i)
            NVM_paramSetValue(static_cast<ParamId>(SENSOR_VERSION_FIRST + i), frame->data[1 + i]);
    }
    // Counts whether or not the version was plausible or already stored. Stopping at 255 keeps
    // CAN_TPMSampleCountReached at 1, where a wrap to 0 would turn it back.
    if (g_counting.load() != 0) {
        std::uint8_t n = g_message_counter.load();
        // Counted up to where the byte stops, which is far past the 30 asked for.
        if (n != UINT8_MAX)
            g_message_counter.store(static_cast<std::uint8_t>(n + 1));
    }
    if (frame->data[0] == OQS_VERSION_FIRMWARE_READY && g_fw_forward.load() != 0)
        services().firmware_forward(*frame);
}

void CAN_Receive_OQS_Identification(const CanRxFrame* frame)
{
    if (frame->data[0] == ERROR_FRAME) {
        const std::uint8_t type = frame->data[1];
        // The sensor's current type is wanted only until finish_locked has stored it; a type
        // outside 1 to 24 is ignored.
        if (type >= 1 && type <= OQS_OIL_TYPES && g_list_complete.load() == 0) {
            std::lock_guard lock(g_oil_type_lock);
            g_list.current = type;
        }
        return;
    }
    // The first identification frame fills eight consecutive parameters; later ones are ignored
    // until the flag is reset.
    if (g_id_stored.exchange(1) == 0)
        for (std::size_t i = 0; i < ID_BYTES; ++i)
            NVM_paramSetValue(static_cast<ParamId>(SENSOR_ID_FIRST + i), frame->data[i]);
}

void CAN_Receive_OQS_Oil_Type(const CanRxFrame* frame)
{
    // Held for the whole frame, including parameter writes, requests and the selection services.
    // The mutex is not recursive, so nothing called from here may come back into a function that
    // takes it; the oil-type getters read atomics and can be called.
    std::lock_guard lock(g_oil_type_lock);
    const bool complete = g_list_complete.load() != 0;
    if (frame->data[0] == NAME_FRAME) {
        if (!complete)
            name_frame_locked(frame);
    } else if (frame->data[0] == ERROR_FRAME) {
        if (!complete)
            type_frame_collecting_locked(frame->data[1]);
        else
            type_frame_choosing_locked(frame->data[1]);
    }
}

void CAN_setOqsServices(const OqsServices* table) { services.set(table); }

void CAN_oqsMessagesReset()
{
    // Takes and releases the sample lock before the oil-type lock is taken below. The services
    // table is left as it is.
    CAN_TPMSamplesClear();
    for (auto* flag : {&g_counting, &g_sensor_state, &g_samples_complete, &g_error_code, &g_message_counter,
                       &g_version_stored, &g_id_stored, &g_fw_forward, &g_list_complete, &g_type_messages,
                       &g_reported_type})
        flag->store(0);
    std::lock_guard lock(g_oil_type_lock);
    g_list = OilTypeList{};
}
