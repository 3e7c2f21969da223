#pragma once
// The shared screens of every diagnostic action: the confirmation (41), the
// completion (42) and the progress screen (49). The diagnostics caller code,
// which the menus set when a row is left, chooses their texts, what YES does,
// and where YES, NO and OK lead: one table of codes. Actions that take time
// wait on the progress screen: the two filter-board resets (30 s, then their
// FAILED text unless the board's answer switches to the completion screen
// first) and the gateway database reset (3 s, then the commands). Each
// pending action has one soft timer; entering the progress screen again
// while it is pending starts no second one.
//
// The GUI task runs the screens and the timers; the filter board's answer
// arrives on the CAN receive thread (gDiagnostics_setTarget), so the timer
// slots are atomics and the timers' callbacks take the GUI kit's lock, as
// that switch does.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int DIAG_YES_ID = 2681;
inline constexpr int DIAG_NO_ID = 2682;
inline constexpr int DIAG_OK_ID = 2683;
inline constexpr int DIAG_PROGRESS_ICON_ID = 2684;

// What a caller code shows and does. Text id 0: the screen is not used for
// the code. SCREEN_NONE: no switch.
struct DiagCallerCode {
    std::uint8_t code;
    std::uint16_t confirm_title;
    std::uint16_t question;
    void (*yes)();  // YES's action (nullptr: none)
    std::uint16_t yes_target;
    std::uint16_t no_target;
    std::uint16_t done_title;
    std::uint16_t done_text;
    std::uint16_t ok_target;
    std::uint8_t ok_code;  // the caller code OK leaves behind
};
// The row of a code; nullptr for a code the screens do not serve.
const DiagCallerCode* gDiag_CallerCode(std::uint32_t code);

// The pending actions' timers.
enum class DiagTimer : std::uint8_t { FibReset1, FibReset2, GatewayReset };
// The soft timer of a pending action, 0 when none is pending.
int gDiag_PendingTimer(DiagTimer which);
// Deletes an action's timer and clears its slot.
void gDiag_CancelTimer(DiagTimer which);

// The filter-board resets' time-outs: the FAILED text on the progress
// screen, the timer deleted.
void gFibReset1_Expired();
void gFibReset2_Expired();

// The progress screen's texts now (title and message text ids).
std::uint16_t gDiagProgress_Title();
std::uint16_t gDiagProgress_Message();

int gEvDiagConfirmHandler(std::size_t size, const UiEvent* event);
int gEvDiagDoneHandler(std::size_t size, const UiEvent* event);
int gEvDiagProgressHandler(std::size_t size, const UiEvent* event);

// Timers deleted, texts and buttons back to their start (tests).
void gDiag_Reset();
