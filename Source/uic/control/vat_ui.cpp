/*
 * Logs the events posted to a per-vat active object so that they can be read back from other
 * threads. Each constructed VatUi puts itself in g_objects, where VAT_UI_getAO and
 * VAT_UI_postStatic find it by vat number. Once started it stays in VAT_UI_recording, which
 * appends one Record per event under lock_, and the readers take the same lock.
 */
#include "control/vat_ui.h"

#include "control/cook_slots.h"
#include "control/vat_signals.h"
#include "platform/trace.h"

#include <algorithm>
#include <atomic>

namespace {

std::array<std::atomic<VatUi*>, 2> g_objects{};

}  // namespace

VatUi::VatUi(std::uint8_t vat) : QActive(&VatUi::initial), vat_(vat)
{
    if (vat < g_objects.size())
        g_objects[vat].store(this);
}

VatUi::~VatUi()
{
    // Clears the slot only if it still holds this object, so a later VatUi built for the same vat
    // stays registered when the earlier one is destroyed.
    if (vat_ < g_objects.size()) {
        VatUi* self = this;
        g_objects[vat_].compare_exchange_strong(self, nullptr);
    }
}

std::vector<VatUi::Record> VatUi::records() const
{
    std::lock_guard lock(lock_);
    // Copies only the first count_ entries; the rest of the array is unused or left from before a
    // clear().
    return {records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(count_)};
}

std::vector<QSignal> VatUi::signals() const
{
    std::vector<QSignal> out;
    for (const Record& r : records())
        out.push_back(r.sig);
    return out;
}

int VatUi::count(QSignal sig) const
{
    std::lock_guard lock(lock_);
    return static_cast<int>(std::count_if(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(count_),
                                          [sig](const Record& r) { return r.sig == sig; }));
}

void VatUi::clear()
{
    std::lock_guard lock(lock_);
    count_ = 0;
}

QState VatUi::initial(QEvt const*) { return tran(&VatUi::VAT_UI_recording); }

QState VatUi::VAT_UI_recording(QEvt const* e)
{
    // Signals below QSIG_USER are the framework's own entry, exit and init calls, which are left
    // to the parent and not logged.
    if (e->sig < QSIG_USER)
        return super(&VatUi::top);
    Record r{e->sig, 0, 0};
    switch (e->sig) {
    case COOK_REQUEST_RESULT_SIG:
        r.slot = static_cast<const CookResultEvent*>(e)->slot;
        r.value = static_cast<const CookResultEvent*>(e)->result;
        break;
    case COOK_REMAINING_SIG:
    case COOK_HOLD_REMAINING_SIG:
        r.slot = static_cast<const CookCountEvent*>(e)->slot;
        r.value = static_cast<const CookCountEvent*>(e)->seconds;
        break;
    case COOK_ACTIVE_SIG:
    case COOK_INACTIVE_SIG:
    case COOK_CANCELLED_SIG:
    case COOK_DONE_SIG:
    case COOK_SHAKE_SIG:
    case COOK_HOLD_START_SIG:
    case COOK_HOLD_EXPIRED_SIG:
        r.slot = static_cast<const CookSlotEvent*>(e)->slot;
        break;
    default:
        break;
    }
    std::lock_guard lock(lock_);
    // With 1024 records held, further events are dropped and the oldest are kept until clear()
    // sets the count back to 0.
    if (count_ < records_.size())
        records_[count_++] = r;
    return handled();
}

VatUi* VAT_UI_getAO(std::uint8_t vat) { return vat < g_objects.size() ? g_objects[vat].load() : nullptr; }

void VAT_UI_lifoPost(VatUi* me)
{
    static constexpr QEvt kStop{VAT_UI_STOP_SIG};
    if (me != nullptr)
        QACTIVE_POST_LIFO(me, &kStop);
}

// No recovery fault is shown until the machine exists.
std::uint8_t VAT_UI_recoveryFaultShownGet(VatUi* /*me*/) { return 0; }

// The stand-in keeps none of the flags the screens read.
std::uint8_t VAT_UI_fullVatGet(const VatUi* /*me*/) { return 0; }

std::uint8_t VAT_UI_lowTempAlarmArmedGet(const VatUi* /*me*/) { return 0; }

std::uint8_t VAT_UI_hiLimitViewGet(const VatUi* /*me*/) { return 0; }

void VAT_UI_postStatic(std::uint8_t vat, QEvt const* e)
{
    if (e == nullptr)
        return;
    UIC_TRACE("vat ui %u signal %u", vat, e->sig);
    VatUi* ui = VAT_UI_getAO(vat);
    if (ui != nullptr && ui->prio() != 0)  // started
        QACTIVE_POST(ui, e);
}
