#pragma once
// The oil-life notices. Only what the CAN date-and-time messages need so far;
// completed with the oil-quality and information screens.

// Updates the oil-life notice from the oil-life days received from the cloud.
void gCheckUpdateForOilLife();
