#pragma once
// The fryer type screen (116): the fryer size, KT10 or KT20, with the
// defaults that go with it. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int FRYER_TYPE_KT10_ID = 3113;
inline constexpr int FRYER_TYPE_KT20_ID = 3114;

int gFryerType_Handler(std::size_t size, const UiEvent* event);
// Highlights the stored FRYER_TYPE (0 the first row, 1 the second, other
// values neither) and sets the two row texts.
void gFryerType_Load();
// Stores a choice (0 KT10, 1 KT20) with its defaults; other values nothing.
void gFryerType_Choose(std::size_t index);
std::uint32_t gFryerType_ButtonColour(std::size_t index);
