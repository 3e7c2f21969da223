#pragma once
// SOFTWARE VERSION (SCREEN_SOFTWARE_VERSION, 35): five pages of 17 numbered
// rows with the versions of this program and the other boards, live
// temperatures, the board id and the gateway's state, read from parameters
// when drawn; and the INITIALIZING screen (72) that asks the boards for their
// versions again before it. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t SW_VERSION_ROWS = 17;
inline constexpr std::size_t SW_VERSION_PAGES = 5;

int gEvSoftwareVersionHandler(std::size_t size, const UiEvent* event);      // 35
int gEvSoftwareVersionInitHandler(std::size_t size, const UiEvent* event);  // 72

// Page 1 again (the information screen, before it opens the pages).
void gSoftwareVersion_ResetPage();
// Once a second from the GUI task: redraws the live values of the page shown.
void gSoftwareVersion_RefreshPage();
std::size_t gSoftwareVersion_Page();
bool gSoftwareVersion_Refreshing();

// Row n's (1..17) value text, each from a buffer of its own.
const char* gSoftwareVersion_Value(std::size_t row);

// Deletes the initializing screen's timer if one runs.
void gSwVersionInit_StopTimer();
// The initializing screen's timer slot (0 none), for tests.
int gSwVersionInit_TimerSlot();

void gSoftwareVersion_Reset();
