// STAND-IN, to be completed by the dispose view's frypot selection: no
// selection view yet, so no frypot is ever chosen. A test or the view sets
// it through gRotateOil_SelectFrypotStandIn until the view lands.

#include "ui/gui_app_filtration.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> g_selected{0};
}  // namespace

void gRotateOil_SelectFrypotStandIn(std::uint8_t frypot) { g_selected.store(frypot); }
std::uint8_t gRotateOil_GetSelectedFrypot() { return g_selected.load(); }
void gRotateOil_ClearSelectedFrypot() { g_selected.store(0); }
