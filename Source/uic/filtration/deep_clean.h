#pragma once
// The deep-clean machines. Only what the CAN messages and the vat managers
// need so far; completed with the deep-clean machines.

#include "qf/qf.h"

#include <array>
#include <atomic>
#include <cstdint>

// Per vat: 1 from the start of that vat's deep clean.
extern std::array<std::atomic<std::uint8_t>, 2> DeepClean_running;
// Per vat: 1 while a stop of that vat's deep clean has been requested and the
// machine watches the pan switch for it (its pan watch). A stand-in until the
// deep-clean machines are built.
extern std::array<std::atomic<std::uint8_t>, 2> DeepClean_stopRequested;
// 1 while the left (right) vat boils out in a deep clean.
extern std::atomic<std::uint8_t> inBoilOut_l;
extern std::atomic<std::uint8_t> inBoilOut_r;
// The vat of the deep clean that last started; the valve-control machine
// sends a deep clean's valve replies to that vat's machine. A stand-in until
// the deep-clean machines are built, which set it.
extern std::atomic<std::uint32_t> deepCleanVat;
// The deep-clean machine of a vat (on a one-vat fryer the single one);
// nullptr while none exists.
QActive* DeepClean_getAO(std::uint8_t vat);
// 1 while the deep-clean object rests in its idle state; a missing object is
// idle. A stand-in until the deep-clean machines are built.
std::uint8_t DEEP_CLEAN_idleGet(QActive* dc);
