#include "screens/cook/menu_product.h"

#include "platform/trace.h"

void gMenuProduct_BuildValidList() { UIC_TRACE("valid products rebuilt"); }

void gMenuProduct_DeleteSelected(int) { UIC_TRACE("selected product deleted"); }
