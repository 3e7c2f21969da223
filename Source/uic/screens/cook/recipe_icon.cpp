// Stand-in for the recipe icon chooser: see recipe_icon.h.

#include "screens/cook/recipe_icon.h"

#include "platform/trace.h"

void gRecipeIcon_RestoreProductIndex() { UIC_TRACE("recipe icon index restored"); }
