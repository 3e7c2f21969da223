#include "upgrade/swup_hmi.h"

#include "platform/trace.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> g_usb_uninitialised{0};
}  // namespace

// No upgrade HMI object exists yet.
QActive* SWUP_HMI_getAO() { return nullptr; }

std::uint8_t SWUP_HMI_isUsbUninitialised() { return g_usb_uninitialised.load(); }

void SWUP_HMI_setUsbUninitialised(std::uint8_t value) { g_usb_uninitialised.store(value); }

void SWUP_HMI_post(QSignal sig)
{
    QActive* hmi = SWUP_HMI_getAO();
    UIC_TRACE("upgrade HMI signal %u", static_cast<unsigned>(sig));
    if (hmi == nullptr) return;
    static const QEvt kEvents[] = {{SWUP_START_SIG, 0, 0},  {SWUP_CANCEL_SIG, 0, 0},         {SWUP_YES_SIG, 0, 0},
                                   {SWUP_OK_SIG, 0, 0},     {SWUP_FILE_ERROR_ACK_SIG, 0, 0}, {SWUP_USB_ERROR_ACK_SIG, 0, 0},
                                   {SWUP_CONFIRM_SIG, 0, 0}};
    for (const QEvt& e : kEvents)
        if (e.sig == sig) hmi->post(&e);
}
