#pragma once
// The vat managers. Only what the error manager, the screens' vat lock and
// the CAN messages need so far (the object by vat id, its state and mode
// codes); completed with the vat manager active object.

#include <cstdint>

inline constexpr std::uint8_t VAT_ID_LEFT = 0;
inline constexpr std::uint8_t VAT_ID_RIGHT = 1;

class Vat;

// The vat manager of a vat id; nullptr before it exists.
Vat* VAT_getAO(std::uint8_t vat);
// The state code of the vat's last status; 0 for a vat that does not exist.
std::uint8_t VAT_stateGet(const Vat* me);
// The vat's mode code (sent in the remote-monitoring error report); 0 for a
// vat that does not exist.
std::uint8_t VAT_modeGet(const Vat* me);
