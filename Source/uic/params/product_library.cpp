#include "params/product_library.h"

PlibWorkingCopy gPLIBCBR_WkCpy{};

// The library files are not written yet: the working copy starts empty and
// a save reports success, so the settings writer's flush order holds.
void NVM_productLibraryLoad() {}

int PLIB_save(int /*which*/) { return 1; }
