#pragma once
// What the vat manager's source files share: values of the boards and the
// settings they read, and the module flags of both managers. Private to the
// vat manager, its heating, its valve check and its cook slots.

#include "control/boards/board_temperature.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "qf/qf.h"
#include "screens/cook/vat_views/vat_view_states.h"

#include <array>
#include <atomic>
#include <cstdint>

class Vat;

namespace vat_internal {

constexpr QTimeEvtCtr TICKS_PER_SECOND = 100;
// Signal 27 carries the vat temperature in its value's low 16 bits.
constexpr std::uint32_t TEMPERATURE_MASK = 0xFFFF;
// Ready at or above the set point less 15.0 F.
constexpr int READY_BAND = 150;
constexpr std::uint16_t DUTY_FULL = 100;
// Register 14 of the heating-control board.
constexpr std::uint16_t REG14_OFF = 0;
constexpr std::uint16_t REG14_HEAT = 1;
constexpr std::uint16_t REG14_MELT = 4;
constexpr std::uint8_t LOCALE_SPECIAL = 1;
constexpr std::uint8_t ENERGY_TYPE_SPECIAL = 1;

// Parameters kept per vat.
constexpr ParamId set_point_param(std::uint8_t vat) { return vat == 1 ? SET_POINT_RIGHT : SET_POINT_LEFT; }
constexpr ParamId per_vat(ParamId left, std::uint8_t vat) { return static_cast<ParamId>(left + (vat == 1 ? 1 : 0)); }
constexpr std::size_t VALVE_ERROR_COUNT = 8;

// Vat-tuning fields.
constexpr std::uint8_t TUNING_INSTANT_ON_TIME = 8;
constexpr std::uint8_t TUNING_INSTANT_ON_BAND = 11;  // whole degrees F
constexpr std::uint8_t TUNING_INSTANT_ON_MARGIN = 14;  // whole degrees F
constexpr std::uint8_t TUNING_MELT_ON = 17;  // seconds
constexpr std::uint8_t TUNING_MELT_CYCLE = 18;  // seconds
constexpr std::uint8_t TUNING_COOK_INSTANT_ON = 26;

// Vat view states.
constexpr std::uint8_t VIEW_POWERED_OFF = ngVAT_PoweredOff;
constexpr std::uint8_t VIEW_MELT = ngVAT_MeltState;
constexpr std::uint8_t VIEW_ERROR = ngVAT_ErrorState;
constexpr std::uint8_t VIEW_COOK = ngVAT_CookState;
constexpr std::uint8_t VIEW_PROMPT = ngVAT_CommonState;  // a common state of the vat view

// Kinds of the glue's busy flag.
constexpr std::uint8_t BUSY_KIND_FULL = 0;
constexpr std::uint8_t BUSY_KIND_RIGHT = 1;
constexpr std::uint8_t BUSY_KIND_LEFT = 2;

// Cook requests.
constexpr std::uint16_t BASKET_LIFT_MIN_COOK_SECONDS = 9;
// Lane layouts whose holds the cook screen's hold timers keep.
constexpr std::uint32_t LANE_LAYOUT_HOLD_TIMERS_A = 1;
constexpr std::uint32_t LANE_LAYOUT_HOLD_TIMERS_B = 8;

// Per vat: the oil-in-basin sensor failed while cooking (keeps the melt exit
// from configuring the board again), and an E65 was declared.
extern std::array<std::atomic<std::uint8_t>, 2> g_oib_sensor_failed;
extern std::array<std::atomic<std::uint8_t>, 2> g_oil_level_fault;
// The oil-in-basin sensor failed in a boil-out.
extern std::atomic<std::uint8_t> g_boil_out_e65;

// False (reported as an assertion naming `where`) for a null manager.
bool vat_check(const Vat* me, const char* where);

std::uint8_t locale_type();
std::uint8_t energy_type();
std::uint8_t basic_auto_filter();
std::uint8_t fryer_type();
// Register 14 is written unless the locale or the energy type is special.
bool reg14_allowed();
void view_state_set(std::uint8_t vat, std::uint8_t view);
// Any return-valve or side-valve error flag set (codes 0, 1, 4, 5, 6, 7).
bool valve_error_blocks_e65();

// The valve-interface board as the managers use it (valve_check.cpp).
// Starts (1) or stops (0) the vat's oil-in-basin monitor.
void oibMonitorDrive(std::uint8_t vat, std::uint8_t on, QActive* requester);

}  // namespace vat_internal
