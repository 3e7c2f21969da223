#pragma once
// The screen's geometry as drawn, checked: the ink of every text that shows
// fits the box it was laid out in (its rectangle or its window) at the font
// it uses and touches no frame drawn around or across it, no text's ink lies
// partly under a window above its own, and every bitmap fits
// the window that shows it. A few things are drawn larger than their box on
// purpose; they are named in an exemption table, each with its reason.
//
// Needs the GUI kit's recording on (GUI_TestView_Enable).

#include <string>
#include <vector>

struct GeometryExemption {
    const char* name;    // a pattern (ECMAScript) of the texts or bitmap names it covers, whole
    const char* fault;   // the part of the fault's description it forgives
    const char* reason;  // why
};

// One line per fault, naming the text or bitmap, its size and its box.
std::vector<std::string> screen_geometry_faults(const std::vector<GeometryExemption>& exempt = {});
