/*
 * Keeps the vat selection's state in atomics: a hide mark for each of two vats, the chosen vat and
 * the purpose. Each is stored separately, so setting vat and purpose is two steps, not one.
 */
#include "screens/settings/filtration_menu.h"

#include "platform/trace.h"

#include <array>
#include <atomic>

namespace {
std::array<std::atomic<std::uint32_t>, 2> g_hidden{};
std::atomic<std::uint32_t> g_vat{0};
std::atomic<std::uint32_t> g_purpose{VAT_SELECT_FILTRATION};
}  // namespace

void gVatSelect_SetVatEnabled(std::uint32_t vat, std::uint32_t hide)
{
    // A vat number of 2 or more is dropped.
    if (vat < g_hidden.size()) g_hidden[vat].store(hide);
}

// An unknown vat counts as hidden, so no button is offered for it.
std::uint32_t gVatSelect_IsVatHidden(std::uint32_t vat) { return vat < g_hidden.size() ? g_hidden[vat].load() : 1; }

void gVatSelect_SetVat(std::uint32_t vat) { g_vat.store(vat); }

std::uint32_t gVatSelect_GetVat() { return g_vat.load(); }

void gVatSelect_SetPurpose(std::uint32_t purpose) { g_purpose.store(purpose); }

std::uint32_t gVatSelect_GetPurpose() { return g_purpose.load(); }

void gFiltrationMenu_Prepare() { UIC_TRACE("filtration menu prepared"); }

void gFiltrationMenu_StartRequest3() { UIC_TRACE("filter request 3 vat %u", g_vat.load()); }

void gFiltrationMenu_StartRequest20() { UIC_TRACE("filter request 20 vat %u", g_vat.load()); }

std::uint8_t gFiltrationMenu_GetPromptFlag() { return 0; }
