// Stand-in for the filtration settings and attribute editor: see
// filtration_settings.h.

#include "screens/settings/filtration_settings.h"

#include "platform/trace.h"

#include <atomic>

namespace {
// Shared by the setter, both getters and the row setup's trace. Being atomic, it is read whole
// even if another thread stores at that moment, and it reads 0 until a page is set.
std::atomic<std::uint32_t> g_page{0};
}  // namespace

void gFiltrationSettings_Prepare() { UIC_TRACE("filtration settings prepared"); }
void gFiltrationSettings_SetAttributePage(std::uint32_t page) { g_page.store(page); }
std::uint32_t gFiltrationSettings_GetAttributePage() { return g_page.load(); }
void gSubFilterAttrInit() { UIC_TRACE("filter attribute rows for page %u", g_page.load()); }
std::uint32_t gFilterAttr_GetEditedAttribute() { return g_page.load(); }
