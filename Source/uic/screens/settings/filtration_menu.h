#pragma once
// The vat selection (60) and filtration menu (61) screens. Only what the
// header bar, the UI glue and the clock object need so far; completed with
// the vat selection and filtration menu screens.

#include <cstdint>

inline constexpr std::uint32_t VAT_SELECT_FILTRATION = 0;
inline constexpr std::uint32_t VAT_SELECT_HI_LIMIT = 1;
inline constexpr std::uint32_t VAT_SELECT_ENERGY_SAVING = 2;
inline constexpr std::uint32_t VAT_SELECT_COMPONENT_CHECK = 3;

// Hides (1) or shows (0) a vat's buttons on the vat selection screen.
void gVatSelect_SetVatEnabled(std::uint32_t vat, std::uint32_t hide);
std::uint32_t gVatSelect_IsVatHidden(std::uint32_t vat);
// The vat chosen and the purpose of the selection.
void gVatSelect_SetVat(std::uint32_t vat);
// The vat chosen on the vat-selection screen. A stand-in until that screen is
// built: the vat last set.
std::uint32_t gVatSelect_GetVat();
void gVatSelect_SetPurpose(std::uint32_t purpose);
std::uint32_t gVatSelect_GetPurpose();
// Prepares the filtration menu page; starts filter request 20 for the vat chosen.
void gFiltrationMenu_Prepare();
void gFiltrationMenu_StartRequest20();
// Asks for filter request 3 (automatic filtration) for the vat chosen.
void gFiltrationMenu_StartRequest3();
// 1 while the quick filtration asked from the menu is a night filtration. A
// stand-in until the filtration menu is built: 0.
std::uint8_t gFiltrationMenu_GetPromptFlag();
