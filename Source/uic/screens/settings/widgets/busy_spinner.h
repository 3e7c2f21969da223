#pragma once
// The segments of the busy spinner: two sets of 28 four-point bars round
// (0, 0), segment n turned by 90 - n * 360 / 28 degrees.

#include "gui/gui.h"

inline constexpr int kBusySpinnerSegments = 28;
inline constexpr int kBusySpinnerPoints = 4;

// Computes both sets (done on first use otherwise).
void gBusySpinner_InitFrames();
// The four points of a segment 0..27 (nullptr outside) of the first set, a
// bar from 56 to 74 pixels out, and of the second, from 72 to 97.
const GUI_POINT* gBusySpinner_GetFramePolygonA(int segment);
const GUI_POINT* gBusySpinner_GetFramePolygonB(int segment);
