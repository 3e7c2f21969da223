#pragma once
// The clear-statistics screen (55): the daily filter statistics, the E-log
// and the connectivity gateway's database, each confirmed on the shared
// confirmation screen. The gateway database reset stops the gateway's
// services, removes its database files and starts it again; it runs from a
// soft timer while the progress screen shows. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int CLEAR_STATS_FILTER_ID = 2594;
inline constexpr int CLEAR_STATS_ELOG_ID = 2595;
inline constexpr int CLEAR_STATS_GATEWAY_ID = 2596;

// The gateway reset's timer callback: deletes its timer, runs the commands
// in order (results ignored) and switches the progress screen to the
// completion screen.
void gServiceReset_ClearGatewayDatabase();
std::uint8_t gClearStatistics_IsRowDisabled(int button_id);

int gEvClearStatisticsHandler(std::size_t size, const UiEvent* event);
