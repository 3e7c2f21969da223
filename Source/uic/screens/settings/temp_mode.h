#pragma once
// The temperature-unit screen (54). A stand-in with only what the shared
// confirmation and completion screens need for caller code 9, to be
// completed with the temperature mode and filter-pad time screens.

// TEMPERATURE_MODE 0 <-> 1 (told to the other boards); any other value is
// kept. In every case the system settings are sent again.
void gTempMode_Toggle();
// The row text of screen 54 from TEMPERATURE_MODE; until the screen exists
// it is only traced.
void gTempMode_RefreshRowText();
