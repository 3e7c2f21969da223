#pragma once
// Process start-up. process_init brings up the devices, checks the
// hardware, loads the settings, starts the GUI and the tasks, shows the
// start-up error screen and stops there on a fatal fault, starts the event
// framework and the active objects, and finally sends the start-up messages
// to the other boards.

#include <cstdint>

// Start-up error codes: the last failing check, in the order of the checks.
inline constexpr std::uint8_t STARTUP_ERROR_NONE = 0;
inline constexpr std::uint8_t STARTUP_ERROR_RTC = 1;
inline constexpr std::uint8_t STARTUP_ERROR_TOUCH = 2;
inline constexpr std::uint8_t STARTUP_ERROR_AUDIO = 3;
inline constexpr std::uint8_t STARTUP_ERROR_STORAGE = 4;

// The software version this program reports.
inline constexpr std::uint16_t UIB_SW_VERSION_MAJOR = 10;
inline constexpr std::uint16_t UIB_SW_VERSION_MINOR = 0;
inline constexpr std::uint16_t UIB_SW_VERSION_BUILD = 146;

// Tries and waits of the device checks.
inline constexpr int TOUCH_INIT_TRIES = 3;
inline constexpr int TOUCH_RETRY_WAIT_MS = 1000;
inline constexpr int AUDIO_INIT_TRIES = 3;
inline constexpr int AUDIO_RETRY_WAIT_MS = 10000;
// How long the audio failure is shown before start-up goes on.
inline constexpr int AUDIO_ERROR_SHOW_MS = 5000;
// The sleeps of a start-up stopped on a fatal fault.
inline constexpr int BOARD_NUMBER_HALT_SLEEP_MS = 2000;
inline constexpr int FATAL_HALT_SLEEP_MS = 1000;
// The pause after the desktop starts.
inline constexpr int DESKTOP_SETTLE_MS = 1000;
// The settings broadcast's echo checks.
inline constexpr int BROADCAST_ECHO_TRIES = 5;
inline constexpr int BROADCAST_ECHO_WAIT_MS = 250;

// Runs the start-up sequence; returns only when the board may work (never
// after a fatal fault).
void process_init();
// Initialises the framework and creates the framework-side tasks.
void framework_start();

std::uint8_t get_startup_error_code();
// 1 when the board number read at start-up is above 5.
std::uint8_t get_vat_id_error_flag();
// The settings-storage readiness hook: 0 ready (always, in this system).
int storage_check();

// Steps of the sequence, each as the start-up runs it.
// Records a failing check: the code of the last failing check wins.
void startup_error_set(std::uint8_t code);
// Board number above 5.
void startup_vat_id_error_set();
// Steps 13 to 17: loads the settings when the storage is ready, writes the
// vat-tuning defaults on a first start, sets the start-up values and writes
// the C copies when one is missing.
void startup_settings(std::uint8_t board, bool storage_ready);
// An automatic upgrade enabled and not yet decided today is skipped.
void startup_auto_upgrade_rule();
// Electric fryers always filter with basic auto filter; a gas fryer of type 1
// with basic auto filter gets the fryer type's defaults.
void startup_basic_auto_filter_rule();
// The master repeats an unconfirmed settings broadcast: up to five echo
// checks; the first success clears the pending flag and ends the transfer.
void startup_settings_broadcast(std::uint8_t board);

// True once the settings were loaded from their files (only then may the
// shutdown write what is still dirty).
bool startup_settings_loaded();
// True once the framework thread has ended.
bool framework_ended();

// Tests: the settings count as loaded.
void startup_settings_loaded_set();
// Tests: back to the state before any start-up.
void startup_reset();
