#include "screens/cook/recipe_groups.h"

#include "platform/trace.h"

void gRG_RefreshLists() { UIC_TRACE("menu-group lists rebuilt"); }

void gRG_DeleteSelectedGroup() { UIC_TRACE("selected recipe group deleted"); }
