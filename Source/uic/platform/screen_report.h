#pragma once
// The screen as text, for the simulated fryer's tests and tools: with the
// setting UIC_SCREEN_TEXTS=1 the GUI kit records what it draws, and after a
// frame reached the panel the texts it shows are written to
// "/tmp/uic-screen.txt" in the install root, one line per text:
//   x0 y0 x1 y1 text          (line breaks inside a text written as "\n")
// The file is replaced whole (written aside, then renamed), and only when the
// texts changed. Each text that a report shows and the one before did not is
// also appended to "/tmp/uic-screen-log.txt", one line each in the same form:
// a screen shown for less than a reader's polling interval is still there.
// Without the setting nothing is recorded or written.

inline constexpr const char* SCREEN_REPORT_PATH = "/tmp/uic-screen.txt";
inline constexpr const char* SCREEN_LOG_PATH = "/tmp/uic-screen-log.txt";

// Reads the setting and switches the kit's recording on (after GUI_Init).
void screen_report_init();
bool screen_report_enabled();
// After a copy of the frame to the panel (GUI task).
void screen_report_frame_copied();
