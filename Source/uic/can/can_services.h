#pragma once
// What the CAN messages and the CAN manager read from, and tell, the other
// subsystems: the vats, the heating-control and valve boards, the screens and
// glue, the filtration side and the clock's prompts. The program's table
// calls each function by its name through its own subsystem's header; tests
// put their own table in place to set what the encoders see.
//
// Temperatures: the board readings are tenths of a degree F, the glue's
// temperatures whole degrees F.

#include <cstdint>

class QActive;

// What the filter board's messages reach beyond the parameters: the
// filtration objects they post to, the filtration side's requests, the vat
// manager, and the screens and glue they ask for alerts and views.
struct CanFibServices {
    QActive* (*fib_ao)();                          // FIB_GetAO
    QActive* (*filter_main_ao)();                  // FILTER_MAIN_active
    QActive* (*deep_clean_ao)(std::uint8_t vat);   // DeepClean_getAO
    std::uint8_t (*return_done)(std::uint8_t vat);  // FIB_returnDoneGet
    void (*aif_prompt_time_store)();               // FILTER_aifPromptTimeStore
    void (*oil_in_pan_request)();                  // FILTER_oilInPanRequest
    void (*drain_valve_open_error)(std::uint8_t vat);  // VAT_drainValveOpenErrorPost
    void (*cooks_to_filter_reset)();               // CAN_CooksToFilterReset
    std::uint8_t (*valves_idle)();                 // GUI_App_AreValvesIdle
    int (*current_screen)();                       // UI_GetCurrentScreen
    void (*top_off_alert)(bool show);              // "TOP OFF OIL EMPTY"
    // Shown: the low-temperature pop-up cleared and the vat's reservoir error
    // shown; hidden: the vat's reservoir error cleared.
    void (*reservoir_error)(std::uint8_t vat, bool show);
    void (*manual_filter_timeout)();               // GUI_App_ManualFilter_Timeout_Cb
    void (*diagnostics_target)();                  // gDiagnostics_setTarget
    void (*filtration_error_view)();               // GUI_App_FiltrationError_ShowKind2
    void (*header_bar_refresh)();                  // UI_HeaderBarRefresh
};

struct CanServices {
    // Vat managers and views.
    std::uint8_t (*vat_state)(std::uint8_t vat);        // VAT_stateGet
    std::uint8_t (*vat_mode)(std::uint8_t vat);         // VAT_modeGet
    std::uint8_t (*vat_view_state)(std::uint8_t view);  // gCookVATSpecific_GetVATState

    // Heating-control boards, by vat.
    std::uint16_t (*sib_actual_temp)(std::uint8_t vat);
    std::uint16_t (*sib_probe_temp)(std::uint8_t vat);
    std::uint16_t (*sib_alarm_value)(std::uint8_t vat);
    std::uint8_t (*sib_heat_relay)(std::uint8_t vat);

    // Valve-interface board.
    std::uint16_t (*vib_aif_temp)(std::uint8_t vat);
    std::uint8_t (*vib_status_byte)(std::uint8_t n);  // 0..2
    std::uint8_t (*vib_oib_state)(std::uint8_t vat);
    std::uint8_t (*vib_vat_flag)(std::uint8_t vat);
    std::uint8_t (*vib_board_missing)();
    std::uint16_t (*vib_reg142)();
    std::uint16_t (*vib_valve_status)(std::uint8_t valve);

    // Screens and glue.
    int (*actual_temp)(std::uint8_t vat);     // GUI_App_GetActualTemp
    int (*ato_temp)(std::uint8_t vat);        // GUI_App_GetAtoRtdTemp
    int (*aif_temp)(std::uint8_t vat);        // GUI_App_GetAifRtdTemp
    int (*set_point)(std::uint8_t vat);       // GUI_App_GetSetPointTemp
    std::uint8_t (*vat_filter_status)(std::uint8_t vat);
    std::uint8_t (*vib_vat_fault)(std::uint8_t vat);  // GUI_App_GetVibVatFlag
    int (*home_screen)();
    int (*any_vat_view_busy)();
    std::uint32_t (*filter_busy)();  // getFilterstatus
    int (*filter_off_time)();
    int (*filtration_blocked)();
    std::uint8_t (*oqs_lower_type)();
    std::uint8_t (*passcode_level)();
    int (*screen_saver_active)();
    void (*demo_icon)(bool show);
    void (*status_icon)(bool show);

    // Filtration side.
    std::uint8_t (*fib_active_vat)();
    std::uint8_t (*fib_duplicate_unit)();
    std::uint8_t (*deep_clean_running)(std::uint8_t vat);
    void (*fib_start)();
    void (*fib_missing)();  // posts the board-missing event to the filter-board object
    void (*valve_command)(std::uint16_t sig);  // to the valve-control object
    CanFibServices fib;

    // Clock's prompts and the main supervisor.
    std::uint8_t (*quick_filter_prompt_due)();
    std::uint8_t (*main_error_shown)();
};

// The table in use.
const CanServices& CAN_services();
// Puts a table in place; nullptr: the program's again.
void CAN_setServices(const CanServices* services);
// The program's table, for tests that replace only some entries.
const CanServices& CAN_programServices();
