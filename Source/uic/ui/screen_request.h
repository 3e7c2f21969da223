#pragma once
// Screens by request, for the simulated fryer's tests and tools: with the
// setting UIC_SCREEN_REQUESTS=1 the GUI task looks once a second for
// "/tmp/uic-screen-request" in the install root; a file holding a screen id
// is removed and the screen is switched to as a touch that leads there
// would (refused while a keypad, keyboard or popup is open). An empty file
// is one still being written and is left for the next look. It stands in
// for the menus that lead to screens whose menus are not built yet. Without
// the setting nothing is read.

inline constexpr const char* SCREEN_REQUEST_PATH = "/tmp/uic-screen-request";

// Reads the setting.
void UI_ScreenRequestInit();
// GUI task: carries out a waiting request.
void UI_ScreenRequestPoll();
