#pragma once
// The product hold timers and the hold-alert screen. Only what the screen
// framework, the cook slots and the clock object need so far; completed with
// the hold timers.

#include "can/can_send.h"

#include <cstdint>

// Loads the hold-alert grid of screen 111 from the expired queue.
void gHoldTimers_FillGrid();
// 1 when a shown hold alert was acknowledged.
std::uint8_t gHoldTimers_IsAlertPending();
// Queued expired hold timers, 0..40.
std::uint32_t gHoldTimers_GetExpiredCount();
// Removes the shown entries (all = 1: every entry).
void gHoldTimers_ClearExpired(std::uint8_t all);
// Once a second: counts the running hold timers down.
void gHoldTimers_Tick();
// Applies a lane's cook status to the hold timers (lane layouts 1 and 8).
void gHoldTimers_HandleEvent(const CookStatusRecord* record);
