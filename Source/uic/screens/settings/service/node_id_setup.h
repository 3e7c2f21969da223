#pragma once
// The board-number set-up screen (135): five numbered buttons set either
// this board's number (mode 0: UI_NODE_ID and the board-number file) or the
// number of panel boards of the fryer (mode 1: NUMBER_OF_UI in the gateway
// network configuration). Each choice is stored at once and answered with
// the restart popup. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t NODE_ID_MODE_BOARD = 0;
inline constexpr std::uint32_t NODE_ID_MODE_NUMBER_OF_UI = 1;
// The five buttons' widget ids, "1" to "5".
inline constexpr int NODE_ID_FIRST_BUTTON_ID = 2691;
inline constexpr int NODE_ID_LAST_BUTTON_ID = 2695;

// Prepares the set-up screen: faces grey, mode stored; mode 0 turns the
// button of the current UI_NODE_ID green and writes the number back to the
// parameter and the board-number file; mode 1 reads the gateway network
// configuration and turns the button of its number of boards green. The
// tech-modes (mode 0) and connectivity (mode 1) screens call it before they
// switch here.
void gNodeIdSetup_Init(std::uint32_t mode);
std::uint32_t gNodeIdSetup_GetMode();

int gEvNodeIdSetupHandler(std::size_t size, const UiEvent* event);
