#pragma once
// The oil-quality sensor's messages, and the gateway's oil-life figures and
// oil-quality settings.
//
// While a filtration machine measures the oil it switches sample counting on;
// the sensor's readings (0x60) are then collected, at most ten below 400, and
// averaged, its error bits OR-ed. The sensor's version (0x500) and
// identification (0x510) are stored once. Its list of oil types is collected
// by stepping the sensor through it (requests 0x522 + 2 x node: 1 next, 2
// previous, 3 set), each step answered with a name frame and a type frame
// (0x530), until the first type comes round again; the names then go sorted
// into parameters 485..508 and the sensor's type into OQS_OIL_TYPE. Once the
// list is complete, the oil-type screen's choice steps the sensor to the
// chosen type and sets it there.
//
// The handlers run in a CAN receive thread, one at a time; the filtration
// machines call the sample functions and the screens read the list from
// their own threads. The samples and the oil-type list are each guarded by
// one lock; counters and flags are atomics.

#include "can/can_dispatch.h"

#include <cstdint>

inline constexpr std::uint8_t OQS_SAMPLES = 10;
// Readings from this value up are not taken.
inline constexpr std::uint16_t OQS_TPM_LIMIT = 400;
// Added to the average of the samples.
inline constexpr std::uint16_t OQS_TPM_OFFSET = 20;
inline constexpr std::uint8_t OQS_OIL_TYPES = 24;
inline constexpr std::uint8_t OQS_OIL_TYPE_NAME_SIZE = 10;
// The oil-type message counter stops here.
inline constexpr std::uint8_t OQS_OIL_TYPE_MESSAGES_MAX = 100;
// Requests to the sensor (CAN_Send_OQS_Request).
inline constexpr std::uint8_t OQS_REQUEST_NEXT = 1;
inline constexpr std::uint8_t OQS_REQUEST_PREVIOUS = 2;
inline constexpr std::uint8_t OQS_REQUEST_SET = 3;
// The version message type of a sensor ready for its firmware.
inline constexpr std::uint8_t OQS_VERSION_FIRMWARE_READY = 17;

// ---------------------------------------------------------------------------
// Samples (the filtration machines)

// Start 1: the sampling icon of the vat shown, the message counter 0 and
// counting on. Otherwise the icon hidden and counting := start (0).
void start_stop_tpm_sample_count(std::uint8_t start, std::uint8_t vat);
void CAN_TPMSamplesClear();
// The sum of the samples divided by their number, plus 20; 20 without any.
std::uint16_t CAN_TPMAverageGet();
// The number of samples held, 0..10.
std::uint8_t CAN_TPMSampleCountGet();
// 1 once more than 29 version messages came while counting.
std::uint8_t CAN_TPMSampleCountReached();
// Readings are taken only while the state is 1; 1 also clears the
// ten-samples flag and the error code.
void CAN_OQSStateSet(std::uint8_t state);
// The error bits the sensor reported, OR-ed.
std::uint8_t CAN_OQSErrorCodeGet();
// 1 once the tenth sample was taken.
std::uint8_t CAN_OQSErrorFlagGet();

// ---------------------------------------------------------------------------
// Oil types (the clock's start-up poll and the oil-type screen)

// The type frames counted while the list was collected, 0..100.
std::uint8_t CAN_OQSOilTypeMsgCountGet();
// The sensor's type as reported after the list was complete (0 before).
std::uint8_t CAN_OQSOilTypeGet();
// 1 once the list is complete, sorted and stored in parameters 485..508.
std::uint8_t CAN_OQSOilTypeListReady();

// Set by the firmware transfer while it updates the sensor: the sensor's
// ready message then goes to the transfer.
void CAN_OQSFwForwardSet(std::uint8_t flag);

// ---------------------------------------------------------------------------
// Receive handlers (dispatch-table rows)

void CAN_Receive_OQS_Reading(const CanRxFrame* frame);           // 0x60
void CAN_Receive_OQS_OilLife(const CanRxFrame* frame);           // 0x61
void CAN_Receive_OQS_Settings(const CanRxFrame* frame);          // 0x14F
void CAN_Receive_OQS_Settings_Request(const CanRxFrame* frame);  // 0x15F
void CAN_Receive_OQS_Sensor_Reset(const CanRxFrame* frame);      // 0x199
void CAN_Receive_OQS_Version(const CanRxFrame* frame);           // 0x500
void CAN_Receive_OQS_Identification(const CanRxFrame* frame);    // 0x510
void CAN_Receive_OQS_Oil_Type(const CanRxFrame* frame);          // 0x530

// ---------------------------------------------------------------------------
// What the handlers and the sample functions do to the rest of the program.
// The defaults call each by its name; tests put their own in place.

struct OqsServices {
    void (*sampling_icon)(std::uint8_t vat, bool show);  // UI_TpmSamplingIconShow / Hide
    void (*oil_life_update)();                           // gCheckUpdateForOilLife
    std::uint8_t (*badge_level)();                       // gOqsBadge_GetLevel
    void (*discard_soon_notice)(std::uint8_t pending);   // gDiscardSoon_SetNoticePending
    void (*redraw)();                                    // GUI_App_RefreshCurrentScreen
    void (*sensor_installed)();                          // gOqsSetup_StoreSensorInstalledDate
    void (*sensor_flag)(std::uint8_t value);             // setOQSSensorFlag
    std::uint8_t (*selection_pending)();                 // gOqsOilType_GetLowerType
    std::uint8_t (*selected_type)();                     // gOqsOilType_GetSelectedType
    void (*firmware_forward)(const CanRxFrame& frame);   // FT_sensorReplyForward
};
// nullptr: the defaults again.
void CAN_setOqsServices(const OqsServices* services);

// Tests: samples, counters, flags and the oil-type list back to the start.
void CAN_oqsMessagesReset();
