#include "control/vat_manager.h"

#include "control/control_signals.h"
#include "platform/trace.h"

#include <array>
#include <atomic>

// Until the vat manager exists each vat only holds the state code it was given.
class Vat {
public:
    explicit Vat(std::uint8_t i) : index(i) {}
    std::atomic<std::uint8_t> state{0};
    std::atomic<std::uint16_t> set_point{0};
    const std::uint8_t index;
};

namespace {
std::array<Vat, 2> g_vats{Vat{VAT_ID_LEFT}, Vat{VAT_ID_RIGHT}};

constexpr QEvt kResumeFlagClear{VAT_RESUME_FLAG_CLEAR_SIG};
constexpr QEvt kInstantOn{VAT_INSTANT_ON_SIG};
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

std::uint8_t VAT_filterFromOffStateGet(const Vat*) { return 0; }

std::uint8_t VAT_alertFlagGet(const Vat*) { return 0; }

void VAT_setPointSet(Vat* me, std::uint16_t set_point)
{
    if (me == nullptr) return;
    me->set_point.store(set_point);
    UIC_TRACE("vat %u set point %u", me->index, set_point);
}

void VAT_postStatic(std::uint8_t vat, QEvt const* e)
{
    if (e != nullptr) UIC_TRACE("vat %u signal %u", vat, e->sig);
}

void VAT_resumeFlagClearPost(std::uint8_t vat) { VAT_postStatic(vat, &kResumeFlagClear); }

void VAT_rightInstantOnPost() { VAT_postStatic(VAT_ID_RIGHT, &kInstantOn); }
