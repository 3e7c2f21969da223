#pragma once
// The filtration main machine. Only what the screen framework, the
// oil-in-basin monitors and the vat managers need so far; completed with the
// filtration machines.

#include <cstdint>

class FilterMain;

inline constexpr std::uint32_t FILTER_MAIN_IDLE = 1;

FilterMain* FILTER_MAIN_getAO();
// Its current step code; 1 while it is not working on a vat.
std::uint32_t FILTER_MAIN_stateGet(const FilterMain* me);

// Vat 1 when vat is 1, else vat 0: non-zero when the filling step restored
// the vat's set point after a filtration.
std::uint8_t FILTER_setPointRestoredGet(std::uint8_t vat);
// The vat (0 or 1) the machine works on.
std::uint8_t FILTER_MAIN_vatGet(const FilterMain* me);
// 1 lets the vat manager's off state mark the vat off although a filtration
// on it is busy.
std::uint8_t FILTER_MAIN_flagGet();
// Clears the filtration side's set-point-restored flags.
void FILTER_setPointRestoredClear();
// The vat's pending oil-in-basin check (1 pending); clears it.
std::uint8_t FILTER_oibCheckPendingGet(std::uint8_t vat);
void FILTER_oibCheckPendingClear(std::uint8_t vat);
