#pragma once
// The per-vat UI machines. Only what the CAN manager's service mode needs so
// far; completed with the per-vat UI machine.

#include <cstdint>

class VatUi;

// The machine of a vat; nullptr while it is not built.
VatUi* VAT_UI_getAO(std::uint8_t vat);
// Stops the machine: its stop event goes to the front of its queue.
void VAT_UI_lifoPost(VatUi* me);
