#pragma once
// The software-upgrade HMI object. A stand-in with only what the upgrade
// task needs (the object, none yet, and its USB-uninitialised flag);
// completed with the upgrade screens and their object.

#include "qf/qf.h"

#include <cstdint>

// The object's button and start signals.
inline constexpr QSignal SWUP_START_SIG = 706;
inline constexpr QSignal SWUP_CANCEL_SIG = 709;
inline constexpr QSignal SWUP_YES_SIG = 710;
inline constexpr QSignal SWUP_OK_SIG = 714;
inline constexpr QSignal SWUP_FILE_ERROR_ACK_SIG = 765;
inline constexpr QSignal SWUP_USB_ERROR_ACK_SIG = 766;
inline constexpr QSignal SWUP_CONFIRM_SIG = 693;

// The object; nullptr before it is built.
QActive* SWUP_HMI_getAO();
// Posts a bare signal of the object's; stand-in: traced, and dropped while
// the object does not exist.
void SWUP_HMI_post(QSignal sig);

// Set when "FILE NOT FOUND" was shown after a scan; cleared before the next
// read of the stick.
std::uint8_t SWUP_HMI_isUsbUninitialised();
void SWUP_HMI_setUsbUninitialised(std::uint8_t value);
