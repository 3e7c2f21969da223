#pragma once
// The screen's geometry as drawn, checked: the ink of every text that shows
// fits the box it was laid out in (its rectangle or its window) at the font
// it uses and touches no frame drawn around or across it, no text's ink lies
// partly under a window above its own, and every bitmap fits
// the window that shows it; no text's ink leaves the screen or lies on
// another text's ink, none enters a reserved band (the title bar, the
// navigation bar) but those drawn for it, and every text reported as shown
// still shows in the frame as it was drawn. What a caller forgives (a known
// defect still to mend) is named in an exemption table, each with its reason.
//
// Needs the GUI kit's recording on (GUI_TestView_Enable).

#include "gui/wm.h"

#include <string>
#include <vector>

struct GeometryExemption {
    const char* name;    // a pattern (ECMAScript) of the texts or bitmap names it covers, whole
    const char* fault;   // the part of the fault's description it forgives
    const char* reason;  // why
};

// A band of the screen kept for its own texts: those drawn into its window
// (owner, 0 for none) or laid out in a box inside it.
struct ReservedBand {
    const char* name;
    GUI_RECT rect;
    WM_HWIN owner;
};

// One line per fault, naming the text or bitmap, its size and its box. With
// an overlay (a popup or a keyboard over the screen), the texts of other
// windows that lie under it are hidden, as a person sees them, and not
// checked.
std::vector<std::string> screen_geometry_faults(const std::vector<GeometryExemption>& exempt = {},
                                                const std::vector<ReservedBand>& bands = {}, WM_HWIN overlay = 0);
