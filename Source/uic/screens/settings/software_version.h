#pragma once
// The software-version information pages. Only what the GUI task needs so
// far; completed with the software-version screen.

// Once a second from the GUI task: redraws the blinking status of the page
// shown (nothing while the screen does not exist).
void gSoftwareVersion_RefreshPage();
// Stand-in until the software-version pages are built: back to the first
// page (the information screen calls it before opening them).
void gSoftwareVersion_ResetPage();
