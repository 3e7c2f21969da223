#pragma once
// The vat selection (60) and filtration menu (61) screens. The header bar's
// filter key, the energy-saving key, the high-limit test and the component
// check set the selection's purpose, hide the vats that cannot be chosen and
// open 60 (or 61 directly on a full fryer). The menu's rows are one table;
// which of them a vat may start is decided by `gFiltrationMenu_UpdateRows`
// over that table. GUI task only, apart from the chosen vat and the purpose,
// which the clock object and the filtration machine read.

#include "ui/ui_event.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t VAT_SELECT_FILTRATION = 0;
inline constexpr std::uint32_t VAT_SELECT_HI_LIMIT = 1;
inline constexpr std::uint32_t VAT_SELECT_ENERGY_SAVING = 2;
inline constexpr std::uint32_t VAT_SELECT_COMPONENT_CHECK = 3;

// Widget ids of 60 and 61.
inline constexpr int VAT_SELECT_LEFT_ID = 2785;
inline constexpr int VAT_SELECT_RIGHT_ID = 2786;
inline constexpr int FILTER_MENU_QUICK_ID = 2787;
inline constexpr int FILTER_MENU_CLEAN_FILTER_ID = 2788;
inline constexpr int FILTER_MENU_CLEAN_FILTER_OQS_ID = 2998;
inline constexpr int FILTER_MENU_DISPOSE_ID = 2789;
inline constexpr int FILTER_MENU_ADVANCED_ID = 3037;
inline constexpr int FILTER_MENU_NIGHT_ID = 3151;
inline constexpr int FILTER_MENU_OQS_FILTER_ID = 2897;
inline constexpr int FILTER_MENU_FILL_PAN_ID = 2791;
inline constexpr int FILTER_MENU_FILL_BULK_ID = 2792;
inline constexpr int FILTER_MENU_PAN_TO_WASTE_ID = 2793;
inline constexpr int FILTER_MENU_DRAIN_ID = 2790;
inline constexpr int FILTER_MENU_CLEAN_ID = 2794;
inline constexpr int FILTER_MENU_POLISH_ID = 2889;
inline constexpr int FILTER_MENU_TOP_OFF_ID = 2890;

// The purpose (0 filtration, 1 high-limit test, 2 energy saving, 3 component
// check); with `set` 1 the value is stored first.
std::uint32_t gVatSelect_Purpose(std::uint32_t value, std::uint32_t set);
// The vat chosen (0 left, 1 right); a full fryer always has vat 1.
std::uint32_t gVatSelect_GetVat();
void gVatSelect_SetVat(std::uint32_t vat);
// Hides (1) or shows (0) a vat's button and caption on 60.
void gVatSelect_SetVatHidden(std::uint32_t vat, std::uint32_t hidden);
std::uint32_t gVatSelect_IsVatHidden(std::uint32_t vat);

// The first page of the menu: 1 with the oil-quality sensor enabled, else 2.
std::uint32_t gFiltrationMenu_Prepare();
// The page shown (1..4).
std::uint32_t gFiltrationMenu_GetPage();
// What decides which rows a vat may start.
struct FiltrationMenuFacts {
    std::array<std::uint8_t, 2> state{};  // vat manager state of vat 0 and vat 1
    std::uint32_t vat = 1;                // the vat chosen
    std::int32_t oil_temp_f = 0;          // of the vat chosen
    bool vib_vat_flag = false;            // the valve board's flag of the vat
    bool vib_busy = false;
    bool duplicate = false;               // another board has this board's number
    bool sensor_failed = false;           // the vat's oil-level sensor failed
    std::uint8_t valve_owner = 7;         // 7: no board holds the valves
    bool fib_missing = false;
    bool system_error = false;            // the pump error (E41) stands
    bool aux = false;
    bool comm_fail = false;               // the vat's heating board does not answer
    bool demo = false;
    bool oqs_enabled = false;
    std::uint32_t waste_oil_type = 1;
    std::uint32_t oil_system_type = 0;
};
FiltrationMenuFacts gFiltrationMenu_ReadFacts(std::uint32_t vat);
// 1 when the facts let the row (by button id) be started.
std::uint8_t gFiltrationMenu_RowEnabledFor(const FiltrationMenuFacts& facts, int button_id);
// The enabled state of every row for the vat, from the facts read now.
void gFiltrationMenu_UpdateRows(std::uint32_t vat);
// 1 when the row (by button id) may be started; 0 greyed or unknown.
std::uint8_t gFiltrationMenu_IsRowEnabled(int button_id);
// The label a row shows now (the customer type and cleaning type choose).
std::uint16_t gFiltrationMenu_RowText(int button_id);
// 1 after NIGHT FILTER was chosen, 0 after QUICK FILTER.
std::uint8_t gFiltrationMenu_GetPromptFlag();
// The scheduled nightly filtration (clock object) and the header bar's
// top-off for the vat chosen.
void gFiltrationMenu_StartRequest3();
void gFiltrationMenu_StartRequest20();
// Back to the start of a run (tests).
void gFiltrationMenu_Reset();

int gEvVatSelectHandler(std::size_t screen, const UiEvent* event);
int gEvFiltrationMenuHandler(std::size_t screen, const UiEvent* event);
