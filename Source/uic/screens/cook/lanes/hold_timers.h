#pragma once
// The product hold timers (lane layouts 1 and 8): one per product of the
// menu, counted down once a second by the clock object; the products whose
// hold time ran out wait in an expiry queue until the crew acknowledges them
// on the hold-alert screen (111). Every change goes to the other boards as the
// lane's cook-status message.
//
// The vat machines (HandleEvent), the clock object (Tick) and the GUI task
// (the screen, the hold-alert timer) share the table; every operation takes
// the table's own lock. Tick changes data only: the screen work it needs is
// left to the GUI task through a redraw request.

#include "can/can_send.h"
#include "gui/gui.h"
#include "ui/ui_event.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t HOLD_SLOTS = 40;
inline constexpr std::uint32_t HOLD_GRID_CELLS = 12;

// Cook-status codes the hold timers use.
inline constexpr std::uint8_t HOLD_STATE_COOK_START = 0;
inline constexpr std::uint8_t HOLD_STATE_RUNNING = 6;
inline constexpr std::uint8_t HOLD_STATE_EXPIRED = 7;
inline constexpr std::uint8_t HOLD_STATE_STOP_REPORT = 8;
inline constexpr std::uint8_t HOLD_STATE_DONE = 9;

// Loads the hold-alert grid of screen 111 from the expired queue.
void gHoldTimers_FillGrid();
// 1 when the alert screen is to close by itself (the re-alert time ran out).
std::uint8_t gHoldTimers_IsAlertPending();
// Queued expired hold timers, 0..40.
std::uint32_t gHoldTimers_GetExpiredCount();
// all = 1: stops every timer and empties the queue; otherwise removes the
// shown entries from the queue front. Both clear the shown count, the
// pending flag, the mode cache and the re-alert countdown.
void gHoldTimers_ClearExpired(std::uint8_t all);
// Once a second: counts the running hold timers down, queues and reports
// expiries and runs the re-alert countdown while screen 111 is shown.
void gHoldTimers_Tick();
// Tick with the alert screen's visibility given (Tick reads it from the
// screen router).
void gHoldTimers_TickShown(std::uint8_t alert_screen_shown);
// Applies a lane's cook status to the hold timers (lane layouts 1 and 8).
void gHoldTimers_HandleEvent(const CookStatusRecord* record);
// The acknowledge key of screen 111: the expired slots of the shown entries
// are reported acknowledged, the shown entries leave the queue.
void gHoldTimers_Acknowledge();
// The HOLD_ALARM_MODE setting screen's option colours (ids 2993 and 2994),
// read by that screen: [0] the left button (mode 0), [1] the right (mode 1).
void gHoldTimers_LoadAlarmModeColours();
const std::array<GUI_COLOR, 2>& gHoldTimers_AlarmModeColours();

// Screen 111: the grid of expired products and the acknowledge key.
inline constexpr int HOLD_ACKNOWLEDGE_ID = 3053;
int gEvHoldAlertsScreenHandler(std::size_t size, const UiEvent* event);
// The product a shown grid cell stands for (40 when the cell is hidden).
std::uint32_t gHoldTimers_GetGridProduct(std::uint32_t cell);
// The grid back to empty (start-up and tests).
void gHoldTimers_ResetGrid();

// A copy of the table (tests and diagnostics).
struct HoldTimerSlot {
    std::uint16_t remaining = 0;
    std::uint8_t product = 0;
    std::uint8_t lane = 0;
    std::uint8_t state = 0;
};
struct HoldTimersView {
    std::array<HoldTimerSlot, HOLD_SLOTS> slots{};
    std::array<std::uint8_t, HOLD_SLOTS> queue{};
    std::uint32_t count = 0;
    std::uint32_t shown = 0;
    std::uint8_t pending = 0;
    std::uint8_t mode = 2;
    std::uint16_t realert = 0;
};
HoldTimersView gHoldTimers_View();
// Back to the state before the first event (start-up and tests).
void gHoldTimers_Reset();
// 1 once after Tick asked the GUI task to refresh screen 111 (taken by the
// screen's paint, which then runs the hold-alert timer).
std::uint8_t gHoldTimers_TakeRefreshRequest();
