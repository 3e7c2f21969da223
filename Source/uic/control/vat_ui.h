#pragma once
// The per-vat UI machines. Only what the screens and the UI glue need so far
// (the object by vat id, its flags, the posts the screens make); completed
// with the per-vat UI machine and its lane sub-machines.

#include "qf/qf_event.h"

#include <cstdint>

class VatUi;

// The per-vat UI machine of a vat id (0 or 1; a one-vat fryer's is 1);
// nullptr for any other id.
VatUi* VAT_UI_getAO(std::uint8_t vat);
// The full-vat flag.
std::uint8_t VAT_UI_fullVatGet(const VatUi* me);
// The low-temperature alarm armed at its idle-heat entry.
std::uint8_t VAT_UI_lowTempAlarmArmedGet(const VatUi* me);
// The press-and-hold view mode 0..3.
std::uint8_t VAT_UI_hiLimitViewGet(const VatUi* me);

// Posts a static event to the per-vat UI machine of a vat id (the post must
// succeed). Until the machine exists the post is traced as
// "vat ui <id> signal <signal>".
void VAT_UI_postStatic(std::uint8_t vat, QEvt const* e);
