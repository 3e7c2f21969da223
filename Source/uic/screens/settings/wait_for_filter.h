#pragma once
// The wait-for-filter screen (127). Only what the screen framework needs so
// far; completed with the wait-for-filter screen.

// Selects the "WAITING TO FILTER" page.
void gWaitForFilter_ShowWaiting();
