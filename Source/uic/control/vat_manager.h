#pragma once
// The vat managers. Only what the error manager, the screens and the UI glue
// need so far (the object by vat id, its state code and flags, the set point,
// the posts the screens make); completed with the vat manager active object.

#include "qf/qf_event.h"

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
// Records the state code the vat manager's machine reports.
void VAT_stateSet(Vat* me, std::uint8_t state);
// Saves the vat's set point aside and sends set point 0 with the blower off.
void VAT_heatingSuspend(Vat* me);
// 1 while the vat is in filter mode entered from the off state.
std::uint8_t VAT_filterFromOffStateGet(const Vat* me);
// The flag set when a cook request arrives in filter mode or error 3 is raised.
std::uint8_t VAT_alertFlagGet(const Vat* me);
// Sets the vat's set point in degrees F.
void VAT_setPointSet(Vat* me, std::uint16_t set_point);

// Posts a static event to the vat manager of a vat id (the vat manager
// active object's queue; the post must succeed). Until the vat manager
// exists the post is traced as "vat <id> signal <signal>".
void VAT_postStatic(std::uint8_t vat, QEvt const* e);
// Signal 786 to the vat's manager: its off state clears the resume flag.
void VAT_resumeFlagClearPost(std::uint8_t vat);
// Signal 496 to the right vat's manager.
void VAT_rightInstantOnPost();
