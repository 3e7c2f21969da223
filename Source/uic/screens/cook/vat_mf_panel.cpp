// The maintenance-filter panel of a vat view.

#include "screens/cook/cook_vat_views.h"

#include "platform/trace.h"

#include <array>
#include <atomic>

namespace {
// Remembers the last maintenance-filter step set for each vat view, in atomics that need no lock.
// Time and end reports are just traced and leave the step as it was; Init and Delete have no
// elements or widgets to handle.
std::array<std::atomic<std::uint32_t>, VAT_VIEW_COUNT> g_step{};
}  // namespace

void gCookVATSpecific_MF_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("maintenance filter vat %u step %u", vat, step);
    // A vat out of range is traced but not stored, and reads back as step 0.
    if (vat < VAT_VIEW_COUNT) g_step[vat].store(step);
}

void gCookVATSpecific_MF_SetTime(std::uint32_t vat, std::uint32_t seconds) { UIC_TRACE("maintenance filter vat %u time %u", vat, seconds); }
void gCookVATSpecific_MF_End(std::uint32_t vat) { UIC_TRACE("maintenance filter end vat %u", vat); }
void gCookVATSpecific_MF_EndToOff(std::uint32_t vat) { UIC_TRACE("maintenance filter end to off vat %u", vat); }
std::uint32_t gCookVATSpecific_MF_GetStep(std::uint32_t vat) { return vat < VAT_VIEW_COUNT ? g_step[vat].load() : 0; }
void gCookVATSpecific_MF_Init(void**, UiElement*, std::uint32_t) {}
void gCookVATSpecific_MF_Delete(std::uint32_t) {}
