#include "screens/cook/lane_products.h"

// Until the view exists there are no lane buttons.
int gLaneProducts_FindButtonById(int) { return -1; }
