#pragma once
// The header bar below the screen area. Only what the CAN language message
// needs so far; completed with the header bar.

// Shows whether the current language differs from the primary one.
void UI_UpdateLanguageToggle();
