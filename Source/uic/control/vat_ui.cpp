#include "control/vat_ui.h"

#include "platform/trace.h"

#include <array>

// Until the per-vat UI machine exists each vat's flags read 0.
class VatUi {
public:
    explicit VatUi(std::uint8_t i) : index(i) {}
    const std::uint8_t index;
};

namespace {
std::array<VatUi, 2> g_vat_uis{VatUi{0}, VatUi{1}};
}  // namespace

VatUi* VAT_UI_getAO(std::uint8_t vat) { return vat < g_vat_uis.size() ? &g_vat_uis[vat] : nullptr; }

std::uint8_t VAT_UI_fullVatGet(const VatUi*) { return 0; }

std::uint8_t VAT_UI_lowTempAlarmArmedGet(const VatUi*) { return 0; }

std::uint8_t VAT_UI_hiLimitViewGet(const VatUi*) { return 0; }

void VAT_UI_postStatic(std::uint8_t vat, QEvt const* e)
{
    if (e != nullptr) UIC_TRACE("vat ui %u signal %u", vat, e->sig);
}
