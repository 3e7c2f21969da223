#pragma once
// The filtration settings list (50) and the filter attribute editor (51). A
// stand-in with only what the manager settings, the skipped-filter-type
// screen and the back key need; completed with the filtration settings.

#include <cstdint>

// Loads the list's rows from the stored settings. Stand-in: traced.
void gFiltrationSettings_Prepare();
// The attribute page the editor opens on, and its rows set up for it.
void gFiltrationSettings_SetAttributePage(std::uint32_t page);
std::uint32_t gFiltrationSettings_GetAttributePage();
void gSubFilterAttrInit();
// The attribute the editor edits (its page), read by the back key.
std::uint32_t gFilterAttr_GetEditedAttribute();
