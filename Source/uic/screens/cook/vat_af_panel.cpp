// The auto-filtration panel of a vat view.

#include "screens/cook/cook_vat_views.h"

#include "platform/trace.h"

#include <array>
#include <atomic>

namespace {
// Remembers the last auto-filtration step set for each vat view; the other reports are just
// traced. The steps are atomic, so setting and reading them needs no lock. The panel has no
// elements or widgets, so Init and Delete do nothing.
std::array<std::atomic<std::uint32_t>, VAT_VIEW_COUNT> g_step{};
}  // namespace

void gCookVATSpecific_AF_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("auto filtration vat %u step %u", vat, step);
    // A vat out of range is traced but not stored, and reads back as step 0.
    if (vat < VAT_VIEW_COUNT) g_step[vat].store(step);
}

void gCookVATSpecific_AF_SetDone(std::uint32_t vat) { UIC_TRACE("auto filtration done vat %u", vat); }
void gCookVATSpecific_AF_SetTime(std::uint32_t vat, std::uint32_t seconds) { UIC_TRACE("auto filtration vat %u time %u", vat, seconds); }
void gCookVATSpecific_AF_SetTPMValue(std::uint32_t vat, std::uint32_t tenths) { UIC_TRACE("auto filtration vat %u tpm %u", vat, tenths); }
std::uint32_t gCookVATSpecific_AF_GetStep(std::uint32_t vat) { return vat < VAT_VIEW_COUNT ? g_step[vat].load() : 0; }
void gCookVATSpecific_AF_Init(void**, UiElement*, std::uint32_t) {}
void gCookVATSpecific_AF_Delete(std::uint32_t) {}
