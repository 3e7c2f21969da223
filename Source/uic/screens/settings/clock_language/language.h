#pragma once
// The language screens: LANGUAGE (20) chooses whether the primary or the
// secondary language is edited, the language list (21) picks it over three
// pages. The header's language key switches the display between the two.
// GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Widget ids.
inline constexpr int LANGUAGE_PRIMARY_ID = 2529;
inline constexpr int LANGUAGE_SECONDARY_ID = 2530;
inline constexpr int LANGUAGE_FIRST_ROW_ID = 2541;  // + the row's place in the list, 0..9
inline constexpr std::uint8_t LANGUAGE_PAGES = 3;
inline constexpr std::size_t LANGUAGE_ROWS = 10;

int gEvLanguageHandler(std::size_t size, const UiEvent* event);      // 20
int gEvLanguageListHandler(std::size_t size, const UiEvent* event);  // 21

// The edited slot (0 primary, 1 secondary), page 1, and the mark on the row
// of the slot's stored language (ENGLISH when it is not 1..9).
void gLanguage_PrepareList(std::uint8_t slot);
// Stores a language (0..9; others count as ENGLISH) for the edited slot:
// the other boards hear of a change, the display follows when the slot is
// the one shown, the texts are loaded again and the whole screen redrawn;
// parameter 663 is set in any case.
void gLanguage_Apply(std::uint8_t language);
std::uint8_t gLanguage_GetEditedSlot();
// The list page shown (1..3) and the language of a list row (0..9 by the
// list's order).
std::uint8_t gLanguage_GetPage();
std::uint8_t gLanguage_RowLanguage(std::size_t row);
// 1 when the list row is the marked one; the row's place on the page shown
// for the row-mark drawing.
std::uint8_t gLanguage_IsRowMarked(std::size_t row);
std::uint8_t gLanguage_IsPlaceMarked(std::size_t place);

// Everything back to its start (tests).
void gLanguage_Reset();
