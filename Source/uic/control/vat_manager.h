#pragma once
// The vat managers. Only what the error manager, the screens' vat lock, the
// screen framework, the heating-control boards and the CAN messages need so
// far (the object by vat id, its state and mode codes, the heating
// suspension); completed with the vat manager active object.

#include <cstdint>

inline constexpr std::uint8_t VAT_ID_LEFT = 0;
inline constexpr std::uint8_t VAT_ID_RIGHT = 1;

class Vat;

// The vat manager of a vat id (0 or 1; a one-vat fryer's only vat is 1);
// nullptr for any other id.
Vat* VAT_getAO(std::uint8_t vat);
// The state code of the vat's last status; 0 while off or before a status
// came, and for a vat that does not exist.
std::uint8_t VAT_stateGet(const Vat* me);
// The vat's mode code (sent in the remote-monitoring error report); 0 for a
// vat that does not exist.
std::uint8_t VAT_modeGet(const Vat* me);
// Records the state code the vat manager's machine reports.
void VAT_stateSet(Vat* me, std::uint8_t state);
// vat_is_in_off_state: 1 while the vat is off (0 until the manager exists).
std::uint8_t VAT_offStateGet(const Vat* me);
// Saves the vat's set point aside and sends set point 0 with the blower off.
void VAT_heatingSuspend(Vat* me);
