#pragma once
// The pieces the vat's prompt views share: the YES and NO answer buttons
// with their labels, the warning sign, and the value texts of a vat's
// temperature. Descriptors are constants for the life of the process.

#include "ui/element_kinds.h"

#include <cstdint>

// Answer buttons: a 70 x 70 face with the check mark or the cross in an
// 80 x 80 frame; a release calls the record's click at once.
inline constexpr std::int32_t VAT_ANSWER_FRAME = 80;
extern const UiButtonDesc kVatYesButton;
extern const UiButtonDesc kVatNoButton;
// "YES" and "NO" under an answer button (80 x 25).
extern const UiTextDesc kVatYesLabel;
extern const UiTextDesc kVatNoLabel;
// "COMPLETED" under an answer button (140 x 25).
extern const UiTextDesc kVatCompletedLabel;
// The warning sign, 100 x 100 and 150 x 150.
extern const UiBitmapDesc kVatWarning;
extern const UiBitmapDesc kVatWarningLarge;

// "%d%s" of a whole-degree F reading in the display unit, into `buffer`.
const char* vat_format_temperature(char* buffer, std::size_t size, std::int32_t fahrenheit);
