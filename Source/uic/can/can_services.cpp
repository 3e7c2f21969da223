/*
 * Binds the function table through which the CAN code reaches the vats, boards, screens and
 * filtration objects. Functions whose signature already fits are entered directly; small lambdas
 * fetch the right object, narrow a type or turn a show flag into one of two calls. Callers take
 * the table from CAN_services(), which reads a slot that starts on the program's table and that
 * CAN_setServices() can switch. Events posted from here are static constants, so the pointers
 * handed to a queue stay valid after the posting call has returned.
 */
#include "can/can_services.h"

#include "can/can_signals.h"
#include "can/settings_messages.h"
#include "control/clock/clock_timers.h"
#include "control/errors/main_supervisor.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/devices/filter_board.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/devices/valve_control.h"
#include "platform/services_slot.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/settings/filtration/oqs_oil_type.h"
#include "screens/settings/main_menu/passcode_setup.h"
#include "screens/settings/manager/screen_saver.h"
#include "ui/app_flags.h"
#include "ui/desktop.h"
#include "ui/gui_app.h"
#include "ui/gui_app_valves.h"
#include "ui/header_bar.h"
#include "ui/popup_window.h"
#include "ui/screen_router.h"
#include "ui/status_bar.h"

#include <array>

namespace {

// Indexed by the status byte number. The table entry that uses it checks the range and answers 0
// from index 3 on.
constexpr std::array<std::uint8_t (*)(), 3> VIB_STATUS_BYTES = {VIB_statusByte0Get, VIB_statusByte1Get,
                                                                 VIB_statusByte2Get};

constexpr QEvt kFibMissing{FIB_BOARD_MISSING_SIG, 0, 0};
// One static event per valve command, 335..342.
constexpr QSignal FIRST_VALVE_COMMAND = VALVE_RV4_CLOSED_SIG;
// Entry i must hold signal FIRST_VALVE_COMMAND + i, because post_valve_command finds the event by
// subtraction: signal 337 gives index 2, the RV4 open event. A new command has to keep the run of
// numbers without a gap.
constexpr std::array<QEvt, 8> kValveCommands{{
    {VALVE_RV4_CLOSED_SIG, 0, 0},
    {VALVE_DRAIN_CLOSED_SIG, 0, 0},
    {VALVE_RV4_OPEN_SIG, 0, 0},
    {VALVE_DRAIN_OPEN_SIG, 0, 0},
    {VALVE_RV3_CLOSED_SIG, 0, 0},
    {VALVE_RV1_CLOSED_SIG, 0, 0},
    {VALVE_RV3_OPEN_SIG, 0, 0},
    {VALVE_RV1_OPEN_SIG, 0, 0},
}};

void post_valve_command(std::uint16_t sig)
{
    // A signal below the first one wraps to a huge index here; the range test below drops it, as
    // it drops signals past the eighth.
    const std::size_t i = static_cast<std::size_t>(sig - FIRST_VALVE_COMMAND);
    QActive* valves = VALVE_CONTROL_getAO();
    if (valves != nullptr && sig >= FIRST_VALVE_COMMAND && i < kValveCommands.size())
        QACTIVE_POST(valves, &kValveCommands[i]);
}

// The entries are matched to the members of CanServices by position alone. Many neighbours share a
// signature, so two swapped lines would still compile and would quietly answer with the wrong
// reading; add or move an entry here and in the struct together.
const CanServices kProgram{
    [](std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); },
    [](std::uint8_t vat) { return VAT_modeGet(VAT_getAO(vat)); },
    [](std::uint8_t view) { return static_cast<std::uint8_t>(gCookVATSpecific_GetVATState(view)); },

    [](std::uint8_t vat) { return SIB_actualTempGet(SIB_getAO(vat)); },
    [](std::uint8_t vat) { return SIB_probeTempGet(SIB_getAO(vat)); },
    [](std::uint8_t vat) { return SIB_alarmValueGet(SIB_getAO(vat)); },
    [](std::uint8_t vat) { return SIB_heatRelayGet(SIB_getAO(vat)); },

