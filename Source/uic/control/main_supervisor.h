#pragma once
// The main supervisor. Only what the error manager needs so far (whether it
// shows an error); completed with the main supervisor active object.

#include <cstdint>

class MainSupervisor;

// The main supervisor; nullptr before it exists.
MainSupervisor* MAIN_getAO();
// 1 while the supervisor shows an error, else 0.
std::uint8_t MAIN_errorShownGet(const MainSupervisor* me);
