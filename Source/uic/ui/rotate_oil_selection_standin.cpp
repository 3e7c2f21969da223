// STAND-IN, to be replaced by the dispose view's frypot selection: no
// selection view yet, so no frypot is ever chosen (a rotation's confirm then
// sends frypot 0 and stays on the selection).

#include "ui/gui_app_filtration.h"

std::uint8_t gRotateOil_GetSelectedFrypot() { return 0; }
void gRotateOil_ClearSelectedFrypot() {}
