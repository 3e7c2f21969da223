#include "control/vat_manager.h"

#include "platform/trace.h"

#include <array>
#include <atomic>

// Until the vat manager exists each vat only holds the state code it was given.
class Vat {
public:
    explicit Vat(std::uint8_t i) : index(i) {}
    std::atomic<std::uint8_t> state{0};
    const std::uint8_t index;
};

namespace {
std::array<Vat, 2> g_vats{Vat{VAT_ID_LEFT}, Vat{VAT_ID_RIGHT}};
}  // namespace

Vat* VAT_getAO(std::uint8_t vat) { return vat < g_vats.size() ? &g_vats[vat] : nullptr; }

std::uint8_t VAT_stateGet(const Vat* me) { return me != nullptr ? me->state.load() : 0; }

void VAT_stateSet(Vat* me, std::uint8_t state)
{
    if (me != nullptr) me->state.store(state);
}

void VAT_heatingSuspend(Vat* me)
{
    if (me != nullptr) UIC_TRACE("heating suspended vat %u", me->index);
}

std::uint8_t VAT_offStateGet(const Vat*) { return 0; }

std::uint8_t VAT_modeGet(const Vat* /*me*/) { return 0; }
