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

// Stand-ins until the keypad entry and its windows are built.
namespace {
std::atomic<std::int8_t> g_purpose{0};
}

std::int8_t UI_PasscodeRequest(std::int8_t code, std::uint8_t set)
{
    if (set == 1) g_purpose.store(code);
    return g_purpose.load();
}

void UI_OpenPasscodeKeypad() { UIC_TRACE("passcode keypad opened for purpose %d", g_purpose.load()); }