    [](std::uint8_t vat) { return VIB_aifTempGet(VIB_getAO(), vat); },
    [](std::uint8_t n) -> std::uint8_t { return n < VIB_STATUS_BYTES.size() ? VIB_STATUS_BYTES[n]() : 0; },
    [](std::uint8_t vat) { return VIB_oibSensorStateGet(VIB_getAO(), vat); },
    [](std::uint8_t vat) { return VIB_vatFlagGet(VIB_getAO(), vat); },
    VIB_boardMissingGet,
    VIB_reg142Get,
    [](std::uint8_t valve) { return VIB_valveStatusGet(VIB_getAO(), valve); },

    GUI_App_GetActualTemp,
    GUI_App_GetAtoRtdTemp,
    GUI_App_GetAifRtdTemp,
    GUI_App_GetSetPointTemp,
    GUI_App_GetVatFilterStatus,
    GUI_App_GetVibVatFlag,
    GUI_App_IsOnHomeScreen,
    GUI_App_IsAnyVatViewBusy,
    getFilterstatus,
    GUI_App_IsFilterOffTime,
    GUI_App_IsFiltrationBlocked,
    gOqsOilType_IsSelectionPending,
    gPasscodeSetup_GetLevel,
    gScreenSaver_IsActive,
    [](bool show) { show ? UI_DemoModeIconShow() : UI_DemoModeIconHide(); },
    [](bool show) { show ? UI_StatusIconShow() : UI_StatusIconHide(); },

    [] { return FIB_activeVatGet(FIB_GetAO()); },
    FIB_isDuplicateUnit,
    [](std::uint8_t vat) -> std::uint8_t { return vat < DeepClean_running.size() ? DeepClean_running[vat].load() : 0; },
    FIB_start,
    [] {
        // Without a filter-board object nothing is posted.
        if (QActive* fib = FIB_GetAO())
            QACTIVE_POST(fib, &kFibMissing);
    },
    post_valve_command,
    {
        FIB_GetAO,
        FILTER_MAIN_active,
        DeepClean_getAO,
        FIB_returnDoneGet,
        FILTER_aifPromptTimeStore,
        FILTER_oilInPanRequest,
        VAT_drainValveOpenErrorPost,
        CAN_CooksToFilterReset,
        GUI_App_AreValvesIdle,
        [] { return static_cast<int>(UI_GetCurrentScreen()); },
        [](bool show) { show ? UI_TopOffOilEmptyAlertShow() : UI_TopOffOilEmptyAlertHide(); },
        [](std::uint8_t vat, bool show) {
            // Showing takes two steps, clearing has one: hiding the error does not bring the
            // low-temperature pop-up back.
            if (show) {
                clearLowTempPopupMsg();
                GUI_App_JibError_Show(vat);
            } else {
                GUI_App_JibError_Clear(vat);
            }
        },
        GUI_App_ManualFilter_Timeout_Cb,
        gDiagnostics_setTarget,
        GUI_App_FiltrationError_ShowKind2,
        UI_HeaderBarRefresh,
    },

    RTC_quickFilterPromptDue,
    []() -> std::uint8_t { return static_cast<std::uint8_t>(MAIN_errorShownGet(MAIN_getAO())); },
};

// Starts on the program's table, so the services can be used without a call to CAN_setServices().
ServicesSlot<CanServices> g_services{kProgram};

}  // namespace

// The slot is read on each call; a caller that keeps the reference goes on using the table it was
// given.
const CanServices& CAN_services() { return g_services(); }

void CAN_setServices(const CanServices* services) { g_services.set(services); }

// Returns kProgram itself and not the slot's content, so it gives the program's functions even
// while another table is in place.
const CanServices& CAN_programServices() { return kProgram; }
