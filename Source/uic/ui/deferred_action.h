#pragma once
// The deferred UI action slot: how the active objects change what the cook
// screen shows. A request (any thread) writes one action into a single slot;
// the GUI task carries it out at the start of its next pass. There is no
// queue: a request written before the GUI task ran the previous one replaces
// it.

#include <cstdint>

enum UiDeferredKind : std::uint32_t {
    UI_DEFER_VAT_COMMON_STATE = 0,
    UI_DEFER_FILTRATION_ERROR = 1,
    UI_DEFER_VAT_VIEW_RESET = 2,
    UI_DEFER_RESTORE_VAT = 3,
    UI_DEFER_SW_UPGRADE_STATE = 4,
    UI_DEFER_NONE = 5,
};

// Mode of the filtration-error kinds: in the vat's view on the cook screen,
// or on the full-screen filtration error screen.
inline constexpr std::uint32_t UI_DEFER_MODE_COOK_SCREEN = 0;
inline constexpr std::uint32_t UI_DEFER_MODE_FULL_SCREEN = 1;

struct UiDeferredAction {
    std::uint32_t kind = UI_DEFER_NONE;
    std::uint32_t vat = 2;           // of kind 0
    std::uint32_t common_step = 15;  // of the last kind-0 request; kept after it ran
    std::uint32_t error_vat = 2;     // of kinds 1, 2 and 3
    std::uint32_t error_step = 14;   // of kind 1
    std::uint32_t mode = 2;          // of kinds 1 and 3
};

void UI_RequestVatCommonState(std::uint32_t step, std::uint32_t vat);
void UI_RequestVatOverlay(std::uint32_t step, std::uint32_t vat, std::uint32_t mode);
// Runs the reset at once, in the caller's thread, when the last common-state
// request was step 0 or 11; defers it otherwise.
void UI_RequestVatViewReset(std::uint32_t vat);
void UI_RequestRestoreVatState(std::uint32_t vat, std::uint32_t mode);
void UI_RequestSwUpgradeState(std::uint32_t state);

// The GUI task, once per pass before the kit's work: carries out a pending
// header bar rebuild and the pending action, if any, and empties the slot.
void UI_RunDeferredAction();

// A copy of the slot (tests and diagnostics).
UiDeferredAction UI_DeferredActionGet();
// The slot back to its start (start-up and tests).
void UI_DeferredActionReset();
