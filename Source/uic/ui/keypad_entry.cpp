#include "ui/keypad_entry.h"

#include "platform/trace.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> g_entry_lock{0};
}

std::uint8_t UI_PasscodeIsEntryLocked() { return g_entry_lock.load(); }

void UI_PasscodeSetEntryLock() { g_entry_lock.store(1); }

void UI_PasscodeKeypadClose()
{
    g_entry_lock.store(0);
    UIC_TRACE("passcode keypad closed");
}
