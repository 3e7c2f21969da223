#pragma once
// The software-upgrade HMI object. A stand-in with only what the upgrade
// task needs (the object, none yet, and its USB-uninitialised flag);
// completed with the upgrade screens and their object.

#include "qf/qf.h"

#include <cstdint>

// The object; nullptr before it is built.
QActive* SWUP_HMI_getAO();

// Set when "FILE NOT FOUND" was shown after a scan; cleared before the next
// read of the stick.
std::uint8_t SWUP_HMI_isUsbUninitialised();
void SWUP_HMI_setUsbUninitialised(std::uint8_t value);
