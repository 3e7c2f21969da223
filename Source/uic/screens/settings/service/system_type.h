#pragma once
// The system type screen (56): one system-wide setting chosen from two to
// four large buttons, the item being the one chosen on the service settings
// list (0 locale, 1 energy, 2 oil system, 3 waste oil, 5 sediment tray).
// A choice is stored at once, told to the other boards and confirmed by a
// popup over the service settings list. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t SYSTEM_ITEM_LOCALE = 0;
inline constexpr std::uint8_t SYSTEM_ITEM_ENERGY = 1;
inline constexpr std::uint8_t SYSTEM_ITEM_OIL_SYSTEM = 2;
inline constexpr std::uint8_t SYSTEM_ITEM_WASTE_OIL = 3;
inline constexpr std::uint8_t SYSTEM_ITEM_SEDIMENT_TRAY = 5;

// The option buttons, in option order 0..5.
inline constexpr int SYSTEM_TYPE_FIRST_ID = 2783;
inline constexpr int SYSTEM_TYPE_SECOND_ID = 2784;
inline constexpr int SYSTEM_TYPE_THIRD_ID = 2813;
inline constexpr int SYSTEM_TYPE_FOURTH_ID = 3021;
inline constexpr int SYSTEM_TYPE_ENABLE_ID = 3035;
inline constexpr int SYSTEM_TYPE_DISABLE_ID = 3036;
inline constexpr std::size_t SYSTEM_TYPE_OPTIONS = 6;

int gSystemType_Handler(std::size_t size, const UiEvent* event);
// Which buttons show, and where, for an item (any other item: none).
void gSystemType_SetLayout(std::uint8_t item);
// Option 0..5 green, the others grey; 6 or more: none green.
void gSystemType_Highlight(std::uint8_t option);
// Sets the title and the option labels of an item.
void gSystemType_SetTexts(std::uint8_t item);
// The option showing a stored value of an item; SYSTEM_TYPE_OPTIONS when the
// value (or the item) is outside the table.
std::size_t gSystemType_OptionOfValue(std::uint8_t item, std::uint32_t value);
// Stores what option `option` means for `item` (nothing when it means
// nothing there), with its side effects; 1 when something was stored.
std::uint8_t gSystemType_Store(std::uint8_t item, std::size_t option);

// For tests and the screen report: a button's colour, shown flag, x and label.
std::uint32_t gSystemType_ButtonColour(std::size_t option);
bool gSystemType_ButtonShown(std::size_t option);
std::int32_t gSystemType_ButtonX(std::size_t option);
std::uint32_t gSystemType_ButtonLabel(std::size_t option);
std::uint32_t gSystemType_Title();
